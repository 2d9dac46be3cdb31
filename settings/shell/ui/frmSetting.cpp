/*
 * Shows and edits the program's settings in a tabbed window with one grid, plus a matrix laid over
 * it for the line tab. m_grid holds the data: its rows are built from the master database, then
 * filled from the working database gdbData, and two table models present them. Choosing a tab
 * decides which rows are listed and how high the grids are, and choosing a cell passes its row and
 * column on as the current setting. Changed values go into m_grid first and set a change mark;
 * they reach gdbData when the screen is left, or before printing. The controls must exist before
 * anything is loaded, and the grid must be built before it is filled.
 */
#include "shell/ui/frmSetting.h"

#include "store/ui/WindowHelpers.h"
#include "store/Caption.h"
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "store/PlainBox.h"
#include "store/ProgramState.h"
#include "store/SettingData.h"
#include "shell/ui/SettingModels.h"
#include "store/SettingState.h"
#include "store/UiPort.h"
#include "shell/ui/frmMain.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

namespace mk {
namespace {

// Places and sizes in pixels (the layout's twips / 15).
constexpr int kFormWidth = 809;   // cmdBack's right edge + 8
constexpr int kFormHeight = 577;  // cmdBack's bottom edge + 8
constexpr int kBandHeight = 47;
constexpr QSize kTabSize{97, 36};
constexpr QPoint kGridPos{32, 56};
// Holds the four columns shown on a plain tab: (4 + 12 + 20 + 14) units * 8 = 400 pixels, which
// leaves 5 spare.
constexpr int kGridWidth = 405;
// Left edge of the matrix: the grid's 32 plus colOrder and the widened colKind of the line tab, 32
// + (4 + 20) * 8 = 224. Change those column widths and this has to move too.
constexpr QPoint kLinePos{224, 56};
constexpr int kLineWidth = 316;
constexpr int kGridBottom = 506;  // above the bottom row
constexpr int kHeaderHeight = 18;
constexpr int kCharWidth = 8;  // one unit of a column width
// Row heights of the grid's units in pixels: 14 a plain row, 25 the taller
// first row of the line tab.
int rowPixels(int units) { return units == 25 ? 34 : units == 14 ? 19 : 0; }

// Places within picSetting. Tabs 0 and 4 get a provisional place here; formLoad moves both onto
// tab 1.
QPoint designTabPos(int index)
{
    switch (index) {
    case 1: return {16, 8};
    case 3: return {112, 8};
    case 2: return {208, 8};
    case 0: return {16, 24};
    default: return {112, 24};
    }
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& r, const QString& tip = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(r);
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}

// Both grids come from here so that their header height and scroll mode agree; the matrix lines up
// with the grid behind it only while these are the same.
QTableView* gridView(QWidget* parent, const QString& name)
{
    auto* v = new QTableView(parent);
    v->setObjectName(name);
    // Tab has to leave the grid and go on to the input, not step from cell to cell.
    v->setTabKeyNavigation(false);
    // The grids are never edited in place: the input panel edits.
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->verticalHeader()->hide();
    v->horizontalHeader()->setFixedHeight(kHeaderHeight);
    v->horizontalHeader()->setHighlightSections(false);
    v->horizontalHeader()->setSectionsClickable(false);
    // The two vertical scroll bars are tied together by value, so a value must mean the same
    // distance in both grids: pixels, not rows.
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setWordWrap(false);
    v->setCornerButtonEnabled(false);
    v->setStyleSheet(QStringLiteral("QTableView { gridline-color: #c0c0c0; }"));
    return v;
}

} // namespace

frmSetting::frmSetting(QWidget* parent)
    : FormBase(QStringLiteral("frmSetting"), parent)
{
    // formLoad moves controls and notifies the models, so all of them have to be made first.
    buildScreen();
    formLoad();
}

frmSetting::~frmSetting() = default;

void frmSetting::buildScreen()
{
    setFixedSize(kFormWidth, kFormHeight);
    setCaption(gfnsScreenCaption(QStringLiteral("7"), QStringLiteral("設定")));
    picSetting = new QWidget(this);
    picSetting->setObjectName(QStringLiteral("picSetting"));
    picSetting->setGeometry(0, 0, kFormWidth, kBandHeight);
    // A plain child widget does not paint its palette's window colour unless this is on; without
    // it the grey band would not show.
    picSetting->setAutoFillBackground(true);
    QPalette band = picSetting->palette();
    band.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    picSetting->setPalette(band);
    picSetting->installEventFilter(this);
    for (int i = 0; i < kTabCount; ++i) {
        QPushButton* t = button(picSetting, QStringLiteral("optSetting_%1").arg(i), QString::fromUtf8(settingTab(i).caption),
                                QRect(designTabPos(i), kTabSize));
        t->setCheckable(true);
        // Tabs are siblings in picSetting, so Qt keeps at most one of them checked; selectedTab
        // relies on that.
        t->setAutoExclusive(true);
        t->setFocusPolicy(Qt::TabFocus);
        t->setStyleSheet(QStringLiteral("QPushButton:checked { background-color: #ffffff; font-weight: bold; }"));
        t->installEventFilter(this);
        // clicked comes from the user, not from setChecked. Code that selects a tab itself must
        // therefore call optSetting_Click as well, as msbShowForm and tab_ServiceGesture do.
        connect(t, &QPushButton::clicked, this, [this, i] { optSetting_Click(i); });
        optSetting[static_cast<size_t>(i)] = t;
    }
    buildGrids();
    buildPanel();
    // Comes last because it makes cmdBack, and eventFilter takes a null cmdBack as the sign that
    // the screen is still being built.
    buildBottomRow();
}

void frmSetting::buildGrids()
{
    sstSetting = gridView(this, QStringLiteral("sstSetting"));
    sstSetting->setGeometry(QRect(kGridPos, QSize(kGridWidth, 300)));
    sstSetting->setToolTip(QStringLiteral("登録する番号を選択してください。"));
    sstSetting->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Both models are made from m_grid and do not notice its changes by themselves: whoever alters
    // m_grid calls rebuilt, refresh or rowsChanged on both.
    m_settingModel = new SettingTableModel(m_grid, this);
    sstSetting->setModel(m_settingModel);
    sstSetting->setItemDelegate(new SeparatorDelegate(m_grid, sstSetting));
    sstSetting->installEventFilter(this);
    // Key events arrive at the view, mouse events at its viewport, so the filter has to sit on
    // both.
    sstSetting->viewport()->installEventFilter(this);

    sstLine = gridView(this, QStringLiteral("sstLine"));
    sstLine->setGeometry(QRect(kLinePos, QSize(kLineWidth, 300)));
    sstLine->setToolTip(QStringLiteral("登録する回線を選択してください。"));
    sstLine->setSelectionBehavior(QAbstractItemView::SelectItems);
    sstLine->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    sstLine->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lineModel = new LineMatrixModel(m_grid, this);
    sstLine->setModel(m_lineModel);
    sstLine->installEventFilter(this);
    sstLine->viewport()->installEventFilter(this);
    sstLine->hide();

    // The matrix lies in front of the grid row for row: they scroll together.
    // Where the grid scrolls sideways (its raw columns), the matrix keeps a
    // bar of its own of the same height, so that both show the same rows and
    // the grid's bar covers none of them.
    connect(sstSetting->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        sstLine->setHorizontalScrollBarPolicy(max > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    });
    // Tied in both directions without running in a circle, since a scroll bar emits valueChanged
    // only when its value really changes.
    connect(sstSetting->verticalScrollBar(), &QScrollBar::valueChanged, sstLine->verticalScrollBar(), &QScrollBar::setValue);
    connect(sstLine->verticalScrollBar(), &QScrollBar::valueChanged, sstSetting->verticalScrollBar(), &QScrollBar::setValue);
}

void frmSetting::buildBottomRow()
{
    // Shares its place with cmdReset[1] below; optSetting_Click shows this one on the line tab and
    // the other on the remaining tabs.
    chkAction = button(this, QStringLiteral("chkAction"), QStringLiteral("回線設定\nデータの操作　＞"), QRect(32, 522, 100, 47));
    chkAction->setCheckable(true);
    connect(chkAction, &QPushButton::clicked, this, [this] { chkAction_Click(); });

    fraLine = new QGroupBox(QStringLiteral("回線設定データ"), this);
    fraLine->setObjectName(QStringLiteral("fraLine"));
    fraLine->setGeometry(138, 506, 418, 66);
    const int y = 19;
    cmdReadMaster = button(fraLine, QStringLiteral("cmdReadMaster"), QStringLiteral("既定値\nを読み込む"), QRect(6, y, 78, 41),
                           QStringLiteral("既定値の回線設定を読み込み現在の登録と置き換えます。"));
    cmdSaveMaster = button(fraLine, QStringLiteral("cmdSaveMaster"), QStringLiteral("既定値\nとして保存"), QRect(88, y, 78, 41),
                           QStringLiteral("現在の回線設定を既定値として設定します。既定値に設定すると、以後の新規作成時に反映されます。"));
    cmdReadFile = button(fraLine, QStringLiteral("cmdReadFile"), QStringLiteral("ファイルから\n読み込む"), QRect(170, y, 78, 41),
                         QStringLiteral("回線設定をファイルから読み込み現在の登録と置き換えます。"));
    cmdReadCard = button(fraLine, QStringLiteral("cmdReadCard"), QStringLiteral("カードから\n読み込む"), QRect(252, y, 78, 41),
                         QStringLiteral("回線設定をカードから読み込み現在の登録と置き換えます。"));
    const QString resetTip = QStringLiteral("登録内容をすべて工場出荷時の設定に戻します。");
    // Two buttons for one command: index 0 sits in the line tab's frame, index 1 directly on the
    // form for the other tabs. The index is handed to cmdReset_Click.
    cmdReset[0] = button(fraLine, QStringLiteral("cmdReset_0"), QStringLiteral("工場出荷時\nに戻す"), QRect(334, y, 78, 41), resetTip);
    cmdReset[1] = button(this, QStringLiteral("cmdReset_1"), QStringLiteral("工場出荷時に戻す"), QRect(32, 528, 130, 41), resetTip);
    // The card screen comes with its own issue; until it is built the button stays off.
    cmdReadCard->setEnabled(hasScreen(QStringLiteral("frmCard")));
    fraLine->hide();
    connect(cmdReadMaster, &QPushButton::clicked, this, [this] { cmdReadMaster_Click(); });
    connect(cmdSaveMaster, &QPushButton::clicked, this, [this] { cmdSaveMaster_Click(); });
    connect(cmdReadFile, &QPushButton::clicked, this, [this] { cmdReadFile_Click(); });
    connect(cmdReadCard, &QPushButton::clicked, this, [this] { cmdReadCard_Click(); });
    for (int i = 0; i < 2; ++i)
        connect(cmdReset[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { cmdReset_Click(i); });

    cmdPrint = button(this, QStringLiteral("cmdPrint"), QStringLiteral("印刷"), QRect(568, 528, 73, 41),
                      QStringLiteral("登録内容を印刷します。"));
    cmdHelp = button(this, QStringLiteral("cmdHelp"), QStringLiteral("ヘルプ"), QRect(648, 528, 73, 41),
                     QStringLiteral("この画面に関する説明を表示します。"));
    cmdBack = button(this, QStringLiteral("cmdBack"), QStringLiteral("戻る"), QRect(728, 528, 73, 41));
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
}

void frmSetting::formLoad()
{
    // The working database has to be open before sbReadSettingData fills the grid from it.
    gsbOpenDataBase(gdbData, gsAppPath + kWorkDbName);
    // The input frames are stacked on the place of the first one.
    for (QGroupBox* f : fraSet) {
        f->move(fraSet[0]->pos());
        f->setTitle(QStringLiteral("登録"));
    }
    // Tabs 0, 1 and 4 share one place; the entry decides which shows.
    optSetting[0]->move(optSetting[1]->pos());
    optSetting[4]->move(optSetting[0]->pos());
    for (QLabel* l : {lblRow, lblCol, lblSetNo, lblChange, lblMin, lblMax})
        l->setVisible(gfDebug);
    txtTenKey->setEnabled(gfDebug);
    optMode[4]->setEnabled(gfDebug);
    m_mouseDown = false;
    psbMakeSettingGrid();
    sbReadSettingData();
    // The values now shown are those of the database, so the form starts with nothing to save.
    setChangeMark(false);
}

// Grids and values ---------------------------------------------------------

void frmSetting::psbMakeSettingGrid()
{
    try {
        sql::Database master;
        master.open(gsAppPath + kMasterDbName, sql::Database::Mode::ReadOnly);
        m_grid.build(master);
    } catch (const sql::Error& e) {
        gsbErrorMsg({}, true, Failure{e.code(), e.message()});
        return;
    }
    // Reached only when the build succeeded; after an error the models are not notified and the
    // column widths stay as they were.
    m_settingModel->rebuilt();
    m_lineModel->rebuilt();
    sstSetting->hide();
    // Column constants count from 1, the view's columns from 0, hence the - 1 here and below. From
    // colSetNo on the columns are raw data, shown only in debug mode.
    for (int c = colSetNo; c <= kSettingColumns; ++c)
        sstSetting->setColumnHidden(c - 1, !gfDebug);
    sstSetting->setColumnWidth(colOrder - 1, 4 * kCharWidth);
    sstSetting->setColumnWidth(colShow - 1, 14 * kCharWidth);
    for (int c = colSetNo; c <= kSettingColumns; ++c)
        sstSetting->setColumnWidth(c - 1, c == colHint ? 30 * kCharWidth : 9 * kCharWidth);
}

// Fills the rows from the working database, replacing the values m_grid held. An error is reported
// here and not passed on, and the models are then not refreshed. The change mark is left to the
// caller.
void frmSetting::sbReadSettingData()
{
    try {
        m_grid.fill(gdbData);
    } catch (const GridFault& f) {
        gsbErrorMsg(f.text, true);
        return;
    } catch (const sql::Error& e) {
        gsbErrorMsg({}, true, Failure{e.code(), e.message()});
        return;
    }
    m_settingModel->refresh();
    m_lineModel->refresh();
}

void frmSetting::psbShowSettingValue(const SetData& rec)
{
    // While m_markHeld is set, values can be shown without counting as an edit.
    if (!m_markHeld)
        setChangeMark(true);
    // The matrix column matters only for records of SetType 1; others pass 0. showValue returns
    // the rows it touched, so that just these are redrawn in both grids.
    const std::vector<int> rows = m_grid.showValue(m_row, rec.SetType == 1 ? m_col : 0, rec);
    m_settingModel->rowsChanged(rows);
    m_lineModel->rowsChanged(rows);
}

// Writes the whole grid, not only the changed rows. Errors end here with a message; a failed save
// skips the rereading of the settings, because the exception leaves the block first.
void frmSetting::psbSetAllSettingData()
{
    try {
        m_grid.saveAll(gdbData);
        // The refusals of every screen follow the values just saved.
        gsbGetSettingData();
    } catch (const GridFault& f) {
        gsbErrorMsg(f.text, true);
    } catch (const sql::Error& e) {
        gsbErrorMsg({}, true, Failure{e.code(), e.message()});
    }
}

bool frmSetting::changeMarked() const { return m_changed; }

// m_changed is what the code asks; the label merely mirrors it and is visible in debug mode only.
void frmSetting::setChangeMark(bool fOn)
{
    m_changed = fOn;
    lblChange->setText(fOn ? QStringLiteral("変更*") : QStringLiteral("変更"));
}

void frmSetting::saveOnUnload()
{
    if (changeMarked()) {
        psbSetAllSettingData();
        setChangeMark(false);
    }
}

void frmSetting::writePendingEdits() { saveOnUnload(); }

// Entry and tabs -------------------------------------------------------------

int frmSetting::selectedTab() const
{
    for (int i = 0; i < kTabCount; ++i)
        if (optSetting[static_cast<size_t>(i)]->isChecked())
            return i;
    // No tab is checked. Callers that use the result as an array index have to test for this
    // first.
    return -1;
}

// The index is used as a subscript unchecked and must be a valid tab. The tag is set by
// tab_ServiceGesture and belongs to that one tab.
bool frmSetting::serviceView(int index) const { return tabServiceView(index, m_serviceTag[static_cast<size_t>(index)]); }

void frmSetting::layOutTabs()
{
    // Tabs that share one place never show on top of each other.
    int left = optSetting[0]->x();
    const int top = optSetting[0]->y();
    for (int i : kDebugTabOrder) {
        // isHidden asks for the button's own state. isVisible would be false for every tab as long
        // as the form itself is not on the screen, which can be the case when msbShowForm calls
        // this.
        QPushButton* t = optSetting[static_cast<size_t>(i)];
        if (t->isHidden())
            continue;
        t->move(left, top);
        // Moves by the width of the shown tabs only, so hidden ones leave no gap: from x = 16 the
        // next tabs stand at 113 and 210.
        left += t->width();
    }
}

void frmSetting::msbShowForm(QWidget* objForm, int iSetType, int iSetNo)
{
    beginShow(objForm);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // A fixed window without minimise and maximise buttons.
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    frameWindow()->move(0, 0);
    // The form is reused, so the tabs of the previous entry are cleared before the new entry turns
    // its own on.
    for (QPushButton* t : optSetting) {
        t->setVisible(false);
        t->setEnabled(false);
    }
    const SettingEntry e = settingEntry(iSetType, false, gfShowNumber);
    setCaption(e.caption);
    for (int i = 0; i < kTabCount; ++i) {
        optSetting[static_cast<size_t>(i)]->setVisible(e.visible[static_cast<size_t>(i)]);
        optSetting[static_cast<size_t>(i)]->setEnabled(e.enabled[static_cast<size_t>(i)]);
    }
    if (e.visible[0] && e.visible[1])
        layOutTabs();  // the general entry shows the line tab beside the others
    optSetting[static_cast<size_t>(e.selected)]->setChecked(true);
    optSetting_Click(e.selected);
    // Debug mode overrules the entry: all tabs are shown and enabled, and must then be spread out
    // because three of them share one place.
    if (gfDebug) {
        for (QPushButton* t : optSetting) {
            t->setVisible(true);
            t->setEnabled(true);
        }
        layOutTabs();
    }
    // 0 means that no particular setting was asked for; an unknown number leaves the row chosen by
    // the tab.
    if (iSetNo != 0) {
        if (const int row = m_grid.findSetNo(iSetNo); row > 0)
            setRow(row);
    }
    if (Tag == QLatin1String("frmCard"))
        setChangeMark(true);  // values read from a card are unsaved edits
    endShow(cmdBack, Tag == QLatin1String("frmWelcome") ? QStringLiteral("メニューへ戻ります。") : QString());
    lblRow_Change();
    // The editor opens in its list: an arrow moves through the rows and
    // never changes a value; Tab goes on to the input.
    gsbSetFocus(selectedTab() == 0 ? sstLine : sstSetting);
}

// Lays the grid out anew for a tab. Both grids are hidden and the main one's updates stopped
// meanwhile, so that the row by row changes do not flicker.
void frmSetting::optSetting_Click(int index)
{
    const bool lineTab = index == 0;
    sstSetting->hide();
    sstLine->hide();
    sstSetting->setUpdatesEnabled(false);
    // On the line tab the matrix takes the place of colItem, so that column goes and colKind
    // widens and takes over its heading.
    sstSetting->setColumnHidden(colItem - 1, lineTab);
    sstSetting->setColumnWidth(colKind - 1, (lineTab ? 20 : 12) * kCharWidth);
    sstSetting->setColumnWidth(colItem - 1, 20 * kCharWidth);
    m_settingModel->setKindHeader(lineTab ? settingHeader(colItem) : QStringLiteral("種類"));
    cmdReset[1]->setVisible(!lineTab);
    chkAction->setVisible(lineTab);
    fraLine->setVisible(false);

    const TabListing t = listTab(m_grid, index, serviceView(index), gfTreeAnsOnlyUsed || gfTreeAnsOnly);
    // Header plus 2 pixels, then the listed rows. Three plain rows give 20 + 3 * 19 = 77; one tall
    // and two plain rows give 20 + 34 + 38 = 92.
    int height = kHeaderHeight + 2;
    for (int m = 1; m <= m_grid.rowCount(); ++m) {
        const int units = t.rowHeight[static_cast<size_t>(m - 1)];
        // Height 0 means the row is not listed on this tab. It must be hidden explicitly, and
        // shown again explicitly, since the previous tab may have left it either way.
        sstSetting->setRowHidden(m - 1, units == 0);
        if (units) {
            sstSetting->setRowHeight(m - 1, rowPixels(units));
            height += rowPixels(units);
        }
    }
    for (int mr = 1; mr <= m_grid.matrixRowCount(); ++mr) {
        const bool listed = t.matrixListed[static_cast<size_t>(mr - 1)];
        sstLine->setRowHidden(mr - 1, !listed);
        if (listed)
            sstLine->setRowHeight(mr - 1, rowPixels(mr == 1 ? 25 : 14));
    }
    if (lineTab && t.listed == 0)
        height += rowPixels(25);  // the empty line tab keeps room for its first row
    if (gfDebug)
        height += sstSetting->horizontalScrollBar()->sizeHint().height();  // columns 5-17 scroll
    // At most 506 - 56 = 450 pixels, which keeps clear of the bottom row; longer lists scroll.
    height = std::min(height, kGridBottom - kGridPos.y());
    sstSetting->resize(kGridWidth, height);
    sstLine->resize(kLineWidth, height);

    m_firstRow = t.firstRow;
    if (lineTab) {
        setColCaption(1);
        setRowCaption(t.firstRow);
        sstLine->show();
        chkAction_Click();
    } else {
        setColCaption(0);
        setRowCaption(t.firstRow);
    }
    sstSetting->show();
    sstSetting->setUpdatesEnabled(true);
    // The matrix overlaps the grid and has to lie in front to be seen and clicked.
    sstLine->raise();
}

int frmSetting::tabAt(const QPoint& posInPic) const
{
    for (int i = 0; i < kTabCount; ++i) {
        const QPushButton* t = optSetting[static_cast<size_t>(i)];
        // Stacked tabs have the same geometry, so only visibility tells which one was hit.
        if (t->isVisible() && t->geometry().contains(posInPic))
            return i;
    }
    return -1;
}

void frmSetting::tab_ServiceGesture(int index)
{
    // Nothing to do when service mode is on for the whole program, or when the click hit no tab
    // (-1).
    if (gfService || index < 0)
        return;
    const MsgBoxRequest box = plainBox(
        QStringLiteral("サービスモードにしますか？\n※サービスマン以外は操作しないでください。\n　データが壊れることがあります。"),
        MsgIcon::Exclamation, MsgButtons::YesNo, vbNo);
    if (ui().messageBox(box) != vbYes)
        return;
    m_serviceTag[static_cast<size_t>(index)] = true;
    optSetting[static_cast<size_t>(index)]->setChecked(true);
    optSetting_Click(index);
}

// Choosing the current setting ---------------------------------------------

void frmSetting::sstLine_Choose()
{
    QModelIndex cur = sstLine->currentIndex();
    if (!cur.isValid())
        return;
    const int r = cur.row() + 1;
    int k = cur.column() + 1;
    // Only cells marked Normal can be chosen. Any other beeps and sends the selection back to
    // column 1 of the same row.
    if (m_grid.matrixMark(r, k) != CellMark::Normal) {
        ui().beep();
        sstLine->setCurrentIndex(m_lineModel->index(r - 1, 0));
        k = 1;
    }
    setColCaption(k);
    // One matrix row stands for three grid rows and names the first of them: matrix rows 1, 2, 3
    // give grid rows 1, 4, 7.
    setRowCaption(3 * r - 2);
}

void frmSetting::sstSetting_Choose()
{
    const QModelIndex cur = sstSetting->currentIndex();
    if (!cur.isValid())
        return;
    setRowCaption(cur.row() + 1);
    // On the line tab the matrix has the last word: its current cell replaces the row just set.
    // Without a current cell there, the grid's row stands.
    if (selectedTab() == 0)
        sstLine_Choose();
}

// Back, help, print and busy -------------------------------------------------

void frmSetting::cmdBack_Click()
{
    // Keeps a second click from starting the same way out again while saving or a question is
    // under way.
    setEnabled(false);
    const bool roadWithoutOpener = Tag == QLatin1String("frmCard") || Tag == QLatin1String("frmWelcome");
    if (roadWithoutOpener) {
        if (selectedTab() == 0) {
            if (changeMarked()) {
                psbSetAllSettingData();
                setChangeMark(false);
            }
            // The first line settings of an installation may become the defaults.
            cmdSaveMaster_Click();
        }
        // The welcome window and the card screen have gone: back to the menu.
        mobjForm = mainMenu();
    }
    unloadForm();
}

void frmSetting::cmdHelp_Click()
{
    const int tab = selectedTab();
    // Tabs 0 to 3 have topics of their own; tab 4 and no tab at all open the general program
    // topic.
    gsbShowHelp(mainFrame(), tab >= 0 && tab <= 3 ? settingTab(tab).helpTopic : helptopic::Program);
}

void frmSetting::cmdPrint_Click()
{
    // Edits live only in m_grid until saved, so they are written before the print is started.
    if (changeMarked()) {
        psbSetAllSettingData();
        setChangeMark(false);
    }
    const int tab = selectedTab();
    if (tab < 0)
        gsbPrint(printmode::Nothing, 0);
    else
        gsbPrint(static_cast<int16_t>(settingTab(tab).printMode), serviceView(tab) ? 1 : 0);
}

// Locks or frees the screen around a long operation. Busy is switched on before the controls go
// off, and switched off only after they are on again. The final processEvents handles waiting
// events, so other handlers may run before this returns.
void frmSetting::psbSetSettingEnabled(bool fEnabled)
{
    if (!fEnabled)
        ui().setBusy(true);
    if (frmMain* frame = mainFrame())
        frame->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdBack, cmdReset[0], cmdReset[1], chkAction, cmdHelp, cmdPrint, cmdReadMaster,
                                                      cmdSaveMaster, cmdReadFile, sstSetting, sstLine, picSetting})
        w->setEnabled(fEnabled);
    // Kept out of the list above because freeing the screen must not turn this button on when the
    // card screen is not registered.
    cmdReadCard->setEnabled(fEnabled && hasScreen(QStringLiteral("frmCard")));
    for (QGroupBox* f : fraSet)
        f->setEnabled(fEnabled);
    if (fEnabled)
        ui().setBusy(false);
    setEnabled(fEnabled);
    if (frmMain* frame = mainFrame())
        frame->setEnabled(fEnabled);
    ui().processEvents();
}

