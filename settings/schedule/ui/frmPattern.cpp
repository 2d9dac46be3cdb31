#include "frmPattern.h"

#include "ChartEdit.h"
#include "Database.h"
#include "DayPatternList.h"
#include "DerivedFlags.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "HolidayList.h"
#include "HtmlHelp.h"
#include "MsgBox.h"
#include "PatternButtons.h"
#include "PatternList.h"
#include "SettingState.h"
#include "ShiftJis.h"
#include "TextInput.h"
#include "ScheduleWidgets.h"
#include "TimeChart.h"
#include "UcNumeric.h"
#include "UiPort.h"
#include "Vocabulary.h"
#include "WindowHelpers.h"

#include <QButtonGroup>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

namespace mk {
namespace {

constexpr int kStepRows = daystep::kMaxEntries;
// Step list columns (the grid's 1-5): number, start, end, mode name, mode code.
enum StepCol { colNo = 0, colStart = 1, colEnd = 2, colName = 3, colMode = 4 };

const QString kRead = QStringLiteral("Read");

QString timeText(int minute) { return gfnsFormatTime(minute / 60, minute % 60); }

// "hh:mm" or " h:mm" as minutes: the first two and the last two characters.
int minutesOf(const QString& s)
{
    if (s.size() < 4)
        return 0;
    return s.left(2).trimmed().toInt() * 60 + s.right(2).toInt();
}

} // namespace

frmPattern::frmPattern(QWidget* parent)
    : FormBase(QStringLiteral("frmPattern"), parent)
{
    buildControls();
    formLoad();
}

frmPattern::~frmPattern() = default;

void frmPattern::buildControls()
{
    // Pattern pages, one over the other at the top left.
    const QStringList weekdays{QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
                               QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土")};
    grpPattern = new QButtonGroup(this);
    grpPattern->setExclusive(true);
    for (int i = 0; i < 3; ++i) {
        picPattern[i] = new QWidget(this);
        picPattern[i]->setObjectName(QStringLiteral("picPattern_%1").arg(i));
        picPattern[i]->setGeometry(8, 8, 620, 52);
    }
    auto addPattern = [this](int n, QWidget* page, const QString& text, const QRect& r) {
        QPushButton* b = makeButton(page, QStringLiteral("optPattern_%1").arg(n), text, r);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::TabFocus);
        grpPattern->addButton(b, n);
        connect(b, &QPushButton::clicked, this, [this, n] { optPattern_Click(n); });
        optPattern[static_cast<size_t>(n)] = b;
    };
    addPattern(0, picPattern[0], QStringLiteral("停止"), {0, 0, 0, 0});
    optPattern[0]->hide();
    for (int n = 1; n <= 7; ++n)
        addPattern(n, picPattern[0], weekdays[n - 1], {(n - 1) * 62, 4, 56, 44});
    addPattern(8, picPattern[1], QStringLiteral("祝日"), {0, 4, 56, 44});
    cmdSyukujitu = makeButton(picPattern[1], QStringLiteral("cmdSyukujitu"), QStringLiteral("祝日の編集"), {72, 10, 110, 32});
    chkFurikae = new QCheckBox(QStringLiteral("振替休日も祝日に従う"), picPattern[1]);
    chkFurikae->setObjectName(QStringLiteral("chkFurikae"));
    chkFurikae->setGeometry(200, 14, 220, 24);
    chkSyukujitu = new QCheckBox(QStringLiteral("祝日を使用する"), picPattern[1]);
    chkSyukujitu->setObjectName(QStringLiteral("chkSyukujitu"));
    chkSyukujitu->setGeometry(430, 14, 160, 24);
    chkSyukujitu->hide();
    updChangeYear = new QScrollBar(Qt::Vertical, picPattern[2]);
    updChangeYear->setObjectName(QStringLiteral("updChangeYear"));
    updChangeYear->setGeometry(0, 4, 18, 44);
    updChangeYear->setRange(0, 1);
    updChangeYear->setPageStep(1);
    updChangeYear->setInvertedAppearance(true);  // up: A-K (1), down: L-V (0)
    updChangeYear->setInvertedControls(true);
    updChangeYear->setValue(1);
    updChangeYear->setToolTip(QStringLiteral("A～K と L～V を切り替えます。"));
    for (int n = 9; n <= 30; ++n) {
        const int col = (n - 9) % 11;
        addPattern(n, picPattern[2], QString(QChar(u'A' + (n - 9))), {24 + col * 52, 4, 48, 44});
    }

    picPatternType = new QWidget(this);
    picPatternType->setObjectName(QStringLiteral("picPatternType"));
    picPatternType->setGeometry(612, 8, 240, 52);
    const QStringList types{QStringLiteral("曜日"), QStringLiteral("祝日"), QStringLiteral("特定日")};
    auto* grpType = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        optPatternType[i] = makeButton(picPatternType, QStringLiteral("optPatternType_%1").arg(i),
                                       types[i] + QStringLiteral("\nスケジュール"), {i * 80, 0, 78, 52});
        optPatternType[i]->setCheckable(true);
        grpType->addButton(optPatternType[i], i);
        connect(optPatternType[i], &QPushButton::clicked, this, [this, i] { optPatternType_Click(i); });
    }

