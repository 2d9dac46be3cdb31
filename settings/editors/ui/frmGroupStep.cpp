/*
 * Shows the group and step editor and passes user input to m_sel and m_panel, which hold the
 * selection and the destination being entered. The constructor builds and connects the controls,
 * formLoad opens the database and loads the data on the first show, and msbShowForm lays out the
 * requested mode. Most input then runs through userAction, which performs the action and redraws
 * the form from m_sel, m_panel and m_grid in sync. Message and number screens opened from here
 * report back through msbBackForm, and saveOnUnload stores the result.
 */
#include "editors/ui/frmGroupStep.h"

#include "editors/ui/FormHelpers.h"

#include "store/Caption.h"
#include "store/Database.h"
#include "store/DerivedFlags.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "store/SettingState.h"
#include "store/TelData.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"
#include "store/ui/WindowHelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>

namespace mk {
namespace {

using gs::Mode;

constexpr int kRowHeight = 24;
constexpr int kHeaderHeight = 30;
// The step panel and the right-hand column together fit a 1024 x 768 program window.
constexpr int kLeftWidth = 590;
// The right-hand column ends at 598 + 380 = 978.
constexpr int kRight = 598;
constexpr int kRightWidth = 380;
// syncLayout adds this gap of 8 to the current panel width, so the right-hand column moves along
// when debug mode widens the left side.
constexpr int kGap = kRight - kLeftWidth;
// The grid's left edge: the tree's connectors take more room than the patterns'.
constexpr int kGridLeftPatterns = 32, kGridLeftTree = 52;
// Debug mode: the mode options and the state labels in two rows under the
// step panel, where a column beside the screen would leave the program window.
constexpr int kModeStripHeight = 52;
constexpr int kModeOptionWidth = 100, kStateLabelWidth = 42;

// The grid's width with its shown columns before `end`.
int shownWidth(const QTableWidget* grid, int end)
{
    // end is an exclusive index counted from 0, while the StepGrid column constants count from 1.
    // Passing cArrival therefore still includes that column.
    int width = 2 * grid->frameWidth();
    for (int c = 0; c < end; ++c)
        if (!grid->isColumnHidden(c))
            width += grid->columnWidth(c);
    return width;
}

// The grid's width up to 着信案内, the last column a user reads.
int listedWidth(const QTableWidget* grid) { return shownWidth(grid, gs::StepGrid::cArrival); }

// The step panel's width. In debug mode it grows so that every listed
// column, the raw number included, shows whole in the tree's grid too.
int leftWidth(const QTableWidget* grid)
{
    return gfDebug ? std::max(kLeftWidth, kGridLeftTree + listedWidth(grid) + 2) : kLeftWidth;
}

QLabel* channelLabel(QWidget* parent, const QString& name, int x, int y, int w)
{
    auto* l = named(new QLabel(QStringLiteral("－"), parent), name);
    l->setGeometry(x, y, w, 22);
    l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    // sync colours the label through the palette's Window role, which is painted only when the
    // background is filled.
    l->setAutoFillBackground(true);
    return l;
}

QPushButton* optionButton(QWidget* parent, const QString& name, const QString& text, int x, int y, int w)
{
    auto* b = named(new QPushButton(text, parent), name);
    // A click toggles the button on its own. The sync that follows sets the check marks from
    // m_sel, so a second click on the selected option does not leave it released.
    b->setCheckable(true);
    b->setGeometry(x, y, w, 30);
    return b;
}

// Refills the list only when the texts differ. A refill resets the current index, so callers set
// the index afterwards and block the combo's signals around both steps.
void setItems(QComboBox* cbo, const QStringList& items)
{
    QStringList now;
    for (int i = 0; i < cbo->count(); ++i)
        now << cbo->itemText(i);
    if (now != items) {
        cbo->clear();
        cbo->addItems(items);
    }
}

} // namespace

// The order matters: buildDebugLabels moves lblMsgType, which buildButtons creates, and
// connectEvents needs the controls of all the build steps. Nothing is read from the database yet.
frmGroupStep::frmGroupStep(QWidget* parent)
    : FormBase(QStringLiteral("frmGroupStep"), parent)
{
    setCaption(gfnsScreenCaption(QStringLiteral("5"), QStringLiteral("選択番号の設定")));
    buildSelection();
    buildRightColumn();
    buildButtons();
    buildDebugLabels();
    connectEvents();
}

frmGroupStep::~frmGroupStep() = default;

// The option panels are all created at the top left corner. syncLayout later stacks the ones that
// the mode shows.
void frmGroupStep::buildSelection()
{
    picAnsTrans = named(new QWidget(this), QStringLiteral("picAnsTrans"));
    picAnsTrans->setGeometry(0, 0, kLeftWidth, 76);
    // 0xFF11 is the full-width digit 1, so i = 0 to 4 gives the full-width digits 1 to 5.
    for (int i = 0; i < 5; ++i) {
        optAnsTrans[i] = optionButton(picAnsTrans, indexed("optAnsTrans", i),
                                      QStringLiteral("登録パターン Ａ") + QChar(0xFF11 + i), 24 + i * 108, 10, 104);
        lblAnsTrans[i] = channelLabel(picAnsTrans, indexed("lblAnsTrans", i), 24 + i * 108, 44, 104);
    }

    for (int t = 0; t < 3; ++t) {
        picTree[t] = named(new QWidget(this), indexed("picTree", t));
        picTree[t]->setGeometry(0, 0, kLeftWidth, t == 0 ? 76 : 100);
    }
    optTreeInfo = optionButton(picTree[0], QStringLiteral("optTreeInfo"), QStringLiteral("ツリー案内１"), 24, 10, 130);
    lblTreeInfo = channelLabel(picTree[0], QStringLiteral("lblTreeInfo"), 24, 44, 130);
    for (int i = 0; i < 9; ++i) {
        const QString dial = QStringLiteral("ﾀﾞｲﾔﾙ%1").arg(i + 1);
        optGuideA[i] = optionButton(picTree[1], indexed("optGuideA", i), dial, 24 + i * 60, 10, 56);
        lblGuideA[i] = channelLabel(picTree[1], indexed("lblGuideA", i), 24 + i * 60, 44, 56);
        optGuideB[i] = optionButton(picTree[2], indexed("optGuideB", i), dial, 24 + i * 60, 10, 56);
        lblGuideB[i] = channelLabel(picTree[2], indexed("lblGuideB", i), 24 + i * 60, 44, 56);
    }
    // Levels count from 1, so level n sits in picTree[n - 1] and entry 0 is a placeholder. Level 1
    // has its box beside the channel label. The other two have it below the dials at y = 72, which
    // is why their panels are 100 high instead of 76.
    QWidget* boxParent[4] = {nullptr, picTree[0], picTree[1], picTree[2]};
    for (int level = 1; level <= 3; ++level) {
        chkAnsOnly[level] = named(new QCheckBox(QStringLiteral("応答専用で使用する。"), boxParent[level]),
                                  indexed("chkAnsOnly", level));
        chkAnsOnly[level]->setGeometry(level == 1 ? 170 : 24, level == 1 ? 44 : 72, 220, 22);
    }

    picOperation = named(new QWidget(this), QStringLiteral("picOperation"));
    picOperation->setGeometry(0, 0, kLeftWidth, 76);
    optOperation = optionButton(picOperation, QStringLiteral("optOperation"), QStringLiteral("工事試験"), 24, 10, 130);
    lblOperation = channelLabel(picOperation, QStringLiteral("lblOperation"), 24, 44, 130);

    picSelectNo = named(new QWidget(this), QStringLiteral("picSelectNo"));
    for (int i = 0; i < 2; ++i) {
        linSelectNo[i] = named(new QFrame(picSelectNo), indexed("linSelectNo", i));
        linSelectNo[i]->setFrameShape(i == 0 ? QFrame::VLine : QFrame::HLine);
        setTextColour(linSelectNo[i], QColor(Qt::darkBlue));
    }
    sstGroupStep = named(new QTableWidget(gs::kRows, gs::StepGrid::kCols, picSelectNo), QStringLiteral("sstGroupStep"));
    // Tab leaves the grid for the next control instead of walking through the cells.
    sstGroupStep->setTabKeyNavigation(false);
    sstGroupStep->setHorizontalHeaderLabels({QStringLiteral("選択"), QStringLiteral("番号"), QStringLiteral("転送種別"),
                                             QStringLiteral("転送先名"), QStringLiteral("電話番号"),
                                             QStringLiteral("呼出案内"), QStringLiteral("着信案内"),
                                             QStringLiteral("TelType"), QStringLiteral("転送先名"),
                                             QStringLiteral("電話番号"), QStringLiteral("呼出案内ch"),
                                             QStringLiteral("着信案内ch")});
    sstGroupStep->verticalHeader()->hide();
    sstGroupStep->horizontalHeader()->setFixedHeight(kHeaderHeight);
    sstGroupStep->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sstGroupStep->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sstGroupStep->setSelectionBehavior(QAbstractItemView::SelectRows);
    sstGroupStep->setSelectionMode(QAbstractItemView::SingleSelection);
    sstGroupStep->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sstGroupStep->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont mono = sstGroupStep->font();
    mono.setFamily(QStringLiteral("ＭＳ ゴシック"));
    sstGroupStep->setFont(mono);
    // One width per column in grid order. The StepGrid constants count from 1, so they are reduced
    // by 1 wherever they index this array or the table.
    int widths[] = {64, 32, 60, 122, 122, 80, 80, 56, 120, 120, 70, 70};
    // A name or number reads whole at its longest (a busy pair, 21 places
    // around "→"); the guidance columns hold no more than "79ch" and give
    // that room back.
    const QFontMetrics fm(mono);
    // Qt's item delegate insets text by the focus margin plus 1 on both sides. Two more pixels
    // keep the longest text from being cut off with an ellipsis.
    const int cellMargin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, sstGroupStep) + 1) + 2;
    const int headerMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, sstGroupStep) + 4;
    const int longest = fm.horizontalAdvance(QStringLiteral("0000000000→0000000000")) + cellMargin;
    widths[gs::StepGrid::cName - 1] = widths[gs::StepGrid::cNumber - 1] = std::max(122, longest);
    // The guidance columns are sized by their four-character header, which is wider than their
    // contents.
    for (int c : {gs::StepGrid::cCall, gs::StepGrid::cArrival})
        widths[c - 1] = fm.horizontalAdvance(QStringLiteral("呼出案内")) + headerMargin;
    for (int c = 0; c < gs::StepGrid::kCols; ++c)
        sstGroupStep->setColumnWidth(c, widths[c]);
    for (int r = 0; r < gs::kRows; ++r) {
        sstGroupStep->setRowHeight(r, kRowHeight);
        for (int c = 0; c < gs::StepGrid::kCols; ++c) {
            // Every cell gets an item here, because item() returns null for an empty cell and
            // syncGrid uses the result unchecked.
            auto* item = new QTableWidgetItem;
            if (c == gs::StepGrid::cNumber - 1 || c == gs::StepGrid::cNo - 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            sstGroupStep->setItem(r, c, item);
        }
    }
    // Key releases in the grid go to eventFilter, since cellClicked reports only the mouse.
    sstGroupStep->installEventFilter(this);
}

