// The print state and the layout operations: unit conversions, paper and
// page setup, column specs, header and footer texts, and the paging rules
// (no blank last sheet, cancel at the page check).
#include "print/PageSinks.h"
#include "print/tests/PdfText.h"
#include "print/PrintEngine.h"
#include "print/PrintTitles.h"

#include "store/Clock.h"

#include <QGuiApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mk::print;

namespace {

// A printer whose printable area starts 100 twips right and 120 twips down
// from the sheet's corner; its documents are PDF files.
class OffsetSink : public PdfSink {
public:
    using PdfSink::PdfSink;
    // The two offsets differ on purpose: a mix-up of the axes, or a missing swap in landscape,
    // then shows in the margins.
    int physicalOffsetXTwips() override { return 100; }
    int physicalOffsetYTwips() override { return 120; }
};

// Gives each test a fresh Engine and a PDF sink that writes doc-<n>.pdf into a temporary folder.
// The folder is declared before the sink, so it is still there when the sink is destroyed.
class EngineTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Engine e;
    PdfSink pdf{[this](int n) { return dir.filePath(QStringLiteral("doc-%1.pdf").arg(n)); }};

    static void SetUpTestSuite() { mk::test::ensureGuiApp(); }
    void SetUp() override
    {
        // The header prints the current time, so it is pinned to 2026/12/17 09:05. The clock is
        // shared by the whole process, which is why TearDown must set it back.
        mk::Clock::setFixed(QDateTime(QDate(2026, 12, 17), QTime(9, 5)));
        e.pfnsSetPaperSize(9, 0, 0);
    }
    void TearDown() override { mk::Clock::setSystem(); }
    void setPortrait(PageSink& sink, bool preview = false)
    {
        // Margins are in millimetres, left first, followed by the line width. A landscape test
        // calls psbSetPage itself.
        e.psbSetPage({25, 15, 15, 15}, 4, kPortrait, preview, false, 1, sink);
    }
};

} // namespace

// The expected values fit 56.7 twips to the millimetre. Two of them fall on a half and go to the
// even neighbour: 15 mm is 850.5 and gives 850, 25 mm is 1417.5 and gives 1418.
TEST(PrintUnits, MillimetresToTwipsRoundHalvesToEven)
{
    const std::pair<int, int> cases[] = {{15, 850}, {25, 1418}, {30, 1701}, {210, 11907}, {297, 16840},
                                         {1, 57},   {0, 0},     {354, 20072}};
    for (auto [mm, twips] : cases)
        EXPECT_EQ(mmToTwips(mm), twips) << mm << " mm";
}

// A code from the table ignores the width and height passed with it, as the 1×1 given for code 11
// shows. Code 5 is not in the table, so it becomes the user size 256 with the given millimetres.
TEST_F(EngineTest, PaperTableAndUserSizes)
{
    struct Case {
        int code, w, h;
        const char16_t* text;
        int code2, tw, th;
    } cases[] = {
        {9, 0, 0, u"Ａ４（210×297mm）", 9, 11907, 16840},
        {11, 1, 1, u"Ａ５（148×210mm）", 11, 8392, 11907},
        {12, 0, 0, u"Ｂ４（250×354mm）", 12, 14175, 20072},
        {13, 0, 0, u"Ｂ５（182×257mm）", 13, 10319, 14572},
        {5, 210, 297, u"210×297mm", 256, 11907, 16840},
        // A size far beyond 16 bits in twips no longer overflows.
        {256, 1000, 2000, u"1000×2000mm", 256, 56700, 113400},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(e.pfnsSetPaperSize(c.code, c.w, c.h), QString::fromUtf16(c.text));
        EXPECT_EQ(e.miPaperSize, c.code2);
        EXPECT_EQ(e.miPaperWidth, c.tw);
        EXPECT_EQ(e.miPaperHeight, c.th);
    }
}

TEST_F(EngineTest, OrientationTurnsThePaper)
{
    // A user size that is wider than high: portrait has to swap the sides to 11907×16840.
    e.pfnsSetPaperSize(256, 297, 210);
    setPortrait(pdf);
    EXPECT_EQ(e.miPaperWidth, 11907);
    EXPECT_EQ(e.miPaperHeight, 16840);
    e.pfnsSetPaperSize(9, 0, 0);
    e.psbSetPage({25, 15, 15, 15}, 4, kLandscape, false, false, 0, pdf);
    EXPECT_EQ(e.miPaperWidth, 16840);
    EXPECT_EQ(e.miPaperHeight, 11907);
    // Any other text leaves the paper as it is.
    e.psbSetPage({25, 15, 15, 15}, 4, QStringLiteral("?"), false, false, 0, pdf);
    EXPECT_EQ(e.miPaperWidth, 16840);
}

