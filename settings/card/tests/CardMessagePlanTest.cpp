// The message plan, the message transfers, and the message, card-wide and
// card-name actions.
#include "card/tests/CardEngineFixture.h"
#include "card/HeldMessages.h"
#include "store/Background.h"

using namespace mk::card;
using mk::test::CardEngineTest;
using mk::test::FakeCardControl;
using mk::test::FakeScreenHost;
using mk::test::kDate;

// Runs the card engine against a fake control and fake screens and checks which calls reach the
// card, in which order, and which boxes appear. A test describes the card with a header in
// ReadCard.dat, puts files or ERASE into the plan rows of tblCard or sets the host's choices, and
// then starts an action. control.results scripts the results of successive calls of one name,
// control.calls records the calls, ui.answers feeds the questions and ui.shown keeps the boxes.
// These lists last through a test, so they are cleared between runs. The last two tests use
// HeldMessages without the engine.
TEST_F(CardEngineTest, MessagePlanRoomStepsAndQuestions)
{
    // 14 blocks of the system; channel 95 holds 1, the program 10 (2 over its reserve).
    struct Case {
        const char* name;
        int chip1;
        std::vector<std::pair<int, int>> held;  // channel, blocks
        std::vector<std::pair<int, QString>> plan;
        std::int32_t result;
        std::vector<int> boxes;
        // Compared only when the plan is accepted; the value in a refused case has no effect.
        int steps;
    };
    const QString two = wav(QStringLiteral("two.wav"), 16385);  // two blocks of 16 KiB
    // With 14 system blocks, a two-block file just fits into 16. In the third case 14 + 1 for
    // channel 95 + 2 for the program + 2 for the file make 19, one more than the 18 there are; in
    // the fourth 14 + 4 + 2 make 20 against 19. Writing over a recording costs an erase step and a
    // write step, hence 3 steps for channels 93 and 94. The keyword case has to stay last, because
    // the check after the loop reads the plan it leaves.
    const std::vector<Case> cases = {
        {"exactly full", 16, {}, {{5, two}}, 0, {}, 1},
        {"one block short", 15, {}, {{5, two}}, 107, {122}, 1},
        {"channel 95 and the program take room", 18, {{95, 1}, {96, 10}}, {{5, two}}, 107, {122}, 1},
        {"kept recordings take room", 19, {{7, 4}}, {{5, two}}, 107, {122}, 1},
        {"erasing a recording asks", 64, {{7, 1}}, {{5, two}, {7, QStringLiteral("ERASE")}}, 0, {24}, 2},
        {"93 and 94 never ask", 64, {{93, 1}, {94, 1}}, {{93, QStringLiteral("ERASE")}, {94, two}}, 0, {}, 3},
        {"nothing recorded, nothing to erase", 64, {}, {{8, QStringLiteral("ERASE")}}, 0, {}, 0},
        {"a file named like a keyword is a file", 64, {}, {{5, gsAppPath + QStringLiteral("ERASE")}}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All zero, so a channel that the case does not list has neither blocks nor length.
        QByteArray f(int(pld::kCardDataFileSize), '\0');
        auto* h = reinterpret_cast<std::uint8_t*>(f.data());
        memcpy(h, pld::kCardId, 8);
        pld::writeU16le(h + pld::kOffChip1Blocks, std::uint16_t(c.chip1));
        pld::writeU32le(h + pld::kOffBlockBytes, 16384);
        for (const auto& [ch, blocks] : c.held) {
            pld::setHdrChannelBlocks(h, ch, std::uint32_t(blocks));
            pld::setHdrChannelLength(h, ch, 100);
        }
        mk::test::writeBytes(path(QStringLiteral("ReadCard.dat")), f);
        // The rows outlive a case; without this the plan of the case before would be counted
        // again.
        clearPlanRows();
        // The plan of channel ch is in row 100 + ch, the row that also shows its recording.
        for (const auto& [ch, plan] : c.plan)
            gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = ?1 WHERE fldNo = ?2"), plan, 100 + ch);
        ui.shown.clear();
        // Replaces the whole queue, so a Yes left over from a case that asked nothing cannot
        // answer a later question.
        ui.answers = {mk::vbYes};
        engine.stepCount = 0;
        EXPECT_EQ(engine.checkMessages(CardAction::WriteAllMessages, false, {}, true), c.result);
        EXPECT_EQ(ui.numbers(), c.boxes);
        if (c.result == 0) {
            EXPECT_EQ(engine.stepCount, c.steps);
        }
    }
    // The keyword-named file does not exist: it is planned as a missing file.
    EXPECT_EQ(cardInfoPlan(5), QStringLiteral("NOFILE"));
}

TEST_F(CardEngineTest, TransfersEraseFirstThenWriteAscendingAndStopAtTheFirstFailure)
{
    // Channel 9 is recorded and gets a new file, so it is erased first like channel 3. Channel 2
    // is empty and needs only the write, and channel 12 has no plan and is left alone.
    cardHeader({3, 9, 12});
    const QString a = wav(QStringLiteral("a.wav"), 800), b = wav(QStringLiteral("b.wav"), 800);
    clearPlanRows();
    setPlan(3, QStringLiteral("ERASE"));
    setPlan(9, a);
    setPlan(2, b);
    EXPECT_EQ(engine.writeMessages(), 0);
    EXPECT_EQ(control.calls, (QStringList{"WriteMessage 3 <erase>", "WriteMessage 9 <erase>", "WriteMessage 2 b.wav",
                                          "WriteMessage 9 a.wav"}));

    control.calls.clear();
    // One result for each call in turn: the erasing of 3 and 9 succeeds and the write to channel 2
    // fails. That is why the box names channel 2 and channel 9 is never written.
    control.results[QStringLiteral("WriteMessage")] = {0, 0, 104};
    ui.shown.clear();
    EXPECT_EQ(engine.writeMessages(), 104);
    EXPECT_EQ(control.calls.size(), 3);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("メッセージ２ｃｈの書き込み中にエラーが発生しました。[104]"));

    // A cancel between channels ends with 800 and clears the flag.
    control.calls.clear();
    host.cancelAtStep = 0;
    EXPECT_EQ(engine.writeMessages(), kActionCancelled);
    // The one call shows that the cancel takes effect after a transfer, before the next one
    // starts.
    EXPECT_EQ(control.calls.size(), 1);
    EXPECT_FALSE(gfCancel);
}

