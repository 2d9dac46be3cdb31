// The card screen's choice of action: tabs, options, the message pages,
// the action picture and the rows of the card data grid.
#include "card/ui/frmCard.h"

#include "card/ui/CardPictures.h"
#include "store/Globals.h"
#include "store/ui/WindowHelpers.h"
#include "card/ui/frmCardLayout.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace mk {

using namespace card;
using namespace card_layout;

// Stores the new action before calling actionChanged, because the picture and the grid filter are
// both worked out from m_action. lblCardAction gets the bare number of the action.
void frmCard::setAction(CardAction action)
{
    m_action = action;
    lblCardAction->setText(QString::number(int(action)));
    actionChanged();
}

// Opens tab i by hiding the frames and the grid first and then showing only what that tab needs.
// selectOption(…, 0) picks the tab's first option and so sets m_action, which the focus choice at
// the end reads. An i outside 0 to kCardTabs - 1 returns before the arrays are indexed and leaves
// the action frames hidden.
void frmCard::optCard_Click(int i)
{
    fraCardMessage->hide();
    sstCardData->hide();
    for (QGroupBox* f : fraAction)
        f->hide();
    fraCardInfo->setVisible(gfService);
    // The frame ends tw(240) = 16 pixels above cmdBack. With cmdBack at y 424 that gives 424 - 16
    // - 68 = 340.
    fraCardInfo->move(kRightX, cmdBack->y() - tw(240) - kInfoH);
    lblHintOperation->hide();
    tmrBlink->stop();
    if (i < 0 || i >= kCardTabs)
        return;
    optCard[size_t(i)]->setChecked(true);
    fraAction[size_t(i)]->show();
    QWidget* focus = nullptr;
    switch (i) {
    case kTabRegist:
        sstCardData->show();
        selectOption(OptionGroup::Data, 0);
        focus = cmdExecute[0];
        break;
    case kTabMessage:
        fraCardMessage->show();
        // QTabWidget reports a page change only when the index really changes. With page 0 already
        // in front, the page's handler is therefore called directly, so that its options are set
        // again.
        if (tabMessage->currentIndex() != 0)
            tabMessage->setCurrentIndex(0);
        else
            tabMessage_Click(0);
        focus = cmdExecute[1];
        break;
    case kTabAllData:
        sstCardData->show();
        selectOption(OptionGroup::AllData, 0);
        focus = cmdExecute[3];
        break;
    case kTabTotal:
        sstCardData->show();
        selectOption(OptionGroup::Total, 0);
        focus = cmdExecute[4];
        break;
    case kTabOperation:
        sstCardData->show();
        selectOption(OptionGroup::Operation, 0);
        // QRect::bottom() is the last row inside the frame, so the + 1 is needed before the gap of
        // tw(120) = 8 pixels.
        lblHintOperation->move(kLeftX, fraAction[4]->geometry().bottom() + 1 + tw(120));
        lblHintOperation->show();
        // Paints the first blink phase now instead of after the first timer interval.
        tmrBlink_Timer();
        tmrBlink->start();
        focus = cmdExecute[5];
        break;
    case kTabLine:
        sstCardData->show();
        selectOption(OptionGroup::Line, 0);
        focus = cmdExecute[6];
        break;
    case kTabVerUp:
        sstCardData->show();
        fraCardInfo->show();
        selectOption(OptionGroup::VerUp, 0);
        // Replaces the position set at the top and must follow selectOption, which can change the
        // grid's height through applyGridFilter. The gap below the grid is 24 pixels.
        fraCardInfo->move(kRightX, sstCardData->geometry().bottom() + 1 + tw(360));
        focus = cmdExecute[7];
        break;
    default: break;
    }
    // A tab never opens with Enter one step from erasing or initialising the
    // card: then its chosen option takes the focus, not 実行.
    switch (m_action) {
    case CardAction::EraseOneMessage:
    case CardAction::EraseAllMessages:
    case CardAction::Initialise:
    case CardAction::ClearTotal:
    case CardAction::EraseOperation:
    case CardAction::EraseFirmware:
    case CardAction::EraseCard:
        // isVisibleTo asks whether the button would show if its frame did, so this also works
        // before the screen itself is on display.
        for (QRadioButton* o : fraAction[size_t(i)]->findChildren<QRadioButton*>())
            if (o->isChecked() && o->isVisibleTo(fraAction[size_t(i)]))
                focus = o;
        break;
    default: break;
    }
    if (focus)
        gsbSetFocus(focus);
}