void frmGroupStep::buildRightColumn()
{
    // index is the slot in fraSet and combo the slot in cboMessage and cmdShowMessage. Slot 4 of
    // fraSet is missing here because the destination frame is built separately below.
    const struct {
        int index, combo;
        const char* caption;
    } frames[] = {{0, 3, "１．転送案内"}, {1, 4, "１．１階層"}, {2, 5, "２．２階層　"}, {3, 6, "３．３階層　"},
                  {5, 10, "１．応答メッセージ"}};
    for (const auto& f : frames) {
        QGroupBox* box = named(new QGroupBox(QString::fromUtf8(f.caption), this), indexed("fraSet", f.index));
        box->setGeometry(kRight, 0, kRightWidth, 64);
        fraSet[f.index] = box;
        cboMessage[f.combo] = named(new QComboBox(box), indexed("cboMessage", f.combo));
        cboMessage[f.combo]->setGeometry(150, 26, 140, 26);
        // The answer message of the installation test gets no reference button, so code that walks
        // cmdShowMessage must leave out 10.
        if (f.combo != 10) {
            cmdShowMessage[f.combo] = named(new QPushButton(QStringLiteral("参照"), box), indexed("cmdShowMessage", f.combo));
            cmdShowMessage[f.combo]->setGeometry(298, 25, 70, 28);
        }
    }
    // The bare titles are kept because sync appends the selected dial's name to them. Appending to
    // the current title would make it longer on every redraw.
    m_guideTitleA = fraSet[2]->title();
    m_guideTitleB = fraSet[3]->title();
    label(fraSet[0], QStringLiteral("lblMessage_0"), {}, 12, 28, 136);
    // These two combos only display a value: sync still fills them and sets their index, but the
    // user cannot open them.
    cboMessage[4]->setEnabled(false);
    cboMessage[10]->setEnabled(false);
    if (cmdShowMessage[4])
        cmdShowMessage[4]->setEnabled(false);

    lblGroupName = named(new QLabel(this), QStringLiteral("lblGroupName"));
    QFont bold = lblGroupName->font();
    bold.setBold(true);
    lblGroupName->setFont(bold);

    fraSet[4] = named(new QGroupBox(QStringLiteral("２．転送先"), this), QStringLiteral("fraSet_4"));
    fraSet[4]->setGeometry(kRight, 0, kRightWidth, 436);
    buildEntryPanel(fraSet[4]);
}