TEST_F(CardEngineTest, ReadingIntoAFolderKeepsTheUsersFilesUntilEveryReadSucceeded)
{
    const QString folder = gsAppPath + QStringLiteral("voices/");
    QDir().mkpath(folder);
    // The folder holds files of channels 2 (recorded on the card), 4 (not
    // recorded) and 6 (recorded, in another letter case).
    mk::test::writeBytes(folder + QStringLiteral("MSG_02.wav"), "old 2");
    mk::test::writeBytes(folder + QStringLiteral("MSG_04.wav"), "old 4");
    mk::test::writeBytes(folder + QStringLiteral("msg_06.WAV"), "old 6");
    cardHeader({2, 5, 6});
    host.folder = folder;
    auto folderFiles = [&] {
        QStringList out;
        // Hidden files are listed too, so a temporary file left in the folder would fail the
        // comparison. QDir sorts by name without regard to case, which puts msg_06 behind MSG_04.
        for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            out << f + u'=' + QString::fromLatin1(mk::test::readBytes(folder + f));
        return out;
    };

    // The read of the second channel (5) fails: nothing of the user's is lost.
    control.results[QStringLiteral("ReadMessage")] = {0, 107};
    ui.answers = {mk::vbYes};
    EXPECT_EQ(engine.execute(CardAction::ReadAllMessages), 107);
    // Channel 2 already has its new contents, but the file of the unrecorded channel 4 and the old
    // file of channel 6 are still there: they may go only once every read has succeeded.
    EXPECT_EQ(folderFiles(), (QStringList{"MSG_02.wav=voice of channel 2", "MSG_04.wav=old 4", "msg_06.WAV=old 6"}));

    // All reads succeed: the folder holds exactly the card's messages.
    ui.answers = {mk::vbYes};
    EXPECT_EQ(engine.execute(CardAction::ReadAllMessages), 0);
    // Now the file of channel 4 is gone, and msg_06.WAV has given way to the name the engine
    // writes, not stayed beside it.
    EXPECT_EQ(folderFiles(), (QStringList{"MSG_02.wav=voice of channel 2", "MSG_05.wav=voice of channel 5",
                                          "MSG_06.wav=voice of channel 6"}));
    // The boxes were not cleared between the two runs, so the front one is the question of the
    // first run.
    EXPECT_EQ(ui.numbers().front(), 26) << "the overwrite question names the folder";
}