    lblPattern = makeLabel(this, QStringLiteral("lblPattern"), {}, {10, 64, 350, 26});
    QFont big = lblPattern->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    lblPattern->setFont(big);
    lblComment = makeLabel(this, QStringLiteral("lblComment"), QStringLiteral("コメント"), {300, 66, 60, 22});
    txtComment = new QLineEdit(this);
    txtComment->setObjectName(QStringLiteral("txtComment"));
    txtComment->setGeometry(362, 64, 160, 24);
    txtComment->setToolTip(QStringLiteral("コメントを入力してください。"));

    // Chart at (480, 1440) twips, 2055 x 7335 twips.
    picTimeChart = new TimeChart(this);
    picTimeChart->setObjectName(QStringLiteral("picTimeChart"));
    picTimeChart->setGeometry(32, 96, 137, 489);
    picTimeChart->setCursor(Qt::CrossCursor);

    makeLabel(this, QStringLiteral("lblStep"), QStringLiteral("詳細表示"), {186, 96, 120, 20});
    sstDayStep = makeGrid(this, QStringLiteral("sstDayStep"), kStepRows,
                          {QStringLiteral("No"), QStringLiteral("開始"), QStringLiteral("終了"),
                           QStringLiteral("応答モード"), QStringLiteral("コード")});
    sstDayStep->setGeometry(186, 116, 330, 392);
    sstDayStep->setToolTip(QStringLiteral("登録する番号を選択してください。"));
    sstDayStep->setColumnWidth(colNo, 34);
    sstDayStep->setColumnWidth(colStart, 56);
    sstDayStep->setColumnWidth(colEnd, 56);
    sstDayStep->setColumnWidth(colName, 178);
    sstDayStep->setColumnWidth(colMode, 44);
    sstDayStep->verticalHeader()->setDefaultSectionSize(24);
    for (int r = 0; r < kStepRows; ++r) {
        sstDayStep->setRowHeight(r, 24);
        sstDayStep->item(r, colNo)->setText(QString::number(r + 1));
        sstDayStep->item(r, colNo)->setTextAlignment(Qt::AlignCenter);
        sstDayStep->item(r, colStart)->setTextAlignment(Qt::AlignCenter);
        sstDayStep->item(r, colEnd)->setTextAlignment(Qt::AlignCenter);
    }
    sstDayStep->setSelectionMode(QAbstractItemView::NoSelection);

    // Legend of the answer-mode colours.
    for (int i = 0; i < 5; ++i)
        lblAnsMode[i] = makeLegendLabel(this, i, {186 + (i % 3) * 110, 514 + (i / 3) * 26, 104, 22});

    // Entry area.
    makeLabel(this, QStringLiteral("lblSet"), QStringLiteral("登録"), {534, 96, 80, 20});
    makeLabel(this, QStringLiteral("lblStart"), QStringLiteral("開始時刻"), {534, 122, 70, 24});
    makeLabel(this, QStringLiteral("lblEnd"), QStringLiteral("終了時刻"), {534, 152, 70, 24});
    for (int i = 0; i < 2; ++i) {
        const int y = 122 + i * 30;
        unmHour[i] = new UcNumeric(this);
        unmHour[i]->setObjectName(QStringLiteral("unmHour_%1").arg(i));
        unmHour[i]->setGeometry(610, y, 56, 24);
        unmHour[i]->setMin(0);
        unmHour[i]->setMax(i == 0 ? 23 : 24);
        unmHour[i]->setWrap(true);
        unmMinute[i] = new UcNumeric(this);
        unmMinute[i]->setObjectName(QStringLiteral("unmMinute_%1").arg(i));
        unmMinute[i]->setGeometry(684, y, 56, 24);
        unmMinute[i]->setMin(0);
        unmMinute[i]->setMax(59);
        unmMinute[i]->setWrap(true);
        const QString tip = i == 0 ? QStringLiteral("開始時刻を入力してください。") : QStringLiteral("終了時刻を入力してください。");
        unmHour[i]->setToolText(tip);
        unmMinute[i]->setToolText(tip);
        makeLabel(this, QStringLiteral("lblColon_%1").arg(i), QStringLiteral(":"), {670, y, 10, 24});
        connect(unmHour[i], &UcNumeric::Change, this, [this, i] { unm_Change(i); });
        connect(unmMinute[i], &UcNumeric::Change, this, [this, i] { unm_Change(i); });
        unmHour[i]->setValue(0);
        unmMinute[i]->setValue(0);
    }
    makeLabel(this, QStringLiteral("lblAnsModeT"), QStringLiteral("応答モード"), {534, 186, 74, 24});
    cboAnsMode = new QComboBox(this);
    cboAnsMode->setObjectName(QStringLiteral("cboAnsMode"));
    cboAnsMode->setGeometry(610, 186, 150, 26);
    cboAnsMode->setToolTip(QStringLiteral("応答モードを選択してください。"));
    connect(cboAnsMode, &QComboBox::activated, this, [this](int i) { cboAnsMode_Click(i); });

