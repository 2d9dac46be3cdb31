/*
 * Turns report content into drawing calls on a QPainter whose unit is one twip. A run goes
 * psbSetPage, then the layout calls, then endDoc or killDoc; the layout calls share the cursor
 * miX/miY, the text msText and the font metrics, so each leaves state the next one reads. All
 * drawing passes through painter(), which opens the document or the next sheet at that moment.
 * Until then text is measured on the sink's metrics device.
 */
#include "print/PrintEngine.h"

#include "store/Clock.h"
#include "store/FileHelpers.h"
#include "print/PrintTitles.h"
#include "store/ShiftJis.h"
#include "store/Vocabulary.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mk::print {

namespace {

struct Paper {
    int code;
    const char16_t* text;
    int widthMm, heightMm;
};
constexpr Paper kPapers[] = {
    {9, u"Ａ４（210×297mm）", 210, 297},
    {11, u"Ａ５（148×210mm）", 148, 210},
    {12, u"Ｂ４（250×354mm）", 250, 354},
    {13, u"Ｂ５（182×257mm）", 182, 257},
};

QColor colourOf(std::int32_t bgr)
{
    const Rgb c = rgbOf(bgr);
    return QColor(c.red, c.green, c.blue);
}

} // namespace

// A substitute is added only where none is registered, so a choice made earlier by the application
// stays in force.
Engine::Engine()
{
    if (QFont::substitutes(kReportFont).isEmpty())
        QFont::insertSubstitution(kReportFont, QStringLiteral("IPAGothic"));
    if (QFont::substitutes(QStringLiteral("Arial")).isEmpty())
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}

// A document still open here was never finished, so it is discarded and not delivered. The sink
// must therefore outlive the engine.
Engine::~Engine()
{
    if (m_painter && m_painter->isActive() && m_sink)
        m_sink->discardDocument(*m_painter);
}

// --- page setup --------------------------------------------------------------

QString Engine::pfnsSetPaperSize(int iPaperSize, int iWidth, int iHeight)
{
    QString text;
    // 256 marks a size given by the user. It survives the loop only when no table entry matches; a
    // match replaces the passed width and height. Code 9 gives 210 x 297 mm, which is 11907 x
    // 16840 twips.
    int w = iWidth, h = iHeight, code = 256;
    for (const Paper& p : kPapers) {
        if (p.code == iPaperSize) {
            text = QString::fromUtf16(p.text);
            w = p.widthMm;
            h = p.heightMm;
            code = p.code;
        }
    }
    if (code == 256)
        text = QString::number(iWidth) + QStringLiteral("×") + QString::number(iHeight) + QStringLiteral("mm");
    miPaperWidth = mmToTwips(w);
    miPaperHeight = mmToTwips(h);
    miPaperSize = code;
    return text;
}

