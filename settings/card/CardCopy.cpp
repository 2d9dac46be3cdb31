// Whole-card copy, backup and restore through a folder of files.
#include "card/CardEngine.h"
#include "card/CardText.h"
#include "card/FolderBatch.h"
#include "card/CardInfo.h"
#include "card/HeldMessages.h"

#include "store/Background.h"
#include "store/Clock.h"
#include "store/Database.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "store/MsgBox.h"
#include "store/Numbers.h"
#include "store/ProgramState.h"
#include "store/UiPort.h"

#include "core/CardDataFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <system_error>

namespace mk::card {
namespace {

const QString kCardData = QStringLiteral("CardData.pld");
const QString kFirmware = QStringLiteral("Firmware.bin");


void errorBox(const QString& text)
{
    MsgBoxRequest b;
    b.text = text;
    b.caption = kAppTitle;
    b.icon = MsgIcon::Critical;
    b.systemModal = true;
    ui().messageBox(b);
}

void planEveryRow(const char* keyword)
{
    gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = ?1 WHERE fldType = 4"), QString::fromLatin1(keyword));
}

std::filesystem::path nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Removes a folder and what it holds; links are removed, never followed.
void removeTree(const QString& folder)
{
    std::error_code ec;
    std::filesystem::remove_all(nativePath(folder), ec);
}

// A finished copy's scratch folder is renamed out of the way at once and
// deleted in the background, where the messages it held are freed too:
// freeing the pages of a card's worth of messages is nothing the user
// should wait for. The next copy waits for that deletion, the program's end
// for all background work; a deletion cut short by a kill leaves the renamed
// folder, which the next copy removes first.
QString goneName(const QString& folder) { return folder.chopped(1) + QStringLiteral(".gone"); }

// The deletion of the last copy's folder.
ProgramState<BackgroundTask> g_disposal;

// `folder` ends with '/'. The messages the copy held go with it.
void disposeScratch(const QString& folder, std::unique_ptr<HeldMessages> held)
{
    g_disposal->wait();
    std::error_code ec;
    const std::filesystem::path gone = nativePath(goneName(folder));
    std::filesystem::rename(nativePath(folder.chopped(1)), gone, ec);
    if (ec) {
        removeTree(folder);
        return;
    }
    *g_disposal = runInBackground([gone, held = std::shared_ptr<HeldMessages>(std::move(held))]() mutable {
        held.reset();
        std::error_code e;
        std::filesystem::remove_all(gone, e);
    });
}

struct SummedArea {
    std::uint32_t offset, size;
};
constexpr SummedArea kSummed[] = {{pld::kFileOffCC, pld::kSizeCC}, {pld::kFileOffD0, pld::kSizeD0},
                                  {pld::kFileOffD1, pld::kSizeD1}, {pld::kFileOffEE, pld::kSizeEE},
                                  {pld::kFileOffDC, pld::kSizeDC}, {pld::kFileOffDD, pld::kSizeDD}};

} // namespace

bool cardDataSumsFine(const QByteArray& file)
{
    if (file.size() != int(pld::kCardDataFileSize) || !file.startsWith(QByteArray(pld::kCardId, 8)))
        return false;
    const auto* d = reinterpret_cast<const std::uint8_t*>(file.constData());
    return std::all_of(std::begin(kSummed), std::end(kSummed),
                       [&](const SummedArea& a) { return pld::areaSumFine(d + a.offset, a.size); });
}

QString copyTempFolder() { return gsAppPath + QStringLiteral("CardCopyTemp/"); }

// ReadCard.dat is the card screen's scratch copy of the card, read again at
// every refresh: written in place with no sync, as the refresh writes it.
std::int32_t CardEngine::readScratchCardData(const QString& file)
{
    control_.setStagedFiles(true);
    const std::int32_t r = control_.ReadCardData(file);
    control_.setStagedFiles(false);
    return r;
}

std::int32_t CardEngine::readInsertedCard()
{
    const QString readCard = appFile(QStringLiteral("ReadCard.dat"));
    gsbKillFile(readCard);
    const std::int32_t r = readScratchCardData(readCard);
    pfnlSetCardInfo(readCard);
    if (r == 0 || r == pld::kNoData)
        return 0;
    result = r;
    showCardError(r, QStringLiteral("カード情報読み込み中にエラーが発生しました。"), true);
    return r;
}

// Nothing recorded and neither line settings nor registered data.
bool CardEngine::nothingToCopy()
{
    const long long recorded = cardInfoData(kInfoRecordedTime).left(8).toLongLong();
    return recorded == 0 && !cardInfoHasDate(1) && !cardInfoHasDate(5);
}

// Action 12: the card into a folder.
void CardEngine::actionBackupCard()
{
    stepCount = 3;
    setStep(QStringLiteral("すべてのデータの読み込み"));
    if (readInsertedCard() != 0)
        return;
    if (nothingToCopy()) {
        gfniMsgBox(msgno::NothingToCopy);
        return cancel();
    }
    if (!ask(msgno::BackUpCardToFolder))
        return cancel();
    const QString folder = host_.pickFolder(0);
    if (folder.isEmpty())
        return cancel();
    if (const std::int32_t r = copyCard(CardAction::BackupCard, gfnsAddBackslash(folder)); r != 0) {
        result = r;
        return;
    }
    result = 0;
    endMessage(QStringLiteral("すべてのデータの読み込み"));
}

// Action 11: a folder onto the card.
void CardEngine::actionRestoreCard()
{
    stepCount = 3;
    setStep(QStringLiteral("すべてのデータの書き込み"));
    if (!ask(msgno::RestoreCardFromFolder))
        return cancel();
    const QString picked = host_.pickFolder(0);
    if (picked.isEmpty())
        return cancel();
    const QString folder = gfnsAddBackslash(picked);
    // A backup into the folder that was cut short is finished first.
    if (!folderRepaired(FolderBatch::repair(folder)))
        return cancel(kActionFailed);
    if (!QFileInfo(findInFolder(folder, kCardData)).isFile()) {
        gfniMsgBox(msgno::NoWritableFiles, folder);
        return cancel();
    }
    if (const std::int32_t r = copyCard(CardAction::RestoreCard, folder); r != 0) {
        result = r;
        return;
    }
    result = 0;
    endMessage(QStringLiteral("すべてのデータの書き込み"));
}

// Action 10: the card onto other cards.
void CardEngine::actionCopyCard()
{
    stepCount = 2;
    if (readInsertedCard() != 0)
        return;
    if (nothingToCopy()) {
        gfniMsgBox(msgno::NothingToCopy);
        return cancel();
    }
    if (!ask(msgno::CopyCardToCards))
        return cancel();
    const QString folder = copyTempFolder();
    g_disposal->wait();
    removeTree(goneName(folder));
    removeTree(folder);
    QDir().mkpath(folder);
    {
        QFile note(folder + QStringLiteral("このフォルダは自動的に削除されます.txt"));
        if (note.open(QIODevice::WriteOnly | QIODevice::Text)) {
            QTextStream out(&note);
            out << QStringLiteral("このフォルダは、") << kAppTitle
                << QStringLiteral("によって自動的に作成されたフォルダです。\n")
                << QStringLiteral("このフォルダは、アプリケーション終了時に自動的に削除されます。\n");
        }
    }
    // The messages stay in memory from the source card to the last
    // destination card.
    auto held = std::make_unique<HeldMessages>(std::move(keptMessages_));
    {
        QByteArray h = cardInfoBytes(appFile(QStringLiteral("ReadCard.dat"))).left(int(pld::kHeaderSize));
        h.resize(int(pld::kHeaderSize), '\0');
        held->reserve(HeldMessages::roomFor(reinterpret_cast<const std::uint8_t*>(h.constData())));
    }
    held_ = held.get();
    struct Release {
        HeldMessages*& held;
        ~Release() { held = nullptr; }
    } release{held_};
    std::int32_t r;
    try {
        r = copyCard(CardAction::CopyCard, folder);
    } catch (...) {
        removeTree(folder);
        throw;
    }
    held_ = nullptr;
    keptMessages_ = held->takeMemory();
    disposeScratch(folder, std::move(held));
    result = r;
}

std::int32_t CardEngine::copyCard(CardAction iAction, const QString& sFolder)
{
    int half = 0;
    if (iAction == CardAction::CopyCard || iAction == CardAction::BackupCard)
        if (const std::int32_t r = copyToFolder(iAction, sFolder, half); r != 0)
            return r;
    if (iAction == CardAction::RestoreCard) {
        return copyFromFolder(CardAction::RestoreCard, sFolder, half, nullptr);
    }
    if (iAction == CardAction::BackupCard)
        return 0;
    for (;;) {
        // Each destination starts afresh: nothing a refused or failed card
        // left behind may cut the next one short.
        gfCancel = false;
        lastLength = 0;
        // The next destination card.
        for (;;) {
            currentStep = half;
            stepWorking(1, {});
            if (gfniMsgBox(msgno::InsertCopyTarget) != vbOK)
                return kActionCancelled;
            setStep(QStringLiteral("コピー先カードのチェック"));
            stepWorking(1, {});
            const std::int32_t r = checkDestination();
            if (r == 0)
                break;
            if (r > 0)
                return r;
        }
        bool messagesOnly = false;
        const std::int32_t r = copyFromFolder(CardAction::CopyCard, sFolder, half, &messagesOnly);
        // A card the copy could not be planned for or whose card data or
        // firmware failed ends the copy; a failed message was shown by the
        // transfer and the user may go on with another card.
        if (r != 0 && !messagesOnly)
            return r;
        currentStep = stepCount;
        stepWorking(1, QStringLiteral("カードデータの書き込み終了"));
        if (gfniMsgBox(msgno::WriteAnotherCard) != vbYes)
            return r;
    }
}

// 0 when the inserted card can take the copy, -1 to ask for another card,
// else the result that ends the copy.
std::int32_t CardEngine::checkDestination()
{
    for (;;) {
        const std::int32_t code = control_.GetCardError();
        if (code == 0) {
            const QString readCard = appFile(QStringLiteral("ReadCard.dat"));
            gsbKillFile(readCard);
            const std::int32_t r = readScratchCardData(readCard);
            if (r == 0 || r == pld::kNoData)
                return 0;
            showCardError(r, QStringLiteral("カード情報取得中にエラーが発生しました。"), false);
            return -1;
        }
        if (code == pld::kNoCard)
            return -1;
        if ((code >= pld::kOtherCard && code <= pld::kUnknownCard) || (code >= pld::kCardVersion && code <= pld::kMessagesBroken)) {
            showCardError(code, QStringLiteral("このカードにはコピー出来ません。"), false);
            return -1;
        }
        if (code == pld::kUnformatted) {
            const std::int32_t r = control_.Format();
            if (r == 0)
                continue;
            showCardError(r, QStringLiteral("このカードにはコピー出来ません。"), false);
            return -1;
        }
        showCardError(code, QStringLiteral("コピー中にエラーが発生しました。"), true);
        return code;
    }
}

// Part A: the card into the folder. Every file is read under a staging
// name; what was read, also before a failure, replaces the old files in one
// go at the end. The copy's own folder is scratch: nothing in it waits for
// the disk.
std::int32_t CardEngine::copyToFolder(CardAction iAction, const QString& sFolder, int& half)
{
    planEveryRow("READ");
    if (const std::int32_t r = checkMessages(CardAction::ReadAllMessages, false, sFolder, false); r != 0 && r != kPlanNothing) {
        gfCancel = true;
        return r;
    }
    stepCount += 1;
    if (iAction == CardAction::CopyCard) {
        half = stepCount;
        stepCount *= 2;
    }
    setStep(QStringLiteral("登録データ読み込み"));
    showWorking(stepCount, stepName + QStringLiteral("中"));
    currentStep = 1;
    stepWorking(1, {});

    FolderBatch batch(sFolder, iAction == CardAction::CopyCard ? FolderBatch::Kind::Scratch : FolderBatch::Kind::Durable);
    if (!folderRepaired(batch.repaired()))
        return kActionFailed;
    control_.setStagedFiles(true);
    auto finish = [&](std::int32_t r) -> std::int32_t {
        control_.setStagedFiles(false);
        const int e = batch.commit();
        if (e == 0 || r != 0)
            return r;
        closeWorking();
        errorBox(failedText(stepName) + (e == ENOSPC ? QStringLiteral("\nﾃﾞｨｽｸの空き容量が不足しています。")
                                                      : QStringLiteral("(%1)").arg(e)));
        return e;
    };

    // Reads one card item into the folder under its staging name.
    auto readInto = [&](const QString& name, const std::function<std::int32_t(const QString&)>& read,
                        std::int32_t absent) -> std::int32_t {
        const QString part = batch.stage(name);
        const std::int32_t r = read(part);
        if (r == absent) {
            batch.drop(name);
            batch.remove(name);
            return 0;
        }
        if (r != 0 && r != pld::kNoData) {
            batch.drop(name);
            showCardError(r, failedText(stepName), true);
            return r;
        }
        if (QFileInfo::exists(part))
            batch.keep(name);  // else nothing to keep (no statistics)
        return 0;
    };

    if (const std::int32_t r = readInto(kCardData, [&](const QString& f) { return control_.ReadCardData(f); }, -1);
        r != 0)
        return finish(r);
    ++currentStep;
    if (iAction == CardAction::BackupCard) {
        setStep(QStringLiteral("集計データ読み込み"));
        lastLength = 0;
        stepWorking(1, {});
        const QDateTime now = Clock::now();
        const QString date = now.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
        const QString csv = now.toString(QStringLiteral("yyyy-MM-dd_HH-mm")) + QStringLiteral(".csv");
        ++currentStep;
        if (const std::int32_t r = readInto(csv, [&](const QString& f) { return control_.SaveTotalData(f, date); }, -1);
            r != 0)
            return finish(r);
    }
    setStep(QStringLiteral("メッセージの読み込み"));
    stepWorking(1, {});
    if (const std::int32_t r = readMessages(sFolder, &batch); r != 0)
        return finish(r);
    control_.setStagedFiles(true);
    setStep(QStringLiteral("ファームウェアデータの読み込み"));
    lastLength = 0;
    stepWorking(1, {});
    if (const std::int32_t r = readInto(kFirmware, [&](const QString& f) { return control_.ReadMessage(96, f); }, pld::kNoMessage);
        r != 0)
        return finish(r);
    if (const std::int32_t r = finish(0); r != 0)
        return r;
    stepWorking(1, QStringLiteral("カードデータの読み込み終了"));
    if (iAction == CardAction::CopyCard)
        currentStep = half;
    return 0;
}

// Part C: the folder onto the card. A damaged card data file is refused
// before anything is written.
std::int32_t CardEngine::copyFromFolder(CardAction iAction, const QString& sFolder, int& half, bool* messagesOnly)
{
    setStep(QStringLiteral("登録データの書き込み"));
    const QString cardData = findInFolder(sFolder, kCardData);
    QByteArray bytes;
    if (QFile f(cardData); openRegularFile(f))
        bytes = f.readAll();
    if (!cardDataSumsFine(bytes)) {
        closeWorking();
        errorBox(QStringLiteral("カードデータ（") + kCardData + QStringLiteral("）が壊れているため、書き込みできません。"));
        return kActionFailed;
    }
    planEveryRow("WRITE");
    if (iAction == CardAction::CopyCard) {
        stepCount = 3;
        currentStep = 1;
        stepWorking(1, {});
    }
    if (const std::int32_t r = checkMessages(CardAction::WriteAllMessages, false, sFolder, false); r != 0) {
        gfCancel = true;
        return r;
    }
    const int steps = stepCount + 1;
    if (iAction == CardAction::RestoreCard) {
        currentStep = 1;
        showWorking(steps, stepName + QStringLiteral("中"));
    } else {
        currentStep = steps + 1;
        stepCount = 2 * steps;
        half = steps;
        if (!workingOpen())
            showWorking(stepCount, stepName + QStringLiteral("中"));
        else
            reopenWorking(2 * steps);
    }
    stepWorking(1, {});
    CardBlockFlags all{};
    all[cbfCpuVersion] = 2;
    all[cbfDataVersion] = 1;
    all[cbfRegist] = all[cbfLine] = all[cbfOption] = 1;
    all[cbfTotal] = 2;
    all[cbfSchedule] = all[cbfCardName] = all[cbfOperationSetting] = all[cbfOperationData] = 1;
    all[cbfVerUp] = 2;
    flags = all;
    if (failed(control_.WriteCardData(cardData, all, false), stepName))
        return result;
    currentStep += 2;
    setStep(QStringLiteral("メッセージの書き込み"));
    stepWorking(1, {});
    const std::int32_t r = writeMessages();
    if (messagesOnly)
        *messagesOnly = r != 0 && r != kActionCancelled;
    if (r == 0) {
        setStep(QStringLiteral("ファームウェアデータの書き込み"));
        lastLength = 0;
        stepWorking(1, {});
        const QString firmware = findInFolder(sFolder, kFirmware);
        if (QFileInfo(firmware).isFile() && failed(control_.WriteMessage(96, firmware), stepName))
            return result;
        stepWorking(1, QStringLiteral("カードデータの書き込み終了"));
    }
    return r;
}

} // namespace mk::card
