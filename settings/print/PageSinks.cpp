#include "PageSinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdio>
#include <unistd.h>

namespace mk::print {

QPageSize pageSizeFor(int paperCode, int widthTw, int heightTw)
{
    switch (paperCode) {
    case 9: return QPageSize(QPageSize::A4);
    case 11: return QPageSize(QPageSize::A5);
    case 13: return QPageSize(QPageSize::B5);
    default: break;
    }
    // B4 of this table (250 x 354 mm) and every user size: the size itself,
    // always given upright; the orientation turns it.
    const double w = std::min(widthTw, heightTw) / 56.7;
    const double h = std::max(widthTw, heightTw) / 56.7;
    return QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

// --- PDF -----------------------------------------------------------------------

PdfSink::PdfSink(std::function<QString(int)> pathFor, int dpi)
    : m_pathFor(std::move(pathFor)), m_dpi(dpi)
{
}

PdfSink::~PdfSink()
{
    m_writer.reset();
    if (!m_part.isEmpty())
        QFile::remove(m_part);
}

void PdfSink::setupPaper(int paperCode, int widthTw, int heightTw, int orientation)
{
    m_size = pageSizeFor(paperCode, widthTw, heightTw);
    if (orientation != 0)
        m_landscape = orientation == 2;
    else
        m_landscape = widthTw > heightTw;
}

QPaintDevice* PdfSink::metricsDevice()
{
    if (!m_metrics) {
        m_metrics = std::make_unique<QPdfWriter>(&m_scratch);
        m_metrics->setResolution(m_dpi);
    }
    return m_metrics.get();
}

QPaintDevice* PdfSink::beginDocument()
{
    const QString target = m_pathFor(static_cast<int>(m_written.size()) + 1);
    m_part = target + QStringLiteral(".part");
    QFile::remove(m_part);
    m_writer = std::make_unique<QPdfWriter>(m_part);
    m_writer->setResolution(m_dpi);
    m_writer->setCreator(QStringLiteral("MK586ENL"));
    m_writer->setTitle(m_docName.isEmpty() ? QFileInfo(target).completeBaseName() : m_docName);
    m_docName.clear();
    m_writer->setPageLayout(QPageLayout(m_size, m_landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                        QMarginsF(0, 0, 0, 0)));
    m_pages = 1;
    return m_writer.get();
}

void PdfSink::newPage()
{
    if (m_writer && m_writer->newPage())
        ++m_pages;
}

void PdfSink::endDocument(QPainter& painter)
{
    painter.end();
    m_writer.reset();
    const QString target = m_part.chopped(5);
    // The document is on the disk before it takes the place of an older file
    // of that name, and the rename replaces it in one step.
    bool synced = false;
    if (QFile part(m_part); part.open(QIODevice::ReadWrite))
        synced = ::fsync(part.handle()) == 0;
    if (!synced || ::rename(QFile::encodeName(m_part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(m_part);
        m_part.clear();
        throw PrinterFailure(57, QStringLiteral("cannot write ") + target);
    }
    m_part.clear();
    m_written << target;
}

void PdfSink::discardDocument(QPainter& painter)
{
    painter.end();
    m_writer.reset();
    if (!m_part.isEmpty())
        QFile::remove(m_part);
    m_part.clear();
}

// --- preview image -----------------------------------------------------------

void ImageSink::setupPaper(int, int widthTw, int heightTw, int)
{
    m_twips = QSize(widthTw, heightTw);
    m_image = QImage(std::max(1, widthTw / 15), std::max(1, heightTw / 15), QImage::Format_RGB32);
    m_image.setDotsPerMeterX(3780);   // 96 dpi
    m_image.setDotsPerMeterY(3780);
    m_image.fill(Qt::white);
}

void ImageSink::endDocument(QPainter& painter) { painter.end(); }
void ImageSink::discardDocument(QPainter& painter) { painter.end(); }

// --- a printer ---------------------------------------------------------------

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

PrinterSink::~PrinterSink() = default;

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

namespace {
// The unprintable edge of the upright sheet, in twips.
QMarginsF uprightMinimum(const QPrinter& p)
{
    QPageLayout layout = p.pageLayout();
    layout.setOrientation(QPageLayout::Portrait);
    layout.setUnits(QPageLayout::Point);
    return layout.minimumMargins() * 20.0;
}
} // namespace

int PrinterSink::physicalOffsetXTwips() { return roundEven(static_cast<float>(uprightMinimum(*m_printer).left())); }
int PrinterSink::physicalOffsetYTwips() { return roundEven(static_cast<float>(uprightMinimum(*m_printer).top())); }
QString PrinterSink::deviceName() const { return m_printer->printerName(); }
QString PrinterSink::driverName() const { return QStringLiteral("CUPS"); }
void PrinterSink::setColour(bool colour) { m_printer->setColorMode(colour ? QPrinter::Color : QPrinter::GrayScale); }
void PrinterSink::setDocumentName(const QString& name) { m_printer->setDocName(name); }

// --- the system's printers ---------------------------------------------------

QStringList SystemPrinters::names() const { return QPrinterInfo::availablePrinterNames(); }

QString SystemPrinters::port(int index) const
{
    const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
    if (index < 0 || index >= all.size())
        return {};
    const QString where = all.at(index).location();
    return where.isEmpty() ? all.at(index).printerName() : where;
}

QString SystemPrinters::currentName() const { return QPrinterInfo::defaultPrinterName(); }

std::unique_ptr<PageSink> SystemPrinters::sinkFor(int index, const QPrinter* settings)
{
    const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
    if (index < 0 || index >= all.size())
        throw PrinterFailure(484, QStringLiteral("no such printer"));
    return std::make_unique<PrinterSink>(all.at(index), settings);
}

// --- a PDF file in place of a printer ----------------------------------------

PrintersAndPdfFile::PrintersAndPdfFile(PrinterCatalog& printers, FileChooser choose)
    : m_printers(&printers), m_choose(std::move(choose))
{
}

QStringList PrintersAndPdfFile::names() const { return m_printers->names() << kPdfFilePrinter; }

bool PrintersAndPdfFile::isPdfFile(int index) const { return index == m_printers->names().size(); }

QString PrintersAndPdfFile::port(int index) const
{
    return isPdfFile(index) ? QStringLiteral("ファイル") : m_printers->port(index);
}

QString PrintersAndPdfFile::currentName() const
{
    const QString current = m_printers->currentName();
    return current.isEmpty() || !m_printers->names().contains(current) ? kPdfFilePrinter : current;
}

std::unique_ptr<PageSink> PrintersAndPdfFile::sinkFor(int index, const QPrinter* settings)
{
    if (!isPdfFile(index))
        return m_printers->sinkFor(index, settings);
    const QString first = m_choose(1);
    if (first.isEmpty())
        return nullptr;
    return std::make_unique<PdfSink>([first, choose = m_choose](int n) {
        if (n == 1)
            return first;
        const QString next = choose(n);
        if (next.isEmpty())
            throw PrintCancelled();
        return next;
    });
}

} // namespace mk::print