void Engine::psbSetPage(const PrintMargin& udtMargin, int iLineWidth, const QString& sOrientation, bool fPreview,
                        bool fMarginFrame, int iPage, PageSink& sink)
{
    // The open document belongs to the old sink, so it has to be discarded before m_sink is
    // replaced. With the same sink an open document stays open, which is why callers end it before
    // they change the paper.
    if (m_painter && m_painter->isActive() && m_sink && m_sink != &sink)
        killDoc();
    miMarginLeft = mmToTwips(udtMargin.iMarginLeft);
    miMarginTop = mmToTwips(udtMargin.iMarginTop);
    miMarginRight = mmToTwips(udtMargin.iMarginRight);
    miMarginBottom = mmToTwips(udtMargin.iMarginBottom);
    miLineWidth = iLineWidth;
    miPageNo = iPage;
    mfMarginFrame = fMarginFrame;
    msOrientation = sOrientation;

    // The swap changes the stored paper size, but only when it disagrees with the wanted
    // orientation. Repeated calls are harmless, and portrait after landscape turns the sheet back.
    // Any other orientation text leaves the size alone.
    if (sOrientation == kPortrait && miPaperHeight < miPaperWidth)
        std::swap(miPaperWidth, miPaperHeight);
    else if (sOrientation == kLandscape && miPaperWidth < miPaperHeight)
        std::swap(miPaperWidth, miPaperHeight);
    mfPreview = fPreview;
    m_sink = &sink;

    if (fPreview) {
        // Integer halving: 3 becomes 1, and 1 stays 1.
        if (miLineWidth > 1)
            miLineWidth /= 2;
        sink.setupPaper(miPaperSize, miPaperWidth, miPaperHeight, 0);
        setDrawWidth(miLineWidth);
    } else {
        const int orientation = sOrientation == kPortrait ? 1 : sOrientation == kLandscape ? 2 : 0;
        // The offsets are those of the sheet before it is turned.
        miOffsetX = sink.physicalOffsetXTwips();
        miOffsetY = sink.physicalOffsetYTwips();
        sink.setupPaper(miPaperSize, miPaperWidth, miPaperHeight, orientation);
        setDrawWidth(miLineWidth);
        // Drawing starts at the printable corner, so both edges move by the offset and the area
        // between them keeps its width. With 1134 twip margins, an offset of 100 and a width of
        // 11907, the left edge becomes 1034 and the right limit 11907 - 1234 = 10673.
        if (orientation == 1) {
            miMarginLeft -= miOffsetX;
            miMarginRight += miOffsetX;
            miMarginTop -= miOffsetY;
            miMarginBottom += miOffsetY;
        } else if (orientation == 2) {
            // On a turned sheet the two offsets change places, because they were read for the
            // unturned one.
            miMarginLeft -= miOffsetY;
            miMarginRight += miOffsetY;
            miMarginTop -= miOffsetX;
            miMarginBottom += miOffsetX;
        }
    }
    miRightLimit = miPaperWidth - miMarginRight;
    miBottomLimit = miPaperHeight - miMarginBottom;
    m_lowest = 0;
    // Measuring comes last because it needs the new sink's device. It leaves the report font
    // selected at 11 points.
    psbSetFontMetric();
}

void Engine::psbSetFontMetric()
{
    setFontFamily(kReportFont, false);
    // Sizes outside 7 to 11 keep zero metrics, and an index of 12 or more makes the at() calls
    // below throw. At 9 points the text height is 180, so the line height is 252 and the top
    // padding 50.
    mudtFont = {};
    for (int size = 7; size <= 11; ++size) {
        setFont(size);
        FontMetric& m = mudtFont[size];
        m.iCharWidth = roundEven(static_cast<float>(textWidth(QStringLiteral("1"))));
        m.iLineHeight = roundEven(1.4f * static_cast<float>(textHeight()));
        m.iHalfWidth = roundEven(0.5f * static_cast<float>(m.iCharWidth));
        m.iTopPadding = roundEven(0.2f * static_cast<float>(m.iLineHeight));
    }
}

// --- layout ------------------------------------------------------------------

void Engine::psbInitPage()
{
    // Forces the document or the pending sheet to begin even if the report then draws nothing
    // else.
    ensurePage();
    setDrawWidth(miLineWidth);
}

void Engine::psbPrintHeader(int iPrintMode)
{
    const QString title = pfnvGetListTitle(static_cast<std::int16_t>(iPrintMode), 0) + QStringLiteral("一覧");
    // A document is named after its list when its first page begins.
    if (m_sink && !documentOpen())
        m_sink->setDocumentName(title);
    psbInitPage();
    if (mfPreview) {
        // With the margin frame on, only the area inside the margins is painted white, which makes
        // the margins visible in the preview.
        if (mfMarginFrame)
            fillBox(miMarginLeft, miMarginTop, miRightLimit - miMarginLeft, miBottomLimit - miMarginTop, 0xFFFFFF);
        else
            fillBox(0, 0, miPaperWidth, miPaperHeight, 0xFFFFFF);
    } else if (mfMarginFrame && debugMode && debugMode()) {
        drawBox(miMarginLeft, miMarginTop, miRightLimit - miMarginLeft, miBottomLimit - miMarginTop);
    }

    setFont(14);
    miX = miMarginLeft;
    miY = miMarginTop;
    printText(miX, miY, title);

    setFont(9);
    msText = currentFile ? gfnsGetFileName(currentFile()) : QString();
    if (!msText.isEmpty()) {
        msText = QStringLiteral("ファイル名：") + gfnsLeftB(msText, 60);
        miX = miRightLimit - static_cast<int>(textWidth(msText));
        printText(miX, miY, msText);
    }
    // The cursor moves down even without a file name, so the header always takes two 9 point
    // lines, 504 twips, which clears the 280 twip title. On return miX is where the date began, so
    // the caller sets it again before drawing a table.
    miY += mudtFont[9].iLineHeight;

    setFont(9);
    msText = QStringLiteral("印刷日時 ") + Clock::now().toString(QStringLiteral("yyyy/MM/dd hh:mm"));
    miX = miRightLimit - static_cast<int>(textWidth(msText));
    printText(miX, miY, msText);
    miY += mudtFont[9].iLineHeight;
}

