/*
 * Runs the main menu: its work area buttons, mode check boxes, menu bar, hints and clock. formLoad
 * fills the form and shows it; after that a command goes through leaveMenu, which switches the
 * menu off, and either another screen opens or backToMenu switches it on again. The check boxes
 * write their settings at once and updateModeButtons derives from them which buttons can be used.
 * A shared event filter handles hints, window keys, centring and the debug and service gestures.
 * When the frame closes, it calls queryUnload and, if that agrees, formUnload.
 */
#include "shell/ui/frmMenu.h"

#include "store/Clock.h"
#include "store/Database.h"
#include "store/DebugLog.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "store/MsgBox.h"
#include "store/PlainBox.h"
#include "store/SettingData.h"
#include "store/SettingState.h"
#include "shell/StartUp.h"
#include "store/UiPort.h"
#include "shell/ui/FirstPaint.h"
#include "shell/ui/frmAbout.h"
#include "shell/ui/frmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#ifndef MK_VERSION_MAJOR
// Two numbers suffice here, as the menu's version label shows no revision.
#define MK_VERSION_MAJOR 0
#define MK_VERSION_MINOR 0
#endif

namespace mk {
namespace {

// The form is 470 + 24 = 494 high. Everything except the menu bar sits in a body widget that
// starts below the bar, so button places count from the body's corner.
constexpr int kFormWidth = 600;
constexpr int kFormHeight = 470;
constexpr int kMenuBarHeight = 24;

// The text is UTF-8. An invalid colour, as QColor() gives, stands for the plain button face.
struct ButtonPlace {
    const char* text;
    QRect rect;
    QColor colour;
};

// Two columns: the answer modes on the left, the other work areas right.
const ButtonPlace& place(int index)
{
    // The row number is the button's index. Rows 1 to 4 are also paired with the check boxes of
    // the same number, so a row cannot be moved without changing the indexes used elsewhere. The
    // index is not checked: it must lie between 0 and kMenuButtons - 1.
    static const ButtonPlace places[kMenuButtons] = {
        {"終　了", {330, 300, 240, 56}, QColor()},
        {"応答後転送", {60, 40, 240, 56}, QColor(128, 128, 255)},
        {"ツリー応答", {60, 126, 240, 56}, QColor(128, 128, 255)},
        {"無条件転送", {60, 212, 240, 56}, QColor(128, 128, 255)},
        {"応答専用", {60, 298, 240, 56}, QColor(128, 128, 255)},
        {"年間タイマー", {360, 40, 210, 56}, QColor(255, 255, 128)},
        {"メッセージ", {330, 212, 240, 56}, QColor(128, 255, 255)},
        {"カード", {330, 126, 240, 56}, QColor(255, 192, 128)},
    };
    return places[index];
}

// A work area's button in its colour (none: the plain face) with its text at
// 16 px. The colour goes into the roles the style draws a button's face and
// edges from, so that the style draws it itself and keeps its drawing of
// each colour cached; a style sheet here would be parsed and matched for
// every button before the menu's first paint, for the same picture.
void paintButton(QPushButton* b, const QColor& c)
{
    // Starts from an empty palette, so roles not set here are inherited. Painting again with an
    // invalid colour therefore takes an earlier colour off, which updateModeButtons uses for the
    // timer button.
    QPalette pal;
    if (c.isValid()) {
        for (QPalette::ColorRole role : {QPalette::Button, QPalette::Window})
            pal.setColor(role, c);
        pal.setColor(QPalette::Light, c.lighter(115));
        pal.setColor(QPalette::Midlight, c.lighter(107));
        pal.setColor(QPalette::Dark, c.darker(150));
        pal.setColor(QPalette::Shadow, c.darker(300));
    }
    // A switched-off work area stays readable on its coloured face.
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, QColor(0x6e, 0x6e, 0x6e));
    b->setPalette(pal);
    // The button is repainted on each mode change; the font is touched only the first time.
    if (b->font().pixelSize() != 16) {
        QFont f = b->font();
        f.setPixelSize(16);
        b->setFont(f);
    }
}

// One screen serves several commands, told apart by its argument: 1 to 4 from the answer mode
// buttons, 5 from the test item in the options menu.
const QString kShowFlow = QStringLiteral("frmShowFlow");

// A work area's button that marks its focus with a dotted frame inside its
// edge, in its text colour: the style marks it only by the tint of its
// outline, which is lost on the coloured faces.
class WorkAreaButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* ev) override
    {
        QPushButton::paintEvent(ev);
        if (!hasFocus())
            return;
        QPainter p(this);
        QPen pen(palette().color(QPalette::ButtonText));
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        // The right and bottom insets are one larger because drawRect's outline reaches one pixel
        // past the given width and height. On a 240 x 56 button the lines run at x 4 and 235 and y
        // 4 and 51, leaving four pixels free on each side.
        p.drawRect(rect().adjusted(4, 4, -5, -5));
    }
};

} // namespace

// Only builds the widgets. Hints, version, file details and stored modes come in formLoad, which
// has to run before the menu is used.
frmMenu::frmMenu(QWidget* parent)
    : FormBase(QStringLiteral("frmMenu"), parent)
{
    buildControls();
    buildMenuBar();
    setMouseTracking(true);
}

