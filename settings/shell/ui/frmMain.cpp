#include "shell/ui/frmMain.h"

#include "desktop/ProgramIconArt.h"

#include "store/ErrorReport.h"
#include "shell/StartUp.h"
#include "screens/HtmlHelp.h"
#include "store/Globals.h"
#include "store/UiPort.h"
#include "screens/frmWorking.h"

#include <QCloseEvent>
#include <QFont>
#include <QIcon>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>
#include <initializer_list>

namespace mk {
namespace {

QPointer<frmMain> g_frame;

// The pixmap cache's size, in KiB.
constexpr int kPixmapCacheKiB = 4096;

// The program's icon in the given sizes; the frame carries it, and the
// version window and the start take it from the frame.
QIcon programIcon(std::initializer_list<int> sizes)
{
    QIcon icon;
    for (int size : sizes) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        drawProgramIcon(p, size);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

frmMain* mainFrame() { return g_frame.data(); }

void frmMain::drawWholeIcon() { setWindowIcon(programIcon({16, 24, 32, 48, 64, 128})); }

frmMain::frmMain(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    g_frame = this;
    // The style keeps its drawings of controls in the pixmap cache, keyed by
    // their palettes, which no later screen shares. A cache of a few screens'
    // worth keeps the drawings every screen shares and lets a closed
    // screen's own ones go first, instead of growing to Qt's 10 MB.
    QPixmapCache::setCacheLimit(kPixmapCacheKiB);
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setBackground(palette().brush(QPalette::Dark));  // the application workspace
    // A screen larger than the frame (the calendar on a 1024 x 768 desktop)
    // must still be reachable up to its 戻る button.
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);

    QMenu* window = menuBar()->addMenu(QStringLiteral("ｳｨﾝﾄﾞｳ(&W)"));
    window->setObjectName(QStringLiteral("mnuWindow"));
    QAction* align = window->addAction(QStringLiteral("左上に揃える(&L)"));
    align->setObjectName(QStringLiteral("mnuWindowAlign"));
    connect(align, &QAction::triggered, this, &frmMain::alignActiveTopLeft);

    // One Window menu at a time: the frame's only for a screen without a
    // menu bar of its own.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &frmMain::updateOwnMenu);

    // What the title bars show; the large sizes come once the frame has painted.
    setWindowIcon(programIcon({16, 32}));
    setWindowTitle(kAppTitle);
    resize(1024, 768);
    setScreenHost(this);
}

namespace {
bool hasOwnMenuBar(const QWidget* screen)
{
    return screen && screen->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

void frmMain::updateOwnMenu()
{
    QMdiSubWindow* sub = m_mdi->currentSubWindow();
    setOwnMenuVisible(!(sub && sub->isVisible() && hasOwnMenuBar(sub->widget())));
}

void frmMain::prepareScreen(QWidget* screen) { setOwnMenuVisible(!hasOwnMenuBar(screen)); }

void frmMain::setOwnMenuVisible(bool visible)
{
    if (menuBar()->isVisibleTo(this) == visible)
        return;
    menuBar()->setVisible(visible);
    // The area takes its new place now, not at the next layout pass, which
    // would come after the screen is already on view.
    if (QLayout* l = layout())
        l->activate();
}

frmMain::~frmMain()
{
    // The area closes its windows after this part of the frame has gone.
    disconnect(m_mdi, nullptr, this, nullptr);
    if (screenHost() == this)
        setScreenHost(nullptr);
}

QMdiSubWindow* frmMain::addScreen(QWidget* screen)
{
    QMdiSubWindow* sub = m_mdi->addSubWindow(screen);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    return sub;
}

void frmMain::alignActiveTopLeft()
{
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    if (sub && !sub->isMinimized() && !sub->isMaximized())
        sub->move(0, 0);
}

void frmMain::endProgram()
{
    m_endByProgram = true;
    close();
}

frmMain::CloseVerdict frmMain::judgeCloseRequest() const
{
    if (m_endByProgram)
        return CloseVerdict::Pass;
    frmWorking* working = activeWorkingWindow();
    if (working && working->isVisible())
        return CloseVerdict::RefusedSilently;
    FormBase* menu = mainMenu();
    if (menu && menu->frameWindow()->isVisible())
        return CloseVerdict::Pass;
    // Without a main menu nothing else can be in front but a protocol screen.
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub->isVisible() && qobject_cast<FormBase*>(sub->widget()))
            return CloseVerdict::RefusedWithMessage;
    return menu ? CloseVerdict::RefusedWithMessage : CloseVerdict::Pass;
}

void frmMain::closeEvent(QCloseEvent* ev)
{
    if (m_unloaded) {
        ev->accept();
        return;
    }
    switch (judgeCloseRequest()) {
    case CloseVerdict::RefusedSilently:
        ev->ignore();
        return;
    case CloseVerdict::RefusedWithMessage: {
        MsgBoxRequest box;
        box.text = QStringLiteral("メニュー画面に戻ってから終了してください。");
        box.caption = kAppTitle;
        box.icon = MsgIcon::Critical;
        box.systemModal = true;
        ui().messageBox(box);
        ev->ignore();
        return;
    }
    case CloseVerdict::Pass: break;
    }

    m_endByProgram = false;
    FormBase* menu = mainMenu();
    if (menu) {
        // The menu asks about unsaved changes and does the exit clean-up.
        if (!menu->queryUnload()) {
            ev->ignore();
            return;
        }
        menu->formUnload();
    } else {
        // No screen of this run used the working database: it stays for the
        // restore offer of a later start.
        exitCleanUp(false);
    }
    setEnabled(false);
    gsbCloseHelp(this);
    ui().processEvents();
    frameUnload(menu != nullptr);
    m_unloaded = true;
    ev->accept();
    emit unloaded();
}

} // namespace mk
