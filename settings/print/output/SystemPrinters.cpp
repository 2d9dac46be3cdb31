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

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mk::print {

namespace {

// How long the print server may stay silent before a question to it is
// given up: it never holds a window longer than this.
constexpr auto kServerLimit = std::chrono::seconds(5);

// Questions given up whose server has not answered yet. While one is
// out, the server is taken as silent: a dialog that lists the printers
// does not wait for it once per question.
std::atomic<int> g_unanswered{0};

// One question to the print server, asked on a thread of its own: libcups
// waits up to a minute for a server that does not answer, and that wait
// must not be the window's. The asker stays for the answer while the
// server shows signs of life; a question given up finishes on its own and
// learns it was given up (to take back a job it sent meanwhile).
template <class R>
class Question {
public:
    // A sign of life: the server took part of a document.
    void heard()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_heard = std::chrono::steady_clock::now();
    }
    bool givenUp()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_givenUp;
    }

    enum class End { Answered, Silent, Cancelled };

    // Asks on a worker; while waiting, wait() runs every few milliseconds
    // (the caller's events) and ends the wait when it returns false.
    template <class Ask>
    static End ask(Ask ask, const std::function<bool()>& wait, R& answer)
    {
        if (g_unanswered.load() > 0)
            return End::Silent;
        auto q = std::make_shared<Question>();
        std::thread([q, ask = std::move(ask)]() mutable {
            R r = ask(*q);
            const std::lock_guard<std::mutex> lock(q->m_mutex);
            q->m_answer = std::move(r);
            if (q->m_givenUp)
                --g_unanswered;
            q->m_done.notify_all();
        }).detach();
        std::unique_lock<std::mutex> lock(q->m_mutex);
        for (;;) {
            if (q->m_answer) {
                answer = std::move(*q->m_answer);
                return End::Answered;
            }
            if (std::chrono::steady_clock::now() - q->m_heard > kServerLimit) {
                q->m_givenUp = true;
                ++g_unanswered;
                return End::Silent;
            }
            if (wait) {
                lock.unlock();
                const bool goOn = wait();
                lock.lock();
                if (!goOn && !q->m_answer) {
                    q->m_givenUp = true;
                    ++g_unanswered;
                    return End::Cancelled;
                }
            }
            q->m_done.wait_for(lock, std::chrono::milliseconds(wait ? 15 : 100));
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::optional<R> m_answer;
    bool m_givenUp = false;
    std::chrono::steady_clock::time_point m_heard = std::chrono::steady_clock::now();
};

// The job files of this process's printer sinks, for the end by a signal.
std::mutex g_jobFilesMutex;
QStringList g_jobFiles;

// The system's queue through libcups, the library Qt's own printing is
// built on: loaded at the first job. The document goes in pieces, so that
// a job whose sender gave up on the server is taken back, never printed
// after the user was told it failed.
struct CupsCalls {
    struct Option {
        char* name;
        char* value;
    };
    int (*createJob)(void*, const char*, const char*, int, Option*) = nullptr;
    int (*startDocument)(void*, const char*, int, const char*, const char*, int) = nullptr;
    int (*writeRequestData)(void*, const char*, size_t) = nullptr;
    int (*finishDocument)(void*, const char*) = nullptr;
    int (*cancelJob)(void*, const char*, int, int) = nullptr;
    const char* (*lastError)() = nullptr;

    static const CupsCalls* get()
    {
        static const CupsCalls calls = [] {
            CupsCalls c;
            void* const lib = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
            if (!lib)
                return c;
            auto sym = [lib](auto& fn, const char* name) { fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name)); };
            sym(c.createJob, "cupsCreateJob");
            sym(c.startDocument, "cupsStartDocument");
            sym(c.writeRequestData, "cupsWriteRequestData");
            sym(c.finishDocument, "cupsFinishDocument");
            sym(c.cancelJob, "cupsCancelJob2");
            sym(c.lastError, "cupsLastErrorString");
            return c;
        }();
        return calls.createJob && calls.startDocument && calls.writeRequestData && calls.finishDocument && calls.cancelJob
                   ? &calls
                   : nullptr;
    }
};

