#pragma once
// The print state and the page and table layout every report draws with.
// Everything is in twips (1/1440 inch) on any paged Qt paint device: a
// printer, a PDF file or the preview's page image (see PageSink). Texts are
// placed by their top-left corner, as the reports were laid out.
//
// Differences from the old 16-bit module, on purpose: sizes and positions
// are plain int (a large paper no longer overflows); a page of the device is
// begun only when something is drawn on it, so a report never ends with a
// blank sheet and a report that draws nothing produces no document.
#include <QColor>
#include <QFont>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QPaintDevice;
class QPainter;

namespace mk::print {

inline const QString kPortrait = QStringLiteral("縦方向");
inline const QString kLandscape = QStringLiteral("横方向");
// The report font.
inline const QString kReportFont = QStringLiteral("ＭＳ ゴシック");

// Margins in whole millimetres, in the order the page setup takes them.
struct PrintMargin {
    int iMarginLeft = 0;
    int iMarginTop = 0;
    int iMarginRight = 0;
    int iMarginBottom = 0;
};

// Metrics of the report font at one point size, in twips.
struct FontMetric {
    int iCharWidth = 0;   // width of "1"
    int iLineHeight = 0;  // 1.4 x height of "1"
    int iHalfWidth = 0;   // padding inside a table cell
    int iTopPadding = 0;  // from a line's top to its text
};

// One column of the table being drawn. Before psbSetColumn sTitle holds the
// spec "nnnA heading" (width in characters, alignment letter, blank,
// heading); after it the heading alone.
struct PrintColumn {
    int iWidth = 0;
    QString sTitle;
    int iLeft = 0;
    int iRight = 0;
    int iCenter = 0;
    int lAlign = 0;   // 0 left, 1 right, 2 centre
    QString sData;
};

// The user pressed 中止: the report stops at its next page check.
struct PrintCancelled : std::exception {
    const char* what() const noexcept override { return "print cancelled"; }
};
// The printer refused (switched off, no paper, spooler gone).
struct PrinterFailure : std::runtime_error {
    explicit PrinterFailure(int number, const QString& what)
        : std::runtime_error(what.toStdString()), number(number) {}
    int number;
};

// mm → twips: the single-precision product mm x 56.7, halves to even.
int mmToTwips(int mm);
// round() of a single-precision value, halves to even.
int roundEven(float x);

// Where the documents of a run go.
class PageSink {
public:
    virtual ~PageSink() = default;
    virtual bool isPreview() const { return false; }
    // Paper of the documents begun from now: paper code, size of the sheet as
    // it will be drawn on (after the orientation swap), orientation 1
    // portrait, 2 landscape, 0 left as it is.
    virtual void setupPaper(int paperCode, int widthTw, int heightTw, int orientation) = 0;
    // The device the metrics are taken on before a document is begun.
    virtual QPaintDevice* metricsDevice() = 0;
    // Starts a document; returns the device to paint on.
    virtual QPaintDevice* beginDocument() = 0;
    virtual void newPage() = 0;
    // Ends the painter and delivers the document.
    virtual void endDocument(QPainter& painter) = 0;
    // Ends the painter and throws the document away.
    virtual void discardDocument(QPainter& painter) = 0;
    // Distance of the printable corner from the sheet's corner, in twips
    // (PHYSICALOFFSETX/Y); 0 where the whole sheet is printable.
    virtual int physicalOffsetXTwips() { return 0; }
    virtual int physicalOffsetYTwips() { return 0; }
    virtual QString deviceName() const { return {}; }
    virtual QString driverName() const { return {}; }
    // Colour printing for this run's documents (the colour calendar).
    virtual void setColour(bool) {}
    // The name of the documents begun from now (what a print queue shows).
    virtual void setDocumentName(const QString&) {}
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- the print state -------------------------------------------------
    int miMarginLeft = 0, miMarginTop = 0, miMarginRight = 0, miMarginBottom = 0;
    int miOffsetX = 0, miOffsetY = 0;
    int miRightLimit = 0, miBottomLimit = 0;
    int miPaperSize = 9;
    int miPaperWidth = 11907, miPaperHeight = 16840;
    std::vector<PrintColumn> mudtColumn;
    std::array<FontMetric, 12> mudtFont{};   // 6..11 used, 7..11 measured
    int miColumnCount = 0;
    int miX = 0, miY = 0;
    QString msText;
    int miTableWidth = 0;
    int miTableRows = 0;
    int miLineWidth = 1;
    bool mfMarginFrame = false;
    int miFontSize = 9;
    bool mfPreview = false;
    int miPageCount = 0;
    int miPageNo = 0;
    // The orientation text of the last page setup.
    QString msOrientation;