void frmGroupStep::buildEntryPanel(QGroupBox* frame)
{
    // With top = 20 the entry widgets end at 20 + 136 + 174 = 330. The guidance rows below use the
    // fixed positions 334 and 364 and must move if that block grows.
    entry.build(frame, 20, true, QStringLiteral("※3秒ﾎﾟｰｽﾞするときは’P’を入力してください。"));
    // As a child of the outside-line frame, the gain combo disappears with it whenever another
    // entry frame is shown.
    cboTalkGain = named(new QComboBox(entry.fraTelExternal), QStringLiteral("cboTalkGain"));
    cboTalkGain->setGeometry(90, 78, 100, 24);
    // Items are added in gain order from 0, so an item's index is the gain itself. connectEvents
    // and syncPanel pass it on without conversion.
    for (int g = 0; g <= 3; ++g)
        cboTalkGain->addItem(gfnsGetTalkGainName(TelData{0, {}, {}, 4, std::uint8_t(g)}));

    for (int i : {7, 8}) {
        const int y = i == 7 ? 334 : 364;
        label(frame, indexed("lblMessage", i), i == 7 ? QStringLiteral("呼出案内") : QStringLiteral("着信案内"), 12, y);
        cboMessage[i] = named(new QComboBox(frame), indexed("cboMessage", i));
        cboMessage[i]->setGeometry(90, y - 2, 150, 26);
        cmdShowMessage[i] = named(new QPushButton(QStringLiteral("参照"), frame), indexed("cmdShowMessage", i));
        cmdShowMessage[i]->setGeometry(250, y - 3, 70, 28);
    }
    cmdSet = named(new QPushButton(QStringLiteral("登録"), frame), QStringLiteral("cmdSet"));
    cmdSet->setToolTip(QStringLiteral("入力内容を登録します。"));
    cmdSet->setGeometry(90, 398, 100, 30);
    cmdDelete = named(new QPushButton(QStringLiteral("削除"), frame), QStringLiteral("cmdDelete"));
    cmdDelete->setToolTip(QStringLiteral("登録内容を削除します。"));
    cmdDelete->setGeometry(200, 398, 100, 30);
}

