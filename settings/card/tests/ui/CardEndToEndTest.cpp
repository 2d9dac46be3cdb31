// The card actions on the control with the emulated reader: format, write
// the registered data with messages, read them back into a new set.
#include "card/CardEngine.h"
#include "card/FolderBatch.h"
#include "card/tests/CardFixture.h"
#include "card/tests/CaseFoldingFolder.h"
#include "card/tests/FolderCuts.h"
#include "card/tests/FakeCardControl.h"
#include "card/ui/PldCardControl.h"
#include "surface/Pld_MkEnl.h"
#include "common/TerminationSignals.h"
#include "common/testing/FailingSync.h"
#include "common/testing/TestApp.h"

#include "core/CardImage.h"
#include "surface/ControlState.h"
#include "core/MessageFile.h"
#include "store/Background.h"
#include "store/FileSync.h"

#include <QMap>
#include <QSet>

#include <QTimer>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace mk::card;

namespace {

class CardEndToEnd : public mk::test::CardFixture {
protected:
    static void SetUpTestSuite() { mk::test::ensureApp(); }
    void SetUp() override
    {
        CardFixture::SetUp();
        image = path(QStringLiteral("card.img"));
        ASSERT_TRUE(pld::CardImage::create(image.toStdString(), 0x73, 0xFF, {}, 0x0123));
        qputenv("PLD740_CARD_IMAGE", QFile::encodeName(image));
        mk::resetControlModule();
        mk::Clock::setFixed(clock);
        control = std::make_unique<mk::Pld_MkEnl>();
        control->setAutoRead(false);
        card = std::make_unique<PldCardControl>(*control);
        engine = std::make_unique<CardEngine>(*card, host);
        copyCardTable();
    }
    void TearDown() override
    {
        mk::setSyncCheck({});
        engine.reset();
        card.reset();
        control.reset();
        qunsetenv("PLD740_CARD_IMAGE");
        mk::resetControlModule();
        mk::Clock::setSystem();
        CardFixture::TearDown();
    }
    QString wav(int ch, std::uint32_t samples)
    {
        std::vector<std::uint8_t> voice(samples);
        for (std::uint32_t i = 0; i < samples; ++i)
            voice[i] = std::uint8_t(i * 13 + ch);
        const auto bytes = pld::makeMessageWav(voice.data(), samples);
        const QString file = path(QStringLiteral("voice%1.wav").arg(ch));
        mk::test::writeBytes(file, QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
        return file;
    }
    // The settings a card carries, as comparable rows.
    static QStringList carried()
    {
        QStringList out;
        // The registered data without the installation test (the write of
        // action 2 clears it) and without the derived status rows.
        out << rows(QStringLiteral("SELECT 'set', fldSetNo, fldValue FROM tblSetting WHERE fldSetType NOT IN (5, 7) "
                                   "ORDER BY fldSetNo"));
        out << rows(QStringLiteral("SELECT 'tel', fldTelNo, fldTelephone, fldTelType, fldTalkGain FROM tblTelephone "
                                   "WHERE fldTelNo < 200 ORDER BY fldTelNo"));
        out << rows(QStringLiteral("SELECT 'name', fldTelNo, fldComment FROM tblTelephone WHERE fldTelNo < 200 "
                                   "ORDER BY fldTelNo"));
        out << rows(QStringLiteral("SELECT 'group', fldGroupNo, fldMessage, fldAnsOnly FROM tblGroup ORDER BY fldGroupNo"));
        out << rows(QStringLiteral("SELECT 'step', fldGroupNo, fldSelectNo, fldTransNo, fldMsgCall, fldMsgArrival FROM "
                                   "tblGroupStep WHERE fldTransNo <> 0 AND fldGroupNo <> 50 ORDER BY fldGroupNo, fldSelectNo"));
        out << rows(QStringLiteral("SELECT 'day', fldPatternNo, fldHour, fldMinute, fldStepMode FROM tblDayStep "
                                   "ORDER BY fldPatternNo, fldHour, fldMinute"));
        out << rows(QStringLiteral("SELECT 'base', fldWeek, fldPattern FROM tblBase ORDER BY fldWeek"));
        out << rows(QStringLiteral("SELECT 'pattern', fldNo, fldComment FROM tblDayPattern ORDER BY fldNo"));
        out << rows(QStringLiteral("SELECT 'year', fldYear, fldMonth, fldDay, fldPattern FROM tblYear "
                                   "WHERE fldYear >= 2025 ORDER BY fldYear, fldMonth, fldDay"));
        out << rows(QStringLiteral("SELECT 'use', fldCh, fldUse FROM tblMessage ORDER BY fldCh"));
        return out;
    }

    // A program image: 128 KiB with the maker's and the model's marks.
    static QByteArray programImage()
    {
        QByteArray program(131072, '\x5A');
        program.replace(3, 7, "MKTELCO");
        program.replace(130816, 7, "MK586EN");
        return program;
    }
    // Registered data, a message on each of channels 1 to 24, and firmware.
    void cardOf24Channels()
    {
        ui.answers = {mk::vbYes};
        ASSERT_EQ(engine->refreshCard(true).code, 0);
        fillFixtureSet();
        ASSERT_EQ(engine->execute(CardAction::WriteRegist), 0);
        const QString in = path(QStringLiteral("in/"));
        QDir().mkpath(in);
        for (int ch = 1; ch <= 24; ++ch)
            QFile::rename(wav(ch, 2000 + 16 * ch), in + CardEngine::messageName(ch));
        host.folder = in;
        ASSERT_EQ(engine->execute(CardAction::WriteAllMessages), 0) << ui.shown.back().text.toStdString();
        mk::test::writeBytes(path(QStringLiteral("Firmware.bin")), programImage());
        ASSERT_EQ(control->WriteMessage(96, path(QStringLiteral("Firmware.bin"))), 0);
        ASSERT_EQ(engine->refreshCard(true).code, 0);
    }
    // An older backup of 30 channels, one of them in another letter case,
    // with the staging file of a read that was killed long ago.
    static QMap<QString, QByteArray> olderBackup(bool otherCases = false)
    {
        QMap<QString, QByteArray> c = olderSet(otherCases);
        c.insert(FolderBatch::stagingName(CardEngine::messageName(29)), "stale");
        return c;
    }
    // otherCases: every message file in another letter case, as other
    // tools write them.
    static QMap<QString, QByteArray> olderSet(bool otherCases = false)
    {
        QMap<QString, QByteArray> c;
        c.insert(QStringLiteral("CardData.pld"), "old card data");
        c.insert(QStringLiteral("Firmware.bin"), "old firmware");
        for (int ch = 1; ch <= 30; ++ch) {
            QString name = CardEngine::messageName(ch);
            if (ch == 2 || otherCases)
                name = ch % 2 ? name.toUpper() : name.left(4).toLower() + name.mid(4).toUpper();
            c.insert(name, "old " + QByteArray::number(ch));
        }
        return c;
    }
    // What `action` leaves in a folder holding the older backup, with the
    // pumps and the syncs it takes.
    QMap<QString, QByteArray> completeRun(CardAction action, int* pumps = nullptr, int* syncs = nullptr);
    // `action` into `out`, which holds `older` (the old set `old` and
    // staging files), killed or ended by a signal at points through its
    // reads and at its syncs: each run leaves, after the repair, `old` or
    // `fresh`. What each left, as "old" or "new" by run.
    QStringList killedRuns(CardAction action, const QString& out, const QMap<QString, QByteArray>& older,
                           const QMap<QString, QByteArray>& old, const QMap<QString, QByteArray>& fresh, int pumps,
                           int syncs);

    QString image;
    std::unique_ptr<mk::Pld_MkEnl> control;
    std::unique_ptr<PldCardControl> card;
    mk::test::FakeScreenHost host;
    std::unique_ptr<CardEngine> engine;
};

} // namespace

TEST_F(CardEndToEnd, FormatWriteWithMessagesAndReadBackIntoANewSet)
{
    // A blank card: the refresh offers the format.
    ui.answers = {mk::vbYes};
    RefreshView v = engine->refreshCard(true);
    ASSERT_EQ(v.code, 0) << v.errorCaption.toStdString();
    ASSERT_EQ(v.state, CardState::Usable);

    fillFixtureSet();
    const std::uint32_t lengths[] = {16000, 4000, 24008};
    const int channels[] = {11, 20, 81};
    for (int i = 0; i < 3; ++i)
        setMessage(channels[i], QStringLiteral("テキスト"), wav(channels[i], lengths[i]));
    gsbSetMessageUse();
    ui.shown.clear();
    ASSERT_EQ(engine->execute(CardAction::WriteRegistMessages), 0) << (ui.shown.empty() ? "" : ui.shown.back().text.toStdString());
    // The set as written: the check before the write brought its derived flags up to date.
    const QStringList source = carried();
    EXPECT_EQ(ui.shown.back().text, QStringLiteral("登録データの書き込みが終了しました。"));

    // The refresh after the write shows the recorded messages.
    v = engine->refreshCard(true);
    ASSERT_EQ(v.code, 0);
    for (int i = 0; i < 3; ++i) {
        const QString data = cardInfoData(100 + channels[i]);
        const int ms = data.left(8).toInt();
        EXPECT_NEAR(ms, int(lengths[i] / 8), 2) << channels[i] << ": " << data.toStdString();
    }
    EXPECT_EQ(cardInfoData(112).left(8), QStringLiteral("00000000")) << "unassigned channels were erased";
    EXPECT_TRUE(cardInfoHasDate(5));

    // Read back into a new set: the open set is replaced.
    freshDatabase();
    copyCardTable();
    engine->refreshCard(true);
    ui.answers = {mk::vbYes};
    ASSERT_EQ(engine->execute(CardAction::ReadRegist), 0);
    EXPECT_EQ(host.projectName, QStringLiteral("カードデータ"));
    const QStringList back = carried();
    QStringList lost, gained;
    for (const QString& r : source)
        if (!back.contains(r))
            lost << r;
    for (const QString& r : back)
        if (!source.contains(r))
            gained << r;
    // What the card does not carry: trailing blanks and bytes past 20 of the
    // names, and the dial-9 step of selection group 2 (no guidance), whose
    // messages are then unused.
    EXPECT_EQ(lost, (QStringList{"name|2|本社 代表  ", "name|50|とても長い名前の転送先です", "step|2|9|4|63|73",
                                 "pattern|1|日曜 ", "use|63|1", "use|73|1"}))
        << lost.join(u'\n').toStdString();
    EXPECT_EQ(gained, (QStringList{"name|2|本社 代表", "name|50|とても長い名前の転送", "pattern|1|日曜", "use|63|0",
                                   "use|73|0"}))
        << gained.join(u'\n').toStdString();
}

TEST_F(CardEndToEnd, AFailedReadLeavesTheOpenSetAsItWas)
{
    ui.answers = {mk::vbYes};
    ASSERT_EQ(engine->refreshCard(true).code, 0);
    fillFixtureSet();
    ASSERT_EQ(engine->execute(CardAction::WriteRegist), 0);
    ASSERT_EQ(engine->refreshCard(true).code, 0);

    // Another set is open, with unsaved changes; the card is pulled while it is read.
    setSetting(7, 99);
    gfDataChange = true;
    const QStringList before = carried();
    ui.shown.clear();
    ui.answers = {mk::vbYes};
    QFile::rename(image, image + QStringLiteral(".out"));
    const std::int32_t r = engine->execute(CardAction::ReadRegist);
    EXPECT_NE(r, 0);
    EXPECT_NE(r, kActionCancelled);
    EXPECT_EQ(carried(), before);
    EXPECT_TRUE(gfDataChange);
    EXPECT_TRUE(host.projectName.isEmpty());
    EXPECT_EQ(ui.shown.back().text.left(16), QStringLiteral("登録データの読み込み中にエラーが発生しました。").left(16));
}

namespace {

// Swaps the card in the reader when the copy asks for the next one.
struct SwappingPort : mk::ScriptedUiPort {
    std::function<void()> onInsertCard;
    int messageBox(const mk::MsgBoxRequest& box) override
    {
        if (box.number == 304 && onInsertCard)
            onInsertCard();
        const int answer = ScriptedUiPort::messageBox(box);
        // A copy that keeps asking is stopped rather than run for ever.
        return shown.size() > 12 ? mk::vbCancel : answer;
    }
};

} // namespace

TEST_F(CardEndToEnd, BackupRestoreAndCopyCarryTheWholeCard)
{
    SwappingPort port;
    mk::setUiPort(&port);
    // The source: formatted, registered data, messages on 11 and 81, firmware.
    port.answers = {mk::vbYes};
    ASSERT_EQ(engine->refreshCard(true).code, 0);
    fillFixtureSet();
    setMessage(11, QStringLiteral("a"), wav(11, 16000));
    setMessage(81, QStringLiteral("b"), wav(81, 4000));
    gsbSetMessageUse();
    ASSERT_EQ(engine->execute(CardAction::WriteRegistMessages), 0);
    const QString firmware = path(QStringLiteral("Firmware.bin"));
    mk::test::writeBytes(firmware, programImage());
    ASSERT_EQ(control->WriteMessage(96, firmware), 0);
    ASSERT_EQ(engine->refreshCard(true).code, 0);
    auto messages = [&] {
        QStringList out;
        for (int ch : {11, 12, 81, 96})
            out << QStringLiteral("%1:%2").arg(ch).arg(control->MessageTime(short(ch)));
        return out;
    };
    const QStringList sourceMessages = messages();
    ASSERT_EQ(sourceMessages.mid(0, 3), (QStringList{"11:2000", "12:0", "81:500"}));
    ASSERT_NE(sourceMessages[3], QStringLiteral("96:0"));
    const QByteArray sourceData = [&] {
        control->ReadCardData(path(QStringLiteral("source.pld")));
        return mk::test::readBytes(path(QStringLiteral("source.pld")));
    }();

    // Backup into a folder holding an old message of a channel now empty.
    const QString folder = path(QStringLiteral("backup/"));
    QDir().mkpath(folder);
    mk::test::writeBytes(folder + QStringLiteral("MSG_12.wav"), "old");
    host.folder = folder;
    port.answers = {mk::vbYes};
    ASSERT_EQ(engine->execute(CardAction::BackupCard), 0) << port.shown.back().text.toStdString();
    QStringList files = QDir(folder).entryList(QDir::Files);
    files.removeIf([](const QString& f) { return f.endsWith(QLatin1String(".csv")); });
    EXPECT_EQ(files, (QStringList{"CardData.pld", "Firmware.bin", "MSG_11.wav", "MSG_81.wav"}));

    // Restore onto a second, blank card (formatted on insertion).
    const QString source = image + QStringLiteral(".source");
    QFile::rename(image, source);
    ASSERT_TRUE(pld::CardImage::create(image.toStdString(), 0x73, 0xFF, {}, 0x0123));
    port.answers = {mk::vbYes};
    ASSERT_EQ(engine->refreshCard(true).code, 0);
    port.answers = {mk::vbYes};
    ASSERT_EQ(engine->execute(CardAction::RestoreCard), 0) << port.shown.back().text.toStdString();
    EXPECT_EQ(messages(), sourceMessages);
    auto systemAreas = [&](const QString& file) {
        control->ReadCardData(file);
        QByteArray b = mk::test::readBytes(file);
        // The statistics are cleared on the destination and the header
        // describes the card itself: compare the settings areas.
        return b.mid(int(pld::kFileOffCC), 272) + b.mid(int(pld::kFileOffD0));
    };
    EXPECT_EQ(systemAreas(path(QStringLiteral("restored.pld"))), sourceData.mid(int(pld::kFileOffCC), 272)
                                                                     + sourceData.mid(int(pld::kFileOffD0)));

    // Copy the source card onto a third, unformatted card.
    QFile::rename(image, image + QStringLiteral(".restored"));
    QFile::rename(source, image);
    ASSERT_EQ(engine->refreshCard(true).code, 0);
    const QString third = image + QStringLiteral(".third");
    ASSERT_TRUE(pld::CardImage::create(third.toStdString(), 0x73, 0xFF, {}, 0x0123));
    QStringList copyFolder;  // what the copy's folder holds while the destination is awaited
    port.onInsertCard = [&] {
        copyFolder = QDir(mk::card::copyTempFolder()).entryList(QDir::Files | QDir::Hidden);
        QFile::rename(image, image + QStringLiteral(".src2"));
        QFile::rename(third, image);
        port.onInsertCard = nullptr;
    };
    port.answers = {mk::vbYes, mk::vbOK, mk::vbNo};
    port.shown.clear();
    ASSERT_EQ(engine->execute(CardAction::CopyCard), 0) << port.shown.back().text.toStdString();
    EXPECT_EQ(port.numbers(), (std::vector<int>{30, 304, 29}));
    EXPECT_EQ(messages(), sourceMessages);
    EXPECT_EQ(copyFolder.filter(QStringLiteral(".wav"), Qt::CaseInsensitive), QStringList())
        << "the messages wait in memory";
    EXPECT_TRUE(copyFolder.contains(QStringLiteral("CardData.pld")));
    EXPECT_EQ(systemAreas(path(QStringLiteral("copied.pld"))),
              sourceData.mid(int(pld::kFileOffCC), 272) + sourceData.mid(int(pld::kFileOffD0)));
    EXPECT_FALSE(QFileInfo::exists(mk::card::copyTempFolder())) << "the copy's folder is removed";
    mk::setUiPort(&ui);
}

TEST_F(CardEndToEnd, ADamagedBackupIsRefusedBeforeTheCardIsTouched)
{
    ui.answers = {mk::vbYes};
    ASSERT_EQ(engine->refreshCard(true).code, 0);
    fillFixtureSet();
    ASSERT_EQ(engine->execute(CardAction::WriteRegist), 0);
    const QString folder = path(QStringLiteral("backup/"));
    QDir().mkpath(folder);
    ASSERT_EQ(control->ReadCardData(folder + QStringLiteral("cardDATA.pld")), 0);
    EXPECT_TRUE(cardDataSumsFine(mk::test::readBytes(folder + QStringLiteral("cardDATA.pld"))));
    QByteArray bytes = mk::test::readBytes(folder + QStringLiteral("cardDATA.pld"));
    bytes[int(pld::kFileOffD0) + 5] = char(bytes[int(pld::kFileOffD0) + 5] ^ 0x40);
    mk::test::writeBytes(folder + QStringLiteral("cardDATA.pld"), bytes);
    const QByteArray before = mk::test::readBytes(image);
    host.folder = folder;
    ui.answers = {mk::vbYes};
    ui.shown.clear();
    EXPECT_EQ(engine->execute(CardAction::RestoreCard), kActionFailed);
    EXPECT_EQ(ui.shown.back().text, QStringLiteral("カードデータ（CardData.pld）が壊れているため、書き込みできません。"));
    EXPECT_EQ(mk::test::readBytes(image), before);
}

TEST_F(CardEndToEnd, AllMessagesThroughFolders)
{
    ui.answers = {mk::vbYes};
    ASSERT_EQ(engine->refreshCard(true).code, 0);
    const QString in = path(QStringLiteral("in/")), out = path(QStringLiteral("out/"));
    QDir().mkpath(in);
    QDir().mkpath(out);
    // Valid files for 1 and 30 (in lower case), an invalid one for 2, none for 3.
    QFile::rename(wav(1, 12000), in + QStringLiteral("MSG_01.wav"));
    QFile::rename(wav(30, 3008), in + QStringLiteral("msg_30.wav"));  // whole 16-byte units
    mk::test::writeBytes(in + QStringLiteral("MSG_02.wav"), "RIFF but not really");
    host.folder = in;
    ASSERT_EQ(engine->execute(CardAction::WriteAllMessages), 0) << ui.shown.back().text.toStdString();
    EXPECT_EQ(control->MessageTime(1), 1500);
    EXPECT_EQ(control->MessageTime(2), 0);
    EXPECT_EQ(control->MessageTime(30), 376);

    // Read back into another folder, which holds an old file of channel 3.
    mk::test::writeBytes(out + QStringLiteral("MSG_03.wav"), "old");
    ASSERT_EQ(engine->refreshCard(true).code, 0);
    host.folder = out;
    ui.answers = {mk::vbYes};
    ASSERT_EQ(engine->execute(CardAction::ReadAllMessages), 0) << ui.shown.back().text.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), (QStringList{"MSG_01.wav", "MSG_30.wav"}));
    auto audio = [](const QString& file) {
        const QByteArray b = mk::test::readBytes(file);
        const std::vector<std::uint8_t> v(b.begin(), b.end());
        size_t offset = 0;
        std::uint32_t length = 0;
        return pld::acceptMessageWav(v, offset, length) ? b.mid(int(offset), int(length)) : QByteArray();
    };
    EXPECT_EQ(audio(out + QStringLiteral("MSG_01.wav")), audio(in + QStringLiteral("MSG_01.wav")));
    EXPECT_EQ(audio(out + QStringLiteral("MSG_30.wav")), audio(in + QStringLiteral("msg_30.wav")));
    EXPECT_FALSE(audio(out + QStringLiteral("MSG_01.wav")).isEmpty());
}