    // --- what the engine asks of its surroundings ------------------------
    // The current settings set: a project path or a pseudo name (header).
    std::function<QString()> currentFile;
    // Progress text of the print dialog ("lblPrint").
    std::function<void(const QString&)> onProgress;
    // Preview page labels: count and page being drawn.
    std::function<void(int count, int page)> onPreviewPage;
    // Lets pending window events run (where a 中止 click arrives).
    std::function<void()> pumpEvents;
    // True in debug mode (margin frame on paper).
    std::function<bool()> debugMode;

    // --- page setup -------------------------------------------------------
    // Paper code and user size → display text; sets the paper of the state.
    QString pfnsSetPaperSize(int iPaperSize, int iWidth, int iHeight);
    // Prepares the target and the whole geometry, then measures the fonts.
    void psbSetPage(const PrintMargin& udtMargin, int iLineWidth, const QString& sOrientation, bool fPreview,
                    bool fMarginFrame, int iPage, PageSink& sink);
    void psbSetFontMetric();
    void psbCancelPrint() { m_cancel = true; }
    bool cancelRequested() const { return m_cancel; }
    // Every run starts without a cancel left from an earlier one.
    void clearCancel() { m_cancel = false; }

    // --- layout operations ------------------------------------------------
    void psbInitPage();
    void psbPrintHeader(int iPrintMode);
    void psbSetColumn(int iFontSize);
    void psbPrintColumnTitle(int iFontSize, bool fFullHeight);
    void psbPrintRow(bool fRule);
    int pfniPrintCaption(bool fUnderline, int iWidth);
    void psbPrintFooter(int iFontSize);
    void psbShowPrintPage();
    // The progress text for a page of a count.
    static QString progressText(int iPage, int iCount);
    // Sets the columns from specs (sizes the array and miColumnCount).
    void setColumns(const QStringList& specs);

    // Starts a new sheet of the printer. Deferred: the sheet is begun when
    // the next thing is drawn, so an empty last page never comes out.
    void newPage();
    // The paging loop every multi-page report runs: page fills one page
    // (header, content, footer are the report's). In preview only the page
    // the preview asked for; on the printer every page with a page check
    // after each new sheet.
    void runPages(const std::function<void()>& page);

    // --- drawing on the target, in twips ----------------------------------
    void setFont(int iPoints);
    // The family and weight of the text drawn from now (the report font
    // when not set).
    void setFontFamily(const QString& family, bool bold);
    int fontSize() const { return m_fontPt; }
    double textWidth(const QString& s) const;
    double textHeight(const QString& s = QStringLiteral("1")) const;
    void printText(double x, double y, const QString& s);
    void drawLine(double x, double y, double w, double h);
    void drawLineTo(double x1, double y1, double x2, double y2);
    void drawBox(double x, double y, double w, double h);
    // Colour as stored: 0x00BBGGRR.
    void fillBox(double x, double y, double w, double h, std::int32_t bgr);
    void setDrawWidth(int px);
    void setForeColour(std::int32_t bgr);

    // The lowest point (twips) anything was drawn at since the last page
    // setup: lists are checked against miBottomLimit with it.
    double lowestDrawn() const { return m_lowest; }

    // --- the document -----------------------------------------------------
    // Ends the document; true when one was produced (something was drawn).
    bool endDoc();
    // Throws away the document being drawn.
    void killDoc();
    bool documentOpen() const;
    PageSink* sink() const { return m_sink; }
    QPainter* painter();   // begins the document when none is open
    // Device resolution of the target (dots per inch).
    int dpiX() const;
    int dpiY() const;

private:
    void ensurePage();
    QFont fontFor(int pt) const;
    double pixelsToTwipsX(double px) const;

    PageSink* m_sink = nullptr;
    std::unique_ptr<QPainter> m_painter;
    bool m_pagePending = false;
    double m_lowest = 0;
    bool m_cancel = false;
    int m_fontPt = 11;
    QString m_family = kReportFont;
    bool m_bold = false;
    int m_drawWidth = 1;
    QColor m_fore = Qt::black;
};

} // namespace mk::print
