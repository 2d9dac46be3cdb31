#pragma once
// The card screen ("14.カード"): the only place the program talks to the
// memory card. It hosts one card control, opens on the action its opener
// asks for, shows the card's status and information, and runs the card
// actions through the display-free CardEngine.
#include "card/CardEngine.h"
#include "card/CardSelection.h"
#include "screens/FormBase.h"
#include "card/ui/PldCardControl.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTimer;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;

namespace mk {
namespace sound {
class WavePlayer;
}

class frmWorking;

class frmCard : public FormBase, public card::CardScreenHost {
    Q_OBJECT
public:
    explicit frmCard(QWidget* parent = nullptr);
    ~frmCard() override;

    // msbShowForm(objForm, lCardAction).
    void msbShowForm(QWidget* objForm, int lCardAction);
    void msbBackForm(const QString& sFormName, int16_t iInfo) override;

    PldControl* pldMK586ENL;
    card::CardEngine& engine() { return *m_engine; }

    // --- controls, named as the screen names them ---------------------------
    QWidget* picCard_0;
    QWidget* picCard_1;
    std::array<QPushButton*, card::kCardTabs> optCard{};
    std::array<QGroupBox*, card::kCardTabs> fraAction{};
    std::array<QPushButton*, 8> cmdExecute{};
    std::array<QRadioButton*, 2> optData{};
    QCheckBox* chkMsgData;
    QGroupBox* fraRegistMsg;
    std::array<QRadioButton*, 2> optMsgData{};
    std::array<QLabel*, 9> lblHint{};
    QTabWidget* tabMessage;
    std::array<QWidget*, 2> fraTabMessage{};
    std::array<QRadioButton*, 2> optSingle{};
    std::array<QRadioButton*, 3> optAllMessage{};
    std::array<QRadioButton*, 5> optAllData{};
    std::array<QRadioButton*, 2> optTotal{};
    QLabel* Label1;
    std::array<QRadioButton*, 3> optOperation{};
    std::array<QRadioButton*, 2> optLine{};
    std::array<QRadioButton*, 2> optVerUp{};
    QLabel* lblHintOperation;
    QTimer* tmrBlink;

    QGroupBox* fraCardName;
    QLabel* lblCardName;
    QPushButton* chkCardName;  // 編集, a toggle button
    QLineEdit* txtCardName;
    QPushButton* cmdFolder;
    QTreeWidget* lvwFile;
    QLabel* lblCardError;
    QLabel* lblCardStatus;  // shows the status of the last refresh (debug)
    QLabel* lblCardAction;  // shows the selected action (debug)
    QWidget* picLoadMessage;
    QTableWidget* sstCardData;
    QGroupBox* fraCardMessage;
    QTableWidget* sstCardMsg;
    QLabel* lblCardRemain;
    QLabel* lblCardTotal;
    QLabel* lblMsgNo;  // shows the selected channel (debug)
    QLabel* lblPath;
    QGroupBox* fraFile;
    QLabel* lblFileName;
    QLabel* lblFileHint;
    QGroupBox* fraMsgComment;
    QPlainTextEdit* txtComment;
    QGroupBox* fraPlayDebug;
    QCheckBox* chkSequential;
    QLabel* lblMsgPlay;
    QLabel* lblMsgLength;
    std::array<QPushButton*, 3> cmdPlay{};
    std::array<QPushButton*, 3> cmdStop{};
    QComboBox* cboSpeed;
    QGroupBox* fraCardInfo;
    QLabel* lblCardType;
    QLabel* lblCpuVer;
    QLabel* lblDataVer;

    QLabel* imgCard;
    std::array<QLabel*, 4> imgArrow{};
    QLabel* imgMyComputer;
    QLabel* imgTrashcan;
    std::array<QLabel*, 5> imgData{};

    QPushButton* cmdRefresh;
    QPushButton* cmdHelp;
    QPushButton* cmdPrint;
    QPushButton* cmdBack;

