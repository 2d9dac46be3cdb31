// The message, card-wide and firmware actions of the card screen, and the
// read of messages into a folder.
#include "card/CardEngine.h"
#include "card/HeldMessages.h"
#include "card/FolderBatch.h"
#include "card/CardText.h"

#include "card/CardFormat.h"
#include "card/CardInfo.h"
#include "store/Database.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "store/MsgBox.h"
#include "store/Numbers.h"
#include "store/UiPort.h"
#include "store/WaveFile.h"

#include "core/ByteOrder.h"
#include "core/CardDataFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <optional>

namespace mk::card {
namespace {

// messageFile joins folder and file name with nothing between them, so a picked folder has to pass
// through here before it is handed on.
QString withSlash(const QString& folder) { return gfnsAddBackslash(folder); }

// Only a Critical box is system modal; boxes with another icon are not.
void box(const QString& text, MsgIcon icon)
{
    MsgBoxRequest b;
    b.text = text;
    b.caption = kAppTitle;
    b.icon = icon;
    b.systemModal = icon == MsgIcon::Critical;
    ui().messageBox(b);
}


// Why the factory image cannot be used, or "" when it can.
QString factoryProblem()
{
    const QString initial = gsAppPath + QStringLiteral("CardInitial.dat");
    QFile f(initial);
    if (!openRegularFile(f))
        return QStringLiteral("CardInitial.dat がありません。");
    // The image has to start with the 8-byte card id and have exactly kCardDataFileSize bytes; a
    // file that is too short, too long or of another kind is reported as damaged.
    const QByteArray head = f.read(8);
    if (f.size() != qint64(pld::kCardDataFileSize) || head != QByteArray(pld::kCardId, 8))
        return QStringLiteral("CardInitial.dat が壊れています。");
    const QString sample = gsAppPath + QStringLiteral("音声サンプル/") + CardEngine::messageName(89);
    // A length of 0 or less covers both a missing and an unusable sample, so one text serves for
    // both.
    if (gfnlGetWaveLength(sample) <= 0)
        return QStringLiteral("音声サンプルの ") + CardEngine::messageName(89) + QStringLiteral(" がないか、使用できません。");
    return {};
}

} // namespace

// Puts one plan word into every fldType 4 row, then empties rows 193 and 194, so a bulk action
// leaves channels 93 and 94 alone. The order matters, as the first update may have filled those
// two rows. checkMessages and then writeMessages or readMessages work from the rows left here.
void CardEngine::planAll(const char* keyword)
{
    sql::Transaction tx(gdbData);
    gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = ?1 WHERE fldType = 4"), QString::fromLatin1(keyword));
    gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = '' WHERE fldNo IN (193, 194)"));
    tx.commit();
}

// Action 4: one message from the folder's chosen file.
void CardEngine::actionWriteOne()
{
    stepCount = 0;
    const QString name = host_.selectedMessageName();
    setStep(u'[' + name + QStringLiteral("]メッセージの書き込み"));
    const QString file = host_.selectedFile();
    if (file.isEmpty()) {
        gfniMsgBox(msgno::NoFileChosen);
        return cancel();
    }
    const int ch = host_.selectedChannel();
    // The question comes up only when the channel already holds a recording; an empty one is
    // written without asking.
    if (host_.selectedRecordedMs() > 0 && gfniMsgBox(msgno::OverwriteCardMessages, name) != vbYes)
        return cancel();
    showWorking(1, stepName + QStringLiteral("中"));
    // A single message goes straight to the control and does not touch the plan in tblCard. When
    // failed() says so, the action ends here and result is not set to 0.
    if (failed(control_.WriteMessage(ch, file), stepName))
        return;
    result = 0;
    endMessage(stepName);
}

// Action 5: one message erased.
void CardEngine::actionEraseOne()
{
    stepCount = 0;
    const QString name = host_.selectedMessageName();
    setStep(u'[' + name + QStringLiteral("]メッセージの消去"));
    // With nothing recorded there is nothing to ask: a beep and gfCancel end the action before any
    // question or working display.
    if (host_.selectedRecordedMs() <= 0) {
        ui().beep();
        gfCancel = true;
        return;
    }
    if (gfniMsgBox(msgno::EraseCardMessages, name) != vbYes)
        return cancel();
    showWorking(1, stepName + QStringLiteral("中"));
    // An erasure is a write with eraseName() in place of a file, the same way writeMessages
    // erases.
    if (failed(control_.WriteMessage(host_.selectedChannel(), eraseName()), stepName))
        return;
    result = 0;
    endMessage(stepName);
}

// Action 6: every message from a folder.
void CardEngine::actionWriteAll()
{
    // checkMessages adds the steps of the plan to this count, so it starts at 0 and is shown only
    // after the check.
    stepCount = 0;
    setStep(QStringLiteral("メッセージの書き込み"));
    planAll("WRITE");
    const QString folder = host_.pickFolder(1);
    if (folder.isEmpty())
        return cancel();
    // A read into the folder that was cut short is finished first.
    if (!folderRepaired(FolderBatch::repair(withSlash(folder))))
        return cancel(kActionFailed);
    // Turns each WRITE row into the path of its file in the folder, or into ERASE where the folder
    // has none. A channel that holds a message and gets a new file counts two steps, one to erase
    // and one to write; a recorded channel without a file counts one.
    if (const std::int32_t r = checkMessages(CardAction::WriteAllMessages, false, withSlash(folder), true); r != 0)
        return cancel(r);
    showWorking(stepCount, stepName + QStringLiteral("中"));
    // writeMessages shows its own errors, so the code is only stored in result here.
    if (const std::int32_t r = writeMessages(); r != 0) {
        result = r;
        return;
    }
    result = 0;
    endMessage(stepName);
}

// Action 7: every message into a folder.
void CardEngine::actionReadAll()
{
    stepCount = 0;
    setStep(QStringLiteral("メッセージの読み込み"));
    planAll("READ");
    const QString folder = host_.pickFolder(0);
    if (folder.isEmpty())
        return cancel();
    // For a read the rows keep the word READ. Each recorded channel adds one step, and the
    // overwrite question comes only if the folder already has a file for one of the channels. With
    // nothing recorded the action ends here.
    if (const std::int32_t r = checkMessages(CardAction::ReadAllMessages, false, withSlash(folder), true); r != 0)
        return cancel(r);
    showWorking(stepCount, stepName + QStringLiteral("中"));
    if (const std::int32_t r = readMessages(withSlash(folder)); r != 0) {
        result = r;
        return;
    }
    result = 0;
    endMessage(QStringLiteral("メッセージの読み込み"));
}

// Action 8: every message erased.
void CardEngine::actionEraseAll()
{
    // checkMessages adds one step for each recorded channel in the plan to this 1, so three
    // recorded channels give 4.
    stepCount = 1;
    planAll("ERASE");
    if (const std::int32_t r = checkMessages(CardAction::EraseAllMessages, true, {}, true); r != 0)
        return cancel(r);
    setStep(QStringLiteral("メッセージの消去"));
    showWorking(stepCount, stepName + QStringLiteral("中"));
    if (const std::int32_t r = writeMessages(); r != 0) {
        result = r;
        return;
    }
    result = 0;
    endMessage(QStringLiteral("メッセージの消去"));
}

// Action 9: the card back to its factory state. The factory image and the
// sample message are checked before the user is asked and the card formatted.
void CardEngine::actionInitialise()
{
    stepCount = 5;
    setStep(QStringLiteral("初期化"));
    if (const QString problem = factoryProblem(); !problem.isEmpty()) {
        box(problem + QStringLiteral("\n初期化できません。"), MsgIcon::Critical);
        return cancel(kActionFailed);
    }
    if (!ask(msgno::InitialiseCard))
        return cancel();
    currentStep = 1;
    showWorking(stepCount, stepName + QStringLiteral("中"));
    // From here on the old contents are gone: a failure in a later step returns without putting
    // anything back, which is why the files were checked first.
    if (failed(control_.Format(), stepName))
        return;
    toStep(2);
    // Four blocks are taken from the factory image. Only these entries are set here; flags is a
    // member, and its other entries keep their values.
    flags[cbfDataVersion] = flags[cbfRegist] = flags[cbfLine] = flags[cbfOption] = 1;
    if (failed(control_.WriteCardData(gsAppPath + QStringLiteral("CardInitial.dat"), flags, true), stepName))
        return;
    toStep(4);
    lastLength = 0;
    // This is the same sample file that factoryProblem measured before the format.
    if (failed(control_.WriteMessage(89, gsAppPath + QStringLiteral("音声サンプル/") + messageName(89)), stepName))
        return;
    result = 0;
    endMessage(stepName);
}

// Action 20: the firmware update data onto channel 96.
void CardEngine::actionWriteFirmware()
{
    stepCount = 0;
    setStep(QStringLiteral("ファームウェアデータの書き込み"));
    FileDialogRequest req;
    req.caption = QStringLiteral("ファームウェアファイルの選択");
    req.directory = fileDialogFolder();
    req.filter = gfDebug ? QStringLiteral("ﾌｧｰﾑｳｪｱ ﾌｧｲﾙ(*.bin *.hex)") : QStringLiteral("ﾌｧｰﾑｳｪｱ ﾌｧｲﾙ(*.bin)");
    const QString file = ui().openFileName(req);
    if (file.isEmpty())
        return cancel();
    rememberFileDialogFolder(file);
    const QString ext = QFileInfo(file).suffix().toUpper();
    // The extension is checked again because the dialog filter alone does not decide what is
    // chosen. The suffix is in upper case by now, so "bin" and "BIN" are equal; HEX passes only in
    // debug or service mode.
    if (!(ext == QLatin1String("BIN") || ((gfDebug || gfService) && ext == QLatin1String("HEX")))) {
        gfniMsgBox(msgno::UnknownFileFormat);
        return cancel();
    }
    showWorking(1, stepName + QStringLiteral("中"));
    std::int32_t r = control_.WriteMessage(96, file);
    if (r == pld::kNoData) {
        // The settings block holds no data: it is cleared so that it does, then the write is tried once more.
        CardBlockFlags clear{};
        // In these flags 1 writes a block from the file and 2 clears it. A local set is used, so
        // only this block is asked for and the member flags stay as they were.
        clear[cbfLine] = 2;
        if (failed(control_.WriteCardData(appFile(QStringLiteral("ReadCard.dat")), clear, false), stepName))
            return;
        r = control_.WriteMessage(96, file);
    }
    // These two codes concern the chosen file and are shown with the control's own text; other
    // errors go through failed(). The test covers the first write as well as the second.
    if (r == pld::kFileExtension || r == pld::kFileFormat) {
        result = r;
        showCardError(r, control_.ErrorMessage(r), true);
        return;
    }
    if (failed(r, stepName))
        return;
    result = 0;
    endMessage(stepName);
}

// Action 21: the firmware update data erased (debug mode).
void CardEngine::actionEraseFirmware()
{
    stepCount = 4;
    setStep(QStringLiteral("ファームウェアデータの消去"));
    currentStep = 1;
    showWorking(stepCount, stepName + QStringLiteral("中"));
    // The value 2 asks for the block to be cleared.
    flags[cbfVerUp] = 2;
    if (failed(control_.WriteCardData(appFile(QStringLiteral("WriteCard.dat")), flags, true), stepName))
        return;
    toStep(3);
    MsgBoxRequest q;
    q.text = QStringLiteral("ファームウェア９６ｃｈも消去しますか？");
    q.caption = kAppTitle;
    q.icon = MsgIcon::Question;
    q.buttons = MsgButtons::YesNo;
    q.defaultButton = vbYes;
    if (ui().messageBox(q) == vbYes) {
        // The new step name makes a failure and the closing message speak of channel 96. After a
        // No the action still ends as done, since the block itself is already cleared.
        setStep(QStringLiteral("ファームウェア９６ｃｈ消去"));
        if (failed(control_.WriteMessage(96, QString()), stepName))
            return;
    }
    result = 0;
    endMessage(stepName);
}

// Action 22: everything on the card erased (debug mode).
void CardEngine::actionEraseCard()
{
    stepCount = 1;
    setStep(QStringLiteral("すべてのデータの消去"));
    if (!ask(msgno::EraseAllCardData))
        return cancel();
    currentStep = 1;
    showWorking(1, stepName + QStringLiteral("中"));
    if (failed(control_.Format(), stepName))
        return;
    toStep(2);
    result = 0;
    endMessage(stepName);
}

// Turns the outcome of a folder repair into go or stop. On failure the working display is closed
// before the box opens, and the error number is added only when it is not 0.
bool CardEngine::folderRepaired(const FolderRepair& repair)
{
    if (repair.ok())
        return true;
    closeWorking();
    box(failedText(stepName) + u'\n' + repair.file + (repair.error ? QStringLiteral("(%1)").arg(repair.error) : QString()),
        MsgIcon::Critical);
    return false;
}

// Reads the channels planned as READ into sFolder. Without `into` the function repairs, fills and
// commits a batch of its own; with `into` the files are only staged there and the commit is left
// to the caller. Returns 0, kActionCancelled, kActionFailed, the control's error or the errno of
// the commit.
std::int32_t CardEngine::readMessages(const QString& sFolder, FolderBatch* into)
{
    // The padding guarantees kHeaderSize bytes behind h, whatever the file held. A card without
    // data shows 0 blocks for each channel, so nothing is read.
    QByteArray hb = cardInfoBytes(appFile(QStringLiteral("ReadCard.dat"))).left(int(pld::kHeaderSize));
    hb.resize(int(pld::kHeaderSize), '\0');
    const auto* h = reinterpret_cast<const std::uint8_t*>(hb.constData());
    std::vector<std::pair<int, QString>> rows;
    {
        // The rows are copied out and the query ends with this block, before the same table is
        // updated further down.
        sql::Statement st = gdbData.prepare(
            QStringLiteral("SELECT fldNo, fldWriteData FROM tblCard WHERE fldNo BETWEEN 101 AND 194 ORDER BY fldNo"));
        while (st.step())
            rows.emplace_back(st.columnInt(0), st.columnText(1));
    }
    std::int32_t r = 0;
    QString text;
    std::vector<int> done;
    // Every message is read under a staging name; the old files are replaced
    // together once the reads are over.
    std::optional<FolderBatch> own;
    if (!into)
        own.emplace(sFolder);
    FolderBatch& batch = into ? *into : *own;
    if (own && !folderRepaired(own->repaired()))
        return kActionFailed;
    // The loop below leaves by break and not by return, so the line that switches this off again
    // is reached after an error or a cancel too.
    control_.setStagedFiles(true);
    for (const auto& [no, plan] : rows) {
        const int ch = no - 100;
        // Rows 101 to 194 stand for channels 1 to 94. A channel without blocks is skipped and does
        // not enter `done`, which later decides whose old file goes.
        if (plan != QLatin1String("READ") || pld::hdrChannelBlocks(h, ch) == 0)
            continue;
        lastLength = 0;
        text = QStringLiteral("メッセージ") + fullWidthNumber(ch) + QStringLiteral("ｃｈの保存");
        stepWorking(-1, text + QStringLiteral("中"));
        if (held_) {
            // With held messages nothing is staged. The bytes are kept under the full path that
            // the plan receives below, and writeMessage later finds them by that path.
            r = held_->read(control_, ch, messageFile(sFolder, ch));
        } else {
            // The staging name keeps the extension the control asks for.
            r = control_.ReadMessage(ch, batch.stage(messageName(ch)));
            if (r == 0)
                batch.keep(messageName(ch));
            else
                batch.drop(messageName(ch));
        }
        if (r == 0) {
            done.push_back(ch);
            toStep(currentStep + 1);
        }
        // A cancel can arrive while events are processed, so gfCancel is tested right after. It
        // takes effect between two messages; the one just read counts as done.
        host_.processEvents();
        if (r != 0 || gfCancel)
            break;
    }
    control_.setStagedFiles(false);
    // Every read succeeded: the folder is to hold exactly the card's
    // messages, the old files of the others going with the new ones.
    if (r == 0 && !gfCancel) {
        // If channel 5 is empty on the card, an old MSG_05.wav in the folder goes. After an error
        // or a cancel this is skipped, since channels not yet reached would lose their files.
        for (const auto& [no, plan] : rows)
            if (std::find(done.begin(), done.end(), no - 100) == done.end())
                batch.remove(messageName(no - 100));
    }
    // What was read, also before a failure or a cancel, takes the place of the old files.
    if (const int e = own ? own->commit() : 0; e != 0) {
        // A full disk gets a text of its own; other errors show their number. The plan rows are
        // not updated in this case.
        box(failedText(text) + (e == ENOSPC ? QStringLiteral("\nﾃﾞｨｽｸの空き容量が不足しています。")
                                            : QStringLiteral("(%1)").arg(e)),
            MsgIcon::Critical);
        closeWorking();
        return e;
    }
    // The plan records the file each channel went to, in one transaction.
    {
        // Channel 7 puts the folder plus MSG_07.wav into row 107. This happens before the cancel
        // and error checks, so messages read before a stop are recorded too.
        sql::Transaction tx(gdbData);
        for (int ch : done)
            gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = ?1 WHERE fldNo = ?2"), messageFile(sFolder, ch),
                         100 + ch);
        tx.commit();
    }
    // A cancel is reported ahead of a read error, and the flag is reset so that it does not stop
    // the next action.
    if (gfCancel) {
        gfCancel = false;
        return kActionCancelled;
    }
    if (r != 0) {
        showCardError(r, failedText(text), true);
        return r;
    }
    return 0;
}

} // namespace mk::card

