// The frame every card action runs in: lock, progress window, result,
// cancel, error path and the card error box.
#include "card/CardEngine.h"
#include "card/CardText.h"

#include "card/CardImageWriter.h"
#include "store/ErrorReport.h"
#include "store/Database.h"
#include "store/Globals.h"
#include "store/MsgBox.h"
#include "core/ResultCodes.h"
#include "store/Numbers.h"
#include "store/UiPort.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace mk::card {
namespace {

// The three callers that report an error ask for a system modal box; the plain notices leave it
// off.
void okBox(const QString& text, MsgIcon icon, bool systemModal = false)
{
    MsgBoxRequest box;
    box.text = text;
    box.caption = kAppTitle;
    box.icon = icon;
    box.systemModal = systemModal;
    ui().messageBox(box);
}

} // namespace

// Each finished step is worth 100 units and the running transfer adds its share of the next 100.
// Position 50 of length 200 in step 2 gives 25 + 200 = 225; position 1 of 8 in step 0 gives 12.5,
// which rounds to 12.
int progressValue(int position, int stepCount, int currentStep, int lastLength)
{
    double v;
    if (stepCount != 0)
        v = lastLength != 0 ? double(position) / lastLength * 100.0 + currentStep * 100.0 : currentStep * 100.0;
    else
        v = lastLength != 0 ? double(position) / lastLength * 100.0 : 1.0;
    return int(std::nearbyint(v));  // the default rounding: half to even
}

// Both are kept as references, so the control and the host must outlive the engine.
CardEngine::CardEngine(CardControl& control, CardScreenHost& host)
    : control_(control), host_(host)
{
}

// --- progress window ----------------------------------------------------------

void CardEngine::showWorking(int iSteps, const QString& sText)
{
    // Max uses the scale of progressValue, 100 per step, so iSteps has to match the steps the
    // action counts through currentStep.
    max_ = iSteps * 100;
    host_.workingOpen(max_, sText);
    working_ = true;
    ui().processEvents();
}

// A negative position changes the text only and leaves the bar alone. Busy is switched off while
// waiting events are handled and is on again when this returns, whatever it was before.
void CardEngine::stepWorking(int lPosition, const QString& sText)
{
    ui().setBusy(false);
    ui().processEvents();
    if (!sText.isEmpty())
        host_.workingText(sText);
    if (lPosition >= 0 && working_) {
        const int v = progressValue(lPosition, stepCount, currentStep, lastLength);
        // Reaching Max already counts as over: with one step, a value of 100 against Max 100 is
        // passed on with the flag set.
        const bool over = !(max_ > v);
        host_.workingValue(over ? max_ : v, over, lastLength, currentStep, v, max_);
    }
    ui().setBusy(true);
    ui().processEvents();
}

void CardEngine::endWorking(const QString& sMessage)
{
    ui().setBusy(false);
    if (working_) {
        host_.workingValue(max_, false, lastLength, currentStep, max_, max_);
        // "Done" and "do not pull the card" must not be on screen together;
        // debug mode keeps the numbers in sight until the message is closed.
        if (!gfDebug)
            host_.workingHide();
    }
    ui().processEvents();
    if (!sMessage.isEmpty())
        okBox(sMessage, MsgIcon::Information);
    closeWorking();
}

// Expects the window to be open already and stepName to be set, since the caption is built from
// it. The bar starts in the middle because the first half is done: 4 steps give Max 400 and value
// 200.
void CardEngine::reopenWorking(int iSteps)
{
    max_ = iSteps * 100;
    host_.workingOpen(max_, stepName + QStringLiteral("中"));
    host_.workingValue(max_ / 2, false, lastLength, currentStep, max_ / 2, max_);
}

// The flag makes a second call harmless, which the error paths need: a step's error box may have
// closed the window before the frame closes it again.
void CardEngine::closeWorking()
{
    if (working_)
        host_.workingClose();
    working_ = false;
}

// --- card error box, format and repair ------------------------------------------

int failureMessageNo(std::int32_t code)
{
    switch (code) {
    case pld::kNoFreeBlock: return msgno::RecordingTimeShort;
    case pld::kBadVersion: return msgno::CardVersionDiffers;
    default: return 0;
    }
}

void CardEngine::showCardError(std::int32_t lCode, const QString& sText, bool fUnloadWorking)
{
    // The control is switched off while the box is up and then gets back the state it had, not
    // simply "on".
    const bool was = control_.Enabled();
    control_.setEnabled(false);
    // A failure that ends the action is not shown under "do not pull the card".
    if (fUnloadWorking && working_ && !gfDebug) {
        host_.workingHide();
        ui().processEvents();
    }
    // Debug mode shows the code with the control's own text. Otherwise a code known to
    // failureMessageNo shows its catalogue message and sText is dropped; the rest show sText with
    // the code in brackets.
    if (gfDebug)
        okBox(sText + QStringLiteral("\nError No.") + QString::number(lCode) + u' ' + control_.ErrorMessage(lCode),
              MsgIcon::Critical, true);
    else if (const int no = failureMessageNo(lCode))
        gfniMsgBox(no);
    else
        okBox(sText + u'[' + QString::number(lCode) + u']', MsgIcon::Critical, true);
    control_.setEnabled(was);
    if (fUnloadWorking)
        closeWorking();
}

