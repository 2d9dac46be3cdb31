// The module mk_print_output: the system's printers through Qt Print
// Support, loaded by SystemPrinters::load when a print dialog first lists
// the printers.
#include "print/PageSinks.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <optional>

namespace mk::print {

namespace {

// A printer of the system, through a printer object of its own.
class PrinterSink : public PageSink {
public:
    // settings: a printer object the user set up (duplex, colour, copies),
    // whose choices this run takes over; the system's defaults stay as they are.
    explicit PrinterSink(const QPrinterInfo& info, const QPrinter* settings = nullptr);
    void setupPaper(int paperCode, int widthTw, int heightTw, int orientation) override;
    QPaintDevice* metricsDevice() override;
    QPaintDevice* beginDocument() override;
    void newPage() override;
    void endDocument(QPainter& painter) override;
    void discardDocument(QPainter& painter) override;
    int physicalOffsetXTwips() override;
    int physicalOffsetYTwips() override;
    QString deviceName() const override;
    QString driverName() const override;
    void setColour(bool colour) override;
    void setDocumentName(const QString& name) override;

private:
    std::unique_ptr<QPrinter> m_printer;
};

PrinterSink::PrinterSink(const QPrinterInfo& info, const QPrinter* settings)
    : m_printer(std::make_unique<QPrinter>(info, QPrinter::HighResolution))
{
    m_printer->setFullPage(false);
    m_printer->setDocName(QStringLiteral("MK586ENL"));
    if (settings) {
        m_printer->setDuplex(settings->duplex());
        m_printer->setColorMode(settings->colorMode());
        m_printer->setCopyCount(settings->copyCount());
    }
}

void PrinterSink::setupPaper(int paperCode, int widthTw, int heightTw, int orientation)
{
    QPageLayout layout = m_printer->pageLayout();
    layout.setPageSize(pageSizeFor(paperCode, widthTw, heightTw));
    if (orientation == 1)
        layout.setOrientation(QPageLayout::Portrait);
    else if (orientation == 2)
        layout.setOrientation(QPageLayout::Landscape);
    // Margins 0 are raised to what the printer can reach: the origin is then
    // the corner of the printable area.
    layout.setMode(QPageLayout::StandardMode);
    layout.setMargins(QMarginsF(0, 0, 0, 0));
    m_printer->setPageLayout(layout);
}

QPaintDevice* PrinterSink::metricsDevice() { return m_printer.get(); }

QPaintDevice* PrinterSink::beginDocument() { return m_printer.get(); }

void PrinterSink::newPage()
{
    if (!m_printer->newPage())
        throw PrinterFailure(482, QStringLiteral("the printer did not take a new page"));
}

void PrinterSink::endDocument(QPainter& painter)
{
    painter.end();
    if (m_printer->printerState() == QPrinter::Error)
        throw PrinterFailure(482, QStringLiteral("the printer reported an error"));
}

void PrinterSink::discardDocument(QPainter& painter)
{
    m_printer->abort();
    if (painter.isActive())
        painter.end();
}

// The unprintable edge of the upright sheet, in twips.
QMarginsF uprightMinimum(const QPrinter& p)
{
    QPageLayout layout = p.pageLayout();
    layout.setOrientation(QPageLayout::Portrait);
    layout.setUnits(QPageLayout::Point);
    return layout.minimumMargins() * 20.0;
}

int PrinterSink::physicalOffsetXTwips() { return roundEven(static_cast<float>(uprightMinimum(*m_printer).left())); }
int PrinterSink::physicalOffsetYTwips() { return roundEven(static_cast<float>(uprightMinimum(*m_printer).top())); }
QString PrinterSink::deviceName() const { return m_printer->printerName(); }
QString PrinterSink::driverName() const { return QStringLiteral("CUPS"); }
void PrinterSink::setColour(bool colour) { m_printer->setColorMode(colour ? QPrinter::Color : QPrinter::GrayScale); }
void PrinterSink::setDocumentName(const QString& name) { m_printer->setDocName(name); }

// The printers the system knows (CUPS).
class QtSystemPrinters : public SystemPrinters {
public:
    QStringList names() const override;
    QString port(int index) const override;
    QString currentName() const override;
    std::unique_ptr<PageSink> sinkFor(int index, const QPrinter* settings = nullptr) override;
    void pageSetup(int index, std::shared_ptr<QPrinter>& setup, QWidget* parent) override;
};

// The index-th of the system's printers, in the order names() lists them.
std::optional<QPrinterInfo> printerAt(int index)
{
    const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
    if (index < 0 || index >= all.size())
        return std::nullopt;
    return all.at(index);
}

QStringList QtSystemPrinters::names() const { return QPrinterInfo::availablePrinterNames(); }

QString QtSystemPrinters::port(int index) const
{
    const std::optional<QPrinterInfo> printer = printerAt(index);
    if (!printer)
        return {};
    const QString where = printer->location();
    return where.isEmpty() ? printer->printerName() : where;
}

QString QtSystemPrinters::currentName() const { return QPrinterInfo::defaultPrinterName(); }

std::unique_ptr<PageSink> QtSystemPrinters::sinkFor(int index, const QPrinter* settings)
{
    const std::optional<QPrinterInfo> printer = printerAt(index);
    if (!printer)
        throw PrinterFailure(484, QStringLiteral("no such printer"));
    return std::make_unique<PrinterSink>(*printer, settings);
}

void QtSystemPrinters::pageSetup(int index, std::shared_ptr<QPrinter>& setup, QWidget* parent)
{
    const std::optional<QPrinterInfo> printer = printerAt(index);
    if (!printer)
        return;
    if (!setup)
        setup = std::make_shared<QPrinter>(*printer);
    QPageSetupDialog dlg(setup.get(), parent);
    dlg.exec();
}

} // namespace

} // namespace mk::print

extern "C" __attribute__((visibility("default"))) mk::print::SystemPrinters* mkCreateSystemPrinters()
{
    return new mk::print::QtSystemPrinters;
}
