/*
 * Shows numbered help pages in a single window shared by the whole program, and forwards print
 * requests to a dialog registered from elsewhere. A help call turns its topic into a file path,
 * has ensureHelp create the window or move it under the right parent, then loads the page or a
 * short note and brings the window to the front. The window pointer and its usual owner are shared
 * state, which the event filter also uses when a modal window hides. Printing asks the printer
 * probe first and then calls the registered opener.
 */
#include "screens/HtmlHelp.h"

#include "store/AppPath.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/MsgBox.h"
#include "store/ProgramState.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <exception>

namespace mk {
namespace {

// None: the install's own help folder.
ProgramState<QString> g_helpFolder;
// Set when the print dialog is registered; until then nothing prints.
ProgramState<PrinterProbe> g_probe;
ProgramState<PrintDialogOpener> g_printDialog;

// One help window for the whole program, as the help viewer keeps one.
class HelpWindow : public QWidget {
public:
    // Qt::Window keeps this a separate top-level window although it has a parent. The parent still
    // owns it and deletes it when it goes itself.
    explicit HelpWindow(QWidget* owner)
        : QWidget(owner, Qt::Window)
    {
        setObjectName(QStringLiteral("frmHelp"));
        // Closing deletes the window, so the QPointer in g_helpWindows turns null and the next
        // request builds a new one with no page history.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("MK-586ENL ヘルプ"));
        browser = new QTextBrowser(this);
        browser->setObjectName(QStringLiteral("txtHelp"));
        browser->setOpenExternalLinks(false);
        browser->setSearchPaths({helpFolder()});
        cmdBack = new QPushButton(QStringLiteral("← 戻る"), this);
        cmdBack->setObjectName(QStringLiteral("cmdBack"));
        // Both buttons start disabled because there is no history yet; the browser's availability
        // signals switch them from then on.
        cmdBack->setEnabled(false);
        cmdForward = new QPushButton(QStringLiteral("進む →"), this);
        cmdForward->setObjectName(QStringLiteral("cmdForward"));
        cmdForward->setEnabled(false);
        for (QPushButton* b : {cmdBack, cmdForward})
            b->setFocusPolicy(Qt::NoFocus);
        connect(cmdBack, &QPushButton::clicked, browser, &QTextBrowser::backward);
        connect(cmdForward, &QPushButton::clicked, browser, &QTextBrowser::forward);
        connect(browser, &QTextBrowser::backwardAvailable, cmdBack, &QPushButton::setEnabled);
        connect(browser, &QTextBrowser::forwardAvailable, cmdForward, &QPushButton::setEnabled);
        auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(close, &QShortcut::activated, this, &QWidget::close);
        auto* back = new QShortcut(QKeySequence::Back, this);
        connect(back, &QShortcut::activated, browser, &QTextBrowser::backward);
        auto* forward = new QShortcut(QKeySequence::Forward, this);
        connect(forward, &QShortcut::activated, browser, &QTextBrowser::forward);

        auto* bar = new QHBoxLayout;
        bar->setContentsMargins(6, 6, 6, 0);
        bar->addWidget(cmdBack);
        bar->addWidget(cmdForward);
        bar->addStretch(1);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->addLayout(bar);
        col->addWidget(browser);
        fitToScreen();
    }

    // 640 x 560 where the screen allows, never past its usable area, at its
    // top-right corner: beside the window it explains rather than over it.
    void fitToScreen()
    {
        QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect area = screen->availableGeometry();
        // Room for the title bar and borders the window system adds.
        const QSize size(std::min(640, area.width() - 16), std::min(560, area.height() - 48));
        resize(size);
        QPoint at(area.right() - size.width() - 16 - 8, area.top() + 8);
        // std::clamp needs an upper bound no lower than its lower one, which the inner max ensures
        // on small screens. With an area 600 wide starting at 0, the width is 584 and x starts as
        // 599 - 584 - 24 = -9; the upper bound is max(0, -1) = 0, so the window lands at 0.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width() - 16)));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height() - 48)));
        move(at);
    }