constexpr int kHttpContinue = 100;
constexpr int kIppOkLast = 0x00ff;

// Sends one job; runs on a question's worker. "" when the queue took it.
QString sendToCups(const PrintJob& job, Question<QString>& q)
{
    const CupsCalls* cups = CupsCalls::get();
    if (!cups)
        return QStringLiteral("the print system (libcups.so.2) cannot be loaded");
    auto why = [cups](const char* what) {
        const char* reason = cups->lastError ? cups->lastError() : nullptr;
        return QString::fromLatin1(what) + (reason ? QStringLiteral(": ") + QString::fromLocal8Bit(reason) : QString());
    };
    QFile file(job.file);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the print job's file cannot be read: ") + file.errorString();
    QList<QPair<QByteArray, QByteArray>> texts = job.options;
    std::vector<CupsCalls::Option> options;
    for (auto& [name, value] : texts)
        options.push_back({name.data(), value.data()});
    // A printer's instance ("name/instance") is a setting of the client: the queue is the name.
    const QByteArray queue = job.printer.section(u'/', 0, 0).toLocal8Bit();
    const QByteArray title = job.title.toLocal8Bit();
    const int id = cups->createJob(nullptr, queue.constData(), title.constData(), static_cast<int>(options.size()),
                                   options.empty() ? nullptr : options.data());
    if (id <= 0)
        return why("the print queue refused the job");
    auto takeBack = [&] { cups->cancelJob(nullptr, queue.constData(), id, 1); };
    if (q.givenUp()) {
        takeBack();
        return {};
    }
    q.heard();
    if (cups->startDocument(nullptr, queue.constData(), id, title.constData(), "application/pdf", 1) != kHttpContinue) {
        takeBack();
        return why("the print queue refused the document");
    }
    QByteArray chunk;
    while (!(chunk = file.read(64 * 1024)).isEmpty()) {
        if (cups->writeRequestData(nullptr, chunk.constData(), static_cast<size_t>(chunk.size())) != kHttpContinue) {
            cups->finishDocument(nullptr, queue.constData());
            takeBack();
            return why("the document did not reach the print queue");
        }
        q.heard();
    }
    const bool taken = cups->finishDocument(nullptr, queue.constData()) <= kIppOkLast;
    if (!taken || q.givenUp()) {
        takeBack();
        return taken ? QString() : why("the print queue did not take the document");
    }
    return {};
}

// A printer of the system, through a printer object of its own. Each
// document is drawn into a file of its own and handed to the queue only
// once it is complete: a cancelled or failed document never reaches the
// printer (a printer object cannot take back what its painter ended).
class PrinterSink : public PageSink {
public:
    // submit: hands a finished document to the queue ("" when taken).
    PrinterSink(std::unique_ptr<QPrinter> printer, const QPrinter* settings,
                std::function<QString(const PrintJob&)> submit);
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
    std::function<QString(const PrintJob&)> m_submit;
    QString m_printerName;
    QString m_file;      // the document being drawn
    int m_lock = -1;     // held on m_file while it exists: a start leaves it alone
};

PrinterSink::PrinterSink(std::unique_ptr<QPrinter> printer, const QPrinter* settings,
                         std::function<QString(const PrintJob&)> submit)
    : m_printer(std::move(printer)), m_submit(std::move(submit)), m_printerName(m_printer->printerName())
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
    if (!m_file.isEmpty()) {
        QFile::remove(m_file);
        const std::lock_guard<std::mutex> lock(g_jobFilesMutex);
        g_jobFiles.removeOne(m_file);
    }
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
    m_file.clear();
}

