// The day-pattern editor's controls: places, captions, tips and wiring.
#include "schedule/ui/frmPattern.h"

#include "schedule/ChartEdit.h"
#include "store/Database.h"
#include "store/DerivedFlags.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "store/MsgBox.h"
#include "schedule/PatternButtons.h"
#include "store/ui/PatternList.h"
#include "store/SettingState.h"
#include "store/TextInput.h"
#include "schedule/ui/ScheduleWidgets.h"
#include "schedule/ui/TimeChart.h"
#include "store/ui/UcNumeric.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"
#include "store/ui/WindowHelpers.h"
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

void frmPattern::buildControls()
{
    // Pattern pages, one over the other at the top left.
    const QStringList weekdays{QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
                               QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土")};
    // One exclusive group spans the three pages and uses the pattern number as id, so checking a
    // button on one page clears the one checked on another.
    grpPattern = new QButtonGroup(this);
    grpPattern->setExclusive(true);
    for (int i = 0; i < 3; ++i) {
        picPattern[i] = new QWidget(this);
        picPattern[i]->setObjectName(QStringLiteral("picPattern_%1").arg(i));
        picPattern[i]->setGeometry(8, 8, 620, 52);
    }
    auto addPattern = [this](int n, QWidget* page, const QString& text, const QRect& r) {
        // The number n is object name, group id, array index and click argument at once. These
        // have to stay equal, because the group and optPattern are both addressed by pattern
        // number.
        QPushButton* b = makeButton(page, QStringLiteral("optPattern_%1").arg(n), text, r);
        b->setCheckable(true);
        // With TabFocus a click does not take the keyboard away from the field that has it.
        b->setFocusPolicy(Qt::TabFocus);
        grpPattern->addButton(b, n);
        connect(b, &QPushButton::clicked, this, [this, n] { optPattern_Click(n); });
        optPattern[static_cast<size_t>(n)] = b;
    };
    // Pattern 0 has a button without size that is then hidden. It can be checked in the group like
    // the others, which leaves no visible button pressed.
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
    // The scroll bar serves as a two-way switch between the letter rows, so its range is just 0
    // and 1.
    updChangeYear->setObjectName(QStringLiteral("updChangeYear"));
    updChangeYear->setGeometry(0, 4, 18, 44);
    updChangeYear->setRange(0, 1);
    updChangeYear->setPageStep(1);
    updChangeYear->setInvertedAppearance(true);  // up: A-K (1), down: L-V (0)
    updChangeYear->setInvertedControls(true);
    updChangeYear->setValue(1);
    updChangeYear->setToolTip(QStringLiteral("A～K と L～V を切り替えます。"));
    for (int n = 9; n <= 30; ++n) {
        // The 22 letters share 11 places. A (9) and L (20) both get column 0 at x = 24; K (19)
        // gets column 10 at x = 544 and ends at 592. A-K and L-V therefore lie on top of each
        // other, and one set has to be hidden while the other shows.
        const int col = (n - 9) % 11;
        addPattern(n, picPattern[2], QString(QChar(u'A' + (n - 9))), {24 + col * 52, 4, 48, 44});
    }

    picPatternType = new QWidget(this);
    picPatternType->setObjectName(QStringLiteral("picPatternType"));
    // This strip starts at 612 while the pages reach to 628. Being created later it lies on top,
    // and nothing is covered because the controls on the pages end at 592 or before.
    picPatternType->setGeometry(612, 8, 240, 52);
    const QStringList types{QStringLiteral("曜日"), QStringLiteral("祝日"), QStringLiteral("特定日")};
    // A QButtonGroup is exclusive by default, so the three type buttons behave like radio buttons.
    auto* grpType = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        optPatternType[i] = makeButton(picPatternType, QStringLiteral("optPatternType_%1").arg(i),
                                       types[i] + QStringLiteral("\nスケジュール"), {i * 80, 0, 78, 52});
        optPatternType[i]->setCheckable(true);
        grpType->addButton(optPatternType[i], i);
        // clicked comes from the user and not from setChecked, so code can check a type button
        // without running the handler.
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
    // At 15 twips to the pixel: 480 / 15 = 32, 1440 / 15 = 96, 2055 / 15 = 137 and 7335 / 15 =
    // 489.
    picTimeChart->setGeometry(32, 96, 137, 489);
    picTimeChart->setCursor(Qt::CrossCursor);

    makeLabel(this, QStringLiteral("lblStep"), QStringLiteral("詳細表示"), {186, 96, 120, 20});
    sstDayStep = makeGrid(this, QStringLiteral("sstDayStep"), kStepRows,
                          {QStringLiteral("No"), QStringLiteral("開始"), QStringLiteral("終了"),
                           QStringLiteral("応答モード"), QStringLiteral("コード")});
    sstDayStep->setGeometry(186, 116, 330, 392);
    sstDayStep->setToolTip(QStringLiteral("登録する番号を選択してください。"));
    // The first four widths add up to 34 + 56 + 56 + 178 = 324 of the grid's 330 pixels, so the
    // mode column falls past the right edge and has to be scrolled to.
    sstDayStep->setColumnWidth(colNo, 34);
    sstDayStep->setColumnWidth(colStart, 56);
    sstDayStep->setColumnWidth(colEnd, 56);
    sstDayStep->setColumnWidth(colName, 178);
    sstDayStep->setColumnWidth(colMode, 44);
    sstDayStep->verticalHeader()->setDefaultSectionSize(24);
    for (int r = 0; r < kStepRows; ++r) {
        sstDayStep->setRowHeight(r, 24);
        // Rows count from 0 and the numbers shown from 1. The items are used unchecked, so
        // makeGrid has to have filled the cells.
        sstDayStep->item(r, colNo)->setText(QString::number(r + 1));
        sstDayStep->item(r, colNo)->setTextAlignment(Qt::AlignCenter);
        sstDayStep->item(r, colStart)->setTextAlignment(Qt::AlignCenter);
        sstDayStep->item(r, colEnd)->setTextAlignment(Qt::AlignCenter);
    }
    // The list starts out without selection. chart_Released switches it to single selection once a
    // double click on the chart has hit a step.
    sstDayStep->setSelectionMode(QAbstractItemView::NoSelection);

    // Legend of the answer-mode colours.
    for (int i = 0; i < 5; ++i)
        lblAnsMode[i] = makeLegendLabel(this, i, {186 + (i % 3) * 110, 514 + (i / 3) * 26, 104, 22});

    // Entry area.
    makeLabel(this, QStringLiteral("lblSet"), QStringLiteral("登録"), {534, 96, 80, 20});
    makeLabel(this, QStringLiteral("lblStart"), QStringLiteral("開始時刻"), {534, 122, 70, 24});
    makeLabel(this, QStringLiteral("lblEnd"), QStringLiteral("終了時刻"), {534, 152, 70, 24});
    for (int i = 0; i < 2; ++i) {
        // Index 0 is the start time and 1 the end time. The rows land at y = 122 and 152, level
        // with the two captions above.
        const int y = 122 + i * 30;
        unmHour[i] = new UcNumeric(this);
        unmHour[i]->setObjectName(QStringLiteral("unmHour_%1").arg(i));
        unmHour[i]->setGeometry(610, y, 56, 24);
        unmHour[i]->setMin(0);
        // The end hour may be 24 so that a step can run to the end of the day; the start hour
        // stops at 23.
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
        // Hour and minute of one time report with the same index, so unm_Change learns which time
        // moved and not which field.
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
    // activated is sent when the user picks an entry, not when code sets the index, so loading a
    // step into the box does not look like a choice.
    connect(cboAnsMode, &QComboBox::activated, this, [this](int i) { cboAnsMode_Click(i); });

    // The three frames take the same place, so at most one may be shown at a time. enterKey finds
    // the list in use by asking which frame is visible.
    const QRect fra(534, 218, 316, 250);
    fraAnsMode[1] = new QGroupBox(QStringLiteral("選択転送"), this);
    fraAnsMode[3] = new QGroupBox(QStringLiteral("転送専用"), this);
    fraAnsMode[4] = new QGroupBox(QStringLiteral("応答専用"), this);
    // The indexes are answer modes. Elements 0 and 2 get no frame here, so a loop over the array
    // has to leave them out.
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
        // The grid is 316 - 16 = 300 wide, and 40 + 256 leaves 4 for its frame. In sstAnsTrans the
        // guidance column therefore starts past the right edge.
        g->setColumnWidth(1, g == sstMessage ? 200 : fra.width() - 16 - 44);
        // Mouse releases arrive at the viewport and key releases at the table itself, so both are
        // watched. eventFilter sends either one to ansList_Chosen.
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
    // Read-only with grey text looks disabled, yet the box can still be scrolled, which a disabled
    // one could not. Tab leaves it instead of being taken as text.
    txtMsgComment->setReadOnly(true);
    txtMsgComment->setTabChangesFocus(true);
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
    // A starting size only; chart_Moved fits the label to its text before placing it.
    picTime->resize(30, 17);
    picTime->setMargin(0);
    picTime->setIndent(1);
    // The label floats near the pointer and can end up under it. Tracking reports moves without a
    // button held, and eventFilter then hides the label so that it does not block the chart.
    picTime->setMouseTracking(true);
    picTime->installEventFilter(this);

    lblPatternNo = makeLabel(this, QStringLiteral("lblPatternNo"), QStringLiteral("0"), {330, 92, 40, 20});
    lblStepNo = makeLabel(this, QStringLiteral("lblStepNo"), QStringLiteral("0"), {374, 92, 40, 20});
    lblStepMode = makeLabel(this, QStringLiteral("lblStepMode"), QStringLiteral("0"), {418, 92, 40, 20});

    connect(grpType, &QButtonGroup::idClicked, this, [](int) {});
    // Connected after setValue(1) above, so setting the first position does not run the handler
    // while the form is still being built.
    connect(updChangeYear, &QScrollBar::valueChanged, this, [this] { updChangeYear_Change(); });
    connect(cmdSyukujitu, &QPushButton::clicked, this, [this] {
        // The form takes no input while openScreen runs. It has to be enabled again before the
        // focus is set, since a disabled widget cannot take it.
        setEnabled(false);
        openScreen(QStringLiteral("frmSyukujitu"), this);
        setEnabled(true);
        // Disabled, the button lost the keyboard: it gets it back.
        gsbSetFocus(cmdSyukujitu);
    });
    connect(chkFurikae, &QCheckBox::clicked, this, [this] { chkFurikae_Click(); });
    connect(chkSyukujitu, &QCheckBox::clicked, this, [this] { chkSyukujitu_Click(); });
    // textEdited reports typing and not setText, so filling in a stored comment does not count as
    // an edit. Saving is left to the focus-out branch of eventFilter.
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
    // Only a flag is set here. The release that follows reads it in chart_Released, looks up the
    // step and clears it.
    connect(picTimeChart, &TimeChart::doubleClicked, this, [this] { mfDblClick = true; });
    // The keys go to the text box inside the UcNumeric, so the filter sits there. enterKey gets
    // back to the outer control through isAncestorOf.
    for (UcNumeric* u : {unmHour[0], unmHour[1], unmMinute[0], unmMinute[1]})
        u->textBox()->installEventFilter(this);
    cboAnsMode->installEventFilter(this);
    // Tracking and the filter on the form itself let eventFilter hide the time label once the
    // pointer has left the chart for bare form.
    setMouseTracking(true);
    installEventFilter(this);
    // The button stays grey where no holiday screen is available to open.
    cmdSyukujitu->setEnabled(hasScreen(QStringLiteral("frmSyukujitu")));
}

} // namespace mk
