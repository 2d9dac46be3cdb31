// Messages between card and files: WAV, DAT, BIN and HEX, erasure, the
// journal, and the power-cut sweep.
#include "tests/TestRig.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pld;
using namespace pldtest;

namespace {
// Each test starts on a freshly formatted card with a known CC area. The helpers send messages
// through files in the rig's directory, and the tests then look at the card's header, its raw
// blocks or the emulator's log.
struct Messages : ::testing::Test {
    Rig rig;
    void SetUp() override
    {
        ASSERT_EQ(rig.core->pldFormat(), 0);
        auto cc = pattern(kSizeCC, 5);
        // Byte 111 is the program flag. The pattern may put a nonzero value there, and the tests
        // that expect channel 96 to read as empty (400) need it to be zero.
        cc[111] = 0;
        ASSERT_EQ(rig.core->pldWriteSystemBlockData(kOwnerCC, cc.data(), kSizeCC), 0);
    }
    // The result code is handed back unchecked, so that tests can also use this for writes that
    // must be refused. Each call overwrites the same in.wav.
    int32_t writeWav(int ch, const std::vector<uint8_t>& data)
    {
        std::string f = rig.path("in.wav");
        writeFile(f, wavOf(data));
        return rig.core->pldWriteMessage(ch, f);
    }
    // Returns the data bytes alone, without the WAV header. An empty vector stands for a failed
    // read as well as for a file that the acceptance check refuses; pass `result` to get the code
    // of the read itself.
    std::vector<uint8_t> wavData(int ch, int32_t* result = nullptr)
    {
        std::string f = rig.path("out.wav");
        // Without this, a read that fails before it creates its file would leave the last
        // message's bytes here, and they would pass for this channel's content.
        std::filesystem::remove(f);
        int32_t r = rig.core->pldReadMessage(ch, f);
        if (result)
            *result = r;
        auto w = readFile(f);
        size_t off = 0;
        uint32_t n = 0;
        if (w.empty() || !acceptMessageWav(w, off, n))
            return {};
        return std::vector<uint8_t>(w.begin() + long(off), w.begin() + long(off + n));
    }
    // The two marks at offsets 3 and 130816 are what a .BIN is recognised by: with one bit of the
    // second changed, the write returns 306.
    static std::vector<uint8_t> programImage(uint8_t seed = 3)
    {
        auto img = pattern(kProgramImageSize, seed);
        std::memcpy(&img[3], kProgramMakerMark, 7);
        std::memcpy(&img[130816], kProgramModelMark, 7);
        return img;
    }
};
} // namespace

TEST_F(Messages, WavSizesRoundTrip)
{
    // The stored length counts units of 16 bytes and rounds down, while each started 16384 bytes
    // take a block. So 16385 bytes take 2 blocks but store 1024 units and read back as 16384
    // bytes, and 600000 bytes take 37 blocks and store 37500 units.
    struct Case {
        uint32_t n, blocks, stored, readBack;
    } cases[] = {{1, 1, 0, 0},
                 {16, 1, 1, 16},
                 {16384, 1, 1024, 16384},
                 {16385, 2, 1024, 16384},
                 {20000, 2, 1250, 20000},
                 // longer than the pieces a file is read and written in
                 {600000, 37, 37500, 600000}};
    // All cases go to channel 12, so every write after the first also replaces a message of
    // another size.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        auto data = pattern(c.n, 7);
        ASSERT_EQ(writeWav(12, data), 0);
        auto h = cardHeader(rig);
        EXPECT_EQ(hdrChannelBlocks(h.data(), 12), c.blocks);
        EXPECT_EQ(hdrChannelLength(h.data(), 12), c.stored);
        EXPECT_TRUE(headerAddsUp(h));
        int32_t r = -1;
        auto back = wavData(12, &r);
        if (c.readBack == 0) {
            EXPECT_EQ(r, 400);   // nothing left to play after rounding down
            continue;
        }
        EXPECT_EQ(r, 0);
        EXPECT_EQ(back, std::vector<uint8_t>(data.begin(), data.begin() + c.readBack));
        // The time is 2 for each stored unit: 20000 bytes store 1250 units and give 2500.
        EXPECT_EQ(rig.core->pldGetMessageTime(12), int32_t(c.stored * 2));
    }
    // 16385 bytes: the second block carries one byte and padding
    ASSERT_EQ(writeWav(12, pattern(16385, 7)), 0);
    auto h = cardHeader(rig);
    uint32_t second = 0;
    // A channel's blocks follow one another in map order, so the second map entry that reads 12
    // holds the bytes from 16384 on. The search starts at 1 because block 0 is the header.
    for (uint32_t b = 1, seen = 0; b < hdrBlocks(h.data()); ++b)
        if (hdrMap(h.data())[b] == 12 && ++seen == 2)
            second = b;
    auto raw = rig.rawBlock(second);
    // The last byte does reach the card, although the stored length of 1024 units does not count
    // it.
    EXPECT_EQ(raw[0], pattern(16385, 7)[16384]);
    EXPECT_TRUE(std::all_of(raw.begin() + 1, raw.end(), [](uint8_t b) { return b == 0xFF; }));
}