// Positions count from the corner of the printable area, not of the sheet. The left and top
// margins therefore lose the offset (1418 - 100 = 1318, 850 - 120 = 730), while the right and
// bottom ones gain it (850 + 100 = 950, 850 + 120 = 970).
TEST_F(EngineTest, MarginsLimitsAndPhysicalOffsets)
{
    OffsetSink printer([this](int n) { return dir.filePath(QStringLiteral("p-%1.pdf").arg(n)); });
    setPortrait(printer);
    EXPECT_EQ(e.miMarginLeft, 1318);
    EXPECT_EQ(e.miMarginTop, 730);
    EXPECT_EQ(e.miMarginRight, 950);
    EXPECT_EQ(e.miMarginBottom, 970);
    EXPECT_EQ(e.miRightLimit, 11907 - 950);
    EXPECT_EQ(e.miBottomLimit, 16840 - 970);
    EXPECT_EQ(e.miLineWidth, 4);

    // In landscape the offsets change axes: left is 1418 - 120 = 1298 and top is 850 - 100 = 750.
    e.psbSetPage({25, 15, 15, 15}, 4, kLandscape, false, false, 0, printer);
    EXPECT_EQ(e.miMarginLeft, 1298);
    EXPECT_EQ(e.miMarginTop, 750);
    EXPECT_EQ(e.miMarginRight, 970);
    EXPECT_EQ(e.miMarginBottom, 950);

    // The preview neither reads nor applies the offsets.
    ImageSink preview;
    e.psbSetPage({25, 15, 15, 15}, 4, kPortrait, true, false, 1, preview);
    EXPECT_EQ(e.miMarginLeft, 1418);
    EXPECT_EQ(e.miMarginTop, 850);
    EXPECT_EQ(e.miRightLimit, 11907 - 850);
    // The preview image has one pixel for 15 twips, rounded down: 11907 / 15 gives 793.
    EXPECT_EQ(preview.image().width(), 11907 / 15);

    // A margin below the offset stays negative: nothing clamps it.
    e.psbSetPage({1, 1, 1, 1}, 1, kPortrait, false, false, 0, printer);
    EXPECT_EQ(e.miMarginLeft, 57 - 100);
}

// The half is rounded down but never below 1, so that the thinnest line stays visible: 5 becomes
// 2, and 1 stays 1. The same width sent to the PDF sink is unchanged.
TEST_F(EngineTest, PreviewHalvesTheLineWidth)
{
    ImageSink preview;
    const std::pair<int, int> cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
    for (auto [in, out] : cases) {
        e.psbSetPage({25, 15, 15, 15}, in, kPortrait, true, false, 1, preview);
        EXPECT_EQ(e.miLineWidth, out) << in;
        e.psbSetPage({25, 15, 15, 15}, in, kPortrait, false, false, 1, pdf);
        EXPECT_EQ(e.miLineWidth, in) << in;
    }
}

TEST_F(EngineTest, FontMetricsOfTheReportFont)
{
    setPortrait(pdf);
    // The table is indexed by point size. Size 6 has no metrics and stays 0, which also makes the
    // first step of the loop below, 7 against 6, a check that size 7 is filled.
    EXPECT_EQ(e.mudtFont[6].iCharWidth, 0);
    EXPECT_EQ(e.mudtFont[6].iLineHeight, 0);
    // The report font is metric-compatible with the one the lists were laid
    // out for: a half-width "1" is half a point size, the line 1.4 sizes.
    EXPECT_EQ(e.mudtFont[9].iCharWidth, 90);
    // Nine points are 180 twips: half of that is the character width 90, and 1.4 times it is the
    // line height 252.
    EXPECT_EQ(e.mudtFont[9].iHalfWidth, 45);
    EXPECT_EQ(e.mudtFont[9].iLineHeight, 252);
    EXPECT_EQ(e.mudtFont[9].iTopPadding, 50);
    for (int size = 7; size <= 11; ++size)
        EXPECT_GT(e.mudtFont[size].iLineHeight, e.mudtFont[size - 1].iLineHeight) << size;
}

