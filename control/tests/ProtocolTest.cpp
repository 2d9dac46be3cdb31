// The command exchange: frames, replies, resends, stray and late packets,
// time-outs, discovery and the identify decoding.
#include "tests/TestRig.h"
#include "core/UsbTransport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

using namespace pld;
using namespace pldtest;

// A frame is always 32 bytes: an 8-character tag, the fields in bytes 8 to 12, zeros in 13 to 23,
// and an 8-character end mark. The page address is absolute and is split by the pages per block,
// so page 169 at 32 per block gives block 5, page 9.
TEST(Frame, BytesEightToTwelveFollowCodeAndPageAddress)
{
    struct Case {
        uint8_t code;
        uint32_t page;
        uint8_t ppb;
        uint8_t b8;
        uint16_t block;
        uint8_t pageInBlock;
        uint8_t whole;
    } cases[] = {
        {0x04, 12345, 32, 0x04, 0, 0, 0},       // identify carries no address
        {0x01, 7 * 32, 32, 0x01, 7, 0, 0},      // erase
        {0x02, 5 * 32 + 9, 32, 0x02, 5, 9, 0},  // page read
        {0x12, 3 * 32, 32, 0x02, 3, 31, 1},     // whole-block read: last page, flag set
        {0x03, 4095 * 32 + 31, 32, 0x03, 4095, 31, 0},
        {0x13, 2 * 16, 16, 0x03, 2, 15, 1},
        {0x02, 9 * 8 + 3, 8, 0x02, 9, 3, 0},
    };
    for (const auto& c : cases) {
        uint8_t f[32];
        ASSERT_EQ(PldCore::pldMakeCommand(c.code, c.page, c.ppb, f), 32u);
        SCOPED_TRACE(int(c.code));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(f), 8), "PLD-740 ");
        EXPECT_EQ(std::string(reinterpret_cast<char*>(f + 24), 8), " PLD-END");
        EXPECT_EQ(f[8], c.b8);
        // The block number takes two bytes, low byte first, which is why the page number starts at
        // byte 11.
        EXPECT_EQ(readU16le(f + 9), c.block);
        EXPECT_EQ(f[11], c.pageInBlock);
        EXPECT_EQ(f[12], c.whole);
        for (int i = 13; i < 24; ++i)
            EXPECT_EQ(f[i], 0);
    }
}

// The first chip code alone sets size class and pages per block, while the block count is the sum
// of both chips. 0x73 with 0x76 gives 1024 + 4096 = 5120 blocks, and a second code of 0xFF adds
// nothing. An unknown first chip gets class 0 with 128 blocks of 8 pages.
TEST(Identify, ChipCodesGiveGeometry)
{
    struct Case {
        uint8_t c1, c2;
        uint8_t sizeClass, ppb;
        uint32_t total;
    } cases[] = {
        {0x73, 0xFF, 5, 32, 1024}, {0x75, 0x75, 6, 32, 4096}, {0x76, 0xFF, 7, 32, 4096},
        {0xA4, 0xFF, 1, 8, 128},   {0xE3, 0xE5, 3, 16, 1024}, {0xE6, 0xA4, 4, 16, 1152},
        {0xEA, 0xEA, 2, 8, 1024},  {0x12, 0xFF, 0, 8, 128},   {0x73, 0x76, 5, 32, 5120},
        {0x73, 0x12, 5, 32, 1152},   // an unknown second chip counts as the smallest
    };
    for (const auto& c : cases) {
        Geometry g = decodeIdentify(c.c1, c.c2);
        SCOPED_TRACE(int(c.c1));
        EXPECT_EQ(g.sizeClass, c.sizeClass);
        EXPECT_EQ(g.pagesPerBlock, c.ppb);
        EXPECT_EQ(g.totalBlocks(), c.total);
    }
}

TEST(Identify, ThroughTheEmulatedReader)
{
    Rig rig(0x75, 0x75);
    EXPECT_EQ(rig.core->pldIdentify(), 0);
    EXPECT_EQ(rig.state.geometry.totalBlocks(), 4096u);
    // 32 pages of 512 bytes each.
    EXPECT_EQ(rig.state.geometry.bytesPerBlock(), 16384u);
    EXPECT_EQ(rig.state.firmwareVersion, 0x0123);
}

