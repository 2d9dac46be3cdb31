// Format, deep verification, repair, the card queries and the result texts.
#include "tests/TestRig.h"

#include <gtest/gtest.h>

using namespace pld;
using namespace pldtest;

TEST(Format, BlankCard)
{
    Rig rig;
    EXPECT_EQ(rig.core->pldFormat(), 0);
    auto h = cardHeader(rig);
    // Blocks 0 to 5 go to the six reserved owners, the next eight to channel 96 (0x60), and block
    // 14 is the first free one. Hence the 1024 - 14 free blocks below.
    const uint8_t expected[] = {0xAA, 0xBB, 0xCC, 0xD0, 0xD1, 0xEE, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0xFF};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), hdrMap(h.data())));
    EXPECT_EQ(hdrFree(h.data()), 1024 - 14);
    EXPECT_EQ(hdrBad(h.data()), 0);
    EXPECT_EQ(hdrChannelBlocks(h.data(), 96), 8);
    EXPECT_TRUE(headerAddsUp(h));
    EXPECT_EQ(rig.state.position, rig.state.length);
    EXPECT_EQ(rig.core->pldCheckCard(), 0);   // blank areas count as fine
    // Each free block counts as 2048, so 1010 free blocks give 2068480.
    EXPECT_EQ(rig.core->pldGetCardInfo(5), (1024 - 14) * 2048);
}

TEST(Format, FactoryBadBlockThree)
{
    Rig rig(0x73, 0xFF, {3});
    EXPECT_EQ(rig.core->pldFormat(), 0);
    auto h = cardHeader(rig);
    // Block 3 would have gone to D0. It is marked bad instead and D0 moves on to block 4, so that
    // 15 blocks are no longer free.
    EXPECT_EQ(hdrMap(h.data())[3], 0x00);
    EXPECT_EQ(hdrMap(h.data())[4], 0xD0);
    EXPECT_EQ(hdrBad(h.data()), 1);
    EXPECT_EQ(hdrFree(h.data()), 1024 - 15);
}

// Puts a message, area data, a block marked bad by hand and stray data on the card, then formats
// it twice with failing erases. The first format meets a failure in a block that was in use, the
// second in a free one.
TEST(Format, UsedCardErasesWhatWasInUseAndKeepsBadBlocksBad)
{
    Rig rig;
    ASSERT_EQ(rig.core->pldFormat(), 0);
    std::string wav = rig.path("m.wav");
    writeFile(wav, wavOf(pattern(40000, 1)));
    ASSERT_EQ(rig.core->pldWriteMessage(5, wav), 0);
    auto cc = pattern(kSizeCC, 2);
    ASSERT_EQ(rig.core->pldWriteSystemBlockData(kOwnerCC, cc.data(), kSizeCC), 0);
    auto h = cardHeader(rig);
    hdrMap(h.data())[500] = 0x00;
    // The bad and free totals are changed along with the map, so that the header still agrees with
    // itself.
    setHdrBad(h.data(), 1);
    setHdrFree(h.data(), hdrFree(h.data()) - 1u);
    ASSERT_EQ(putHeader(rig, h), 0);
    rig.rawProgram(600, 0, {0x12});   // a free block with stray data stays as it is

    rig.emu->faults.eraseFails = {15};   // one of the message blocks
    rig.emu->resetCounters();
    EXPECT_EQ(rig.core->pldFormat(), 0);
    h = cardHeader(rig);
    EXPECT_EQ(hdrMap(h.data())[500], 0x00);
    EXPECT_EQ(hdrMap(h.data())[15], 0x00);
    // Block 500 was bad before and block 15 failed its erase just now.
    EXPECT_EQ(hdrBad(h.data()), 2);
    EXPECT_EQ(hdrChannelBlocks(h.data(), 5), 0);
    EXPECT_TRUE(headerAddsUp(h));
    EXPECT_TRUE(rig.emu.get() && rig.rawBlock(2) == std::vector<uint8_t>(16384, 0xFF));
    EXPECT_EQ(rig.rawBlock(600)[0], 0x12);
    long erases = 0;
    // Erases of block 0 are left out, as rewriting the header needs them too. Erasing the whole
    // card would give about a thousand.
    for (const auto& e : rig.emu->log)
        erases += e.code == 0x01 && e.block != 0;
    EXPECT_LT(erases, 30);   // only the blocks in use

    // A free block taken for a reserved one fails its erase: it turns bad
    // and the format still succeeds.
    uint32_t firstFree = 1;
    // The search starts after the header block; on this card it ends long before the map does.
    while (hdrMap(h.data())[firstFree] != kOwnerFree)
        ++firstFree;
    rig.emu->faults.eraseFails = {firstFree};
    EXPECT_EQ(rig.core->pldFormat(), 0);
    h = cardHeader(rig);
    EXPECT_EQ(hdrMap(h.data())[firstFree], kOwnerBad);
    // Blocks 500 and 15 stay bad from before and the new one is added.
    EXPECT_EQ(hdrBad(h.data()), 3);
    EXPECT_TRUE(headerAddsUp(h));
    EXPECT_EQ(rig.core->pldCheckCard(), 0);
}

