// Power cut after every device command of every operation that writes:
// after the program's own repair the card verifies 0, every channel and
// every area holds its old or its new content, and no block is lost.
#include "tests/TestRig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <utility>

using namespace pld;
using namespace pldtest;

namespace {
using Items = std::map<std::string, std::vector<uint8_t>>;

constexpr uint8_t kSummedAreas[] = {kOwnerCC, kOwnerD0, kOwnerD1, kOwnerEE, kOwnerDC, kOwnerDD};

// Every channel (its counts and its stored bytes), every area and the
// version fields, read straight from the image.
Items snapshot(Rig& rig)
{
    auto h = cardHeader(rig);
    CardImage img;
    EXPECT_TRUE(img.open(rig.image));
    const uint32_t B = img.bytesPerBlock();
    Items items;
    for (int ch = 1; ch <= kChannels; ++ch) {
        std::vector<uint8_t> v(6);
        writeU16le(&v[0], hdrChannelBlocks(h.data(), ch));
        writeU32le(&v[2], hdrChannelLength(h.data(), ch));
        uint64_t want = uint64_t(hdrChannelLength(h.data(), ch)) * kLengthUnit;
        std::vector<uint8_t> block(B);
        for (uint32_t b = 1; b < hdrBlocks(h.data()) && want; ++b) {
            if (hdrMap(h.data())[b] != ch)
                continue;
            img.read(b, 0, block.data(), B);
            uint32_t take = uint32_t(std::min<uint64_t>(want, B));
            v.insert(v.end(), block.begin(), block.begin() + take);
            want -= take;
        }
        items["channel " + std::to_string(ch)] = v;
    }
    for (uint8_t owner : kSummedAreas) {
        uint8_t mapOwner;
        uint32_t offset, size;
        areaPlace(owner, mapOwner, offset, size);
        std::vector<uint8_t> v(size, 0xFF);
        uint32_t b = mappedBlock(h, owner);
        if (b == UINT32_MAX)
            v.assign(1, 0x00);   // missing
        else
            img.read(b, offset, v.data(), size);
        char name[16];
        std::snprintf(name, sizeof name, "area %02X", owner);
        items[name] = v;
    }
    items["versions"] = std::vector<uint8_t>(h.begin() + kOffCpuVer, h.begin() + kOffPcVer + 3);
    return items;
}

// Free, used and bad blocks add up, the system areas appear once each,
// every free block is erased and no block turned bad.
void expectNoBlockLost(Rig& rig, uint32_t badBefore)
{
    auto h = cardHeader(rig);
    EXPECT_TRUE(headerAddsUp(h));
    EXPECT_EQ(hdrBad(h.data()), badBefore);
    CardImage img;
    ASSERT_TRUE(img.open(rig.image));
    std::map<uint8_t, int> owners;
    const uint8_t* map = hdrMap(h.data());
    EXPECT_EQ(map[0], kOwnerHeader);
    for (uint32_t b = 1; b < hdrBlocks(h.data()); ++b) {
        uint8_t e = map[b];
        if (e == kOwnerFree)
            EXPECT_TRUE(img.isErased(b)) << "free block " << b << " holds data";
        else if (e > kChannels && e != kOwnerBad)
            ++owners[e];
    }
    for (uint8_t o : {kOwnerJournal, kOwnerCC, kOwnerD0, kOwnerD1, kOwnerEE})
        EXPECT_EQ(owners[o], 1) << "owner " << int(o);
    EXPECT_EQ(owners.size(), 5u);
}

constexpr uint16_t kSmallCard = 64;

struct Sweep : ::testing::Test {
    Rig rig;
    std::string base = rig.path("base.img");

