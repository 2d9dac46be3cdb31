// The libusb backend against the emulated reader at the usbdevfs interface:
// the exchange, card operations and power cuts give what the emulated
// transport gives, and the faults of a real reader and bus reach the user as
// their result codes.
#include "tests/TestRig.h"
#include "tests/usb/UsbReaderBed.h"
#include "core/UsbTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace pld;
using namespace pldtest;

namespace {

// Runs the libusb transport against an emulated reader on a mock USB bus. The path tests send the
// same steps through the emulator directly and through libusb, starting from identical images,
// then compare result codes and final images. The fault tests set up a bus or device fault, check
// the code an operation returns, and mostly go on to show that a later operation works. The tool
// tests run the command-line program on the same bed from child shells. Cases in a table share one
// bed, so the bus is reset between them.
#define SKIP_WITHOUT_UMOCKDEV()                                                                    \
    if (!usbTestEnvironment().empty()) {                                                           \
        GTEST_SKIP() << usbTestEnvironment();                                                      \
    }

// A card behind the bed, with a core on the libusb backend beside the
// emulator's own core (rig.core).
struct UsbRig {
    // The order of the members matters: the bed is built on rig.emu, and the core on usb and
    // state. Destruction runs in reverse, so each goes before what it was built on.
    Rig rig;
    UsbReaderBed bed{*rig.emu};
    UsbTransport usb{kBedVendor, kBedProduct};
    ModuleState state;
    std::unique_ptr<PldCore> core;