void frmSetting::msbBackForm(const QString& sFormName, int16_t iInfo)
{
    // The database may have been closed while another screen was in front; the rereading below
    // needs it open.
    if (!gdbData.isOpen())
        gsbOpenDataBase(gdbData, gsAppPath + kWorkDbName);
    if (sFormName == QLatin1String("frmCard")) {
        try {
            gsbGetSettingData();
        } catch (const sql::Error& e) {
            gsbErrorMsg({}, false, Failure{e.code(), e.message()});
        }
        sbReadSettingData();
        lblRow_Change();
    }
    FormBase::msbBackForm(sFormName, iInfo);
}

// Events ----------------------------------------------------------------------

bool frmSetting::eventFilter(QObject* watched, QEvent* ev)
{
    if (!cmdBack)  // still building
        return FormBase::eventFilter(watched, ev);
    const QEvent::Type type = ev->type();
    // Acts on release, because the view has by then moved its current cell on the press. The event
    // is not consumed here and still reaches the grid.
    if (type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease) {
        if (watched == sstLine || watched == sstLine->viewport()) {
            sstLine_Choose();
        } else if (watched == sstSetting || watched == sstSetting->viewport()) {
            sstSetting_Choose();
        }
    }
    if (type == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(ev);
        auto* w = qobject_cast<QWidget*>(watched);
        const bool onTabs = watched == picSetting || (w && w->parentWidget() == picSetting);
        // Needs the right button with exactly Shift and Ctrl; Alt or Meta held as well rules it
        // out. Masking first lets other flags, such as the keypad's, pass.
        if (onTabs && me->button() == Qt::RightButton
            && (me->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                   == (Qt::ShiftModifier | Qt::ControlModifier)) {
            // The position is relative to the widget clicked, while tabAt wants picSetting's: a
            // click at (10, 10) on a tab at (112, 8) becomes (122, 18).
            tab_ServiceGesture(tabAt(w->mapTo(picSetting, me->position().toPoint())));
            return true;
        }
    }
    if (panelKey(watched, ev))
        return true;
    return FormBase::eventFilter(watched, ev);
}

void registerSettingScreen()
{
    registerScreen(QStringLiteral("frmSetting"), [](QWidget* opener, const QVariantList& args) {
        // The one editor open, reused while it lives.
        static ProgramState<QPointer<frmSetting>> open;
        QPointer<frmSetting>& form = *open;
        // The QPointer turns null by itself when the form is destroyed. A form already unloading
        // still exists but is on its way out, so a new one is made.
        if (!form || form->isUnloading())
            form = new frmSetting;
        // The arguments are the setting type and the setting number. A missing one reads as 0,
        // which for the number means no particular row.
        form->msbShowForm(opener, args.value(0).toInt(), args.value(1).toInt());
    });
}

} // namespace mk