// Both callbacks capture this menu. They are cleared so that a later file command does not call
// into a destroyed object.
frmMenu::~frmMenu()
{
    projectFiles().onTakenUp = nullptr;
    projectFiles().onBusy = nullptr;
}

void frmMenu::buildControls()
{
    setFixedSize(kFormWidth, kFormHeight + kMenuBarHeight);
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("imgBack"));
    body->setGeometry(0, kMenuBarHeight, kFormWidth, kFormHeight);
    body->setMouseTracking(true);
    // The body is watched as well as the buttons: moves over the gaps between buttons arrive here
    // and end a pending hint.
    body->installEventFilter(this);

    for (int i = 0; i < kMenuButtons; ++i) {
        const ButtonPlace& p = place(i);
        auto* b = new WorkAreaButton(QString::fromUtf8(p.text), body);
        b->setObjectName(QStringLiteral("cmdMenu_%1").arg(i));
        b->setGeometry(p.rect);
        b->setMouseTracking(true);
        b->installEventFilter(this);
        paintButton(b, p.colour);
        connect(b, &QPushButton::clicked, this, [this, i] { cmdMenu_Click(i); });
        cmdMenu[static_cast<size_t>(i)] = b;
    }
    // The empty first entry lets the box number serve as the index. The boxes carry no text of
    // their own, so the name is what a screen reader has to announce.
    static const char* const modeNames[] = {"", "応答後転送", "ツリー応答", "無条件転送", "応答専用"};
    for (int i = 1; i <= 4; ++i) {
        auto* c = new QCheckBox(body);
        c->setObjectName(QStringLiteral("chkAnsMode_%1").arg(i));
        c->setAccessibleName(QString::fromUtf8(modeNames[i]));
        // A 20-pixel box, 30 pixels left of its button and centred on its height. Button 1 starts
        // at x 60 and has its centre at y 67, so its box goes to 30, 57.
        c->setGeometry(place(i).rect.left() - 30, place(i).rect.center().y() - 10, 20, 20);
        // Ticked before the signal is connected; otherwise this first tick would run
        // chkAnsMode_Click and write a setting during construction.
        c->setChecked(true);
        c->installEventFilter(this);
        connect(c, &QCheckBox::toggled, this, [this, i] { chkAnsMode_Click(i); });
        chkAnsMode[static_cast<size_t>(i)] = c;
    }
    chkTimer = new QCheckBox(body);
    chkTimer->setObjectName(QStringLiteral("chkTimer"));
    chkTimer->setGeometry(place(btnTimer).rect.left() - 30, place(btnTimer).rect.center().y() - 10, 20, 20);
    // Before the connection, for the same reason as the mode boxes.
    chkTimer->setChecked(true);
    chkTimer->installEventFilter(this);
    connect(chkTimer, &QCheckBox::toggled, this, [this] { chkTimer_Click(); });

    // The keyboard goes down the left column, each box before its button,
    // then down the right column.
    QWidget* previous = nullptr;
    auto chain = [&previous](QWidget* w) {
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    };
    for (int i = 1; i <= 4; ++i) {
        chain(chkAnsMode[static_cast<size_t>(i)]);
        chain(cmdMenu[static_cast<size_t>(i)]);
    }
    chain(chkTimer);
    for (int i : {btnTimer, btnCard, btnMessage, btnEnd})
        chain(cmdMenu[static_cast<size_t>(i)]);

    lblToday = new QLabel(body);
    lblToday->setObjectName(QStringLiteral("lblToday"));
    lblToday->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblToday->setGeometry(390, 380, 180, 20);
    lblNow = new QLabel(body);
    lblNow->setObjectName(QStringLiteral("lblNow"));
    lblNow->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblNow->setGeometry(390, 402, 180, 20);
    lblVersion = new QLabel(body);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(390, 430, 180, 20);
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    lblDebug = new QLabel(QStringLiteral("Debug"), body);
    lblDebug->setObjectName(QStringLiteral("lblDebug"));
    lblDebug->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-style: italic;"));
    lblDebug->setGeometry(10, 380, 70, 18);
    lblDebug->hide();
    lblDebug->installEventFilter(this);
    lblService = new QLabel(QStringLiteral("Service"), body);
    lblService->setObjectName(QStringLiteral("lblService"));
    lblService->setStyleSheet(QStringLiteral("color: #ff8000; font-weight: bold; font-style: italic;"));
    lblService->setGeometry(10, 400, 70, 18);
    lblService->hide();
    lblService->installEventFilter(this);
    // An invisible place for the service gesture (480, 480 twips; 1695 x 615
    // twips), under the buttons where they meet.
    lblHidden = new QLabel(body);
    lblHidden->setObjectName(QStringLiteral("lblHidden"));
    // At 15 twips to the pixel, 480 gives 32, 1695 gives 113 and 615 gives 41.
    lblHidden->setGeometry(32, 32, 113, 41);
    lblHidden->installEventFilter(this);
    // Beneath button 1 and its box, so only the uncovered rim receives clicks: 40, 36 hits this
    // label, while 70, 50 hits the button.
    lblHidden->lower();

    fraOpenFile = new QGroupBox(QStringLiteral("編集中のファイル"), body);
    fraOpenFile->setObjectName(QStringLiteral("fraOpenFile"));
    fraOpenFile->setGeometry(90, 372, 290, 84);
    auto* lblFile = new QLabel(QStringLiteral("ファイル名"), fraOpenFile);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->setGeometry(8, 20, 70, 18);
    lblFileName = new QLabel(fraOpenFile);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    lblFileName->setGeometry(80, 20, 200, 18);
    lblDateTime = new QLabel(QStringLiteral("更新日時"), fraOpenFile);
    lblDateTime->setObjectName(QStringLiteral("lblDateTime"));
    lblDateTime->setGeometry(8, 48, 70, 18);
    lblFileDate = new QLabel(fraOpenFile);
    lblFileDate->setObjectName(QStringLiteral("lblFileDate"));
    lblFileDate->setGeometry(80, 48, 200, 18);
    // psbShowMode shows this box in debug mode. Its labels are kept up to date while it is hidden,
    // so they are right whenever it appears.
    fraOpenFile->hide();

    picHint = new QWidget(body);
    picHint->setObjectName(QStringLiteral("picHint"));
    // Opaque: a style sheet on a plain widget paints nothing unless it names
    // the background, and the date and time lie under the box.
    picHint->setAttribute(Qt::WA_StyledBackground);
    picHint->setStyleSheet(QStringLiteral("#picHint { background-color: %1; border: 1px solid palette(shadow); }"
                                          " #picHint QLabel { color: %2; background: transparent; }")
                               .arg(palette().color(QPalette::ToolTipBase).name(),
                                    palette().color(QPalette::ToolTipText).name()));
    picHint->setGeometry(0, 0, 420, 48);
    // The box must be able to take the focus: tmrHint_Timer gives it the focus, and losing it
    // again is one of the events that close the box.
    picHint->setFocusPolicy(Qt::StrongFocus);
    picHint->installEventFilter(this);
    lblHint = new QLabel(QStringLiteral("（未作成）"), picHint);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);
    lblHint->setGeometry(6, 4, 408, 40);
    picHint->hide();

    tmrHint = new QTimer(this);
    tmrHint->setObjectName(QStringLiteral("tmrHint"));
    // The delay before a hint appears. The timer is a repeating one, so its handler has to stop
    // it.
    tmrHint->setInterval(1500);
    connect(tmrHint, &QTimer::timeout, this, &frmMenu::tmrHint_Timer);
    // No interval is set here; each place that puts the menu on view starts it with 200 ms.
    tmrNow = new QTimer(this);
    tmrNow->setObjectName(QStringLiteral("tmrNow"));
    connect(tmrNow, &QTimer::timeout, this, &frmMenu::tmrNow_Timer);
}