// A spec is three digits for the width in half-width characters, a letter for the alignment in
// either case, a blank and the title. C gives 2, R gives 1, and L or an unknown letter gives 0.
TEST_F(EngineTest, ColumnSpecsGiveWidthsAndPositions)
{
    setPortrait(pdf);
    e.setColumns({QStringLiteral("004C 使用"), QStringLiteral("035r 日付"), QStringLiteral("010c ｽｹｼﾞｭｰﾙ"),
                  QStringLiteral("004R "), QStringLiteral("000L x"), QStringLiteral("002? y")});
    e.psbSetColumn(9);
    const auto& c = e.mudtColumn;
    // Four characters of 90 plus a padding of 45 on each side make 450. The text then runs from 45
    // to 405 with its centre at 225.
    EXPECT_EQ(c[0].iWidth, 450);
    EXPECT_EQ(c[0].iLeft, 45);
    EXPECT_EQ(c[0].iCenter, 225);
    EXPECT_EQ(c[0].iRight, 405);
    EXPECT_EQ(c[0].lAlign, 2);
    EXPECT_EQ(c[0].sTitle, QStringLiteral("使用"));
    EXPECT_EQ(c[1].iLeft, 450 + 45);   // the next column starts where the first ends
    EXPECT_EQ(c[1].lAlign, 1);
    EXPECT_EQ(c[2].lAlign, 2);
    EXPECT_EQ(c[3].sTitle, QString());
    EXPECT_EQ(c[4].iWidth, 90);   // only the two paddings
    EXPECT_EQ(c[4].lAlign, 0);
    EXPECT_EQ(c[5].lAlign, 0);
    // Each column adds its characters times 90, plus 90 for its paddings; the six together come to
    // 5490.
    EXPECT_EQ(e.miTableWidth, 450 + 35 * 90 + 90 + 10 * 90 + 90 + 4 * 90 + 90 + 90 + 2 * 90 + 90);
}

TEST_F(EngineTest, BoxHeightOfTheColumnHeadings)
{
    setPortrait(pdf);
    e.setColumns({QStringLiteral("004R 番号")});
    e.psbSetColumn(9);
    e.miTableRows = 5;
    e.miX = 0;
    e.miY = 1000;
    e.psbPrintColumnTitle(9, false);
    // One line down whatever the boxes' height; miX at the table's end.
    EXPECT_EQ(e.miY, 1000 + 252);
    EXPECT_EQ(e.miX, 450);
    // The heading has begun a document that this test does not need, so it is dropped instead of
    // written.
    e.killDoc();
}

// The paddings are minimum widths: page 123 takes three places and is not cut.
TEST(PrintProgress, PageTextPadsThePageToTwoAndTheCountToThree)
{
    EXPECT_EQ(Engine::progressText(3, 12), QStringLiteral(" 3/ 12 ﾍﾟｰｼﾞを印刷中です。"));
    EXPECT_EQ(Engine::progressText(12, 120), QStringLiteral("12/120 ﾍﾟｰｼﾞを印刷中です。"));
    EXPECT_EQ(Engine::progressText(123, 150), QStringLiteral("123/150 ﾍﾟｰｼﾞを印刷中です。"));
}

// For mode 13 the number selects the title: 100 is the first guidance, 105 the step 5, and 123 is
// read as two digits, 2→3. The number 7 fits none of these and leaves the bare title. Modes 9 and
// 28 have no title and give an empty text.
TEST(PrintTitles, TitlesOfTheModes)
{
    const std::tuple<int, int, const char16_t*> cases[] = {
        {3, 0, u"回線設定"},          {4, 0, u"選択転送設定"},      {7, 0, u"工事試験設定"},
        {12, 0, u"選択転送"},         {12, 3, u"登録パターンＡ３"}, {13, 100, u"ツリー転送　案内１"},
        {13, 105, u"ツリー転送　５"}, {13, 123, u"ツリー転送　２→３"}, {13, 7, u"ツリー転送"},
        {23, 0, u"曜日スケジュール"}, {25, 9, u"特定日スケジュール Ａ"}, {26, 5, u"ツリー転送"},
        {26, 2, u"共通"},             {26, 99, u"メッセージ"},      {27, 0, u"カード情報"},
        {9, 0, u""},                  {28, 0, u""},
    };
    for (auto [mode, no, text] : cases)
        EXPECT_EQ(pfnvGetListTitle(static_cast<std::int16_t>(mode), no), QString::fromUtf16(text)) << mode << "/" << no;
}