    // Fault tests pass a budget of 300 or 500 ms so that a reply that never comes costs little
    // time.
    explicit UsbRig(int32_t budgetMs = 4000)
    {
        Hooks hooks;
        hooks.replyBudgetMs = budgetMs;
        core = std::make_unique<PldCore>(usb, state, hooks);
    }
    // The body of the destructor runs before any member is destroyed, so the transport and the bed
    // are still there to close the connection.
    ~UsbRig() { core->pldDisconnect(); }
};

using Clock = std::chrono::steady_clock;
int64_t msSince(Clock::time_point t0)
{
    // The cast drops fractions, so 499.9 ms counts as 499 and can't pass a check for at least 500.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// Runs `op` and waits for it at most `bound`: a generous limit, far above
// what the operation needs, that only a transfer without an end exceeds.
// Such a transfer is a fault; unplugging the reader ends it.
int32_t within(UsbReaderBed& bed, std::chrono::milliseconds bound, const std::function<int32_t()>& op)
{
    // launch::async forces a thread of its own. A deferred task would make wait_for return at once
    // without a timeout, and get would then run the operation here with no bound.
    auto result = std::async(std::launch::async, op);
    if (result.wait_for(bound) == std::future_status::timeout) {
        ADD_FAILURE() << "still waiting after " << bound.count() << " ms";
        bed.unplug();
        // Waits for the operation to end before the reader comes back, so the caller gets its real
        // result and the next step finds a reader present.
        const int32_t r = result.get();
        bed.replug();
        return r;
    }
    return result.get();
}

void copyImage(const std::string& from, const std::string& to)
{
    // The target image already exists, and copy_file fails on an existing file without this
    // option.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// A sequence of card commands run once through each path.
using Steps = std::function<std::vector<int32_t>(PldCore&, Rig&)>;

// Runs `steps` through the emulated transport and through libusb from the
// same card, and expects the same results and the same card afterwards.
void expectSamePaths(UsbRig& u, Rig& direct, const Steps& steps)
{
    // The direct card is the starting point for both runs; whatever the card behind the bus held
    // is overwritten.
    copyImage(direct.image, u.rig.image);
    // Each run gets its own Rig, so file names and emulator faults used inside the steps apply to
    // the reader that run is using. Over USB that is the emulator behind the bed.
    std::vector<int32_t> viaEmulator = steps(*direct.core, direct);
    direct.core->pldDisconnect();
    std::vector<int32_t> viaUsb = steps(*u.core, u.rig);
    u.core->pldDisconnect();
    EXPECT_EQ(viaUsb, viaEmulator);
    EXPECT_EQ(readFile(u.rig.image), readFile(direct.image)) << "the two cards differ";
}

} // namespace

// --- the exchange ------------------------------------------------------------

TEST(UsbPath, IdentifyPagesAndBlocksAsTheEmulatedTransport)
{
    // A macro and not a function, because GTEST_SKIP returns from the function it stands in.
    // Inside a helper it would leave only the helper, and the test would carry on.
    SKIP_WITHOUT_UMOCKDEV();
    UsbRig u;
    Rig direct;
    ASSERT_EQ(u.core->pldIdentify(), 0);
    EXPECT_EQ(u.state.geometry.totalBlocks(), 1024u);
    EXPECT_EQ(u.state.geometry.bytesPerBlock(), 16384u);
    EXPECT_EQ(u.state.firmwareVersion, 0x0123);

    // Only agreement between the two paths is asserted; the codes noted beside the steps are there
    // for the reader.
    expectSamePaths(u, direct, [](PldCore& core, Rig&) {
        std::vector<int32_t> r;
        std::vector<uint8_t> block = pattern(16384, 7), page = pattern(512, 9), back(16384);
        r.push_back(core.pldIdentify());
        r.push_back(core.pldEraseBlock(9));
        r.push_back(core.pldWriteBlock(9, block.data()));
        r.push_back(core.pldReadBlock(9, back.data()));
        r.push_back(back == block);
        // Pages are numbered through the whole card, 32 pages of 512 bytes to a block of 16384, so
        // this is page 323, the fourth page of block 10.
        r.push_back(core.pldWritePage(10 * 32 + 3, page.data()));
        r.push_back(core.pldReadPages(10 * 32 + 3, 1, back.data()));
        r.push_back(std::equal(page.begin(), page.end(), back.begin()));
        r.push_back(core.pldReadPages(10 * 32, 4, back.data()));   // erased pages
        r.push_back(core.pldEraseBlock(4096));                     // beyond the card: 152
        r.push_back(core.pldWriteBlock(9, block.data()));          // not erased: 105
        return r;
    });
}

TEST(UsbPath, ReaderRepliesTheProtocolSkipsOrRefuses)
{
    SKIP_WITHOUT_UMOCKDEV();
    UsbRig u;
    Rig direct;
    // Late replies, stray packets and resend requests come from the reader;
    // over the bus they must be handled as the emulated path handles them.
    expectSamePaths(u, direct, [](PldCore& core, Rig& rig) {
        std::vector<int32_t> r;
        std::vector<uint8_t> block(16384);
        rig.emu->faults.lateReplies = 3;
        rig.emu->faults.strayPackets = 2;
        r.push_back(core.pldIdentify());
        r.push_back(core.pldReadBlock(1, block.data()));
        r.push_back(core.pldReadPages(0, 1, block.data()));
        rig.emu->faults.resendRequests = 2;
        r.push_back(core.pldIdentify());
        rig.emu->faults.resendRequests = 3;
        r.push_back(core.pldIdentify());   // 151
        // Ends the session that ran into the resend requests, so the missing card is met by a
        // fresh one.
        core.pldDisconnect();
        rig.emu->faults.noCard = true;
        r.push_back(core.pldIdentify());   // 101
        rig.emu->faults.noCard = false;
        rig.emu->faults.eraseFails = {12};
        r.push_back(core.pldEraseBlock(12));   // 109
        rig.emu->faults.eraseFails.clear();
        return r;
    });
}

// --- card operations ---------------------------------------------------------

TEST(UsbPath, FormatMessagesAndCardDataAsTheEmulatedTransport)
{
    SKIP_WITHOUT_UMOCKDEV();
    UsbRig u;
    // Only the direct card is created with block 17 bad. The card behind the bus gets it when
    // expectSamePaths copies the image over.
    Rig direct(0x73, 0xFF, {17});
    // The sound is 49856 bytes long, three times 16384 plus 704, so it isn't a whole number of
    // blocks.
    writeFile(direct.path("in.wav"), wavOf(pattern(3 * 16384 + 704, 4)));
    writeFile(u.rig.path("in.wav"), wavOf(pattern(3 * 16384 + 704, 4)));
    expectSamePaths(u, direct, [](PldCore& core, Rig& rig) {
        std::vector<int32_t> r;
        r.push_back(core.pldCheckCard());   // blank: 111
        r.push_back(core.pldFormat());
        r.push_back(core.pldCheckCard());
        r.push_back(core.pldWriteMessage(12, rig.path("in.wav")));
        r.push_back(core.pldReadMessage(12, rig.path("out.wav")));
        r.push_back(readFile(rig.path("out.wav")) == readFile(rig.path("in.wav")));
        r.push_back(core.pldReadCardData(rig.path("card.pld")));
        CardBlockFlags all;
        all.fill(1);
        r.push_back(core.pldWriteCardData(rig.path("card.pld"), all, true));
        r.push_back(core.pldEraseMessage(12));
        r.push_back(core.pldCheckCard());
        return r;
    });
}

TEST(UsbPath, PowerCutsLeaveWhatTheEmulatedTransportLeaves)
{
    SKIP_WITHOUT_UMOCKDEV();
    UsbRig u;
    Rig direct;
    ASSERT_EQ(direct.core->pldFormat(), 0);
    writeFile(direct.path("old.wav"), wavOf(pattern(2 * 16384 + 96, 1)));
    ASSERT_EQ(direct.core->pldWriteMessage(10, direct.path("old.wav")), 0);
    direct.core->pldDisconnect();
    // Each cut changes direct.image, so the card with the old message is kept aside and copied
    // back before every cut point.
    const std::string base = direct.path("base.img");
    copyImage(direct.image, base);
    const std::vector<uint8_t> wav = wavOf(pattern(16384 + 48, 3));
    writeFile(direct.path("new.wav"), wav);
    writeFile(u.rig.path("new.wav"), wav);

    // One undisturbed write counts the commands it takes, and the cut points are chosen from that
    // total.
    direct.emu->resetCounters();
    ASSERT_EQ(direct.core->pldWriteMessage(10, direct.path("new.wav")), 0);
    const long total = direct.emu->commands();
    // More than 6 commands keep the five cut points apart: a total of 7 gives 0, 1, 3, 5 and 6.
    ASSERT_GT(total, 6);
    // A sample of the sweep's cut points: the first, the middle and the last.
    for (long k : {0L, 1L, total / 2, total - 2, total - 1}) {
        SCOPED_TRACE("cut after command " + std::to_string(k) + " of " + std::to_string(total));
        copyImage(base, direct.image);
        expectSamePaths(u, direct, [k](PldCore& core, Rig& rig) {
            std::vector<int32_t> r;
            // The count starts again here, so that k is measured from the first command of this
            // write.
            rig.emu->resetCounters();
            rig.emu->faults.powerCutAfter = k;
            r.push_back(core.pldWriteMessage(10, rig.path("new.wav")));
            // -1 turns the cut off, so the check and the repair run on a reader with power.
            rig.emu->faults.powerCutAfter = -1;
            int32_t v = core.pldCheckCard();
            r.push_back(v);
            // The repair adds a result only when it is needed, so the two result lists differ in
            // length if just one path left a broken card.
            if (v == kMessagesBroken)
                r.push_back(core.pldRepair(v));
            r.push_back(core.pldCheckCard());
            r.push_back(core.pldReadMessage(10, rig.path("back.wav")));
            return r;
        });
        EXPECT_EQ(u.core->pldCheckCard(), 0);
        const auto back = readFile(u.rig.path("back.wav"));
        // Two paths that agree could still both leave a mixture. The message must be the whole old
        // one or the whole new one, and the two differ in length and pattern.
        EXPECT_TRUE(back == wav || back == readFile(direct.path("old.wav")));
    }
}

// --- faults of a real reader and bus -----------------------------------------

TEST(UsbFaults, NoDeviceWithTheConfiguredIdIs112)
{
    SKIP_WITHOUT_UMOCKDEV();
    UsbRig u;
    // A product id one above the bed's, so that the bus has a reader but not the one this
    // transport asks for.
    UsbTransport other(kBedVendor, kBedProduct + 1);
    ModuleState s;
    PldCore core(other, s);
    EXPECT_EQ(core.pldIdentify(), kNoDriver);
    EXPECT_EQ(pldErrorMessage(kNoDriver), "ドライバーがインストールさせていません。");

    u.bed.unplug();
    EXPECT_EQ(u.core->pldIdentify(), kNoDriver);
    u.bed.replug();
    // The same core and transport recover once the reader is back; nothing has to be built anew.
    EXPECT_EQ(u.core->pldIdentify(), 0);
}

namespace {
// Runs `f` on a thread that has given up the capabilities that let root
// open any file, so the device node's mode applies as it does to a user.
template <class F> void asUser(F f)
{
    // Linux keeps capabilities per thread, and the raw system calls with pid 0 change only the
    // calling one. The rest of the test process keeps its rights.
    std::thread t([&] {
        __user_cap_header_struct hdr{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        ::syscall(SYS_capget, &hdr, data);
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            // Version 3 spreads the capabilities over two 32-bit words, which is why data has two
            // entries. CAP_DAC_OVERRIDE is number 1, so it is bit 1 of word 0.
            data[cap / 32].effective &= ~(1u << (cap % 32));
        }
        ::syscall(SYS_capset, &hdr, data);
        f();
    });
    // Joining here lets f capture the caller's locals by reference and makes its results visible
    // when asUser returns.
    t.join();
}
} // namespace

TEST(UsbFaults, PresentButNotOpenableIs100NotAMissingDriver)
{
    SKIP_WITHOUT_UMOCKDEV();
    UsbRig u;
    u.bed.denyAccess(true);
    int32_t r = -1;
    asUser([&] { r = u.core->pldIdentify(); });
    EXPECT_EQ(r, kNoResponse);
    EXPECT_EQ(pldErrorMessage(r), "ＵＳＢからの応答がありません。(ﾘﾝｸ名取得ｴﾗｰ,ﾄﾞﾗｲﾊﾞｵｰﾌﾟﾝｴﾗｰ,ﾄﾞﾗｲﾊﾞｸﾛｰｽﾞｴﾗｰ)");
    // Code 100 covers several causes, so problem() has to name the real one. It must be empty
    // again after the next successful open.
    EXPECT_EQ(u.usb.problem(), "no permission to open the reader's device node /dev/bus/usb/001/002");
    u.bed.denyAccess(false);
    asUser([&] { r = u.core->pldIdentify(); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(u.usb.problem(), "");
}

TEST(UsbFaults, UnpluggedInTheMiddleOfABlockWrite)
{
    SKIP_WITHOUT_UMOCKDEV();
    UsbRig u;
    ASSERT_EQ(u.core->pldFormat(), 0);
    const auto oldWav = wavOf(pattern(2 * 16384 + 96, 1));
    const auto newWav = wavOf(pattern(3 * 16384 + 16, 5));
    writeFile(u.rig.path("old.wav"), oldWav);
    writeFile(u.rig.path("new.wav"), newWav);
    ASSERT_EQ(u.core->pldWriteMessage(20, u.rig.path("old.wav")), 0);

    // Pulled while the second block of the new message is on the wire.
    u.bed.resetBus();
    // Commands are counted from here, and the fault is set after both resets, so that it applies
    // to the new message and not to the earlier writes.
    u.rig.emu->resetCounters();
    u.bed.faults().unplugAtBlockData = 2;
    const int32_t r = u.core->pldWriteMessage(20, u.rig.path("new.wav"));
    EXPECT_EQ(r, kUsbWriteFailed);
    EXPECT_EQ(pldErrorMessage(r), "(ｺﾏﾝﾄﾞWrite異常終了,ｺﾏﾝﾄﾞWrite ﾃﾞｰﾀ数不一致ｴﾗｰ,ﾃﾞｰﾀWrite 異常終了)");
    u.bed.unplug();
    EXPECT_EQ(u.core->pldCheckCard(), kNoDriver);

    u.bed.replug();
    int32_t v = u.core->pldCheckCard();
    // Depending on how far the write got, the card may or may not need a repair. Either way it
    // must check clean afterwards.
    if (v == kMessagesBroken) {
        EXPECT_EQ(u.core->pldRepair(v), 0);
    }
    EXPECT_EQ(u.core->pldCheckCard(), 0);
    ASSERT_EQ(u.core->pldReadMessage(20, u.rig.path("back.wav")), 0);
    const auto back = readFile(u.rig.path("back.wav"));
    EXPECT_TRUE(back == oldWav || back == newWav);
    // The free, bad and per-channel counts in the header must match its block map, so the broken
    // write has left no block miscounted.
    EXPECT_TRUE(headerAddsUp(cardHeader(u.rig)));
}

TEST(UsbFaults, RepliesThatNeverComeTimeOutAfterTheBudget)
{
    SKIP_WITHOUT_UMOCKDEV();
    constexpr int32_t kBudget = 500;
    UsbRig u(kBudget);
    std::vector<uint8_t> block(16384, 0x11);
    // IN packets are counted from the bus reset. An identify has its reply as packet 1. A block
    // read gets a reply and then the data, a block write gets one reply before and one after its
    // data, so 2 means the later packet in both. Each wait has its own code.
    struct Case {
        const char* what;
        long swallow;   // IN packet that never arrives
        std::function<int32_t()> run;
        int32_t code;
        const char* text;
    } cases[] = {
        {"identify reply", 1, [&] { return u.core->pldIdentify(); }, kReplyTimeout,
         "(ｺﾏﾝﾄﾞ応答Read TimeUp異常終了)"},
        {"block read data", 2, [&] { return u.core->pldReadBlock(3, block.data()); }, kDataTimeout,
         "(ﾃﾞｰﾀRead TimeUp異常終了)"},
        {"reply after write data", 2, [&] { return u.core->pldWriteBlock(3, block.data()); },
         kWriteReplyTimeout, "(Write後応答Read TimeUp異常終了)"},
    };
    // Learns the geometry before the counting starts, so each block case opens with its own
    // command and the packet numbers hold.
    ASSERT_EQ(u.core->pldIdentify(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        u.core->pldDisconnect();
        u.bed.resetBus();
        u.bed.faults().swallowIn = {c.swallow};
        auto t0 = Clock::now();
        // The bound is six budgets, 3000 ms. It only catches a wait without an end; the check
        // below makes sure the core didn't give up early either.
        int32_t r = within(u.bed, std::chrono::milliseconds(6 * kBudget), c.run);
        EXPECT_GE(msSince(t0), kBudget) << "timed out before the budget";
        EXPECT_EQ(r, c.code);
        EXPECT_EQ(pldErrorMessage(r), c.text);
        u.core->pldDisconnect();
        // Drops the fault just used before trying the reader again.
        u.bed.resetBus();
        EXPECT_EQ(u.core->pldIdentify(), 0) << "the next operation works";
    }
}

TEST(UsbFaults, ReplyThatNeverComesAtTheRealBudget)
{
    SKIP_WITHOUT_UMOCKDEV();
    UsbRig u;
    u.bed.faults().swallowIn = {1};
    auto t0 = Clock::now();
    // The default budget of 4000 ms applies here, so 20 seconds leave ample room for a slow
    // machine.
    EXPECT_EQ(within(u.bed, std::chrono::seconds(20), [&] { return u.core->pldIdentify(); }), kReplyTimeout);
    EXPECT_GE(msSince(t0), 4000);
}

TEST(UsbFaults, ShortOversizedAndStalledTransfers)
{
    SKIP_WITHOUT_UMOCKDEV();
    constexpr int32_t kBudget = 300;
    UsbRig u(kBudget);
    std::vector<uint8_t> block(16384, 0x22);
    ASSERT_EQ(u.core->pldIdentify(), 0);
    // Number 1 is the command frame or its reply, number 2 the block data. Incomplete packets are
    // judged by their place: 5 bytes of a reply are passed over until the budget ends in a reply
    // time-out, while 1000 bytes of block data are a failed read.
    struct Case {
        const char* what;
        std::function<void(BusFaults&)> inject;
        std::function<int32_t()> run;
        int32_t code;
    } cases[] = {
        // A reply cut short is no reply: the exchange waits for one.
        {"short reply", [](BusFaults& f) { f.shortInAt = 1, f.shortInBytes = 5; },
         [&] { return u.core->pldIdentify(); }, kReplyTimeout},
        {"short block data", [](BusFaults& f) { f.shortInAt = 2, f.shortInBytes = 1000; },
         [&] { return u.core->pldReadBlock(3, block.data()); }, kUsbReadFailed},
        {"oversized reply", [](BusFaults& f) { f.oversizeInAt = 1; },
         [&] { return u.core->pldIdentify(); }, kUsbReadFailed},
        {"oversized block data", [](BusFaults& f) { f.oversizeInAt = 2; },
         [&] { return u.core->pldReadBlock(3, block.data()); }, kUsbReadFailed},
        {"frame endpoint stalls", [](BusFaults& f) { f.stallOut = 1; },
         [&] { return u.core->pldIdentify(); }, kUsbWriteFailed},
        {"write data endpoint stalls", [](BusFaults& f) { f.stallOut = 2; },
         [&] { return u.core->pldWriteBlock(3, block.data()); }, kUsbWriteFailed},
        {"reply endpoint stalls", [](BusFaults& f) { f.stallIn = 1; },
         [&] { return u.core->pldIdentify(); }, kUsbReadFailed},
        {"data endpoint stalls", [](BusFaults& f) { f.stallIn = 2; },
         [&] { return u.core->pldReadBlock(3, block.data()); }, kUsbReadFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        u.core->pldDisconnect();
        u.bed.resetBus();
        // Armed after the reset, so the packet numbers count from the operation that runs next.
        c.inject(u.bed.faults());
        int32_t r = c.run();
        EXPECT_EQ(r, c.code);
        // Puts each fault's code and user message in the test log; nothing is checked here.
        std::printf("[ fault    ] %-28s %d %s\n", c.what, r, pldErrorMessage(r).c_str());
        u.core->pldDisconnect();
        u.bed.resetBus();
        // A stalled endpoint is cleared: the next operation goes through.
        EXPECT_EQ(u.core->pldIdentify(), 0) << "after " << c.what;
        // An identify moves no block data, so a block read is needed to show that the data
        // transfer works again as well.
        EXPECT_EQ(u.core->pldReadBlock(3, block.data()), 0) << "after " << c.what;
    }
}

TEST(UsbFaults, AWriteTheReaderNeverTakesFailsAtItsTimeOut)
{
    SKIP_WITHOUT_UMOCKDEV();
    UsbRig u(300);
    std::vector<uint8_t> block(16384, 0x33);
    ASSERT_EQ(u.core->pldIdentify(), 0);   // the geometry
    // Writing a block that isn't erased fails with 105, which would hide the fault this test is
    // after.
    ASSERT_EQ(u.core->pldEraseBlock(3), 0);
    u.core->pldDisconnect();
    u.bed.resetBus();
    u.bed.faults().stuckOut = 2;   // the block data
    // The write has to end by its own time-out. The 30 seconds only stop the test from hanging if
    // it doesn't.
    EXPECT_EQ(within(u.bed, std::chrono::seconds(30), [&] { return u.core->pldWriteBlock(3, block.data()); }),
              kUsbWriteFailed);
    u.core->pldDisconnect();
    u.bed.resetBus();
    EXPECT_EQ(u.core->pldIdentify(), 0);
}

// A reply the reader sends after the host gave up stays in the reader until
// read, as do a halted endpoint: the next operation must not take them for
// its own.
TEST(UsbFaults, ATimeOutCostsOneOperation)
{
    SKIP_WITHOUT_UMOCKDEV();
    UsbRig u(300);
    std::vector<uint8_t> block = pattern(16384, 8), back(16384);
    ASSERT_EQ(u.core->pldIdentify(), 0);   // the geometry
    ASSERT_EQ(u.core->pldEraseBlock(3), 0);
    // Block 3 gets known contents, which each case reads back at its end.
    ASSERT_EQ(u.core->pldWriteBlock(3, block.data()), 0);
    u.core->pldDisconnect();
    // The operation after the fault is of a kind that a leftover packet would spoil, such as an
    // identify that finds block data waiting. In the last case "failing" is expected to succeed,
    // because halted endpoints must be cleared before use. The top bit of an endpoint address
    // marks IN, so 0x82 is IN endpoint 2 and 0x01 is OUT endpoint 1.
    struct Case {
        const char* what;
        std::function<void()> inject;
        std::function<int32_t()> failing;   // the operation that meets the fault
        int32_t failed;
        std::function<int32_t()> next;      // an unrelated operation after it
        int32_t code;
    } cases[] = {
        {"block data after the time-out", [&] { u.bed.faults().lateIn = 2; },
         [&] { return u.core->pldReadBlock(3, back.data()); }, kDataTimeout,
         [&] { return u.core->pldIdentify(); }, kDone},
        {"erase reply after the time-out", [&] { u.bed.faults().lateIn = 1; },
         [&] { return u.core->pldEraseBlock(5); }, kReplyTimeout,
         [&] {
             // The late reply from erasing block 5 would report success. Block 12 is made to fail,
             // so only its own reply can give kEraseError.
             u.rig.emu->faults.eraseFails = {12};
             const int32_t r = u.core->pldEraseBlock(12);
             u.rig.emu->faults.eraseFails.clear();
             return r;
         },
         kEraseError},
        {"both endpoints halted between operations", [&] { u.bed.halt(0x01), u.bed.halt(0x82); },
         [&] { return u.core->pldReadBlock(3, back.data()); }, kDone,
         [&] { return u.core->pldIdentify(); }, kDone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The bus is reset only at the start of a case and not between the two operations, so the
        // second one meets whatever the fault left in the reader.
        u.bed.resetBus();
        c.inject();
        EXPECT_EQ(c.failing(), c.failed);
        u.core->pldDisconnect();
        EXPECT_EQ(c.next(), c.code);
        u.core->pldDisconnect();
        // Earlier reads may have left the right bytes in the buffer; zeroing it makes the
        // comparison prove this read.
        back.assign(back.size(), 0);
        EXPECT_EQ(u.core->pldReadBlock(3, back.data()), 0);
        EXPECT_EQ(back, block);
        u.core->pldDisconnect();
    }
}

TEST(UsbFaults, UnpluggedDuringAnyTransferAndBackAtANewAddress)
{
    SKIP_WITHOUT_UMOCKDEV();
    UsbRig u(300);
    std::vector<uint8_t> block = pattern(16384, 2), back(16384);
    ASSERT_EQ(u.core->pldIdentify(), 0);   // the geometry
    ASSERT_EQ(u.core->pldEraseBlock(3), 0);
    ASSERT_EQ(u.core->pldWriteBlock(3, block.data()), 0);
    // The write case needs an erased block of its own, so block 3 keeps the pattern that is read
    // back after each replug.
    ASSERT_EQ(u.core->pldEraseBlock(4), 0);
    u.core->pldDisconnect();
    struct Case {
        const char* what;
        std::function<void(BusFaults&)> inject;
        std::function<int32_t()> run;
        int32_t code;
    } cases[] = {
        // A reader gone is a failed transfer at once, not success and not
        // silence until the budget runs out.
        {"frame", [](BusFaults& f) { f.unplugAtOut = 1; }, [&] { return u.core->pldIdentify(); },
         kUsbWriteFailed},
        {"write data", [](BusFaults& f) { f.unplugAtOut = 2; },
         [&] { return u.core->pldWriteBlock(4, block.data()); }, kUsbWriteFailed},
        {"reply", [](BusFaults& f) { f.unplugAtIn = 1; }, [&] { return u.core->pldIdentify(); },
         kUsbReadFailed},
        {"read data", [](BusFaults& f) { f.unplugAtIn = 2; },
         [&] { return u.core->pldReadBlock(3, back.data()); }, kUsbReadFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        u.bed.resetBus();
        c.inject(u.bed.faults());
        EXPECT_EQ(within(u.bed, std::chrono::seconds(20), c.run), c.code);
        // Confirms that the fault really struck, and that the code didn't come from some other
        // failure.
        EXPECT_TRUE(u.bed.unplugged());
        u.core->pldDisconnect();
        u.bed.unplug();
        EXPECT_EQ(u.core->pldIdentify(), kNoDriver);
        const std::string node = u.bed.devNode();
        u.bed.replug(true);
        // The device node has a new name now, so the read below succeeds only if the transport
        // looks the reader up again instead of keeping the old path.
        EXPECT_NE(u.bed.devNode(), node);
        EXPECT_EQ(u.core->pldReadBlock(3, back.data()), 0);
        EXPECT_EQ(back, block);
        u.core->pldDisconnect();
    }
}

TEST(UsbFaults, AKernelDriverOnTheReaderIsDetachedForTheOperation)
{
    SKIP_WITHOUT_UMOCKDEV();
    UsbRig u;
    u.bed.bindKernelDriver(true);
    EXPECT_EQ(u.core->pldIdentify(), 0);
    EXPECT_EQ(u.usb.problem(), "");
    // The connection is still open at this point. The driver must stay away until pldDisconnect
    // and be bound again after it.
    EXPECT_FALSE(u.bed.kernelDriverBound());
    u.core->pldDisconnect();
    EXPECT_TRUE(u.bed.kernelDriverBound()) << "the driver is given back";
}

// --- pldtool as its users run it on the reader ---------------------------------

namespace {
// pldtool on the bed's reader, as a shell command.
std::string toolCommand(const std::string& args)
{
    // env removes any card image setting inherited from the test's environment and names the bed's
    // reader, so the tool goes to the USB reader.
    return std::string("env -u PLD740_CARD_IMAGE PLD740_USB_ID=") + kBedUsbId + " " + PLDTOOL_PATH + " "
           + args + " 2>&1";
}

std::string runShell(const std::string& cmd, int& rc)
{
    // A plain pipe: stdio's popen streams do not mix with umockdev's wrappers.
    std::string out;
    // If no pipe can be made, rc keeps the value the caller gave it, which is why callers start it
    // at -1.
    int fds[2];
    if (::pipe(fds) != 0)
        return out;
    // The child sends its output into the pipe and leaves with _exit(127) if the shell can't be
    // started, which skips the exit handlers copied from the test. The parent closes its own write
    // end; otherwise its read would never see the end of the output.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::string runTool(const std::string& prefix, const std::string& args, int& rc)
{
    // The prefix stands before env and so wraps the whole command. It must end in a space, as
    // "timeout 60 " does.
    return runShell(prefix + toolCommand(args), rc);
}

size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search moves on by one character, so overlapping matches count too: "aa" occurs twice in
    // "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
} // namespace

TEST(UsbTool, AReaderHeldByAnotherProgramIsBusy)
{
    SKIP_WITHOUT_UMOCKDEV();
    UsbRig u;
    ASSERT_EQ(u.core->pldFormat(), 0);
    u.core->pldDisconnect();
    const char* busy = "USB reader: the reader is in use by another program";

    // A bare transport with no core holds the reader, so merely opening it is enough to keep
    // others out.
    UsbTransport holder(kBedVendor, kBedProduct);
    ASSERT_TRUE(holder.discover());
    ASSERT_TRUE(holder.open());
    EXPECT_EQ(u.core->pldIdentify(), kNoResponse);
    EXPECT_EQ(u.usb.problem(), "the reader is in use by another program");
    int rc = -1;
    std::string out = runTool("timeout 60 ", "verify", rc);
    EXPECT_EQ(rc, 1) << out;
    EXPECT_NE(out.find("[100]"), std::string::npos) << out;
    EXPECT_NE(out.find(busy), std::string::npos) << out;
    holder.close();
    EXPECT_EQ(u.core->pldIdentify(), 0);
    u.core->pldDisconnect();

    // Three at once: each gets the card or is told the reader is busy;
    // none hangs (`timeout` ends it with 124) or meets another's replies.
    out = runShell("for i in 1 2 3; do (timeout 60 " + toolCommand("verify") + "; echo \"rc=$?\") & done; wait",
                   rc);
    // Each subshell prints its rc line after its tool has ended, so three lines mean that all
    // three came back.
    EXPECT_EQ(countOf(out, "rc="), 3u) << out;
    EXPECT_EQ(countOf(out, "rc=0") + countOf(out, "rc=1"), 3u) << out;
    // Under a loaded machine the test bed's enumeration can miss the reader
    // for a program started beside the others ([112]); what matters is that
    // no program waits forever or is handed another's replies.
    const char* missed = "verify: [112]";
    // The outcomes must add up to three: done, busy, or missed by the bed.
    EXPECT_EQ(countOf(out, "[0]") + countOf(out, busy) + countOf(out, missed), 3u) << out;
    // The open bracket in the search text makes it match every code from 150 to 159, among them
    // the protocol errors 151 and 152.
    EXPECT_EQ(countOf(out, "verify: [15"), 0u) << out;
    // Busy answers alone would satisfy the sums above, so at least one program must have got the
    // card.
    EXPECT_GE(countOf(out, "[0]"), 1u) << out;
}

TEST(UsbTool, SaysWhyAPresentReaderDoesNotOpen)
{
    SKIP_WITHOUT_UMOCKDEV();
    UsbRig u;
    // Formats through the emulator's own core, without the bus, and disconnects so that the tool
    // finds the reader free.
    ASSERT_EQ(u.rig.core->pldFormat(), 0);
    u.rig.core->pldDisconnect();
    int rc = -1;
    std::string out = runTool("", "verify", rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("[0]"), std::string::npos) << out;

    u.bed.denyAccess(true);
    // Root opens any node; without these capabilities the node's mode holds.
    const std::string asUser = ::geteuid() == 0
        ? "setpriv --bounding-set=-dac_override,-dac_read_search,-fowner "
        : "";
    // Taking capabilities out of the bounding set works across exec, so the tool started by
    // setpriv lacks them even when the tests run as root.
    out = runTool(asUser, "verify", rc);
    EXPECT_NE(rc, 0);
    EXPECT_NE(out.find("[100]"), std::string::npos) << out;
    EXPECT_NE(out.find("USB reader: no permission to open the reader's device node /dev/bus/usb/001/002"),
              std::string::npos)
        << out;
    // A reader that is there but can't be opened must not be reported as a missing driver.
    EXPECT_EQ(out.find("[112]"), std::string::npos) << out;
}
