// The card data file: round trip, the twelve area flags, version check and
// the refusals that must leave the card alone.
#include "tests/TestRig.h"

#include "common/testing/FailingSync.h"

#include <gtest/gtest.h>

using namespace pld;
using namespace pldtest;

namespace {
// An area as it lies in the data file; the last field is the offset of its sum within the area, in
// the last two bytes, such as 1024 - 2 = 1022.
struct Area {
    uint8_t owner;
    uint32_t fileOffset, size, sumAt;
};
// The areas follow each other without a gap: 5632 + 1024 = 6656, 6656 + 5120 = 11776, and so on. A
// changed size moves every offset after it.
const Area kAreas[] = {{kOwnerCC, 5632, 1024, 1022}, {kOwnerD0, 6656, 5120, 5118}, {kOwnerD1, 11776, 2048, 2046},
                       {kOwnerEE, 13824, 16384, 16382}, {kOwnerDC, 30208, 1024, 1022}, {kOwnerDD, 31232, 5120, 5118}};

struct CardData : ::testing::Test {
    Rig rig;
    // This has to be declared after the rig, whose folder it uses when it is initialised.
    std::string file = rig.path("CardData.pld");
    void SetUp() override
    {
        ASSERT_EQ(rig.core->pldFormat(), 0);
        // every area holds data of its own
        uint8_t seed = 1;
        for (const auto& a : kAreas) {
            auto data = pattern(a.size, seed++);
            ASSERT_EQ(rig.core->pldWriteSystemBlockData(a.owner, data.data(), a.size), 0);
        }
    }
    // Each call replaces what a test had put into the shared file, so a test that needs its own
    // content writes it after the last call.
    std::vector<uint8_t> readCard()
    {
        EXPECT_EQ(rig.core->pldReadCardData(file), 0);
        return readFile(file);
    }
    // A rewritten area moves to another block: the file without the block
    // map and the header sum, once the map is seen to add up.
    static std::vector<uint8_t> unmapped(std::vector<uint8_t> f)
    {
        // The sum is checked before the map is blanked, as nothing could show a wrong map
        // afterwards.
        EXPECT_TRUE(headerAddsUp(std::vector<uint8_t>(f.begin(), f.begin() + kHeaderSize)));
        std::fill(f.begin() + kOffMap, f.begin() + kOffMap + hdrBlocks(f.data()), 0);
        // The header sum changes with the map, so its two bytes have to go as well.
        f[kOffHeaderSum] = f[kOffHeaderSum + 1] = 0;
        return f;
    }
    // Brings the area sums of a hand-made image up to date, so that it can be compared with what
    // the card holds after a write.
    static void freshSums(std::vector<uint8_t>& f)
    {
        for (const auto& a : kAreas)
            PldCore::pldBlockSum(f.data() + a.fileOffset, a.owner, nullptr, true);
    }
};
} // namespace

TEST_F(CardData, ReadWriteRoundTripIsByteExact)
{
    auto before = readCard();
    ASSERT_EQ(before.size(), kCardDataFileSize);
    EXPECT_EQ(readU32le(&before[5104]), 16384u);
    std::string saved = rig.path("saved.pld");
    writeFile(saved, before);

    CardBlockFlags clear;
    // A flag of 2 clears its ranges and a flag of 1 copies them from the file. Clearing everything
    // first makes sure that the copy below has something to restore.
    clear.fill(2);
    ASSERT_EQ(rig.core->pldWriteCardData(saved, clear, false), 0);
    EXPECT_NE(unmapped(readCard()), unmapped(before));

    CardBlockFlags copy;
    copy.fill(1);
    ASSERT_EQ(rig.core->pldWriteCardData(saved, copy, true), 0);
    EXPECT_EQ(unmapped(readCard()), unmapped(before));
    EXPECT_EQ(rig.core->pldCheckCard(), 0);
}

