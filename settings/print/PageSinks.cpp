/*
 * Supplies the surfaces that print runs draw on: PDF files, an in-memory preview image, and
 * printers reached through a module loaded at run time. A PDF document is drawn under a temporary
 * name, then synced and renamed when it ends, so the paper must be set up before the document
 * begins. The temporary name is held only while a document is open, and the count of finished
 * documents numbers the next one. The catalog wrapper adds a PDF entry to the printer list and
 * routes each request to a printer or to a file. Cleanup of job files relies on the module's own
 * function and on file locks.
 */
#include "print/PageSinks.h"

#include "common/DiskSync.h"
#include "common/ModuleLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace mk::print {

// --- PDF -----------------------------------------------------------------------

PdfSink::PdfSink(std::function<QString(int)> pathFor, int dpi)
    : m_pathFor(std::move(pathFor)), m_dpi(dpi)
{
}

// A name still in m_part means a document was begun but neither ended nor discarded. The writer
// goes first so that its file is closed before it is removed.
PdfSink::~PdfSink()
{
    m_writer.reset();
    if (!m_part.isEmpty())
        QFile::remove(m_part);
}

void PdfSink::setupPaper(int paperCode, int widthTw, int heightTw, int orientation)
{
    m_size = pageSizeFor(paperCode, widthTw, heightTw);
    // An orientation of 0 leaves the choice to the sheet's shape, 2 means landscape, and other
    // values mean portrait.
    if (orientation != 0)
        m_landscape = orientation == 2;
    else
        m_landscape = widthTw > heightTw;
}

QPaintDevice* PdfSink::metricsDevice()
{
    // Text can be measured before a document exists, because this writer draws into the scratch
    // buffer. It has the same resolution as the real one so that measurements match. m_scratch is
    // declared before m_metrics and therefore outlives it.
    if (!m_metrics) {
        m_metrics = std::make_unique<QPdfWriter>(&m_scratch);
        m_metrics->setResolution(m_dpi);
    }
    return m_metrics.get();
}

