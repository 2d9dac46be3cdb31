#pragma once
// The card screen without its widgets: the frame every card action runs in
// (lock, progress, area flags, result, cancel, error path), the actions, the
// progress arithmetic, the card error box, the format and repair prompts and
// the card status refresh. The screen lends its display through
// CardScreenHost; the card is reached through CardControl.
#include "card/CardAction.h"
#include "card/CardControl.h"
#include "card/CardFormat.h"
#include "card/DataCheck.h"
#include "core/ResultCodes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace mk::card {

class FolderBatch;
struct FolderRepair;
class HeldMessages;

// Result codes of an action run besides the control's.
enum : std::int32_t {
    kActionNothing = -1,   // nothing was done
    kActionCancelled = 800,
    kPlanRoomShort = pld::kNoFreeBlock,
    kPlanNothing = pld::kNoMessage,
    kActionFailed = 1000,  // a run-time failure inside the action
};

// The progress bar's value for a position report: the share of the current
// transfer added to the steps done, rounded half to even. lastLength 0: the
// step alone (or 1 without steps).
int progressValue(int position, int stepCount, int currentStep, int lastLength);

// What the card screen lets the user do with the card.
enum class CardState {
    Usable = 0,          // every action
    InitialiseOnly = 1,  // the card can only be initialised or erased
    Busy = 2,            // a message on the card is playing
    Error = 3,           // no action
};

// What a card status refresh shows.
struct RefreshView {
    bool unchanged = false;     // an unforced refresh found the shown status: nothing changes
    std::int32_t code = 0;      // the final status (lblCardStatus)
    QString statusTip;          // the control's text for it
    bool errorVisible = false;  // lblCardError
    bool errorRed = false;
    QString errorCaption;
    QString errorTip;
    CardState state = CardState::Error;  // psbSetCardState
};

// The status table of the refresh: caption, tooltip and colour of a code.
RefreshView statusView(std::int32_t code);

// The catalogue message the box of a failed step shows in place of its own
// text and result number outside debug mode, or 0 for the text and number.
int failureMessageNo(std::int32_t code);

// The display side of the card screen.
class CardScreenHost {
public:
    virtual ~CardScreenHost() = default;

    // The screen lock; with `refresh` the screen then forces a card refresh.
    virtual void setFormEnabled(bool enabled, bool refresh) = 0;
    // The pressed 実行 button.
    virtual void setExecuteEnabled(bool) {}
    // The MDI frame (enabled again during an action only in debug mode).
    virtual void setFrameEnabled(bool) {}

    // The progress window: opened with Max, moved, closed.
    virtual void workingOpen(int max, const QString& text) = 0;
    virtual void workingText(const QString&) {}
    // value is what the bar takes; over: the value would pass Max (label red).
    virtual void workingValue(int value, bool over, int lastLength, int currentStep, int rawValue, int max) = 0;
    virtual void workingClose() = 0;
    // Takes the progress window off the screen before it is unloaded.
    virtual void workingHide() {}

    // The installation-test date shown becomes empty (after it is erased).
    virtual void clearOperationDate() {}
    // The file list of the message folder.
    virtual void refreshFileList() {}
    // The screen closes itself (after a successful line-settings read).
    virtual void closeScreen() {}
    // The main menu's current project name.
    virtual void setProjectName(const QString&) {}
    // "割付されたメッセージのみ書き込む" (debug option) is selected.
    virtual bool assignedMessagesOnly() const { return false; }
    // The first tab strip is shown.
    virtual bool firstStripVisible() const { return true; }
    // The list window of the data check: 0 go on, 1 stop.
    virtual int showDataErrors(const std::vector<Finding>& findings, CheckMode mode) = 0;
    // Between blocks and channels.
    virtual void processEvents() {}

    // The message tab's selection: channel (0 none), its message name, the
    // length recorded on the card (ms), and the chosen file of the folder
    // (full path, empty when the folder lists none).
    virtual int selectedChannel() const { return 0; }
    virtual QString selectedMessageName() const { return {}; }
    virtual std::int32_t selectedRecordedMs() const { return 0; }
    virtual QString selectedFile() const { return {}; }
    // The folder picker: a folder, or "" when the user cancelled. iIndex 1
    // lists the folder's message files.
    virtual QString pickFolder(int) { return {}; }
};