TEST_F(CardEngineTest, MessageAndCardActionsCallTheControl)
{
    struct Case {
        const char* name;
        int code;
        std::function<void()> setUp;
        std::deque<int> answers;
        QStringList calls;
        std::int32_t result;
    };
    const QString folder = gsAppPath + QStringLiteral("in/");
    QDir().mkpath(folder);
    wav(QStringLiteral("in/MSG_01.wav"), 800);
    // The other letter case must still be taken as the file of channel 3.
    wav(QStringLiteral("in/msg_03.WAV"), 800);
    // Has the right name but no voice data. Writing the folder skips it, yet channel 4 is still
    // erased, because the folder replaces what the card holds.
    mk::test::writeBytes(folder + QStringLiteral("MSG_04.wav"), "not a voice file");
    QDir().mkpath(gsAppPath + QStringLiteral("音声サンプル"));
    QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/CardInitial.dat"), path(QStringLiteral("CardInitial.dat")));
    wav(QStringLiteral("音声サンプル/MSG_89.wav"), 800);
    const QString one = wav(QStringLiteral("one.wav"), 800);
    // Every case starts from a card with channels 3, 4 and 93 recorded. Writing all and erasing
    // all leave 93 alone. Writing one channel asks only when the host reports a recorded length,
    // and sends no separate erase. For action 21 the answer decides about channel 96 only: the
    // card data write happens with No as well.
    const std::vector<Case> cases = {
        {"write one", 4, [&] { host.file = one; host.channel = 12; }, {}, {"WriteMessage 12 one.wav"}, 0},
        {"write one over a recording", 4, [&] { host.file = one; host.channel = 12; host.recordedMs = 900; },
         {mk::vbYes}, {"WriteMessage 12 one.wav"}, 0},
        {"erase one", 5, [&] { host.channel = 12; host.recordedMs = 900; }, {mk::vbYes}, {"WriteMessage 12 <erase>"}, 0},
        {"write all from a folder", 6, [&] { host.folder = folder; }, {mk::vbYes},
         {"WriteMessage 3 <erase>", "WriteMessage 4 <erase>", "WriteMessage 1 MSG_01.wav", "WriteMessage 3 msg_03.WAV"},
         0},
        {"erase all", 8, [] {}, {mk::vbYes}, {"WriteMessage 3 <erase>", "WriteMessage 4 <erase>"}, 0},
        {"initialise", 9, [] {}, {mk::vbYes},
         {"Format", "WriteCardData CardInitial.dat 0,1,0,1,1,1,0,0,0,0,0,0 check", "WriteMessage 89 MSG_89.wav"}, 0},
        {"firmware", 20, [&] { ui.fileAnswers = {path(QStringLiteral("Firmware.bin"))}; }, {},
         {"WriteMessage 96 Firmware.bin"}, 0},
        {"firmware on an empty settings block", 20,
         [&] {
             ui.fileAnswers = {path(QStringLiteral("Firmware.bin"))};
             // Only the first write of the program gives 115. The engine then writes the card data
             // with the fifth flag set to 2 and sends the program a second time, which succeeds,
             // so the action as a whole gives 0.
             control.results[QStringLiteral("WriteMessage")] = {115};
         },
         {}, {"WriteMessage 96 Firmware.bin", "WriteCardData ReadCard.dat 0,0,0,0,2,0,0,0,0,0,0,0", "WriteMessage 96 Firmware.bin"},
         0},
        {"erase firmware and channel 96", 21, [] {}, {mk::vbYes},
         {"WriteCardData WriteCard.dat 0,0,0,0,0,0,0,0,0,0,0,2 check", "WriteMessage 96 "}, 0},
        {"erase firmware only", 21, [] {}, {mk::vbNo}, {"WriteCardData WriteCard.dat 0,0,0,0,0,0,0,0,0,0,0,2 check"}, 0},
        {"erase the card", 22, [] {}, {mk::vbYes}, {"Format"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cardHeader({3, 4, 93});
        // Has to come before setUp, which fills in the fields of the host. Clearing the results
        // below keeps the scripted 115 from reaching the next case.
        host = FakeScreenHost{};
        control.calls.clear();
        control.results.clear();
        ui.shown.clear();
        c.setUp();
        ui.answers = c.answers;
        EXPECT_EQ(engine.execute(CardAction(c.code)), c.result) << boxTexts().join(u'\n').toStdString();
        EXPECT_EQ(control.calls, c.calls);
        // An answer left over would mean that an expected question was never asked.
        EXPECT_TRUE(ui.answers.empty());
    }
}

TEST_F(CardEngineTest, RefusalsOfTheMessageAndCardActions)
{
    struct Case {
        const char* name;
        int code;
        std::function<void()> setUp;
        std::vector<int> boxes;
        int beeps;
    };
    // Not every refusal shows a box: erasing where nothing is recorded only beeps, and a cancelled
    // folder picker does neither. Channels 93 and 94 do not count as something to erase. The
    // factory image is missing here because, unlike the test before, nothing copies it into the
    // folder.
    const std::vector<Case> cases = {
        {"no file listed", 4, [] {}, {106}, 0},
        {"nothing recorded to erase", 5, [&] { host.channel = 7; }, {}, 1},
        {"folder picker cancelled", 6, [] {}, {}, 0},
        {"nothing recorded to read", 7, [&] { host.folder = gsAppPath; }, {115}, 0},
        {"only 93 and 94 recorded", 8, [&] { cardHeader({93, 94}); }, {}, 1},
        {"no factory image", 9, [] {}, {0}, 0},
        {"firmware of another kind", 20, [&] { ui.fileAnswers = {path(QStringLiteral("fw.hex"))}; }, {118}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty card by default; it comes before setUp so that a case can put its own header in
        // its place.
        cardHeader({});
        host = FakeScreenHost{};
        control.calls.clear();
        ui.shown.clear();
        ui.beeps = 0;
        c.setUp();
        engine.execute(CardAction(c.code));
        EXPECT_EQ(ui.numbers(), c.boxes);
        EXPECT_EQ(ui.beeps, c.beeps);
        // The rule shared by all cases: a refused action never touches the card.
        EXPECT_TRUE(control.calls.isEmpty()) << control.calls.join(", ").toStdString();
    }
    // In service mode a ".hex" firmware file is taken.
    gfService = true;
    // The same file that gave box 118 in the table above, so the service flag alone makes the
    // difference.
    ui.fileAnswers = {path(QStringLiteral("fw.hex"))};
    EXPECT_EQ(engine.execute(CardAction::WriteFirmware), 0);
    EXPECT_EQ(control.calls, QStringList{"WriteMessage 96 fw.hex"});
}

TEST_F(CardEngineTest, TheCardNameGoesThroughTheScratchImage)
{
    // Makes the scratch image with none of its optional parts, so that the name has a complete
    // file to go into.
    ASSERT_EQ(pfnlMakeCardData(path(QStringLiteral("WriteCard.dat")), false, false, false, false), 0);
    EXPECT_EQ(engine.writeCardName(QStringLiteral("A営業部のカード１２３４５  ")), 0);
    // Only the ninth flag is set, so the settings and the other blocks of the card are not
    // written.
    EXPECT_EQ(control.calls, QStringList{"WriteCardData WriteCard.dat 0,0,0,0,0,0,0,0,1,0,0,0 check"});
    const QByteArray image = mk::test::readBytes(path(QStringLiteral("WriteCard.dat")));
    ASSERT_EQ(image.size(), int(pld::kCardDataFileSize));
    const QByteArray name = image.mid(int(pld::kFileOffEE), 20);
    // A is one byte and the seven characters after it two each, which makes 15; １２ brings it to
    // 19. The next digit would need bytes 20 and 21, so it is dropped whole and the last byte
    // stays zero.
    EXPECT_EQ(cardText(reinterpret_cast<const std::uint8_t*>(name.constData())), QStringLiteral("A営業部のカード１２"))
        << "cut at 20 bytes without splitting a character";
    EXPECT_EQ(name.at(19), '\0');
    EXPECT_EQ(image.left(8), QByteArray("ENL-5861"));

    // A refused write is shown.
    control.results[QStringLiteral("WriteCardData")] = {101};
    ui.shown.clear();
    EXPECT_EQ(engine.writeCardName(QStringLiteral("x")), 101);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("カード名の書き込み中にエラーが発生しました。[101]"));
}

TEST_F(CardEngineTest, TheCopyFolderGoesWithoutFollowingLinksAndWhatAKilledCopyLeftGoesFirst)
{
    const QString outside = gsAppPath + QStringLiteral("keep/");
    QDir().mkpath(outside);
    mk::test::writeBytes(outside + QStringLiteral("precious.txt"), "mine");
    QDir().mkpath(copyTempFolder());
    // Deleting through this link would destroy the file outside, which is checked at the end.
    ASSERT_TRUE(QFile::link(outside, copyTempFolder() + QStringLiteral("link")));
    // What a copy killed while its folder was being deleted left behind.
    const QString left = gsAppPath + QStringLiteral("CardCopyTemp.gone/");
    QDir().mkpath(left);
    mk::test::writeBytes(left + QStringLiteral("MSG_01.wav"), "old");
    cardHeader({4});
    // What the fake control hands out when the card is read, taken from the header just written.
    control.cardImage = mk::test::readBytes(path(QStringLiteral("ReadCard.dat")));   // the card inserted
    // Copy, then Cancel at the question for the destination card.
    ui.answers = {mk::vbYes, mk::vbCancel};
    EXPECT_EQ(engine.execute(CardAction::CopyCard), kActionCancelled);
    EXPECT_EQ(ui.numbers(), (std::vector<int>{30, 304}));
    EXPECT_EQ(control.calls.mid(0, 2), (QStringList{"ReadCardData ReadCard.dat", "ReadCardData CardData.pld"}));
    // Checked before waiting: the folder must be out of the way as soon as the action returns,
    // even if its contents are still being deleted.
    EXPECT_FALSE(QFileInfo::exists(copyTempFolder()));
    EXPECT_FALSE(QFileInfo::exists(left + QStringLiteral("MSG_01.wav")));
    // The copy's own folder goes in the background.
    mk::waitForBackgroundWork();
    // Holds only after the wait, since the deletion may still be running when the action returns.
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_EQ(mk::test::readBytes(outside + QStringLiteral("precious.txt")), QByteArray("mine"));
}

// The copy holds the source card's messages in memory, never in files: a
// read that fails halfway ends the copy before any destination card is
// asked for, as a read into a folder does.
TEST_F(CardEngineTest, ACopyWhoseSourceReadFailsEndsBeforeAnyDestination)
{
    cardHeader({1, 2, 3});
    control.cardImage = mk::test::readBytes(path(QStringLiteral("ReadCard.dat")));   // the card inserted
    // The first channel is read and the second fails; channel 3 must not be tried after that.
    control.results[QStringLiteral("readMessageBytes")] = {0, pld::kReadError};
    ui.answers = {mk::vbYes};
    EXPECT_EQ(engine.execute(CardAction::CopyCard), pld::kReadError);
    // The filter catches the WriteMessage calls as well, so the exact list also proves that no
    // message was written.
    EXPECT_EQ(control.calls.filter(QStringLiteral("Message")),
              (QStringList{"readMessageBytes 1", "readMessageBytes 2"}));
    EXPECT_FALSE(control.calls.contains(QStringLiteral("WriteCardData"))) << control.calls.join(u';').toStdString();
    // The question, then the card error box; no destination card is asked for.
    EXPECT_EQ(ui.numbers(), (std::vector<int>{30, 0}));
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_TRUE(ui.shown.back().text.contains(QStringLiteral("[106]"))) << ui.shown.back().text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(copyTempFolder()));
}

// The copy's memory is sized from the header a refresh read, which comes
// from a card: a damaged one never asks for more than the largest card holds.
TEST(HeldMessagesRoom, IsTheMessagesOfTheCardAndNeverMoreThanACardHolds)
{
    // What each held channel needs on top of its blocks.
    constexpr std::size_t kWav = pld::kMessageWavHeaderSize + 1;
    auto roomOf = [](std::uint32_t perBlock, const std::vector<std::pair<int, std::uint16_t>>& channels) {
        // Zeroed, so channels that are not listed have no blocks and add nothing, not even a WAV
        // header.
        std::vector<std::uint8_t> h(pld::kHeaderSize, 0);
        pld::writeU32le(h.data() + pld::kOffBlockBytes, perBlock);
        for (const auto& [ch, blocks] : channels)
            pld::setHdrChannelBlocks(h.data(), ch, blocks);
        return HeldMessages::roomFor(h.data());
    };
    EXPECT_EQ(roomOf(16384, {}), 0u);
    // Channel 95 counts like a message: 3 + 1 blocks and two WAV headers.
    EXPECT_EQ(roomOf(16384, {{1, 3}, {95, 1}}), 4 * 16384 + 2 * kWav);
    EXPECT_EQ(roomOf(4096, {{2, 30}}), 30 * 4096 + kWav);
    EXPECT_EQ(roomOf(16384, {{96, 8}}), 0u) << "the program image is not held";
    std::vector<std::pair<int, std::uint16_t>> every;
    for (int ch = 1; ch <= 95; ++ch)
        every.emplace_back(ch, 0xFFFF);
    // The claimed blocks and block size are far beyond a real card. The room stops at 4096 blocks
    // of 16384 bytes, which is 64 MiB, plus the header of each of the 95 channels.
    EXPECT_EQ(roomOf(0xFFFFFFFF, every), 4096u * 16384 + 95 * kWav);
}

// The next copy on the same screen starts from the last copy's memory: the
// same pages, and none of the last copy's messages.
TEST(HeldMessagesKept, TheNextCopyReusesTheMemoryAndFindsNothingOfTheLast)
{
    FakeCardControl control;
    const QString first = QStringLiteral("MSG_01.wav"), second = QStringLiteral("MSG_02.wav");
    pld::MessageBytes kept;
    const std::uint8_t* pages = nullptr;
    {
        HeldMessages held;
        // Reserving before the read gives the buffer its final place, so the address taken below
        // stays valid for the comparison.
        held.reserve(1 << 20);
        ASSERT_EQ(held.read(control, 1, first), 0);
        pages = held.find(first)->data();
        // Moves the buffer out with its capacity. The pages live on in kept after held is
        // destroyed at the end of the block.
        kept = held.takeMemory();
        EXPECT_FALSE(held.find(first)) << "what was held is gone with its memory";
    }
    ASSERT_GE(kept.capacity(), std::size_t(1) << 20);
    HeldMessages next(std::move(kept));
    // Asks for no more than the kept capacity, so it must not allocate; a new allocation would
    // show up as another address below.
    next.reserve(1 << 20);
    EXPECT_FALSE(next.find(first));
    ASSERT_EQ(next.read(control, 2, second), 0);
    const auto bytes = next.find(second);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->data(), pages) << "the copy's memory was made anew";
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size())),
              QByteArray("voice of channel 2"));
    // A card with more messages than the kept memory holds gets room of its own.
    HeldMessages larger(next.takeMemory());
    // 4 MiB do not fit into the 1 MiB taken over, so the buffer has to be replaced. The view in
    // bytes may point to freed memory from here on and is not used again.
    larger.reserve(std::size_t(4) << 20);
    ASSERT_EQ(larger.read(control, 3, first), 0);
    EXPECT_EQ(larger.find(first)->size(), QByteArray("voice of channel 3").size());
}