    const QRect fra(534, 218, 316, 250);
    fraAnsMode[1] = new QGroupBox(QStringLiteral("選択転送"), this);
    fraAnsMode[3] = new QGroupBox(QStringLiteral("転送専用"), this);
    fraAnsMode[4] = new QGroupBox(QStringLiteral("応答専用"), this);
    for (int i : {1, 3, 4}) {
        fraAnsMode[i]->setObjectName(QStringLiteral("fraAnsMode_%1").arg(i));
        fraAnsMode[i]->setGeometry(fra);
        fraAnsMode[i]->hide();
    }
    sstAnsTrans = makeGrid(fraAnsMode[1], QStringLiteral("sstAnsTrans"), 5,
                           {QStringLiteral("No"), QStringLiteral("内容"), QStringLiteral("ガイダンス")});
    sstAnsTrans->setToolTip(QStringLiteral("登録するパターンを選択してください。"));
    sstTransOnly = makeGrid(fraAnsMode[3], QStringLiteral("sstTransOnly"), 5, {QStringLiteral("No"), QStringLiteral("転送先")});
    sstTransOnly->setToolTip(QStringLiteral("登録する転送先を選択してください。"));
    sstMessage = makeGrid(fraAnsMode[4], QStringLiteral("sstMessage"), 9,
                          {QStringLiteral("No"), QStringLiteral("メッセージ"), QStringLiteral("使用"), QStringLiteral("内容")});
    sstMessage->setToolTip(QStringLiteral("登録するメッセージを選択してください。"));
    for (QTableWidget* g : {sstAnsTrans, sstTransOnly, sstMessage}) {
        g->setGeometry(8, 22, fra.width() - 16, fra.height() - 30);
        g->setColumnWidth(0, 40);
        g->setColumnWidth(1, g == sstMessage ? 200 : fra.width() - 16 - 44);
        g->viewport()->installEventFilter(this);
        g->installEventFilter(this);
    }
    sstMessage->setColumnWidth(2, 40);
    for (int r = 0; r < 5; ++r) {
        sstAnsTrans->setRowHeight(r, 38);
        sstTransOnly->setRowHeight(r, 38);
    }
    for (int r = 0; r < 9; ++r)
        sstMessage->setRowHeight(r, 23);

    fraMsgComment = new QGroupBox(QStringLiteral("メッセージ内容"), this);
    fraMsgComment->setObjectName(QStringLiteral("fraMsgComment"));
    fraMsgComment->setGeometry(534, 472, 316, 86);
    fraMsgComment->hide();
    txtMsgComment = new QPlainTextEdit(fraMsgComment);
    txtMsgComment->setObjectName(QStringLiteral("txtMsgComment"));
    txtMsgComment->setGeometry(8, 22, 300, 56);
    txtMsgComment->setReadOnly(true);
    txtMsgComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette grey = txtMsgComment->palette();
    grey.setColor(QPalette::Text, QColor(0x80, 0x80, 0x80));
    txtMsgComment->setPalette(grey);

    cmdSet = makeButton(this, QStringLiteral("cmdSet"), QStringLiteral("登録"), {766, 122, 84, 54});
    cmdSet->setToolTip(QStringLiteral("入力内容を登録します。"));
    cmdPrint = makeButton(this, QStringLiteral("cmdPrint"), QStringLiteral("印刷"), {570, 580, 90, 34});
    cmdHelp = makeButton(this, QStringLiteral("cmdHelp"), QStringLiteral("ヘルプ"), {665, 580, 90, 34});
    cmdBack = makeButton(this, QStringLiteral("cmdBack"), QStringLiteral("戻る"), {760, 580, 90, 34});

    // The floating time label over the chart.
    picTime = makeTipLabel(this, QStringLiteral("picTime"));
    picTime->resize(30, 17);
    picTime->setMargin(0);
    picTime->setIndent(1);
    picTime->setMouseTracking(true);
    picTime->installEventFilter(this);

    lblPatternNo = makeLabel(this, QStringLiteral("lblPatternNo"), QStringLiteral("0"), {330, 92, 40, 20});
    lblStepNo = makeLabel(this, QStringLiteral("lblStepNo"), QStringLiteral("0"), {374, 92, 40, 20});
    lblStepMode = makeLabel(this, QStringLiteral("lblStepMode"), QStringLiteral("0"), {418, 92, 40, 20});