// Returns a reference to the stored pointer, so a caller can fill the slot as well as read it. The
// index is not checked and must fit the group's array.
QRadioButton*& frmCard::optionButton(OptionGroup group, int index)
{
    switch (group) {
    case OptionGroup::Data: return optData[size_t(index)];
    case OptionGroup::Single: return optSingle[size_t(index)];
    case OptionGroup::AllMessage: return optAllMessage[size_t(index)];
    case OptionGroup::AllData: return optAllData[size_t(index)];
    case OptionGroup::Total: return optTotal[size_t(index)];
    case OptionGroup::Operation: return optOperation[size_t(index)];
    case OptionGroup::Line: return optLine[size_t(index)];
    case OptionGroup::VerUp: return optVerUp[size_t(index)];
    }
    return optData[0];
}

// Checks the button with its signals blocked and then sets the action itself. The action is thus
// refreshed even when the button was already checked.
void frmCard::selectOption(OptionGroup group, int index)
{
    QRadioButton* r = optionButton(group, index);
    if (!r->isChecked()) {
        const QSignalBlocker block(r);
        r->setChecked(true);
    }
    setAction(actionForOption(group, index, chkMsgData->isChecked()));
    if (group == OptionGroup::Data) {
        // The message checkbox and its frame belong to option 0 of the Data group only.
        // chkMsgData_Click then brings the controls under the checkbox into line.
        chkMsgData->setEnabled(index == 0);
        fraRegistMsg->setEnabled(index == 0);
        chkMsgData_Click();
    }
    if (group == OptionGroup::AllMessage) {
        lblHint[7]->setVisible(index == 1);
        lblHint[8]->setVisible(index == 2);
    }
}

void frmCard::chkMsgData_Click()
{
    const bool on = optData[0]->isChecked() && chkMsgData->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{optMsgData[0], optMsgData[1], lblHint[0], lblHint[1]})
        w->setEnabled(on);
    // With another Data option checked, the action that selectOption has just set must stay as it
    // is.
    if (optData[0]->isChecked())
        setAction(on ? CardAction::WriteRegistMessages : CardAction::WriteRegist);
}

// Page 0 works on one message: a row can be selected and m_channel starts at 1. The other page
// drops the selection and sets m_channel to -1. Both values are in place before channelChanged
// runs.
void frmCard::tabMessage_Click(int page)
{
    fraTabMessage[0]->setEnabled(page == 0);
    fraTabMessage[1]->setEnabled(page == 1);
    if (page == 0) {
        selectOption(OptionGroup::Single, 0);
        sstCardMsg->setSelectionMode(QAbstractItemView::SingleSelection);
        fraMsgComment->show();
        m_channel = 1;
    } else {
        selectOption(OptionGroup::AllMessage, 0);
        sstCardMsg->setSelectionMode(QAbstractItemView::NoSelection);
        sstCardMsg->clearSelection();
        fraMsgComment->hide();
        m_channel = -1;
    }
    channelChanged();
    const bool single = page == 0;
    cmdPlay[0]->setEnabled(single && m_state == CardState::Usable);
    // Stop stays available in the Busy state, where Play is off.
    cmdStop[0]->setEnabled(single && (m_state == CardState::Usable || m_state == CardState::Busy));
}

