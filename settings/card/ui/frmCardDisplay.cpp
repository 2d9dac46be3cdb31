// The card screen's state by card status, the card refresh and what it
// shows, and the display the card actions borrow (lock, progress window).
#include "card/ui/frmCard.h"

#include "store/Database.h"
#include "store/Globals.h"
#include "store/ui/GroupRule.h"
#include "store/ProjectFile.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"
#include "store/WidthConvert.h"
#include "store/ui/WindowHelpers.h"
#include "card/CardInfo.h"
#include "card/ui/frmDataError.h"
#include "card/ui/frmCardLayout.h"
#include "screens/frmWorking.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>

namespace mk {

using namespace card;
using namespace card_layout;

// --- card state, refresh and display ----------------------------------------------------------

void frmCard::psbSetCardState(CardState iState)
{
    // The state is stored before the widgets are touched because calls made further down, such as
    // optCard_Click for InitialiseOnly, and a later channelChanged work from m_state.
    m_state = iState;
    // Qt keeps override cursors on a stack and each Busy pushes one more, so Usable pops until the
    // stack is empty: two Busy calls in a row still end with the normal cursor. Error and
    // InitialiseOnly leave the cursor alone.
    if (iState == CardState::Busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else if (iState == CardState::Usable)
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    // Error and InitialiseOnly leave these two buttons as they were, so a card that cannot be used
    // does not by itself take away the way out or another refresh.
    if (iState == CardState::Usable || iState == CardState::Busy) {
        cmdBack->setEnabled(iState == CardState::Usable);
        cmdRefresh->setEnabled(iState == CardState::Usable);
    }
    const bool usable = iState == CardState::Usable;
    for (QGroupBox* f : fraAction)
        f->setEnabled(usable);
    for (QPushButton* b : cmdExecute)
        b->setEnabled(usable);
    cmdPlay[0]->setEnabled(usable);
    cmdPlay[1]->setEnabled(usable);
    cmdStop[1]->setEnabled(usable);
    chkCardName->setEnabled(usable);
    cmdFolder->setEnabled(usable);
    lvwFile->setEnabled(usable);
    sstCardData->setEnabled(usable);
    sstCardMsg->setEnabled(usable);
    cmdPrint->setEnabled(usable);
    picCard_0->setEnabled(usable);
    picCard_1->setEnabled(usable);
    // This stop button ends card playback, which runs in the Busy state, so it has to stay enabled
    // when the controls around it go grey.
    cmdStop[0]->setEnabled(iState == CardState::Usable || iState == CardState::Busy);
    for (QRadioButton* o : optAllData)
        o->setEnabled(usable);
    // A card that can merely be initialised gets back one narrow path through the screen. This has
    // to follow the disabling above, which has just switched the same widgets off, and the
    // containers are enabled too, since a Qt child stays disabled while its parent is.
    if (iState == CardState::InitialiseOnly) {
        optAllData[0]->setEnabled(true);
        optAllData[4]->setEnabled(true);
        picCard_0->setEnabled(true);
        optCard[kTabAllData]->setEnabled(true);
        fraAction[kTabAllData]->setEnabled(true);
        cmdExecute[3]->setEnabled(true);
        optCard_Click(kTabAllData);
        selectOption(OptionGroup::AllData, 0);
    }
    // With no channel selected (0 or -1) there is nothing to play or stop, whatever the card
    // allows. The check stands after the state rules so that it wins over them.
    if (m_channel <= 0) {
        cmdPlay[0]->setEnabled(false);
        cmdStop[0]->setEnabled(false);
    }
    cboSpeed->setEnabled(gfDebug && usable);
}

void frmCard::cmdRefresh_Click()
{
    // psbSetCardState does not touch this button for Error or InitialiseOnly, so enabling it again
    // after the refresh is what lets the user retry when the card could not be read.
    cmdRefresh->setEnabled(false);
    psbRefreshCard(true);
    cmdRefresh->setEnabled(true);
}

// The read is bracketed: notice up, screen and frame disabled, state forced to Error, then the
// engine reads, and the state it reports is applied before the screen is enabled again. The
// controls therefore already have their final state when they come back.
void frmCard::psbRefreshCard(bool fForce)
{
    // An open name edit ends here, unless the user is on 編集 itself.
    if (chkCardName->isChecked())
        txtCardName_LostFocus();
    // The notice is painted before the screen is disabled. A repaint paints
    // all that waits to be painted: after the disabling it painted every
    // control grey for the moment of the read, a second whole paint of the
    // screen. The read pumps no input, so the screen is disabled in time.
    picLoadMessage->show();
    picLoadMessage->raise();
    picLoadMessage->repaint();
    const CardState before = m_state;
    setFrameEnabled(false);
    setEnabled(false);
    ui().setBusy(true);
    psbSetCardState(CardState::Error);
    // The floating stop button is shown while a file plays. Stopping the player runs playerDone,
    // which would normally set Usable and enable the controls in the middle of the refresh; the
    // flag tells it to leave the state alone.
    if (cmdStop[2]->isVisible()) {
        m_refreshStopsFile = true;
        cmdStop_Click(1);
        ui().processEvents();
    }
    // playerDone clears the flag as well, but it does not get that far on every path, and a flag
    // left set would make the next normal end of a file skip its return to Usable.
    m_refreshStopsFile = false;
    const RefreshView v = m_engine->refreshCard(fForce);
    // An unchanged card keeps its labels and grids, which saves the database reads and the refill.
    if (!v.unchanged) {
        lblCardStatus->setText(QString::number(v.code));
        lblCardStatus->setToolTip(v.statusTip);
        lblCardError->setText(v.errorCaption);
        lblCardError->setToolTip(v.errorTip);
        setTextColour(lblCardError, v.errorRed ? QColor(255, 0, 0) : buttonTextColour());
        lblCardError->setVisible(v.errorVisible);
        psbShowCardData();
    }
    // The name can be edited only while no error caption takes its place. isHidden reads the
    // label's own flag; isVisible would also be false whenever the screen itself is not on show.
    chkCardName->setVisible(lblCardError->isHidden());
    picLoadMessage->hide();
    psbSetCardState(v.unchanged ? before : v.state);
    setEnabled(true);
    setFrameEnabled(true);
    ui().setBusy(false);
}

// Spreads tblCard over the screen by fldType: 0 goes to the labels, 4 to the message grid and the
// remaining types to the card data grid. A label whose number has no row keeps its earlier text.
// The message grid must already have its rows from psbSetMessageGrid, because they are filled
// here, not created.
void frmCard::psbShowCardData()
{
    // Labels.
    {
        sql::Statement st = gdbData.prepare(
            QStringLiteral("SELECT fldNo, fldData FROM tblCard WHERE fldType = 0 ORDER BY fldNo"));
        while (st.step()) {
            const QString d = st.columnText(1);
            switch (st.columnInt(0)) {
            case kInfoCardName:
                m_cardName = d;
                lblCardName->setText(d);
                break;
            case kInfoCpuVersion: lblCpuVer->setText(d); break;
            case kInfoDataVersion: lblDataVer->setText(d); break;
            case kInfoFreeTime:
                lblCardRemain->setText(gfnsFormatMsec(std::int32_t(leadingNumber(d)), gfDebug));
                break;
            case kInfoCapacity: lblCardType->setText(d); break;
            case kInfoCardId:
                if (gfDebug)
                    lblCardType->setToolTip(d);
                break;
            case kInfoRecordedTime:
                lblCardTotal->setText(gfnsFormatMsec(std::int32_t(leadingNumber(d)), gfDebug));
                break;
            default: break;
            }
        }
    }
    // The card data grid.
    const bool visible = !sstCardData->isHidden();
    // The grid is hidden and its updates are off while it is refilled. The visibility noted above
    // is put back at the end, so a grid that the current page hides does not appear because of a
    // refresh.
    sstCardData->hide();
    sstCardData->setUpdatesEnabled(false);
    sstCardData->clearContents();
    sstCardData->setRowCount(0);
    // The rows are read first and the grid takes them in one go: a row
    // inserted at a time would have the view redo its sections for each.
    struct DataRow {
        int no, type;
        QString kind, item, data;
    };
    std::vector<DataRow> rows;
    // Sorting by type first keeps the rows of one type together, in number order within it.
    sql::Statement st = gdbData.prepare(QStringLiteral(
        "SELECT fldNo, fldType, fldKind, fldItem, fldData FROM tblCard WHERE fldType NOT IN (0, 4) ORDER BY fldType, fldNo"));
    while (st.step())
        rows.push_back({st.columnInt(0), st.columnInt(1), st.columnText(2), st.columnText(3), st.columnText(4)});
    sstCardData->setRowCount(int(rows.size()));
    QFont bold;  // only the weight: the rest comes from the grid
    bold.setBold(true);
    for (int r = 0; r < int(rows.size()); ++r) {
        const DataRow& d = rows[size_t(r)];
        auto* kind = cell(d.kind);
        // Rows with a kind text carry the group rule mark; rows with an empty kind do not. The
        // number and type go into the cell as data so that code can find a row without parsing its
        // texts, as clearOperationDate does.
        kind->setData(kGroupRuleRole, !d.kind.isEmpty());
        kind->setData(kNoRole, d.no);
        kind->setData(kTypeRole, d.type);
        kind->setFont(bold);
        sstCardData->setItem(r, 0, kind);
        sstCardData->setItem(r, 1, cell(d.item));
        sstCardData->setItem(r, 2, cell(d.data));
        sstCardData->setItem(r, 3, cell(QString::number(d.type)));
    }
    // The kind (bold), the item and the type read whole; the data take the
    // rest of the grid. The type column of debug mode scrolls in beside them.
    {
        QFont boldFont = sstCardData->font();
        boldFont.setBold(true);
        // The kind column is drawn bold, and bold text usually runs wider than plain, so it is
        // measured with its own metrics; plain ones could cut the text off.
        const QFontMetrics plain(sstCardData->font()), strong(boldFont);
        // Room for the cell's text margin on both sides plus two spare pixels: a style metric of 2
        // gives 2 * (2 + 1) + 2 = 8.
        const int margin = 2 * (sstCardData->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, sstCardData) + 1) + 2;
        int kindW = 0, itemW = 0, typeW = 0;
        for (const DataRow& d : rows) {
            kindW = std::max(kindW, strong.horizontalAdvance(d.kind));
            itemW = std::max(itemW, plain.horizontalAdvance(d.item));
            typeW = std::max(typeW, plain.horizontalAdvance(QString::number(d.type)));
        }
        sstCardData->setColumnWidth(0, kindW + margin);
        sstCardData->setColumnWidth(1, itemW + margin);
        // With a kind width of 60, an item width of 100 and a margin of 8, the data column gets
        // kRightW less both frame edges, less 68 and less 108. The type column is not subtracted,
        // which is why it lies beyond the edge.
        sstCardData->setColumnWidth(2, kRightW - 2 * sstCardData->frameWidth() - (kindW + margin) - (itemW + margin));
        sstCardData->setColumnWidth(3, typeW + margin);
    }
    // The rows have just been rebuilt, so the row filter of the selected action has to be applied
    // again unless its picture keeps the grid.
    if (!actionPicture(m_action).keepsGrid())
        applyGridFilter();
    sstCardData->setUpdatesEnabled(true);
    sstCardData->setVisible(visible);

    // The message grid.
    sstCardMsg->setUpdatesEnabled(false);
    sql::Statement msg = gdbData.prepare(
        QStringLiteral("SELECT fldItem, fldData FROM tblCard WHERE fldType = 4 ORDER BY fldNo"));
    // Lengths are matched to channels by position, not by number: the first type 4 row goes to
    // grid row 0, and so on. The shorter side ends the loop, so three lengths on five channels
    // fill rows 0 to 2. The row limit also keeps the index inside m_messages, which has one entry
    // per grid row.
    for (int r = 0; msg.step() && r < sstCardMsg->rowCount(); ++r) {
        const QString d = msg.columnText(1);
        const auto ms = std::int32_t(leadingNumber(d));
        m_messages[size_t(r)].recordedMs = ms;
        sstCardMsg->setItem(r, mcItem, cell(msg.columnText(0)));
        sstCardMsg->setItem(r, mcTime, cell(gfnsFormatMsec(ms, gfDebug)));
        sstCardMsg->setItem(r, mcData, cell(d));
    }
    sstCardMsg->setUpdatesEnabled(true);
}

// Rebuilds the grid and m_messages together from tblMessage, so that row r and m_messages[r]
// describe the same channel. Recorded lengths start at 0 and the item, time and data cells empty;
// psbShowCardData fills them from the card's rows afterwards.
void frmCard::psbSetMessageGrid()
{
    sstCardMsg->setUpdatesEnabled(false);
    sstCardMsg->clearContents();
    sstCardMsg->setRowCount(0);
    m_messages.clear();
    struct Channel {
        int ch, type;
        bool kind;
    };
    std::vector<Channel> channels;
    sql::Statement st = gdbData.prepare(
        QStringLiteral("SELECT fldCh, fldType, fldKind, fldName, fldComment FROM tblMessage ORDER BY fldCh"));
    while (st.step()) {
        channels.push_back({st.columnInt(0), st.columnInt(1), !st.columnText(2).isEmpty()});
        m_messages.push_back({st.columnText(3), st.columnText(4), 0});
    }
    // All rows in one go, as the card data grid.
    sstCardMsg->setRowCount(int(channels.size()));
    for (int r = 0; r < int(channels.size()); ++r) {
        const Channel& c = channels[size_t(r)];
        const MessageRow& row = m_messages[size_t(r)];
        auto* ch = cell(QString::number(c.ch));
        ch->setData(kGroupRuleRole, c.kind);
        sstCardMsg->setItem(r, mcCh, ch);
        sstCardMsg->setItem(r, mcName, cell(row.name));
        sstCardMsg->setItem(r, mcItem, cell(QString()));
        sstCardMsg->setItem(r, mcTime, cell(QString()));
        sstCardMsg->setItem(r, mcData, cell(QString()));
        sstCardMsg->setItem(r, mcType, cell(QString::number(c.type)));
        sstCardMsg->setItem(r, mcText, cell(row.text));
        // Channels of these types are hidden rather than left out. Channel n is looked up at row n
        // - 1 elsewhere, and dropping a row would shift those after it.
        sstCardMsg->setRowHidden(r, c.type == 0 || c.type == 10 || c.type == 11);
    }
    sstCardMsg->setUpdatesEnabled(true);
}

// --- CardScreenHost ---------------------------------------------------------------------------

void frmCard::setFormEnabled(bool enabled, bool refresh)
{
    // The screen is disabled even when the call is to enable it: the buttons change while it is
    // grey, and the setEnabled further down brings them back together.
    setEnabled(false);
    if (!enabled)
        ui().setBusy(true);
    setFrameEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdBack, cmdHelp, cmdPrint, cboSpeed, cmdRefresh})
        w->setEnabled(enabled);
    if (enabled)
        ui().setBusy(false);
    setEnabled(enabled);
    setFrameEnabled(enabled);
    // A refresh starts with a repaint, so the new look is on screen before the card read holds
    // things up. Without one, pending events are handled instead.
    if (refresh) {
        repaint();
        cmdRefresh_Click();
    } else {
        ui().processEvents();
    }
}

