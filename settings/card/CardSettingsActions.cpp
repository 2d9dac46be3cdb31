// The actions on the registered data, the line and installation-test
// settings and the call statistics.
#include "card/CardEngine.h"
#include "card/CardText.h"

#include "card/CardImageReader.h"
#include "card/CardImageWriter.h"
#include "store/Clock.h"
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "store/MsgBox.h"
#include "core/ResultCodes.h"
#include "store/Numbers.h"
#include "store/SettingData.h"
#include "store/SettingState.h"
#include "store/UiPort.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace mk::card {
namespace {

const QString kWriteCard = QStringLiteral("WriteCard.dat");
const QString kTemp = QStringLiteral("Temp.dat");
// The set read from a card is built here and moved over the working
// database only when the whole read succeeded.
const QString kReadSet = QStringLiteral("ReadSet.dat");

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
        if (const std::int32_t r = checkMessages(CardAction::WriteAllMessages, false, {}, true); r != 0)
            return cancel(r);
    }
    setStep(QStringLiteral("書き込みデータ作成"));
    showWorking(stepCount, stepName + QStringLiteral("中"));
    if (cardInfoHasDate(28) && !ask(msgno::CardHasTestSettings))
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
        gfniMsgBox(msgno::NoRegisteredData);
        return cancel();
    }
    if (!ask(msgno::ReadDataFromCard))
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
    // The screen's table goes with the connection; a failure puts it back.
    const std::vector<CardTableRow> keptCard = keepCardTable();
    auto backToOpenSet = [&] {
        gdbData.close();
        gsbKillFile(fresh);
        gsbOpenDataBase(gdbData, work);
        gsbGetSettingData();
        putBackCardTable(keptCard);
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
    copyCardTable();
    result = 0;
    endMessage(QStringLiteral("登録データの読み込み"));
}

// Action 13: the call statistics into a CSV file.
void CardEngine::actionSaveTotal()
{
    if (cardInfoData(14) == QStringLiteral("データなし")) {
        gfniMsgBox(msgno::NoStatistics);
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
    if (r == pld::kNoData) {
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
    if (!ask(msgno::EraseCardStatistics))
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
    if (const std::int32_t r = checkMessages(CardAction::WriteAllMessages, false, {}, true); r != 0)
        return cancel(r);
    setStep(QStringLiteral("工事試験設定の作成"));
    currentStep = 1;
    showWorking(stepCount, stepName + QStringLiteral("中"));
    if (cardInfoHasDate(5)) {
        if (!ask(msgno::CardHasRegisteredData))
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
    if (!ask(msgno::EraseCardTestSettings))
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
        gfniMsgBox(msgno::NoLineData);
        return cancel();
    }
    if (!ask(msgno::ReadLineFromCard))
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

} // namespace mk::card
