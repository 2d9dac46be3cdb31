/*
 * Edits day patterns 1 to 30 on three pages: 1 to 7, 8, and 9 to 30. The current pattern, step and
 * answer mode are numbers changed through setPatternNo, setStepNo and setStepMode, each of which
 * runs its Change handler only when the value differs. A new pattern loads the chart, step list
 * and comment; a chosen step fills the time and mode entries; cmdSet_Click stores them and reads
 * everything back. The answer-mode lists must be read before the steps, because the step list
 * marks modes by their validity.
 */
#include "schedule/ui/frmPattern.h"

#include "schedule/ChartEdit.h"
#include "store/Database.h"
#include "store/DayPatternList.h"
#include "store/DerivedFlags.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "schedule/HolidayList.h"
#include "screens/HtmlHelp.h"
#include "store/MsgBox.h"
#include "schedule/PatternButtons.h"
#include "store/ui/PatternList.h"
#include "store/SettingState.h"
#include "store/ShiftJis.h"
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
namespace {

// Value of m_comboTag while lblStepMode_Change sets the combo box itself, which tells
// cboAnsMode_Click that no user chose.
const QString kRead = QStringLiteral("Read");

} // namespace

// Takes minutes since midnight: 510 becomes 8 and 30.
QString frmPattern::timeText(int minute) { return gfnsFormatTime(minute / 60, minute % 60); }

// Null for a row outside the grid or below the last segment. The pointer goes into m_segments and
// is dead once psbReadDayStepData refills it.
const daystep::Segment* frmPattern::segmentAt(int r) const
{
    return r >= 0 && r < kStepRows && r < static_cast<int>(m_segments.size()) ? &m_segments[static_cast<size_t>(r)] : nullptr;
}

frmPattern::frmPattern(QWidget* parent)
    : FormBase(QStringLiteral("frmPattern"), parent)
{
    // The controls must exist first: formLoad takes the window size from the position of cmdBack.
    buildControls();
    formLoad();
}

frmPattern::~frmPattern() = default;

void frmPattern::formLoad()
{
    // Sized so that 戻る ends 120 twips from the right and bottom edges.
    setFixedSize(cmdBack->geometry().right() + 1 + 8, cmdBack->geometry().bottom() + 1 + 8);
    // Opened before the reads below, which fill the lists and holiday boxes from stored settings.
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
    // Leaves 9 to 19 showing. lblPatternNo_Change uses this hidden state to tell which half is on
    // screen.
    for (int n = 20; n <= 30; ++n)
        optPattern[static_cast<size_t>(n)]->hide();
}

void frmPattern::msbShowForm(QWidget* objForm, int iPatternNo, const QString&)
{
    beginShow(objForm);
    frameWindow()->move(0, 0);  // top left of the frame
    // The number indexes optPattern and m_patternNames, so nothing outside 1 to 30 may get
    // further.
    if (iPatternNo <= 0 || iPatternNo > 30) {
        ui().beep();
        unloadForm();
        return;
    }
    // With gfShowNumber the page also gives the caption's number: pattern 12 is on page 2 and gets
    // "11-3." in front.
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
    // The page's first pattern and a page switch on the way select patterns
    // too; only the one asked for is loaded.
    m_opening = true;
    // Setting the button by code does not count as a click, so the handler is called explicitly.
    optPatternType[page]->setChecked(true);
    optPatternType_Click(page);

    // The page handler has already selected the page's first pattern. Going through 0 makes the
    // setter see a change even when that is the one asked for, so lblPatternNo_Change runs for it.
    setPatternNo(0);
    setPatternNo(iPatternNo);
    m_opening = false;
    loadPattern(iPatternNo);

    endShow(cmdBack);
    ui().processEvents();
    gsbSetFocusNum(unmHour[0]);
}