// These controls get neither position nor size here, because both depend on the height of the two
// columns. cmdDelAll also gets its text later, as that varies with the mode.
void frmGroupStep::buildButtons()
{
    lblTelCountT = named(new QLabel(QStringLiteral("登録可能な残り転送先数"), this), QStringLiteral("lblTelCountT"));
    lblTelCount = named(new QLabel(this), QStringLiteral("lblTelCount"));
    lblTelCount->setFrameShape(QFrame::Panel);
    lblTelCount->setFrameShadow(QFrame::Sunken);
    lblTelCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cmdDelAll = named(new QPushButton(this), QStringLiteral("cmdDelAll"));
    cmdPrint = named(new QPushButton(QStringLiteral("印刷"), this), QStringLiteral("cmdPrint"));
    cmdHelp = named(new QPushButton(QStringLiteral("ヘルプ"), this), QStringLiteral("cmdHelp"));
    cmdBack = named(new QPushButton(QStringLiteral("戻る"), this), QStringLiteral("cmdBack"));
    lblMsgType = named(new QLabel(QStringLiteral("0"), this), QStringLiteral("lblMsgType"));
}

void frmGroupStep::buildDebugLabels()
{
    picAnsMode = named(new QWidget(this), QStringLiteral("picAnsMode"));
    const char* modes[] = {"応答後転送", "ツリー応答", "工事試験"};
    for (int i = 0; i < 3; ++i) {
        optAnsMode[i] = named(new QRadioButton(QString::fromUtf8(modes[i]), picAnsMode), indexed("optAnsMode", i));
        optAnsMode[i]->setGeometry(24 + i * kModeOptionWidth, 2, kModeOptionWidth - 4, 22);
    }
    // The order must match the values array in sync, which fills these labels by position.
    const char* names[] = {"lblAnsTransNo", "lblTreeInfoNo", "lblGuideANo", "lblGuideBNo", "lblOperationNo",
                           "lblGroupNo",    "lblStepNo",     "lblTelType",  "lblTelNo"};
    for (int i = 0; i < 9; ++i) {
        m_debugLabels[i] = named(new QLabel(QStringLiteral("0"), picAnsMode), QLatin1String(names[i]));
        m_debugLabels[i]->setGeometry(24 + i * (kStateLabelWidth + 4), 28, kStateLabelWidth, 20);
        m_debugLabels[i]->setFrameShape(QFrame::Box);
        m_debugLabels[i]->setToolTip(QLatin1String(names[i]));
    }
    lblStepNo = m_debugLabels[6];
    lblTelType = m_debugLabels[7];
    lblTelNo = m_debugLabels[8];
    // Moved into the strip so that it shows and hides with the other state labels. It takes the
    // tenth place, at 24 + 9 * 46 = 438.
    lblMsgType->setParent(picAnsMode);
    lblMsgType->setGeometry(24 + 9 * (kStateLabelWidth + 4), 28, kStateLabelWidth, 20);
}

// The common path for user input: forget the old focus request, run the action, redraw, then move
// the focus to the control the action named. Calls made while sync is running are dropped, so a
// redraw cannot start another action.
void frmGroupStep::userAction(const std::function<void()>& act)
{
    if (m_syncing)
        return;
    m_sel.focus.clear();
    act();
    sync();
    applyFocus(m_sel.focus);
}