void PrinterSink::setupPaper(int paperCode, int widthTw, int heightTw, int orientation)
{
    // Size, orientation and margins one at a time: a printer with a driver
    // refuses a whole layout whose margins it cannot reach, and with it the
    // orientation (a landscape list then went out portrait, cut). Margins 0
    // are raised to what the printer can reach: the origin is then the
    // corner of the printable area.
    m_printer->setPageSize(pageSizeFor(paperCode, widthTw, heightTw));
    if (orientation == 1)
        m_printer->setPageOrientation(QPageLayout::Portrait);
    else if (orientation == 2)
        m_printer->setPageOrientation(QPageLayout::Landscape);
    m_printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

QPaintDevice* PrinterSink::metricsDevice() { return m_printer.get(); }

QPaintDevice* PrinterSink::beginDocument()
{
    removeDocumentFile();
    // No ".pdf" on the name: the printer object keeps its printer's engine
    // (paper, printable area) and only writes its document to the file.
    // The file is locked from its first moment; one a start of another
    // copy removed in between is made again.
    for (int attempt = 0; attempt < 3 && m_lock < 0; ++attempt) {
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/") + QLatin1String(kPrintJobFilePrefix)
                            + QStringLiteral("XXXXXX.job"));
        file.setAutoRemove(false);
        if (!file.open())
            throw PrinterFailure(482, QStringLiteral("no file for the print job: ") + file.errorString());
        const QString name = file.fileName();   // gives the file its name in the folder
        const int fd = ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0);
        struct stat st {};
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            m_lock = fd;
            m_file = name;
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    if (m_lock < 0)
        throw PrinterFailure(482, QStringLiteral("no file for the print job"));
    {
        const std::lock_guard<std::mutex> lock(g_jobFilesMutex);
        g_jobFiles << m_file;
    }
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
    // The pages are drawn turned already; the queue is told so, for a
    // driver that turns them to its paper.
    if (landscape)
        add("orientation-requested", "4");
    return j;
}

void PrinterSink::endDocument(QPainter& painter)
{
    painter.end();
    if (m_printer->printerState() == QPrinter::Error) {
        removeDocumentFile();
        throw PrinterFailure(482, QStringLiteral("the printer reported an error"));
    }
    QString why;
    try {
        why = m_submit(job());
    } catch (...) {
        removeDocumentFile();
        throw;
    }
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

const QString kServerSilent = QStringLiteral("the print server did not answer");

// The printers the system knows (CUPS). Every question to the print server
// is asked away from the caller's thread (Question).
class QtSystemPrinters : public SystemPrinters {
public:
    QStringList names() const override;
    QString port(const QString& printer) const override;
    QString currentName() const override;
    std::unique_ptr<PageSink> sinkFor(const QString& printer, const QPrinter* settings = nullptr) override;
    std::unique_ptr<PageSink> sinkForName(const QString& printer, const QPrinter* settings = nullptr) override;
    void pageSetup(const QString& printer, std::shared_ptr<QPrinter>& setup, QWidget* parent) override;
    void whileWaiting(std::function<bool()> wait) override { m_wait = std::move(wait); }

    explicit QtSystemPrinters(PrintQueue* queue) : m_queue(queue) {}

private:
    // The printer object for a printer of that name; nullptr: no such printer.
    std::unique_ptr<QPrinter> printerNamed(const QString& printer, bool orDefault = false) const;
    QString submit(const PrintJob& job) const;

    PrintQueue* m_queue;   // a stand-in for CUPS, or nullptr
    std::function<bool()> m_wait;
    mutable QString m_default;   // the system's default, as the last listing found it
    mutable bool m_defaultKnown = false;
};

template <class R, class Ask>
typename Question<R>::End ask(const std::function<bool()>& wait, R& answer, Ask a)
{
    return Question<R>::ask(std::move(a), wait, answer);
}

QStringList QtSystemPrinters::names() const
{
    using Listing = std::pair<QStringList, QString>;
    // What the server last listed: while it does not answer, the dialog
    // still offers the printers (the user's among them), and a run on one
    // ends in 201 unless the server has come back, never on another printer.
    static Listing lastListed;
    Listing listing;
    if (ask(m_wait, listing, [](Question<Listing>&) {
            return Listing(QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName());
        }) == Question<Listing>::End::Answered)
        lastListed = listing;
    else
        listing = lastListed;
    m_default = listing.second;
    m_defaultKnown = true;
    return listing.first;
}

QString QtSystemPrinters::currentName() const
{
    if (m_defaultKnown)
        return m_default;
    QString name;
    ask(m_wait, name, [](Question<QString>&) { return QPrinterInfo::defaultPrinterName(); });
    return name;
}

QString QtSystemPrinters::port(const QString& printer) const
{
    QString where;
    ask(m_wait, where, [printer](Question<QString>&) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
        if (info.isNull())
            return QString();
        return info.location().isEmpty() ? info.printerName() : info.location();
    });
    return where;
}