// A message in memory goes to the card and comes back as its file does: a
// read adds the file's bytes after what the buffer holds, and a failed read
// leaves the buffer as it was.
TEST_F(Messages, MessagesInMemoryMatchTheirFiles)
{
    // The buffer starts with some content, so that a read that replaces it can be told from one
    // that appends.
    const MessageBytes before = {'o', 'l', 'd'};
    // Part of a block, one whole block, whole blocks and a part.
    for (uint32_t n : {16u, 16384u, 20000u, 600000u}) {
        SCOPED_TRACE(n);
        const auto data = pattern(n, 11);
        const auto wav = wavOf(data);
        ASSERT_EQ(rig.core->pldWriteMessage(12, wav), 0);
        // The same data goes to channel 13 by way of a file. Equal block counts, lengths and data
        // on 12 and 13 show that both ways of writing agree.
        ASSERT_EQ(writeWav(13, data), 0);
        auto h = cardHeader(rig);
        EXPECT_EQ(hdrChannelBlocks(h.data(), 12), hdrChannelBlocks(h.data(), 13));
        EXPECT_EQ(hdrChannelLength(h.data(), 12), hdrChannelLength(h.data(), 13));
        EXPECT_EQ(wavData(12), wavData(13));

        MessageBytes held = before;
        ASSERT_EQ(rig.core->pldReadMessage(12, held), 0);
        const std::string file = rig.path("file.wav");
        ASSERT_EQ(rig.core->pldReadMessage(12, file), 0);
        auto expected = before;
        const auto bytes = readFile(file);
        expected.insert(expected.end(), bytes.begin(), bytes.end());
        EXPECT_EQ(held, expected);
    }

    // A read cut off halfway (the card pulled) and refused reads leave the
    // buffer as it was.
    MessageBytes held = before;
    // The power cut is counted in commands from this reset. Channel 12 still holds the 600000-byte
    // message of the last pass, 37 blocks long, so the cut falls inside the read.
    rig.emu->resetCounters();
    rig.emu->faults.powerCutAfter = 12;
    EXPECT_NE(rig.core->pldReadMessage(12, held), 0);
    // The cut has to be lifted here, or the refusals below would fail for want of a card and not
    // for their own reasons.
    rig.emu->faults.powerCutAfter = -1;
    EXPECT_EQ(rig.core->pldReadMessage(40, held), 400);  // nothing recorded
    EXPECT_EQ(rig.core->pldReadMessage(0, held), 201);
    // Channel 96 is a valid number, but with the program flag at 0 it counts as empty.
    EXPECT_EQ(rig.core->pldReadMessage(96, held), 400);
    EXPECT_EQ(held, before);

    // Damaged bytes and the program channel are refused and change nothing.
    const auto h = cardHeader(rig);
    // The data chunk still claims 20000 bytes while the last 100 are gone.
    auto cut = wavOf(pattern(20000, 3));
    cut.resize(cut.size() - 100);
    EXPECT_EQ(rig.core->pldWriteMessage(12, cut), 306);
    EXPECT_EQ(rig.core->pldWriteMessage(96, wavOf(pattern(100, 3))), 304);
    EXPECT_EQ(rig.core->pldWriteMessage(12, std::span<const uint8_t>()), 306);
    // Comparing the whole header shows that none of the refused writes changed the block map, a
    // count or a length.
    EXPECT_EQ(cardHeader(rig), h);
}

// A block that fails to program is written again, from the same bytes in
// memory, to the next free block.
TEST_F(Messages, AFailedBlockOfAMessageInMemoryMovesOn)
{
    auto h = cardHeader(rig);
    uint32_t firstFree = 0;
    // 0xFF in the map marks a free block. The lowest one is the block a new message takes first,
    // so that is the one made to fail. Zero can stand for "not found" because block 0 is never
    // searched.
    for (uint32_t b = 1; b < hdrBlocks(h.data()) && !firstFree; ++b)
        if (hdrMap(h.data())[b] == 0xFF)
            firstFree = b;
    rig.emu->faults.programFails = {firstFree};
    const auto data = pattern(3 * 16384, 5);
    ASSERT_EQ(rig.core->pldWriteMessage(21, wavOf(data)), 0);
    h = cardHeader(rig);
    // 0x00 marks the block as bad. The message still counts three blocks, since the failed one is
    // not charged to the channel.
    EXPECT_EQ(hdrMap(h.data())[firstFree], 0x00);
    EXPECT_EQ(hdrChannelBlocks(h.data(), 21), 3u);
    EXPECT_EQ(wavData(21), data);
}

TEST_F(Messages, DatReadsWholeBlocksAndMsgDataCountsTheLast)
{
    auto data = pattern(20000, 9);
    ASSERT_EQ(writeWav(30, data), 0);
    std::string dat = rig.path("m.dat");
    ASSERT_EQ(rig.core->pldReadMessage(30, dat), 0);
    auto raw = readFile(dat);
    // A .DAT holds whole blocks: 20000 bytes lie in 2 blocks, so the file has 2 * 16384 = 32768
    // bytes, and those past the message are the 0xFF padding.
    ASSERT_EQ(raw.size(), 32768u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), raw.begin()));
    EXPECT_EQ(raw[20000], 0xFF);

    std::vector<uint8_t> block(16384);
    uint32_t count = 0;
    // Blocks are numbered from 1, and `count` tells how many bytes of the block belong to the
    // message: 20000 - 16384 = 3616 in block 2. A number past the last block gives 500, an empty
    // channel 400.
    EXPECT_EQ(rig.core->pldReadMsgData(30, 2, block.data(), count), 0);
    EXPECT_EQ(count, 3616u);
    EXPECT_EQ(rig.core->pldReadMsgData(30, 1, block.data(), count), 0);
    EXPECT_EQ(count, 16384u);
    EXPECT_EQ(rig.core->pldReadMsgData(30, 3, block.data(), count), 500);
    EXPECT_EQ(rig.core->pldReadMsgData(31, 1, block.data(), count), 400);

    // a .DAT goes back in as raw bytes
    ASSERT_EQ(rig.core->pldWriteMessage(31, dat), 0);
    // A .DAT carries no length of its own, so the padding becomes part of the message: 32768 / 16
    // = 2048 units, where the original had 1250.
    EXPECT_EQ(hdrChannelLength(cardHeader(rig).data(), 31), 2048u);
}