// Affects just the execute button whose index is in m_pressed; -1 means none, and the call then
// does nothing.
void frmCard::setExecuteEnabled(bool on)
{
    if (m_pressed >= 0 && m_pressed < int(cmdExecute.size()))
        cmdExecute[size_t(m_pressed)]->setEnabled(on);
}

void frmCard::setFrameEnabled(bool on)
{
    // The MDI frame, when the screen stands in one.
    QWidget* top = window();
    if (top != frameWindow() && top != this)
        top->setEnabled(on);
}

// A progress window left by workingHide is used again; otherwise one is made. Events are processed
// after showing it so that it can paint before the caller goes on with its work.
void frmCard::workingOpen(int max, const QString& text)
{
    if (!m_working)
        m_working = new frmWorking(this);
    m_working->pgbWorking->setRange(0, max);
    m_working->pgbWorking->setValue(1);
    m_working->lblWorking->setText(text);
    m_working->frameWindow()->show();
    m_working->frameWindow()->raise();
    ui().processEvents();
    m_working->setEnabled(gfDebug);
    gsbSetFocus(m_working->cmdCancel);
}

void frmCard::workingText(const QString& text)
{
    if (m_working)
        m_working->lblWorking->setText(text);
}

// The bar and the number are fed separately: the bar gets value, while the label prints rawValue
// as it is, in red when over is set. QProgressBar ignores a value outside its range.
void frmCard::workingValue(int value, bool over, int lastLength, int currentStep, int rawValue, int max)
{
    if (!m_working)
        return;
    m_working->pgbWorking->setValue(value);
    setTextColour(m_working->lblValue, over ? QColor(Qt::red) : buttonTextColour());
    m_working->lblLength->setText(QString::number(lastLength));
    m_working->lblOffset->setText(QString::number(currentStep));
    m_working->lblValue->setText(QString::number(rawValue));
    m_working->lblMax->setText(QString::number(max));
}