    void SetUp() override
    {
        ASSERT_EQ(rig.core->pldFormat(), 0);
        // A card of 64 blocks keeps every sweep short: the repair of an
        // interrupted write erases every free block.
        auto h = cardHeader(rig);
        writeU16le(&h[kOffChip1Blocks], kSmallCard);
        writeU16le(&h[kOffChip2Blocks], 0);
        std::fill(hdrMap(h.data()) + kSmallCard, hdrMap(h.data()) + 4096, 0);
        setHdrFree(h.data(), uint32_t(std::count(hdrMap(h.data()), hdrMap(h.data()) + kSmallCard, kOwnerFree)));
        ASSERT_EQ(putHeader(rig, h), 0);
        uint8_t seed = 1;
        for (uint8_t owner : kSummedAreas) {
            uint8_t mapOwner;
            uint32_t offset, size;
            areaPlace(owner, mapOwner, offset, size);
            auto data = pattern(size, seed++);
            if (owner == kOwnerCC)
                data[111] = 0;
            ASSERT_EQ(rig.core->pldWriteSystemBlockData(owner, data.data(), size), 0);
        }
        ASSERT_EQ(writeWav(10, pattern(2 * 16384 + 100, 1)), 0);
        ASSERT_EQ(writeWav(20, pattern(5000, 2)), 0);
        writeFile(rig.path("new.wav"), wavOf(pattern(16384 + 50, 3)));
    }
    int32_t writeWav(int ch, const std::vector<uint8_t>& data)
    {
        std::string f = rig.path("in.wav");
        writeFile(f, wavOf(data));
        return rig.core->pldWriteMessage(ch, f);
    }
    void saveBase()
    {
        rig.core->pldDisconnect();
        std::filesystem::copy_file(rig.image, base, std::filesystem::copy_options::overwrite_existing);
    }
    void restoreBase()
    {
        rig.core->pldDisconnect();
        std::filesystem::copy_file(base, rig.image, std::filesystem::copy_options::overwrite_existing);
    }
    static int32_t verifyAfterRepair(Rig& rig, bool areaRepairs)
    {
        int32_t v = rig.core->pldCheckCard();
        for (int round = 0; round < 3 && v != 0; ++round) {
            bool ours = v == kMessagesBroken || (areaRepairs && v >= kSumCC && v <= kSumDD);
            if (!ours)
                break;
            EXPECT_EQ(rig.core->pldRepair(v), 0) << "repair " << v;
            v = rig.core->pldCheckCard();
        }
        return v;
    }

    struct Op {
        Op(std::string n, std::function<int32_t()> r, bool repairs = false, std::string empty = {})
            : name(std::move(n)), run(std::move(r)), areaRepairs(repairs), mayEmpty(std::move(empty))
        {
        }
        std::string name;
        std::function<int32_t()> run;
        bool areaRepairs;       // the old card itself needs an area repair
        std::string mayEmpty;   // an item the layout cannot keep old or new
    };

    // Runs the operation once whole, then cut after each of its commands.
    // Returns how many cut points left `mayEmpty` neither old nor new.
    int sweep(const Op& op) { return sweep(rig, op); }
    static int sweep(Rig& rig, const Op& op)
    {
        SCOPED_TRACE(op.name);
        const std::string base = rig.path("sweep.img");
        auto restoreBase = [&] {
            rig.core->pldDisconnect();
            std::filesystem::copy_file(base, rig.image, std::filesystem::copy_options::overwrite_existing);
        };
        rig.core->pldDisconnect();
        std::filesystem::copy_file(rig.image, base, std::filesystem::copy_options::overwrite_existing);
        const bool wasBlank = rig.core->pldCheckCard() == kUnformatted;
        const Items before = wasBlank ? Items{} : snapshot(rig);
        uint32_t badBefore = wasBlank ? 0 : hdrBad(cardHeader(rig).data());
        rig.emu->resetCounters();
        EXPECT_EQ(op.run(), 0);
        const long total = rig.emu->commands();
        EXPECT_EQ(rig.core->pldCheckCard(), 0);
        const Items after = snapshot(rig);
        if (wasBlank)   // the factory-bad blocks the format found
            badBefore = hdrBad(cardHeader(rig).data());
        int neither = 0;
        for (long k = 0; k < total; ++k) {
            SCOPED_TRACE("cut after command " + std::to_string(k) + " of " + std::to_string(total));
            restoreBase();
            rig.emu->resetCounters();
            rig.emu->faults.powerCutAfter = k;
            EXPECT_NE(op.run(), 0);
            rig.emu->faults.powerCutAfter = -1;
            int32_t v = verifyAfterRepair(rig, op.areaRepairs);
            if (wasBlank && v == kUnformatted)
                continue;   // still the blank card it was
            EXPECT_EQ(v, 0);
            if (v != 0)
                return neither;
            expectNoBlockLost(rig, badBefore);
            const Items now = snapshot(rig);
            bool cutNeither = false;
            for (const auto& [name, value] : now) {
                bool oldOrNew = (!wasBlank && value == before.at(name)) || value == after.at(name);
                if (!oldOrNew && (name == op.mayEmpty || op.mayEmpty == "any item")) {
                    cutNeither = true;
                    continue;
                }
                EXPECT_TRUE(oldOrNew) << name;
            }
            neither += cutNeither;
            if (::testing::Test::HasFailure())
                return neither;
        }
        restoreBase();
        std::printf("[ sweep    ] %-40s %4ld cut points", op.name.c_str(), total);
        if (!op.mayEmpty.empty())
            std::printf(", %d leave %s neither old nor new", neither, op.mayEmpty.c_str());
        std::printf("\n");
        return neither;
    }

    static std::vector<uint8_t> programImage()
    {
        auto img = pattern(kProgramImageSize, 9);
        std::memcpy(&img[3], kProgramMakerMark, 7);
        std::memcpy(&img[130816], kProgramModelMark, 7);
        return img;
    }
};
} // namespace