TEST_F(Messages, ProgramImageOnChannel96)
{
    std::string bin = rig.path("Firmware.bin");
    auto img = programImage();
    writeFile(bin, img);
    ASSERT_EQ(rig.core->pldWriteMessage(96, bin), 0);
    auto h = cardHeader(rig);
    // The image fills 8 blocks exactly: 8 * 16384 = 131072 bytes, or 8192 units of 16.
    EXPECT_EQ(hdrChannelBlocks(h.data(), 96), 8);
    EXPECT_EQ(hdrChannelLength(h.data(), 96), 8192u);
    std::string back = rig.path("back.bin");
    ASSERT_EQ(rig.core->pldReadMessage(96, back), 0);
    EXPECT_EQ(readFile(back), img);
    std::string card = rig.path("card.pld");
    // The card data file shows what the write did outside channel 96: it set the program flag, and
    // bytes 0 and 2 of the image appear at offsets 5108 and 5110.
    ASSERT_EQ(rig.core->pldReadCardData(card), 0);
    auto cd = readFile(card);
    EXPECT_EQ(cd[5632 + 111], 1);   // program flag
    EXPECT_EQ(cd[5108], img[0]);
    EXPECT_EQ(cd[5110], img[2]);

    auto noMark = img;
    noMark[130816] ^= 1;
    writeFile(bin, noMark);
    EXPECT_EQ(rig.core->pldWriteMessage(96, bin), 306);
    auto longer = img;
    // One byte too many is enough for a refusal, even with both marks in place.
    longer.push_back(0);
    writeFile(bin, longer);
    EXPECT_EQ(rig.core->pldWriteMessage(96, bin), 306);
    EXPECT_EQ(readFile(back), img);   // old image untouched
    // The file is read from the card afresh here, which shows that the two refused images left the
    // stored one alone.
    ASSERT_EQ(rig.core->pldReadMessage(96, back), 0);
    EXPECT_EQ(readFile(back), img);
}

TEST_F(Messages, ProgramFlagOnlyAfterACompleteImage)
{
    auto h = cardHeader(rig);
    // leave channel 96 too little room: 107 and the flag stays 0
    uint8_t* map = hdrMap(h.data());
    // Every free block is turned bad, so that the write cannot find room outside the channel's own
    // blocks.
    for (uint32_t b = 1; b < hdrBlocks(h.data()); ++b)
        if (map[b] == 0xFF)
            map[b] = 0x00;
    // Blocks 6 to 13 are the eight that a format gives to channel 96. Its own blocks count as room
    // for a replacement, so they must go too.
    for (uint32_t b = 6; b < 14; ++b)
        map[b] = 0x00;
    setHdrChannelBlocks(h.data(), 96, 0);
    setHdrFree(h.data(), 0);
    // Six blocks remain that are not bad: the header and the five system blocks. The counts are
    // set along with the map so that the header still adds up.
    setHdrBad(h.data(), hdrBlocks(h.data()) - 6);
    ASSERT_EQ(putHeader(rig, h), 0);
    std::string bin = rig.path("f.bin");
    writeFile(bin, programImage());
    EXPECT_EQ(rig.core->pldWriteMessage(96, bin), 107);
    std::string card = rig.path("card.pld");
    ASSERT_EQ(rig.core->pldReadCardData(card), 0);
    // Offset 5632 + 111 in the card data file is the same flag byte that SetUp cleared in the CC
    // area.
    EXPECT_EQ(readFile(card)[5632 + 111], 0);
}

TEST_F(Messages, ChannelAndExtensionRules)
{
    std::string wav = rig.path("a.wav"), bin = rig.path("a.bin"), txt = rig.path("a.txt");
    writeFile(wav, wavOf(pattern(100, 1)));
    writeFile(bin, programImage());
    writeFile(txt, {1});
    // Valid channels run from 1 to 96, and 96 takes program files while the others take messages.
    // A number out of range gives 201, a file type that does not suit the channel 304, and a file
    // that does not exist 300.
    EXPECT_EQ(rig.core->pldWriteMessage(0, wav), 201);
    EXPECT_EQ(rig.core->pldWriteMessage(97, wav), 201);
    EXPECT_EQ(rig.core->pldEraseMessage(97), 201);
    EXPECT_EQ(rig.core->pldWriteMessage(96, wav), 304);
    EXPECT_EQ(rig.core->pldWriteMessage(5, bin), 304);
    EXPECT_EQ(rig.core->pldWriteMessage(5, txt), 304);
    EXPECT_EQ(rig.core->pldWriteMessage(5, rig.path("missing.wav")), 300);
    ASSERT_EQ(rig.core->pldWriteMessage(5, wav), 0);
    EXPECT_EQ(rig.core->pldReadMessage(5, rig.path("x.bin")), 304);
    EXPECT_EQ(rig.core->pldReadMessage(5, ""), 200);
    EXPECT_EQ(rig.core->pldReadMessage(6, rig.path("x.wav")), 400);
    EXPECT_EQ(rig.core->pldReadMessage(96, rig.path("x.bin")), 400);   // no program flag
    // The extension is matched without regard to case.
    std::string upper = rig.path("b.WAV");
    writeFile(upper, wavOf(pattern(100, 1)));
    EXPECT_EQ(rig.core->pldWriteMessage(7, upper), 0);
}

