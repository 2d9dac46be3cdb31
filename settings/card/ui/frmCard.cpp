#include "card/ui/frmCard.h"

#include "store/Database.h"
#include "store/DebugLog.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "store/MessageFolder.h"
#include "store/MsgBox.h"
#include "store/Numbers.h"
#include "store/PlainBox.h"
#include "store/ProgramState.h"
#include "store/SettingData.h"
#include "store/DerivedFlags.h"
#include "store/UiPort.h"
#include "store/ui/WindowHelpers.h"
#include "card/CardImageWriter.h"
#include "card/ui/frmCardLayout.h"
#include "screens/frmWorking.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace mk {

using namespace card;
using namespace card_layout;

namespace {

// The card data file the card name and the firmware erasure start from: a
// scratch file of this screen, made anew at every opening and removed when
// it closes and when the program ends. Nothing is lost with it, so it is
// written straight, without the temporary file and the sync that keep a
// file worth keeping.
void writeScratchCardData(const QString& path)
{
    gsbKillFile(path);
    QByteArray image;
    try {
        image = makeCardImage(false, false, false, false);
    } catch (const CardDataError&) {
        return;  // no file, as when the data could not be made before
    }
    QFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(image) == image.size())
        return;
    out.remove();
}

} // namespace

bool& frmCard::useStandbyGuard()
{
    static ProgramState<bool> on(true);
    return *on;
}

frmCard::frmCard(QWidget* parent)
    : FormBase(QStringLiteral("frmCard"), parent)
{
    // The opener has loaded the control library: making one cannot fail.
    pldMK586ENL = createPldControl(this);
    pldMK586ENL->qobject()->setObjectName(QStringLiteral("pldMK586ENL"));
    m_control = std::make_unique<PldCardControl>(*pldMK586ENL);
    m_engine = std::make_unique<CardEngine>(*m_control, *this);
    pldMK586ENL->onStatusChange([this](qint32 lStatus) { pldStatusChange(lStatus); });
    pldMK586ENL->onPositionChange([this](qint32 lPosition, qint32 lTotal) { pldPositionChange(lPosition, lTotal); });
    buildControls();
    formLoad();
}

frmCard::~frmCard()
{
    // The control is a child and outlives this body: no event of it may
    // reach a screen that is going.
    pldMK586ENL->onStatusChange({});
    pldMK586ENL->onPositionChange({});
}

