// The call statistics CSV against a golden file, and its refusals.
#include "tests/TestRig.h"

#include <gtest/gtest.h>

using namespace pld;
using namespace pldtest;

namespace {
// Nibbles high first, 0xF filling.
void putNumber(uint8_t* at, const std::vector<uint8_t>& nibbles, int bytes)
{
    // Two nibbles share a byte and the unused ones must stay 0xF, so the field is filled first:
    // {1, 2, A, F} in 5 bytes gives 12 AF FF FF FF. The list may hold at most twice as many
    // nibbles as there are bytes.
    std::memset(at, 0xFF, size_t(bytes));
    for (size_t i = 0; i < nibbles.size(); ++i) {
        uint8_t& b = at[i / 2];
        b = i % 2 == 0 ? uint8_t((nibbles[i] << 4) | (b & 0x0F)) : uint8_t((b & 0xF0) | nibbles[i]);
    }
}

struct Statistics : ::testing::Test {
    Rig rig;
    std::string csv = rig.path("stats.csv");
    void SetUp() override
    {
        ASSERT_EQ(rig.core->pldFormat(), 0);
        std::vector<uint8_t> cc(kSizeCC, 0), d0(kSizeD0, 0xFF), ee(kSizeEE, 0xFF);
        // All zeros in these five bytes print as ----/--/-- --:--, as StartTextAndRefusals shows.
        const uint8_t start[] = {0x24, 0x03, 0x15, 0x09, 0x30};
        std::memcpy(&cc[272], start, 5);
        // The nine counters run 1000, 2001, 3002 up to 9008; no two are equal, so swapped fields
        // would show.
        for (int i = 0; i < 9; ++i)
            writeU32le(&cc[277 + 4 * i], uint32_t(1000 * (i + 1) + i));
        // Row i, column k holds 10 * i + k, at 12 bytes a row. The last, row 54 column 5, is 545
        // at byte 978 and needs both bytes of its 16 bits.
        for (int i = 0; i < 55; ++i)
            for (int k = 0; k < 6; ++k)
                writeU16le(&cc[320 + 12 * i + 2 * k], uint16_t(i * 10 + k));
        std::fill(&ee[1360], &ee[1360 + 55], 0);
        // destination 1: kind 0, two names and two numbers, in use
        d0[1440 + 10] = 0;
        // An entry in d0 takes 12 bytes: ten for numbers, here split five and five, then the kind
        // at offset 10.
        putNumber(&d0[1440], {0x1, 0x2, 0xA, 0xF}, 5);       // "120"
        putNumber(&d0[1440 + 5], {0x3, 0xB, 0xC, 0xE, 0xD}, 5);  // "3*#P="
        // The 20 bytes hold two names of ten, padded with NUL. The quote inside the second one
        // tests how the CSV quotes text.
        std::memcpy(&ee[256], "Sato\0\0\0\0\0\0Ito\"x\0\0\0\0\0", 20);
        ee[1360] = 1;
        // destination 2: kind 3, one name (Shift-JIS), a long number: hyphen
        d0[1440 + 12 + 10] = 3;
        putNumber(&d0[1440 + 12], {1, 2, 3, 4, 5, 6}, 10);
        const uint8_t sjisName[] = {0x8E, 0xD0, 0x92, 0xB7, 0, 0};   // 社長
        std::memcpy(&ee[256 + 20], sjisName, 6);
        ee[1361] = 1;
        // destination 3: kind 1: no hyphen; named but not in use
        d0[1440 + 24 + 10] = 1;
        putNumber(&d0[1440 + 24], {1, 2, 3, 4, 5, 6}, 10);
        std::memcpy(&ee[256 + 40], "Desk\0", 5);
        // destination 4: kind 2 with four digits: no hyphen; no name although in use
        d0[1440 + 36 + 10] = 2;
        putNumber(&d0[1440 + 36], {9, 8, 7, 6}, 10);
        ee[1363] = 1;
        // transfer-only 1: kind 3
        d0[1440 + 12 * 50 + 10] = 3;
        putNumber(&d0[1440 + 12 * 50], {0xA, 3, 1, 2, 3, 4, 5, 6, 7, 8}, 10);
        std::memcpy(&ee[256 + 20 * 50], "Night desk\0", 11);
        ee[1360 + 50] = 1;
        ASSERT_EQ(rig.core->pldWriteSystemBlockData(kOwnerCC, cc.data(), kSizeCC), 0);
        ASSERT_EQ(rig.core->pldWriteSystemBlockData(kOwnerD0, d0.data(), kSizeD0), 0);
        ASSERT_EQ(rig.core->pldWriteSystemBlockData(kOwnerEE, ee.data(), kSizeEE), 0);
    }
};
} // namespace

TEST_F(Statistics, CsvEqualsTheGoldenFile)
{
    // The date is passed in as text, so the clock does not enter the output and it can equal a
    // fixed file.
    ASSERT_EQ(rig.core->pldSaveTotalData(csv, "2024/04/01 10:15"), 0);
    auto out = readFile(csv);
    const char* sourceDir = std::getenv("MK_TEST_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr) << "run through ctest, which sets MK_TEST_SOURCE_DIR";
    auto golden = readFile(std::string(sourceDir) + "/data/stats.csv");
    // An empty golden file must not pass by matching an empty output.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(out, golden);
    // Counted apart from the golden file, so that one regenerated with rows missing is noticed.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 62);
}

TEST_F(Statistics, StartTextAndRefusals)
{
    std::vector<uint8_t> cc(kSizeCC, 0);
    ASSERT_EQ(rig.core->pldWriteSystemBlockData(kOwnerCC, cc.data(), kSizeCC), 0);
    ASSERT_EQ(rig.core->pldSaveTotalData(csv, "x"), 0);
    auto out = readFile(csv);
    std::string text(out.begin(), out.end());
    EXPECT_NE(text.find("\"----/--/-- --:--\",\"x\",,,,,,,,,,,\r\n"), std::string::npos);

    // cleared statistics: 115 and no file
    std::string card = rig.path("c.pld");
    ASSERT_EQ(rig.core->pldReadCardData(card), 0);
    CardBlockFlags flags{};
    flags[cbfTotal] = 2;
    ASSERT_EQ(rig.core->pldWriteCardData(card, flags, false), 0);
    std::string other = rig.path("none.csv");
    EXPECT_EQ(rig.core->pldSaveTotalData(other, "x"), 115);
    EXPECT_FALSE(std::filesystem::exists(other));
    // The statistics are still cleared here, so 200 instead of 115 shows that an empty name is
    // refused first.
    EXPECT_EQ(rig.core->pldSaveTotalData("", "x"), 200);
    EXPECT_EQ(rig.core->pldSaveTotalData(rig.path("no/dir.csv"), "x"), 115);
}
