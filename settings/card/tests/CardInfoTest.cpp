// The card information list: the texts of tblCard from a card data file.
#include "card/CardInfo.h"

#include "card/tests/CardFixture.h"
#include "store/ShiftJis.h"

namespace {

using namespace mk::card;
using mk::test::writeBytes;

// Checks the texts that the card information list shows for given bytes of a card data file.
// CardFile holds the image of a used card in memory; a test changes the bytes it is about and asks
// for single rows through text(), which sends the image through a real file. The two tests of the
// whole list instead let pfnlSetCardInfo fill tblCard and read the rows back from the database, so
// they need the table that the fixture's SetUp copies. Only the count format is called directly,
// without an image.
constexpr int CC = int(pld::kFileOffCC), D0 = int(pld::kFileOffD0), D1 = int(pld::kFileOffD1),
              EE = int(pld::kFileOffEE), DC = int(pld::kFileOffDC), DD = int(pld::kFileOffDD);

// A card data file as the control reads it from a used card.
struct CardFile {
    // The 0xFF fill is in place before the constructor body runs, so a byte that the constructor
    // does not set reads as 0xFF, not as zero.
    QByteArray b = QByteArray(int(kCardDataFileSize), char(0xFF));
    std::uint8_t* p() { return reinterpret_cast<std::uint8_t*>(b.data()); }
    // Overwrites bytes in place from offset at and never grows the image, so the whole list has to
    // fit between at and the end of the file.
    void put(int at, std::initializer_list<int> v)
    {
        for (int x : v)
            b[at++] = char(x);
    }
    // Most values set here come back as a row in UsedCardShowsEveryField: the six bytes at CC + 6
    // are BCD and become 2024/11/30 08:05 in row 1, program version 1, 2, 3 becomes Ver.1.23 in
    // row 29, and the length 500 of channel 5 becomes 1000 ms in row 105. Changing a value here
    // means changing the expected text there.
    CardFile()
    {
        b.replace(0, 8, "ENL-5861");
        // Has to come before the header writes below, which it would otherwise wipe. It starts at
        // 8 to leave the identifier alone.
        std::memset(p() + 8, 0, 4680);   // header counts and lengths
        pld::writeU16le(p() + pld::kOffChip1Blocks, 1024);
        pld::writeU16le(p() + pld::kOffChip2Blocks, 0);
        pld::writeU16le(p() + pld::kOffFreeBlocks, 512);
        pld::writeU16le(p() + pld::kOffBadBlocks, 3);
        pld::setHdrChannelBlocks(p(), 96, 10);
        pld::setHdrChannelLength(p(), 93, 30000);
        pld::setHdrChannelLength(p(), 5, 500);
        put(int(pld::kOffCpuVer), {2, 1, 5, 1, 0, 0});
        pld::writeU32le(p() + pld::kOffBlockBytes, 16384);
        put(int(pld::kOffProgramVer), {1, 2, 3});
        std::memset(p() + CC, 0, 1022);
        put(CC + 0, {0x03, 0x04, 0x05, 0x12, 0x34, 0x56});
        put(CC + 6, {0x24, 0x11, 0x30, 0x08, 0x05, 0x00});
        b[CC + 15 + 5] = 1;
        put(CC + 189, {1, 1, 2});
        put(CC + 252, {1, 0, 1, 0});
        put(CC + 272, {0x24, 0x01, 0x02, 0x03, 0x04});
        pld::writeU32le(p() + CC + cc::TransLine1, 12345);
        pld::writeU32le(p() + CC + cc::InAll, 1234567);
        pld::writeU32le(p() + CC + cc::AnsOnlyLine2, 1000);
        b[D0 + d0::pattern(1)] = 0x11;
        b[D0 + d0::pattern(9)] = 0x12;
        b[D1 + 1830] = 0x03;
        const QByteArray name = mk::toCp932(QStringLiteral("ＭＫカード "));
        // Replaces exactly as many bytes as the name has, so the file keeps its size and the
        // blocks behind the name do not shift. The trailing space of the name is there to be
        // trimmed in row 51.
        b.replace(EE, name.size(), name);
        b[EE + 2304] = 8;
        put(DC, {0x25, 0x01, 0x31, 0x23, 0x59, 0x00});
        // A telephone entry of 12 bytes: digits in half bytes, where A stands for 0 and F is
        // filler, so 3A AF reads 300. The byte after the ten digit bytes gives the kind, here the
        // one shown as 内線 in row 24. The next entry is all filler and makes row 25 登録なし.
        put(DD + 1440, {0x3A, 0xAF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0});
        put(DD + 1452, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 255, 0});
    }
    QString text(int no, int type = 1) const { return cardInfoText(normal(), no, type).data; }
    // cardInfoBytes takes a path, so the image goes through a file. The directory is deleted on
    // return, when the bytes are already in memory.
    QByteArray normal() const
    {
        QTemporaryDir d;
        const QString path = d.filePath(QStringLiteral("ReadCard.dat"));
        writeBytes(path, b);
        return cardInfoBytes(path);
    }
};

