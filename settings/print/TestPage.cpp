// The printer test page: the line settings list, and below it on the same
// sheet corner marks of the printable area, a ruler, line-width samples,
// the dialog's margins and the printer's properties.
#include "print/Reports.h"

#include "store/Database.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"

#include <QPaintDevice>
#include <QPainter>

namespace mk::print {

namespace {

// The order is shared with psbGetPrinterInfo: the test page pairs label i with value i. An entry
// added, removed or moved here needs the same change there.
const char16_t* const kLabels[44] = {
    u"DeviceName", u"DriverName", u"DrawMode", u"DrawStyle", u"DrawWidth ", u"ColorMode", u"Duplex",
    u"FillColor", u"FillStyle", u"FontBold", u"FontItalic", u"FontStrikethru", u"FontUnderline", u"FontCount",
    u"FontName", u"Fonts", u"FontSize", u"FontTransparent", u"Height", u"Width", u"Orientation", u"PaperBin",
    u"PaperSize", u"PrintQuality", u"RightToLeft", u"ScaleHeight", u"ScaleWidth", u"ScaleLeft", u"ScaleTop",
    u"ScaleMode", u"TrackDefault", u"TwipsPerPixelX", u"TwipsPerPixelY", u"Zoom", u"TextHeight_W",
    u"TextWidth_W", u"TextHeight_N", u"TextWidth_N", u"TextWidth_10W", u"TextWidth_10N", u"Left_Margin",
    u"Top_Margin", u"Right_Margin", u"Bottom_Margin"};

// Up to 15 significant digits without trailing zeros: 2.4 prints as 2.4 and 15 as 15.
QString num(double v) { return QString::number(v, 'g', 15); }
QString flag(bool f) { return f ? QStringLiteral("True") : QStringLiteral("False"); }

// The settings list the test page starts with, from the working database
// when there is one, else from Master.dat.
bool printSettingsList(Engine& e)
{
    if (gfnfFileExists(gsAppPath + kWorkDbName)) {
        // A set the caller already has open is used as it is and stays open; only a database
        // opened by this function is closed by it.
        if (gdbData.isOpen())
            return pfnfPrintSetting(e, 3, true);
        gsbOpenDataBase(gdbData, gsAppPath + kWorkDbName);
    } else {
        gsbOpenDataBase(gdbData, gsAppPath + kMasterDbName);
    }
    // Created after the opening, so it closes the database also when the list ends in an
    // exception.
    struct Closer {
        ~Closer() { gsbCloseDataBase(gdbData); }
    } closer;
    return pfnfPrintSetting(e, 3, true);
}

} // namespace

QStringList printerInfoLabels()
{
    QStringList out;
    for (const char16_t* l : kLabels)
        out << QString::fromUtf16(l).leftJustified(20, u' ');
    return out;
}

// Needs an active painter, while a missing sink is tolerated: its name becomes empty, its driver
// unknown and its offsets 0. The font is left at 11 points, so a caller must set its own again
// before measuring or drawing.
QStringList psbGetPrinterInfo(Engine& e)
{
    QStringList v;
    PageSink* sink = e.sink();
    QPaintDevice* dev = e.painter()->device();
    // A twip is 1/1440 inch, so at 600 dpi one pixel is 2.4 twips.
    const double tppX = 1440.0 / dev->logicalDpiX();
    const double tppY = 1440.0 / dev->logicalDpiY();
    const QString unknown = QStringLiteral("-");
    v << (sink ? sink->deviceName() : QString());
    e.setFont(11);
    v << (sink ? sink->driverName() : unknown);
    v << unknown << QStringLiteral("0") << QString::number(e.miLineWidth) << unknown << unknown;
    v << QStringLiteral("0") << QStringLiteral("1") << flag(false) << flag(false) << flag(false) << flag(false);
    v << unknown << kReportFont << unknown << QString::number(e.fontSize()) << flag(true);
    v << QString::number(e.miPaperHeight) << QString::number(e.miPaperWidth);
    // 2 for a sheet wider than it is tall, else 1.
    v << QString::number(e.miPaperWidth > e.miPaperHeight ? 2 : 1) << unknown << QString::number(e.miPaperSize);
    v << QString::number(dev->logicalDpiX()) << flag(false);
    const double scaleH = dev->height() * tppY;
    const double scaleW = dev->width() * tppX;
    v << num(scaleH) << num(scaleW) << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("1") << unknown;
    v << num(tppX) << num(tppY) << unknown;
    const QString w = QStringLiteral("Ｗ"), n = QStringLiteral("N");
    v << num(e.textHeight(w)) << num(e.textWidth(w)) << num(e.textHeight(n)) << num(e.textWidth(n));
    v << num(e.textWidth(w.repeated(10))) << num(e.textWidth(n.repeated(10)));
    const double left = sink ? sink->physicalOffsetXTwips() : 0.0;
    const double top = sink ? sink->physicalOffsetYTwips() : 0.0;
    const double right = (11907 - scaleW) - left;
    const double bottom = (16839.9 - scaleH) - top;
    // Twips to millimetres: an offset of 567 twips shows as 10.
    for (double t : {left, top, right, bottom})
        v << num(t / 56.7);
    return v;
}

// The list is drawn first and the rest is added to the sheet it ended on, with positions taken
// from what the list left in the engine. The result is the list's own; the additions do not affect
// it.
bool pfnfTestPrint(Engine& e, const TestPageInput& in)
{
    const bool result = printSettingsList(e);
    // The list's last piece left miTableRows at its lines plus the heading. With 20 lines that is
    // 21, so the additions start 26 line heights below the top margin.
    const int y0 = e.miMarginTop + (e.miTableRows + 5) * e.mudtFont[9].iLineHeight;

    const QStringList values = psbGetPrinterInfo(e);
    const QStringList labels = printerInfoLabels();

    QPaintDevice* dev = e.painter()->device();
    // Width and height of the device's drawing area in twips, the unit of the marks below.
    const double W = dev->width() * 1440.0 / dev->logicalDpiX();
    const double H = dev->height() * 1440.0 / dev->logicalDpiY();
    e.setDrawWidth(e.miLineWidth);
    // Each corner gets a diagonal reaching 400 twips inwards and two strokes of 250 along the
    // edges.
    e.drawLineTo(0, 0, 400, 400);
    e.drawLineTo(0, 0, 250, 0);
    e.drawLineTo(0, 0, 0, 250);
    e.drawLineTo(W, 0, W - 400, 400);
    e.drawLineTo(W, 0, W - 250, 0);
    e.drawLineTo(W, 0, W, 250);
    e.drawLineTo(0, H, 400, H - 400);
    e.drawLineTo(0, H, 250, H);
    e.drawLineTo(0, H, 0, H - 250);
    e.drawLineTo(W, H, W - 400, H - 400);
    e.drawLineTo(W, H, W, H - 250);
    e.drawLineTo(W, H, W - 250, H);

    // Must follow psbGetPrinterInfo, which left 11 points: the line step and the ruler unit are
    // measured in this font.
    e.setFont(8);
    // The line step is 1.2 times the text height, so a height of 180 gives 216.
    const int r = roundEven(1.2f * static_cast<float>(e.textHeight(QStringLiteral("Ｗ"))));
    const int u = static_cast<int>(e.textHeight(QStringLiteral("N")));
    const int x0 = 1701;
    e.setDrawWidth(1);
    e.printText(x0, y0, QStringLiteral("    1         2         3         4         5"));
    for (int k = 1; k <= 5; ++k) {
        e.setDrawWidth(k);
        // Sample k is k wide, 4 units long and followed by a gap of 1 unit: the third starts 10
        // units from the left end.
        e.drawLine(x0 + 5 * (k - 1) * u, y0 + r, 4 * u, 0);
    }
    e.setDrawWidth(1);
    int y = y0 + static_cast<int>(e.textHeight()) + r;
    e.printText(x0, y,
                QStringLiteral("左余白：") + in.marginLeft + QStringLiteral("　右余白：") + in.marginRight
                    + QStringLiteral("　上余白：") + in.marginTop + QStringLiteral("　下余白：") + in.marginBottom
                    + QStringLiteral("　罫線幅：") + in.lineWidth);
    y += r;
    // The device name is printed in both orientations; the other 43 properties follow only when
    // the page is not landscape.
    e.printText(x0, y, labels[0] + values[0]);
    e.psbShowPrintPage();
    if (in.orientation != kLandscape) {
        // Everything stays on the list's sheet: below a long settings list
        // the properties that would reach into the footer's line go on in
        // the next column, beside the first ones.
        const int bottom = e.miBottomLimit - e.mudtFont[9].iLineHeight;
        const int top = y + r;
        // Half of the space between the left start and the right limit, which leaves room for two
        // columns.
        const int columnWidth = (e.miRightLimit - x0) / 2;
        const int lineHeight = static_cast<int>(e.textHeight());
        int x = x0;
        for (int i = 1; i < 44; ++i) {
            y += r;
            // The first property sits exactly at top, so the second condition prints it there even
            // when the sheet is already full, rather than leaving a column empty.
            if (y + lineHeight > bottom && y > top) {
                x += columnWidth;
                y = top;
            }
            e.printText(x, y, labels[i] + values[i]);
        }
    }
    return result;
}

} // namespace mk::print