// Runs each flag alone with the values 1 and 2, starting from the same card image, and compares
// the whole file read back with an image built from the table. A byte changed outside the flag's
// ranges therefore fails just like one left unchanged inside them.
TEST_F(CardData, EachFlagChangesExactlyItsRanges)
{
    struct Range {
        uint32_t from, to;   // file offsets, inclusive
        uint8_t clear;
    };
    // The row index is the flag number, and offsets are written as area start plus offset in the
    // area. The rows interlock: in the area at 5632, row 3 skips bytes 6 to 15, which row 4 has,
    // and both leave out byte 111, which is the whole of row 11.
    const std::vector<std::vector<Range>> ranges = {
        {{4688, 4690, 0x00}},
        {{4691, 4693, 0x00}},
        {{5120, 5631, 0xFF}},
        {{5632 + 0, 5632 + 5, 0x00}, {5632 + 16, 5632 + 110, 0x00}, {5632 + 192, 5632 + 255, 0x00},
         {6656 + 1440, 6656 + 4863, 0xFF}, {13824 + 256, 13824 + 1535, 0xFF}},
        {{5632 + 6, 5632 + 15, 0x00}, {5632 + 112, 5632 + 191, 0x00}},
        {{5632 + 256, 5632 + 271, 0x00}},
        {{5632 + 272, 5632 + 276, 0xFF}, {5632 + 277, 5632 + 1021, 0x00}},
        {{6656, 6656 + 1439, 0xFF}, {11776, 11776 + 1830, 0xFF}, {13824 + 1536, 13824 + 3071, 0xFF}},
        {{13824, 13824 + 255, 0xFF}},
        {{30208, 30208 + 1023, 0xFF}},
        {{31232, 31232 + 5119, 0xFF}},
        {{5632 + 111, 5632 + 111, 0x00}},
    };
    auto base = readCard();
    // This copy of the card image is what each round below starts from.
    std::string image = rig.path("base.img");
    std::filesystem::copy_file(rig.image, image);

    std::vector<uint8_t> src = pattern(kCardDataFileSize, 99);
    // The id has to stay valid, as a file with a wrong one is refused with 306 before anything is
    // copied.
    std::memcpy(src.data(), kCardId, 8);
    // A card whose PC version is 2 fails pldCheckCard with 116, so the file carries 0 to keep the
    // checks below at 0.
    src[kOffPcVer] = 0;
    std::string srcFile = rig.path("src.pld");
    writeFile(srcFile, src);

    for (int flag = 0; flag < kCardBlockFlagCount; ++flag) {
        for (int16_t value : {1, 2}) {
            SCOPED_TRACE("flag " + std::to_string(flag) + " = " + std::to_string(value));
            // The core lets go of the card before the image file is replaced underneath it.
            rig.core->pldDisconnect();
            std::filesystem::copy_file(image, rig.image, std::filesystem::copy_options::overwrite_existing);
            CardBlockFlags flags{};
            flags[flag] = value;
            ASSERT_EQ(rig.core->pldWriteCardData(srcFile, flags, false), 0);
            auto after = readCard();

            auto expected = base;
            // Both ends of a range count. Flag 8 with the value 2, for example, sets the 256 bytes
            // from 13824 to 14079 to 0xFF; with 1 they come from the same offsets of the source
            // file.
            for (const auto& r : ranges[flag])
                for (uint32_t i = r.from; i <= r.to; ++i)
                    expected[i] = value == 1 ? src[i] : r.clear;
            // The sums are made after the ranges are filled in, since they depend on those bytes.
            freshSums(expected);
            for (uint32_t i = 5104; i <= 5110; ++i)   // fields the reader fills in
                expected[i] = after[i];
            EXPECT_EQ(unmapped(after), unmapped(expected));
            // flags 0 and 2 copy a version above 1 and a pending marker
            if (value == 2 || (flag != cbfCpuVersion && flag != cbfJournal)) {
                EXPECT_EQ(rig.core->pldCheckCard(), 0);
            }
        }
    }
}

TEST_F(CardData, AllFlagsZeroWritesNothing)
{
    auto f = readCard();
    // The log is emptied after the read, so it holds only the commands of the write.
    rig.emu->resetCounters();
    CardBlockFlags none{};
    EXPECT_EQ(rig.core->pldWriteCardData(file, none, true), 0);
    // The code 0x01, which the format tests count as an erase, would fail here.
    for (const auto& e : rig.emu->log)
        EXPECT_TRUE((e.code & 0x0F) == 0x02 || e.code == 0x04) << int(e.code);
}

TEST_F(CardData, BlankCcGetsItsInitialImage)
{
    ASSERT_EQ(rig.core->pldRepair(kSumCC), 0);   // CC, D0, D1, EE blank
    // The file is 0x11 throughout, so each byte that came from it can be told from the initial
    // image.
    std::vector<uint8_t> src(kCardDataFileSize, 0x11);
    std::memcpy(src.data(), kCardId, 8);
    writeFile(file, src);
    CardBlockFlags flags{};
    flags[cbfLine] = 1;
    ASSERT_EQ(rig.core->pldWriteCardData(file, flags, false), 0);
    auto after = readCard();
    const uint8_t* cc = &after[5632];
    // Bytes 0 and 255 lie in the ranges of the one flag set and come from the file. The others lie
    // outside and show the same values that clearing them would give.
    EXPECT_EQ(cc[0], 0x11);
    EXPECT_EQ(cc[111], 0x00);
    EXPECT_EQ(cc[255], 0x11);
    EXPECT_EQ(cc[256], 0x00);
    EXPECT_EQ(cc[272], 0xFF);
    EXPECT_EQ(cc[277], 0x00);
}

TEST_F(CardData, VersionCheck)
{
    // In these cases a file version above both versions of the card is refused with 116: 2 against
    // 1 and 0 is, 2 against 3 and 2 is not. A card with both at 0 takes even a 7.
    struct Case {
        uint8_t cardCpu, cardPc, filePc;
        int32_t result;
    } cases[] = {{0, 0, 7, 0}, {1, 0, 2, 116}, {1, 0, 1, 0}, {0, 1, 2, 116}, {0, 1, 1, 0}, {3, 2, 2, 0}};
    CardBlockFlags none{};
    for (const auto& c : cases) {
        auto h = cardHeader(rig);
        h[kOffCpuVer] = c.cardCpu;
        h[kOffPcVer] = c.cardPc;
        ASSERT_EQ(putHeader(rig, h), 0);
        auto f = readCard();
        f[kOffPcVer] = c.filePc;
        writeFile(file, f);
        EXPECT_EQ(rig.core->pldWriteCardData(file, none, true), c.result)
            << int(c.cardCpu) << " " << int(c.cardPc) << " " << int(c.filePc);
        // The last argument switches the version check on; without it the refused files go through
        // as well.
        EXPECT_EQ(rig.core->pldWriteCardData(file, none, false), 0);
    }
}