TEST_F(Messages, WavAcceptanceRule)
{
    // In this file the fmt chunk's size stands at 16, its format tag at 20, channels at 22, rate
    // at 24 and bits per sample at 34. The fact chunk begins at 38 and the data chunk at 50; the
    // cases below patch or cut at these offsets.
    auto good = wavOf(pattern(320, 2));
    ASSERT_EQ(writeWav(40, pattern(320, 2)), 0);
    // Inserts a chunk before offset `at` of the good file. The RIFF size at the front is not
    // adjusted, and the write accepts the file all the same.
    auto withChunk = [&](size_t at, const char* id, uint32_t size) {
        std::vector<uint8_t> w(good.begin(), good.begin() + long(at));
        w.insert(w.end(), id, id + 4);
        uint8_t sz[4];
        writeU32le(sz, size);
        w.insert(w.end(), sz, sz + 4);
        // RIFF chunks are padded to an even length that the size field does not count: a LIST of 5
        // bytes gets 6 bytes of body and still says 5.
        w.insert(w.end(), size + (size & 1), 0x20);
        w.insert(w.end(), good.begin() + long(at), good.end());
        return w;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int32_t result;
    };
    // The file is taken by value, so each case patches its own copy and `good` stays intact.
    auto with16 = [](std::vector<uint8_t> w, size_t at, uint16_t v) {
        writeU16le(&w[at], v);
        return w;
    };
    auto with32 = [](std::vector<uint8_t> w, size_t at, uint32_t v) {
        writeU32le(&w[at], v);
        return w;
    };
    // The huge sizes test the bounds check against wrapping: a chunk whose body starts at 46 with
    // size 0xFFFFFFF0 would end at 30 in 32-bit arithmetic and seem to fit. The file cut to 200
    // bytes has 142 bytes of data where its header claims 320.
    const std::vector<Case> cases = {
        {"LIST before fact", withChunk(38, "LIST", 5), 0},
        {"LIST between fact and data", withChunk(50, "LIST", 4), 306},
        {"PCM", with16(good, 20, 1), 306},
        {"stereo", with16(good, 22, 2), 306},
        {"16 kHz", with32(good, 24, 16000), 306},
        {"16 bit", with16(good, 34, 16), 306},
        {"data past the end", std::vector<uint8_t>(good.begin(), good.begin() + 200), 306},
        {"fmt past the end", with32(good, 16, 0x7FFFFFF0), 306},
        {"chunk past the end", with32(withChunk(38, "LIST", 4), 42, 0xFFFFFFF0), 306},
        {"not RIFF", std::vector<uint8_t>(good.begin() + 4, good.end()), 306},
        {"empty", {}, 306},
        {"no data chunk", std::vector<uint8_t>(good.begin(), good.begin() + 38), 306},
    };
    // Each file is tried on channel 41 and as a replacement on channel 40, because a refusal must
    // also come before the old message is given up.
    for (const auto& c : cases) {
        std::string f = rig.path("c.wav");
        writeFile(f, c.file);
        EXPECT_EQ(rig.core->pldWriteMessage(41, f), c.result) << c.name;
        writeFile(f, c.file);
        EXPECT_EQ(rig.core->pldWriteMessage(40, f), c.result) << c.name;
        if (c.result != 0) {
            EXPECT_EQ(wavData(40), pattern(320, 2)) << c.name;   // the old message stays
        } else {
            ASSERT_EQ(writeWav(40, pattern(320, 2)), 0);
        }
    }
}