std::unique_ptr<QPrinter> QtSystemPrinters::printerNamed(const QString& printer, bool orDefault) const
{
    using Made = std::unique_ptr<QPrinter>;
    Made made;
    switch (ask(m_wait, made, [printer, orDefault](Question<Made>&) -> Made {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
        if (!info.isNull() && info.printerName() == printer)
            return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        if (orDefault)
            return std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
        return nullptr;
    })) {
    case Question<Made>::End::Answered: break;
    case Question<Made>::End::Silent: throw PrinterFailure(482, kServerSilent);
    case Question<Made>::End::Cancelled: throw PrintCancelled();
    }
    return made;
}

QString QtSystemPrinters::submit(const PrintJob& job) const
{
    if (m_queue)
        return m_queue->submit(job);
    QString why;
    switch (ask(m_wait, why, [job](Question<QString>& q) { return sendToCups(job, q); })) {
    case Question<QString>::End::Answered: return why;
    case Question<QString>::End::Silent: return kServerSilent;
    case Question<QString>::End::Cancelled: throw PrintCancelled();
    }
    return why;
}

std::unique_ptr<PageSink> QtSystemPrinters::sinkFor(const QString& printer, const QPrinter* settings)
{
    std::unique_ptr<QPrinter> p = printerNamed(printer);
    if (!p)
        throw PrinterFailure(484, QStringLiteral("no printer named ") + printer);
    return std::make_unique<PrinterSink>(std::move(p), settings, [this](const PrintJob& j) { return submit(j); });
}

std::unique_ptr<PageSink> QtSystemPrinters::sinkForName(const QString& printer, const QPrinter* settings)
{
    std::unique_ptr<QPrinter> p = printerNamed(printer, true);
    return std::make_unique<PrinterSink>(std::move(p), settings, [this](const PrintJob& j) { return submit(j); });
}

void QtSystemPrinters::pageSetup(const QString& printer, std::shared_ptr<QPrinter>& setup, QWidget* parent)
{
    if (!setup) {
        std::unique_ptr<QPrinter> p;
        try {
            p = printerNamed(printer);
        } catch (const std::exception&) {
        }
        if (!p)
            return;
        setup = std::move(p);
    }
    QPageSetupDialog dlg(setup.get(), parent);
    dlg.exec();
}

} // namespace

} // namespace mk::print

extern "C" __attribute__((visibility("default"))) mk::print::SystemPrinters* mkCreateSystemPrinters(mk::print::PrintQueue* queue)
{
    return new mk::print::QtSystemPrinters(queue);
}

// The end by a signal: the job files being drawn go with the process.
extern "C" __attribute__((visibility("default"))) void mkRemoveOpenPrintJobFiles()
{
    const std::lock_guard<std::mutex> lock(mk::print::g_jobFilesMutex);
    for (const QString& f : std::as_const(mk::print::g_jobFiles))
        ::unlink(QFile::encodeName(f).constData());
    mk::print::g_jobFiles.clear();
}