namespace {

using mk::test::Contents;
using mk::test::contentsOf;
using mk::test::describe;
using mk::test::PowerCuts;
using mk::test::putContents;
using mk::test::withoutStaging;

Contents CardEndToEnd::completeRun(CardAction action, int* pumps, int* syncs)
{
    const QString done = path(QStringLiteral("done/"));
    putContents(done, olderBackup());
    int n = 0, s = 0;
    mk::controlModule().pump = [&] { ++n; };
    mk::setSyncCheck([&](const QByteArray&, mk::SyncKind) { return ++s, 0; });
    host.folder = done;
    ui.answers = {mk::vbYes};
    const std::int32_t r = engine->execute(action);
    mk::controlModule().pump = nullptr;
    mk::setSyncCheck({});
    EXPECT_EQ(r, 0) << ui.shown.back().text.toStdString();
    const Contents fresh = contentsOf(done);
    QStringList names = fresh.keys();
    names.removeIf([](const QString& f) { return f.endsWith(QLatin1String(".csv")); });
    QStringList expected{"CardData.pld", "Firmware.bin"};
    for (int ch = 1; ch <= 24; ++ch)
        expected << CardEngine::messageName(ch);
    EXPECT_EQ(names, expected) << "only the card's messages, and no staging file";
    if (action == CardAction::ReadAllMessages)
        EXPECT_EQ(fresh.value(QStringLiteral("CardData.pld")), "old card data");
    else
        EXPECT_NE(fresh.value(QStringLiteral("Firmware.bin")), "old firmware");
    if (pumps)
        *pumps = n;
    if (syncs)
        *syncs = s;
    EXPECT_EQ(engine->refreshCard(true).code, 0);
    return fresh;
}

QStringList CardEndToEnd::killedRuns(CardAction action, const QString& out, const Contents& older, const Contents& old,
                                     const Contents& fresh, int pumps, int syncs)
{
    struct Way {
        int signal;  // SIGKILL or SIGTERM
        int pumpAt, syncAt;
    };
    std::vector<Way> ways;
    for (int at : {1, pumps / 4, pumps / 2, 3 * pumps / 4, pumps})
        ways.push_back({SIGKILL, at, 0});
    for (int at : {1, pumps / 3, 2 * pumps / 3, pumps})
        ways.push_back({SIGTERM, at, 0});
    // The first and the last data sync, then those of the commit's list,
    // of the folder with it, of the folder with the new set, and of the
    // folder without the list.
    for (int at : {1, syncs - 4, syncs - 3, syncs - 2, syncs - 1, syncs})
        ways.push_back({SIGKILL, 0, at});
    QStringList left;
    for (const Way& way : ways) {
        SCOPED_TRACE(QStringLiteral("signal %1 at pump %2 / sync %3").arg(way.signal).arg(way.pumpAt).arg(way.syncAt).toStdString());
        putContents(out, older);
        // A child must not inherit threads of the background owner.
        mk::waitForBackgroundWork();
        const pid_t child = ::fork();
        if (child < 0) {
            ADD_FAILURE() << "fork";
            return left;
        }
        if (child == 0) {
            QObject context;
            if (way.signal == SIGTERM) {
                mk::catchTerminationSignals();
                mk::onTerminationSignal(&context, [] { ::_exit(3); });
            }
            int n = 0, s = 0;
            mk::controlModule().pump = [&] {
                if (++n != way.pumpAt)
                    return;
                ::raise(way.signal);
                QCoreApplication::processEvents();
            };
            mk::setSyncCheck([&](const QByteArray&, mk::SyncKind) {
                if (++s == way.syncAt)
                    ::raise(SIGKILL);
                return 0;
            });
            host.folder = out;
            ui.answers = {mk::vbYes};
            ::_exit(engine->execute(action) == 0 ? 4 : 5);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        if (way.signal == SIGKILL)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
        mk::test::CaseFoldingFolder::settle(out);
        FolderBatch::repair(out);
        mk::waitForBackgroundWork();
        mk::test::CaseFoldingFolder::settle(out);
        const Contents now = withoutStaging(contentsOf(out));
        EXPECT_TRUE(now == old || now == fresh) << describe(now).toStdString();
        left << QStringLiteral("%1 at %2 %3: %4")
                    .arg(way.signal == SIGKILL ? QStringLiteral("SIGKILL") : QStringLiteral("SIGTERM"),
                         way.syncAt ? QStringLiteral("sync") : QStringLiteral("read"))
                    .arg(way.syncAt ? way.syncAt : way.pumpAt)
                    .arg(now == old ? QStringLiteral("old") : now == fresh ? QStringLiteral("new") : QStringLiteral("neither"));
    }
    return left;
}

} // namespace

// A read of every message, or a backup, into a folder that holds an older
// backup of more channels than the card: killed (SIGKILL) or ended by a
// termination signal at points through its reads and at its syncs,
// it leaves, after the program's repair, the whole old backup or the whole
// new one; the next run leaves the new one with no staging file.
TEST_F(CardEndToEnd, AReadIntoAFolderKilledAnywhereLeavesTheWholeOldSetOrTheWholeNewOne)
{
    cardOf24Channels();
    const Contents old = olderSet();
    for (CardAction action : {CardAction::ReadAllMessages, CardAction::BackupCard}) {
        SCOPED_TRACE(int(action));
        int pumps = 0, syncs = 0;
        const Contents fresh = completeRun(action, &pumps, &syncs);
        ASSERT_GT(pumps, 24);
        ASSERT_GT(syncs, 24);

        const QString out = path(QStringLiteral("out/"));
        const QStringList left = killedRuns(action, out, olderBackup(), old, fresh, pumps, syncs);
        EXPECT_FALSE(left.filter(QStringLiteral(": old")).isEmpty()) << left.join(u'\n').toStdString();
        EXPECT_FALSE(left.filter(QStringLiteral(": new")).isEmpty())
            << "a kill once the commit's list is on the disk leaves the new set";

        // The next run after a kill at the first read finishes with the new set.
        putContents(out, olderBackup());
        {
            // A child must not inherit threads of the background owner.
            mk::waitForBackgroundWork();
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                mk::controlModule().pump = [] { ::raise(SIGKILL); };
                host.folder = out;
                ui.answers = {mk::vbYes};
                ::_exit(engine->execute(action));
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
        }
        host.folder = out;
        ui.answers = {mk::vbYes};
        ASSERT_EQ(engine->execute(action), 0);
        EXPECT_EQ(contentsOf(out), fresh);
        ASSERT_EQ(engine->refreshCard(true).code, 0);
    }
}

// The same on a folder that ignores letter case (an exFAT stick, through
// FUSE on a loop device), whose old message files are all in other letter
// cases, as other tools write them: the new files replace them and none is
// removed after its replacement, whole or killed anywhere.
TEST_F(CardEndToEnd, AReadIntoAFolderThatIgnoresLetterCaseKeepsEveryMessage)
{
    const mk::test::CaseFoldingFolder stick(path(QStringLiteral("stick")));
    if (!stick.skipReason().isEmpty())
        GTEST_SKIP() << stick.skipReason().toStdString();
    cardOf24Channels();
    const QString out = stick.root() + QStringLiteral("backup/");
    for (CardAction action : {CardAction::ReadAllMessages, CardAction::BackupCard}) {
        SCOPED_TRACE(int(action));
        const QString run = action == CardAction::ReadAllMessages ? QStringLiteral("read-all") : QStringLiteral("backup");
        int pumps = 0, syncs = 0;
        const Contents fresh = completeRun(action, &pumps, &syncs);

        putContents(out, olderBackup(true));
        host.folder = out;
        ui.answers = {mk::vbYes};
        ui.shown.clear();
        ASSERT_EQ(engine->execute(action), 0) << ui.shown.back().text.toStdString();
        mk::waitForBackgroundWork();
        mk::test::CaseFoldingFolder::settle(out);
        const Contents whole = contentsOf(out);
        EXPECT_TRUE(whole == fresh) << describe(whole).toStdString();
        RecordProperty((run + QStringLiteral(" whole")).toStdString(), describe(whole).toStdString());
        ASSERT_EQ(engine->refreshCard(true).code, 0);

        const QStringList left = killedRuns(action, out, olderBackup(true), olderSet(true), fresh, pumps, syncs);
        EXPECT_FALSE(left.filter(QStringLiteral(": old")).isEmpty()) << left.join(u'\n').toStdString();
        EXPECT_FALSE(left.filter(QStringLiteral(": new")).isEmpty()) << left.join(u'\n').toStdString();
        RecordProperty((run + QStringLiteral(" killed")).toStdString(), left.join(QStringLiteral(", ")).toStdString());
        ASSERT_EQ(engine->refreshCard(true).code, 0);
    }
}

// A commit list in the folder that the program did not write (here one
// that would remove a user's file) is set aside unchanged before anything
// else happens, nothing is removed, and the action stops with a box naming
// the step and where the list went.
TEST_F(CardEndToEnd, AForeignCommitListStopsTheFolderActionAndIsSetAside)
{
    cardOf24Channels();
    const QString folder = path(QStringLiteral("backup/"));
    const QByteArray list = "del notes.txt\nend\n";
    const struct {
        CardAction action;
        const char* step;
    } cases[] = {
        {CardAction::WriteAllMessages, "メッセージの書き込み"},
        {CardAction::ReadAllMessages, "メッセージの読み込み"},
        {CardAction::BackupCard, "登録データ読み込み"},
        {CardAction::RestoreCard, "すべてのデータの書き込み"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        Contents before = olderBackup();
        before.insert(QStringLiteral("notes.txt"), "mine");
        before.insert(FolderBatch::listName(), list);
        putContents(folder, before);
        host.folder = folder;
        ui.answers = {mk::vbYes, mk::vbYes, mk::vbYes};
        ui.shown.clear();
        EXPECT_EQ(engine->execute(c.action), kActionFailed);
        Contents expected = before;
        expected.remove(FolderBatch::listName());
        expected.insert(FolderBatch::setAsideName(), list);
        EXPECT_EQ(contentsOf(folder), expected);
        ASSERT_FALSE(ui.shown.empty());
        EXPECT_EQ(ui.shown.back().text, QString::fromUtf8(c.step) + QStringLiteral("中にエラーが発生しました。\n") + folder
                                            + FolderBatch::setAsideName());
        ASSERT_EQ(engine->refreshCard(true).code, 0);
    }
}

// A read of every message, or a backup, that reports success is on the disk:
// a power cut before any of its syncs leaves, after the repair, the whole
// old set or the whole new one; one right after it leaves the new set as it
// stands, with no repair.
TEST_F(CardEndToEnd, AReadIntoAFolderSurvivesAPowerCutAtAnyMoment)
{
    cardOf24Channels();
    for (CardAction action : {CardAction::ReadAllMessages, CardAction::BackupCard}) {
        SCOPED_TRACE(int(action));
        const Contents fresh = completeRun(action);
        const QString out = path(QStringLiteral("out/"));
        putContents(out, olderBackup());
        PowerCuts cuts(out, path(QStringLiteral("cut/")), olderSet(), fresh);
        mk::setSyncCheck([&](const QByteArray& p, mk::SyncKind kind) { return cuts.check(p, kind); });
        host.folder = out;
        ui.answers = {mk::vbYes};
        const std::int32_t r = engine->execute(action);
        mk::setSyncCheck({});
        ASSERT_EQ(r, 0) << ui.shown.back().text.toStdString();
        EXPECT_EQ(contentsOf(out), fresh);
        EXPECT_EQ(cuts.problems, QStringList());
        EXPECT_TRUE(cuts.lost(cuts.durable) == fresh)
            << "a power cut right after the success leaves " << describe(cuts.lost(cuts.durable)).toStdString();
        ASSERT_EQ(engine->refreshCard(true).code, 0);
    }
}

namespace {

// The box a read-all or a backup into a folder ends with when a sync of
// its folder fails with `error`.
QString failedSyncText(CardAction action, int error)
{
    const QString text = action == CardAction::ReadAllMessages
                             ? QStringLiteral("メッセージ２４ｃｈの保存中にエラーが発生しました。")
                             : QStringLiteral("ファームウェアデータの読み込み中にエラーが発生しました。");
    return text + (error == ENOSPC ? QStringLiteral("\nﾃﾞｨｽｸの空き容量が不足しています。") : QStringLiteral("(%1)").arg(error));
}

} // namespace

// A sync that fails (an I/O error, a full disk) fails the action with the
// user's message and is never taken for success; at the first sync the old
// set stays whole, at the last the new one is already in place.
TEST_F(CardEndToEnd, AFailedSyncOfAReadIntoAFolderIsShown)
{
    cardOf24Channels();
    for (CardAction action : {CardAction::ReadAllMessages, CardAction::BackupCard}) {
        int syncs = 0;
        const Contents fresh = completeRun(action, nullptr, &syncs);
        for (int error : {EIO, ENOSPC}) {
            for (int failAt : {1, syncs}) {
                SCOPED_TRACE(QStringLiteral("action %1, errno %2 at sync %3").arg(int(action)).arg(error).arg(failAt).toStdString());
                const QString out = path(QStringLiteral("out/"));
                putContents(out, olderBackup());
                int n = 0;
                mk::setSyncCheck([&](const QByteArray&, mk::SyncKind) { return ++n == failAt ? error : 0; });
                host.folder = out;
                ui.answers = {mk::vbYes};
                ui.shown.clear();
                const std::int32_t r = engine->execute(action);
                mk::setSyncCheck({});
                EXPECT_EQ(r, error);
                ASSERT_FALSE(ui.shown.empty());
                EXPECT_EQ(ui.shown.back().text, failedSyncText(action, error));
                EXPECT_EQ(contentsOf(out), failAt == 1 ? olderSet() : fresh);
                ASSERT_EQ(engine->refreshCard(true).code, 0);
            }
        }
    }
}

// The same with the disk itself refusing the folder's syncs: its answer
// reaches the user, nothing is reported done and the old set stays whole.
TEST_F(CardEndToEnd, AReadIntoAFolderWhoseSyncsTheDiskRefusesIsShown)
{
    cardOf24Channels();
    for (CardAction action : {CardAction::ReadAllMessages, CardAction::BackupCard}) {
        for (int error : {EIO, ENOSPC}) {
            SCOPED_TRACE(QStringLiteral("action %1, errno %2").arg(int(action)).arg(error).toStdString());
            const QString out = path(QStringLiteral("out/"));
            putContents(out, olderBackup());
            host.folder = out;
            ui.answers = {mk::vbYes};
            ui.shown.clear();
            std::int32_t r;
            {
                const mk::test::FailingSyncs failing(QFile::encodeName(QDir(out).canonicalPath()).constData(), error);
                r = engine->execute(action);
                EXPECT_GT(mk::test::refusedSyncs(), 0);
            }
            EXPECT_EQ(r, error);
            ASSERT_FALSE(ui.shown.empty());
            EXPECT_EQ(ui.shown.back().text, failedSyncText(action, error));
            EXPECT_EQ(contentsOf(out), olderSet());
            ASSERT_EQ(engine->refreshCard(true).code, 0);
        }
    }
}

// A backup after a swap faster than the screen's poll, when the card table
// still describes the card taken out: the backup holds the inserted card,
// as one made after the poll does.
TEST_F(CardEndToEnd, ABackupAfterASwapFasterThanThePollHoldsTheInsertedCard)
{
    cardOf24Channels();
    const Contents full = completeRun(CardAction::BackupCard);
    const QString fullImage = image + QStringLiteral(".full");
    QFile::rename(image, fullImage);
    ASSERT_TRUE(pld::CardImage::create(image.toStdString(), 0x73, 0xFF, {}, 0x0123));
    ASSERT_EQ(control->Format(), 0);
    ASSERT_EQ(control->WriteMessage(40, wav(40, 3000)), 0);
    ASSERT_EQ(engine->refreshCard(true).code, 0);
    QFile::remove(image);
    QFile::rename(fullImage, image);

    const QString out = path(QStringLiteral("out/"));
    putContents(out, olderBackup());
    host.folder = out;
    ui.answers = {mk::vbYes};
    ASSERT_EQ(engine->execute(CardAction::BackupCard), 0) << ui.shown.back().text.toStdString();
    EXPECT_EQ(contentsOf(out), full) << describe(contentsOf(out)).toStdString();
}

namespace {

// A source card for the copy: registered data and 19 recorded channels.
const int kCopied[] = {1, 2, 3, 11, 12, 13, 14, 15, 20, 21, 22, 23, 61, 62, 71, 72, 81, 82, 89};

} // namespace

TEST_F(CardEndToEnd, CopyOntoATooSmallCardEndsThereAndTheNextCopyCarriesEveryChannel)
{
    SwappingPort port;
    mk::setUiPort(&port);
    port.answers = {mk::vbYes};
    ASSERT_EQ(engine->refreshCard(true).code, 0);
    fillFixtureSet();
    ASSERT_EQ(engine->execute(CardAction::WriteRegist), 0);
    for (int ch : kCopied)
        ASSERT_EQ(control->WriteMessage(short(ch), wav(ch, 120000 + std::uint32_t(ch) * 16)), 0) << ch;
    ASSERT_EQ(engine->refreshCard(true).code, 0);
    auto recorded = [&] {
        QStringList out;
        for (int ch = 1; ch <= 96; ++ch)
            if (const qint32 ms = control->MessageTime(short(ch)); ms != 0)
                out << QStringLiteral("%1:%2").arg(ch).arg(ms);
        return out;
    };
    const QStringList source = recorded();
    ASSERT_EQ(source.size(), int(std::size(kCopied)));
    auto settingsAreas = [&](const QString& file) {
        control->ReadCardData(file);
        const QByteArray b = mk::test::readBytes(file);
        return b.mid(int(pld::kFileOffCC), 272) + b.mid(int(pld::kFileOffD0));
    };
    const QByteArray sourceData = settingsAreas(path(QStringLiteral("source.pld")));

    // A formatted card too small for the messages: most of its blocks are bad.
    const QString sourceImage = image + QStringLiteral(".source");
    const QString small = image + QStringLiteral(".small");
    QFile::rename(image, sourceImage);
    std::vector<std::uint32_t> bad;
    for (std::uint32_t b = 100; b < 980; ++b)
        bad.push_back(b);
    ASSERT_TRUE(pld::CardImage::create(image.toStdString(), 0x73, 0xFF, bad, 0x0123));
    ASSERT_EQ(control->Format(), 0);
    QFile::rename(image, small);
    QFile::rename(sourceImage, image);
    const QByteArray smallBefore = mk::test::readBytes(small);

    // The second copy comes after the screen's poll saw the source card
    // again, or after a swap faster than the poll: the card table still
    // describes the small card then.
    for (const bool polled : {true, false}) {
        SCOPED_TRACE(polled ? "polled" : "swapped faster than the poll");
        ASSERT_EQ(engine->refreshCard(true).code, 0);
        port.onInsertCard = [&] {
            QFile::rename(image, sourceImage);
            QFile::rename(small, image);
            port.onInsertCard = nullptr;
        };
        port.answers = {mk::vbYes, mk::vbOK, mk::vbYes};
        port.shown.clear();
        EXPECT_EQ(engine->execute(CardAction::CopyCard), kPlanRoomShort);
        EXPECT_EQ(port.numbers(), (std::vector<int>{30, 304, 122})) << "the copy ends at the shortage";
        EXPECT_FALSE(engine->workingOpen());
        ASSERT_EQ(engine->refreshCard(true).code, 0);   // the screen's refresh after the action
        QFile::rename(image, small);
        EXPECT_EQ(mk::test::readBytes(small), smallBefore) << "the small card is untouched";

        // Again with a larger, unformatted card: it is formatted and gets all.
        QFile::rename(sourceImage, image);
        if (polled) {
            ASSERT_EQ(engine->refreshCard(true).code, 0);
        }
        const QString large = image + QStringLiteral(".large");
        ASSERT_TRUE(pld::CardImage::create(large.toStdString(), 0x73, 0x73, {}, 0x0123));
        port.onInsertCard = [&] {
            QFile::rename(image, sourceImage);
            QFile::rename(large, image);
            port.onInsertCard = nullptr;
        };
        port.answers = {mk::vbYes, mk::vbOK, mk::vbNo};
        port.shown.clear();
        EXPECT_EQ(engine->execute(CardAction::CopyCard), 0) << port.shown.back().text.toStdString();
        EXPECT_EQ(port.numbers(), (std::vector<int>{30, 304, 29}));
        EXPECT_EQ(recorded(), source);
        EXPECT_EQ(settingsAreas(path(QStringLiteral("copied.pld"))), sourceData);
        EXPECT_EQ(control->GetCardError(), 0);
        QFile::remove(image);
        QFile::rename(sourceImage, image);
    }
    mk::setUiPort(&ui);
}

namespace {

// The program's end on a signal, as far as the card sees it: the card image
// as it is at the moment the program would end.
struct EndBySignal {
    QObject context;
    QString image;
    QString ended;  // the card as the program left it
    int held = 0;
    explicit EndBySignal(const QString& cardImage) : image(cardImage)
    {
        EXPECT_TRUE(mk::catchTerminationSignals());
        mk::onTerminationSignal(
            &context,
            [this] {
                if (!ended.isEmpty())
                    return;
                ended = image + QStringLiteral(".ended");
                QFile::remove(ended);
                QFile::copy(image, ended);
            },
            [this] { ++held; });
    }
    // The signal comes from outside while the next command runs.
    static void arm() { QTimer::singleShot(0, [] { ::raise(SIGTERM); }); }
};

} // namespace

TEST_F(CardEndToEnd, AnEndSignalDuringAWriteOfAllMessagesLeavesAWholeCard)
{
    ui.answers = {mk::vbYes};
    ASSERT_EQ(engine->refreshCard(true).code, 0);
    const QString in = path(QStringLiteral("in/"));
    QDir().mkpath(in);
    for (int ch : {1, 2, 3})
        QFile::rename(wav(ch, 200000), in + CardEngine::messageName(ch));
    host.folder = in;
    EndBySignal end(image);
    EndBySignal::arm();
    ASSERT_EQ(engine->execute(CardAction::WriteAllMessages), 0) << ui.shown.back().text.toStdString();
    ASSERT_FALSE(end.ended.isEmpty()) << "the signal was answered";
    EXPECT_EQ(end.held, 1) << "the end waited for the command";

    qputenv("PLD740_CARD_IMAGE", QFile::encodeName(end.ended));
    mk::resetControlModule();
    mk::Pld_MkEnl left;
    EXPECT_EQ(left.GetCardError(), 0) << "the card the program leaves needs no repair";
    qputenv("PLD740_CARD_IMAGE", QFile::encodeName(image));
}

TEST_F(CardEndToEnd, AnEndSignalDuringARestoreLeavesAWholeCard)
{
    ui.answers = {mk::vbYes};
    ASSERT_EQ(engine->refreshCard(true).code, 0);
    fillFixtureSet();
    ASSERT_EQ(engine->execute(CardAction::WriteRegist), 0);
    const QString folder = path(QStringLiteral("backup/"));
    QDir().mkpath(folder);
    ASSERT_EQ(control->ReadCardData(folder + QStringLiteral("CardData.pld")), 0);
    for (int ch : {11, 12, 81})
        QFile::rename(wav(ch, 200000), folder + CardEngine::messageName(ch));
    ASSERT_EQ(engine->refreshCard(true).code, 0);
    host.folder = folder;
    EndBySignal end(image);
    EndBySignal::arm();
    ui.answers = {mk::vbYes};
    ASSERT_EQ(engine->execute(CardAction::RestoreCard), 0) << ui.shown.back().text.toStdString();
    ASSERT_FALSE(end.ended.isEmpty());
    EXPECT_EQ(end.held, 1);

    qputenv("PLD740_CARD_IMAGE", QFile::encodeName(end.ended));
    mk::resetControlModule();
    mk::Pld_MkEnl left;
    EXPECT_EQ(left.GetCardError(), 0);
    qputenv("PLD740_CARD_IMAGE", QFile::encodeName(image));
}
