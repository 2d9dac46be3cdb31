#pragma once
// The three places a run draws on: PDF files (the command-line renderer and
// the tests), the preview's page image, and a printer of the system. Each
// run makes its own sink, so nothing it sets reaches the system's printer
// defaults.
#include "print/PrintEngine.h"

#include <QBuffer>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPageSize>
#include <QStringList>

#include <functional>
#include <memory>

class QPdfWriter;
class QPrinter;
class QWidget;

namespace mk::print {

// Every document of a run becomes one PDF file, at pathFor(n) for the n-th
// document (from 1). A file appears only once its document is complete; a
// discarded document leaves nothing.
class PdfSink : public PageSink {
public:
    explicit PdfSink(std::function<QString(int)> pathFor, int dpi = 600);
    ~PdfSink() override;
    void setupPaper(int paperCode, int widthTw, int heightTw, int orientation) override;
    QPaintDevice* metricsDevice() override;
    QPaintDevice* beginDocument() override;
    void newPage() override;
    void endDocument(QPainter& painter) override;
    void discardDocument(QPainter& painter) override;
    QString deviceName() const override { return QStringLiteral("PDF"); }
    QString driverName() const override { return QStringLiteral("Qt PDF"); }
    // The PDF's title; a document begun without a name is titled by its file.
    void setDocumentName(const QString& name) override { m_docName = name; }

    const QStringList& written() const { return m_written; }
    int pagesOfLast() const { return m_pages; }
    // Why the last document could not be written ("" when none failed).
    const QString& failure() const { return m_failure; }

private:
    std::function<QString(int)> m_pathFor;
    int m_dpi;
    QPageSize m_size{QPageSize::A4};
    bool m_landscape = false;
    QBuffer m_scratch;
    std::unique_ptr<QPdfWriter> m_metrics;
    std::unique_ptr<QPdfWriter> m_writer;
    QString m_part;
    QString m_docName;
    QStringList m_written;
    QString m_failure;
    int m_pages = 0;
};

// The preview's paper: one page image at 96 dpi (15 twips a pixel).
class ImageSink : public PageSink {
public:
    bool isPreview() const override { return true; }
    void setupPaper(int paperCode, int widthTw, int heightTw, int orientation) override;
    QPaintDevice* metricsDevice() override { return &m_image; }
    QPaintDevice* beginDocument() override { return &m_image; }
    void newPage() override {}
    void endDocument(QPainter& painter) override;
    void discardDocument(QPainter& painter) override;
    const QImage& image() const { return m_image; }
    // The paper's size in twips, as the page setup gave it.
    QSize paperTwips() const { return m_twips; }

private:
    QImage m_image{1, 1, QImage::Format_RGB32};
    QSize m_twips{0, 0};
};

// A finished document on its way to a printer: a PDF file handed to the
// system's print queue as one job. A document that was cancelled never
// becomes a job.
struct PrintJob {
    QString printer;   // as the system names it
    QString file;      // the whole document; removed by the sink after the submission
    QString title;
    QList<QPair<QByteArray, QByteArray>> options;   // the queue's job options (media, copies, sides ...)
};
class PrintQueue {
public:
    virtual ~PrintQueue() = default;
    // "" when the queue took the job, else why it did not.
    virtual QString submit(const PrintJob& job) = 0;
};

// The printers a print dialog offers, and a sink for one of them. A
// printer is found by its name: the list may have changed since it was
// shown.
class PrinterCatalog {
public:
    virtual ~PrinterCatalog() = default;
    virtual QStringList names() const = 0;
    virtual QString port(const QString& printer) const = 0;
    // The program's current printer (the system default).
    virtual QString currentName() const = 0;
    // Throws PrinterFailure 484 when there is no printer of that name.
    virtual std::unique_ptr<PageSink> sinkFor(const QString& printer, const QPrinter* settings = nullptr) = 0;
    // Runs every few milliseconds while the catalog waits for the print
    // server (the caller's events); returning false gives the wait up as
    // the user's cancel (PrintCancelled). A server that stays silent for
    // a few seconds is given up as a printer failure (482).
    virtual void whileWaiting(std::function<bool()> wait) { (void)wait; }
};

// The printers the system knows (CUPS), through Qt Print Support. They are
// a module of their own (mk_print_output), loaded when a print dialog first
// lists them: nothing that never prints loads Qt Print Support.
class SystemPrinters : public PrinterCatalog {
public:
    // The page setup dialog for that printer; setup (made at the first
    // call) keeps what the user chose, for the runs that take it over.
    virtual void pageSetup(const QString& printer, std::shared_ptr<QPrinter>& setup, QWidget* parent) = 0;

    // A sink for the printer of that name, or the system's default printer
    // when no printer of that name exists.
    virtual std::unique_ptr<PageSink> sinkForName(const QString& printer, const QPrinter* settings = nullptr) = 0;

    // The module is loaded at the first call. nullptr when it cannot be
    // loaded; *why then says why. queue (not owned): where finished
    // documents go; nullptr: the system's queue (CUPS).
    static std::unique_ptr<SystemPrinters> load(QString* why = nullptr, PrintQueue* queue = nullptr);
};

// The files a printer's documents are drawn into, in the temporary folder,
// each locked by its process for as long as it exists.
inline constexpr const char* kPrintJobFilePrefix = "MK586ENL-print-";
// Removes the job files of this process (the end by a signal); nothing
// when no printer was loaded.
void removeOpenJobFiles();
// Removes the job files in the temporary folder that no running process
// holds: what a run that was killed left. Returns how many went.
int removeLeftJobFiles();

inline constexpr const char* kPrintOutputModule = "libmk_print_output.so";

// The name the PDF file has in the printer list (no printer of the system
// can have it: their names hold no blank).
inline const QString kPdfFilePrinter = QStringLiteral("PDF ファイルに出力");

// The system's printers and, after them, a PDF file in place of a printer,
// so printing needs no printer. Each document of a run goes to a file the
// user chooses when the document begins (the batch asks once per list, as
// a file printer asks once per print job); a chooser answered with nothing
// stops the run as a cancel does, and leaves the documents already written.
class PrintersAndPdfFile : public PrinterCatalog {
public:
    // The file of the n-th document of a run (from 1); empty: the user cancelled.
    using FileChooser = std::function<QString(int document)>;
    // printers: not owned.
    PrintersAndPdfFile(PrinterCatalog& printers, FileChooser choose);

    QStringList names() const override;
    QString port(const QString& printer) const override;
    // The system's current printer; the PDF file when there is none.
    QString currentName() const override;
    // For the PDF file, the first document's file is chosen here: nullptr when
    // the user cancels the chooser (nothing was printed).
    std::unique_ptr<PageSink> sinkFor(const QString& printer, const QPrinter* settings = nullptr) override;
    void whileWaiting(std::function<bool()> wait) override { m_printers->whileWaiting(std::move(wait)); }
    static bool isPdfFile(const QString& printer) { return printer == kPdfFilePrinter; }

private:
    PrinterCatalog* m_printers;
    FileChooser m_choose;
};

// The sheet size in Qt's terms for a paper code and a size in twips.
QPageSize pageSizeFor(int paperCode, int widthTw, int heightTw);

} // namespace mk::print