TEST_F(Sweep, MessageWritesAndErasure)
{
    const std::string wav = rig.path("new.wav");
    sweep({"write into an empty channel", [&] { return rig.core->pldWriteMessage(11, wav); }});
    sweep({"write into a used channel (replace)", [&] { return rig.core->pldWriteMessage(10, wav); }});
    sweep({"erase", [&] { return rig.core->pldEraseMessage(10); }});
    const std::vector<uint8_t> held = readFile(wav);
    sweep({"replace from memory", [&] { return rig.core->pldWriteMessage(10, held); }});
}

// One journal cycle for a whole batch: erasures, a replace, a write into an
// empty channel, and a message so large that the blocks the erasures freed
// must be erased in the middle of the batch before the last write finds room.
TEST_F(Sweep, MessageBatch)
{
    const std::string wav = rig.path("new.wav");
    const std::string large = rig.path("large.wav");
    const uint32_t free = hdrFree(cardHeader(rig).data());
    writeFile(large, wavOf(pattern((free - 1) * 16384 - 100, 4)));
    auto batch = [&](std::function<int32_t()> steps) {
        rig.core->pldBeginMessageBatch();
        const int32_t r = steps();
        const int32_t end = rig.core->pldEndMessageBatch();
        return r != 0 ? r : end;
    };
    sweep({"batch: erase, replace, write", [&] {
               return batch([&] {
                   int32_t r = rig.core->pldEraseMessage(20);
                   if (r == 0)
                       r = rig.core->pldWriteMessage(10, wav);
                   if (r == 0)
                       r = rig.core->pldWriteMessage(11, wav);
                   return r;
               });
           }});
    sweep({"batch: room only after the held blocks are erased", [&] {
               return batch([&] {
                   int32_t r = rig.core->pldEraseMessage(10);
                   if (r == 0)
                       r = rig.core->pldEraseMessage(20);
                   if (r == 0)
                       r = rig.core->pldWriteMessage(30, large);
                   if (r == 0)
                       r = rig.core->pldWriteMessage(11, wav);
                   return r;
               });
           }});
}

TEST_F(Sweep, WhereTheCardHasNoRoomForBoth)
{
    // Channel 50 holds every free block but one: the new message cannot sit
    // beside the old one, which must go first.
    auto h = cardHeader(rig);
    bool kept = false;
    for (uint32_t b = 1; b < hdrBlocks(h.data()); ++b)
        if (hdrMap(h.data())[b] == kOwnerFree && std::exchange(kept, true)) {
            hdrMap(h.data())[b] = 50;
            setHdrChannelBlocks(h.data(), 50, hdrChannelBlocks(h.data(), 50) + 1u);
            setHdrFree(h.data(), hdrFree(h.data()) - 1u);
        }
    ASSERT_EQ(putHeader(rig, h), 0);
    const std::string wav = rig.path("new.wav");
    int neither = sweep({"replace on a full card", [&] { return rig.core->pldWriteMessage(10, wav); }, false,
                         "channel 10"});
    EXPECT_GT(neither, 0);

    // No free block at all: an area is rewritten where it stands.
    h = cardHeader(rig);
    for (uint32_t b = 1; b < hdrBlocks(h.data()); ++b)
        if (hdrMap(h.data())[b] == kOwnerFree)
            hdrMap(h.data())[b] = 50;
    setHdrChannelBlocks(h.data(), 50, hdrChannelBlocks(h.data(), 50) + hdrFree(h.data()));
    setHdrFree(h.data(), 0);
    ASSERT_EQ(putHeader(rig, h), 0);
    auto file = pattern(kCardDataFileSize, 5);
    std::memcpy(file.data(), kCardId, 8);
    const std::string path = rig.path("CardData.pld");
    writeFile(path, file);
    CardBlockFlags flags{};
    flags[cbfCardName] = 1;
    neither = sweep({"card name on a card with no free block", [&] { return rig.core->pldWriteCardData(path, flags, false); },
                     false, "area EE"});
    EXPECT_GT(neither, 0);
    // Nor can a format place the new reserved blocks on blocks that were
    // free: it erases what was in use, then writes the header. (The blocks
    // past the small map stand as bad, so that none is free.)
    h = cardHeader(rig);
    writeU16le(&h[kOffChip1Blocks], 1024);
    std::fill(hdrMap(h.data()) + kSmallCard, hdrMap(h.data()) + 1024, kOwnerBad);
    setHdrBad(h.data(), hdrBad(h.data()) + 1024u - kSmallCard);
    ASSERT_EQ(putHeader(rig, h), 0);
    neither = sweep({"format of a card with no free block", [&] { return rig.core->pldFormat(); }, false, "any item"});
    EXPECT_GT(neither, 0);
}