void Engine::setColumns(const QStringList& specs)
{
    miColumnCount = static_cast<int>(specs.size());
    // Replaces all columns, so no cell text from an earlier table remains.
    mudtColumn.assign(specs.size(), PrintColumn{});
    for (qsizetype i = 0; i < specs.size(); ++i)
        mudtColumn[i].sTitle = specs[i];
}

// Call once after setColumns: the spec is consumed here, and a second call would read the heading
// as a spec. Positions are relative to the table's left edge; the drawing calls add miX.
void Engine::psbSetColumn(int iFontSize)
{
    const FontMetric& m = mudtFont.at(iFontSize);
    miTableWidth = 0;
    for (int i = 0; i < miColumnCount; ++i) {
        PrintColumn& c = mudtColumn[i];
        int n = 0;
        // The width needs exactly three digits, because the alignment letter is read at index 3
        // and the heading from index 5. "012R Name" with a "1" 90 twips wide and a half width of
        // 45 gives a width of 1170, left 45, centre 585 and right 1125.
        for (QChar ch : c.sTitle) {
            if (ch < u'0' || ch > u'9')
                break;
            n = n * 10 + (ch.unicode() - u'0');
        }
        const QChar a = c.sTitle.size() > 3 ? c.sTitle.at(3) : QChar();
        c.lAlign = (a == u'R' || a == u'r') ? 1 : (a == u'C' || a == u'c') ? 2 : 0;
        c.sTitle = c.sTitle.mid(5);
        c.iWidth = n * m.iCharWidth + 2 * m.iHalfWidth;
        c.iLeft = miTableWidth + m.iHalfWidth;
        c.iCenter = miTableWidth + c.iWidth / 2;
        c.iRight = miTableWidth + c.iWidth - m.iHalfWidth;
        miTableWidth += c.iWidth;
    }
}

void Engine::psbPrintColumnTitle(int iFontSize, bool fFullHeight)
{
    const FontMetric& m = mudtFont.at(iFontSize);
    setFont(iFontSize);
    // Each box runs down over miTableRows lines, so the heading boxes also form the vertical
    // borders of the rows below. Set miTableRows first. At 9 points a row counts 252 twips in full
    // height and 227 otherwise.
    const int h = fFullHeight ? m.iLineHeight * miTableRows : (m.iLineHeight - m.iTopPadding / 2) * miTableRows;
    for (int i = 0; i < miColumnCount; ++i) {
        const PrintColumn& c = mudtColumn[i];
        drawBox(miX, miY, c.iWidth, h);
        printText(miX + (c.iWidth - static_cast<int>(textWidth(c.sTitle))) / 2, miY + m.iTopPadding, c.sTitle);
        miX += c.iWidth;
    }
    // Only one line is stepped over, whatever the box height. miX now stands at the table's right
    // edge and must be put back before rows are printed.
    miY += m.iLineHeight;
}

// Draws at the cursor without moving it and leaves sData filled; the caller steps miY and replaces
// the cell texts. The metrics come from miFontSize but the text uses the font last set, so the two
// must agree.
void Engine::psbPrintRow(bool fRule)
{
    const FontMetric& m = mudtFont.at(miFontSize);
    if (fRule)
        drawLine(miX, miY, miTableWidth, 0);
    for (const PrintColumn& c : mudtColumn) {
        if (c.sData.isEmpty())
            continue;
        int x = miX + c.iLeft;
        if (c.lAlign == 1)
            x = miX + c.iRight - static_cast<int>(textWidth(c.sData));
        else if (c.lAlign == 2)
            x = miX + c.iCenter - static_cast<int>(textWidth(c.sData)) / 2;
        printText(x, miY + m.iTopPadding, c.sData);
    }
}