// The early return for an equal number stops the handlers from chasing each other. To reload the
// same pattern, a caller sets 0 first.
void frmPattern::setPatternNo(int n)
{
    if (m_patternNo == n)
        return;
    m_patternNo = n;
    lblPatternNo->setText(QString::number(n));
    lblPatternNo_Change();
}

// Step numbers count from 1, the list row plus one; 0 means that no step is selected.
void frmPattern::setStepNo(int k)
{
    if (m_stepNo == k)
        return;
    m_stepNo = k;
    lblStepNo->setText(QString::number(k));
    lblStepNo_Change();
}

void frmPattern::setStepMode(int m)
{
    if (m_stepMode == m)
        return;
    m_stepMode = m;
    lblStepMode->setText(QString::number(m));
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
        setPatternNo(1);
    } else if (i == 1) {
        cmdSyukujitu->show();
        setPatternNo(8);
    } else {
        lblComment->show();
        txtComment->show();
        // The value 1 stands for the half with 9 to 19, any other for 20 to 30.
        setPatternNo(updChangeYear->value() == 1 ? 9 : 20);
    }
    // Comes after the pattern change, so a fresh page starts with the first answer mode that is
    // enabled.
    setStepMode(ansmode::firstEnabledMode());
}

void frmPattern::updChangeYear_Change()
{
    // Must come first: the comment is stored under the current pattern number, which the last line
    // here changes.
    saveComment();
    const bool first = updChangeYear->value() == 1;
    // Shows a button when its half matches: with first true, 9 to 19 give true == true, and 20 to
    // 30 give true == false.
    for (int n = 9; n <= 30; ++n)
        optPattern[static_cast<size_t>(n)]->setVisible(first == (n < 20));
    setPatternNo(first ? 9 : 20);
}

void frmPattern::optPattern_Click(int n) { setPatternNo(n); }

void frmPattern::lblPatternNo_Change()
{
    const int n = patternNo();
    if (n <= 0 || n > 30)
        return;
    QPushButton* b = optPattern[static_cast<size_t>(n)];
    b->setChecked(true);
    // Example: 25 is asked for while 9 to 19 show. The value goes to 0, updChangeYear_Change shows
    // 20 to 30 and selects 20, and the second click on 25 comes back here with the button shown.
    // isHidden() looks at the button's own state, so a page that is not yet on screen does not
    // matter.
    if (n >= 9 && b->isHidden()) {
        updChangeYear->setValue(n < 20 ? 1 : 0);
        // The page switch selected its first pattern, which may be n itself:
        // load n afresh either way.
        b->setChecked(true);
        setPatternNo(0);
        optPattern_Click(n);
        return;
    }
    if (!m_opening)
        loadPattern(n);
}

// Everything is disabled while the pattern is read and drawn. The pattern data has to be read
// before the lines that use m_patternNames and the button's tool tip.
void frmPattern::loadPattern(int n)
{
    QPushButton* b = optPattern[static_cast<size_t>(n)];
    psbSetEnabled(false);
    recompute::patternEditorShow();
    psbReadDayPatternData();
    psbReadDayStepData(n);
    gsbDrawDayStep(picTimeChart, n);

    setStepNo(0);
    // End goes to 0 before start, so the entries never pass through a range from 0:00 to the old
    // end.
    setEnd(0);
    setStart(0);
    hideTimeLabel();

    lblPattern->setText(m_patternNames[static_cast<size_t>(n)]);
    if (n >= 9) {
        // The tool tip holds the stored comment, just refreshed by psbReadDayPatternData. Clearing
        // the tag afterwards marks the text as unedited, so saveComment leaves it alone.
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
        // More than a hint for patterns from 9 on: loadPattern takes the comment text from here.
        b->setToolTip(p.no <= 8 ? p.name : p.comment);
        m_patternNames[static_cast<size_t>(p.no)] = p.name;
        paintPatternButton(b, patternButtonColour(p));
    }
}

