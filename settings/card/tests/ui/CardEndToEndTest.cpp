// The card actions on the control with the emulated reader: format, write
// the registered data with messages, read them back into a new set.
#include "card/CardEngine.h"
#include "card/tests/CardFixture.h"
#include "card/tests/FakeCardControl.h"
#include "card/ui/PldCardControl.h"
#include "surface/Pld_MkEnl.h"
#include "common/TerminationSignals.h"
#include "common/testing/TestApp.h"

#include "core/CardImage.h"
#include "surface/ControlState.h"
#include "core/MessageFile.h"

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
    ASSERT_EQ(v.state, 0);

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
    // A program image: 128 KiB with the maker's and the model's marks.
    QByteArray program(131072, '\x5A');
    program.replace(3, 7, "MKTELCO");
    program.replace(130816, 7, "MK586EN");
    mk::test::writeBytes(firmware, program);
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

// A read of every message into a folder of old files, killed at points
// through the reads: each file is the old one or the complete new one, and
// the next read leaves no staging file behind.
TEST_F(CardEndToEnd, AReadKilledAnywhereLeavesOldOrCompleteNewFiles)
{
    auto audio = [](const QByteArray& b) {
        const std::vector<std::uint8_t> v(b.begin(), b.end());
        size_t offset = 0;
        std::uint32_t length = 0;
        return pld::acceptMessageWav(v, offset, length) ? b.mid(int(offset), int(length)) : QByteArray();
    };
    ui.answers = {mk::vbYes};
    ASSERT_EQ(engine->refreshCard(true).code, 0);
    const QString in = path(QStringLiteral("in/")), out = path(QStringLiteral("out/"));
    QDir().mkpath(in);
    QDir().mkpath(out);
    const std::vector<int> channels{1, 2, 30};
    for (int ch : channels)
        QFile::rename(wav(ch, 40000), in + CardEngine::messageName(ch));
    host.folder = in;
    ASSERT_EQ(engine->execute(CardAction::WriteAllMessages), 0) << ui.shown.back().text.toStdString();
    ASSERT_EQ(engine->refreshCard(true).code, 0);

    // 40000 samples take 3 blocks a channel; the last point lets the read finish.
    for (int killAt : {1, 2, 4, 6, 8, 9, 10, 200}) {
        SCOPED_TRACE(killAt);
        for (int ch : channels)
            mk::test::writeBytes(out + CardEngine::messageName(ch), "old");
        mk::test::writeBytes(out + QStringLiteral("msg_02.WAV"), "old, in another case");
        QFile::remove(out + CardEngine::messageName(2));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int pumps = 0;
            mk::controlModule().pump = [&] {
                if (++pumps == killAt)
                    ::_exit(3);
            };
            host.folder = out;
            ui.answers = {mk::vbYes};
            engine->execute(CardAction::ReadAllMessages);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        const bool finished = WEXITSTATUS(status) == 4;
        EXPECT_EQ(finished, killAt == 200);
        for (int ch : channels) {
            const QString name = CardEngine::messageName(ch);
            const QByteArray now = mk::test::readBytes(QFileInfo::exists(out + name) ? out + name
                                                                                     : out + QStringLiteral("msg_02.WAV"));
            const QByteArray fresh = audio(mk::test::readBytes(in + name));
            ASSERT_FALSE(fresh.isEmpty());
            EXPECT_TRUE(audio(now) == fresh || (!finished && now.startsWith("old")))
                << name.toStdString() << " holds " << now.size() << " bytes";
        }
        if (finished) {
            EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("msg_02.WAV")));
        }

        // The next read finishes and takes the staging files of the killed one away.
        host.folder = out;
        ui.answers = {mk::vbYes};
        ASSERT_EQ(engine->execute(CardAction::ReadAllMessages), 0);
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"MSG_01.wav", "MSG_02.wav", "MSG_30.wav"}));
        for (int ch : channels)
            EXPECT_EQ(audio(mk::test::readBytes(out + CardEngine::messageName(ch))),
                      audio(mk::test::readBytes(in + CardEngine::messageName(ch))));
        ASSERT_EQ(engine->refreshCard(true).code, 0);
    }
}

// A backup into a folder of old files, killed at points through its reads:
// the card data, each message and the firmware are each the old file or the
// complete new one, and the next backup leaves no staging file behind.
TEST_F(CardEndToEnd, ABackupKilledAnywhereLeavesOldOrCompleteNewFiles)
{
    ui.answers = {mk::vbYes};
    ASSERT_EQ(engine->refreshCard(true).code, 0);
    fillFixtureSet();
    setMessage(11, QStringLiteral("a"), wav(11, 40000));
    setMessage(81, QStringLiteral("b"), wav(81, 40000));
    gsbSetMessageUse();
    ASSERT_EQ(engine->execute(CardAction::WriteRegistMessages), 0);
    QByteArray program(131072, '\x5A');
    program.replace(3, 7, "MKTELCO");
    program.replace(130816, 7, "MK586EN");
    mk::test::writeBytes(path(QStringLiteral("Firmware.bin")), program);
    ASSERT_EQ(control->WriteMessage(96, path(QStringLiteral("Firmware.bin"))), 0);
    ASSERT_EQ(engine->refreshCard(true).code, 0);

    // A complete backup, with the number of pumps it takes.
    const QString done = path(QStringLiteral("done/")), out = path(QStringLiteral("out/"));
    QDir().mkpath(done);
    QDir().mkpath(out);
    int pumps = 0;
    mk::controlModule().pump = [&] { ++pumps; };
    host.folder = done;
    ui.answers = {mk::vbYes};
    ASSERT_EQ(engine->execute(CardAction::BackupCard), 0);
    mk::controlModule().pump = nullptr;
    const QStringList names = QDir(done).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(names, (QStringList{"CardData.pld", "Firmware.bin", "MSG_11.wav", "MSG_81.wav"}));
    ASSERT_GT(pumps, 10);
    ASSERT_EQ(engine->refreshCard(true).code, 0);

    for (int killAt : {1, pumps / 4, pumps / 2, 3 * pumps / 4, pumps, pumps + 1000}) {
        SCOPED_TRACE(killAt);
        for (const QString& name : names)
            mk::test::writeBytes(out + name, "old");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int n = 0;
            mk::controlModule().pump = [&] {
                if (++n == killAt)
                    ::_exit(3);
            };
            host.folder = out;
            ui.answers = {mk::vbYes};
            ::_exit(engine->execute(CardAction::BackupCard) == 0 ? 4 : 5);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), killAt > pumps ? 4 : 3);
        for (const QString& name : names) {
            const QByteArray now = mk::test::readBytes(out + name);
            EXPECT_TRUE(now == "old" || now == mk::test::readBytes(done + name))
                << name.toStdString() << " holds " << now.size() << " bytes";
        }

        host.folder = out;
        ui.answers = {mk::vbYes};
        ASSERT_EQ(engine->execute(CardAction::BackupCard), 0);
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), names);
        for (const QString& name : names)
            EXPECT_EQ(mk::test::readBytes(out + name), mk::test::readBytes(done + name)) << name.toStdString();
        ASSERT_EQ(engine->refreshCard(true).code, 0);
    }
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