// In both cases the map cannot be relied on to say what is in use, so the stray byte in free block
// 700 has to go. On a sound card the same kind of byte in block 600 stays, as the test before
// shows.
TEST(Format, ForeignCardOrCardLeftMidWriteIsErasedWhole)
{
    for (bool foreign : {true, false}) {
        Rig rig;
        ASSERT_EQ(rig.core->pldFormat(), 0);
        rig.rawProgram(700, 0, {0x12});
        auto h = cardHeader(rig);
        if (foreign) {
            std::memcpy(h.data(), "RGX-H552", 8);
        } else {
            ASSERT_EQ(rig.core->pldSetJournal(0, 1), 0);
            rig.core->pldDisconnect();
        }
        // The header read earlier goes back in both cases; only the foreign one has another id.
        ASSERT_EQ(putHeader(rig, h), 0);
        EXPECT_EQ(rig.core->pldFormat(), 0) << foreign;
        EXPECT_EQ(rig.rawBlock(700)[0], 0xFF) << foreign;
        EXPECT_EQ(rig.core->pldCheckCard(), 0) << foreign;
    }
}

// Block 0 erased by a cut header rewrite: the header waits in the journal,
// so the card is not taken for a new one and no block that holds data is
// marked bad.
TEST(Format, BlankBlockZeroWithAJournalCopyIsNoNewCard)
{
    Rig rig;
    ASSERT_EQ(rig.core->pldFormat(), 0);
    std::string wav = rig.path("m.wav");
    writeFile(wav, wavOf(pattern(3 * 16384, 1)));
    ASSERT_EQ(rig.core->pldWriteMessage(5, wav), 0);
    // A trial write of the message records its commands, to find where the power has to be cut in
    // the second write.
    rig.emu->resetCounters();
    ASSERT_EQ(rig.core->pldWriteMessage(6, wav), 0);
    // The loop keeps the last erase of block 0. The index starts at 0, so one is added to get the
    // number of commands after which to cut: an erase at index 40 gives 41.
    long cut = 0;
    for (size_t i = 0; i < rig.emu->log.size(); ++i)
        if (rig.emu->log[i].code == 0x01 && rig.emu->log[i].block == 0)
            cut = long(i) + 1;
    // The trial message is erased so that the second write has the same work to do as the first.
    ASSERT_EQ(rig.core->pldEraseMessage(6), 0);
    rig.emu->resetCounters();
    rig.emu->faults.powerCutAfter = cut;
    EXPECT_NE(rig.core->pldWriteMessage(6, wav), 0);
    rig.emu->faults.powerCutAfter = -1;
    // A blank block 0 proves that the cut fell between the erase and the rewrite of the header.
    ASSERT_TRUE(rig.rawBlock(0) == std::vector<uint8_t>(16384, 0xFF));
    // The blank header alone would give 111, as on an unformatted card; the journal copy makes it
    // 610.
    EXPECT_EQ(rig.core->pldCheckCard(), 610);
    EXPECT_EQ(rig.core->pldFormat(), 0);
    EXPECT_EQ(rig.core->pldCheckCard(), 0);
    auto h = cardHeader(rig);
    EXPECT_EQ(hdrBad(h.data()), 0);
    // The same count as on a new card: message 5 is gone and its blocks are free again.
    EXPECT_EQ(hdrFree(h.data()), 1024 - 14);
}