void frmCard::workingHide()
{
    if (m_working)
        m_working->frameWindow()->hide();
}

// Clearing the pointer makes the next workingOpen build a new window, whereas workingHide keeps
// the present one for reuse.
void frmCard::workingClose()
{
    if (m_working)
        m_working->unload();
    m_working.clear();
}

// Changes the displayed text and not tblCard, so the next psbShowCardData writes the table's value
// again. The row is found by the number stored in its first cell, which psbShowCardData sets on
// every row.
void frmCard::clearOperationDate()
{
    for (int r = 0; r < sstCardData->rowCount(); ++r)
        if (sstCardData->item(r, 0)->data(kNoRole).toInt() == 28)
            sstCardData->item(r, 2)->setText(QStringLiteral("----/--/-- --:--"));
}

// Goes through the button so that its usual click handling runs. Qt ignores click() on a disabled
// button, so 戻る must be enabled for this to have an effect.
void frmCard::closeScreen() { cmdBack->click(); }

void frmCard::setProjectName(const QString& name) { projectFiles().msbSetFileName(name); }

bool frmCard::assignedMessagesOnly() const { return optMsgData[0]->isChecked(); }

bool frmCard::firstStripVisible() const { return !picCard_0->isHidden(); }

int frmCard::showDataErrors(const std::vector<Finding>& findings, CheckMode mode)
{
    return gfnlShowDataErrors(findings, mode, this);
}

void frmCard::processEvents() { ui().processEvents(); }

} // namespace mk