TEST_F(Sweep, ProgramImages)
{
    const std::string bin = rig.path("Firmware.bin");
    writeFile(bin, programImage());
    sweep({".BIN to channel 96", [&] { return rig.core->pldWriteMessage(96, bin); }});

    std::string text = "S0030000FC\n";
    const auto img = pattern(3 * 16384 + 40, 4);
    for (size_t at = 0; at < img.size(); at += 32) {
        size_t n = std::min<size_t>(32, img.size() - at);
        uint32_t address = uint32_t(0x10000 + at);
        char line[128];
        int len = std::snprintf(line, sizeof line, "S2%02X%06X", unsigned(n + 4), address);
        for (size_t i = 0; i < n; ++i)
            len += std::snprintf(line + len, sizeof line - size_t(len), "%02X", img[at + i]);
        text += std::string(line, size_t(len)) + "00\n";
    }
    text += "S804000000FB\n";
    const std::string hex = rig.path("Firmware.hex");
    writeFile(hex, std::vector<uint8_t>(text.begin(), text.end()));
    sweep({".HEX to channel 96", [&] { return rig.core->pldWriteMessage(96, hex); }});
}

TEST_F(Sweep, CardDataWriteWithEachFlag)
{
    auto file = pattern(kCardDataFileSize, 77);
    std::memcpy(file.data(), kCardId, 8);
    file[kOffCpuVer] = 1;
    file[kOffPcVer] = 1;
    std::fill(file.begin() + 5120, file.begin() + 5632, 0xFF);   // an idle journal page
    const std::string path = rig.path("CardData.pld");
    writeFile(path, file);
    for (int flag = 0; flag < kCardBlockFlagCount; ++flag) {
        CardBlockFlags flags{};
        flags[flag] = 1;
        sweep({"card data write, flag " + std::to_string(flag),
               [&, flags] { return rig.core->pldWriteCardData(path, flags, false); }});
    }
}

TEST_F(Sweep, Format)
{
    sweep({"format of a used card", [&] { return rig.core->pldFormat(); }});
    Rig blank(0x73, 0xFF, {6});
    sweep(blank, {"format of a blank card", [&] { return blank.core->pldFormat(); }});
}

TEST_F(Sweep, Repairs)
{
    // 610 after a write cut with orphaned blocks, after one cut while block 0
    // was being rewritten (the header then comes from the journal), and after
    // a cut erasure.
    const std::string wav = rig.path("new.wav");
    saveBase();
    rig.emu->resetCounters();
    ASSERT_EQ(rig.core->pldWriteMessage(11, wav), 0);
    std::vector<EmulatorLogEntry> log = rig.emu->log;
    long afterData = 0, afterErase0 = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].code == 0x13 && !afterData)
            afterData = long(i) + 1;   // one block written, the header not yet
        if (log[i].code == 0x01 && log[i].block == 0)
            afterErase0 = long(i) + 2;   // block 0 erased, one page of it written
    }
    for (long cut : {afterData, afterErase0}) {
        restoreBase();
        rig.emu->resetCounters();
        rig.emu->faults.powerCutAfter = cut;
        EXPECT_NE(rig.core->pldWriteMessage(11, wav), 0);
        rig.emu->faults.powerCutAfter = -1;
        ASSERT_EQ(rig.core->pldCheckCard(), kMessagesBroken);
        std::string name = cut == afterErase0 ? "repair 610, header from the journal" : "repair 610, orphaned blocks";
        sweep({name, [&] { return rig.core->pldRepair(kMessagesBroken); }});
    }
    restoreBase();
    rig.emu->resetCounters();
    ASSERT_EQ(rig.core->pldEraseMessage(10), 0);
    log = rig.emu->log;
    restoreBase();
    const auto h = cardHeader(rig);
    long afterFirstErase = 0;
    for (size_t i = 0; i < log.size() && !afterFirstErase; ++i)
        if (log[i].code == 0x01 && hdrMap(h.data())[log[i].block] == 10)
            afterFirstErase = long(i) + 1;
    rig.emu->resetCounters();
    rig.emu->faults.powerCutAfter = afterFirstErase;
    EXPECT_NE(rig.core->pldEraseMessage(10), 0);
    rig.emu->faults.powerCutAfter = -1;
    ASSERT_EQ(rig.core->pldCheckCard(), kMessagesBroken);
    sweep({"repair 610, erasure", [&] { return rig.core->pldRepair(kMessagesBroken); }});

    restoreBase();
    rig.rawProgram(areaBlock(rig, kOwnerCC), 5, {0});
    ASSERT_EQ(rig.core->pldCheckCard(), kSumCC);
    sweep({"repair 604", [&] { return rig.core->pldRepair(kSumCC); }, true});
}