TEST(Format, Refusals)
{
    Rig small(0xE6, 0xFF);   // 16 pages per block: not the unit's
    EXPECT_EQ(small.core->pldFormat(), 102);
    Rig rig;
    ASSERT_EQ(rig.core->pldFormat(), 0);
}

// A damaged header no repair can mend is formatted: every block is erased
// (the map cannot say which are in use) and no block that held data is
// taken for bad.
TEST(Format, DamagedHeaderIsFormattedNotRefused)
{
    Rig rig(0x73, 0xFF, {7});
    ASSERT_EQ(rig.core->pldFormat(), 0);
    rig.rawProgram(300, 0, {0x12, 0x34});
    // This zeroes the map entry of block 900 without renewing the header sum, which is what the
    // 602 below reports.
    rig.rawProgram(0, kOffMap + 900, {0x00});
    ASSERT_EQ(rig.core->pldCheckCard(), 602);
    EXPECT_EQ(rig.core->pldFormat(), 0);
    EXPECT_EQ(rig.core->pldCheckCard(), 0);
    auto h = cardHeader(rig);
    // Only block 7, bad from the factory, remains bad. Block 900 was also 0 in the damaged map,
    // but that entry is not carried over.
    EXPECT_EQ(hdrBad(h.data()), 1);
    EXPECT_EQ(hdrMap(h.data())[7], kOwnerBad);
    EXPECT_EQ(hdrMap(h.data())[300], kOwnerFree);
    EXPECT_EQ(rig.rawBlock(300)[0], 0xFF);
}

namespace {
// Only the size is wanted; the owner and offset that areaPlace also fills in are dropped.
uint32_t areaSize(uint8_t owner)
{
    uint8_t mapOwner;
    uint32_t offset, size;
    EXPECT_TRUE(areaPlace(owner, mapOwner, offset, size));
    return size;
}

// A formatted card whose six sum-checked areas all hold data.
void formatWithFilledAreas(Rig& rig)
{
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_EQ(rig.core->pldFormat(), 0);
    for (uint8_t owner : {kOwnerCC, kOwnerD0, kOwnerD1, kOwnerEE, kOwnerDC, kOwnerDD}) {
        auto data = pattern(areaSize(owner), owner);
        ASSERT_EQ(rig.core->pldWriteSystemBlockData(owner, data.data(), uint32_t(data.size())), 0);
    }
}
} // namespace