void frmGroupStep::connectEvents()
{
    // The button index is cast straight to Mode, and msbShowForm casts the other way. The button
    // order and the first three Mode values must therefore stay the same.
    for (int i = 0; i < 3; ++i)
        connect(optAnsMode[i], &QRadioButton::clicked, this, [this, i] {
            userAction([this, i] { m_sel.layout(static_cast<Mode>(i)); });
        });
    for (int i = 0; i < 5; ++i)
        connect(optAnsTrans[i], &QPushButton::clicked, this, [this, i] { userAction([this, i] { m_sel.optAnsTransClick(i); }); });
    connect(optTreeInfo, &QPushButton::clicked, this, [this] { userAction([this] { m_sel.optTreeInfoClick(); }); });
    connect(optOperation, &QPushButton::clicked, this, [this] { userAction([this] { m_sel.optOperationClick(); }); });
    for (int i = 0; i < 9; ++i) {
        connect(optGuideA[i], &QPushButton::clicked, this, [this, i] { userAction([this, i] { m_sel.optGuideAClick(i); }); });
        connect(optGuideB[i], &QPushButton::clicked, this, [this, i] { userAction([this, i] { m_sel.optGuideBClick(i); }); });
    }
    // activated fires for a user's choice and not for setCurrentIndex, so redrawing does not come
    // back here as input.
    for (int i : {3, 4, 5, 6, 7, 8})
        connect(cboMessage[i], &QComboBox::activated, this,
                [this, i](int idx) { userAction([this, i, idx] { m_sel.cboMessageClick(i, idx); }); });
    for (int level = 1; level <= 3; ++level)
        connect(chkAnsOnly[level], &QCheckBox::clicked, this,
                [this, level](bool on) { userAction([this, level, on] { m_sel.chkAnsOnlyClick(level, on); }); });
    // The table counts rows from 0 and m_sel from 1.
    connect(sstGroupStep, &QTableWidget::cellClicked, this,
            [this](int row, int) { userAction([this, row] { m_sel.gridRowClick(row + 1); }); });
    entry.connectTo(this, m_panel, [this](const std::function<void()>& act) { userAction(act); });
    // Goes to the panel without a redraw, as the combo already shows the choice.
    connect(cboTalkGain, &QComboBox::activated, this, [this](int idx) { m_panel.talkGain = idx; });
    connect(cmdSet, &QPushButton::clicked, this, [this] {
        // The form is disabled so that no second click or key can reach it while the entry is
        // being stored. A disabled form cannot take focus, so the focus request made during the
        // action is applied again once the form is enabled.
        setEnabled(false);
        userAction([this] { m_sel.cmdSetClick(); });
        setEnabled(true);
        applyFocus(m_sel.focus);
    });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { userAction([this] { m_sel.cmdDeleteClick(); }); });
    connect(cmdDelAll, &QPushButton::clicked, this, [this] { userAction([this] { m_sel.cmdDelAllClick(); }); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] {
        // The current entries are stored before printing begins.
        userAction([this] { m_sel.storeForPrint(); });
        gsbPrint(static_cast<int16_t>(gs::printMode(m_sel.mode())), m_sel.groupNo());
    });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { gsbShowHelp(window(), gs::helpTopic(m_sel.mode())); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { unloadForm(); });
    // Buttons 3 to 6 come from the right-hand column and 7 and 8 from the entry panel. They bypass
    // userAction, because the redraw follows when the opened screen reports back.
    for (int i : {3, 4, 5, 6, 7, 8})
        connect(cmdShowMessage[i], &QPushButton::clicked, this, [this, i] { cmdShowMessage_Click(i); });
    for (int i = 0; i < 2; ++i)
        connect(entry.cmdShowTel[i], &QPushButton::clicked, this, [this] { cmdShowTel_Click(); });
}

bool frmGroupStep::eventFilter(QObject* watched, QEvent* ev)
{
    // Moving through the grid with the keys loads the row on key-up.
    if (watched == sstGroupStep && ev->type() == QEvent::KeyRelease) {
        // currentRow is -1 when no cell is current. Comparing with the step already loaded keeps
        // keys that do not move the row, such as Shift, from loading it again and discarding typed
        // text.
        const int row = sstGroupStep->currentRow();
        if (row >= 0 && row + 1 != m_sel.stepNo())
            userAction([this, row] { m_sel.gridRowClick(row + 1); });
    }
    return FormBase::eventFilter(watched, ev);
}

// Runs once per form, on its first show. The debug flag is read here for the hidden columns, and
// these must be settled before the first sync, because the grid's width is the sum of the visible
// columns.
void frmGroupStep::formLoad()
{
    gsbOpenDataBase(gdbData, gsAppPath + kWorkDbName);
    m_sel.load();
    const bool debug = gfDebug;
    picAnsMode->setVisible(debug);
    cboTalkGain->setVisible(debug);
    for (int c : {gs::StepGrid::cNo, gs::StepGrid::cTelType, gs::StepGrid::cRawName, gs::StepGrid::cRawNumber,
                  gs::StepGrid::cCallCh, gs::StepGrid::cArrivalCh})
        sstGroupStep->setColumnHidden(c - 1, !debug);
    m_loaded = true;
}

void frmGroupStep::msbShowForm(QWidget* objForm, int iAnsMode)
{
    if (!m_loaded)
        formLoad();
    beginShow(objForm);
    const Mode mode = gs::modeOfAnsMode(iAnsMode);
    // An unknown answer mode ends the attempt: it beeps, clears the busy state and unloads the
    // form before anything is laid out.
    if (mode == Mode::None) {
        ui().beep();
        ui().setBusy(false);
        unloadForm();
        return;
    }
    setCaption(gs::formCaption(mode, gfShowNumber, gfTwoStep, gfTreeAnsOnly));
    // setChecked does not emit clicked, so the layout call below is the one that sets up the mode.
    optAnsMode[static_cast<int>(mode)]->setChecked(true);
    m_sel.focus.clear();
    m_sel.layout(mode);
    sync();
    endShow(cmdBack);
    // Applied after endShow, which is given cmdBack, so that a control named by m_sel gets the
    // last word on the focus.
    applyFocus(m_sel.focus);
}