// Runs the core against a list of prepared reads and a clock that is a plain counter, so a
// four-second time-out needs no real waiting. The core is declared last and is therefore destroyed
// before the transport and state it was given.
struct Scripted : ::testing::Test {
    int64_t clock = 0;
    ScriptedTransport t;
    ModuleState state;
    std::unique_ptr<PldCore> core;
    void SetUp() override
    {
        t.clock = &clock;
        // Sets 1024 blocks of 32 pages by hand, so the tests can address blocks and pages without
        // spending a scripted reply on an identify.
        state.geometry = decodeIdentify(0x73, 0xFF);
        Hooks h;
        h.nowMs = [this] { return clock; };
        core = std::make_unique<PldCore>(t, state, h);
    }
};

// The first reply's status byte decides the result, and a status outside the known set, such as
// 0x42, gives 151. The second argument of reply() must suit the command: 0x33 goes with erase,
// 0x44 with reads, 0x11 with writes and 0xCC with the reply after write data.
TEST_F(Scripted, CommandRepliesGiveResultCodes)
{
    struct Case {
        uint8_t status;
        int32_t result;
    } cases[] = {{0x55, 0}, {0xAA, 152}, {0xBB, 109}, {0xFF, 101}, {0x42, 151}};
    for (const auto& c : cases) {
        t.reads = {reply(c.status, 0x33)};
        EXPECT_EQ(core->pldEraseBlock(3), c.result) << int(c.status);
    }
}

// A write has two replies, one to the frame and one after the data. Here 0xAA and 0xBB both become
// 105, whereas in the first reply they stay apart as 152 and 109.
TEST_F(Scripted, SecondReplyAfterWriteDataGivesResultCodes)
{
    struct Case {
        uint8_t status;
        int32_t result;
    } cases[] = {{0x55, 0}, {0xAA, 105}, {0xBB, 105}, {0xFF, 101}, {0x01, 151}};
    std::vector<uint8_t> page(512, 0x11);
    for (const auto& c : cases) {
        t.reads = {reply(0x55, 0x11), reply(c.status, 0xCC)};
        t.writes.clear();
        EXPECT_EQ(core->pldWritePage(40, page.data()), c.result) << int(c.status);
        // One write for the frame and one for the whole page. Both have gone out even where the
        // second reply reports a failure.
        ASSERT_EQ(t.writes.size(), 2u);
        EXPECT_EQ(t.writes[1], page);
    }
}

TEST_F(Scripted, LateReplyOfAnotherCommandIsSkipped)
{
    std::vector<uint8_t> data(512, 0x5A);
    // An erase reply and an empty entry come before the read's own reply. Both must be passed over
    // without ending the command or being taken for data.
    t.reads = {reply(0x55, 0x33), {}, reply(0x55, 0x44), data};
    std::vector<uint8_t> buf(512);
    EXPECT_EQ(core->pldReadPages(0, 1, buf.data()), 0);
    EXPECT_EQ(buf, data);
}

TEST_F(Scripted, StrayPacketInDataPhaseIsSkipped)
{
    std::vector<uint8_t> data(16384, 0x3C);
    // The 8-byte packet sits between the accepting reply and the block. Were it taken as data, the
    // buffer would begin with 0x55 bytes.
    t.reads = {reply(0x55, 0x44), std::vector<uint8_t>(8, 0x55), data};
    std::vector<uint8_t> buf(16384);
    EXPECT_EQ(core->pldReadBlock(2, buf.data()), 0);
    EXPECT_EQ(buf, data);
}

// Unlike the 8-byte stray packet above, a 100-byte packet where 512 are due is not skipped but
// ends the read.
TEST_F(Scripted, DataOfWrongLengthIs151)
{
    t.reads = {reply(0x55, 0x44), std::vector<uint8_t>(100, 0)};
    std::vector<uint8_t> buf(512);
    EXPECT_EQ(core->pldReadPages(0, 1, buf.data()), 151);
}

// The code tells which wait ran out: 155 for the first reply, 156 for the data of a read, 157 for
// the reply after write data. Each script stops just before the packet in question.
TEST_F(Scripted, TimeOutsAfterFourSeconds)
{
    std::vector<uint8_t> buf(16384);
    t.reads = {};
    EXPECT_EQ(core->pldEraseBlock(1), 155);
    EXPECT_GE(clock, 4000);

    clock = 0;
    t.reads = {reply(0x55, 0x44)};
    EXPECT_EQ(core->pldReadBlock(1, buf.data()), 156);

    clock = 0;
    t.reads = {reply(0x55, 0x11)};
    EXPECT_EQ(core->pldWriteBlock(1, buf.data()), 157);
}