namespace mk::card {

// Changes the name inside WriteCard.dat and then sends only the name block to the card. Errors are
// shown here and also returned.
std::int32_t CardEngine::writeCardName(const QString& name)
{
    const QString file = appFile(QStringLiteral("WriteCard.dat"));
    QByteArray image;
    if (QFile in(file); openRegularFile(in))
        image = in.readAll();
    // An existing image of the right size keeps its other contents; a missing file or one of
    // another size is replaced by zeros.
    if (image.size() != int(pld::kCardDataFileSize))
        image = QByteArray(int(pld::kCardDataFileSize), '\0');
    auto* bytes = reinterpret_cast<std::uint8_t*>(image.data());
    putText(bytes + pld::kFileOffEE + ee::CardName, trimRight(name));
    // An image made from zeros has neither card id nor data version, so both are set each time.
    memcpy(bytes, pld::kCardId, 8);
    bytes[pld::kOffPcVer] = kDataVersion[0];
    bytes[pld::kOffPcVer + 1] = kDataVersion[1];
    bytes[pld::kOffPcVer + 2] = kDataVersion[2];
    QFile f(file);
    // A short write counts as a failure, and the card is then left untouched.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(image) != image.size()) {
        showCardError(kCardFileWrite, QStringLiteral("カード名の書き込み中にエラーが発生しました。"), false);
        return kCardFileWrite;
    }
    // WriteCardData gets the path and not the bytes, so the buffered data has to be on disk before
    // the call.
    f.close();
    CardBlockFlags nameOnly{};
    nameOnly[cbfCardName] = 1;
    const std::int32_t r = control_.WriteCardData(file, nameOnly, true);
    if (r != 0)
        showCardError(r, QStringLiteral("カード名の書き込み中にエラーが発生しました。"), false);
    return r;
}

} // namespace mk::card
