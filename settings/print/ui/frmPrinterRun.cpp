// The print dialog's run: the PDF file chooser, the print or preview and how the dialog ends.
#include "print/ui/frmPrinter.h"

#include "print/ui/frmPrintPreview.h"

#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "store/MsgBox.h"
#include "store/Numbers.h"
#include "store/Options.h"
#include "print/PageSinks.h"
#include "store/PlainBox.h"
#include "print/PrintTitles.h"
#include "store/ProjectFile.h"
#include "store/TextInput.h"
#include "store/UiPort.h"
#include "store/WidthConvert.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace mk {

using namespace print;

// --- the run -------------------------------------------------------------------

QString frmPrinter::choosePdfFile(int document)
{
    // The proposed name comes from the list's title; the fixed name stands in when there is none.
    QString name = pfnvGetListTitle(miPrintMode, miPrintNo);
    if (name.isEmpty())
        name = QStringLiteral("MK586ENL");
    // The first document keeps the plain name and later ones get their number, so a run of several
    // does not propose the same file twice.
    if (document > 1)
        name += QStringLiteral("-%1").arg(document);
    FileDialogRequest req;
    req.caption = QStringLiteral("PDF ファイルに出力");
    req.directory = fileDialogFolder();
    // A slash would be read as a folder separator. A title A/B for document 2 becomes A_B-2.pdf.
    req.fileName = name.replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral(".pdf");
    req.filter = QStringLiteral("PDF ファイル (*.pdf)");
    req.defaultSuffix = QStringLiteral("pdf");
    const QString path = ui().saveFileName(req);
    if (!path.isEmpty())
        rememberFileDialogFolder(path);
    return path;
}

// Locks the controls for a run and frees them afterwards. cmdBack is not in the list, so it can
// still be pressed while a run pumps events.
void frmPrinter::psbSetPrinting(bool fEnabled)
{
    if (fEnabled)
        lblPrint->hide();
    ui().setBusy(!fEnabled);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdPrint, cmdHelp, cmdPreview, cmdProperty, cboPrinter, cmdSave,
                                                      cmdTest[0], cmdTest[1], chkMargin, txtMargin[0], txtMargin[1],
                                                      txtMargin[2], txtMargin[3], upDowns[0], upDowns[1], upDowns[2],
                                                      upDowns[3], txtWidthLine, upDowns[4]})
        w->setEnabled(fEnabled);
    // Must follow the loop, which has just enabled the preview button along with the rest.
    if (fEnabled && miPrintMode == printmode::All)
        cmdPreview->setEnabled(false);
    ui().processEvents();
}

// Margins are read before the dialog goes away. Pending events run while it is disabled and
// hidden, so clicks still queued for it have no effect. The result is Rejected even after a
// successful print.
void frmPrinter::unload()
{
    psbGetMargin();
    setEnabled(false);
    hide();
    ui().processEvents();
    m_unloaded = true;
    done(QDialog::Rejected);
}

void frmPrinter::msbPrint(int iPage, bool fPreview)
{
    // A cancel left from a preview (never consumed there) must not stop this
    // run, and one pressed for this run must: clear it before any event runs.
    engine().clearCancel();
    // Turning a page in the preview calls msbPrint again while the outer call waits in exec. The
    // inner call finds true here and restores true, so only the outermost one ends the running
    // state.
    const bool nested = m_running;
    m_running = true;
    psbSetPrinting(false);
    psbGetMargin();

    // The engine outlives the dialog, so its callbacks are set anew for each run and point to this
    // dialog.
    Engine& e = engine();
    e.currentFile = [] { return projectFiles().currentTag(); };
    e.debugMode = [] { return gfDebug; };
    e.pumpEvents = [] { ui().processEvents(); };
    e.onProgress = [this](const QString& text) {
        lblPrint->setText(text);
        lblPrint->show();
        lblPrint->repaint();
    };

    std::unique_ptr<PageSink> printer;
    PageSink* sink = nullptr;
    RunEnd end = RunEnd::Failed;
    bool declined = false;   // the PDF file's chooser was cancelled: nothing printed
    if (fPreview) {
        if (!m_preview)
            m_preview = new frmPrintPreview([this](int page) { msbPrint(page, true); }, this);
        sink = &m_preview->paper();
        e.onPreviewPage = [p = m_preview](int count, int page) {
            p->setPageCount(count);
            p->setPageNo(page);
        };
    } else {
        // The callback of an earlier preview holds a pointer to a window that may be deleted by
        // now.
        e.onPreviewPage = nullptr;
        // The printer the user chose, by its name: the system's list may
        // have changed since the dialog showed it.
        try {
            printer = m_catalog->sinkFor(cboPrinter->currentText(), m_setupPrinter.get());
            sink = printer.get();
            // No sink without an exception means the chooser was cancelled. end still says Failed,
            // and this flag is what keeps the dialog open below.
            declined = !sink;
        } catch (const PrintCancelled&) {
            end = RunEnd::Cancelled;
        } catch (const PrinterFailure& f) {
            gfniMsgBox(msgno::PrinterError);
            gsbErrorMsg(QString(), false, {f.number, QString::fromStdString(f.what())});
        }
    }
    // Without a sink, end keeps the value set above: Cancelled, or Failed.
    if (sink)
        end = runPrint(e, *sink, choices(), iPage, fPreview);

    // Deletion is deferred because this can run inside the preview's own page callback. The null
    // pointer tells the outer call that the preview is gone.
    auto closePreview = [this] {
        if (m_preview) {
            m_preview->unload();
            m_preview->deleteLater();
            m_preview = nullptr;
        }
    };
    if (fPreview && end == RunEnd::Printed) {
        m_preview->showPaper();
        ui().setBusy(false);
        // Only the first page opens the modal loop; for later pages the preview is already visible
        // and the nested call just returns to it.
        if (!m_preview->isVisible()) {
            m_preview->exec();
            // A nested run that failed, was cancelled or had nothing to show has already closed
            // the preview and cleared the pointer.
            if (m_preview) {
                m_preview->deleteLater();
                m_preview = nullptr;
            }
        }
        psbSetPrinting(true);
    } else if (fPreview && end == RunEnd::Nothing) {
        closePreview();
        psbSetPrinting(true);
    } else if (!fPreview && end == RunEnd::Printed) {
        ui().messageBox(plainBox(QStringLiteral("印刷が終了しました。"), MsgIcon::None));
        psbSetPrinting(true);
        unload();
    } else if (!fPreview && (end == RunEnd::Nothing || declined)) {
        psbSetPrinting(true);
    } else {
        // Cancelled or failed: the document is gone and the dialog closes.
        closePreview();
        psbSetPrinting(true);
        unload();
    }
    ui().setBusy(false);
    m_running = nested;
}

void registerPrintDialog()
{
    // The dialog offers a PDF file beside the printers: printing is possible
    // without a printer.
    setPrinterProbe([] { return true; });
    setPrintDialogOpener([](std::int16_t iPrintMode, int iNo) {
        // The dialog can live on the stack because msbShowForm waits until it closes. activeWindow
        // may be null, and the dialog then has no parent.
        frmPrinter dlg(nullptr, QApplication::activeWindow());
        dlg.msbShowForm(iPrintMode, iNo);
    });
}

} // namespace mk