// The return value tells only whether the user said Yes. A failure of work is reported by the
// error box and still returns true.
bool CardEngine::runPrompted(const QString& sPrompt, const QString& busy, const QString& failed,
                             const QString& done, const std::function<std::int32_t()>& work)
{
    MsgBoxRequest box;
    box.text = sPrompt;
    box.caption = kAppTitle;
    box.icon = MsgIcon::Question;
    box.buttons = MsgButtons::YesNo;
    box.defaultButton = vbYes;
    box.escapeButton = vbNo;
    if (ui().messageBox(box) != vbYes)
        return false;
    // The work runs with the card check off and the control on; both old settings are put back
    // after the closing box.
    const bool check = control_.CheckCard();
    const bool enabled = control_.Enabled();
    control_.setCheckCard(false);
    control_.setEnabled(true);
    currentStep = 0;
    stepCount = 1;
    showWorking(1, busy);
    const std::int32_t r = work();
    if (r != 0)
        showCardError(r, failed, true);
    else
        endWorking(done);
    control_.setCheckCard(check);
    control_.setEnabled(enabled);
    return true;
}

bool CardEngine::formatCard(const QString& sPrompt)
{
    return runPrompted(sPrompt, QStringLiteral("初期化中"), QStringLiteral("初期化中にエラーが発生しました。"),
                       QStringLiteral("初期化が完了しました。"), [this] { return control_.Format(); });
}

bool CardEngine::repairCard(const QString& sPrompt, std::int32_t lCode)
{
    return runPrompted(sPrompt, QStringLiteral("修復中"), QStringLiteral("修復中にエラーが発生しました。"),
                       QStringLiteral("修復が完了しました。"), [this, lCode] { return control_.Repair(lCode); });
}

void CardEngine::positionChange(std::int32_t lPosition, std::int32_t lTotalLength)
{
    // The length is stored before the mode is tested, so a report in modes 0, 4 or 5 updates it
    // without moving the bar.
    lastLength = lTotalLength;
    const std::int32_t mode = control_.ActionMode();
    if (mode == 0 || mode == 4 || mode == 5)
        return;
    stepWorking(lPosition, {});
}

// --- the frame -----------------------------------------------------------------------

void CardEngine::lock(bool enabled, bool refresh)
{
    control_.setCheckCard(enabled);
    host_.setFormEnabled(enabled, refresh);
}

std::int32_t CardEngine::execute(CardAction action)
{
    gfCancel = false;
    host_.setExecuteEnabled(false);
    host_.setFrameEnabled(false);
    lock(false, false);
    host_.setFrameEnabled(gfDebug);
    stepCount = 1;
    currentStep = 0;
    flags = {};
    result = kActionNothing;
    // This value doubles as a marker: an action that leaves it untouched and does not cancel is
    // reported below as not working.
    stepName.clear();

    try {
        run(action);
    } catch (const Cancelled&) {
        // Skips the "does not work" box, so a cancelled dialog returns whatever result stood at
        // that moment.
        return errorEnd();
    } catch (const ProgramTerminated&) {
        throw;
    } catch (const CardDataError& e) {
        return runtimeFailure(e.text);
    } catch (const sql::Error& e) {
        return runtimeFailure(e.message());
    } catch (const std::exception& e) {
        return runtimeFailure(QString::fromLocal8Bit(e.what()));
    }

    if (!gfCancel && result == kActionNothing) {
        okBox(QStringLiteral("この機能は動作しません。"), MsgIcon::Exclamation);
        // Marking the run as cancelled also keeps the unlock below from forcing a card refresh.
        gfCancel = true;
    }
    closeWorking();
    if (action == CardAction::ReadLine && result == 0) {
        // The screen closes by its 戻る button, which the lock disables: the
        // lock goes first, without the refresh of a screen that is leaving.
        host_.setExecuteEnabled(true);
        lock(true, false);
        host_.closeScreen();
        host_.setFrameEnabled(true);
    } else {
        host_.setExecuteEnabled(true);
        lock(true, !gfCancel);
        host_.refreshFileList();
    }
    return result;
}