// This read reports failure instead of an empty result, yet uses up the full wait it was given.
// Once the time is spent, the result must be 155 and not a read error.
TEST_F(Scripted, FailedReadAfterTheBudgetIsStillATimeOut)
{
    struct Slow : ScriptedTransport {
        bool read(uint8_t*, size_t, size_t& got, int ms) override
        {
            got = 0;
            *clock += ms;
            return false;
        }
    } slow;
    slow.clock = &clock;
    PldCore c(slow, state, Hooks{.pumpMessages = {}, .nowMs = [this] { return clock; }, .progress = {}});
    EXPECT_EQ(c.pldEraseBlock(1), 155);
}

// The pipes open on demand at a command and stay open until pldDisconnect; the next command then
// opens them again without a separate connect call.
TEST_F(Scripted, EachOperationConnectsAfresh)
{
    t.reads = {reply(0x55, 0x33), reply(0x55, 0x33)};
    EXPECT_EQ(core->pldEraseBlock(1), 0);
    EXPECT_EQ(core->pldEraseBlock(2), 0);
    EXPECT_EQ(t.opens, 1);   // later commands reuse the open pipes
    core->pldDisconnect();
    t.reads = {reply(0x55, 0x33)};
    EXPECT_EQ(core->pldEraseBlock(3), 0);
    EXPECT_EQ(t.opens, 2);
}

// Two resend requests are answered by the third frame, which succeeds. With three requests the
// third frame is refused as well, and the core gives up instead of sending a fourth.
TEST(Resend, TwiceSucceedsThreeTimesGives151)
{
    Rig rig;
    rig.emu->faults.resendRequests = 2;
    EXPECT_EQ(rig.core->pldIdentify(), 0);
    rig.emu->faults.resendRequests = 3;
    EXPECT_EQ(rig.core->pldIdentify(), 151);
    // The log is not cleared between the two calls, so it holds the frames of both.
    EXPECT_EQ(rig.emu->log.size(), 3u + 3u);   // each frame sent at most three times
}

// The three calls share one connection, so a packet left over from one command would meet the
// next. They cover a command without a data phase, a block read and a page read.
TEST(Emulated, LateRepliesAndStrayPacketsAreSkipped)
{
    Rig rig;
    rig.emu->faults.lateReplies = 3;
    rig.emu->faults.strayPackets = 2;
    std::vector<uint8_t> block(16384);
    EXPECT_EQ(rig.core->pldIdentify(), 0);
    EXPECT_EQ(rig.core->pldReadBlock(1, block.data()), 0);
    EXPECT_EQ(rig.core->pldReadPages(0, 1, block.data()), 0);
}

TEST(Emulated, WithheldReplyTimesOut)
{
    Rig rig;
    rig.emu->faults.withholdReplyAt = 1;
    EXPECT_EQ(rig.core->pldIdentify(), 155);
    EXPECT_GE(rig.clock, 4000);
}

// Each failure has its own code: 112 for no device, 100 for a failed open, 101 for no card. The
// same core must recover as soon as the cause is gone, with no reset in between.
TEST(Emulated, NoDeviceNoOpenNoCard)
{
    Rig rig;
    rig.emu->faults.deviceAbsent = true;
    EXPECT_EQ(rig.core->pldIdentify(), 112);
    rig.emu->faults.deviceAbsent = false;
    rig.emu->faults.openFails = true;
    EXPECT_EQ(rig.core->pldIdentify(), 100);
    rig.emu->faults.openFails = false;
    EXPECT_EQ(rig.core->pldIdentify(), 0);
    // A file that is already open survives a rename, so the connection is closed first; the next
    // identify then has to find the image by its path.
    rig.core->pldDisconnect();
    std::filesystem::rename(rig.image, rig.image + ".out");
    EXPECT_EQ(rig.core->pldIdentify(), 101);   // card pulled: the file is gone
    std::filesystem::rename(rig.image + ".out", rig.image);
    EXPECT_EQ(rig.core->pldIdentify(), 0);
}