TEST_F(Messages, HexImage)
{
    // Lines end in CR LF, so the parser has to cope with the CR at the end of each record.
    auto hex = [](const std::vector<std::string>& lines) {
        std::string t;
        for (const std::string& l : lines)
            t += l + "\r\n";
        return std::vector<uint8_t>(t.begin(), t.end());
    };
    // The count byte covers the address, the data and the checksum: 06 is 3 + 2 + 1. These records
    // put two bytes at 0x10000 and two at 0x10005, so the image is 7 bytes long with 0xFF in the
    // three between. A limit of 7 just holds it, a limit of 4 does not.
    const auto gapped = hex({"S2060100000102F7", "S2060100050304ED", "S804000000FB"});
    // Addresses that jump up and down: each jump up asks for 16 MiB of gap.
    std::vector<std::string> seesaw;
    for (int i = 0; i < 4; ++i) {
        seesaw.push_back("S2050100000DFC");
        seesaw.push_back("S205FFFFFF0DFC");
    }
    // `limit` is the largest image allowed, in bytes. The cases also show that the image starts at
    // the first address taken and not at 0x10000 (a record at 0x100AA gives just BB CC), that the
    // checksum is not checked (one accepted record ends in XX), and that a lower-case "s2" does
    // not begin a record.
    struct Case {
        const char* name;
        std::vector<uint8_t> text;
        uint64_t limit;
        HexResult result;
        std::vector<uint8_t> image;
    } cases[] = {
        {"low addresses ignored, gap filled, S8 ends",
         hex({"S00600004844521B", "S2080000101122334455", "S2060100000102F7", "S2060100050304ED", "S804000000FB",
              "S2060200000909FF"}),
         7, HexResult::Ok,
         {0x01, 0x02, 0xFF, 0xFF, 0xFF, 0x03, 0x04}},
        {"a gap that would pass the limit", gapped, 4, HexResult::TooLarge, {}},
        {"gaps up and down, bounded", hex(seesaw), 1 << 20, HexResult::TooLarge, {}},
        {"lower-case digits and text before the S", hex({"junk s2 S2060100AAbbccXX"}), 2, HexResult::Ok, {0xBB, 0xCC}},
        {"no records at or above 0x10000", hex({"S2060000100102EB"}), 0, HexResult::Ok, {}},
        {"count past the line", hex({"S2100100000102"}), 100, HexResult::Malformed, {}},
        {"count below the address", hex({"S203010000"}), 100, HexResult::Malformed, {}},
        {"not hex", hex({"S2060100000G02F7"}), 100, HexResult::Malformed, {}},
        {"line too long", hex({std::string("S2060100000102F7") + std::string(250, ' ')}), 100,
         HexResult::Malformed, {}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> img;
        EXPECT_EQ(parseHexImage(c.text, c.limit, img), c.result) << c.name;
        // The bound holds for refused files too: the parser must give up before it fills a gap,
        // not after.
        EXPECT_LE(img.size(), c.limit) << c.name;
        if (c.result == HexResult::Ok) {
            EXPECT_EQ(img, c.image) << c.name;
        }
    }
    EXPECT_EQ(pldHexToByte('a', 'F'), 0xAF);
    EXPECT_EQ(pldHexToByte('0', '9'), 0x09);

    // through the card: the old image stays when the file is malformed
    std::string bin = rig.path("f.bin");
    writeFile(bin, programImage());
    ASSERT_EQ(rig.core->pldWriteMessage(96, bin), 0);
    std::string h = rig.path("f.hex");
    writeFile(h, hex({"S2060100000G02F7"}));
    // The whole file is checked before the old image is touched, so channel 96 keeps its 8 blocks.
    EXPECT_EQ(rig.core->pldWriteMessage(96, h), 306);
    EXPECT_EQ(hdrChannelBlocks(cardHeader(rig).data(), 96), 8);

    // a 20000-byte image: two blocks, the stored length counts whole blocks
    std::string text;
    // Each record carries 16 bytes, and its count of 0x14 is 3 address bytes + 16 data bytes + 1
    // checksum. 20000 / 16 makes 1250 records.
    for (uint32_t a = 0x10000; a < 0x10000 + 20000; a += 16) {
        char line[64];
        int len = std::snprintf(line, sizeof line, "S214%06X", a);
        std::string l(line, size_t(len));
        for (int i = 0; i < 16; ++i) {
            std::snprintf(line, sizeof line, "%02X", (a + i) & 0xFF);
            l += line;
        }
        text += l + "00\n";
    }
    writeFile(h, std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_EQ(rig.core->pldWriteMessage(96, h), 0);
    auto hd = cardHeader(rig);
    EXPECT_EQ(hdrChannelBlocks(hd.data(), 96), 2);
    // Two whole blocks are 2 * 1024 units. A WAV with the same 20000 bytes of data would store
    // 1250.
    EXPECT_EQ(hdrChannelLength(hd.data(), 96), 2048u);
    EXPECT_TRUE(headerAddsUp(hd));

    // A file with nothing but an end record is valid and gives an empty image, so the write
    // succeeds and leaves channel 96 without blocks.
    writeFile(h, hex({"S804000000FB"}));
    ASSERT_EQ(rig.core->pldWriteMessage(96, h), 0);
    hd = cardHeader(rig);
    EXPECT_EQ(hdrChannelBlocks(hd.data(), 96), 0);
    EXPECT_EQ(hdrChannelLength(hd.data(), 96), 0u);
}

TEST_F(Messages, RoomRules)
{
    auto h = cardHeader(rig);
    uint32_t free = hdrFree(h.data());
    // Two blocks go to channel 50 and the other free - 2 to channel 51, which fills the card
    // exactly.
    auto big = pattern(16384 * (free - 2), 4);
    ASSERT_EQ(writeWav(50, pattern(16384 * 2, 8)), 0);
    ASSERT_EQ(writeWav(51, big), 0);
    EXPECT_EQ(hdrFree(cardHeader(rig).data()), 0);
    // three blocks wanted, two of its own and none free: the old message stays
    EXPECT_EQ(writeWav(50, pattern(16384 * 3, 1)), 107);
    EXPECT_EQ(wavData(50), pattern(16384 * 2, 8));
    // With no free block, a message of two blocks still fits by taking over the two that channel
    // 50 already has.
    EXPECT_EQ(writeWav(50, pattern(16384 * 2, 1)), 0);
    EXPECT_EQ(wavData(50), pattern(16384 * 2, 1));
}

TEST_F(Messages, WriteErrorsMarkBlocksBadUntilNoneIsLeft)
{
    ASSERT_EQ(writeWav(20, pattern(3 * 16384, 1)), 0);
    auto h = cardHeader(rig);
    uint32_t n = hdrBlocks(h.data());
    // the first free block fails: the data moves to the next one
    uint32_t firstFree = 0;
    for (uint32_t b = 1; b < n && !firstFree; ++b)
        if (hdrMap(h.data())[b] == 0xFF)
            firstFree = b;
    // The failing block is marked bad and the write goes on with the next free one, so the caller
    // sees success and the bad count rises by one.
    rig.emu->faults.programFails = {firstFree};
    ASSERT_EQ(writeWav(21, pattern(16384, 2)), 0);
    h = cardHeader(rig);
    EXPECT_EQ(hdrMap(h.data())[firstFree], 0x00);
    EXPECT_EQ(hdrBad(h.data()), 1);
    EXPECT_TRUE(headerAddsUp(h));
    EXPECT_EQ(wavData(21), pattern(16384, 2));

    for (uint32_t b = 1; b < n; ++b)
        if (hdrMap(h.data())[b] == 0xFF)
            rig.emu->faults.programFails.insert(b);
    // Here there seems to be room at the start, so the result is not 107. Each free block is
    // tried, fails and is marked bad, and 114 comes once none is left.
    EXPECT_EQ(writeWav(22, pattern(16384, 3)), 114);
    h = cardHeader(rig);
    EXPECT_EQ(hdrFree(h.data()), 0);
    EXPECT_EQ(hdrChannelBlocks(h.data(), 22), 0);
    // The header was still written to record the bad blocks, and the journal is back to idle, so
    // this failure needs no repair.
    EXPECT_EQ(journalMarker(rig), 0xFF);
}

TEST_F(Messages, EraseOfAnEmptyChannelStillWritesTheHeader)
{
    rig.emu->resetCounters();
    EXPECT_EQ(rig.core->pldEraseMessage(60), 0);
    bool headerErased = false;
    // Code 0x01 is the erase command, and block 0 holds the header, which must be erased before it
    // can be written again.
    for (const auto& e : rig.emu->log)
        headerErased = headerErased || (e.code == 0x01 && e.block == 0);
    EXPECT_TRUE(headerErased);
    EXPECT_EQ(journalMarker(rig), 0xFF);
}

TEST_F(Messages, FailedHeaderWriteIsReportedAndLeavesTheJournal)
{
    // The message's blocks are written, but the header cannot be. The journal marker then stays
    // set, which is how the next check knows to ask for repair 610.
    rig.emu->faults.eraseFails = {0};
    EXPECT_EQ(writeWav(8, pattern(5000, 1)), 109);
    // The repair has to rewrite block 0 itself, so the fault must be gone before it runs.
    rig.emu->faults.eraseFails.clear();
    EXPECT_EQ(journalMarker(rig), 0x00);
    EXPECT_EQ(rig.core->pldCheckCard(), 610);
    EXPECT_EQ(rig.core->pldRepair(610), 0);
    EXPECT_EQ(rig.core->pldCheckCard(), 0);
    EXPECT_TRUE(headerAddsUp(cardHeader(rig)));
}

TEST_F(Messages, CardWithoutAJournalIsRefusedBeforeAnyWrite)
{
    auto h = cardHeader(rig);
    // Block 1 is where the format puts the journal. Marking it free, and raising the free count to
    // match, gives a header that adds up but has no journal.
    hdrMap(h.data())[1] = 0xFF;
    setHdrFree(h.data(), hdrFree(h.data()) + 1u);
    ASSERT_EQ(putHeader(rig, h), 0);
    rig.emu->resetCounters();
    EXPECT_EQ(writeWav(3, pattern(100, 1)), 103);
    EXPECT_EQ(rig.core->pldEraseMessage(3), 103);
    // The log may hold no erase (0x01) and no block write (0x13): the missing journal has to be
    // noticed before the first change to the card.
    for (const auto& e : rig.emu->log)
        EXPECT_TRUE((e.code & 0x0F) == 0x02 || e.code == 0x04);
}

// An interrupted operation leaves blocks that only the repair may reuse:
// until then every write is refused and the card is left exactly as it was.
TEST_F(Messages, PendingJournalRefusesWritesAndChangesNothing)
{
    ASSERT_EQ(writeWav(10, pattern(20000, 1)), 0);
    std::string wav = rig.path("new.wav"), cardData = rig.path("CardData.pld");
    writeFile(wav, wavOf(pattern(100, 2)));
    ASSERT_EQ(rig.core->pldReadCardData(cardData), 0);
    // Setting the marker straight in the image leaves the card as an operation cut short would,
    // without having to cut one.
    rig.rawProgram(areaBlock(rig, kOwnerJournal), 0, {kJournalWriting});
    rig.core->pldDisconnect();
    const auto image = readFile(rig.image);
    CardBlockFlags all;
    all.fill(1);
    // The area case passes no data at all and still gets 610, since the journal is looked at
    // before the arguments matter.
    struct Case {
        const char* name;
        std::function<int32_t()> run;
    } cases[] = {
        {"write", [&] { return rig.core->pldWriteMessage(11, wav); }},
        {"replace", [&] { return rig.core->pldWriteMessage(10, wav); }},
        {"erase", [&] { return rig.core->pldEraseMessage(10); }},
        {"card data", [&] { return rig.core->pldWriteCardData(cardData, all, false); }},
        {"area", [&] { return rig.core->pldWriteSystemBlockData(kOwnerCC, nullptr, 0); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.run(), 610) << c.name;
        rig.core->pldDisconnect();
        // Compared inside EXPECT_TRUE so that a mismatch prints the case's name and not two whole
        // card images.
        EXPECT_TRUE(readFile(rig.image) == image) << c.name;
    }
    EXPECT_EQ(rig.core->pldRepair(610), 0);
    EXPECT_EQ(writeWav(11, pattern(100, 2)), 0);
}

// Sizes are known from the file's header before its data is read: a file
// far larger than the card is refused at once and the card keeps its message.
TEST_F(Messages, OversizedFilesAreRefusedBeforeTheyAreRead)
{
    ASSERT_EQ(writeWav(10, pattern(20000, 1)), 0);
    // Writes just the first bytes and then extends the file to `size`, so that gigabytes need not
    // be written.
    auto sparse = [&](const std::string& name, const std::vector<uint8_t>& head, uint64_t size) {
        std::string f = rig.path(name);
        writeFile(f, head);
        std::filesystem::resize_file(f, size);
        return f;
    };
    // The sample count at 46 and the data size at 54 must agree with the file's real length.
    // Otherwise the WAV would be refused as damaged (306) and not for its size (107).
    auto head = wavOf({});
    const uint32_t n = 1u << 30;
    writeU32le(&head[46], n);
    writeU32le(&head[54], n);
    std::string wav = sparse("big.wav", head, head.size() + n);
    std::string dat = sparse("big.dat", {1, 2, 3}, 2ull << 30);
    EXPECT_EQ(rig.core->pldWriteMessage(10, wav), 107);
    EXPECT_EQ(rig.core->pldWriteMessage(10, dat), 107);
    EXPECT_EQ(wavData(10), pattern(20000, 1));
}

// Records that jump between a high and a low address would each add a gap
// of megabytes: the image is refused as soon as it outgrows the card.
TEST_F(Messages, HexImageIsBoundedByTheCard)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += i % 2 ? "S2060100000102F7\n" : "S206FF0000010200\n";
    std::string hex = rig.path("jump.hex");
    writeFile(hex, std::vector<uint8_t>(text.begin(), text.end()));
    // The records themselves are well formed, so the answer is 107, no room, and not 306. The 8
    // blocks from the format stay with the channel.
    EXPECT_EQ(rig.core->pldWriteMessage(96, hex), 107);
    auto h = cardHeader(rig);
    EXPECT_EQ(hdrChannelBlocks(h.data(), 96), 8);
    EXPECT_EQ(journalMarker(rig), kJournalIdle);
}

// A batch writes the header once for all its messages (and once more where
// the blocks its erasures freed must be erased to make room), and the
// messages read back whole.
TEST_F(Messages, BatchWritesTheHeaderOncePerCycle)
{
    ASSERT_EQ(writeWav(10, pattern(3 * 16384, 1)), 0);
    ASSERT_EQ(writeWav(20, pattern(100, 2)), 0);
    const uint32_t free = hdrFree(cardHeader(rig).data());
    // `big` takes free - 1 blocks and `small` takes 2. After `big` one free block is left, so
    // `small` fits only once the 3 + 1 blocks of the erased messages have been released. Both
    // lengths are multiples of 16, so nothing is lost to rounding when they are read back.
    const auto big = pattern((free - 1) * 16384 - 32, 3), small = pattern(16384 + 16, 4);
    const std::string bigFile = rig.path("big.wav"), smallFile = rig.path("small.wav");
    writeFile(bigFile, wavOf(big));
    writeFile(smallFile, wavOf(small));
    // The log must hold the batch alone, because the writes above erased block 0 as well.
    rig.emu->resetCounters();
    rig.core->pldBeginMessageBatch();
    EXPECT_EQ(rig.core->pldEraseMessage(10), 0);
    EXPECT_EQ(rig.core->pldEraseMessage(20), 0);
    EXPECT_EQ(rig.core->pldWriteMessage(30, bigFile), 0);
    // Until the batch writes its header the card still lists the old messages.
    EXPECT_EQ(hdrChannelBlocks(cardHeader(rig).data(), 10), 3);
    EXPECT_EQ(rig.core->pldWriteMessage(11, smallFile), 0);   // room only after the erasures
    EXPECT_EQ(rig.core->pldEndMessageBatch(), 0);
    int headerWrites = 0;
    for (const auto& e : rig.emu->log)
        headerWrites += e.code == 0x01 && e.block == 0;
    // One header write comes in the middle, to release the erased messages' blocks before `small`,
    // and one at the end of the batch.
    EXPECT_EQ(headerWrites, 2);

    EXPECT_EQ(rig.core->pldCheckCard(), 0);
    EXPECT_EQ(journalMarker(rig), kJournalIdle);
    const auto h = cardHeader(rig);
    EXPECT_TRUE(headerAddsUp(h));
    // Four blocks come back from the erasures and free - 1 and 2 are taken, which always leaves 3.
    EXPECT_EQ(hdrFree(h.data()), free + 4 - (free - 1) - 2);
    EXPECT_EQ(wavData(30), big);
    EXPECT_EQ(wavData(11), small);
    for (int ch : {10, 20}) {
        int32_t r = 0;
        EXPECT_TRUE(wavData(ch, &r).empty());
        EXPECT_EQ(r, kNoMessage);
    }
}

// A write that fails inside a batch leaves its channel as it was, and the
// messages before it reach the card at once.
TEST_F(Messages, FailedWriteInABatchKeepsTheMessagesBeforeIt)
{
    ASSERT_EQ(writeWav(12, pattern(96, 1)), 0);
    const std::string file = rig.path("new.wav");
    writeFile(file, wavOf(pattern(4 * 16384, 2)));
    rig.core->pldBeginMessageBatch();
    ASSERT_EQ(rig.core->pldWriteMessage(11, file), 0);
    // The frame number below is counted from here, so the first message's traffic must not be
    // included.
    rig.emu->resetCounters();
    // Frames 1-3 check the card again; 4 on are the blocks of the message.
    rig.emu->faults.withholdReplyAt = 6;
    // The message has four blocks, so the missing reply at frame 6 comes after part of it has gone
    // to the card.
    EXPECT_NE(rig.core->pldWriteMessage(12, file), 0);
    rig.emu->faults.withholdReplyAt = -1;
    EXPECT_EQ(rig.core->pldEndMessageBatch(), 0);
    EXPECT_EQ(rig.core->pldCheckCard(), 0);
    EXPECT_EQ(wavData(11), pattern(4 * 16384, 2));
    EXPECT_EQ(wavData(12), pattern(96, 1));
    const auto h = cardHeader(rig);
    EXPECT_TRUE(headerAddsUp(h));
    CardImage img;
    ASSERT_TRUE(img.open(rig.image));
    // The blocks already filled by the failed write must have been erased again before the map
    // lists them as free.
    for (uint32_t b = 1; b < hdrBlocks(h.data()); ++b)
        EXPECT_TRUE(hdrMap(h.data())[b] != kOwnerFree || img.isErased(b)) << "free block " << b;
}

// A card put in while a batch is open is not the batch's: nothing is
// written to it, and the first card's repair gives back its old messages.
TEST_F(Messages, BatchGoesOnlyToTheCardItBeganOn)
{
    const std::string file = rig.path("new.wav");
    writeFile(file, wavOf(pattern(2 * 16384, 2)));
    rig.core->pldBeginMessageBatch();
    // The message's blocks are on the card now, but the header that lists them waits for the end
    // of the batch.
    ASSERT_EQ(rig.core->pldWriteMessage(11, file), 0);
    rig.core->pldDisconnect();
    const std::string first = rig.path("first.img");
    // Renaming the image takes the card out: the rig's path is empty until another image is copied
    // there.
    std::filesystem::rename(rig.image, first);
    {
        Rig other;
        ASSERT_EQ(other.core->pldFormat(), 0);
        other.core->pldDisconnect();
        std::filesystem::copy_file(other.image, rig.image);
    }
    const auto otherImage = readFile(rig.image);
    EXPECT_EQ(rig.core->pldWriteMessage(12, file), kNoCard);
    // Ending the batch reports success even though its card is gone. What matters is the
    // comparison below, which shows that the other card did not change by a byte.
    EXPECT_EQ(rig.core->pldEndMessageBatch(), 0);
    rig.core->pldDisconnect();
    EXPECT_TRUE(readFile(rig.image) == otherImage);

    std::filesystem::remove(rig.image);
    std::filesystem::rename(first, rig.image);
    EXPECT_EQ(rig.core->pldCheckCard(), kMessagesBroken);
    EXPECT_EQ(rig.core->pldRepair(kMessagesBroken), 0);
    EXPECT_EQ(rig.core->pldCheckCard(), 0);
    // The header never listed the message on channel 11, so the repair gives its blocks back as
    // free.
    EXPECT_EQ(hdrChannelBlocks(cardHeader(rig).data(), 11), 0);
    EXPECT_TRUE(headerAddsUp(cardHeader(rig)));
}

// A card put in while a batch is open whose journal also reads "writing" at
// the batch's block (a batch of its own was cut short there) is still not
// the batch's: its header differs, and nothing is written to it.
TEST_F(Messages, BatchGoesOnlyToTheCardItBeganOnWhenTheOtherCardsJournalAlsoReadsWriting)
{
    const std::string file = rig.path("new.wav");
    writeFile(file, wavOf(pattern(2 * 16384, 2)));
    rig.core->pldBeginMessageBatch();
    ASSERT_EQ(rig.core->pldWriteMessage(11, file), 0);
    ASSERT_EQ(journalMarker(rig), kJournalWriting);
    // Kept so that the second card can be shown to differ in its header, which is all that tells
    // the two apart here.
    const auto firstHeader = cardHeader(rig);
    rig.core->pldDisconnect();
    const std::string first = rig.path("first.img");
    std::filesystem::rename(rig.image, first);
    {
        Rig other;
        ASSERT_EQ(other.core->pldFormat(), 0);
        const std::string own = other.path("own.wav");
        writeFile(own, wavOf(pattern(16384, 7)));
        // Both cards are fresh from a format and would be alike; a finished message on channel 20
        // makes this one's header different.
        ASSERT_EQ(other.core->pldWriteMessage(20, own), 0);
        other.core->pldBeginMessageBatch();
        ASSERT_EQ(other.core->pldWriteMessage(21, own), 0);
        // Leaving without pldEndMessageBatch keeps the journal at "writing", as a batch that was
        // cut short does.
        other.core->pldDisconnect();
        const auto h = cardHeader(other);
        ASSERT_NE(h, firstHeader);
        ASSERT_EQ(journalMarker(other), kJournalWriting);
        // The test proves its point only if both journals sit in the same block and both read
        // "writing"; otherwise the marker alone would give the other card away.
        ASSERT_EQ(PldCore::pldFindJournalBlock(h.data(), hdrBlocks(h.data())),
                  PldCore::pldFindJournalBlock(firstHeader.data(), hdrBlocks(firstHeader.data())));
        std::filesystem::copy_file(other.image, rig.image);
    }
    const auto otherImage = readFile(rig.image);
    EXPECT_EQ(rig.core->pldWriteMessage(12, file), kNoCard);
    EXPECT_EQ(rig.core->pldEndMessageBatch(), 0);
    rig.core->pldDisconnect();
    EXPECT_TRUE(readFile(rig.image) == otherImage) << "the other card is untouched";

    std::filesystem::remove(rig.image);
    std::filesystem::rename(first, rig.image);
    EXPECT_EQ(rig.core->pldRepair(kMessagesBroken), 0);
    EXPECT_EQ(rig.core->pldCheckCard(), 0);
    EXPECT_EQ(hdrChannelBlocks(cardHeader(rig).data(), 11), 0);
    // The write to channel 12 was refused while the other card was in, so nothing of it may turn
    // up on the first card either.
    EXPECT_EQ(hdrChannelBlocks(cardHeader(rig).data(), 12), 0);
}