QPaintDevice* PdfSink::beginDocument()
{
    // The number comes from the finished documents, so a discarded one gives its number back:
    // after two written files the next is 3, and still 3 if that one is discarded. m_pathFor may
    // throw a cancel, which here leaves no partial file behind.
    const QString target = m_pathFor(static_cast<int>(m_written.size()) + 1);
    m_part = target + QStringLiteral(".part");
    QFile::remove(m_part);
    // A file that cannot be made is named with its reason here, before a
    // painter meets a writer that has nowhere to write.
    if (QFile probe(m_part); !probe.open(QIODevice::WriteOnly)) {
        m_failure = QStringLiteral("cannot write %1: %2").arg(target, probe.errorString());
        m_part.clear();
        throw PrinterFailure(57, m_failure);
    }
    m_writer = std::make_unique<QPdfWriter>(m_part);
    m_writer->setResolution(m_dpi);
    m_writer->setCreator(QStringLiteral("MK586ENL"));
    m_writer->setTitle(m_docName.isEmpty() ? QFileInfo(target).completeBaseName() : m_docName);
    // A name counts for one document only; the next one needs its own or is titled by its file.
    m_docName.clear();
    m_writer->setPageLayout(QPageLayout(m_size, m_landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                        QMarginsF(0, 0, 0, 0)));
    // The writer starts on its first page, so newPage is called only between pages.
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
    // The painter must end while its device still exists. Destroying the writer then finishes and
    // closes the file, which the sync below needs.
    painter.end();
    m_writer.reset();
    // Takes off the five characters of ".part" added in beginDocument: "a.pdf.part" becomes
    // "a.pdf".
    const QString target = m_part.chopped(5);
    // The document is on the disk before it takes the place of an older file
    // of that name, and the rename replaces it in one step.
    bool synced = false;
    if (QFile part(m_part); part.open(QIODevice::ReadWrite))
        synced = syncToDisk(part.handle(), SyncKind::Full) == 0;
    // A failed sync skips the rename, so an older file under the target name stays as it was.
    if (!synced || ::rename(QFile::encodeName(m_part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(m_part);
        m_part.clear();
        m_failure = QStringLiteral("cannot write ") + target;
        throw PrinterFailure(57, m_failure);
    }
    m_part.clear();
    // Only a renamed file is listed, since the length of this list gives the next document its
    // number.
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
    // Each side is at least one pixel, because an empty size would give a null image that cannot
    // be painted on. A width of 11907 twips gives 793 pixels, the rest being dropped.
    m_image = QImage(std::max(1, widthTw / 15), std::max(1, heightTw / 15), QImage::Format_RGB32);
    m_image.setDotsPerMeterX(3780);   // 96 dpi
    m_image.setDotsPerMeterY(3780);
    // A new QImage has undefined contents, so the paper has to be painted white.
    m_image.fill(Qt::white);
}

void ImageSink::endDocument(QPainter& painter) { painter.end(); }
void ImageSink::discardDocument(QPainter& painter) { painter.end(); }

// --- the system's printers ---------------------------------------------------

namespace {
// The module's removal of its job files, once the module is loaded.
void (*g_removeOpenJobFiles)() = nullptr;
} // namespace

// The reason is written only on failure and only if why is given. The caller owns the returned
// object, but not the queue behind it.
std::unique_ptr<SystemPrinters> SystemPrinters::load(QString* why, PrintQueue* queue)
{
    using Create = SystemPrinters* (*)(PrintQueue*);
    std::string reason;
    const auto create = reinterpret_cast<Create>(loadModuleEntry(kPrintOutputModule, "mkCreateSystemPrinters", &reason));
    if (!create) {
        if (why)
            *why = QString::fromLocal8Bit(reason);
        return nullptr;
    }
    // Kept outside the object so that removeOpenJobFiles can be called without one.
    g_removeOpenJobFiles = reinterpret_cast<void (*)()>(loadModuleEntry(kPrintOutputModule, "mkRemoveOpenPrintJobFiles"));
    return std::unique_ptr<SystemPrinters>(create(queue));
}

// --- a PDF file in place of a printer ----------------------------------------

PrintersAndPdfFile::PrintersAndPdfFile(PrinterCatalog& printers, FileChooser choose)
    : m_printers(&printers), m_choose(std::move(choose))
{
}

QStringList PrintersAndPdfFile::names() const { return m_printers->names() << kPdfFilePrinter; }

QString PrintersAndPdfFile::port(const QString& printer) const
{
    return isPdfFile(printer) ? QStringLiteral("ファイル") : m_printers->port(printer);
}

QString PrintersAndPdfFile::currentName() const
{
    const QString current = m_printers->currentName();
    // A current printer that is no longer in the list counts as none.
    return current.isEmpty() || !m_printers->names().contains(current) ? kPdfFilePrinter : current;
}

std::unique_ptr<PageSink> PrintersAndPdfFile::sinkFor(const QString& printer, const QPrinter* settings)
{
    if (!isPdfFile(printer))
        return m_printers->sinkFor(printer, settings);
    const QString first = m_choose(1);
    if (first.isEmpty())
        return nullptr;
    // The sink outlives this call, so the lambda holds its own copies of the first name and the
    // chooser. Document 1 reuses the name already chosen, even if it is begun again after a
    // discard. A cancel at a later document can no longer return nullptr, so it is thrown.
    return std::make_unique<PdfSink>([first, choose = m_choose](int n) {
        if (n == 1)
            return first;
        const QString next = choose(n);
        if (next.isEmpty())
            throw PrintCancelled();
        return next;
    });
}

// --- job files -----------------------------------------------------------------

void removeOpenJobFiles()
{
    if (g_removeOpenJobFiles)
        g_removeOpenJobFiles();
}

int removeLeftJobFiles()
{
    const QDir tmp(QDir::tempPath());
    int removed = 0;
    const QStringList files = tmp.entryList({QLatin1String(kPrintJobFilePrefix) + QStringLiteral("*.job")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : files) {
        const QByteArray path = QFile::encodeName(tmp.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A running copy holds the lock on its own job file.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace mk::print