void frmPattern::psbReadDayStepData(int iPatternNo)
{
    m_segments = daystep::segmentsOf(daystep::readChangePoints(iPatternNo));
    sstDayStep->setUpdatesEnabled(false);
    // All rows are blanked first, since a day with fewer segments would otherwise keep rows of the
    // one before.
    for (int r = 0; r < kStepRows; ++r)
        for (int c = colStart; c <= colMode; ++c)
            setCell(sstDayStep, r, c, {});
    sstDayStep->setColumnHidden(colMode, !gfDebug);
    // The name column takes up 44 more pixels when the mode column is hidden.
    sstDayStep->setColumnWidth(colName, gfDebug ? 134 : 178);
    // Segments beyond kStepRows are not listed, and segmentAt refuses them too.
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
    // 255 means the setting is off; any other value checks the box.
    chkSyukujitu->setChecked(h.syukujitu != 255);
    chkFurikae->setChecked(h.monday != 255);
}

void frmPattern::psbSetEnabled(bool f)
{
    // When the form sits inside another window, that window is disabled during the switch as well,
    // and follows f at the end.
    QWidget* frame = frameWindow()->window();
    if (frame != frameWindow())
        frame->setEnabled(false);
    if (!f)
        ui().setBusy(true);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdBack, cmdHelp, cmdPrint, sstDayStep, picTimeChart, picPattern[0],
                                                      picPattern[1], picPattern[2], unmHour[0], unmHour[1], unmMinute[0],
                                                      sstMessage, cmdSet})
        w->setEnabled(f);
    // At hour 24 the minute can only be 0, so that entry stays locked even when the rest is
    // enabled.
    unmMinute[1]->setEnabled(f && unmHour[1]->Value() != 24);
    if (f)
        ui().setBusy(false);
    setEnabled(f);
    if (frame != frameWindow())
        frame->setEnabled(f);
    // While the screen opens nothing of it is in sight yet to repaint.
    if (frameWindow()->isVisible())
        ui().processEvents();
}

// Answer-mode chooser ---------------------------------------------------------