    connect(grpType, &QButtonGroup::idClicked, this, [](int) {});
    connect(updChangeYear, &QScrollBar::valueChanged, this, [this] { updChangeYear_Change(); });
    connect(cmdSyukujitu, &QPushButton::clicked, this, [this] {
        setEnabled(false);
        openScreen(QStringLiteral("frmSyukujitu"), this);
        setEnabled(true);
    });
    connect(chkFurikae, &QCheckBox::clicked, this, [this] { chkFurikae_Click(); });
    connect(chkSyukujitu, &QCheckBox::clicked, this, [this] { chkSyukujitu_Click(); });
    connect(txtComment, &QLineEdit::textEdited, this, [this] { txtComment_Edited(); });
    txtComment->installEventFilter(this);
    connect(cmdSet, &QPushButton::clicked, this, [this] { cmdSet_Click(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { unloadForm(); });
    sstDayStep->viewport()->installEventFilter(this);
    sstDayStep->installEventFilter(this);
    connect(picTimeChart, &TimeChart::pressed, this, &frmPattern::chart_Pressed);
    connect(picTimeChart, &TimeChart::moved, this, &frmPattern::chart_Moved);
    connect(picTimeChart, &TimeChart::released, this, &frmPattern::chart_Released);
    connect(picTimeChart, &TimeChart::doubleClicked, this, [this] { mfDblClick = true; });
    for (UcNumeric* u : {unmHour[0], unmHour[1], unmMinute[0], unmMinute[1]})
        u->textBox()->installEventFilter(this);
    cboAnsMode->installEventFilter(this);
    setMouseTracking(true);
    installEventFilter(this);
    cmdSyukujitu->setEnabled(hasScreen(QStringLiteral("frmSyukujitu")));
}

void frmPattern::formLoad()
{
    // Sized so that 戻る ends 120 twips from the right and bottom edges.
    setFixedSize(cmdBack->geometry().right() + 1 + 8, cmdBack->geometry().bottom() + 1 + 8);
    gsbOpenDataBase(gdbData, gsAppPath + kWorkDbName);

    cboAnsMode->addItems(ansmode::comboItems());
    mfChanged = false;

    recompute::patternEditorLoad();
    psbReadAnsModeData();
    psbReadSyukujituSetting();

    for (QLabel* l : {lblPatternNo, lblStepNo, lblStepMode}) {
        l->setVisible(gfDebug);
        l->setFrameShape(QFrame::Box);
    }
    picPatternType->setVisible(gfDebug);
    for (int i = 1; i <= 2; ++i)
        picPattern[i]->hide();
    for (int n = 20; n <= 30; ++n)
        optPattern[static_cast<size_t>(n)]->hide();
}

int frmPattern::patternNo() const { return lblPatternNo->text().toInt(); }
int frmPattern::stepNo() const { return lblStepNo->text().toInt(); }
int frmPattern::stepMode() const { return lblStepMode->text().toInt(); }

void frmPattern::msbShowForm(QWidget* objForm, int iPatternNo, const QString&)
{
    beginShow(objForm);
    frameWindow()->move(0, 0);  // top left of the frame
    if (iPatternNo <= 0 || iPatternNo > 30) {
        ui().beep();
        unloadForm();
        return;
    }
    int page;
    QString caption;
    if (iPatternNo <= 7) {
        page = 0;
        caption = QStringLiteral("曜日スケジュールの編集");
    } else if (iPatternNo == 8) {
        page = 1;
        caption = QStringLiteral("祝日スケジュールの編集");
    } else {
        page = 2;
        caption = QStringLiteral("特定日スケジュールの編集");
    }
    if (gfShowNumber)
        caption = QStringLiteral("11-%1.").arg(page + 1) + caption;
    setCaption(caption);
    optPatternType[page]->setChecked(true);
    optPatternType_Click(page);

    setLabel(lblPatternNo, 0);
    setLabel(lblPatternNo, iPatternNo);

    endShow(cmdBack);
    ui().processEvents();
    gsbSetFocusNum(unmHour[0]);
}

void frmPattern::setLabel(QLabel* lbl, int value)
{
    const QString text = QString::number(value);
    if (lbl->text() == text)
        return;
    lbl->setText(text);
    if (lbl == lblPatternNo)
        lblPatternNo_Change();
    else if (lbl == lblStepNo)
        lblStepNo_Change();
    else if (lbl == lblStepMode)
        lblStepMode_Change();
}

void frmPattern::optPatternType_Click(int i)
{
    for (QWidget* p : picPattern)
        p->hide();
    cmdSyukujitu->hide();
    lblComment->hide();
    txtComment->hide();
    picPattern[static_cast<size_t>(i)]->show();
    if (i == 0) {
        setLabel(lblPatternNo, 1);
    } else if (i == 1) {
        cmdSyukujitu->show();
        setLabel(lblPatternNo, 8);
    } else {
        lblComment->show();
        txtComment->show();
        setLabel(lblPatternNo, updChangeYear->value() == 1 ? 9 : 20);
    }
    setLabel(lblStepMode, ansmode::firstEnabledMode());
}

void frmPattern::updChangeYear_Change()
{
    saveComment();
    const bool first = updChangeYear->value() == 1;
    for (int n = 9; n <= 30; ++n)
        optPattern[static_cast<size_t>(n)]->setVisible(first == (n < 20));
    setLabel(lblPatternNo, first ? 9 : 20);
}

void frmPattern::optPattern_Click(int n) { setLabel(lblPatternNo, n); }

void frmPattern::lblPatternNo_Change()
{
    const int n = patternNo();
    if (n <= 0 || n > 30)
        return;
    QPushButton* b = optPattern[static_cast<size_t>(n)];
    b->setChecked(true);
    if (n >= 9 && b->isHidden()) {
        updChangeYear->setValue(n < 20 ? 1 : 0);
        // The page switch selected its first pattern, which may be n itself:
        // load n afresh either way.
        b->setChecked(true);
        setLabel(lblPatternNo, 0);
        optPattern_Click(n);
        return;
    }
    psbSetEnabled(false);
    recompute::patternEditorShow();
    psbReadDayPatternData();
    psbReadDayStepData(n);
    gsbDrawDayStep(picTimeChart, n);

    setLabel(lblStepNo, 0);
    setEnd(0);
    setStart(0);
    hideTimeLabel();

    lblPattern->setText(b->property("Tag").toString());
    if (n >= 9) {
        txtComment->setText(b->toolTip());
        m_commentTag.clear();
    }
    psbSetEnabled(true);
    gsbSetFocusNum(unmHour[0]);
}

void frmPattern::psbReadDayPatternData()
{
    for (const PatternState& p : readPatternStates(1, 30)) {
        QPushButton* b = optPattern[static_cast<size_t>(p.no)];
        b->setToolTip(p.no <= 8 ? p.name : p.comment);
        b->setProperty("Tag", p.name);
        paintPatternButton(b, patternButtonColour(p));
    }
}

void frmPattern::psbReadDayStepData(int iPatternNo)
{
    m_segments = daystep::segmentsOf(daystep::readChangePoints(iPatternNo));
    sstDayStep->setUpdatesEnabled(false);
    for (int r = 0; r < kStepRows; ++r)
        for (int c = colStart; c <= colMode; ++c)
            setCell(sstDayStep, r, c, {});
    sstDayStep->setColumnHidden(colMode, !gfDebug);
    sstDayStep->setColumnWidth(colName, gfDebug ? 134 : 178);
    for (size_t i = 0; i < m_segments.size() && i < static_cast<size_t>(kStepRows); ++i) {
        const daystep::Segment& s = m_segments[i];
        const int r = static_cast<int>(i);
        setCell(sstDayStep, r, colStart, timeText(s.start));
        setCell(sstDayStep, r, colEnd, timeText(s.end));
        setCell(sstDayStep, r, colName, gfnsGetStepModeName(s.mode, true),
                daystep::segmentMarked(s.mode, mfValidMode) ? daystep::kInvalidColour : colour::White);
        setCell(sstDayStep, r, colMode, QString::number(s.mode));
    }
    sstDayStep->setUpdatesEnabled(true);
}

void frmPattern::psbReadSyukujituSetting()
{
    const holiday::Settings h = holiday::readSettings();
    // Showing the stored state is no user choice: the click handlers, which
    // store a choice, do not run here.
    const QSignalBlocker b1(chkSyukujitu);
    const QSignalBlocker b2(chkFurikae);
    chkSyukujitu->setChecked(h.syukujitu != 255);
    chkFurikae->setChecked(h.monday != 255);
}

void frmPattern::psbSetEnabled(bool f)
{
    QWidget* frame = frameWindow()->window();
    if (frame != frameWindow())
        frame->setEnabled(false);
    if (!f)
        ui().setBusy(true);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdBack, cmdHelp, cmdPrint, sstDayStep, picTimeChart, picPattern[0],
                                                      picPattern[1], picPattern[2], unmHour[0], unmHour[1], unmMinute[0],
                                                      sstMessage, cmdSet})
        w->setEnabled(f);
    unmMinute[1]->setEnabled(f && unmHour[1]->Value() != 24);
    if (f)
        ui().setBusy(false);
    setEnabled(f);
    if (frame != frameWindow())
        frame->setEnabled(f);
    ui().processEvents();
}

