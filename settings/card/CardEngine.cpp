#include "CardEngine.h"
#include "CardText.h"

#include "CardImageReader.h"
#include "CardImageWriter.h"
#include "CardInfo.h"
#include "Clock.h"
#include "Database.h"
#include "ErrorReport.h"
#include "FileHelpers.h"
#include "Globals.h"
#include "MsgBox.h"
#include "SettingData.h"
#include "SettingState.h"
#include "WaveFile.h"
#include "UiPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <cmath>
#include <cstdio>

#include "ByteOrder.h"
#include "CardDataFile.h"

namespace mk::card {
namespace {

const QString kWriteCard = QStringLiteral("WriteCard.dat");
const QString kReadCard = QStringLiteral("ReadCard.dat");
const QString kTemp = QStringLiteral("Temp.dat");
// The set read from a card is built here and moved over the working
// database only when the whole read succeeded.
const QString kReadSet = QStringLiteral("ReadSet.dat");


void okBox(const QString& text, MsgIcon icon, bool systemModal = false)
{
    MsgBoxRequest box;
    box.text = text;
    box.caption = kAppTitle;
    box.icon = icon;
    box.systemModal = systemModal;
    ui().messageBox(box);
}


// The card header of the last refresh: the first 5120 bytes of ReadCard.dat,
// zeros where the file is short or missing.
QByteArray cardHeader()
{
    QByteArray h = cardInfoBytes(CardEngine::appFile(kReadCard)).left(int(pld::kHeaderSize));
    h.resize(int(pld::kHeaderSize), '\0');
    return h;
}

struct PlanRow {
    int no = 0;
    QString plan;
};
std::vector<PlanRow> planRows()
{
    std::vector<PlanRow> rows;
    sql::Statement st = gdbData.prepare(
        QStringLiteral("SELECT fldNo, fldWriteData FROM tblCard WHERE fldNo BETWEEN 101 AND 194 ORDER BY fldNo"));
    while (st.step())
        rows.push_back({st.columnInt(0), st.columnText(1)});
    return rows;
}

bool sameWord(const QString& a, const char* word) { return a.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }
bool isKeyword(const QString& plan)
{
    return sameWord(plan, "ERASE") || sameWord(plan, "READ") || sameWord(plan, "WRITE")
        || plan == QLatin1String("ERROR") || plan == QLatin1String("NOFILE");
}

} // namespace

int progressValue(int position, int stepCount, int currentStep, int lastLength)
{
    double v;
    if (stepCount != 0)
        v = lastLength != 0 ? double(position) / lastLength * 100.0 + currentStep * 100.0 : currentStep * 100.0;
    else
        v = lastLength != 0 ? double(position) / lastLength * 100.0 : 1.0;
    return int(std::nearbyint(v));  // the default rounding: half to even
}

RefreshView statusView(std::int32_t code)
{
    RefreshView v;
    v.code = code;
    auto red = [&v](const QString& caption, const QString& tip) {
        v.errorVisible = true;
        v.errorRed = true;
        v.errorCaption = caption;
        v.errorTip = tip;
    };
    const QString broken = QStringLiteral("壊れたカード");
    switch (code) {
    case 0: break;
    case 100: case 112: case 150: case 151:
        red(QStringLiteral("アダプタが認識できません"), QStringLiteral("カードアダプタの接続を確認してください。"));
        break;
    case 101: case 152:
        v.errorVisible = true;
        v.errorCaption = QStringLiteral("カードなし");
        v.errorTip = QStringLiteral("カードを挿入してください。");
        break;
    case 102: case 104:
        red(QStringLiteral("無効なカード"),
            QStringLiteral("ＭＫ－５８６ＥＮＬのカードではありません。(%1)").arg(code));
        break;
    case 103: red(broken, QStringLiteral("このカードは使用できません。")); break;
    case 111: red(QStringLiteral("初期化されていません"), QStringLiteral("初期化してください。")); break;
    case 116: case 601:
        red(QStringLiteral("バージョンが違うカード"),
            QStringLiteral("カードのバージョンが違います。初期化してから使用してください。"));
        break;
    case 602: red(broken, QStringLiteral("管理用データが壊れています。このカードは使用できません。")); break;
    case 604: case 605: case 606: case 607:
        red(broken, QStringLiteral("登録データが壊れています、修復してください。"));
        break;
    case 608: case 609: red(broken, QStringLiteral("工事試験データが壊れています、修復してください。")); break;
    case 610: red(broken, QStringLiteral("メッセージが壊れています、修復してください。(%1)").arg(code)); break;
    default: red(QStringLiteral("不明なエラー"), QStringLiteral("不明なエラーです。(%1)").arg(code)); break;
    }
    return v;
}

QString CardEngine::appFile(const QString& name) { return gsAppPath + name; }

QString cardInfoData(int row)
{
    return gdbData.scalarText(QStringLiteral("SELECT fldData FROM tblCard WHERE fldNo = ?1"), row);
}

bool cardInfoHasDate(int row)
{
    static const QRegularExpression date(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} "));
    return date.match(cardInfoData(row)).hasMatch();
}

void copyCardTable()
{
    gsbDropTable(gdbData, QStringLiteral("tblCard"));
    gdbData.exec(QStringLiteral("ATTACH DATABASE ?1 AS src"), gsAppPath + kMasterDbName);
    try {
        gdbData.exec(QStringLiteral("CREATE TABLE main.tblCard AS SELECT * FROM src.tblCard ORDER BY rowid"));
    } catch (...) {
        gdbData.exec(QStringLiteral("DETACH DATABASE src"));
        throw;
    }
    gdbData.exec(QStringLiteral("DETACH DATABASE src"));
}

CardEngine::CardEngine(CardControl& control, CardScreenHost& host)
    : control_(control), host_(host)
{
}

// --- progress window ----------------------------------------------------------

void CardEngine::showWorking(int iSteps, const QString& sText)
{
    max_ = iSteps * 100;
    host_.workingOpen(max_, sText);
    working_ = true;
    ui().processEvents();
}

void CardEngine::stepWorking(int lPosition, const QString& sText)
{
    ui().setBusy(false);
    ui().processEvents();
    if (!sText.isEmpty())
        host_.workingText(sText);
    if (lPosition >= 0 && working_) {
        const int v = progressValue(lPosition, stepCount, currentStep, lastLength);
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

void CardEngine::reopenWorking(int iSteps)
{
    max_ = iSteps * 100;
    host_.workingOpen(max_, stepName + QStringLiteral("中"));
    host_.workingValue(max_ / 2, false, lastLength, currentStep, max_ / 2, max_);
}

void CardEngine::closeWorking()
{
    if (working_)
        host_.workingClose();
    working_ = false;
}

// --- card error box, format and repair ------------------------------------------

void CardEngine::showCardError(std::int32_t lCode, const QString& sText, bool fUnloadWorking)
{
    const bool was = control_.Enabled();
    control_.setEnabled(false);
    // A failure that ends the action is not shown under "do not pull the card".
    if (fUnloadWorking && working_ && !gfDebug) {
        host_.workingHide();
        ui().processEvents();
    }
    if (gfDebug)
        okBox(sText + QStringLiteral("\nError No.") + QString::number(lCode) + u' ' + control_.ErrorMessage(lCode),
              MsgIcon::Critical, true);
    else if (lCode == 107)
        gfniMsgBox(122);
    else if (lCode == 116)
        gfniMsgBox(127);
    else
        okBox(sText + u'[' + QString::number(lCode) + u']', MsgIcon::Critical, true);
    control_.setEnabled(was);
    if (fUnloadWorking)
        closeWorking();
}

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

// --- refresh -----------------------------------------------------------------------

RefreshView CardEngine::refreshCard(bool fForce)
{
    control_.setEnabled(false);
    std::int32_t code = control_.GetCardError();
    if (!fForce && code == shownStatus_) {
        // Nothing changed: the card information shown stays, with its file.
        control_.setEnabled(true);
        RefreshView v;
        v.unchanged = true;
        v.code = code;
        return v;
    }
    gsbKillFile(appFile(kReadCard));
    RefreshView view;
    for (;;) {
        shownStatus_ = code;
        view = statusView(code);
        bool again = false;
        const QString nl = QStringLiteral("\n");
        switch (code) {
        case 0: {
            const std::int32_t r = control_.ReadCardData(appFile(kReadCard));
            if (r != 0) {
                code = r;
                view = statusView(r);
                view.errorVisible = view.errorRed = true;
                view.errorCaption = QStringLiteral("カード情報読取エラー");
                view.errorTip = QStringLiteral("カード情報を読み込み中にエラーが発生しました。(%1)").arg(r);
                showCardError(r, QStringLiteral("カード情報読み込み中にエラーが発生しました。"), true);
            }
            break;
        }
        case 102: case 104:
            showCardError(code, QStringLiteral("ＭＫ－５８６ＥＮＬのカードではありません。"), true);
            break;
        case 103: showCardError(code, QStringLiteral("カードが壊れています。このカードは使用できません。"), true); break;
        case 111:
            again = formatCard(QStringLiteral("初期化されていません。") + nl + QStringLiteral("今すぐ初期化しますか？") + nl);
            break;
        case 116: case 601: showCardError(code, QStringLiteral("カードのバージョンが違います。"), true); break;
        case 602: showCardError(code, view.errorTip, true); break;
        case 604: case 605: case 606: case 607:
            again = repairCard(QStringLiteral("登録データが壊れています。") + nl + QStringLiteral("今すぐ修復しますか？") + nl
                                   + QStringLiteral("※修復すると登録データが消えることがあります。"),
                               code);
            break;
        case 608: case 609:
            again = repairCard(QStringLiteral("工事試験データが壊れています。") + nl + QStringLiteral("今すぐ修復しますか？")
                                   + nl + QStringLiteral("※修復すると工事試験データが消えることがあります。"),
                               code);
            break;
        case 610:
            again = repairCard(QStringLiteral("メッセージが壊れています。(%1)").arg(code) + nl
                                   + QStringLiteral("今すぐ修復しますか？") + nl
                                   + QStringLiteral("※修復するとメッセージの内容が消えることがあります。"),
                               code);
            break;
        default: break;
        }
        if (!again)
            break;
        // A format or repair that leaves the state as it was is not offered again.
        control_.setEnabled(false);
        const std::int32_t next = control_.GetCardError();
        if (next == shownStatus_)
            break;
        code = next;
    }
    shownStatus_ = code;
    view.code = code;
    view.statusTip = control_.ErrorMessage(code);
    pfnlSetCardInfo(appFile(kReadCard));
    if (code == 0)
        view.state = 0;
    else if ((code == 111 || code == 116 || code == 601) && host_.firstStripVisible())
        view.state = 1;
    else
        view.state = 3;
    control_.setEnabled(true);
    return view;
}

void CardEngine::positionChange(std::int32_t lPosition, std::int32_t lTotalLength)
{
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

std::int32_t CardEngine::execute(int code)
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
    stepName.clear();

    try {
        run(code);
    } catch (const Cancelled&) {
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
        gfCancel = true;
    }
    closeWorking();
    if (code == 18 && result == 0) {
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

std::int32_t CardEngine::errorEnd()
{
    closeWorking();
    host_.setExecuteEnabled(true);
    lock(true, true);
    host_.refreshFileList();
    return result;
}

void CardEngine::run(int code)
{
    switch (code) {
    case 1: actionWriteRegist(false); break;
    case 2: actionWriteRegist(true); break;
    case 3: actionReadRegist(); break;
    case 13: actionSaveTotal(); break;
    case 14: actionClearTotal(); break;
    case 15: actionWriteOperation(); break;
    case 17: actionEraseOperation(); break;
    case 18: actionReadLine(); break;
    case 4: actionWriteOne(); break;
    case 5: actionEraseOne(); break;
    case 6: actionWriteAll(); break;
    case 7: actionReadAll(); break;
    case 8: actionEraseAll(); break;
    case 9: actionInitialise(); break;
    case 20: actionWriteFirmware(); break;
    case 21: actionEraseFirmware(); break;
    case 22: actionEraseCard(); break;
    case 10: actionCopyCard(); break;
    case 11: actionRestoreCard(); break;
    case 12: actionBackupCard(); break;
    default:
        if (const auto it = extraActions_.find(code); it != extraActions_.end())
            it->second(*this);
        break;
    }
}

bool CardEngine::ask(int msgNo) { return gfniMsgBox(msgNo) == vbYes; }

void CardEngine::cancel(std::int32_t r)
{
    gfCancel = true;
    result = r;
}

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
    stepName = name;
    if (working_)
        stepWorking(-1, name + QStringLiteral("中"));
}

void CardEngine::toStep(int n)
{
    currentStep = n;
    stepWorking(1, {});
}

CardHooks CardEngine::codecHooks()
{
    CardHooks h;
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
        lastLength = total + 1;
        stepWorking(std::clamp(*done, 0, total) * (to - from), {});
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
    gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = '' WHERE fldType = 4"));
}

// Plans the assigned file of every message row the filter picks.
namespace {
// An assigned file as the plan holds it: always a full path, so a file
// named like a plan keyword ("ERASE") or a relative name is never read as one.
QString planPath(const QString& assigned)
{
    if (assigned.isEmpty())
        return {};
    const QString full = gfnsGetFullPath(assigned);
    return QDir::isAbsolutePath(full) ? full : QDir(gsAppPath).absoluteFilePath(full);
}

// Plans the assigned file of every message row the filter picks.
void planAssignedFiles(const QString& filter)
{
    sql::Statement st = gdbData.prepare(QStringLiteral("SELECT m.fldCh, m.fldFileName FROM tblMessage m WHERE ") + filter);
    std::vector<std::pair<int, QString>> plans;
    while (st.step())
        plans.emplace_back(st.columnInt(0), planPath(st.columnText(1)));
    for (const auto& [ch, file] : plans)
        gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = ?1 WHERE fldNo = ?2 AND fldType = 4"), file,
                     100 + ch);
}
} // namespace

// Actions 1 and 2: the registered data, with the assigned messages (2).
void CardEngine::actionWriteRegist(bool withMessages)
{
    stepCount = 19;
    {
        sql::Transaction tx(gdbData);
        clearPlan();
        gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = 'ERASE' WHERE fldNo IN (193, 194)"));
        if (withMessages) {
            if (!host_.assignedMessagesOnly())
                gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = 'ERASE' WHERE fldType = 4"));
            planAssignedFiles(QStringLiteral("m.fldUse <> 0 AND m.fldNecessary <> 0 AND m.fldFileName <> '' AND "
                                             "m.fldCh BETWEEN 1 AND 96"));
        }
        tx.commit();
    }
    if (withMessages) {
        if (const std::int32_t r = checkMessages(6, false, {}, true); r != 0)
            return cancel(r);
    }
    setStep(QStringLiteral("書き込みデータ作成"));
    showWorking(stepCount, stepName + QStringLiteral("中"));
    if (cardInfoHasDate(28) && !ask(203))
        return cancel();
    setStep(QStringLiteral("書き込みデータのチェック"));
    if (checkData(CheckMode::Registered) != 0) {
        gfCancel = true;
        return;
    }
    toStep(2);
    QString why;
    if (const std::int32_t r = pfnlMakeCardData(appFile(kWriteCard), true, true, true, false, codecHooks(), &why);
        r != 0) {
        result = r;
        showCardError(r, failedText(stepName) + (why.isEmpty() ? QString() : QStringLiteral("\n") + why), true);
        return;
    }
    setStep(QStringLiteral("登録データの書き込み"));
    toStep(15);
    flags[cbfDataVersion] = flags[cbfRegist] = flags[cbfLine] = 1;
    flags[cbfSchedule] = gfTimer ? 1 : 2;
    flags[cbfOperationSetting] = flags[cbfOperationData] = 2;
    if (failed(control_.WriteCardData(appFile(kWriteCard), flags, true), stepName))
        return;
    toStep(17);
    host_.clearOperationDate();
    setStep(QStringLiteral("工事試験データ消去"));
    if (failed(control_.EraseMessage(93), stepName))
        return;
    toStep(18);
    if (failed(control_.EraseMessage(94), stepName))
        return;
    toStep(19);
    setStep(QStringLiteral("登録データの書き込み"));
    if (withMessages) {
        if (const std::int32_t r = writeMessages(); r != 0) {
            result = r;
            return;
        }
    }
    result = 0;
    endMessage(stepName);
}

// Action 3: the registered data from the card replace the open set. The
// card is read and expanded into a new database first; the open set is
// replaced only when that worked.
void CardEngine::actionReadRegist()
{
    stepCount = 15;
    if (!cardInfoHasDate(5)) {
        gfniMsgBox(123);
        return cancel();
    }
    if (!ask(27))
        return cancel();
    setStep(QStringLiteral("登録データの読み込み"));
    showWorking(stepCount, stepName + QStringLiteral("中"));
    const QString temp = appFile(kTemp);
    gsbKillFile(temp);
    if (failed(control_.ReadCardData(temp), stepName))
        return;

    setStep(QStringLiteral("登録データの展開"));
    stepCount = 2;
    currentStep = 0;
    closeWorking();
    showWorking(stepCount, stepName + QStringLiteral("中"));

    const QString work = appFile(kWorkDbName);
    const QString fresh = appFile(kReadSet);
    auto backToOpenSet = [&] {
        gdbData.close();
        gsbKillFile(fresh);
        gsbOpenDataBase(gdbData, work);
        gsbGetSettingData();
    };
    gdbData.close();
    if (!gfnfCreateDataBase(fresh)) {
        backToOpenSet();
        gsbErrorMsg(QStringLiteral("ファイルの新規作成に失敗しました。(ReadSetData)"), true);
        return;
    }
    std::int32_t r;
    QString why;
    try {
        gsbOpenDataBase(gdbData, fresh);
        gsbGetSettingData();
        r = pfnlLoadCardData(temp, true, true, true, true, spanHooks(0, stepCount, cardLoadStepCount(true)), &why);
        if (r == 0)
            copyCardTable();
    } catch (...) {
        backToOpenSet();
        throw;
    }
    if (r != 0) {
        backToOpenSet();
        result = r;
        showCardError(r, failedText(stepName) + (why.isEmpty() ? QString() : QStringLiteral("\n") + why), true);
        return;
    }
    gdbData.close();
    // The swap is one rename of a file already on the disk: an end at any
    // moment leaves the old set or the whole new one.
    if (!syncFile(fresh) || !replaceFile(fresh, work)) {
        backToOpenSet();
        result = kActionFailed;
        showCardError(result, failedText(stepName), true);
        return;
    }
    // The main menu takes the set up under its new name (it closes the
    // database when done), then the screen opens it again.
    host_.setProjectName(QStringLiteral("カードデータ"));
    gfDataChange = true;
    gsbOpenDataBase(gdbData, work);
    gsbGetSettingData();
    result = 0;
    endMessage(QStringLiteral("登録データの読み込み"));
}

// Action 13: the call statistics into a CSV file.
void CardEngine::actionSaveTotal()
{
    if (cardInfoData(14) == QStringLiteral("データなし")) {
        gfniMsgBox(125);
        return cancel();
    }
    const QDateTime now = Clock::now();
    const QString dateText = now.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    FileDialogRequest req;
    req.caption = QStringLiteral("集計データの保存先の選択");
    req.directory = fileDialogFolder();
    req.fileName = now.toString(QStringLiteral("yyyy-MM-dd_HH-mm"));
    req.filter = QStringLiteral("CSV ﾌｧｲﾙ(*.csv)");
    QString file = ui().saveFileName(req);
    if (file.isEmpty())
        throw Cancelled{};
    rememberFileDialogFolder(file);
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".csv");
    setStep(QStringLiteral("集計データの保存"));
    showWorking(1, stepName + QStringLiteral("中"));
    const std::int32_t r = control_.SaveTotalData(file, dateText);
    if (r == 115) {
        ui().beep();
        gfCancel = true;
        result = r;
        return;
    }
    if (failed(r, stepName))
        return;
    result = 0;
    endMessage(stepName);
}

// Action 14: the call statistics on the card cleared.
void CardEngine::actionClearTotal()
{
    if (cardInfoData(14) == QStringLiteral("データなし")) {
        ui().beep();
        gfCancel = true;
        return;
    }
    if (!ask(36))
        return cancel();
    setStep(QStringLiteral("集計データの消去"));
    showWorking(1, stepName + QStringLiteral("中"));
    flags[cbfTotal] = 2;
    if (failed(control_.WriteCardData(appFile(kWriteCard), flags, true), stepName))
        return;
    result = 0;
    endMessage(stepName);
}

// Action 15: the line settings and the installation test, with messages 93, 94.
void CardEngine::actionWriteOperation()
{
    stepCount = 7;
    clearPlan();
    planAssignedFiles(QStringLiteral("m.fldCh IN (93, 94)"));
    if (const std::int32_t r = checkMessages(6, false, {}, true); r != 0)
        return cancel(r);
    setStep(QStringLiteral("工事試験設定の作成"));
    currentStep = 1;
    showWorking(stepCount, stepName + QStringLiteral("中"));
    if (cardInfoHasDate(5)) {
        if (!ask(204))
            return cancel();
        flags[cbfRegist] = flags[cbfTotal] = flags[cbfSchedule] = 2;
    }
    if (checkData(CheckMode::Operation) != 0) {
        gfCancel = true;
        return;
    }
    toStep(3);
    QString why;
    if (const std::int32_t r = pfnlMakeCardData(appFile(kWriteCard), true, false, false, true, codecHooks(), &why);
        r != 0) {
        result = r;
        showCardError(r, failedText(stepName) + (why.isEmpty() ? QString() : QStringLiteral("\n") + why), true);
        return;
    }
    setStep(QStringLiteral("工事試験設定の書き込み"));
    toStep(5);
    flags[cbfDataVersion] = flags[cbfLine] = flags[cbfOperationSetting] = flags[cbfOperationData] = 1;
    if (failed(control_.WriteCardData(appFile(kWriteCard), flags, true), stepName))
        return;
    toStep(7);
    if (const std::int32_t r = writeMessages(); r != 0) {
        result = r;
        return;
    }
    result = 0;
    endMessage(stepName);
}

// Action 17: the installation test erased from the card.
void CardEngine::actionEraseOperation()
{
    stepCount = 4;
    if (!cardInfoHasDate(28)) {
        ui().beep();
        gfCancel = true;
        return;
    }
    if (!ask(37))
        return cancel();
    setStep(QStringLiteral("工事試験設定の消去"));
    showWorking(stepCount, stepName + QStringLiteral("中"));
    flags[cbfOperationSetting] = flags[cbfOperationData] = 2;
    if (failed(control_.WriteCardData(appFile(kWriteCard), flags, true), stepName))
        return;
    toStep(1);
    if (failed(control_.WriteMessage(93, eraseName()), stepName))
        return;
    toStep(2);
    if (failed(control_.WriteMessage(94, eraseName()), stepName))
        return;
    result = 0;
    endMessage(stepName);
}

// Action 18: the line settings from the card.
void CardEngine::actionReadLine()
{
    stepCount = 3;
    if (!cardInfoHasDate(1)) {
        gfniMsgBox(124);
        return cancel();
    }
    if (!ask(22))
        return cancel();
    setStep(QStringLiteral("回線設定データの読み込み"));
    showWorking(stepCount, stepName + QStringLiteral("中"));
    const QString temp = appFile(kTemp);
    gsbKillFile(temp);
    if (failed(control_.ReadCardData(temp), stepName))
        return;
    toStep(2);
    setStep(QStringLiteral("回線設定データの展開"));
    QString why;
    if (const std::int32_t r = pfnlLoadCardData(temp, true, false, false, false,
                                                spanHooks(currentStep, stepCount, cardLoadStepCount(false)), &why);
        r != 0) {
        result = r;
        showCardError(r, failedText(stepName) + (why.isEmpty() ? QString() : QStringLiteral("\n") + why), true);
        return;
    }
    setStep(QStringLiteral("回線設定データの読み込み"));
    gfDataChange = true;
    result = 0;
    endMessage(stepName);
}

// --- message plan and transfer ----------------------------------------------------

std::int32_t CardEngine::checkMessages(int iAction, bool fErase, const QString& sFolder, bool fAsk)
{
    const QByteArray hb = cardHeader();
    const auto* h = reinterpret_cast<const std::uint8_t*>(hb.constData());
    const std::uint32_t perBlock = pld::readU32le(h + pld::kOffBlockBytes);
    long long freeBlocks = (long long)pld::hdrChip1(h) + pld::hdrChip2(h) - pld::hdrBad(h) - 14;
    // The 14 cover the header, the system blocks and the 8 blocks kept for
    // the unit's program; channel 95 and a program image larger than its
    // reserve take room too.
    freeBlocks -= pld::hdrChannelBlocks(h, 95);
    freeBlocks -= std::max(0, int(pld::hdrChannelBlocks(h, 96)) - 8);
    long long totalMs = 0;
    bool confirm = false;
    const bool readRules = iAction == 7 || iAction == 12;

    // Blocks a file of n samples takes; the header of a card that was not
    // read says nothing about its block size, so nothing can be planned.
    auto blocksOf = [perBlock](long n) { return ((long long)n + perBlock - 1) / perBlock; };
    auto update = [](int no, const QString& plan) {
        gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = ?1 WHERE fldNo = ?2"), plan, no);
    };

    // One transaction for the whole plan: it is resolved completely or not at all.
    sql::Transaction tx(gdbData);
    for (const PlanRow& row : planRows()) {
        const int ch = row.no - 100;
        // Keywords are the plan's own words; a file name is never one.
        const QString plan = isKeyword(row.plan) ? row.plan : gfnsGetFullPath(row.plan);
        const bool holds = pld::hdrChannelBlocks(h, ch) > 0;
        const long long recordedMs = (long long)pld::hdrChannelLength(h, ch) * 2;
        auto eraseRule = [&] {
            if (holds) {
                ++stepCount;
                if (ch != 93 && ch != 94)
                    confirm = true;
            }
        };
        auto writeFile = [&](const QString& file, const QString& unusable) -> QString {
            const long n = gfnlGetWaveLength(file);
            QString resolved = file;
            if (n > 0) {
                if (perBlock == 0)
                    throw CardDataError(QStringLiteral("カードのブロックサイズが読み込まれていません。"));
                freeBlocks -= blocksOf(n);
            } else {
                resolved = unusable;
            }
            ++stepCount;
            totalMs += n > 0 ? n / 8 : 0;
            return resolved;
        };
        if (sameWord(plan, "ERASE")) {
            eraseRule();
        } else if (sameWord(plan, "READ")) {
            if (holds) {
                ++stepCount;
                totalMs += recordedMs;
            }
            if (gfnfFileExists(findInFolder(sFolder, messageName(ch))))
                confirm = true;
        } else if (sameWord(plan, "WRITE")) {
            const QString file = findInFolder(sFolder, messageName(ch));
            const QString resolved = gfnfFileExists(file) ? writeFile(file, QStringLiteral("ERASE")) : QStringLiteral("ERASE");
            eraseRule();
            update(row.no, resolved);
        } else if (plan.isEmpty()) {
            if (iAction != 7) {
                freeBlocks -= pld::hdrChannelBlocks(h, ch);
                totalMs += recordedMs;
            }
        } else {
            const QString resolved = gfnfFileExists(plan) ? writeFile(plan, QStringLiteral("ERROR")) : QStringLiteral("NOFILE");
            eraseRule();
            update(row.no, resolved == plan ? row.plan : resolved);
        }
    }

    tx.commit();

    auto answer = [fAsk](int msgNo, const QString& param = {}) { return !fAsk || gfniMsgBox(msgNo, param) == vbYes; };
    if (readRules) {
        if (totalMs == 0) {
            if (fAsk)
                gfniMsgBox(115);
            return kPlanNothing;
        }
        if (!confirm)
            return 0;
        return answer(26, sFolder) ? 0 : kActionCancelled;
    }
    if (freeBlocks < 0) {
        gfniMsgBox(122);
        return kPlanRoomShort;
    }
    if (fErase) {
        if (!confirm) {
            if (fAsk)
                ui().beep();
            return kPlanNothing;
        }
        return answer(25) ? 0 : kActionCancelled;
    }
    if (!confirm)
        return 0;
    return answer(24) ? 0 : kActionCancelled;
}

QString CardEngine::messageName(int ch) { return QStringLiteral("MSG_%1.wav").arg(ch, 2, 10, QLatin1Char('0')); }

QString CardEngine::messageFile(const QString& sFolder, int ch) { return sFolder + messageName(ch); }

QString findInFolder(const QString& sFolder, const QString& name)
{
    const QString exact = sFolder + name;
    if (QFileInfo::exists(exact) || sFolder.isEmpty())
        return exact;
    const QStringList entries = QDir(sFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return sFolder + e;
    return exact;
}

std::int32_t CardEngine::writeMessages()
{
    const QByteArray hb = cardHeader();
    const auto* h = reinterpret_cast<const std::uint8_t*>(hb.constData());
    const std::vector<PlanRow> rows = planRows();
    std::int32_t r = 0;
    QString text;
    auto transfer = [&](int ch, const QString& what, const QString& file) {
        lastLength = 0;
        text = QStringLiteral("メッセージ") + fullWidthNumber(ch) + what;
        stepWorking(-1, text + QStringLiteral("中"));
        r = control_.WriteMessage(ch, file);
        if (r == 0)
            toStep(currentStep + 1);
        host_.processEvents();
        return r == 0 && !gfCancel;
    };
    bool go = true;
    for (const PlanRow& row : rows) {
        const int ch = row.no - 100;
        if (gfnsGetFullPath(row.plan).isEmpty() || pld::hdrChannelBlocks(h, ch) == 0)
            continue;
        if (!(go = transfer(ch, QStringLiteral("ｃｈの消去"), eraseName())))
            break;
    }
    if (go) {
        for (const PlanRow& row : rows) {
            const QString plan = gfnsGetFullPath(row.plan);
            if (plan.isEmpty() || sameWord(plan, "ERASE") || plan == QLatin1String("ERROR")
                || plan == QLatin1String("NOFILE"))
                continue;
            if (!transfer(row.no - 100, QStringLiteral("ｃｈの書き込み"), plan))
                break;
        }
    }
    if (gfCancel) {
        gfCancel = false;
        return kActionCancelled;
    }
    if (r != 0)
        showCardError(r, failedText(text), true);
    return r;
}

} // namespace mk::card

namespace mk::card {
namespace {
const QString kMsgDataItem = QStringLiteral("割り付けメッセージも書き込む");

// The option row's value, adding the row when Master.dat has none.
sql::Database openOption()
{
    sql::Database master;
    gsbOpenDataBase(master, gsAppPath + kMasterDbName);
    if (master.scalarInt(QStringLiteral("SELECT count(*) FROM tblOption WHERE fldOptionItem = ?1"), kMsgDataItem) == 0)
        master.exec(QStringLiteral("INSERT INTO tblOption (fldOptionItem, fldOptionValue) VALUES (?1, '1')"),
                    kMsgDataItem);
    return master;
}
} // namespace

bool loadMsgDataOption()
{
    sql::Database master = openOption();
    const QString v = master.scalarText(
        QStringLiteral("SELECT fldOptionValue FROM tblOption WHERE fldOptionItem = ?1 ORDER BY rowid"), kMsgDataItem);
    gsbCloseDataBase(master);
    return v.trimmed().toInt() != 0;
}

void storeMsgDataOption(bool ticked)
{
    sql::Database master = openOption();
    master.exec(QStringLiteral("UPDATE tblOption SET fldOptionValue = ?1 WHERE rowid = (SELECT rowid FROM tblOption "
                               "WHERE fldOptionItem = ?2 ORDER BY rowid LIMIT 1)"),
                ticked ? QStringLiteral("1") : QStringLiteral("0"), kMsgDataItem);
    gsbCloseDataBase(master);
}

} // namespace mk::card