struct CardInfo : mk::test::CardFixture {
    // Copies the rows of tblCard out of the master database into the working one, so that the
    // tests change only the copy. CREATE TABLE AS brings no keys or indexes along, and the lookups
    // by fldNo need none.
    void SetUp() override
    {
        CardFixture::SetUp();
        gdbData.attach(gsAppPath + mk::kMasterDbName, QStringLiteral("src"));
        gdbData.exec(QStringLiteral("CREATE TABLE tblCard AS SELECT * FROM src.tblCard"));
        gdbData.detach(QStringLiteral("src"));
    }
    static QString data(int no)
    {
        return gdbData.scalarText(QStringLiteral("SELECT fldData FROM tblCard WHERE fldNo = ?1"), no);
    }
    static QString item(int no)
    {
        return gdbData.scalarText(QStringLiteral("SELECT fldItem FROM tblCard WHERE fldNo = ?1"), no);
    }
};

TEST_F(CardInfo, NoFileShowsTheEmptyForms)
{
    // Nothing has written the file at this point; a missing file is no error but gives 0 and the
    // empty forms.
    ASSERT_EQ(pfnlSetCardInfo(path(QStringLiteral("ReadCard.dat"))), 0);
    const std::pair<int, const char*> expected[] = {
        {1, "----/--/-- --:--"}, {2, "－"}, {4, "－"}, {5, "----/--/-- --:--"}, {6, "－"}, {9, "－"},
        {10, "----年 ～ ----年"}, {11, "－"}, {12, "－"}, {13, "－"}, {14, "データなし"}, {15, "    －     "},
        {23, "    －     "}, {24, "登録なし"}, {26, "--:--"}, {27, "--:--"}, {28, "----/--/-- --:--"},
        {29, "Ver.-.--"}, {51, ""}, {52, "Ver.-.--"}, {53, "Ver.-.--"}, {54, "00000000ms  0:00"},
        {55, "－－"}, {56, ""}, {57, "00000000ms  0:00"}, {58, "0"}, {101, "00000000ms  0:00"},
        {196, "00000000ms  0:00"},
    };
    for (const auto& [no, text] : expected)
        EXPECT_EQ(data(no), QString::fromUtf8(text)) << "row " << no;
    EXPECT_EQ(item(24), QStringLiteral("転送先１"));
    EXPECT_EQ(item(101), QStringLiteral("　"));
}

TEST_F(CardInfo, UsedCardShowsEveryField)
{
    CardFile f;
    writeBytes(path(QStringLiteral("ReadCard.dat")), f.b);
    ASSERT_EQ(pfnlSetCardInfo(path(QStringLiteral("ReadCard.dat"))), 0);
    const std::pair<int, const char*> expected[] = {
        {1, "2024/11/30 08:05"}, {2, "外線(ｺｰﾙﾘﾚｰ)"}, {3, "外線(ｺｰﾙﾘﾚｰ)"}, {4, "ＶｏＩＰ"},
        {5, "2003/04/05 12:34"}, {6, "使用する"}, {7, "使用しない"}, {8, "使用する"}, {9, "使用しない"},
        {10, "2003年 ～ 2007年"}, {11, "登録あり"}, {12, "登録なし"}, {13, "登録あり"},
        {14, "2024/01/02 03:04"}, {15, "   12,345件"}, {16, "        0件"}, {19, "    1,000件"},
        {23, "1,234,567件"}, {25, "登録なし"}, {26, " 1:00"}, {27, "--:--"}, {28, "2025/01/31 23:59"},
        {29, "Ver.1.23"}, {51, "ＭＫカード"}, {52, "Ver.2.15"}, {53, "Ver.1.00"}, {54, "01048576ms 17:29"},
        {55, "３０分用"}, {56, "ENL-5861"}, {57, "01009664ms 16:50"}, {58, "16384"},
        {101, "00000000ms  0:00"}, {105, "00001000ms  0:01"},
    };
    for (const auto& [no, text] : expected)
        EXPECT_EQ(data(no), QString::fromUtf8(text)) << "row " << no;
    // The item text changes with the entry too: a registered destination adds its kind, an empty
    // one keeps the bare name, and a recorded channel gets a circle in row 100 plus its number.
    EXPECT_EQ(item(24), QStringLiteral("転送先１　　　内線"));
    EXPECT_EQ(data(24), QStringLiteral("                  300"));
    EXPECT_EQ(item(25), QStringLiteral("転送先２"));
    EXPECT_EQ(item(105), QStringLiteral("○"));
    EXPECT_EQ(item(106), QStringLiteral("　"));
}

