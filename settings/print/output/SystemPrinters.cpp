// The module mk_print_output: the system's printers through Qt Print
// Support, loaded by SystemPrinters::load when a print dialog first lists
// the printers.
#include "print/PageSinks.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <optional>

#include <dlfcn.h>

namespace mk::print {

namespace {

// The system's queue through libcups, the library Qt's own printing is
// built on: loaded at the first job.
class CupsQueue : public PrintQueue {
public:
    QString submit(const PrintJob& job) override
    {
        struct Option {
            char* name;
            char* value;
        };
        using PrintFile = int (*)(const char*, const char*, const char*, int, Option*);
        using LastError = const char* (*)();
        static void* const lib = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        const auto printFile = lib ? reinterpret_cast<PrintFile>(::dlsym(lib, "cupsPrintFile")) : nullptr;
        const auto lastError = lib ? reinterpret_cast<LastError>(::dlsym(lib, "cupsLastErrorString")) : nullptr;
        if (!printFile)
            return QStringLiteral("the print system (libcups.so.2) cannot be loaded");
        QList<QPair<QByteArray, QByteArray>> texts = job.options;
        std::vector<Option> options;
        for (auto& [name, value] : texts)
            options.push_back({name.data(), value.data()});
        // A printer's instance ("name/instance") is a setting of the client: the queue is the name.
        const QByteArray queue = job.printer.section(u'/', 0, 0).toLocal8Bit();
        if (printFile(queue.constData(), QFile::encodeName(job.file).constData(), job.title.toLocal8Bit().constData(),
                      static_cast<int>(options.size()), options.empty() ? nullptr : options.data()) > 0)
            return {};
        const char* why = lastError ? lastError() : nullptr;
        return QStringLiteral("the print queue refused the job") +
               (why ? QStringLiteral(": ") + QString::fromLocal8Bit(why) : QString());
    }
};

// A printer of the system, through a printer object of its own. Each
// document is drawn into a file of its own and handed to the queue only
// once it is complete: a cancelled or failed document never reaches the
// printer (a printer object cannot take back what its painter ended).
class PrinterSink : public PageSink {
public:
    // settings: a printer object the user set up (duplex, colour, copies),
    // whose choices this run takes over; the system's defaults stay as they are.
    PrinterSink(const QPrinterInfo& info, const QPrinter* settings, PrintQueue& queue);
    ~PrinterSink() override;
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
    PrintJob job() const;
    void removeDocumentFile();

    std::unique_ptr<QPrinter> m_printer;
    PrintQueue& m_queue;
    QString m_printerName;
    QString m_file;   // the document being drawn
};

PrinterSink::PrinterSink(const QPrinterInfo& info, const QPrinter* settings, PrintQueue& queue)
    : m_printer(std::make_unique<QPrinter>(info, QPrinter::HighResolution)), m_queue(queue),
      m_printerName(m_printer->printerName())
{
    m_printer->setFullPage(false);
    m_printer->setDocName(QStringLiteral("MK586ENL"));
    if (settings) {
        m_printer->setDuplex(settings->duplex());
        m_printer->setColorMode(settings->colorMode());
        m_printer->setCopyCount(settings->copyCount());
    }
}

PrinterSink::~PrinterSink() { removeDocumentFile(); }

void PrinterSink::removeDocumentFile()
{
    if (!m_file.isEmpty())
        QFile::remove(m_file);
    m_file.clear();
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

QPaintDevice* PrinterSink::beginDocument()
{
    removeDocumentFile();
    // No ".pdf" on the name: the printer object keeps its printer's engine
    // (paper, printable area) and only writes its document to the file.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/MK586ENL-print-XXXXXX.job"));
    file.setAutoRemove(false);
    if (!file.open())
        throw PrinterFailure(482, QStringLiteral("no file for the print job: ") + file.errorString());
    m_file = file.fileName();
    file.close();
    m_printer->setOutputFileName(m_file);
    return m_printer.get();
}

void PrinterSink::newPage()
{
    if (!m_printer->newPage())
        throw PrinterFailure(482, QStringLiteral("the printer did not take a new page"));
}

PrintJob PrinterSink::job() const
{
    PrintJob j;
    j.printer = m_printerName;
    j.file = m_file;
    j.title = m_printer->docName();
    auto add = [&j](const char* name, const QByteArray& value) { j.options.append(qMakePair(QByteArray(name), value)); };
    const QPageLayout layout = m_printer->pageLayout();
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    add("media", layout.pageSize().key().toLocal8Bit());
    if (const int copies = m_printer->copyCount(); copies > 1) {
        add("copies", QByteArray::number(copies));
        if (m_printer->collateCopies())
            add("Collate", "True");
    }
    switch (m_printer->duplex()) {
    case QPrinter::DuplexNone: add("sides", "one-sided"); break;
    case QPrinter::DuplexAuto: add("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge"); break;
    case QPrinter::DuplexLongSide: add("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: add("sides", "two-sided-short-edge"); break;
    }
    if (landscape)
        add("landscape", "");
    return j;
}

void PrinterSink::endDocument(QPainter& painter)
{
    painter.end();
    if (m_printer->printerState() == QPrinter::Error) {
        removeDocumentFile();
        throw PrinterFailure(482, QStringLiteral("the printer reported an error"));
    }
    const QString why = m_queue.submit(job());
    removeDocumentFile();
    if (!why.isEmpty())
        throw PrinterFailure(482, why);
}

void PrinterSink::discardDocument(QPainter& painter)
{
    m_printer->abort();
    if (painter.isActive())
        painter.end();   // ends the document's file only
    removeDocumentFile();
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
    std::unique_ptr<PageSink> sinkForName(const QString& printer, const QPrinter* settings = nullptr) override;
    void pageSetup(int index, std::shared_ptr<QPrinter>& setup, QWidget* parent) override;

    explicit QtSystemPrinters(PrintQueue* queue) : m_queue(queue ? queue : &m_cups) {}

private:
    CupsQueue m_cups;
    PrintQueue* m_queue;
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
    return std::make_unique<PrinterSink>(*printer, settings, *m_queue);
}

std::unique_ptr<PageSink> QtSystemPrinters::sinkForName(const QString& printer, const QPrinter* settings)
{
    return std::make_unique<PrinterSink>(QPrinterInfo::printerInfo(printer), settings, *m_queue);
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

extern "C" __attribute__((visibility("default"))) mk::print::SystemPrinters* mkCreateSystemPrinters(mk::print::PrintQueue* queue)
{
    return new mk::print::QtSystemPrinters(queue);
}