// Answer-mode chooser ---------------------------------------------------------

void frmPattern::psbReadAnsModeData()
{
    m_lists = ansmode::psbReadAnsModeData();
    mfValidMode = m_lists.valid;
    auto fill = [](QTableWidget* g, const std::vector<ansmode::ListRow>& rows) {
        g->setUpdatesEnabled(false);
        for (int r = 0; r < g->rowCount(); ++r) {
            const ansmode::ListRow row = r < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(r)] : ansmode::ListRow{};
            const QString cols[] = {row.col1, row.col2, row.col3, row.col4};
            for (int c = 0; c < g->columnCount(); ++c)
                setCell(g, r, c, cols[c]);
        }
        g->setUpdatesEnabled(true);
    };
    fill(sstAnsTrans, m_lists.groups);
    fill(sstTransOnly, m_lists.transOnly);
    fill(sstMessage, m_lists.messages);
    sstAnsTrans->setColumnHidden(2, !gfDebug);
    sstMessage->setColumnHidden(3, !gfDebug);
}

void frmPattern::cboAnsMode_Click(int index)
{
    const ansmode::ComboClick c = ansmode::comboClick(index, m_comboTag == kRead);
    if (c.refused) {
        if (m_comboTag == kRead)
            ui().beep();
        else
            gfniMsgBox(109, ansmode::kindText(index));
        cboAnsMode->setCurrentIndex(0);
    }
    if (c.setsMode)
        setLabel(lblStepMode, c.stepMode);
    m_comboTag = QString::number(cboAnsMode->currentIndex());
}