void frmCard::actionChanged()
{
    const ActionPicture p = actionPicture(m_action);
    // The order must match imgArrow, since the loop pairs the two by index. An arrow that is not
    // listed here hides all four images.
    const Arrow arrows[] = {Arrow::ToCard, Arrow::ToComputer, Arrow::CardToCard, Arrow::Erase};
    for (int i = 0; i < 4; ++i)
        imgArrow[size_t(i)]->setVisible(arrows[i] == p.arrow);
    imgMyComputer->setVisible(p.arrow != Arrow::Erase);
    imgTrashcan->setVisible(p.arrow == Arrow::Erase);
    for (int k = dkLine; k <= dkTotal; ++k)
        imgData[size_t(k)]->setPixmap(dataIcon(DataKind(k), p.lit[size_t(k)]));
    // Firmware borrows the message icon's slot, so this has to come after the loop that has just
    // painted it.
    if (p.firmware)
        imgData[dkMessage]->setPixmap(dataIcon(dkFirmware, p.lit[dkMessage]));
    // For an action that keeps the grid, the rows stay as the previous filter left them.
    if (!p.keepsGrid())
        applyGridFilter();
}

// Shows the rows that suit m_action and shrinks the grid to fit them. The grid is hidden meanwhile
// and then gets its former visibility back.
void frmCard::applyGridFilter()
{
    // isHidden tells whether the grid itself was hidden, even while its parent is not on display;
    // isVisible would be false then.
    const bool wasVisible = !sstCardData->isHidden();
    sstCardData->hide();
    int shown = 0;
    for (int r = 0; r < sstCardData->rowCount(); ++r) {
        const QTableWidgetItem* t = sstCardData->item(r, 0);
        // A row without an item in column 0 is hidden, and shownGridItems relies on that.
        const bool show = t && gridRowShown(t->data(kTypeRole).toInt(), m_action, gfDebug);
        sstCardData->setRowHidden(r, !show);
        if (show) {
            sstCardData->setRowHeight(r, kRowH);
            ++shown;
        }
    }
    const bool sideways = sstCardData->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    // Five shown rows give 5 * 21 + 4 = 109 pixels, plus the scroll bar's height when it is set to
    // show permanently.
    sstCardData->resize(kRightW, shown * kRowH + 4 + (sideways ? sstCardData->horizontalScrollBar()->sizeHint().height() : 0));
    sstCardData->setVisible(wasVisible);
}

// Collects fldNo in row order from the rows the last filter left showing. It reads column 0
// without a null check, so a row lacking that item must stay hidden.
QStringList frmCard::shownGridItems() const
{
    QStringList out;
    for (int r = 0; r < sstCardData->rowCount(); ++r)
        if (!sstCardData->isRowHidden(r))
            out << sstCardData->item(r, 0)->data(kNoRole).toString();
    return out;
}

// m_blinkLit holds the phase to paint now and is flipped for the next call: true gives
// face-coloured text on red, false gives red text on the face colour.
void frmCard::tmrBlink_Timer()
{
    QPalette pal = lblHintOperation->palette();
    const QColor face = palette().color(QPalette::Button);
    pal.setColor(QPalette::WindowText, m_blinkLit ? face : QColor(Qt::red));
    pal.setColor(QPalette::Window, m_blinkLit ? QColor(Qt::red) : face);
    lblHintOperation->setPalette(pal);
    m_blinkLit = !m_blinkLit;
}

void frmCard::picCard_DblClick(int)
{
    if (!gfDebug)
        return;
    // Swaps the two card pictures. If picCard_0 was showing, picCard_1 replaces it and the line
    // tab opens; otherwise picCard_0 returns with the registration tab.
    const bool first = !picCard_0->isHidden();
    picCard_0->setVisible(!first);
    picCard_1->setVisible(first);
    const int tab = first ? kTabLine : kTabRegist;
    optCard_Click(tab);
}

} // namespace mk