    QTextBrowser* browser;
    QPushButton* cmdBack;
    QPushButton* cmdForward;
};

struct HelpWindows {
    QPointer<HelpWindow> window;
    QPointer<QWidget> home;  // the owner outside any modal window
};
ProgramState<HelpWindows> g_helpWindows;

// A modal window (the welcome window, a question) blocks every window but
// its own: the help window rides on it while it is open, in front and
// usable, and goes back to the frame when it closes.
class ModalFollower : public QObject {
public:
    using QObject::QObject;
    // Acts only when the window being hidden is the help window's current parent. Returning false
    // lets the event go on to the watched window in every case.
    bool eventFilter(QObject* watched, QEvent* ev) override
    {
        HelpWindow* help = g_helpWindows->window;
        if (ev->type() == QEvent::Hide && help && help->parentWidget() == watched) {
            // Both values are read before setParent, which hides the window and can move it; they
            // are put back afterwards.
            const bool open = !help->isHidden();
            const QRect at = help->geometry();
            help->setParent(g_helpWindows->home, Qt::Window);
            help->setGeometry(at);
            if (open)
                help->show();
        }
        return false;
    }
};

// A null owner leaves the remembered home as it is. An active modal window takes precedence over
// home as the parent.
HelpWindow* ensureHelp(QWidget* owner)
{
    HelpWindows& w = *g_helpWindows;
    if (owner)
        w.home = owner->window();
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* parent = modal ? modal : w.home.data();
    if (!w.window) {
        w.window = new HelpWindow(parent);
    } else if (w.window->parentWidget() != parent) {
        // Only the geometry is restored here: setParent also hides the window, and showPage shows
        // it again.
        const QRect at = w.window->geometry();
        w.window->setParent(parent, Qt::Window);
        w.window->setGeometry(at);
    }
    if (modal) {
        // One filter object serves every modal window; removing it first keeps it installed once
        // however often help is requested.
        static ModalFollower follower;
        modal->removeEventFilter(&follower);
        modal->installEventFilter(&follower);
    }
    return w.window;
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

} // namespace

QString helpFolder()
{
    if (g_helpFolder->isEmpty())
        return installShareDir() + QStringLiteral("help/");
    return *g_helpFolder;
}

void setHelpFolder(const QString& folder)
{
    QString& f = *g_helpFolder;
    f = folder;
    // An empty folder stays empty, which brings back the default in helpFolder. Others get a
    // closing slash because file names are appended directly.
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
}

// With the folder set to "/opt/h", topic 12 gives "/opt/h/12.html".
QString helpPagePath(long lTopic) { return helpFolder() + QString::number(lTopic) + QStringLiteral(".html"); }

QWidget* helpWindow() { return g_helpWindows->window.data(); }

void setPrinterProbe(PrinterProbe probe) { *g_probe = std::move(probe); }
void setPrintDialogOpener(PrintDialogOpener opener) { *g_printDialog = std::move(opener); }
bool hasPrintDialog() { return static_cast<bool>(*g_printDialog); }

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
    // The index must be loaded first, since the search runs on the page shown. A keyword that is
    // not found leaves the index open.
    if (!sKeyword.isEmpty() && mk::g_helpWindows->window)
        mk::g_helpWindows->window->browser->find(sKeyword);
}

void gsbCloseHelp(QWidget*)
{
    if (mk::g_helpWindows->window)
        mk::g_helpWindows->window->close();
}

void gsbPrint(int16_t iPrintMode, int iNo)
{
    // Leaves before the probe runs, so this mode never brings up the missing-printer message.
    if (iPrintMode == mk::printmode::Nothing)
        return;
    try {
        const mk::PrinterProbe& probe = *mk::g_probe;
        // An unset probe counts as no printer.
        const bool printer = probe && probe();
        if (!printer) {
            gfniMsgBox(mk::msgno::NoPrinter);
            return;
        }
        if (const mk::PrintDialogOpener& open = *mk::g_printDialog)
            open(iPrintMode, iNo);
    } catch (const mk::ProgramTerminated&) {
        // Caught ahead of std::exception so that it reaches the caller instead of the error report
        // below.
        throw;
    } catch (const std::exception& e) {
        gsbErrorMsg(QString(), true, {1000, QString::fromLocal8Bit(e.what())});
    }
}