void frmPattern::ansList_Chosen(QTableWidget* sst)
{
    const int row = sst->currentRow();
    if (row < 0)
        return;
    const ansmode::Frame f = sst == sstAnsTrans ? ansmode::Frame::Selection
                             : sst == sstTransOnly ? ansmode::Frame::TransOnly
                                                   : ansmode::Frame::Message;
    setLabel(lblStepMode, ansmode::modeOfRow(f, row + 1));
}

void frmPattern::lblStepMode_Change()
{
    for (int i : {1, 3, 4})
        fraAnsMode[static_cast<size_t>(i)]->hide();
    fraMsgComment->hide();
    m_comboTag = kRead;
    const int m = stepMode();
    const ansmode::ModeView v = ansmode::viewOf(m);
    if (v.refused) {
        ui().beep();
        cboAnsMode->setCurrentIndex(0);
        m_comboTag.clear();
        setLabel(lblStepMode, 0);
        return;
    }
    if (v.comboIndex >= 0)
        cboAnsMode->setCurrentIndex(v.comboIndex);
    QTableWidget* list = nullptr;
    int frame = 0;
    QString comment;
    switch (v.frame) {
    case ansmode::Frame::Selection:
        list = sstAnsTrans;
        frame = 1;
        comment = sstAnsTrans->item(v.row - 1, 2)->text();
        break;
    case ansmode::Frame::TransOnly:
        list = sstTransOnly;
        frame = 3;
        break;
    case ansmode::Frame::Message:
        list = sstMessage;
        frame = 4;
        comment = sstMessage->item(v.row - 1, 3)->text();
        break;
    default: break;
    }
    if (list) {
        fraAnsMode[static_cast<size_t>(frame)]->show();
        list->selectRow(v.row - 1);
        list->setCurrentCell(v.row - 1, 0);
    }
    if (v.showComment) {
        txtMsgComment->setPlainText(comment);
        fraMsgComment->show();
    }
    m_comboTag.clear();
}

// Step list and entries -------------------------------------------------------

void frmPattern::sstDayStep_Chosen()
{
    const int row = sstDayStep->currentRow();
    if (row >= 0 && !sstDayStep->item(row, colStart)->text().isEmpty()) {
        m_listSelectable = true;
        sstDayStep->setSelectionMode(QAbstractItemView::SingleSelection);
        setLabel(lblStepNo, row + 1);
    } else {
        setLabel(lblStepNo, 0);
    }
}

void frmPattern::lblStepNo_Change()
{
    const int k = stepNo();
    if (k == 0) {
        m_listSelectable = false;
        sstDayStep->clearSelection();
        sstDayStep->setSelectionMode(QAbstractItemView::NoSelection);
        gsbSetFocusNum(unmHour[0]);
        return;
    }
    loadStepRow(k);
}

void frmPattern::loadStepRow(int k)
{
    m_listSelectable = true;
    sstDayStep->setSelectionMode(QAbstractItemView::SingleSelection);
    sstDayStep->setCurrentCell(k - 1, colStart);
    sstDayStep->selectRow(k - 1);
    const QString start = sstDayStep->item(k - 1, colStart)->text();
    if (!start.isEmpty()) {
        setStart(minutesOf(start));
        setEnd(minutesOf(sstDayStep->item(k - 1, colEnd)->text()));
        setLabel(lblStepMode, sstDayStep->item(k - 1, colMode)->text().toInt());
    }
    gsbSetFocusNum(unmHour[0]);
}

void frmPattern::setStart(int minute)
{
    unmHour[0]->setValue(minute / 60);
    unmMinute[0]->setValue(minute % 60);
}

void frmPattern::setEnd(int minute)
{
    unmHour[1]->setValue(minute / 60);
    unmMinute[1]->setValue(minute % 60);
}

int frmPattern::startMin() const { return unmHour[0]->Value() * 60 + unmMinute[0]->Value(); }
int frmPattern::endMin() const { return unmHour[1]->Value() * 60 + unmMinute[1]->Value(); }