TEST_F(EngineTest, HeaderAndFooterTexts)
{
    // 70 bytes of double-byte name: cut at 60 bytes, never inside a character.
    const QString name = QString(35, QChar(u'設')) + QStringLiteral(".mkp");
    // The folder in the path must not reach the header, which shows the file name alone.
    e.currentFile = [&] { return QStringLiteral("/home/u/") + name; };
    setPortrait(pdf);
    e.miPageNo = 3;
    e.miPageCount = 12;
    e.psbPrintHeader(2);
    e.psbPrintFooter(9);
    // The document has to be ended before its text can be read back from the file.
    ASSERT_TRUE(e.endDoc());
    const QString text = mk::test::pdfText(pdf.written().value(0));
    EXPECT_TRUE(text.contains(QStringLiteral("設定一覧"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("ファイル名：") + QString(30, QChar(u'設')))) << qPrintable(text);
    // 30 characters of two bytes fill the 60 bytes, so a 31st would mean the cut came too late.
    EXPECT_FALSE(text.contains(QString(31, QChar(u'設'))));
    EXPECT_TRUE(text.contains(QStringLiteral("印刷日時 2026/12/17 09:05")));
    EXPECT_TRUE(text.contains(QStringLiteral("3／12")));
}

TEST_F(EngineTest, HeaderWithoutFileNameKeepsTheDateLine)
{
    e.currentFile = [] { return QString(); };
    setPortrait(pdf);
    e.psbPrintHeader(2);
    // Two lines of 252 twips are used up even though there is no name to print.
    EXPECT_EQ(e.miY, e.miMarginTop + 2 * 252);
    e.killDoc();
}

namespace {
// A report of `pages` pages drawn by the paging protocol.
void pagedReport(Engine& e, int pages)
{
    e.miPageCount = pages;
    e.runPages([&] {
        e.psbPrintHeader(2);
        e.psbShowPrintPage();
        e.printText(e.miMarginLeft, e.miY, QStringLiteral("page %1").arg(e.miPageNo));
        e.psbPrintFooter(9);
    });
}
} // namespace

TEST_F(EngineTest, PagingEndsWithoutABlankSheetAndNothingDrawnMakesNoDocument)
{
    setPortrait(pdf);
    pagedReport(e, 3);
    ASSERT_TRUE(e.endDoc());
    ASSERT_EQ(pdf.written().size(), 1);
    EXPECT_EQ(mk::test::pdfPages(pdf.written()[0]), 3);
    EXPECT_TRUE(mk::test::pdfText(pdf.written()[0], 3).contains(QStringLiteral("page 3")));

    // A report that draws nothing: no document at all.
    setPortrait(pdf);
    // A new sheet alone does not count as drawing, so endDoc returns false and the list of written
    // files does not grow.
    e.newPage();
    EXPECT_FALSE(e.endDoc());
    EXPECT_EQ(pdf.written().size(), 1);
}

TEST_F(EngineTest, PreviewDrawsOnlyTheAskedPage)
{
    ImageSink preview;
    std::vector<std::pair<int, int>> labels;
    e.onPreviewPage = [&](int count, int page) { labels.emplace_back(count, page); };
    e.psbSetPage({25, 15, 15, 15}, 4, kPortrait, true, false, 2, preview);
    e.psbCancelPrint();   // not consulted in preview
    pagedReport(e, 5);
    // The callback comes once, with the count of all pages first and the page asked for second.
    EXPECT_EQ(labels, (std::vector<std::pair<int, int>>{{5, 2}}));
    // The request is still pending because the preview passed over it; a printing run would have
    // taken it up.
    EXPECT_TRUE(e.cancelRequested());
    e.endDoc();
}

TEST_F(EngineTest, CancelTakesEffectAtThePageCheckAfterTheNewSheet)
{
    setPortrait(pdf);
    std::vector<int> drawn;
    e.miPageCount = 5;
    auto report = [&] {
        e.runPages([&] {
            drawn.push_back(e.miPageNo);
            e.psbPrintHeader(2);
            e.psbShowPrintPage();
            // The click on 中止 arrives while page 2 is drawn.
            if (e.miPageNo == 2)
                e.psbCancelPrint();
        });
    };
    // The request made on page 2 comes after that page's check, so page 2 is finished and the
    // throw happens before the body is called for page 3.
    EXPECT_THROW(report(), PrintCancelled);
    EXPECT_EQ(drawn, (std::vector<int>{1, 2}));
    EXPECT_FALSE(e.cancelRequested());   // consumed
    // The exception leaves the document open. Only killDoc discards it, and after that neither the
    // sink's list nor the folder shows a file.
    e.killDoc();
    EXPECT_TRUE(pdf.written().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}