// Takes the result of a screen opened from here. It does not pass through userAction, so it clears
// the focus request, redraws and applies the focus itself. Any other screen name causes only the
// redraw and the base handling.
void frmGroupStep::msbBackForm(const QString& sFormName, int16_t iInfo)
{
    m_sel.focus.clear();
    if (sFormName == QLatin1String("frmMessage")) {
        // m_msgType still holds the number of the button that opened the screen, which tells m_sel
        // where the returned value belongs. It is reset to 0 once used.
        m_sel.messageReturn(m_msgType, iInfo);
        setMsgType(0);
    } else if (sFormName == QLatin1String("frmSetTel")) {
        m_sel.telReturn(iInfo);
    }
    sync();
    FormBase::msbBackForm(sFormName, iInfo);
    applyFocus(m_sel.focus);
}

void frmGroupStep::saveOnUnload()
{
    // Stored first, so that the recomputation after it works on the new state.
    m_sel.storeForBack();
    recompute::groupEditorUnload();
}

void frmGroupStep::setMsgType(int index)
{
    m_msgType = index;
    lblMsgType->setText(QString::number(index));
}

void frmGroupStep::cmdShowMessage_Click(int index)
{
    const int ch = m_sel.referenceChannel(index);
    // Noted before the screen opens, because msbBackForm needs it for the result, and taken back
    // if the screen cannot be opened.
    setMsgType(index);
    // Tree mode passes 2. The other modes, the installation test included, pass 1.
    const int ansMode = m_sel.mode() == Mode::Tree ? 2 : 1;
    if (!openScreen(QStringLiteral("frmMessage"), this, {ansMode, ch}))
        setMsgType(0);
}

void frmGroupStep::cmdShowTel_Click()
{
    // toInt gives 0 for an empty or non-numeric text, and the list then opens at number 1.
    const int no = m_panel.telNo().toInt();
    openScreen(QStringLiteral("frmSetTel"), this, {no == 0 ? 1 : no});
    lblTelCount->setText(QString::number(50 - gfniCountTelData()));
}

void frmGroupStep::applyFocus(const QString& name)
{
    if (name.isEmpty())
        return;
    // Focus requests are object names as given by named and indexed, such as txtTel_2. A name
    // without a matching control is ignored.
    if (auto* w = findChild<QWidget*>(name))
        gsbSetFocus(w);
}

// Showing the state ---------------------------------------------------------