void frmPattern::unm_Change(int index)
{
    if (index == 1) {
        const bool dayEnd = unmHour[1]->Value() == 24;
        if (dayEnd && unmMinute[1]->Value() != 0)
            unmMinute[1]->setValue(0);
        unmMinute[1]->setEnabled(!dayEnd && unmHour[1]->isEnabled());
    }
    psbShowTimeSet();
}

void frmPattern::psbShowTimeSet() { picTimeChart->showTimeSet(chartedit::timeSetRect(picTimeChart->measures(), startMin(), endMin())); }

void frmPattern::cmdSet_Click()
{
    setEnabled(false);
    DayStepData d;
    d.PatternNo = static_cast<int16_t>(patternNo());
    d.StartMin = static_cast<int16_t>(startMin());
    d.EndMin = static_cast<int16_t>(endMin());
    d.StepMode = static_cast<int16_t>(stepMode());
    if (d.EndMin <= d.StartMin) {
        gfniMsgBox(110);
    } else {
        const int row = sstDayStep->currentRow();
        if (m_listSelectable && row >= 0 && !sstDayStep->item(row, colStart)->text().isEmpty()) {
            d.OldStartMin = static_cast<int16_t>(minutesOf(sstDayStep->item(row, colStart)->text()));
            d.OldEndMin = static_cast<int16_t>(minutesOf(sstDayStep->item(row, colEnd)->text()));
            d.OldStepMode = static_cast<int16_t>(sstDayStep->item(row, colMode)->text().toInt());
        }
        if (pfnfSetDayStepData(d)) {
            mfChanged = true;
            gsbDrawDayStep(picTimeChart, d.PatternNo);
            recompute::patternEditorStore();
            psbReadAnsModeData();
            psbReadDayStepData(d.PatternNo);  // after the lists: the marks follow the new validity
            picTimeChart->showTimeSet(std::nullopt);
            if (d.EndMin >= daystep::kDayEnd) {
                setEnd(0);
                setStart(0);
            } else {
                setStart(d.EndMin);
            }
            setLabel(lblStepNo, 0);
        }
    }
    setEnabled(true);
    gsbSetFocusNum(unmHour[0]);
}

// Chart mouse -----------------------------------------------------------------

void frmPattern::chart_Pressed(Qt::MouseButton button, double x, double y)
{
    if (button != Qt::LeftButton)
        return;
    const int m = chartedit::pfniGetChartMinute(picTimeChart->measures(), x, y);
    const chartedit::Press p = chartedit::press(m, startMin(), endMin(), picTimeChart->timeSetShown());
    miDragMode = p.dragMode;
    if (p.ordinaryCursor)
        picTimeChart->setCursor(Qt::CrossCursor);
    if (p.times.start) {
        if (p.times.startFirst) {
            setStart(*p.times.start);
            setEnd(*p.times.end);
        } else {
            setEnd(*p.times.end);
            setStart(*p.times.start);
        }
    }
    if (p.clearStepNo)
        setLabel(lblStepNo, 0);
}

void frmPattern::chart_Moved(Qt::MouseButtons buttons, double x, double y)
{
    const int m = chartedit::pfniGetChartMinute(picTimeChart->measures(), x, y);
    const int p = chartedit::snap(m);
    const QString text = timeText(p);
    if (picTime->property("Tag").toString() != text) {
        const QPointF px = picTimeChart->toPixels(x, y);
        picTime->setText(text);
        picTime->adjustSize();
        picTime->move(qRound(px.x()) + picTimeChart->x(), qRound(px.y() + picTimeChart->y() - 1.5 * picTime->height()));
        picTime->raise();
        picTime->setProperty("Tag", text);
        picTime->show();
    }
    if (buttons == Qt::LeftButton) {
        const chartedit::TimeChange c = chartedit::drag(miDragMode, m, startMin(), endMin());
        if (c.start)
            setStart(*c.start);
        if (c.end)
            setEnd(*c.end);
    } else {
        const bool edge = chartedit::edgeCursor(m, startMin(), endMin(), picTimeChart->timeSetShown());
        picTimeChart->setCursor(edge ? Qt::SizeVerCursor : Qt::CrossCursor);
    }
}

void frmPattern::chart_Released(Qt::MouseButton button, double x, double y)
{
    if (mfDblClick && button == Qt::LeftButton) {
        const int m = chartedit::pfniGetChartMinute(picTimeChart->measures(), x, y);
        std::vector<daystep::Segment> rows;
        for (int r = 0; r < kStepRows && !sstDayStep->item(r, colStart)->text().isEmpty(); ++r)
            rows.push_back({minutesOf(sstDayStep->item(r, colStart)->text()),
                            minutesOf(sstDayStep->item(r, colEnd)->text()), 0});
        const int i = chartedit::rowAtMinute(rows, m);
        if (i > 0) {
            m_listSelectable = true;
            sstDayStep->setSelectionMode(QAbstractItemView::SingleSelection);
            if (stepNo() != i)
                setLabel(lblStepNo, i);
            else
                loadStepRow(i);
            gsbSetFocusNum(unmHour[0]);
        }
    }
    mfDblClick = false;
    hideTimeLabel();
}

