/*
 * Shows help pages in one shared window and guards printing behind a check for a printer. Both
 * show functions build a path under helpFolder() and go through showPage, which creates the window
 * on first use and fills it with the page or a note. The probe and the print dialog are hooks kept
 * in globals: an unset probe falls back to Qt's printer list, an unset dialog opens nothing.
 */
#include "HtmlHelp.h"

#include "AppPath.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "MsgBox.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPrinterInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>

namespace mk {
namespace {

QString g_helpFolder;
PrinterProbe g_probe;
PrintDialogOpener g_printDialog;

// One help window for the whole program, as the help viewer keeps one.
class HelpWindow : public QWidget {
public:
    explicit HelpWindow(QWidget* owner)
        : QWidget(owner, Qt::Window)
    {
        setObjectName(QStringLiteral("frmHelp"));
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("MK-586ENL ヘルプ"));
        browser = new QTextBrowser(this);
        browser->setObjectName(QStringLiteral("txtHelp"));
        browser->setOpenExternalLinks(false);
        // Taken once per window: a folder set later reaches an open window's page paths but not
        // its search path.
        browser->setSearchPaths({helpFolder()});
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(browser);
        resize(640, 560);
    }
    QTextBrowser* browser;
};

// Closing deletes the window (WA_DeleteOnClose); the QPointer then turns null by itself, so the
// next request builds a new one.
QPointer<HelpWindow> g_help;

HelpWindow* ensureHelp(QWidget* owner)
{
    // The owner counts only at creation; later callers share the window under its first owner.
    if (!g_help) {
        g_help = new HelpWindow(owner ? owner->window() : nullptr);
    }
    return g_help;
}

void showPage(QWidget* owner, const QString& path, const QString& missingNote)
{
    HelpWindow* w = ensureHelp(owner);
    if (QFileInfo::exists(path)) {
        w->browser->setSource(QUrl::fromLocalFile(path));
    } else {
        // The help viewer reports a missing topic itself; the program checks nothing.
        w->browser->setHtml(QStringLiteral("<p>%1</p>").arg(missingNote.toHtmlEscaped()));
    }
    w->show();
    w->raise();
    w->activateWindow();
}

bool defaultPrinterExists()
{
    return !QPrinterInfo::defaultPrinterName().isEmpty() || !QPrinterInfo::availablePrinterNames().isEmpty();
}

} // namespace

QString helpFolder()
{
    if (g_helpFolder.isEmpty())
        return installShareDir() + QStringLiteral("help/");
    return g_helpFolder;
}

void setHelpFolder(const QString& folder)
{
    // helpPagePath appends the file name directly, so a folder is kept with its closing slash. An
    // empty one brings back the installed help folder.
    g_helpFolder = folder;
    if (!g_helpFolder.isEmpty() && !g_helpFolder.endsWith(QLatin1Char('/')))
        g_helpFolder += QLatin1Char('/');
}

QString helpPagePath(long lTopic) { return helpFolder() + QString::number(lTopic) + QStringLiteral(".html"); }

QWidget* helpWindow() { return g_help.data(); }

void setPrinterProbe(PrinterProbe probe) { g_probe = std::move(probe); }
void setPrintDialogOpener(PrintDialogOpener opener) { g_printDialog = std::move(opener); }
bool hasPrintDialog() { return static_cast<bool>(g_printDialog); }

} // namespace mk

void gsbShowHelp(QWidget* frm, long lTopic)
{
    mk::showPage(frm, mk::helpPagePath(lTopic),
                 QStringLiteral("ヘルプのトピック %1 が見つかりません。").arg(lTopic));
}

void gsbShowHelpKeyword(QWidget* frm, const QString& sKeyword)
{
    mk::showPage(frm, mk::helpFolder() + QStringLiteral("index.html"),
                 QStringLiteral("ヘルプの索引が見つかりません。"));
    // The search runs on whatever showPage loaded, so it has to follow it.
    if (!sKeyword.isEmpty() && mk::g_help)
        mk::g_help->browser->find(sKeyword);
}

void gsbCloseHelp(QWidget*)
{
    if (mk::g_help)
        mk::g_help->close();
}

void gsbPrint(int16_t iPrintMode, int iNo)
{
    // Mode 28 returns before the probe, so it gives no message even without a printer.
    if (iPrintMode == 28)
        return;
    try {
        const bool printer = mk::g_probe ? mk::g_probe() : mk::defaultPrinterExists();
        if (!printer) {
            gfniMsgBox(202);
            return;
        }
        if (mk::g_printDialog)
            mk::g_printDialog(iPrintMode, iNo);
    } catch (const mk::ProgramTerminated&) {
        // The program's end has to pass through here and not be reported as a print error.
        throw;
    } catch (const std::exception& e) {
        gsbErrorMsg(QString(), true, {1000, QString::fromLocal8Bit(e.what())});
    }
}