    // --- behaviour the tests drive -------------------------------------------
    void optCard_Click(int index);
    void selectOption(card::OptionGroup group, int index);
    void chkMsgData_Click();
    void tabMessage_Click(int page);
    void cmdExecute_Click(int index);
    void cmdRefresh_Click();
    void psbRefreshCard(bool fForce);
    void psbShowCardData();
    void psbSetMessageGrid();
    void psbSetCardState(card::CardState iState);
    void tmrBlink_Timer();
    void chkCardName_Click();
    // Focus left the name box or the 編集 box: an open edit is cancelled
    // unless the focus went to the other of the two.
    void txtCardName_LostFocus();
    void chkCardName_LostFocus();
    // Selects channel n (0 or less: none) and shows its name and text.
    void selectChannel(int n);
    void fleFile_PathChange();
    void cmdFolder_Click();
    void cmdPlay_Click(int index);
    void cmdStop_Click(int index);
    void picCard_DblClick(int index);
    card::CardAction actionCode() const { return m_action; }
    card::CardState cardState() const { return m_state; }
    // A card recording is playing and 停止 has not been pressed.
    bool cardPlaying() const { return m_cardPlay == CardPlay::Playing; }
    // The rows of the card data grid shown, as "fldNo" texts of column 2.
    QStringList shownGridItems() const;

    // Whether the screen starts the standby guard while shown (tests of the
    // screen alone turn it off: starting and ending it takes a second).
    static bool& useStandbyGuard();

    // CardScreenHost.
    void setFormEnabled(bool enabled, bool refresh) override;
    void setExecuteEnabled(bool on) override;
    void setFrameEnabled(bool on) override;
    void workingOpen(int max, const QString& text) override;
    void workingText(const QString& text) override;
    void workingValue(int value, bool over, int lastLength, int currentStep, int rawValue, int max) override;
    void workingClose() override;
    void workingHide() override;
    void clearOperationDate() override;
    void closeScreen() override;
    void setProjectName(const QString& name) override;
    bool assignedMessagesOnly() const override;
    bool firstStripVisible() const override;
    int showDataErrors(const std::vector<card::Finding>& findings, card::CheckMode mode) override;
    void processEvents() override;
    void refreshFileList() override { fleFile_PathChange(); }
    int selectedChannel() const override;
    QString selectedMessageName() const override;
    std::int32_t selectedRecordedMs() const override;
    QString selectedFile() const override;
    QString pickFolder(int iIndex) override;

protected:
    void saveOnUnload() override;
    bool returnToOpener() override;
    bool eventFilter(QObject* watched, QEvent* ev) override;

private:
    void formLoad();
    // What the message page and the actions need and no other page shows:
    // the derived message flags, the scratch card data file, the message
    // grid and the file list.
    void loadMessagePage();
    void buildControls();
    void buildTabs();
    void buildActionFrames();
    void buildMessagePage(QGroupBox* frame);
    void buildPicture();
    void buildCardName();
    void buildGrids();
    void buildPlayers();
    void buildButtons();
    QRadioButton*& optionButton(card::OptionGroup group, int index);
    void setAction(card::CardAction action);
    // The selected action shown: its picture and the grid's rows.
    void actionChanged();
    // The selected channel shown: its row, text and play buttons.
    void channelChanged();
    void applyGridFilter();
    void pldStatusChange(qint32 lStatus);
    void pldPositionChange(qint32 lPosition, qint32 lTotalLength);

    void playerDone();
    void cancelCardNameEdit(QWidget* focusedNow);
    mk::sound::WavePlayer* player();

    std::unique_ptr<card::PldCardControl> m_control;
    mk::sound::WavePlayer* m_player = nullptr;
    std::unique_ptr<card::CardEngine> m_engine;
    QPointer<frmWorking> m_working;
    card::CardState m_state = card::CardState::Error;
    int m_pressed = -1;
    bool m_lineRoad = false;
    QString m_listedFolder;  // the folder the file list shows

    // What the screen shows is kept here; its widgets only show it.
    card::CardAction m_action = card::CardAction::None;
    int m_channel = 0;                // the selected channel; 0 or -1 none
    QString m_channelName;            // the message name of the last channel shown
    QString m_comment;                // the text the comment box shows
    QString m_cardName;               // the card name lblCardName shows
    // One message grid row per channel, as the last fill left it.
    struct MessageRow {
        QString name;
        QString text;
        std::int32_t recordedMs = 0;  // the length on the card
    };
    std::vector<MessageRow> m_messages;
    enum class CardPlay { Idle, Playing, Stopped };
    CardPlay m_cardPlay = CardPlay::Idle;
    bool m_refreshStopsFile = false;  // a card refresh is stopping the file player
    bool m_blinkLit = false;          // the installation-test warning is red on face
};

// Registers the card screen with the screen registry.
void registerCardScreen();

} // namespace mk