void frmPattern::hideTimeLabel()
{
    picTime->hide();
    picTime->setProperty("Tag", QString());
}

// Comment and holiday boxes -----------------------------------------------------

void frmPattern::txtComment_Edited()
{
    m_commentTag = QStringLiteral("1");
    const QString text = txtComment->text();
    if (gfniLenB(text) > 20) {
        const int caret = txtComment->cursorPosition();
        const QString cut = gfnsLeftB(text, 20);
        ui().beep();
        txtComment->setText(cut);
        txtComment->setCursorPosition(std::min(caret, static_cast<int>(cut.size())));
    }
}

void frmPattern::saveComment()
{
    const int n = patternNo();
    if (n < 9 || n > 30 || m_commentTag.isEmpty())
        return;
    QString text = txtComment->text();
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    if (pfnfSetPatternComment(n, text)) {
        mfChanged = true;
        optPattern[static_cast<size_t>(n)]->setToolTip(text);
    }
    m_commentTag.clear();
}

void frmPattern::chkFurikae_Click() { gsbSetSyukujituUse(true, chkFurikae->isChecked() ? 8 : 255); }

void frmPattern::chkSyukujitu_Click()
{
    if (m_inSyukujitu)
        return;
    m_inSyukujitu = true;
    const bool on = chkSyukujitu->isChecked();
    if (!on && gfniMsgBox(8) == vbNo) {
        chkSyukujitu->setChecked(true);
        m_inSyukujitu = false;
        return;
    }
    picTimeChart->showTimeSet(std::nullopt);
    hideTimeLabel();
    for (QWidget* w : std::initializer_list<QWidget*>{sstDayStep, cmdSyukujitu, unmHour[0], unmHour[1], unmMinute[0],
                                                      unmMinute[1], sstMessage, picTimeChart, cmdSet, chkFurikae,
                                                      lblPattern})
        w->setEnabled(on);
    gsbSetSyukujituUse(on, 0);
    m_inSyukujitu = false;
}

void frmPattern::cmdPrint_Click()
{
    gsbSetPatternStatus();
    const int n = patternNo();
    gsbPrint(static_cast<int16_t>(n <= 7 ? 23 : n == 8 ? 24 : 25), n);
}

void frmPattern::cmdHelp_Click()
{
    const int n = patternNo();
    gsbShowHelp(window(), n <= 7 ? 5 : n == 8 ? 6 : 8);
}

// Keys and focus --------------------------------------------------------------

void frmPattern::enterKey(QWidget* f)
{
    auto isIn = [f](QWidget* w) { return f == w || w->isAncestorOf(f); };
    QTableWidget* shown = nullptr;
    if (fraAnsMode[1]->isVisible())
        shown = sstAnsTrans;
    else if (fraAnsMode[3]->isVisible())
        shown = sstTransOnly;
    else if (fraAnsMode[4]->isVisible())
        shown = sstMessage;
    if (isIn(txtComment))
        gsbSetFocusNum(unmHour[0]);
    else if (isIn(unmHour[0]))
        gsbSetFocusNum(unmMinute[0]);
    else if (isIn(unmMinute[0]))
        gsbSetFocusNum(unmHour[1]);
    else if (isIn(unmHour[1]))
        unmHour[1]->Value() == 24 ? gsbSetFocus(cboAnsMode) : gsbSetFocusNum(unmMinute[1]);
    else if (isIn(unmMinute[1]))
        gsbSetFocus(cboAnsMode);
    else if (isIn(cboAnsMode))
        gsbSetFocus(shown ? static_cast<QWidget*>(shown) : cmdSet);
    else if (isIn(sstAnsTrans) || isIn(sstTransOnly) || isIn(sstMessage))
        gsbSetFocus(cmdSet);
}

bool frmPattern::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(ev);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (auto* w = qobject_cast<QWidget*>(obj))
                enterKey(w);
            return true;
        }
    }
    auto released = [ev] { return ev->type() == QEvent::MouseButtonRelease || ev->type() == QEvent::KeyRelease; };
    if (released()) {
        if (obj == sstDayStep || obj == sstDayStep->viewport())
            sstDayStep_Chosen();
        for (QTableWidget* g : {sstAnsTrans, sstTransOnly, sstMessage})
            if (obj == g || obj == g->viewport())
                ansList_Chosen(g);
    }
    if (obj == txtComment) {
        if (ev->type() == QEvent::FocusIn)
            QTimer::singleShot(0, txtComment, &QLineEdit::selectAll);
        else if (ev->type() == QEvent::FocusOut)
            saveComment();
    }
    if ((obj == picTime || obj == this) && ev->type() == QEvent::MouseMove)
        hideTimeLabel();
    return FormBase::eventFilter(obj, ev);
}

} // namespace mk
