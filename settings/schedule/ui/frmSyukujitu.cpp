/*
 * Shows the stored holiday rules as rows of a grid and lets one row at a time be edited, stored or
 * deleted. readHolidays fills the grid and m_listed side by side, and m_listed is what the editor
 * and the buttons read back, so a row has to change in both, as writeRow does. Choosing a row goes
 * through setCurrentRow to lblSyukujituNo_Change, which turns the rule's code into one of three
 * editor states: fixed day, n-th weekday, or locked. cmdSet_Click reverses that step, turning the
 * state back into a month and a code. Row numbers are 1-based in the methods and 0-based in the
 * grid and the vector, and m_row = 0 means that no row is loaded.
 */
#include "schedule/ui/frmSyukujitu.h"
#include "screens/FormBase.h"

#include "store/Calendar.h"
#include "store/Globals.h"
#include "schedule/HolidayList.h"
#include "screens/HtmlHelp.h"
#include "store/MsgBox.h"
#include "store/ui/PatternList.h"
#include "schedule/ui/ScheduleWidgets.h"
#include "store/ShiftJis.h"
#include "store/ui/UcNumeric.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"
#include "store/WidthConvert.h"
#include "store/ui/WindowHelpers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>

namespace mk {
namespace {

// List columns (the grid's 1-7).
enum Col { colDate, colName, colHoliday, colSubstitute, colSunday, colMonth, colCode };

// The value 255 gets white and any other value orange, so in debug mode the rows with a pattern
// stand out.
std::int32_t patternColour(int value) { return value == 255 ? colour::White : colour::LightOrange; }

} // namespace

// The controls must exist before the list is read into them, and the list must be read before row
// 1 can be loaded into the editor. The month limits are set before that load, so they already
// apply to the month it puts in.
frmSyukujitu::frmSyukujitu(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSyukujitu"));
    // These flags give a title bar without a close button; the dialog is left by cmdBack or by
    // Escape, which QDialog handles itself.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Filling the list lets pending events run: the opener, just disabled,
    // would repaint greyed before the dialog shows.
    new BehindHold(this, parent ? parent->window() : nullptr);
    // At the screen's top left corner, not centred on the program.
    move(screen()->availableGeometry().topLeft());
    buildControls();
    setWindowTitle(gfShowNumber ? QStringLiteral("19.祝日の編集") : QStringLiteral("祝日の編集"));
    psbReadSyukujituData();
    unmMonth->setMin(1);
    unmMonth->setMax(12);
    unmMonth->setValue(1);
    lblSyukujituNo->setVisible(gfDebug);
    // m_row is still 0 here, so setCurrentRow does not take its early return and the first row
    // really is loaded.
    setCurrentRow(1);
    txtComment->setFocus();
}

frmSyukujitu::~frmSyukujitu() = default;

void frmSyukujitu::buildControls()
{
    setFixedSize(598, 560);
    sstSyukujitu = makeGrid(this, QStringLiteral("sstSyukujitu"), holiday::kListRows,
                            {QStringLiteral("日付"), QStringLiteral("祝日名"), QStringLiteral("祝日"),
                             QStringLiteral("振替休日"), QStringLiteral("日曜祝日"), QStringLiteral("月"),
                             QStringLiteral("日にち")});
    sstSyukujitu->verticalHeader()->show();
    sstSyukujitu->verticalHeader()->setDefaultSectionSize(18);
    sstSyukujitu->setGeometry(8, 8, 340, 470);
    sstSyukujitu->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sstSyukujitu->setToolTip(QStringLiteral("編集する祝日を選択してください。"));
    sstSyukujitu->setColumnWidth(colDate, 118);
    sstSyukujitu->setColumnWidth(colName, 170);
    for (int c = colHoliday; c <= colCode; ++c)
        sstSyukujitu->setColumnWidth(c, 52);
    // Both filters are needed: mouse events of a table arrive at its viewport, key events at the
    // table itself.
    sstSyukujitu->viewport()->installEventFilter(this);
    sstSyukujitu->installEventFilter(this);

    QLabel* hint = makeLabel(this, QStringLiteral("lblHint"),
                             QStringLiteral("※春分の日、秋分の日は年によって自動計算されますが実際\n"
                                            "　の日にちと異なる場合があります。\n"
                                            "※「国民の休日」とは、その前日及び翌日が祝日である日の\n"
                                            "　ことを言います。但し、その日が祝日のときを除きます。"),
                             {8, 484, 380, 68});
    hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    fraSet = new QGroupBox(QStringLiteral("登録"), this);
    fraSet->setObjectName(QStringLiteral("fraSet"));
    fraSet->setGeometry(356, 8, 234, 270);
    QFont bold = fraSet->font();
    bold.setBold(true);
    fraSet->setFont(bold);
    auto plain = [](QWidget* w) {
        QFont f = w->font();
        f.setBold(false);
        w->setFont(f);
    };
    plain(makeLabel(fraSet, QStringLiteral("lblComment"), QStringLiteral("祝日名"), {12, 26, 60, 20}));
    txtComment = new QLineEdit(fraSet);
    txtComment->setObjectName(QStringLiteral("txtComment"));
    txtComment->setGeometry(12, 46, 210, 24);
    txtComment->setToolTip(QStringLiteral("祝日名を入力してください。"));
    plain(txtComment);
    unmMonth = new UcNumeric(fraSet);
    unmMonth->setObjectName(QStringLiteral("unmMonth"));
    unmMonth->setGeometry(12, 80, 56, 24);
    plain(unmMonth);
    plain(makeLabel(fraSet, QStringLiteral("lblMonth"), QStringLiteral("月"), {72, 80, 20, 24}));
    optSyukujitu[0] = new QRadioButton(QStringLiteral("固定日"), fraSet);
    optSyukujitu[0]->setGeometry(12, 114, 80, 24);
    unmDay = new UcNumeric(fraSet);
    unmDay->setObjectName(QStringLiteral("unmDay"));
    unmDay->setGeometry(100, 114, 56, 24);
    plain(unmDay);
    plain(makeLabel(fraSet, QStringLiteral("lblDay"), QStringLiteral("日"), {160, 114, 20, 24}));
    optSyukujitu[1] = new QRadioButton(QStringLiteral("変動日"), fraSet);
    optSyukujitu[1]->setGeometry(12, 148, 80, 24);
    for (int i = 0; i < 2; ++i) {
        optSyukujitu[i]->setObjectName(QStringLiteral("optSyukujitu_%1").arg(i));
        // Qt does not let the checked button of an auto-exclusive group be unchecked, yet
        // setChosen(-1) has to clear both. Without the group a click on the checked button would
        // switch it off, so the clicked handler calls setChosen, which checks it again and clears
        // the other one.
        optSyukujitu[i]->setAutoExclusive(false);
        plain(optSyukujitu[i]);
        optSyukujitu[i]->installEventFilter(this);
        connect(optSyukujitu[i], &QRadioButton::clicked, this, [this, i] { optSyukujitu_Click(i); });
    }
    cboWeekNo = new QComboBox(fraSet);
    cboWeekNo->setObjectName(QStringLiteral("cboWeekNo"));
    cboWeekNo->setGeometry(100, 148, 56, 24);
    cboWeekNo->setToolTip(QStringLiteral("祝日の週を選択してください。"));
    // The position in the list is what counts: cmdSet_Click takes currentIndex() + 1 as the week,
    // and in cboWeek as the weekday. Both lists must therefore start at 1 and stay without gaps.
    for (int w = 1; w <= 5; ++w)
        cboWeekNo->addItem(QStringLiteral("第") + toFullWidth(QString::number(w)), w);
    cboWeek = new QComboBox(fraSet);
    cboWeek->setObjectName(QStringLiteral("cboWeek"));
    cboWeek->setGeometry(160, 148, 66, 24);
    cboWeek->setToolTip(QStringLiteral("祝日の曜日を選択してください。"));
    for (int d = 1; d <= 7; ++d)
        cboWeek->addItem(weekdayName(d), d);
    plain(cboWeekNo);
    plain(cboWeek);
    cmdDelete = makeButton(fraSet, QStringLiteral("cmdDelete"), QStringLiteral("削除"), {12, 220, 100, 34});
    cmdDelete->setToolTip(QStringLiteral("登録内容を削除します。"));
    cmdSet = makeButton(fraSet, QStringLiteral("cmdSet"), QStringLiteral("登録"), {122, 220, 100, 34});
    cmdSet->setToolTip(QStringLiteral("入力内容を登録します。"));
    plain(cmdDelete);
    plain(cmdSet);
    lblSyukujituNo = makeLabel(fraSet, QStringLiteral("lblSyukujituNo"), QStringLiteral("1"), {12, 186, 40, 20});
    lblSyukujituNo->setFrameShape(QFrame::Box);

    cmdSaveMaster = makeButton(this, QStringLiteral("cmdSaveMaster"), QStringLiteral("既定値として保存"), {356, 290, 234, 32});
    cmdSaveMaster->setToolTip(
        QStringLiteral("現在の祝日を既定値として設定します。既定値に設定すると、以後の新規作成時に反映されます。"));
    cmdReadMaster = makeButton(this, QStringLiteral("cmdReadMaster"), QStringLiteral("既定値を読み込む"), {356, 328, 234, 32});
    cmdReadMaster->setToolTip(QStringLiteral("既定値の祝日を読み込み現在の登録と置き換えます。"));
    cmdPrint = makeButton(this, QStringLiteral("cmdPrint"), QStringLiteral("印刷"), {356, 440, 114, 32});
    cmdPrint->setToolTip(QStringLiteral("祝日一覧表を印刷します。"));
    cmdHelp = makeButton(this, QStringLiteral("cmdHelp"), QStringLiteral("ヘルプ"), {476, 440, 114, 32});
    helpOnF1(this);
    cmdHelp->setToolTip(QStringLiteral("この画面に関する説明を表示します。"));
    cmdBack = makeButton(this, QStringLiteral("cmdBack"), QStringLiteral("戻る"), {476, 516, 114, 34});
    cmdBack->setToolTip(QStringLiteral("祝日スケジュールの登録に戻ります。"));
    // Push buttons in a QDialog are auto-default, so Enter would press one of them; here Enter has
    // to move the focus.
    for (QPushButton* b : {cmdDelete, cmdSet, cmdSaveMaster, cmdReadMaster, cmdPrint, cmdHelp, cmdBack})
        b->setAutoDefault(false);

    connect(unmMonth, &UcNumeric::Change, this, [this] { unmMonth_Change(); });
    // textEdited comes from typing only, not from setText. Loading a row does not run the check,
    // and the correction made inside the handler does not call it again.
    connect(txtComment, &QLineEdit::textEdited, this, [this] { txtComment_Edited(); });
    txtComment->installEventFilter(this);
    unmMonth->textBox()->installEventFilter(this);
    unmDay->textBox()->installEventFilter(this);
    cboWeekNo->installEventFilter(this);
    cboWeek->installEventFilter(this);
    connect(cmdSet, &QPushButton::clicked, this, [this] { cmdSet_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdReadMaster, &QPushButton::clicked, this, [this] { cmdReadMaster_Click(); });
    connect(cmdSaveMaster, &QPushButton::clicked, this, [this] { cmdSaveMaster_Click(); });
    connect(cmdPrint, &QPushButton::clicked, this, [] { gsbPrint(printmode::Holidays, 0); });
    connect(cmdHelp, &QPushButton::clicked, this,
            [this] { gsbShowHelp(parentWidget() ? parentWidget()->window() : this, helptopic::HolidayList); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { accept(); });
}

// A row number out of range and an empty row both give null, so callers need one test. The pointer
// leads into m_listed: use it before the row is rewritten or reset, or the list is read again.
const frmSyukujitu::Listed* frmSyukujitu::listedAt(int r) const
{
    if (r < 1 || r > static_cast<int>(m_listed.size()) || !m_listed[static_cast<size_t>(r - 1)])
        return nullptr;
    return &*m_listed[static_cast<size_t>(r - 1)];
}

// Rebuilds grid and m_listed from the store. It does not touch m_row or the editor, so a caller
// that reads again must also force a reload of the current row, as cmdReadMaster_Click does.
void frmSyukujitu::psbReadSyukujituData()
{
    psbSetSyukujituEnabled(false);
    const std::vector<holiday::Row> rows = holiday::readHolidays();
    sstSyukujitu->setUpdatesEnabled(false);
    // Every holiday is listed, also beyond the 25 rows the list has room for.
    const int count = std::max(holiday::kListRows, static_cast<int>(rows.size()));
    // With 16 holidays and room for 25 rows the count is 25 and nine rows stay empty for new
    // entries; with 27 holidays it is 27. m_listed gets the same length, which keeps its index
    // equal to the grid row.
    sstSyukujitu->setRowCount(count);
    m_listed.assign(static_cast<size_t>(count), std::nullopt);
    // The date texts are laid out in full-width places: in the fixed-pitch
    // face their months and days line up.
    QFont fixedPitch = sstSyukujitu->font();
    fixedPitch.setFamilies({QStringLiteral("ＭＳ ゴシック")});
    for (int r = 0; r < count; ++r)
        for (int c = colDate; c <= colCode; ++c) {
            // Cells are created once and kept when the list is read again. Each one is emptied
            // first, since a shorter list would otherwise leave old texts below its end.
            if (!sstSyukujitu->item(r, c))
                sstSyukujitu->setItem(r, c, new QTableWidgetItem);
            if (c == colDate)
                sstSyukujitu->item(r, c)->setFont(fixedPitch);
            setCell(sstSyukujitu, r, c, {});
        }
    for (int c = colHoliday; c <= colCode; ++c)
        sstSyukujitu->setColumnHidden(c, !gfDebug);
    for (size_t i = 0; i < rows.size(); ++i) {
        const holiday::Row& h = rows[i];
        const int r = static_cast<int>(i);
        setCell(sstSyukujitu, r, colHoliday, gfnsGetPatternShort(h.syukujitu, 0), patternColour(h.syukujitu));
        setCell(sstSyukujitu, r, colSubstitute, gfnsGetPatternShort(h.monday, 0), patternColour(h.monday));
        setCell(sstSyukujitu, r, colSunday, gfnsGetPatternShort(h.syukujitu, 0), patternColour(h.syukujitu));
        // writeRow comes last because it blackens the substitute and Sunday cells of a weekday
        // rule; the setCell calls above would paint over that.
        writeRow(r + 1, h.month, h.day, h.name);
    }
    sstSyukujitu->setUpdatesEnabled(true);
    psbSetSyukujituEnabled(true);
}

// Puts one rule into row r (1-based), in m_listed and in the grid. The row must exist in both,
// since nothing is checked here, and an earlier rule in it is replaced.
void frmSyukujitu::writeRow(int r, int month, int code, const QString& name)
{
    const int i = r - 1;
    m_listed[static_cast<size_t>(i)] = Listed{month, code, name};
    setCell(sstSyukujitu, i, colDate, gfnsGetSyukujituStr(month, code));
    setCell(sstSyukujitu, i, colName, name);
    setCell(sstSyukujitu, i, colMonth, QString::number(month));
    setCell(sstSyukujitu, i, colCode, QString::number(code));
    for (int c : {colSubstitute, colSunday}) {
        QTableWidgetItem* it = sstSyukujitu->item(i, c);
        // A weekday rule shows no text in these two columns. The other branch undoes the black
        // when a row that held a weekday rule now takes a fixed day.
        if (holiday::isWeekdayCode(code)) {
            it->setText({});
            it->setBackground(Qt::black);
        } else if (it->background().color() == Qt::black) {
            it->setBackground(Qt::white);
        }
    }
}

void frmSyukujitu::setCurrentRow(int r)
{
    // Choosing the loaded row again keeps whatever has been typed but not stored. A caller that
    // needs a reload of the same row sets m_row to 0 first.
    if (r == m_row)
        return;
    m_row = r;
    lblSyukujituNo->setText(QString::number(r));
    lblSyukujituNo_Change();
}

// Does by hand what an exclusive group would do, and enables only the fields that belong to the
// option. With -1 both buttons are off and the day, week and weekday fields are all disabled.
// setChecked does not emit clicked, so this does not run optSyukujitu_Click again.
void frmSyukujitu::setChosen(int option)
{
    optSyukujitu[0]->setChecked(option == 0);
    optSyukujitu[1]->setChecked(option == 1);
    unmDay->setEnabled(option == 0);
    if (option != 0)
        unmDay->setValue(1);
    cboWeekNo->setEnabled(option == 1);
    cboWeek->setEnabled(option == 1);
}

int frmSyukujitu::chosen() const
{
    if (optSyukujitu[0]->isChecked())
        return 0;
    return optSyukujitu[1]->isChecked() ? 1 : -1;
}

// Loads row m_row into the editor. An empty row gives an empty name and the fixed day 1/1.
void frmSyukujitu::lblSyukujituNo_Change()
{
    const int r = m_row;
    // The grid's own current row has to follow m_row, because cmdSet_Click and cmdDelete_Click ask
    // the grid which row they work on.
    sstSyukujitu->setCurrentCell(r - 1, colDate);
    sstSyukujitu->selectRow(r - 1);
    const Listed* listed = listedAt(r);
    txtComment->setText(listed ? listed->name : QString());
    unmMonth->setEnabled(true);
    // These two belong to locked rows only. They are cleared for each row, so that values of a row
    // chosen earlier cannot reach cmdSet_Click.
    m_national = false;
    m_fixedMonth = 0;
    const int code = listed ? listed->code : 0;
    const int month = listed ? listed->month : 0;
    for (QRadioButton* o : optSyukujitu)
        o->setEnabled(true);
    // Starting values for a switch to the n-th weekday: the first week and the second entry,
    // weekday 2. The last branch below replaces them with the rule's own.
    cboWeekNo->setCurrentIndex(0);
    cboWeek->setCurrentIndex(1);
    if (!listed) {
        unmMonth->setValue(1);
        setChosen(0);
        unmDay->setValue(1);
    } else if (code >= 1 && code <= 31) {
        // The month goes first, because unmMonth_Change puts the day back to 1 and sets its upper
        // limit. For 11/23 the limit becomes 30 and then the day 23; in the other order the 23
        // would be lost.
        unmMonth->setValue(month);
        setChosen(0);
        unmDay->setValue(code);
    } else if (code == holiday::kEquinox || code == holiday::kNationalHoliday) {
        // An equinox shows its own month, a national-holiday rule just 1. The stored month is kept
        // in m_fixedMonth, from which cmdSet_Click takes it, so in such a row only the name can be
        // changed.
        unmMonth->setValue(code == holiday::kEquinox ? month : 1);
        unmMonth->setEnabled(false);
        m_fixedMonth = month;
        if (code == holiday::kNationalHoliday)
            m_national = true;
        // With no option checked chosen() returns -1, which leads cmdSet_Click to the branch for
        // locked rows. The buttons are disabled too, so the user cannot leave that state.
        setChosen(-1);
        for (QRadioButton* o : optSyukujitu)
            o->setEnabled(false);
    } else {
        // Any other code is read as week and weekday. Both count from 1 and the combo boxes from
        // 0: the third week is index 2.
        unmMonth->setValue(month);
        setChosen(1);
        cboWeekNo->setCurrentIndex(holiday::weekOf(code) - 1);
        cboWeek->setCurrentIndex(holiday::weekdayOf(code) - 1);
    }
}

void frmSyukujitu::optSyukujitu_Click(int i) { setChosen(i); }

// Fits the day field to the month, for example at most 30 in April. Going back to day 1 keeps a 31
// from surviving a change to a shorter month.
void frmSyukujitu::unmMonth_Change()
{
    unmDay->setMin(1);
    unmDay->setMax(gfniGetLastDay(unmMonth->Value(), 0));
    unmDay->setValue(1);
}

// Corrects the name while it is typed. Characters are dropped first and the length is tested
// afterwards, so a refused character uses up none of the room. The limit is in bytes as counted by
// gfniLenB, not in characters.
void frmSyukujitu::txtComment_Edited()
{
    QString text = txtComment->text();
    const int caret = txtComment->cursorPosition();
    // A name goes to the unit in Shift-JIS: refuse what it cannot hold.
    const QString held = holiday::dropNonShiftJis(text);
    bool changed = held != text;
    text = held;
    if (gfniLenB(text) > holiday::kNameBytes) {
        text = gfnsLeftB(text, holiday::kNameBytes);
        changed = true;
    }
    // The text is set again only if something was removed. setText moves the caret to the end, so
    // the old position is restored, cut to the new length if the text has become shorter than
    // that.
    if (changed) {
        ui().beep();
        txtComment->setText(text);
        txtComment->setCursorPosition(std::min(caret, static_cast<int>(text.size())));
    }
}

// Stores the editor's content as the rule of the grid's current row. The dialog is disabled while
// this runs, which takes the focus from its fields; that is why the focus is given back at the
// end.
void frmSyukujitu::cmdSet_Click()
{
    setEnabled(false);
    QString name = txtComment->text();
    // Only half-width spaces are cut here; a full-width space at the end stays part of the name.
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    int month = unmMonth->Value();
    int code;
    switch (chosen()) {
    case 1: code = holiday::weekdayCode(cboWeekNo->currentIndex() + 1, cboWeek->currentIndex() + 1); break;
    case 0: code = unmDay->Value(); break;
    default:
        // A locked row keeps its kind and its stored month. The month field cannot be used for it,
        // since it shows 1 for the national-holiday rule whatever month is stored.
        code = m_national ? holiday::kNationalHoliday : holiday::kEquinox;
        month = m_fixedMonth;
        if (code == holiday::kEquinox)
            unmMonth->setValue(month);
        break;
    }
    const int r = sstSyukujitu->currentRow() + 1;
    const Listed* old = listedAt(r);
    const bool wasEmpty = !old;
    // The old month and code tell which rule is replaced; 0 and 0 stand for an empty row. If the
    // call fails, the list and the editor stay as they are, so the input can be corrected.
    if (pfnfSetSyukujitu(old ? old->month : 0, old ? old->code : 0, name, month, code)) {
        int target = r;
        if (wasEmpty) {
            // A new holiday on an empty row overwrites its date's row, if listed.
            const QString date = gfnsGetSyukujituStr(month, code);
            for (int i = 1; i <= static_cast<int>(m_listed.size()); ++i)
                if (const Listed* l = listedAt(i); l && gfnsGetSyukujituStr(l->month, l->code) == date) {
                    target = i;
                    break;
                }
        }
        writeRow(target, month, code, name);
        // Moves on to the next row, ready for another entry. After the last row there is none, so
        // with 25 rows a rule stored in row 25 leaves the selection where it is.
        if (target < sstSyukujitu->rowCount())
            setCurrentRow(target + 1);
    }
    setEnabled(true);
    gsbSetFocus(txtComment);
}

// Deletes the rule from the store first and clears the row only if that succeeded. On an empty row
// nothing is deleted. The rows below do not move up; the gap stays until the list is read again.
void frmSyukujitu::cmdDelete_Click()
{
    const int r = sstSyukujitu->currentRow() + 1;
    const Listed* listed = listedAt(r);
    if (listed && pfnfDelSyukujitu(listed->month, listed->code)) {
        for (int c = colDate; c <= colCode; ++c)
            setCell(sstSyukujitu, r - 1, c, {});
        m_listed[static_cast<size_t>(r - 1)].reset();
        // The row number is unchanged but its content is gone, so m_row is reset to make
        // setCurrentRow empty the editor.
        m_row = 0;
        setCurrentRow(r);
    }
    gsbSetFocus(txtComment);
}

void frmSyukujitu::cmdReadMaster_Click()
{
    if (gfniMsgBox(msgno::ReplaceHolidaysByDefaults) != vbYes)
        return;
    psbSetSyukujituEnabled(false);
    // If the defaults cannot be read, list and editor are left alone. After a successful read row
    // 1 holds other data even if it was already current, hence the reset of m_row.
    if (holiday::readDefaults()) {
        psbReadSyukujituData();
        m_row = 0;
        setCurrentRow(1);
    }
    psbSetSyukujituEnabled(true);
}

void frmSyukujitu::cmdSaveMaster_Click()
{
    if (gfniMsgBox(msgno::SaveHolidayDefaults) != vbYes)
        return;
    psbSetSyukujituEnabled(false);
    // Takes nothing from the dialog, so a name or day typed but not yet registered is not handed
    // over.
    holiday::saveDefaults();
    psbSetSyukujituEnabled(true);
}

// Brackets longer work: call it with false before and with true after, on each path. The last step
// lets pending events run, so other handlers may be executed before it returns.
void frmSyukujitu::psbSetSyukujituEnabled(bool fEnabled)
{
    setEnabled(false);
    if (!fEnabled)
        ui().setBusy(true);
    cmdBack->setEnabled(fEnabled);
    cmdHelp->setEnabled(fEnabled);
    if (fEnabled)
        ui().setBusy(false);
    setEnabled(fEnabled);
    ui().processEvents();
}

void frmSyukujitu::keyPressEvent(QKeyEvent* ev)
{
    // Enter moves the focus; it never closes the dialog.
    if (ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter)
        return;
    // Other keys keep QDialog's behaviour, so Escape still closes the dialog.
    QDialog::keyPressEvent(ev);
}

// Enter leads through the editor: name, month, the chosen option, then the day or week and
// weekday, and last cmdSet. A handled Enter is swallowed, so the field does not see it as well.
bool frmSyukujitu::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(ev);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // For a locked row the month is disabled, as are the options and their fields, so the
            // focus goes straight to cmdSet.
            if (obj == txtComment)
                gsbSetFocus(unmMonth->isEnabled() ? static_cast<QWidget*>(unmMonth->textBox()) : cmdSet);
            else if (obj == unmMonth->textBox())
                gsbSetFocus(optSyukujitu[chosen() == 1 ? 1 : 0]);
            else if (obj == optSyukujitu[0])
                gsbSetFocus(unmDay->textBox());
            else if (obj == optSyukujitu[1])
                gsbSetFocus(cboWeekNo);
            else if (obj == cboWeekNo)
                gsbSetFocus(cboWeek);
            else if (obj == cboWeek || obj == unmDay->textBox())
                gsbSetFocus(cmdSet);
            else
                return QDialog::eventFilter(obj, ev);
            return true;
        }
    }
    // At the release the grid has already moved its current row, so it can be read here. Arrow
    // keys are handled the same way in the next branch, but there the focus stays in the grid for
    // further moves.
    if (obj == sstSyukujitu->viewport() && ev->type() == QEvent::MouseButtonRelease) {
        setCurrentRow(sstSyukujitu->currentRow() + 1);
        gsbSetFocus(txtComment);
    } else if (obj == sstSyukujitu && ev->type() == QEvent::KeyRelease) {
        setCurrentRow(sstSyukujitu->currentRow() + 1);
    } else if (obj == txtComment && ev->type() == QEvent::FocusIn) {
        // Selecting at once would not last when the focus comes from a click, because the mouse
        // press handled after it sets the caret and drops the selection. The timer runs once that
        // event is done.
        QTimer::singleShot(0, txtComment, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(obj, ev);
}

} // namespace mk