void frmGroupStep::sync()
{
    // The blocker below silences only the form's own signals, not those of its children. This flag
    // is what makes userAction ignore anything they emit during the redraw.
    m_syncing = true;
    const QSignalBlocker block(this);
    // The grid comes first because syncLayout takes the height of its panel from the grid's
    // geometry. Both precede the selector line, which needs the final grid position and the
    // visibility of the third tree level.
    syncGrid();
    syncLayout();
    const Mode mode = m_sel.mode();

    auto showLabel = [this](QLabel* l, const gs::ChannelLabel& c) {
        l->setText(c.text);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, colourOf(c.colour, palette()));
        l->setPalette(pal);
    };
    for (int i = 0; i < 5; ++i) {
        // Selection numbers count from 1 and 0 means none, so number 3 checks button 2, and 0
        // checks no button.
        optAnsTrans[i]->setChecked(m_sel.ansTransNo() == i + 1);
        showLabel(lblAnsTrans[i], m_sel.lblAnsTrans[i]);
    }
    optTreeInfo->setChecked(m_sel.treeInfoNo() == 1);
    showLabel(lblTreeInfo, m_sel.lblTreeInfo);
    for (int i = 0; i < 9; ++i) {
        optGuideA[i]->setChecked(m_sel.guideANo() == i + 1);
        optGuideB[i]->setChecked(m_sel.guideBNo() == i + 1);
        showLabel(lblGuideA[i], m_sel.lblGuideA[i]);
        showLabel(lblGuideB[i], m_sel.lblGuideB[i]);
    }
    optOperation->setChecked(m_sel.operationNo() == 1);
    showLabel(lblOperation, m_sel.lblOperation);
    for (int level = 1; level <= 3; ++level) {
        const QSignalBlocker b(chkAnsOnly[level]);
        chkAnsOnly[level]->setChecked(m_sel.ansOnlyChecked(level));
        chkAnsOnly[level]->setVisible(m_sel.ansOnlyVisible(level));
    }
    // Combos 7 and 8 are left to syncPanel, because their index comes from m_panel.
    for (int i : {3, 4, 5, 6, 10}) {
        const QSignalBlocker b(cboMessage[i]);
        setItems(cboMessage[i], m_sel.comboItems(i));
        cboMessage[i]->setCurrentIndex(m_sel.comboIndex(i));
    }
    // With nothing selected the previous text stays.
    if (m_sel.ansTransNo() > 0)
        findChild<QLabel*>(QStringLiteral("lblMessage_0"))->setText(optAnsTrans[m_sel.ansTransNo() - 1]->text());
    if (m_sel.guideANo() > 0)
        fraSet[2]->setTitle(m_guideTitleA + optGuideA[m_sel.guideANo() - 1]->text());
    if (m_sel.guideBNo() > 0)
        fraSet[3]->setTitle(m_guideTitleB + optGuideB[m_sel.guideBNo() - 1]->text());
    lblGroupName->setText(m_sel.lblGroupName);
    // The form counts down from 50 destinations: with 12 in use it shows 38.
    lblTelCount->setText(QString::number(50 - giTelCount));

    // The selector line under the selected option of the lowest level.
    QWidget* selected = nullptr;
    // The lowest visible level wins: a second-row dial counts only while its panel is shown,
    // otherwise the first-row dial is used.
    if (mode == Mode::AnsTrans && m_sel.ansTransNo() > 0)
        selected = optAnsTrans[m_sel.ansTransNo() - 1];
    else if (mode == Mode::Tree && m_sel.guideBNo() > 0 && picTree[2]->isVisibleTo(this))
        selected = optGuideB[m_sel.guideBNo() - 1];
    else if (mode == Mode::Tree && m_sel.guideANo() > 0)
        selected = optGuideA[m_sel.guideANo() - 1];
    else if (mode == Mode::Operation)
        selected = optOperation;
    if (selected) {
        // From the option down to the grid's top edge, and along that edge
        // from the grid's corner to the line: one bracket, no loose ends.
        const int x = selected->geometry().center().x();
        const QRect grid = sstGroupStep->geometry();
        linSelectNo[0]->setGeometry(x - 1, 0, 3, grid.top());
        linSelectNo[1]->setGeometry(grid.left(), grid.top() - 3, std::max(0, x + 2 - grid.left()), 3);
    }
    // Only the installation test shows the line: the patterns have their
    // frame, and in the tree the dials sit right above the grid.
    const bool line = selected && mode == Mode::Operation && !m_grid.rowHidden(1);
    linSelectNo[0]->setVisible(line);
    linSelectNo[1]->setVisible(line);

    const int values[] = {m_sel.ansTransNo(), m_sel.treeInfoNo(), m_sel.guideANo(), m_sel.guideBNo(),
                          m_sel.operationNo(), m_sel.groupNo(), m_sel.stepNo(), m_panel.telType(), 0};
    // Stops before the ninth label, which shows the telephone number entry as text and is set
    // separately.
    for (int i = 0; i < 8; ++i)
        m_debugLabels[i]->setText(QString::number(values[i]));
    lblTelNo->setText(m_panel.telNo());
    syncPanel();
    m_syncing = false;
}