void frmPattern::psbReadAnsModeData()
{
    m_lists = ansmode::psbReadAnsModeData();
    // Used by psbReadDayStepData to colour steps whose mode is marked, so it must be current
    // before that runs.
    mfValidMode = m_lists.valid;
    auto fill = [](QTableWidget* g, const std::vector<ansmode::ListRow>& rows) {
        g->setUpdatesEnabled(false);
        for (int r = 0; r < g->rowCount(); ++r) {
            // Rows past the end of the data get an empty ListRow, which wipes texts left from an
            // earlier read.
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
    // Hidden, not left empty: lblStepMode_Change reads the comment text back from these columns.
    sstAnsTrans->setColumnHidden(2, !gfDebug);
    sstMessage->setColumnHidden(3, !gfDebug);
}

void frmPattern::cboAnsMode_Click(int index)
{
    const ansmode::ComboClick c = ansmode::comboClick(index, m_comboTag == kRead);
    if (c.refused) {
        // While lblStepMode_Change is setting the box a refused kind only beeps; a user's choice
        // gets the message naming the kind.
        if (m_comboTag == kRead)
            ui().beep();
        else
            gfniMsgBox(msgno::AnsModeNotUsed, ansmode::kindText(index));
        cboAnsMode->setCurrentIndex(0);
    }
    if (c.setsMode)
        setStepMode(c.stepMode);
    m_comboTag = QString::number(cboAnsMode->currentIndex());
}

void frmPattern::ansList_Chosen(QTableWidget* sst)
{
    const int row = sst->currentRow();
    if (row < 0)
        return;
    // Row numbers in the answer-mode functions count from 1, the grid's from 0.
    const ansmode::Frame f = sst == sstAnsTrans ? ansmode::Frame::Selection
                             : sst == sstTransOnly ? ansmode::Frame::TransOnly
                                                   : ansmode::Frame::Message;
    setStepMode(ansmode::modeOfRow(f, row + 1));
}

// Turns a mode number into the chooser's state: combo entry, list frame, selected row and comment.
// The combo tag is set to Read around this so that cboAnsMode_Click can tell these changes from a
// user's.
void frmPattern::lblStepMode_Change()
{
    for (int i : {1, 3, 4})
        fraAnsMode[static_cast<size_t>(i)]->hide();
    fraMsgComment->hide();
    m_comboTag = kRead;
    const int m = stepMode();
    const ansmode::ModeView v = ansmode::viewOf(m);
    // A refused mode falls back to 0. setStepMode then comes back here to show that mode, and its
    // check for an equal value ends the chain if 0 is the one refused.
    if (v.refused) {
        ui().beep();
        cboAnsMode->setCurrentIndex(0);
        m_comboTag.clear();
        setStepMode(0);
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
        // The current cell is moved along with the selection because ansList_Chosen goes by
        // currentRow().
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
    // An empty row below the last segment counts as choosing no step.
    if (segmentAt(row)) {
        m_listSelectable = true;
        sstDayStep->setSelectionMode(QAbstractItemView::SingleSelection);
        setStepNo(row + 1);
    } else {
        setStepNo(0);
    }
}

void frmPattern::lblStepNo_Change()
{
    const int k = stepNo();
    if (k == 0) {
        // clearSelection() keeps the current row, so this flag is what tells cmdSet_Click that no
        // step is being replaced.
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
    // Selection must be allowed again before the row is selected, since step 0 switched it off.
    sstDayStep->setCurrentCell(k - 1, colStart);
    sstDayStep->selectRow(k - 1);
    if (const daystep::Segment* s = segmentAt(k - 1)) {
        setStart(s->start);
        setEnd(s->end);
        setStepMode(s->mode);
    }
    gsbSetFocusNum(unmHour[0]);
}

void frmPattern::setStart(int minute)
{
    unmHour[0]->setValue(minute / 60);
    unmMinute[0]->setValue(minute % 60);
}

// Minute 1440 becomes 24 and 0, the end of the day.
void frmPattern::setEnd(int minute)
{
    unmHour[1]->setValue(minute / 60);
    unmMinute[1]->setValue(minute % 60);
}

// Minutes since midnight as entered; the order of start and end is checked in cmdSet_Click.
int frmPattern::startMin() const { return unmHour[0]->Value() * 60 + unmMinute[0]->Value(); }
int frmPattern::endMin() const { return unmHour[1]->Value() * 60 + unmMinute[1]->Value(); }

// Index 1 is the end time. Changing 12:30 to hour 24 would give 24:30, so the minutes are set to 0
// and locked. The lock also follows the hour entry, so a disabled screen does not get one live
// field.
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

// Uses the chart's measures at the time of the call; without a rectangle the selection is hidden.
void frmPattern::psbShowTimeSet() { picTimeChart->showTimeSet(chartedit::timeSetRect(picTimeChart->measures(), startMin(), endMin())); }

void frmPattern::cmdSet_Click()
{
    // Keeps further input away while a message is open or the step is being stored.
    setEnabled(false);
    DayStepData d;
    d.PatternNo = static_cast<int16_t>(patternNo());
    d.StartMin = static_cast<int16_t>(startMin());
    d.EndMin = static_cast<int16_t>(endMin());
    d.StepMode = static_cast<int16_t>(stepMode());
    // An empty range is refused too: 8:00 to 8:00 stores nothing.
    if (d.EndMin <= d.StartMin) {
        gfniMsgBox(msgno::BadEndTime);
    } else {
        // With a step selected its old times and mode go along, so the store knows what is being
        // replaced; otherwise those fields keep their initial values.
        const daystep::Segment* old = m_listSelectable ? segmentAt(sstDayStep->currentRow()) : nullptr;
        if (old) {
            d.OldStartMin = static_cast<int16_t>(old->start);
            d.OldEndMin = static_cast<int16_t>(old->end);
            d.OldStepMode = static_cast<int16_t>(old->mode);
        }
        // When storing fails, the entries stay as typed and nothing is redrawn.
        if (pfnfSetDayStepData(d)) {
            mfChanged = true;
            gsbDrawDayStep(picTimeChart, d.PatternNo);
            recompute::patternEditorStore();
            psbReadAnsModeData();
            psbReadDayStepData(d.PatternNo);  // after the lists: the marks follow the new validity
            picTimeChart->showTimeSet(std::nullopt);
            // Prepares the next step: after 12:00 to 13:00 the start becomes 13:00, so the user
            // goes on from there. A step that reaches the end of the day puts both times back to
            // 0:00.
            if (d.EndMin >= daystep::kDayEnd) {
                setEnd(0);
                setStart(0);
            } else {
                setStart(d.EndMin);
            }
            // With no step selected, the next Set passes no old step to replace.
            setStepNo(0);
        }
    }
    setEnabled(true);
    gsbSetFocusNum(unmHour[0]);
}


// Comment and holiday boxes -----------------------------------------------------

void frmPattern::txtComment_Edited()
{
    // Marks the text as edited; saveComment writes nothing without it.
    m_commentTag = QStringLiteral("1");
    const QString text = txtComment->text();
    // The limit is measured by gfniLenB, not by the number of QChars. setText moves the caret to
    // the end, so it is put back, at most to the end of the shortened text.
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
    // Patterns below 9 have no comment, and an unedited one is not written again.
    if (n < 9 || n > 30 || m_commentTag.isEmpty())
        return;
    QString text = txtComment->text();
    // Drops trailing ASCII spaces, so "abc  " is stored as "abc" and a text of spaces alone
    // becomes empty.
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    if (pfnfSetPatternComment(n, text)) {
        mfChanged = true;
        optPattern[static_cast<size_t>(n)]->setToolTip(text);
    }
    m_commentTag.clear();
}

// Passes 8 when checked and 255 when not, the same 255 that psbReadSyukujituSetting tests for.
void frmPattern::chkFurikae_Click() { gsbSetSyukujituUse(true, chkFurikae->isChecked() ? 8 : 255); }

void frmPattern::chkSyukujitu_Click()
{
    // Answering No checks the box again from code; the flag keeps that change from running the
    // handler a second time.
    if (m_inSyukujitu)
        return;
    m_inSyukujitu = true;
    const bool on = chkSyukujitu->isChecked();
    // The question comes only when switching off. Nothing has been changed yet at this point, so
    // No just restores the check mark.
    if (!on && gfniMsgBox(msgno::StopHolidayUse) == vbNo) {
        chkSyukujitu->setChecked(true);
        m_inSyukujitu = false;
        return;
    }
    picTimeChart->showTimeSet(std::nullopt);
    hideTimeLabel();
    // chkSyukujitu itself is not in the list, so the user can switch holidays on again.
    for (QWidget* w : std::initializer_list<QWidget*>{sstDayStep, cmdSyukujitu, unmHour[0], unmHour[1], unmMinute[0],
                                                      unmMinute[1], sstMessage, picTimeChart, cmdSet, chkFurikae,
                                                      lblPattern})
        w->setEnabled(on);
    gsbSetSyukujituUse(on, 0);
    m_inSyukujitu = false;
}

void frmPattern::cmdPrint_Click()
{
    // The pattern status is updated before printing starts.
    gsbSetPatternStatus();
    const int n = patternNo();
    // The same split as the pages: 1 to 7, 8, and the rest.
    const int mode = n <= 7 ? printmode::WeekdayPatterns : n == 8 ? printmode::HolidayPattern : printmode::SpecificDayPatterns;
    gsbPrint(static_cast<int16_t>(mode), n);
}

void frmPattern::cmdHelp_Click()
{
    const int n = patternNo();
    gsbShowHelp(window(), n <= 7 ? helptopic::WeekdayPattern : n == 8 ? helptopic::HolidayPattern : helptopic::SpecificDayPattern);
}

} // namespace mk