class CardEngine {
public:
    CardEngine(CardControl& control, CardScreenHost& host);

    // cmdExecute_Click: runs an action in the frame. Returns the result.
    std::int32_t execute(CardAction action);

    // Progress window.
    void showWorking(int iSteps, const QString& sText);
    void stepWorking(int lPosition, const QString& sText);
    void endWorking(const QString& sMessage);
    bool workingOpen() const { return working_; }

    // The card error box.
    void showCardError(std::int32_t lCode, const QString& sText, bool fUnloadWorking);
    // Format and repair prompts: True when the user said Yes.
    bool formatCard(const QString& sPrompt);
    bool repairCard(const QString& sPrompt, std::int32_t lCode);

    // psbRefreshCard without its display: asks the card, offers format or
    // repair, reads ReadCard.dat and fills tblCard. An unforced refresh that
    // finds the shown status leaves everything as it is.
    RefreshView refreshCard(bool fForce);
    std::int32_t shownStatus() const { return shownStatus_; }

    // PositionChange of the control.
    void positionChange(std::int32_t lPosition, std::int32_t lTotalLength);

    // Writes the card name (trailing blanks removed, cut at 20 Shift-JIS
    // bytes) through WriteCard.dat; a failure shows the card error box.
    std::int32_t writeCardName(const QString& name);

    // Message plan of tblCard rows 101-194 (the read rules for reading all
    // messages and the backup, the write rules otherwise).
    std::int32_t checkMessages(CardAction iAction, bool fErase, const QString& sFolder, bool fAsk);
    std::int32_t writeMessages();
    // Reads the channels planned "READ" into sFolder. Each file is read
    // under a temporary name and moved over the old one when complete; the
    // files of the other planned channels are removed only after every read
    // succeeded. With `into`, the files are staged there and its owner
    // moves them.
    std::int32_t readMessages(const QString& sFolder, FolderBatch* into = nullptr);
    // Whole-card copy: the backup card to folder, the restore folder to
    // card, the copy card to folder and then onto as many cards as the user
    // inserts.
    std::int32_t copyCard(CardAction iAction, const QString& sFolder);

    // State of the running action.
    int stepCount = 1;
    int currentStep = 0;
    int lastLength = 0;
    CardBlockFlags flags{};
    std::int32_t result = kActionNothing;
    QString stepName;

    // The scratch files in the data folder.
    static QString appFile(const QString& name);
    // The message file of a channel in a folder ("MSG_05.wav").
    static QString messageFile(const QString& sFolder, int ch);
    static QString messageName(int ch);

    // Actions built elsewhere run in the same frame.
    void addAction(CardAction code, std::function<void(CardEngine&)> action) { extraActions_[code] = std::move(action); }

    // Helpers for the actions: the step name shown, the current step, a
    // question of the catalogue, a cancel, a failed control call (card error
    // box, the action ends), the data check (0 go on).
    void setStep(const QString& name);
    void toStep(int n);
    bool ask(int msgNo);
    void cancel(std::int32_t r = kActionCancelled);
    bool failed(std::int32_t r, const QString& step);
    int checkData(CheckMode mode);
    CardControl& control() { return control_; }
    CardScreenHost& host() { return host_; }

    // Thrown when a file dialog is cancelled: the action ends silently.
    struct Cancelled {};
    void endMessage(const QString& name) { endWorking(name + QStringLiteral("が終了しました。")); }

private:

    void run(CardAction action);
    void actionWriteRegist(bool withMessages);
    void actionReadRegist();
    void actionSaveTotal();
    void actionClearTotal();
    void actionWriteOperation();
    void actionEraseOperation();
    void actionReadLine();
    void actionWriteOne();
    void actionEraseOne();
    void actionWriteAll();
    void actionReadAll();
    void actionEraseAll();
    void actionInitialise();
    void actionWriteFirmware();
    void actionEraseFirmware();
    void actionEraseCard();
    void planAll(const char* keyword);
    void actionCopyCard();
    void actionRestoreCard();
    void actionBackupCard();
    bool nothingToCopy();
    // Reads the card inserted now into ReadCard.dat and the card table, which
    // may still describe a card swapped out faster than the poll. 0 or the
    // failure, shown already.
    std::int32_t readInsertedCard();
    std::int32_t readScratchCardData(const QString& file);
    std::int32_t copyToFolder(CardAction iAction, const QString& sFolder, int& half);
    std::int32_t checkDestination();
    // messagesOnly: set when the failure was one of the message transfers.
    std::int32_t copyFromFolder(CardAction iAction, const QString& sFolder, int& half, bool* messagesOnly);

    // The message files of the plan, which a card copy holds in memory:
    // the file of `name` in sFolder as the plan names it, whether it is
    // there, its sample count (gfnlGetWaveLength), and its write onto the
    // card.
    QString messageIn(const QString& sFolder, const QString& name) const;
    bool messageExists(const QString& file) const;
    long messageLength(const QString& file) const;
    std::int32_t writeMessage(int ch, const QString& file);

    void lock(bool enabled, bool refresh);
    void closeWorking();
    // The open progress window takes a new Max (the copy's second half).
    void reopenWorking(int iSteps);
    std::int32_t errorEnd();
    // A folder whose unfinished commit was not carried out is not used: the
    // box names the step and the list. True when the folder is usable.
    bool folderRepaired(const FolderRepair& repair);
    std::int32_t runtimeFailure(const QString& description);
    bool runPrompted(const QString& sPrompt, const QString& busy, const QString& failed, const QString& done,
                     const std::function<std::int32_t()>& work);
    CardHooks codecHooks();
    // Hooks for a codec that reports at most `total` steps, shown within
    // the steps [from, to) of the bar.
    CardHooks spanHooks(int from, int to, int total);
    void clearPlan();

    CardControl& control_;
    CardScreenHost& host_;
    bool working_ = false;
    int max_ = 100;
    std::map<CardAction, std::function<void(CardEngine&)>> extraActions_;
    std::int32_t shownStatus_ = -1;
    // During a card copy, the messages read from the source card, by the
    // name of their file in the copy's folder, where they are never written:
    // the destination cards are written from memory.
    HeldMessages* held_ = nullptr;
    // The memory of the last copy's messages, kept for the next copy while
    // the screen is open: a card's worth of fresh memory costs the copy
    // thousands of page faults. It goes with the screen.
    pld::MessageBytes keptMessages_;
};

// The date texts of the card information the actions test (rows 1, 5, 14,
// 28 of tblCard as the last refresh left them).
QString cardInfoData(int row);
bool cardInfoHasDate(int row);

// tblCard lives in the temporary schema of gdbData's connection: it holds
// nothing to keep, so filling it never writes to (or waits on a sync of) the
// working database, and it goes when the connection closes.
// Drops it and copies it fresh from Master.dat.
void copyCardTable();
// Drops it (and a table of that name an older version left in the file).
void dropCardTable();
// Its rows as they stand, to put back after gdbData was closed and opened
// again under the screen.
struct CardTableRow {
    int no = 0;
    QString item, data, writeData;
};
std::vector<CardTableRow> keepCardTable();
void putBackCardTable(const std::vector<CardTableRow>& rows);

// A file of a user folder found without regard to case ("msg_05.WAV" for
// "MSG_05.wav"); the exact name in the folder when there is none.
QString findInFolder(const QString& sFolder, const QString& name);

// True when every summed area of a card data file matches its sum (or is blank).
bool cardDataSumsFine(const QByteArray& file);

// The folder a card-to-card copy passes through, in the data folder.
QString copyTempFolder();

} // namespace mk::card

namespace mk::card {

// The default of "割り付けした音声ファイルも書き込む", kept in Master.dat's
// options (the row is added, ticked, when missing).
bool loadMsgDataOption();
void storeMsgDataOption(bool ticked);


} // namespace mk::card