// A code set by an earlier failed step is kept; only 0 and kActionNothing become kActionFailed, so
// a run that threw is never returned as a success.
std::int32_t CardEngine::runtimeFailure(const QString& description)
{
    // The program goes on: the box names the step, the set stays as it was.
    if (result == kActionNothing || result == 0)
        result = kActionFailed;
    const QString head = stepName.isEmpty() ? QStringLiteral("エラーが発生しました。") : failedText(stepName);
    closeWorking();
    okBox(head + QStringLiteral("\n") + description, MsgIcon::Critical, true);
    return errorEnd();
}

// Returns result as it stands, so it must be set before the call. Unlike the normal end, it asks
// for the card refresh even after a cancel.
std::int32_t CardEngine::errorEnd()
{
    closeWorking();
    host_.setExecuteEnabled(true);
    lock(true, true);
    host_.refreshFileList();
    return result;
}

void CardEngine::run(CardAction action)
{
    using A = CardAction;
    switch (action) {
    case A::WriteRegist: actionWriteRegist(false); break;
    case A::WriteRegistMessages: actionWriteRegist(true); break;
    case A::ReadRegist: actionReadRegist(); break;
    case A::SaveTotal: actionSaveTotal(); break;
    case A::ClearTotal: actionClearTotal(); break;
    case A::WriteOperation: actionWriteOperation(); break;
    case A::EraseOperation: actionEraseOperation(); break;
    case A::ReadLine: actionReadLine(); break;
    case A::WriteOneMessage: actionWriteOne(); break;
    case A::EraseOneMessage: actionEraseOne(); break;
    case A::WriteAllMessages: actionWriteAll(); break;
    case A::ReadAllMessages: actionReadAll(); break;
    case A::EraseAllMessages: actionEraseAll(); break;
    case A::Initialise: actionInitialise(); break;
    case A::WriteFirmware: actionWriteFirmware(); break;
    case A::EraseFirmware: actionEraseFirmware(); break;
    case A::EraseCard: actionEraseCard(); break;
    case A::CopyCard: actionCopyCard(); break;
    case A::RestoreCard: actionRestoreCard(); break;
    case A::BackupCard: actionBackupCard(); break;
    default:
        // Reached only for codes without a case above, so an added action cannot replace a
        // built-in one. An unknown code does nothing and ends in the "does not work" box of
        // execute.
        if (const auto it = extraActions_.find(action); it != extraActions_.end())
            it->second(*this);
        break;
    }
}

bool CardEngine::ask(int msgNo) { return gfniMsgBox(msgNo) == vbYes; }

// Only records the cancel; the action must still return by itself.
void CardEngine::cancel(std::int32_t r)
{
    gfCancel = true;
    result = r;
}

// On true the box has been shown and the progress window closed, so the caller should return.
// Success leaves result alone: the action has to set 0 itself.
bool CardEngine::failed(std::int32_t r, const QString& step)
{
    if (r == 0)
        return false;
    result = r;
    showCardError(r, failedText(step), true);
    return true;
}

void CardEngine::setStep(const QString& name)
{
    // Kept also for runtimeFailure, which names this step if an exception follows.
    stepName = name;
    if (working_)
        stepWorking(-1, name + QStringLiteral("中"));
}

void CardEngine::toStep(int n)
{
    currentStep = n;
    // With lastLength 0 the position is ignored and the bar lands on the step itself: step 2 shows
    // 200.
    stepWorking(1, {});
}

CardHooks CardEngine::codecHooks()
{
    CardHooks h;
    // Adding steps moves nothing on screen until stepWorking is called. The hooks hold this
    // engine's pointer and must not outlive it.
    h.addStep = [this](int n) { currentStep += n; };
    h.stepWorking = [this] { stepWorking(1, {}); };
    return h;
}

CardHooks CardEngine::spanHooks(int from, int to, int total)
{
    // The codec counts its own steps; the bar shows them as a share of the
    // steps [from, to) so that it never reaches its end before the action.
    auto done = std::make_shared<int>(0);
    CardHooks h;
    h.addStep = [done](int n) { *done += n; };
    h.stepWorking = [this, from, to, total, done] {
        currentStep = from;
        // The extra one keeps a full count short of the end. From 1, to 3, total 10: five steps
        // done give 10 / 11 * 100 + 100 = 191, all ten give 282, below the 300 of step 3.
        lastLength = total + 1;
        stepWorking(std::clamp(*done, 0, total) * (to - from), {});
        // Back to 0 so that a later toStep shows whole steps and not a share of this made-up
        // length.
        lastLength = 0;
    };
    return h;
}

int CardEngine::checkData(CheckMode mode)
{
    const std::vector<Finding> findings = checkDataFindings(mode);
    if (findings.empty())
        return 0;
    ui().beep();
    return host_.showDataErrors(findings, mode);
}

void CardEngine::clearPlan()
{
    // The rows stay; only the write data of type 4 is emptied.
    gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = '' WHERE fldType = 4"));
}

} // namespace mk::card