// Prints msText and returns the width used, so the caller can place the next item beside it. A
// width of 0 means the text plus a half width on both sides. The cursor stays where it is.
int Engine::pfniPrintCaption(bool fUnderline, int iWidth)
{
    const FontMetric& m = mudtFont.at(miFontSize);
    printText(miX + m.iHalfWidth, miY + m.iTopPadding, msText);
    const int w = iWidth != 0 ? iWidth : static_cast<int>(textWidth(msText)) + 2 * m.iHalfWidth;
    if (fUnderline)
        drawLine(miX, miY + m.iLineHeight, w, 0);
    return w;
}

void Engine::psbPrintFooter(int iFontSize)
{
    setFont(iFontSize);
    msText = QString::number(miPageNo) + QStringLiteral("／") + QString::number(miPageCount);
    const int w = static_cast<int>(textWidth(msText));
    const int h = static_cast<int>(textHeight(msText));
    // Centred on the sheet width, not between the margins, with the bottom of the text on the
    // bottom limit.
    printText((miPaperWidth - w) / 2, miBottomLimit - h, msText);
}

QString Engine::progressText(int iPage, int iCount)
{
    return QStringLiteral("%1/%2 ﾍﾟｰｼﾞを印刷中です。").arg(iPage, 2).arg(iCount, 3);
}

void Engine::psbShowPrintPage()
{
    if (onProgress)
        onProgress(progressText(miPageNo, miPageCount));
    if (mfPreview) {
        if (onPreviewPage)
            onPreviewPage(miPageCount, miPageNo);
        return;
    }
    // Events run before the flag is tested, since a cancel click sets it while they are handled.
    // The flag is cleared before the throw, so it stops one run only. Preview has returned above
    // and is not cancelled here.
    if (pumpEvents)
        pumpEvents();
    if (m_cancel) {
        m_cancel = false;
        throw PrintCancelled();
    }
}

void Engine::newPage()
{
    // Only notes the request; ensurePage carries it out at the next drawing call. Two requests in
    // a row still give one sheet.
    if (m_painter && m_painter->isActive())
        m_pagePending = true;
}

void Engine::runPages(const std::function<void()>& page)
{
    if (!mfPreview)
        miPageNo = 1;
    // The count is read after the page is drawn, so page() may set it, and at least one page is
    // drawn. With a count of 3, pages 1 to 3 are drawn with two new sheets between them. Progress
    // is reported before the increment, so it names the page just finished.
    for (;;) {
        page();
        // The last page is not followed by a new sheet: a list ends where
        // its last page ends (and the test page draws on below it).
        if (mfPreview || miPageNo >= miPageCount)
            return;
        newPage();
        psbShowPrintPage();
        ++miPageNo;
    }
}

// --- drawing -----------------------------------------------------------------