TEST_F(CardData, BadFilesChangeNothing)
{
    auto good = readCard();
    CardBlockFlags all;
    all.fill(1);
    EXPECT_EQ(rig.core->pldWriteCardData("", all, false), 200);
    EXPECT_EQ(rig.core->pldWriteCardData(rig.path("none.pld"), all, false), 300);

    auto shortFile = good;
    shortFile.pop_back();
    // The bytes are altered so that a write that went ahead would show on the card, and the id is
    // put back so that only the length is wrong.
    for (auto& b : shortFile)
        b = b == 0xFF ? 0xFF : uint8_t(b ^ 0x5A);
    std::memcpy(shortFile.data(), kCardId, 8);
    writeFile(file, shortFile);
    // The log covers both refused writes below, and neither may have sent more than the allowed
    // commands.
    rig.emu->resetCounters();
    EXPECT_EQ(rig.core->pldWriteCardData(file, all, false), 302);
    auto badId = good;
    badId[0] = 'X';
    writeFile(file, badId);
    EXPECT_EQ(rig.core->pldWriteCardData(file, all, false), 306);
    for (const auto& e : rig.emu->log)
        EXPECT_TRUE((e.code & 0x0F) == 0x02 || e.code == 0x04);
    // The block map and the header sum are compared too, since not even a moved block is allowed
    // here.
    EXPECT_EQ(readCard(), good);

    auto lower = good;
    // A file with its id in lower case is accepted, while a card header with a lower-case first
    // letter gives 104.
    std::memcpy(lower.data(), "enl-5861", 8);
    writeFile(file, lower);
    EXPECT_EQ(rig.core->pldWriteCardData(file, all, false), 0);
}

TEST_F(CardData, ReadingNeverLeavesAHalfFile)
{
    EXPECT_EQ(rig.core->pldReadCardData(""), 200);
    EXPECT_EQ(rig.core->pldReadCardData(rig.path("nodir/x.pld")), 305);
    // These bytes stand for an older file, which a failed read must leave as it was.
    writeFile(file, {1, 2, 3});
    rig.rawProgram(3, 100, {0x00});   // D0 damaged
    EXPECT_EQ(rig.core->pldReadCardData(file), 110);
    EXPECT_EQ(readFile(file), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(std::filesystem::exists(file + ".part"));
}

// The disk refusing to sync the file read (an I/O error, a full disk) fails
// the read: the old file stays and no temp file is left.
TEST_F(CardData, AReadTheDiskRefusesToSyncFailsAndKeepsTheOldFile)
{
    for (const int error : {EIO, ENOSPC}) {
        writeFile(file, {1, 2, 3});
        {
            const mk::test::FailingSyncs failing(std::filesystem::canonical(rig.dir).c_str(), error);
            EXPECT_EQ(rig.core->pldReadCardData(file), 303) << error;
            // Without this a 303 from some other cause would pass for the refused sync.
            EXPECT_GT(mk::test::refusedSyncs(), 0);
        }
        EXPECT_EQ(readFile(file), (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_FALSE(std::filesystem::exists(file + ".part"));
    }
    // The refusals have ended with their scope, and the same core reads the card again.
    EXPECT_EQ(readCard().size(), kCardDataFileSize);
}

// A plain test and not one of the fixture, which would format the card. The named file does not
// exist either, yet the write gives 111 and not 300: the card is checked before the file.
TEST(CardDataBlank, UnformattedCardIs111)
{
    Rig rig;
    CardBlockFlags none{};
    EXPECT_EQ(rig.core->pldReadCardData(rig.path("x")), 111);
    EXPECT_EQ(rig.core->pldWriteCardData(rig.path("x"), none, false), 111);
}

// A journal page that names an operation goes to the card after the areas,
// which it would otherwise stop; the card then asks for the repair.
TEST_F(CardData, PendingJournalPageIsWrittenLast)
{
    auto f = readCard();
    // The journal page starts at file offset 5120, and its first byte is the marker.
    f[5120] = kJournalWriting;
    f[5632 + 300] ^= 0x5A;   // a CC byte the card does not have yet
    writeFile(file + "2", f);
    CardBlockFlags all;
    all.fill(1);
    ASSERT_EQ(rig.core->pldWriteCardData(file + "2", all, false), 0);
    EXPECT_EQ(rig.core->pldCheckCard(), 610);
    ASSERT_EQ(rig.core->pldRepair(610), 0);
    auto back = readCard();
    // The repair may clear the marker but must not undo the area written before it.
    EXPECT_EQ(back[5632 + 300], f[5632 + 300]);
}