void frmGroupStep::syncGrid()
{
    // setCurrentCell below would otherwise report a cell change for a move the user did not make.
    const QSignalBlocker b(sstGroupStep);
    int visible = 0;
    for (int r = 1; r <= gs::kRows; ++r) {
        sstGroupStep->setRowHidden(r - 1, m_grid.rowHidden(r));
        visible += m_grid.rowHidden(r) ? 0 : 1;
        for (int c = 1; c <= gs::StepGrid::kCols; ++c) {
            QTableWidgetItem* item = sstGroupStep->item(r - 1, c - 1);
            // Numbers arrive padded with blanks, which the helper turns into cell alignment.
            if (c == gs::StepGrid::cNumber)
                setNumberCell(item, m_grid.text(r, c));
            else
                item->setText(m_grid.text(r, c));
            item->setBackground(colourOf(m_grid.colour(r, c), palette()));
        }
    }
    const int row = m_sel.stepNo();
    // A step number outside the grid leaves the current row as it is.
    if (row >= 1 && row <= gs::kRows)
        sstGroupStep->setCurrentCell(row - 1, 0);
    int width = shownWidth(sstGroupStep, gs::StepGrid::kCols);
    // The room for the grid is the panel width less this edge and 2 pixels. At the normal width
    // that is 590 - 32 - 2 = 556 for the patterns and 536 for the other modes.
    const int left = m_sel.mode() == Mode::AnsTrans ? kGridLeftPatterns : kGridLeftTree;
    // Only visible rows count: ten of them need 10 * 24 + 30 = 270 plus the frame.
    int height = visible * kRowHeight + kHeaderHeight + 2 * sstGroupStep->frameWidth();
    // The raw columns of debug mode scroll in from beyond 着信案内.
    if (const int room = leftWidth(sstGroupStep) - left - 2; width > room) {
        width = std::min(room, listedWidth(sstGroupStep));
        sstGroupStep->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The scroll bar takes its height from inside the table, so without this it would cover
        // the last row.
        height += sstGroupStep->horizontalScrollBar()->sizeHint().height();
    } else {
        sstGroupStep->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    sstGroupStep->setGeometry(left, 16, width, height);
}

void frmGroupStep::syncPanel()
{
    entry.show(m_panel);
    {
        const QSignalBlocker b(cboTalkGain);
        cboTalkGain->setCurrentIndex(m_panel.talkGain);
    }
    const bool test = m_sel.mode() == Mode::Operation;
    for (int i : {7, 8}) {
        const QSignalBlocker b(cboMessage[i]);
        setItems(cboMessage[i], m_sel.comboItems(i));
        // The texts come from m_sel, but the selected entry belongs to the destination being
        // edited in m_panel.
        cboMessage[i]->setCurrentIndex(i == 7 ? m_panel.callIndex : m_panel.arrivalIndex);
        cboMessage[i]->setEnabled(m_panel.guidanceEnabled);
        // Without a registered frmMessage the button could open nothing, so it stays disabled.
        cmdShowMessage[i]->setEnabled(m_panel.guidanceEnabled && hasScreen(QStringLiteral("frmMessage")));
    }
    for (QPushButton* b : entry.cmdShowTel)
        b->setEnabled(!test && hasScreen(QStringLiteral("frmSetTel")));
}

// Stacks the visible panels of both columns from the top, then puts the buttons below the longer
// column and fits the window to the result. Positions are worked out again on each redraw, since
// the mode, the number of tree levels and the visible grid rows change the heights.
void frmGroupStep::syncLayout()
{
    const Mode mode = m_sel.mode();
    const bool tree = mode == Mode::Tree;
    // The third tree level is dropped when gfTwoStep is set.
    const bool three = tree && !gfTwoStep;
    picAnsTrans->setVisible(mode == Mode::AnsTrans);
    picTree[0]->setVisible(tree);
    picTree[1]->setVisible(tree);
    picTree[2]->setVisible(three);
    picOperation->setVisible(mode == Mode::Operation);
    int y = 0;
    for (QWidget* w : {picAnsTrans, picTree[0], picTree[1], picTree[2], picOperation}) {
        // isVisibleTo answers for the time when the form is shown. isVisible would be false for
        // all panels before the first show, and they would be left unplaced. A three-level tree
        // gives 76 + 100 + 100 = 276.
        if (!w->isVisibleTo(this))
            continue;
        w->move(0, y);
        y += w->height();
    }
    const int left = leftWidth(sstGroupStep);
    const int right = left + kGap;
    // Reaches 12 pixels below the grid, whose geometry syncGrid has just set.
    picSelectNo->setGeometry(0, y, left, sstGroupStep->geometry().bottom() + 12);
    const int countTop = picSelectNo->geometry().bottom() + 10;
    int leftBottom = countTop + 26;
    if (gfDebug) {
        picAnsMode->setGeometry(0, leftBottom + 4, left, kModeStripHeight);
        leftBottom = picAnsMode->geometry().bottom() + 1;
    }

    fraSet[0]->setVisible(mode == Mode::AnsTrans);
    fraSet[1]->setVisible(tree);
    fraSet[2]->setVisible(tree);
    fraSet[3]->setVisible(three);
    fraSet[5]->setVisible(mode == Mode::Operation);
    int ry = 0;
    // Frame 4 is left out because it goes below the group name. Three tree frames take 3 * 68 =
    // 204, which puts the destination frame at 230 and its last pixel row at 665.
    for (int i : {0, 1, 2, 3, 5}) {
        if (!fraSet[i]->isVisibleTo(this))
            continue;
        fraSet[i]->move(right, ry);
        ry += fraSet[i]->height() + 4;
    }
    lblGroupName->setGeometry(right + 4, ry, kRightWidth - 4, 24);
    fraSet[4]->move(right, ry + 26);
    fraSet[4]->setTitle(gs::entryFrameCaption(mode, gfTwoStep));
    const int rightBottom = fraSet[4]->geometry().bottom();

    const bool counts = mode != Mode::Operation;
    lblTelCountT->setVisible(counts);
    lblTelCount->setVisible(counts);
    lblTelCountT->setGeometry(24, countTop, 170, 22);
    lblTelCount->setGeometry(196, countTop, 50, 22);

    cmdDelAll->setText(gs::delAllCaption(mode));
    cmdDelAll->setToolTip(gs::delAllToolTip(mode));
    cmdPrint->setVisible(mode != Mode::Operation || gfDebug);
    // Measured from the longer column, so that neither the debug strip nor the destination frame
    // runs into the buttons.
    const int by = std::max(leftBottom, rightBottom) + 8;
    cmdDelAll->setGeometry(right, by, 140, 30);
    cmdPrint->setGeometry(right + 150, by, 70, 30);
    cmdHelp->setGeometry(right + 228, by, 70, 30);
    cmdBack->setGeometry(right + 306, by, 74, 30);
    // At the normal width cmdBack ends at 598 + 306 + 74 - 1 = 977, which makes the form 986 wide.
    // The height leaves 8 pixels below the 30-pixel buttons.
    setFixedSize(cmdBack->geometry().right() + 9, by + 38);
    // When the form sits inside another window, that window must be told to follow the new fixed
    // size.
    if (auto* win = frameWindow(); win != this)
        win->adjustSize();
}

} // namespace mk