QFont Engine::fontFor(int pt) const
{
    QFont f(m_family);
    f.setBold(m_bold);
    f.setPixelSize(pt * 20);   // one point is 20 twips
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void Engine::setFontFamily(const QString& family, bool bold)
{
    m_family = family;
    m_bold = bold;
}

void Engine::setFont(int iPoints)
{
    m_fontPt = iPoints;
    // Without an active painter the size is only remembered; ensurePage applies it when the
    // document begins.
    if (m_painter && m_painter->isActive())
        m_painter->setFont(fontFor(iPoints));
}

double Engine::textWidth(const QString& s) const
{
    QPaintDevice* dev = m_painter && m_painter->isActive() ? m_painter->device()
                                                            : (m_sink ? m_sink->metricsDevice() : nullptr);
    const QFontMetricsF fm = dev ? QFontMetricsF(fontFor(m_fontPt), dev) : QFontMetricsF(fontFor(m_fontPt));
    return fm.horizontalAdvance(s);
}

double Engine::textHeight(const QString&) const
{
    // The lists were laid out for a font whose line box is exactly its size
    // (ascent + descent = 1 em); the IPA fonts match it in width but report
    // a taller box. The line box is the em, so every list keeps its layout.
    return m_fontPt * 20.0;
}

void Engine::printText(double x, double y, const QString& s)
{
    QPainter* p = painter();
    p->setFont(fontFor(m_fontPt));
    p->setPen(QPen(m_fore));
    // The glyphs' box (ascent + descent) fitted into the em line box whose
    // top is y.
    const QFontMetricsF fm(p->font(), p->device());
    const double em = m_fontPt * 20.0;
    // The font's own ascent share places the baseline inside the em. For y 1000, em 180, ascent
    // 160 and descent 40 it is 1000 + 180 x 160 / 200 = 1144.
    const double baseline = y + em * fm.ascent() / (fm.ascent() + fm.descent());
    p->drawText(QPointF(x, baseline), s);
    m_lowest = std::max(m_lowest, y + em);
}

void Engine::setDrawWidth(int px)
{
    m_drawWidth = px < 1 ? 1 : px;
}

void Engine::setForeColour(std::int32_t bgr) { m_fore = colourOf(bgr); }

// Pen widths are device pixels: at 600 dpi one pixel is 2.4 twips. The horizontal resolution
// serves lines in both directions.
double Engine::pixelsToTwipsX(double px) const { return px * 1440.0 / dpiX(); }

void Engine::drawLineTo(double x1, double y1, double x2, double y2)
{
    // painter() comes first so that the pen width is worked out from the resolution of the device
    // really drawn on.
    QPainter* p = painter();
    p->setPen(QPen(m_fore, pixelsToTwipsX(m_drawWidth)));
    p->drawLine(QPointF(x1, y1), QPointF(x2, y2));
    m_lowest = std::max({m_lowest, y1, y2});
}

void Engine::drawLine(double x, double y, double w, double h) { drawLineTo(x, y, x + w, y + h); }

void Engine::drawBox(double x, double y, double w, double h)
{
    QPainter* p = painter();
    p->setPen(QPen(m_fore, pixelsToTwipsX(m_drawWidth)));
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRectF(x, y, w, h));
    // Both edges are compared, so a box with a negative height still counts at its lower edge.
    m_lowest = std::max({m_lowest, y, y + h});
}

void Engine::fillBox(double x, double y, double w, double h, std::int32_t bgr)
{
    // Fills do not move m_lowest; otherwise the white preview background would count as content
    // down to the paper's end.
    painter()->fillRect(QRectF(x, y, w, h), colourOf(bgr));
}

// --- the document ------------------------------------------------------------

bool Engine::documentOpen() const { return m_painter && m_painter->isActive(); }

int Engine::dpiX() const
{
    if (m_painter && m_painter->isActive())
        return m_painter->device()->logicalDpiX();
    // With no sink one pixel equals one twip.
    return m_sink ? m_sink->metricsDevice()->logicalDpiX() : 1440;
}

int Engine::dpiY() const
{
    if (m_painter && m_painter->isActive())
        return m_painter->device()->logicalDpiY();
    return m_sink ? m_sink->metricsDevice()->logicalDpiY() : 1440;
}

void Engine::ensurePage()
{
    if (!m_sink)
        throw PrinterFailure(482, QStringLiteral("no page set up"));
    if (!m_painter)
        m_painter = std::make_unique<QPainter>();
    if (!m_painter->isActive()) {
        QPaintDevice* dev = m_sink->beginDocument();
        if (!dev || !m_painter->begin(dev))
            throw PrinterFailure(482, QStringLiteral("the printer refused the document"));
        m_painter->setRenderHint(QPainter::Antialiasing, true);
        m_painter->setRenderHint(QPainter::TextAntialiasing, true);
        // After this scale every coordinate is a twip, on any device. It is set once per document
        // and later sheets rely on it.
        m_painter->scale(dev->logicalDpiX() / 1440.0, dev->logicalDpiY() / 1440.0);
        m_painter->setFont(fontFor(m_fontPt));
        // The first sheet comes with the document, so a request for a new one is dropped.
        m_pagePending = false;
    } else if (m_pagePending) {
        m_pagePending = false;
        m_sink->newPage();
    }
}

QPainter* Engine::painter()
{
    ensurePage();
    return m_painter.get();
}

bool Engine::endDoc()
{
    m_pagePending = false;
    if (!m_painter || !m_painter->isActive())
        return false;
    // The sink ends the painter, but the object is kept, so the next drawing call begins a new
    // document on the same sink.
    m_sink->endDocument(*m_painter);
    return true;
}

// Does nothing when no document is open, so error paths may call it at any point.
void Engine::killDoc()
{
    m_pagePending = false;
    if (m_painter && m_painter->isActive() && m_sink)
        m_sink->discardDocument(*m_painter);
}

} // namespace mk::print