TEST(Emulated, DamagedImageCountsAsNoCard)
{
    Rig rig;
    {
        // Mode r+b overwrites the first eight bytes and keeps the rest, so the file still exists
        // at full length but its start is wrong.
        FILE* f = std::fopen(rig.image.c_str(), "r+b");
        std::fputs("garbage!", f);
        std::fclose(f);
    }
    EXPECT_EQ(rig.core->pldIdentify(), 101);
    // The result code is the same as for a missing card, so the emulator's error text is what
    // tells the two apart.
    EXPECT_FALSE(rig.emu->imageError().empty());
}

// A program started while a connection holds the image gets a copy of its
// file until it runs (or for good, where it never does): the connection's
// close still frees the image for the next one.
TEST(Emulated, ClosedConnectionFreesTheImageThatAChildStillHasOpen)
{
    Rig rig;
    ASSERT_EQ(rig.core->pldIdentify(), 0);
    // The pipe keeps the child alive: it blocks in read until the parent closes the write end. The
    // child must first close its own copy of that end, or it would never see end of file.
    int hold[2];
    ASSERT_EQ(::pipe(hold), 0);
    // The fork has to follow the identify, so that the child inherits the image while it is open.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(hold[1]);
        char c;
        while (::read(hold[0], &c, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(hold[0]);
    rig.core->pldDisconnect();
    EXPECT_EQ(rig.core->pldIdentify(), 0);
    rig.core->pldDisconnect();
    // A second emulator on the same path shows that the image is free for others too, not just for
    // the one that held it.
    EmulatedPld740 other(rig.image);
    ModuleState otherState;
    PldCore otherCore(other, otherState);
    EXPECT_EQ(otherCore.pldIdentify(), 0);
    otherCore.pldDisconnect();
    ::close(hold[1]);
    // The write end must be closed before this wait, otherwise parent and child would wait for
    // each other.
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
}

// A program only clears bits, whether the page is new to the block, written
// before, or written before the image was last opened.
TEST(Emulated, ProgramOnlyClearsBits)
{
    Rig rig;
    const uint32_t P = kPageSize;
    auto page = [&](uint8_t seed) { return pattern(P, seed); };
    // Gives the expected result of programming b over a: a bit stays 1 only where both have it.
    // The first argument is a copy, so the caller's data is unchanged.
    auto both = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            a[i] &= b[i];
        return a;
    };
    CardImage img;
    ASSERT_TRUE(img.open(rig.image));
    const uint32_t B = img.bytesPerBlock();
    // The second argument is a byte offset within the block, so 3 * P is page 3. Programming it
    // twice must leave the AND of both patterns.
    ASSERT_TRUE(img.program(5, 3 * P, page(1).data(), P));
    ASSERT_TRUE(img.program(5, 3 * P, page(2).data(), P));
    ASSERT_TRUE(img.program(5, 5 * P, page(3).data(), P));
    // After the reopen, page 5's earlier contents can only come from the file. Page 6 is then new
    // to a block that already holds data.
    img.close();
    ASSERT_TRUE(img.open(rig.image));
    ASSERT_TRUE(img.program(5, 5 * P, page(4).data(), P));
    ASSERT_TRUE(img.program(5, 6 * P, page(5).data(), P));
    // Pages never programmed read as 0xFF, so the expected block starts out that way.
    std::vector<uint8_t> expected(B, 0xFF);
    // Takes a page index, not a byte offset.
    auto put = [&](uint32_t at, const std::vector<uint8_t>& v) { std::copy(v.begin(), v.end(), expected.begin() + at * P); };
    put(3, both(page(1), page(2)));
    put(5, both(page(3), page(4)));
    put(6, page(5));
    std::vector<uint8_t> got(B);
    ASSERT_TRUE(img.read(5, 0, got.data(), B));
    EXPECT_EQ(got, expected);

    // A whole block over a written one; an erased block takes the data as it is.
    ASSERT_TRUE(img.program(5, 0, pattern(B, 6).data(), B));
    ASSERT_TRUE(img.read(5, 0, got.data(), B));
    // Pages that were still 0xFF become plain pattern 6, since 0xFF AND x is x; pages 3, 5 and 6
    // keep the zeros they already had.
    EXPECT_EQ(got, both(expected, pattern(B, 6)));
    ASSERT_TRUE(img.erase(5));
    ASSERT_TRUE(img.program(5, 0, pattern(B, 7).data(), B));
    ASSERT_TRUE(img.read(5, 0, got.data(), B));
    EXPECT_EQ(got, pattern(B, 7));
}

// Where a block's data lies in the image depends on what the image holds,
// not on when it was opened; and an image is seen as another writer left
// it between two opens, though this process opened it just before.
TEST(Emulated, ImageLayoutIsTheSameWhereverItWasReopened)
{
    struct Step {
        bool erase;
        uint32_t block;
    };
    // Three blocks are written, two of them erased, and two new ones written, so the last two
    // steps must choose a place while erased blocks have left room.
    const Step steps[] = {{false, 10}, {false, 11}, {false, 12}, {true, 10}, {true, 11}, {false, 13}, {false, 14}};
    // Each run starts from its own fresh image and returns the file's bytes, read after the close
    // so that the comparison covers everything written.
    auto run = [&](bool reopenEachStep) {
        Rig rig;
        CardImage img;
        EXPECT_TRUE(img.open(rig.image));
        const uint32_t B = img.bytesPerBlock();
        for (const Step& s : steps) {
            if (reopenEachStep) {
                img.close();
                EXPECT_TRUE(img.open(rig.image));
            }
            EXPECT_TRUE(s.erase ? img.erase(s.block) : img.program(s.block, 0, pattern(B, uint8_t(s.block)).data(), B));
        }
        img.close();
        return readFile(rig.image);
    };
    EXPECT_TRUE(run(false) == run(true));

    Rig rig;
    CardImage img;
    ASSERT_TRUE(img.open(rig.image));
    const uint32_t B = img.bytesPerBlock();
    ASSERT_TRUE(img.program(7, 0, pattern(B, 7).data(), B));
    img.close();
    {
        // Another program erases block 7: its table entry goes to 0.
        std::FILE* f = std::fopen(rig.image.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        const uint8_t zero[4] = {};
        // The table starts at byte 64 with four bytes per block, so block 7's entry is at byte 92.
        std::fseek(f, 64 + 4 * 7, SEEK_SET);
        std::fwrite(zero, 1, 4, f);
        std::fclose(f);
    }
    ASSERT_TRUE(img.open(rig.image));
    // An answer remembered from the first open would still show block 7 as written.
    EXPECT_TRUE(img.isErased(7));
    // Writing another block now checks that storage is also handed out from the changed table, and
    // that block 8 reads back intact.
    ASSERT_TRUE(img.program(8, 0, pattern(B, 8).data(), B));
    std::vector<uint8_t> got(B);
    ASSERT_TRUE(img.read(8, 0, got.data(), B));
    EXPECT_EQ(got, pattern(B, 8));
}

// An id is two fields of four hex digits, in either case, joined by a colon; another separator, a
// short field or a null pointer is refused.
TEST(Environment, ChoosesTheReader)
{
    uint16_t v = 0, p = 0;
    EXPECT_TRUE(parseUsbId("0a1B:ff00", v, p));
    EXPECT_EQ(v, 0x0A1B);
    EXPECT_EQ(p, 0xFF00);
    EXPECT_FALSE(parseUsbId("0a1b-ff00", v, p));
    EXPECT_FALSE(parseUsbId("0a1b:ff0", v, p));
    EXPECT_FALSE(parseUsbId(nullptr, v, p));

    ::unsetenv("PLD740_CARD_IMAGE");
    ::unsetenv("PLD740_USB_ID");
    ModuleState s;
    // With neither variable set there is still a transport to use, and it behaves like a reader
    // that is not plugged in.
    auto none = makeTransportFromEnvironment();
    PldCore core(*none, s);
    EXPECT_EQ(core.pldIdentify(), 112);

    Rig rig;
    ::setenv("PLD740_CARD_IMAGE", rig.image.c_str(), 1);
    // The variable is removed right after this call, yet the identify below succeeds, so the image
    // path is taken when the transport is made.
    auto emu = makeTransportFromEnvironment();
    ::unsetenv("PLD740_CARD_IMAGE");
    PldCore core2(*emu, s);
    EXPECT_EQ(core2.pldIdentify(), 0);
    EXPECT_EQ(s.geometry.totalBlocks(), 1024u);
}