void frmCard::formLoad()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->move(0, 0);
    gsbOpenDataBase(gdbData, gsAppPath + kWorkDbName);
    gsbGetSettingData();
    copyCardTable();
    chkMsgData->setChecked(loadMsgDataOption());

    // All operation frames share one place; the message frame's has no title.
    fraAction[1]->setTitle(QString());
    fraAction[1]->setFlat(true);
    tabMessage->setCurrentIndex(0);
    cboSpeed->setCurrentIndex(1);

    lblPath->setText(messageFolder());

    psbShowCardData();

    // Debug and service elements.
    fraCardInfo->setVisible(gfService);
    if (gfService) {
        // The card information sits above 戻る, below everything else the
        // right column shows: the button row moves down to make room.
        const int down = kInfoH + tw(240);
        for (QWidget* w : std::initializer_list<QWidget*>{cmdBack, cmdHelp, cmdPrint, cmdRefresh, lblCardStatus,
                                                          lblCardAction})
            w->move(w->x(), w->y() + down);
        setFixedSize(width(), height() + down);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{lblCardStatus, cmdRefresh, lblCardAction, cmdPrint, optVerUp[1],
                                                      optOperation[1], lblHint[5], optAllData[4], optMsgData[0],
                                                      optMsgData[1], lblCardTotal, lblMsgNo, fraPlayDebug, lblFileName})
        w->setVisible(gfDebug);
    optLine[1]->setVisible(gfDebug);
    if (gfDebug) {
        fraRegistMsg->setFlat(false);
        fraRegistMsg->setStyleSheet(QString());
        fraRegistMsg->setGeometry(22, 72, kLeftW - 26, 82);
        for (QLabel* l : {lblHint[0], lblHint[1]})
            l->setGeometry(6, 48, kLeftW - 38, 16);
        optData[1]->move(12, 158);
        // Room for the two lines of the debug option's hint.
        optOperation[2]->move(12, 108);
        lblHint[6]->move(32, 128);
    }
    for (int c = mcData; c <= mcText; ++c)
        sstCardMsg->setColumnHidden(c, !gfDebug);
    sstCardMsg->setColumnWidth(mcTime, gfDebug ? 70 : 50);  // the debug form carries milliseconds
    sstCardData->setColumnHidden(3, !gfDebug);
    sstCardData->setHorizontalScrollBarPolicy(gfDebug ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void frmCard::loadMessagePage()
{
    gsbSetMessageUse();
    writeScratchCardData(CardEngine::appFile(QStringLiteral("WriteCard.dat")));
    psbSetMessageGrid();
    fleFile_PathChange();
}

// --- opening and closing ------------------------------------------------------------------

void frmCard::msbShowForm(QWidget* objForm, int lCardAction)
{
    const CardOpening opening = openingFor(lCardAction);
    // Opening on the message page, its lists are there at the first paint;
    // on any other page the message grid, which the card read fills, comes
    // after it, and the rest of the page after the card's rows are on screen.
    const bool messagePage = opening.tab == kTabMessage;
    if (messagePage)
        loadMessagePage();
    beginShow(objForm);
    for (QPushButton* b : optCard)
        b->setEnabled(gfDebug);
    picCard_0->hide();
    picCard_1->hide();
    (opening.strip == 0 ? picCard_0 : picCard_1)->show();
    for (int t = 0; t < kCardTabs; ++t)
        if (opening.enabled[size_t(t)])
            optCard[size_t(t)]->setEnabled(true);
    optCard[size_t(opening.tab)]->setChecked(true);
    optCard_Click(opening.tab);
    if (opening.tab == kTabMessage && tabMessage->currentIndex() != opening.messagePage)
        tabMessage->setCurrentIndex(opening.messagePage);
    selectOption(opening.group, opening.option);
    setCaption(gfShowNumber ? opening.caption : QStringLiteral("カード"));

    const bool lineRoad = Tag == QLatin1String("frmWelcome") && CardAction(lCardAction) == CardAction::ReadLine;
    endShow(cmdBack, lineRoad ? QStringLiteral("回線設定へ戻ります。") : QString());
    repaint();
    if (!messagePage)
        psbSetMessageGrid();
    if (lineRoad)
        gfniMsgBox(msgno::InsertLineCard);
    // A reader configuration that cannot be used reads as "no adapter" on
    // the screen; the debug log says what is wrong in it.
    if (gfDebug)
        for (const QString& note : pldMK586ENL->readerNotes())
            gsbWriteLog(QStringLiteral("カードリーダーの設定: ") + note);
    cmdRefresh_Click();
    if (!messagePage) {
        // The card's rows are shown at once, not after the rest of the page
        // is made; no input is taken in between, so the screen is complete
        // before the user can act on it.
        repaint();
        gsbSetMessageUse();
        writeScratchCardData(CardEngine::appFile(QStringLiteral("WriteCard.dat")));
        fleFile_PathChange();
    }
    if (useStandbyGuard())
        pldMK586ENL->setDozeward(true);
    pldMK586ENL->setAutoRead(false);
    pldMK586ENL->setCheckInterval(1000);
    pldMK586ENL->setUpDateInterval(500);
    pldMK586ENL->setCheckCard(true);
    pldMK586ENL->setEnabled(true);
    gsbSetFocus(cmdBack);
}

void frmCard::msbBackForm(const QString& sFormName, int16_t iInfo) { FormBase::msbBackForm(sFormName, iInfo); }

void frmCard::saveOnUnload()
{
    cmdStop_Click(1);
    tmrBlink->stop();
    pldMK586ENL->setEnabled(false);
    pldMK586ENL->StopMessage();
    pldMK586ENL->setDozeward(false);
    lastMessageFolder() = lblPath->text();
    dropCardTable();
    for (const char* f : {"WriteCard.dat", "ReadCard.dat", "Temp.dat"})
        gsbKillFile(CardEngine::appFile(QLatin1String(f)));
    m_lineRoad = Tag == QLatin1String("frmWelcome") && optCard[kTabLine]->isChecked();
}

bool frmCard::returnToOpener()
{
    // On the welcome window's road the line settings editor follows.
    if (m_lineRoad && openScreen(QStringLiteral("frmSetting"), this, {1, 0}))
        return false;
    return true;
}

// --- actions and the control's events ------------------------------------------------------

void frmCard::cmdExecute_Click(int index)
{
    m_pressed = index;
    QPointer<frmCard> self(this);
    m_engine->execute(m_action);
    // The boxes and lists the action showed, and the screen locked while it
    // ran, took the keyboard: it comes back to 実行.
    if (!self || isUnloading() || index < 0 || index >= int(cmdExecute.size()))
        return;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        gsbSetFocus(cmdExecute[size_t(index)]);
}

void frmCard::pldStatusChange(qint32 lStatus)
{
    if (lStatus != m_engine->shownStatus())
        psbRefreshCard(false);
}

void frmCard::pldPositionChange(qint32 lPosition, qint32 lTotalLength)
{
    m_engine->positionChange(lPosition, lTotalLength);
    if (m_working)
        m_working->lblOffset->setToolTip(QString::number(lPosition));
}

// --- input that reaches the screen through its filter ------------------------------------------

bool frmCard::eventFilter(QObject* watched, QEvent* ev)
{
    if (watched == sstCardMsg && ev->type() == QEvent::KeyRelease
        && sstCardMsg->selectionMode() != QAbstractItemView::NoSelection && sstCardMsg->currentRow() >= 0) {
        selectChannel(sstCardMsg->currentRow() + 1);
    }
    if (ev->type() == QEvent::FocusOut && (watched == txtCardName || watched == chkCardName)) {
        // Another window taking the focus leaves the edit as it is.
        const Qt::FocusReason why = static_cast<QFocusEvent*>(ev)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) {
            if (watched == txtCardName)
                txtCardName_LostFocus();
            else
                chkCardName_LostFocus();
        }
    }
    if (ev->type() == QEvent::MouseButtonDblClick && (watched == picCard_0 || watched == picCard_1))
        picCard_DblClick(watched == picCard_0 ? 0 : 1);
    if (watched == chkMsgData && ev->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(ev);
        if (me->button() == Qt::RightButton) {
            if (me->modifiers() == Qt::ControlModifier) {
                storeMsgDataOption(chkMsgData->isChecked());
                ui().beep();
            }
            return true;
        }
    }
    if (watched == chkMsgData && ev->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(ev)->button() == Qt::RightButton)
        return true;
    return FormBase::eventFilter(watched, ev);
}

// --- registration -----------------------------------------------------------------------------

void registerCardScreen()
{
    registerScreen(QStringLiteral("frmCard"), [](QWidget* objForm, const QVariantList& args) {
        // The control library is loaded when the card screen first opens.
        if (QString why; !loadPldControl(&why)) {
            ui().messageBox(plainBox(QStringLiteral("カードリーダライタの制御ライブラリ（%1）を読み込めないため、"
                                                    "カード画面を開けません。\n").arg(QLatin1String(kPldControlLibrary)) + why,
                                     MsgIcon::Critical));
            return;
        }
        auto* card = new frmCard;
        card->msbShowForm(objForm, args.isEmpty() ? 0 : args.value(0).toInt());
    });
}

} // namespace mk