void frmMenu::buildMenuBar()
{
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuBar->setGeometry(0, 0, kFormWidth, kMenuBarHeight);
    // Adds a menu entry and, if it has a key, also adds the action to the form so that the key
    // works with the menu closed. The key is stored beside the action in m_keyActions because
    // updateKeys blanks the action's own shortcut and needs the original to restore it.
    auto item = [this](QMenu* m, const char* text, const char* name, const QKeySequence& key, auto slot) {
        QAction* a = m->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
            m_keyActions.emplace_back(a, key);
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    mnuFile = menuBar->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    item(mnuFile, "新規作成(&N)", "mnuFileNew", QKeySequence(Qt::CTRL | Qt::Key_N), [] { projectFiles().fileNew(); });
    item(mnuFile, "開く(&O)", "mnuFileOpen", QKeySequence(Qt::CTRL | Qt::Key_O), [] { projectFiles().fileOpen(); });
    mnuFile->addSeparator();
    item(mnuFile, "上書き保存(&S)", "mnuFileSave", QKeySequence(Qt::CTRL | Qt::Key_S), [] { projectFiles().fileSave(); });
    item(mnuFile, "名前を付けて保存(&A)", "mnuFileSaveAs", QKeySequence(), [] { projectFiles().fileSaveAs(); });
    mnuFile->addSeparator();
    // gdbData is shared, so the work database is opened for this print run only and closed
    // straight after it.
    QAction* print = item(mnuFile, "一括印刷(&P)", "mnuFilePrint", QKeySequence(Qt::CTRL | Qt::Key_P), [] {
        gsbOpenDataBase(gdbData, gsAppPath + kWorkDbName);
        gsbPrint(printmode::All, 0);
        gsbCloseDataBase(gdbData);
    });
    // Decided once, at construction. psbMenuEnabled switches the top-level menus and not their
    // entries, so this state survives busy periods; the same holds for the entries below that
    // depend on a screen.
    print->setEnabled(hasPrintDialog());

    mnuOption = menuBar->addMenu(QStringLiteral("設定(&O)"));
    mnuOption->setObjectName(QStringLiteral("mnuOption"));
    QAction* line = item(mnuOption, "回線設定(&L)", "mnuOptionLine", QKeySequence(Qt::CTRL | Qt::Key_L),
                         [this] { openFromMenu(QStringLiteral("frmSetting"), {1, 0}); });
    line->setEnabled(hasScreen(QStringLiteral("frmSetting")));
    mnuOption->addSeparator();
    QAction* test = item(mnuOption, "工事試験設定（設置者用）(&K)", "mnuOptionOperation", QKeySequence(Qt::CTRL | Qt::Key_K),
                         [this] { openFromMenu(kShowFlow, {5}); });
    test->setEnabled(hasScreen(kShowFlow));
    mnuOption->addSeparator();
    QAction* verUp = item(mnuOption, "ﾌｧｰﾑｳｪｱのﾊﾞｰｼﾞｮﾝｱｯﾌﾟ(&V)", "mnuOptionVerUp", QKeySequence(Qt::CTRL | Qt::Key_F),
                          [this] { openFromMenu(QStringLiteral("frmCard"), {20}); });
    verUp->setEnabled(hasScreen(QStringLiteral("frmCard")));

    mnuWindow = menuBar->addMenu(QStringLiteral("ｳｨﾝﾄﾞｳ(&W)"));
    mnuWindow->setObjectName(QStringLiteral("mnuWindow"));
    item(mnuWindow, "中央に揃える(&C)", "mnuWindowCenter", QKeySequence(), [this] { centre(); });

    mnuHelp = menuBar->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    item(mnuHelp, "目次(&C)", "mnuHelpContents", QKeySequence(), [] { gsbShowHelp(mainFrame(), helptopic::Contents); });
    // The menu has no help button: F1 opens the contents, as its help menu does.
    helpOnF1(this, [] { gsbShowHelp(mainFrame(), helptopic::Contents); });
    item(mnuHelp, "ｷｰﾜｰﾄﾞ(&I)", "mnuHelpKeyWord", QKeySequence(), [] { gsbShowHelpKeyword(mainFrame(), QString()); });
    mnuHelp->addSeparator();
    item(mnuHelp, "ﾊﾞｰｼﾞｮﾝ情報(&A)", "mnuHelpVersion", QKeySequence(), [] {
        frmAbout about(mainFrame());
        about.exec();
    });
}

// Prepares the menu while it is hidden and disabled, and shows it last. startReads may carry a
// MenuTexts as its first element with what the start has already read; otherwise the hints and the
// debug code are read here. A database error anywhere on the way skips the remaining steps and is
// reported in the handler.
void frmMenu::formLoad(const QVariantList& startReads)
{
    try {
        gsbWriteLog(QStringLiteral("メインメニューロード開始"));
        setEnabled(false);
        centre();
        showTime();
        lblVersion->setText(QStringLiteral("Ver %1.%2").arg(MK_VERSION_MAJOR).arg(MK_VERSION_MINOR, 2, 10, QLatin1Char('0')));
        setCaption(gfShowNumber ? QStringLiteral("2.メニュー") : QStringLiteral("メニュー"));
        // No pump here: the menu is not on view yet, and the frame is
        // painted once, with the menu in it, when the start is over.
        ui().setBusy(true);
        // The outer level stays empty unless the start handed over its reads, which lets
        // chooseStartSet tell "not read yet" from "read, but there is no last file".
        std::optional<std::optional<QString>> lastFile;
        if (!startReads.isEmpty() && startReads[0].canConvert<MenuTexts>()) {
            const MenuTexts texts = startReads[0].value<MenuTexts>();
            masHint = texts.hints;
            m_keys = KeyBuffer(texts.debugCode);
            lastFile = texts.lastFile;
        } else {
            masHint = readMenuHints();
            m_keys = KeyBuffer(readDebugCode());
        }
        // Reset together: tmrNow_Timer compares the two and marks the date label when they differ.
        gfDataChange = false;
        m_shownChange = false;

        // Both callbacks are set before chooseStartSet runs, so that a set it takes up can already
        // reach the labels and check boxes.
        projectFiles().onTakenUp = [this](const FileIdentity& id) {
            showIdentity(id);
            psbReadAnsMode();
        };
        projectFiles().onBusy = [this](bool on) { psbMenuEnabled(!on); };
        projectFiles().chooseStartSet(lastFile);
        // The run's marker goes to Master.dat once the menu shows: its syncs
        // do not hold up the start, and nothing can be changed before.
        auto* marker = new AfterFirstPaint([] { projectFiles().storeRunMarker(); });
        // The menu owns the helper, and it sees the paint only as an event filter, so it has to be
        // installed before the window is shown below.
        marker->setParent(this);
        installEventFilter(marker);

        ui().setBusy(false);
        tmrNow->start(200);
        lblDebug->setVisible(gfDebug);
        lblService->setVisible(gfService);
        psbShowMode();
        // Enabled before it is shown, so that its first paint is the usable menu.
        psbMenuEnabled(true);
        frameWindow()->show();
        gsbWriteLog(QStringLiteral("メインメニューロード終了"));
    } catch (const sql::Error& e) {
        gsbErrorMsg({}, true, Failure{e.code(), e.message()});
    }
}

void frmMenu::showIdentity(const FileIdentity& id)
{
    lblFileName->setText(id.caption);
    lblFileName->setToolTip(id.toolTip);
    lblFileDate->setText(id.date);
    // The frame may not exist, as when the menu runs as a window of its own.
    if (frmMain* frame = mainFrame())
        frame->setWindowTitle(id.frameCaption);
}

// Moves the menu's keys from the form to the top-level window and adds a shortcut for each menu
// title. It must run after the form has been put into the frame, since window() returns the form
// itself until then. A second call does nothing because m_menuKeys is already filled.
void frmMenu::bindKeysToWindow()
{
    QWidget* top = window();
    if (top == this || !m_menuKeys.empty())
        return;
    // Inside an MDI window Qt matches keys only while the focus is in it;
    // on the frame they match while the frame is active.
    for (const auto& [action, key] : m_keyActions) {
        removeAction(action);
        action->setShortcutContext(Qt::WindowShortcut);
        top->addAction(action);
    }
    for (QMenu* m : {mnuFile, mnuOption, mnuWindow, mnuHelp}) {
        // Takes the key from the title's ampersand: "ﾌｧｲﾙ(&F)" gives Alt+F.
        auto* sc = new QShortcut(QKeySequence::mnemonic(m->title()), top);
        sc->setContext(Qt::WindowShortcut);
        // The menu bar's own mnemonic may match too when the focus is here.
        auto open = [this, m] {
            // psbMenuEnabled disables the top-level menus during work; the key must not open one
            // then.
            if (m->menuAction()->isEnabled())
                menuBar->setActiveAction(m->menuAction());
        };
        connect(sc, &QShortcut::activated, this, open);
        connect(sc, &QShortcut::activatedAmbiguously, this, open);
        m_menuKeys.push_back(sc);
    }
    // The filters report show, hide and enabled changes of both widgets, each of which can change
    // the answer in updateKeys. The call at the end sets the starting state: with the window still
    // hidden, the keys begin switched off.
    frameWindow()->installEventFilter(this);
    installEventFilter(this);
    updateKeys();
}

// The keys are live only while the menu is the screen in front and enabled:
// another screen may use the same keys.
void frmMenu::updateKeys()
{
    const bool live = frameWindow()->isVisible() && frameWindow()->isEnabled() && isEnabled();
    // The shortcut is emptied instead of disabling the action, so an entry keeps its own enabled
    // state. Ctrl+S, for example, is free for another screen after leaveMenu and belongs to the
    // menu again after backToMenu.
    for (const auto& [action, key] : m_keyActions)
        action->setShortcut(live ? key : QKeySequence());
    for (QShortcut* sc : m_menuKeys)
        sc->setEnabled(live);
}

// Switches the menu off for a command and on again after it. The form is disabled first in both
// directions and gets its new state last, so clicks that piled up during the work are delivered to
// a disabled form and lost instead of starting another command.
void frmMenu::psbMenuEnabled(bool fEnabled)
{
    setEnabled(false);
    hideHint();
    // One hourglass of our own, however often the commands nest.
    if (!fEnabled && !m_busy) {
        ui().setBusy(true);
        m_busy = true;
    }
    // The menu bar's entries are switched separately from the form, because the title shortcuts on
    // the frame check them before opening a menu.
    for (QMenu* m : {mnuFile, mnuOption, mnuWindow, mnuHelp})
        m->menuAction()->setEnabled(fEnabled);
    if (fEnabled && m_busy) {
        ui().setBusy(false);
        m_busy = false;
    }
    // Only a menu on view needs its new state painted before the work.
    if (frameWindow()->isVisible())
        ui().processEvents();
    setEnabled(fEnabled);
}

void frmMenu::psbReadAnsMode()
{
    // All five first: a box's rule writes through gdbData while we read.
    const std::array<bool, 6> modes = readMenuModes();
    // Element 0 of modes is not used: 1 to 4 match the boxes and 5 is the timer.
    for (int i = 1; i <= 4; ++i)
        chkAnsMode[static_cast<size_t>(i)]->setChecked(modes[static_cast<size_t>(i)]);
    chkTimer->setChecked(modes[5]);
    // setChecked sends toggled only for a box that changes. If the stored modes equal the shown
    // ones, no handler runs, so the buttons are brought up to date here in any case.
    updateModeButtons();
}

// Sets the texts only; showing the two labels is left to the callers. Outside debug mode the debug
// label becomes empty but is not hidden, so once shown it still takes the double-click that turns
// the mode back on.
void frmMenu::psbShowMode()
{
    lblService->setText(gfService ? QStringLiteral("Service") : QStringLiteral("Normal"));
    lblDebug->setText(gfDebug ? QStringLiteral("Debug") : QString());
    fraOpenFile->setVisible(gfDebug);
}

// Derives every button's state from the check boxes and the registered screens. A mode button
// needs its own tick and the flow screen; the timer and message buttons need at least one ticked
// mode. With all four modes unticked, the timer box, timer and message buttons go off, while End
// stays usable and the card button depends on its screen alone.
void frmMenu::updateModeButtons()
{
    bool any = false;
    const bool flow = hasScreen(kShowFlow);
    for (int i = 1; i <= 4; ++i) {
        const bool on = chkAnsMode[static_cast<size_t>(i)]->isChecked();
        any = any || on;
        cmdMenu[static_cast<size_t>(i)]->setEnabled(on && flow);
    }
    chkTimer->setEnabled(any);
    cmdMenu[btnTimer]->setEnabled(any && chkTimer->isChecked() && hasScreen(QStringLiteral("frmPatternCopy")));
    // The colour follows the tick alone, so a ticked timer keeps its colour even while no mode is
    // on and the button is disabled.
    paintButton(cmdMenu[btnTimer], chkTimer->isChecked() ? place(btnTimer).colour : QColor());
    cmdMenu[btnMessage]->setEnabled(any && hasScreen(QStringLiteral("frmMessage")));
    cmdMenu[btnCard]->setEnabled(hasScreen(QStringLiteral("frmCard")));
    cmdMenu[btnEnd]->setEnabled(true);
}

// Runs on each change of a box, whether by the user or by setChecked in code. A tick can be
// refused: a non-zero result of answerModeRefusal is the number of the message to show. Unticking
// is not questioned.
void frmMenu::chkAnsMode_Click(int index)
{
    QCheckBox* box = chkAnsMode[static_cast<size_t>(index)];
    const bool on = box->isChecked();
    if (on) {
        if (const int refusal = answerModeRefusal(index)) {
            gfniMsgBox(refusal);
            // The nested call stores the unticked state and updates the buttons, which is why this
            // one returns without doing either.
            box->setChecked(false);  // runs this rule again, unchecked
            return;
        }
    }
    // Boxes 1 to 4 are stored under settings 202 to 205.
    storeMenuSetting(201 + index, on);
    updateModeButtons();
}

void frmMenu::chkTimer_Click()
{
    storeMenuSetting(setno::Timer, chkTimer->isChecked());
    updateModeButtons();
}

// Puts the menu to rest before a command. Each call must be followed by a screen that opens or by
// backToMenu, or the menu stays disabled with its clock stopped.
void frmMenu::leaveMenu()
{
    // Disabling the menu takes the focus away; it comes back on return.
    QWidget* focus = QApplication::focusWidget();
    m_returnFocus = focus && isAncestorOf(focus) ? focus : nullptr;
    hideHint();
    tmrNow->stop();
    setEnabled(false);
    ui().processEvents();
}

// Undoes leaveMenu. The frame's menu bar is settled by prepareScreen before the window appears, so
// that the menu does not shift once it is on view.
void frmMenu::backToMenu()
{
    QWidget* win = frameWindow();
    prepareScreen(this);
    win->show();
    win->showNormal();
    setEnabled(true);
    win->setEnabled(true);
    tmrNow->start(200);
    // The control may have been disabled in the meantime: when a mode is refused, its box is
    // unticked and the clicked button goes off. The focus is not forced onto it then.
    if (m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled())
        m_returnFocus->setFocus(Qt::OtherFocusReason);
}

// If the screen does not open, the menu comes straight back. Otherwise it waits for msbBackForm.
void frmMenu::openFromMenu(const QString& formName, const QVariantList& args)
{
    leaveMenu();
    if (!openScreen(formName, this, args))
        backToMenu();
}

// Handles the eight buttons. The menu is switched off first, and each branch that opens nothing
// leaves opened false, so that the end of the method brings the menu back. The conditions are
// tested again here, although updateModeButtons already disables buttons, because a refusal can
// arise after the box was ticked.
void frmMenu::cmdMenu_Click(int index)
{
    leaveMenu();
    bool opened = false;
    // Taken from the global mode flags, not from the check boxes.
    const bool anyMode = gfAnsTrans || gfAnsTree || gfTransOnly || gfAnsOnly;
    switch (index) {
    case btnAnsTrans:
    case btnAnsTree:
    case btnTransOnly:
    case btnAnsOnly: {
        QCheckBox* box = chkAnsMode[static_cast<size_t>(index)];
        if (!box->isChecked())
            break;
        if (const int refusal = answerModeRefusal(index)) {
            gfniMsgBox(refusal);
            // Also stores the mode as off, through chkAnsMode_Click.
            box->setChecked(false);
            break;
        }
        opened = openScreen(kShowFlow, this, {index});
        break;
    }
    case btnTimer:
        if (!chkTimer->isChecked())
            break;
        if (!anyMode) {
            gfniMsgBox(msgno::NoAnsModeUsable);
            break;
        }
        opened = openScreen(QStringLiteral("frmPatternCopy"), this, {0});
        break;
    case btnMessage:
        if (!anyMode) {
            gfniMsgBox(msgno::NoAnsModeUsable);
            break;
        }
        opened = openScreen(QStringLiteral("frmMessage"), this, {0, 0});
        break;
    case btnCard: opened = openScreen(QStringLiteral("frmCard"), this, {0}); break;
    case btnEnd:
        // Hidden before the frame is asked to close. If the user then keeps the program running,
        // queryUnload recognises the hidden window and shows the menu itself.
        frameWindow()->hide();
        if (frmMain* frame = mainFrame()) {
            frame->endProgram();
            // Set even when the close was turned down, since queryUnload has brought the menu back
            // by then and backToMenu is not needed.
            opened = true;
        }
        break;
    default: break;
    }
    if (!opened)
        backToMenu();
}

// The way back from a screen opened by the menu. The shared database is closed before the menu is
// usable again, because commands such as printing open it themselves. Neither argument is used.
void frmMenu::msbBackForm(const QString&, int16_t)
{
    gsbCloseDataBase(gdbData);
    backToMenu();
    QWidget* win = frameWindow();
    // Paints at once instead of waiting for the event loop.
    win->repaint();
    hideHint();
}

// Brings the menu back more thoroughly than backToMenu: it centres the window and reads the
// settings again from the work database. The form is enabled last, when the settings are in place.
void frmMenu::gsbShowMainMenu()
{
    setEnabled(false);
    prepareScreen(this);
    centre();
    mnuFile->menuAction()->setEnabled(true);
    mnuHelp->menuAction()->setEnabled(true);
    tmrNow->start(200);
    hideHint();
    gsbOpenDataBase(gdbData, gsAppPath + kWorkDbName);
    // A failed read is reported but does not end the method, so the database is still closed and
    // the menu still appears.
    try {
        gsbGetSettingData();
    } catch (const sql::Error& e) {
        gsbErrorMsg({}, false, Failure{e.code(), e.message()});
    }
    gsbCloseDataBase(gdbData);
    frameWindow()->show();
    frameWindow()->setEnabled(true);
    setEnabled(true);
}

// Called by the frame before it closes; false keeps the program running. The question about
// unsaved changes is asked in mfnfFileChangeSave, whose true result means the exit may go on.
bool frmMenu::queryUnload()
{
    if (projectFiles().mfnfFileChangeSave())
        return true;
    // The exit stops here: the screen in front gets its database back, or
    // the menu that the End button hid shows again.
    if (frameWindow()->isVisible())
        return false;
    gsbShowMainMenu();
    return false;
}

// Called once queryUnload has agreed. The timers stop first so that no tick reaches the menu
// during the clean-up.
void frmMenu::formUnload()
{
    tmrNow->stop();
    tmrHint->stop();
    projectFiles().psbSetLastFile();
    exitCleanUp(true);
}

// Centres the menu's sub-window in the frame's area. Without a parent, or when the form is its own
// window, there is nothing to centre in and it stays put.
void frmMenu::centre()
{
    QWidget* win = frameWindow();
    QWidget* area = win->parentWidget();
    if (!area || win == this)
        return;
    win->adjustSize();
    // In an area smaller than the window the offset would be negative, putting the title out of
    // reach: 500 wide against 600 gives -50, which becomes 0.
    win->move(std::max(0, (area->width() - win->width()) / 2), std::max(0, (area->height() - win->height()) / 2));
}

void frmMenu::showTime()
{
    const QDateTime now = Clock::now();
    // The locale is fixed so that the weekday appears in Japanese whatever the system's language
    // is.
    lblToday->setText(QLocale(QLocale::Japanese, QLocale::Japan).toString(now.date(), QStringLiteral("yyyy/M/d(ddd)")));
    lblNow->setText(now.time().toString(QStringLiteral("H:mm:ss")));
}

void frmMenu::tmrNow_Timer()
{
    showTime();
    // gfDataChange is a plain flag that sends no signal, so it is polled here: the asterisk
    // follows a change within about 200 ms. m_shownChange keeps the label from being set again on
    // every tick.
    if (gfDataChange != m_shownChange) {
        m_shownChange = gfDataChange;
        lblDateTime->setText(gfDataChange ? QStringLiteral("更新日時*") : QStringLiteral("更新日時"));
    }
}

// Stops the timer too, otherwise a hint still waiting would appear after this call.
void frmMenu::hideHint()
{
    picHint->hide();
    tmrHint->stop();
}

void frmMenu::tmrHint_Timer()
{
    tmrHint->stop();
    picHint->show();
    picHint->raise();
    // With the focus in the box, a click or Tab that moves it elsewhere produces the FocusOut on
    // which eventFilter closes the hint.
    picHint->setFocus();
}

// Prepares the hint for a button and starts the delay. Further moves over the button update the
// place but do not restart a running timer, so the delay counts from the first move and the box
// appears near the latest position.
void frmMenu::hoverButton(int index, const QPoint& pos)
{
    QWidget* body = picHint->parentWidget();
    lblHint->setText(masHint[static_cast<size_t>(index)]);
    m_hintIndex = index;
    // Centred across the body: (600 - 420) / 2 = 90.
    const int x = (body->width() - picHint->width()) / 2;
    // Below the pointer, or above it where the bottom edge is too near. At y 420 the box would end
    // at 436 + 48 = 484, past the height of 470, so it goes to 420 - 16 - 48 = 356.
    int y = pos.y() + 16;
    if (y + picHint->height() > body->height())
        y = pos.y() - 16 - picHint->height();
    picHint->move(x, y);
    if (!tmrHint->isActive())
        tmrHint->start();
}

// Receives the events of the form, its controls, its sub-window and the frame's area. Window
// matters come first, then the hints, then the gestures. Most events are only observed and passed
// on, so the buttons keep their normal behaviour.
bool frmMenu::eventFilter(QObject* watched, QEvent* ev)
{
    // The area reports here because registerMainMenu installs this filter on it.
    if (ev->type() == QEvent::Resize && watched == frameWindow()->parentWidget() && frameWindow() != this) {
        centre();
        return false;
    }
    if ((watched == this || watched == frameWindow()) && !m_menuKeys.empty()) {
        const QEvent::Type t = ev->type();
        if (t == QEvent::Show || t == QEvent::Hide || t == QEvent::EnabledChange)
            updateKeys();
        // Events of the sub-window end here; the form's own go on to the checks below.
        if (watched != this)
            return false;
    }
    if (!picHint)  // still building
        return FormBase::eventFilter(watched, ev);
    QWidget* body = picHint->parentWidget();
    const QEvent::Type type = ev->type();
    if (type == QEvent::MouseMove) {
        auto* me = static_cast<QMouseEvent*>(ev);
        // The filter sits on the form too, an ancestor of the body, so map
        // through the screen rather than up the parent chain.
        const QPoint pos = body->mapFromGlobal(me->globalPosition().toPoint());
        const auto button = std::find(cmdMenu.begin(), cmdMenu.end(), watched);
        if (button != cmdMenu.end() || watched == body) {
            if (picHint->isVisible()) {
                // Edges count as inside the button.
                const QRect r = m_hintIndex >= 0 ? cmdMenu[static_cast<size_t>(m_hintIndex)]->geometry().adjusted(0, 0, 1, 1)
                                                 : QRect();
                // While a hint is on view, moves count only against the button it belongs to;
                // leaving that button closes it, even towards a neighbour.
                if (!r.contains(pos))
                    hideHint();
            } else {
                // The button is found by position, not from the watched object, because the extra
                // edge pixel belongs to the body: button 1 covers x 60 to 299, and 300 still
                // counts as a hit.
                int hit = -1;
                for (int i = 0; i < kMenuButtons && hit < 0; ++i)
                    if (cmdMenu[static_cast<size_t>(i)]->geometry().adjusted(0, 0, 1, 1).contains(pos))
                        hit = i;
                if (hit >= 0)
                    hoverButton(hit, pos);
                else
                    tmrHint->stop();
            }
        } else if (watched == picHint || std::find(chkAnsMode.begin(), chkAnsMode.end(), watched) != chkAnsMode.end()
                   || watched == chkTimer) {
            hideHint();
        }
    } else if (type == QEvent::FocusOut && watched == picHint) {
        hideHint();
    } else if (type == QEvent::KeyPress && watched == cmdMenu[btnEnd]) {
        // Typing on the End button feeds the debug code. Keys without exactly one printable
        // character are left out, and the press is still passed on, so the button reacts to it as
        // usual.
        auto* ke = static_cast<QKeyEvent*>(ev);
        const QString text = ke->text();
        if (ke->key() == Qt::Key_Backspace)
            cmdEnd_KeyPress(QChar(), true);
        else if (text.size() == 1 && text[0].isPrint())
            cmdEnd_KeyPress(text[0], false);
    } else if (type == QEvent::MouseButtonRelease && watched == lblHidden) {
        auto* me = static_cast<QMouseEvent*>(ev);
        lblHidden_MouseUp(me->button(), me->modifiers());
    } else if (type == QEvent::MouseButtonDblClick && (watched == lblDebug || watched == lblService)) {
        if (watched == lblDebug)
            gfDebug = !gfDebug;
        else
            gfService = !gfService;
        psbShowMode();
        // Consumed, unlike the other gestures.
        return true;
    }
    return FormBase::eventFilter(watched, ev);
}

// Collects the typed characters in m_keys and offers debug mode when its type call reports true.
// Backspace starts the entry afresh, and in debug mode nothing is collected.
void frmMenu::cmdEnd_KeyPress(QChar c, bool backspace)
{
    if (backspace || gfDebug) {
        m_keys.clear();
        return;
    }
    if (m_keys.type(c)) {
        // The answer defaults to No, so that a stray Enter does not switch the mode.
        const MsgBoxRequest box = plainBox(QStringLiteral("デバッグモードにしますか？\n※サービスマン以外は操作しないでください。"),
                                           MsgIcon::None, MsgButtons::YesNo, vbNo);
        if (ui().messageBox(box) == vbYes) {
            gfDebug = true;
            psbShowMode();
            lblDebug->show();
            lblService->show();
            m_keys.clear();
            gsbWriteLog(QStringLiteral("デバッグモード開始"));
        }
    }
    m_keys.trim();
}

void frmMenu::lblHidden_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    // The modifiers must be exactly Ctrl: Ctrl+Shift with the right button does nothing. In
    // service mode the gesture has no further effect.
    if (button != Qt::RightButton || mods != Qt::ControlModifier || gfService)
        return;
    const MsgBoxRequest box = plainBox(
        QStringLiteral("サービスモードにしますか？\n※サービスマン以外は操作しないでください。\n　データが壊れることがあります。"),
        MsgIcon::Exclamation, MsgButtons::YesNo, vbNo);
    if (ui().messageBox(box) == vbYes) {
        gfService = true;
        psbShowMode();
        lblService->show();
        gsbWriteLog(QStringLiteral("サービスモード開始"));
    }
}

// Registers how the menu is made; the form itself is created when the screen is opened by name.
// With a host it goes into a sub-window, without one it stays a window of its own. formLoad runs
// last in both cases, as it shows the window and needs its final parent for centring.
void registerMainMenu()
{
    registerScreen(QStringLiteral("frmMenu"), [](QWidget*, const QVariantList& args) {
        auto* menu = new frmMenu;
        setMainMenu(menu);
        if (QMdiAreaHost* host = screenHost()) {
            QMdiSubWindow* sub = host->addScreen(menu);
            // Fixed, without close, minimise or maximise buttons.
            sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            // addScreen has just set this attribute. It is taken back because the program returns
            // to this same menu, so closing its window must not delete it.
            sub->setAttribute(Qt::WA_DeleteOnClose, false);
            // Kept off view until formLoad has filled the menu.
            sub->hide();
            // Possible only now that the form is inside the frame, whose window takes over the
            // keys.
            menu->bindKeysToWindow();
            // Centred again whenever the frame's area changes size (maximised
            // after the menu was placed, or resized later).
            if (QWidget* area = sub->parentWidget())
                area->installEventFilter(menu);
        }
        menu->formLoad(args);
    });
}

} // namespace mk