TEST_F(CardInfo, FileOfAnotherCardOrNewerProgramShowsNoData)
{
    // One wrong byte in an otherwise complete image is enough to make the rows fall back to the
    // forms of a missing file.
    for (const auto& [what, offset, value] :
         {std::tuple{"identifier", 0, 'X'}, std::tuple{"data version", int(pld::kOffPcVer), '\x02'}}) {
        SCOPED_TRACE(what);
        CardFile f;
        f.b[offset] = value;
        EXPECT_EQ(f.text(1), QStringLiteral("----/--/-- --:--"));
        EXPECT_EQ(f.text(2), QStringLiteral("－"));
        EXPECT_EQ(f.text(5), QStringLiteral("----/--/-- --:--"));
        EXPECT_EQ(f.text(6), QStringLiteral("－"));
        EXPECT_EQ(f.text(10), QStringLiteral("----年 ～ ----年"));
        EXPECT_EQ(f.text(14), QStringLiteral("データなし"));
        EXPECT_EQ(f.text(15, 6), QStringLiteral("    －     "));
        EXPECT_EQ(f.text(24), QStringLiteral("登録なし"));
        EXPECT_EQ(f.text(28), QStringLiteral("----/--/-- --:--"));
    }
}

TEST_F(CardInfo, CapacityClass)
{
    struct Case {
        int chip1, chip2;
        std::uint32_t blockBytes;
        const char* text;
    };
    // The blocks of both chips are added before the class is chosen: 512 + 512 blocks of 16384
    // bytes are the same 16 MiB as 1024 + 0. Half of that has no class and shows dashes, as does a
    // block size of 0.
    for (const Case& c : {Case{1024, 0, 16384, "３０分用"}, Case{512, 512, 16384, "３０分用"},
                          Case{2048, 2048, 16384, "１２０分用"}, Case{512, 0, 16384, "－－"},
                          Case{1024, 0, 0, "－－"}}) {
        CardFile f;
        pld::writeU16le(f.p() + pld::kOffChip1Blocks, std::uint16_t(c.chip1));
        pld::writeU16le(f.p() + pld::kOffChip2Blocks, std::uint16_t(c.chip2));
        pld::writeU32le(f.p() + pld::kOffBlockBytes, c.blockBytes);
        EXPECT_EQ(f.text(55), QString::fromUtf8(c.text)) << c.chip1 << "+" << c.chip2;
    }
}

TEST_F(CardInfo, Counts)
{
    // The number is right-aligned to nine characters including its commas, so 12345 gets three
    // spaces. The largest 32-bit count needs thirteen and widens the text instead of being cut.
    for (const auto& [count, text] : {std::pair{0u, "        0件"}, std::pair{999u, "      999件"},
                                      std::pair{1000u, "    1,000件"}, std::pair{12345u, "   12,345件"},
                                      std::pair{999999u, "  999,999件"}, std::pair{1234567u, "1,234,567件"},
                                      std::pair{4294967295u, "4,294,967,295件"}})
        EXPECT_EQ(formatCount(count), QString::fromUtf8(text)) << count;
}

TEST_F(CardInfo, DatesBefore2002AreDashes)
{
    struct Case {
        std::initializer_list<int> bytes;
        const char* text;
    };
    // The first byte is the BCD year after 2000. Years 00 and 01 give dashes although the rest is
    // a valid date, 02 is the first one shown, and a month of 13 or a field of 0xFF gives dashes
    // as well.
    for (const Case& c : {Case{{0x00, 0x12, 0x31, 0x23, 0x59, 0x59}, "----/--/-- --:--"},
                          Case{{0x01, 0x12, 0x31, 0x23, 0x59, 0x59}, "----/--/-- --:--"},
                          Case{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "----/--/-- --:--"},
                          Case{{0x02, 0x01, 0x01, 0x00, 0x00, 0x00}, "2002/01/01 00:00"},
                          Case{{0x25, 0x13, 0x01, 0x00, 0x00, 0x00}, "----/--/-- --:--"}}) {
        CardFile f;
        f.put(CC + 6, c.bytes);
        EXPECT_EQ(f.text(1), QString::fromUtf8(c.text));
    }
}

TEST_F(CardInfo, CardNameWithoutPadding)
{
    CardFile f;
    // Fills the 20 bytes of the name. Zero and 0xFF are dropped wherever they stand, so the zero
    // in front does not end the text, and the space left at the end is trimmed.
    f.put(EE, {0x00, 'M', 0xFF, 'K', ' ', 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
               0xFF, 0xFF, 0xFF});
    EXPECT_EQ(f.text(51), QStringLiteral("MK"));
}

} // namespace