TEST(Verify, DamageGivesItsCode)
{
    // Raw programming changes a byte and leaves the sums as they were, so it gives the sum code of
    // the area hit. The version and id cases go through putHeader and give a code of their own,
    // not the 602 of a wrong sum. DC and DD share a block with D0, behind its 5120 bytes: DC
    // starts at 5120 and DD at 5120 + 1024 = 6144. An area without a block counts as fine.
    struct Case {
        const char* name;
        std::function<void(Rig&)> damage;
        int32_t code;
    } cases[] = {
        {"sound", [](Rig&) {}, 0},
        {"header sum", [](Rig& r) { r.rawProgram(0, kOffMap + 900, {0}); }, 602},
        {"CPU_VER 2", [](Rig& r) { auto h = cardHeader(r); h[kOffCpuVer] = 2; putHeader(r, h); }, 601},
        {"PC_VER 2", [](Rig& r) { auto h = cardHeader(r); h[kOffPcVer] = 2; putHeader(r, h); }, 116},
        {"id ENl", [](Rig& r) { auto h = cardHeader(r); h[2] = 'l'; putHeader(r, h); }, 102},
        {"id enl", [](Rig& r) { auto h = cardHeader(r); h[0] = 'e'; putHeader(r, h); }, 104},
        {"journal 0", [](Rig& r) { r.rawProgram(1, 0, {0}); }, 610},
        {"CC", [](Rig& r) { r.rawProgram(areaBlock(r, kOwnerCC), 5, {0}); }, 604},
        {"D0", [](Rig& r) { r.rawProgram(areaBlock(r, kOwnerD0), 5, {0}); }, 605},
        {"D1", [](Rig& r) { r.rawProgram(areaBlock(r, kOwnerD1), 5, {0}); }, 606},
        {"EE", [](Rig& r) { r.rawProgram(areaBlock(r, kOwnerEE), 5, {0}); }, 607},
        {"DC", [](Rig& r) { r.rawProgram(areaBlock(r, kOwnerD0), 5120 + 5, {0}); }, 608},
        {"DD", [](Rig& r) { r.rawProgram(areaBlock(r, kOwnerD0), 6144 + 5, {0}); }, 609},
        {"no D1 block", [](Rig& r) { auto h = cardHeader(r); hdrMap(h.data())[mappedBlock(h, kOwnerD1)] = 0xFF; putHeader(r, h); }, 0},
        {"unformatted", [](Rig& r) { r.rawErase(0); }, 111},
    };
    for (const auto& c : cases) {
        // Each case gets a card of its own, as the damage of one would hide the code of the next.
        Rig rig;
        ASSERT_NO_FATAL_FAILURE(formatWithFilledAreas(rig));
        c.damage(rig);
        EXPECT_EQ(rig.core->pldCheckCard(), c.code) << c.name;
        // The query has to agree with the check that ran just before it.
        EXPECT_EQ(rig.core->pldGetCardError(), c.code) << c.name;
    }
}

TEST(Repair, AreasAndMessages)
{
    Rig rig;
    ASSERT_NO_FATAL_FAILURE(formatWithFilledAreas(rig));
    rig.rawProgram(areaBlock(rig, kOwnerD1), 5, {0});
    EXPECT_EQ(rig.core->pldCheckCard(), 606);
    rig.emu->resetCounters();
    // Codes that no repair handles are refused with 108 before any command reaches the card, which
    // the count of 0 below proves.
    EXPECT_EQ(rig.core->pldRepair(611), 108);
    EXPECT_EQ(rig.core->pldRepair(602), 108);
    EXPECT_EQ(rig.emu->commands(), 0);
    EXPECT_EQ(rig.core->pldRepair(606), 0);
    EXPECT_EQ(rig.core->pldCheckCard(), 0);
    // The buffer has the size of the largest area, so it serves for the others too.
    std::vector<uint8_t> buf(kSizeEE);
    for (uint8_t owner : {kOwnerCC, kOwnerD0, kOwnerD1, kOwnerEE}) {
        // The repair for D1 leaves all four of these areas blank, and a checked read of a blank
        // area gives 115.
        EXPECT_EQ(rig.core->pldReadSystemBlockChecked(owner, buf.data(), areaSize(owner)), 115) << int(owner);
    }
    // DC shares a block with D0 but keeps its data when D0 is blanked.
    EXPECT_EQ(rig.core->pldReadSystemBlockChecked(kOwnerDC, buf.data(), kSizeDC), 0);
    EXPECT_EQ(rig.core->pldRepair(609), 0);
    EXPECT_EQ(rig.core->pldReadSystemBlockChecked(kOwnerDD, buf.data(), kSizeDD), 115);

    // marker 0: every free block is erased, the journal cleared
    rig.rawProgram(800, 0, {0x42});
    // The first byte of block 1 is the journal marker; zeroing it is enough for the 610.
    rig.rawProgram(1, 0, {0});
    EXPECT_EQ(rig.core->pldCheckCard(), 610);
    EXPECT_EQ(rig.core->pldRepair(610), 0);
    EXPECT_EQ(rig.rawBlock(800)[0], 0xFF);
    EXPECT_EQ(rig.core->pldCheckCard(), 0);
    EXPECT_EQ(rig.state.position, rig.state.length);
}

TEST(Queries, TimesAndVersions)
{
    Rig rig;
    ASSERT_EQ(rig.core->pldFormat(), 0);
    EXPECT_EQ(rig.core->pldByteToTime(0), -1);
    EXPECT_EQ(rig.core->pldByteToTime(-5), -1);
    // Sizes are rounded up to whole blocks of 16384 bytes, each worth 2048: one byte takes one
    // block, and 16385 bytes take two, so 4096.
    EXPECT_EQ(rig.core->pldByteToTime(1), 2048);
    EXPECT_EQ(rig.core->pldByteToTime(16385), 4096);
    uint16_t v = 0;
    EXPECT_EQ(rig.core->pldGetCpuVersion(v), 0);
    EXPECT_EQ(v, 0x0123);
    EXPECT_EQ(rig.core->pldGetMessageTime(0), 0);
    EXPECT_EQ(rig.core->pldGetMessageTime(97), 0);
    // The damage is in the block a fresh format gives to CC. The free space is then reported as 0,
    // though the map still has free blocks.
    rig.rawProgram(2, 5, {0});
    rig.rawProgram(2, 6, {0});
    EXPECT_EQ(rig.core->pldGetCardInfo(5), 0);   // fails the verification

    Rig unknown(0x12, 0xFF);
    // The value starts at 1 so that the reset to 0 on failure can be seen.
    uint32_t b = 1;
    EXPECT_EQ(unknown.core->pldGetBlockSize(b), 104);
    EXPECT_EQ(b, 0u);
    // Without a known block size there is no time to work out, so the result is -1 as for a size
    // of 0.
    EXPECT_EQ(unknown.core->pldByteToTime(100), -1);
    EXPECT_EQ(unknown.core->pldCheckCard(), 104);
}

TEST(ResultText, CodesAndBands)
{
    // The rows pick codes at the edges: 709 has a text while 708 is an unknown number, and 1000
    // has another wording than 1001. The code 99 gives an empty text.
    struct Case {
        int32_t code;
        const char* text;
    } cases[] = {
        {0, "指定されたコマンドを実行しました。"},
        {100, "ＵＳＢからの応答がありません。(ﾘﾝｸ名取得ｴﾗｰ,ﾄﾞﾗｲﾊﾞｵｰﾌﾟﾝｴﾗｰ,ﾄﾞﾗｲﾊﾞｸﾛｰｽﾞｴﾗｰ)"},
        {112, "ドライバーがインストールさせていません。"},
        {113, "空きブロックがありません。(消去後に空無し）"},
        {151, "(ｺﾏﾝﾄﾞ応答Read 異常終了,ﾃﾞｰﾀRead　異常終了,Write後応答Read 異常終了)"},
        {610, "メッセージが壊れています。（ＢＢブロックエラー）"},
        {709, "イベント発行中です。"},
        {708, "不明なエラー番号です。"},
        {1001, "不明なエラー番号です。"},
        {1000, "不明なエラーです。"},
        {99, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pldErrorMessage(c.code), c.text) << c.code;
    // Not every code below 100 is empty: 2 has some text, whose wording is left open here.
    EXPECT_FALSE(pldErrorMessage(2).empty());
    EXPECT_EQ(pldErrorMessage(-1), "");
}
