// The lists on a settings set made from the template, rendered to PDF and
// read back: page counts, the texts that matter, and that nothing is drawn
// below the bottom limit of A4 with the default margins.
#include "store/tests/NewSetFixture.h"
#include "print/PageSinks.h"
#include "print/tests/PdfText.h"
#include "print/PrintRun.h"

#include "store/SettingState.h"
#include "store/Schedule.h"
#include "store/Clock.h"

#include <QDir>
#include <QRegularExpression>

using namespace mk::print;

namespace {

// Prints one list at a time through runPrint and reads the result back. A test first edits the
// settings tables through gdbData or sets global flags such as gfTwoStep, and queues the replies
// to message boxes in ui.answers. Then print() makes the documents with an engine and sink of its
// own, and text(), pages() and expectFits() examine the Result. The tests for colour, preview and
// cancelling call runPrint themselves, because they need another sink, a page number or a callback
// on the engine.
class ReportsTest : public mk::test::NewSetFixture {
protected:
    static void SetUpTestSuite() { mk::test::ensureGuiApp(); }
    // Google Test builds a new fixture for each test, so each has its own directory, which goes
    // away with its files when the test ends.
    QTemporaryDir out;
    // Goes into the file names, so a second run in the same test does not overwrite the documents
    // of the first: the first run writes r1-1.pdf, the next r2-1.pdf.
    int runs = 0;

    // What outlives a run. The engine and the sink are local to print(), so their figures are
    // copied here; lowest and bottom are measures of the same page and can be compared directly.
    struct Result {
        RunEnd end;
        QStringList files;
        double lowest;
        int bottom;
    };
    // One run of a print mode on a fresh engine; the documents are PDF files.
    Result print(std::int16_t mode, int no = 0, bool first = true, int yearFrom = 0, int yearTo = 0)
    {
        // A new engine each time, so that the lowest point drawn belongs to this run alone and not
        // to an earlier list.
        Engine e;
        e.currentFile = [] { return QStringLiteral("/data/fixture.mkp"); };
        e.pfnsSetPaperSize(9, 0, 0);
        const QString base = out.filePath(QStringLiteral("r%1").arg(++runs));
        // The sink asks for a name with the document's number; base is captured by value. The
        // helpers below read only the first document of a run.
        PdfSink pdf([base](int n) { return base + QStringLiteral("-%1.pdf").arg(n); });
        RunChoices c;
        c.printMode = mode;
        c.printNo = no;
        c.firstObject = first;
        // A yearFrom of 0, the default, stands for no range. Callers that want a range must give
        // both years, as in print(18, 0, true, 2027, 2030).
        c.thisYearOnly = yearFrom == 0;
        c.yearFrom = yearFrom;
        c.yearTo = yearTo;
        // Only modes 19 and 26 are printed across the page here; every other mode, 119 included,
        // is asked for upright.
        c.orientation = (mode == 19 || mode == 26) ? kLandscape : kPortrait;
        // Page 0 and false ask for a whole print run; the preview test passes a page number and
        // true instead.
        const RunEnd end = runPrint(e, pdf, c, 0, false);
        return {end, pdf.written(), e.lowestDrawn(), e.miBottomLimit};
    }
    // value(0) gives an empty name when the run wrote no file, where an index would go out of
    // range. Check r.end or r.files first if an empty result matters.
    static QString text(const Result& r, int page = 0) { return mk::test::pdfText(r.files.value(0), page); }
    static int pages(const Result& r) { return mk::test::pdfPages(r.files.value(0)); }
    // Everything drawn lies above the bottom limit.
    static void expectFits(const Result& r) { EXPECT_LE(r.lowest, r.bottom); }
};

} // namespace

// Modes 21 and 22 both read tblTelephone: rows 1 and 2 serve the first list, rows 101 and 102 the
// second.
TEST_F(ReportsTest, TelephoneNumbers)
{
    gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = '0312345678', fldTelType = 4, fldComment = '本社', "
                                "fldTalkGain = 2 WHERE fldTelNo = 1"));
    // A step dials it: in use.
    gdbData.exec(QStringLiteral("INSERT INTO tblGroupStep (fldGroupNo, fldSelectNo, fldTransNo, fldMsgCall, fldMsgArrival) "
                                "VALUES (1, '1', 1, 0, 0)"));
    // Two entries share each field, the second starting at column 10: 201 and seven spaces make
    // 10, and 受付, counted as two columns a character, makes 4 and six spaces 10. The arrow checked
    // below stands for such a pair.
    gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = '201       202', fldTelType = 0, "
                                "fldComment = '受付      営業' WHERE fldTelNo = 2"));
    gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = '0120111222', fldTelType = 0, fldTalkGain = 3 "
                                "WHERE fldTelNo = 101"));
    // Channel 75 with an empty number: the row that must not show 75ch in the second list.
    gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = '', fldTelType = 75, fldTalkGain = 3 "
                                "WHERE fldTelNo = 102"));
    Result r = print(21);
    ASSERT_EQ(r.end, RunEnd::Printed);
    EXPECT_EQ(pages(r), 1);
    QString t = text(r);
    EXPECT_TRUE(t.contains(QStringLiteral("転送先一覧")));
    EXPECT_TRUE(t.contains(QStringLiteral("○")));
    EXPECT_TRUE(t.contains(QStringLiteral("本社")));
    // Either grouping of the ten digits is accepted, 4 and 6 or 6 and 4, so the test does not
    // settle where the hyphen goes.
    EXPECT_TRUE(t.contains(QStringLiteral("0312-345678")) || t.contains(QStringLiteral("031234-5678")));
    EXPECT_TRUE(t.contains(QStringLiteral("大きい")));
    EXPECT_TRUE(t.contains(QStringLiteral("受付")) && t.contains(QStringLiteral("→")));
    EXPECT_TRUE(t.contains(QStringLiteral(" 50")));
    expectFits(r);

    r = print(22);
    t = text(r);
    EXPECT_TRUE(t.contains(QStringLiteral("転送専用一覧")));
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(t.contains(QStringLiteral("%1c").arg(i))) << i;
    EXPECT_TRUE(t.contains(QStringLiteral("－")));    // arrival channel 0
    EXPECT_TRUE(t.contains(QStringLiteral("最大")));  // a number makes it a transfer line
    EXPECT_FALSE(t.contains(QStringLiteral("75ch"))); // a blank number shows no channel
    expectFits(r);
}

TEST_F(ReportsTest, HolidayListAndItsGrowingFrame)
{
    // The row for month 0 and day 0 is no holiday but holds the switches: 8 prints as 使用する and 255
    // as 使用しない, as the two checks below show.
    gdbData.exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 8, fldMonday = 255 WHERE fldMonth = 0 AND fldDay = 0"));
    Result r = print(20);
    ASSERT_EQ(r.end, RunEnd::Printed);
    QString t = text(r);
    EXPECT_TRUE(t.contains(QStringLiteral("祝日一覧")));
    EXPECT_TRUE(t.contains(QStringLiteral("祝日：使用する")));
    EXPECT_TRUE(t.contains(QStringLiteral("振替休日：使用しない")));
    EXPECT_TRUE(t.contains(QStringLiteral("元日")));
    EXPECT_TRUE(t.contains(QStringLiteral(" 25 ")) || t.contains(QStringLiteral(" 25\n")));
    expectFits(r);

    // More holidays than the 25 lines: the frame grows and still fits the page.
    for (int d = 1; d <= 20; ++d)
        gdbData.exec(QStringLiteral("INSERT INTO tblSyukujitu VALUES (12, ?1, ?2, '', 255, 255)"), d,
                     QStringLiteral("休日%1").arg(d));
    r = print(20);
    EXPECT_EQ(pages(r), 1);
    // The last row added; finding it on the single page shows that the grown frame dropped nothing
    // at its end.
    EXPECT_TRUE(text(r).contains(QStringLiteral("休日20")));
    expectFits(r);

    // No holiday row at all: the question comes before anything is drawn.
    gdbData.exec(QStringLiteral("DELETE FROM tblSyukujitu"));
    // The reply must be queued before the run, since the box is answered while runPrint is at
    // work.
    ui.answers = {mk::vbNo};
    r = print(20);
    EXPECT_EQ(r.end, RunEnd::Nothing);
    EXPECT_TRUE(r.files.isEmpty());
    EXPECT_EQ(ui.numbers().back(), 7);
}

// Fifty-one days from 1 January to 20 February 2027 at fifty a page leave one row for page 2.
TEST_F(ReportsTest, SpecificDaysFiftyAPageWithRunningNumbers)
{
    for (int i = 0; i < 51; ++i) {
        // Going through QDate carries the count over the end of January: i = 31 gives 1 February.
        const QDate d = QDate(2027, 1, 1).addDays(i);
        gdbData.exec(QStringLiteral("INSERT INTO tblYear VALUES (?1, ?2, ?3, ?4, '')"), d.year(), d.month(), d.day(),
                     i == 0 ? 0 : 9);
    }
    gdbData.exec(QStringLiteral("INSERT INTO tblYear VALUES (2031, 1, 1, 10, '')"));   // outside the range
    Result r = print(18, 0, true, 2027, 2030);
    ASSERT_EQ(r.end, RunEnd::Printed);
    ASSERT_EQ(pages(r), 2);
    const QString p1 = text(r, 1), p2 = text(r, 2);
    EXPECT_TRUE(p1.contains(QStringLiteral("特定日スケジュール登録一覧")));
    EXPECT_TRUE(p1.contains(QStringLiteral("停止")));
    EXPECT_TRUE(p1.contains(QStringLiteral("Ａ")));
    // Page 2 has one registered day, yet its lines are numbered through to the end: 50 + 1 = 51 up
    // to 50 + 50 = 100.
    EXPECT_TRUE(p2.contains(QStringLiteral(" 51 ")));
    EXPECT_TRUE(p2.contains(QStringLiteral("100")));
    EXPECT_TRUE(p2.contains(QStringLiteral("2／2")));
    EXPECT_FALSE(p2.contains(QStringLiteral("２０３１")));
    expectFits(r);

    // Nothing registered: message 7; No prints nothing.
    ui.answers = {mk::vbNo};
    r = print(18, 0, true, 2040, 2041);
    EXPECT_EQ(r.end, RunEnd::Nothing);
    EXPECT_TRUE(r.files.isEmpty());
    // Yes to the same question goes on with the empty list, so the same range now gives a page.
    ui.answers = {mk::vbYes};
    r = print(18, 0, true, 2040, 2041);
    EXPECT_EQ(pages(r), 1);   // the empty frame
}

TEST_F(ReportsTest, MessageListSectionsAndFooters)
{
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldComment = ?1, fldUse = 1, fldNecessary = 1 WHERE fldCh = 61"),
                 QString(500, u'a'));
    // With firstObject false the run takes in every section; the calls further down leave it true
    // and get a single section.
    Result r = print(26, 0, false);
    ASSERT_EQ(r.end, RunEnd::Printed);
    ASSERT_EQ(pages(r), 9);
    EXPECT_TRUE(text(r, 1).contains(QStringLiteral("1／9")));
    EXPECT_TRUE(text(r, 9).contains(QStringLiteral("9／9")));
    const QString p7 = text(r, 7);
    EXPECT_TRUE(p7.contains(QStringLiteral("呼出案内")));
    EXPECT_TRUE(p7.contains(QStringLiteral("○")));
    // 500 characters wrap into lines of 130, 130, 130 and 110.
    EXPECT_TRUE(p7.contains(QString(130, u'a') + u'\n'));
    EXPECT_TRUE(p7.contains(QString(110, u'a') + u'\n'));
    // Together with the check for 130 this fixes the width: one more character on a line would
    // make a run of 131.
    EXPECT_FALSE(p7.contains(QString(131, u'a')));
    expectFits(r);

    r = print(26, 4);
    EXPECT_EQ(pages(r), 4);
    // The footer counts the pages of this run, so section 4 alone ends in 4／4 and not in a number
    // out of nine.
    EXPECT_TRUE(text(r, 4).contains(QStringLiteral("4／4")));
    r = print(26, 7);
    EXPECT_EQ(pages(r), 1);
}

TEST_F(ReportsTest, DayPatternsTwoAPage)
{
    for (int p : {1, 2, 3}) {
        // A pattern needs both: the fldStep mark here and the step itself in tblDayStep. Patterns
        // 1, 2 and 3 are Sunday, Monday and Tuesday, so Tuesday falls on page 2.
        gdbData.exec(QStringLiteral("UPDATE tblDayPattern SET fldStep = 1 WHERE fldNo = ?1"), p);
        gdbData.exec(QStringLiteral("INSERT INTO tblDayStep VALUES (?1, 8, 30, '', 17)"), p);
    }
    Result r = print(17);
    ASSERT_EQ(r.end, RunEnd::Printed);
    ASSERT_EQ(pages(r), 2);
    const QString p1 = text(r, 1);
    EXPECT_TRUE(p1.contains(QStringLiteral("スケジュール一覧")));
    EXPECT_TRUE(p1.contains(QStringLiteral("日曜日スケジュール")));
    EXPECT_TRUE(p1.contains(QStringLiteral("月曜日スケジュール")));
    EXPECT_TRUE(p1.contains(QStringLiteral("8:30")));
    // No step inserted here has this time; the only one is at 8:30.
    EXPECT_TRUE(p1.contains(QStringLiteral("24:00")));
    EXPECT_TRUE(text(r, 2).contains(QStringLiteral("火曜日スケジュール")));
    expectFits(r);

    // A range without a pattern with steps: message 305, nothing printed.
    r = print(25, 0, false);
    EXPECT_EQ(r.end, RunEnd::Nothing);
    EXPECT_EQ(ui.numbers().back(), 305);
    // One pattern without steps: message 7 first.
    ui.answers = {mk::vbYes};
    r = print(25, 9);
    EXPECT_EQ(ui.numbers().back(), 7);
    EXPECT_TRUE(text(r).contains(QStringLiteral("コメント：")));
    expectFits(r);
}

TEST_F(ReportsTest, SelectionPatternsThreeBlocksAPage)
{
    // Four patterns at three blocks a page: Ａ１ to Ａ３ fill page 1 and Ａ４ is left for page 2.
    gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldRegist = 1 WHERE fldGroupNo BETWEEN 1 AND 4"));
    gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = '201', fldTelType = 1, fldComment = '受付' "
                                "WHERE fldTelNo = 1"));
    // In column order: group 1, key 1, destination 1, message 61 and arrival message 71.
    // Destination 1 is the telephone row set above, which is where 受付 on the page comes from.
    gdbData.exec(QStringLiteral("INSERT INTO tblGroupStep VALUES (1, '1', 1, 61, 71)"));
    Result r = print(12, 1, false);
    ASSERT_EQ(r.end, RunEnd::Printed);
    ASSERT_EQ(pages(r), 2);
    const QString p1 = text(r, 1);
    EXPECT_TRUE(p1.contains(QStringLiteral("選択転送一覧")));
    EXPECT_TRUE(p1.contains(QStringLiteral("登録パターン Ａ３")));
    EXPECT_FALSE(p1.contains(QStringLiteral("登録パターン Ａ４")));
    EXPECT_TRUE(p1.contains(QStringLiteral("受付")));
    EXPECT_TRUE(p1.contains(QStringLiteral("61ch")));
    EXPECT_TRUE(p1.contains(QStringLiteral("切断")));   // time-out and mis-selection without a row
    EXPECT_TRUE(p1.contains(QStringLiteral("1／2")));
    EXPECT_TRUE(text(r, 2).contains(QStringLiteral("登録パターン Ａ４")));
    expectFits(r);

    // Debug mode adds the destination number, on rows with a telephone number only.
    gfDebug = true;
    r = print(12, 1);
    const QString debug = text(r);
    EXPECT_TRUE(debug.contains(QStringLiteral("番号")));
    // Key 1, then the added destination number 1, then the telephone type. The gaps are matched
    // loosely because the spacing of text read from a PDF is not fixed.
    EXPECT_TRUE(debug.contains(QRegularExpression(QStringLiteral("ﾀﾞｲﾔﾙ1\\s+1\\s+内線"))));
    // The flag is global and would otherwise put the extra column into the runs that follow in
    // this test.
    gfDebug = false;
    expectFits(r);

    // One unregistered pattern: message 7; No prints nothing.
    ui.answers = {mk::vbNo};
    // Pattern 5 lies just outside the four registered above.
    r = print(12, 5);
    EXPECT_EQ(r.end, RunEnd::Nothing);
    EXPECT_EQ(ui.numbers().back(), 7);
    // No registered pattern at all: message 305.
    gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldRegist = 0"));
    r = print(12, 1, false);
    EXPECT_EQ(r.end, RunEnd::Nothing);
    EXPECT_EQ(ui.numbers().back(), 305);
}

TEST_F(ReportsTest, ThreeLevelTreeWithItsOverviewPage)
{
    gfTwoStep = false;
    // Five groups at four blocks a page need two pages, and the overview in front makes three.
    gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldRegist = 1 WHERE fldGroupNo BETWEEN 111 AND 115"));
    Result r = print(13, 111, false);
    ASSERT_EQ(r.end, RunEnd::Printed);
    ASSERT_EQ(pages(r), 3);   // the overview, then 4 + 1 blocks
    const QString p1 = text(r, 1);
    EXPECT_TRUE(p1.contains(QStringLiteral("動作設定：３階層")));
    EXPECT_TRUE(p1.contains(QStringLiteral("案内３")));
    EXPECT_TRUE(p1.contains(QStringLiteral("転送")));
    EXPECT_TRUE(text(r, 3).contains(QStringLiteral("3／3")));
    expectFits(r);

    // All tree groups answering only: the overview page alone.
    gfTreeAnsOnly = true;
    r = print(13, 100, false);
    EXPECT_EQ(pages(r), 1);
    EXPECT_TRUE(text(r).contains(QStringLiteral("すべて応答専用")));
    expectFits(r);
}

TEST_F(ReportsTest, CardInformationTwoPages)
{
    // Without the card screen's table there is nothing to print.
    Result r = print(27);
    EXPECT_EQ(r.end, RunEnd::Nothing);
    EXPECT_EQ(ui.numbers().back(), 305);

    gdbData.exec(QStringLiteral("ATTACH DATABASE ?1 AS src"), gsAppPath + mk::kMasterDbName);
    // Copies the table with its rows from the master database into the settings database, where
    // the list looks for it. SQLite carries over no keys or indexes this way.
    gdbData.exec(QStringLiteral("CREATE TABLE tblCard AS SELECT * FROM src.tblCard"));
    gdbData.exec(QStringLiteral("DETACH DATABASE src"));
    // The field holds the length twice, in milliseconds and as minutes and seconds. 12345 ms is
    // 12.345 s: the normal list shows 0:12, debug mode 0:12.345.
    gdbData.exec(QStringLiteral("UPDATE tblCard SET fldItem = '○', fldData = '00012345ms  0:12' WHERE fldNo = 111"));
    gdbData.exec(QStringLiteral("UPDATE tblCard SET fldData = 'ＭＫカード' WHERE fldNo = 51"));
    r = print(27);
    ASSERT_EQ(r.end, RunEnd::Printed);
    ASSERT_EQ(pages(r), 2);
    EXPECT_TRUE(text(r, 1).contains(QStringLiteral("カード情報一覧")));
    EXPECT_TRUE(text(r, 1).contains(QStringLiteral("ＭＫカード")));
    const QString p2 = text(r, 2);
    EXPECT_TRUE(p2.contains(QStringLiteral("録音時間")));
    EXPECT_TRUE(p2.contains(QStringLiteral(" 0:12")));
    EXPECT_TRUE(p2.contains(QStringLiteral("2／2")));
    expectFits(r);
    gfDebug = true;
    EXPECT_TRUE(text(print(27), 2).contains(QStringLiteral("0:12.345")));
}

TEST_F(ReportsTest, AnnualSchedulePageCountsPerStyle)
{
    const int y = currentYear();
    // An answer of 0 means that no reply is queued. Pages follow from the years: three years of
    // twelve months at six a page are 6, one year at four a page is 3, and the reduced calendar
    // takes one page a year.
    struct Case {
        std::int16_t mode;
        bool first;
        int answer, years, pages;
    } cases[] = {
        {19, true, 0, 1, 2},            // calendar: six months a page
        {19, true, 0, 3, 6},
        {19, false, 0, 1, 3},           // schedule form: four months a page
        {119, true, mk::vbNo, 1, 1},    // reduced calendar
        {119, true, mk::vbYes, 2, 2},   // reduced, in colour
    };
    for (const Case& c : cases) {
        if (c.answer)
            ui.answers = {c.answer};
        // Both ends of the range count, hence the - 1: three years run from y to y + 2.
        const Result r = print(c.mode, 0, c.first, y, y + c.years - 1);
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.first << " " << c.years);
        ASSERT_EQ(r.end, RunEnd::Printed);
        EXPECT_EQ(pages(r), c.pages);
        EXPECT_TRUE(text(r, 1).contains(QStringLiteral("年間スケジュール一覧")));
        expectFits(r);
    }
}

TEST_F(ReportsTest, ColourCalendarPaintsThePatternColoursInBgrOrder)
{
    // Fixes the current year at 2026, the year of the weekday worked out below, whatever day the
    // test runs.
    mk::Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    // 14 February 2026 is a Saturday: a holiday on it.
    gdbData.exec(QStringLiteral("INSERT INTO tblSyukujitu VALUES (2, 14, 'テストの日', '', 8, 8)"));
    // Switches the use of holidays on, as in the holiday list test.
    gdbData.exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 8 WHERE fldMonth = 0 AND fldDay = 0"));
    Engine e;
    e.pfnsSetPaperSize(9, 0, 0);
    ImageSink paper;
    RunChoices c;
    c.printMode = 119;
    c.orientation = kLandscape;
    ui.answers = {mk::vbYes};
    ASSERT_EQ(runPrint(e, paper, c, 1, true), RunEnd::Printed);
    // The clock is static and would stay fixed for later tests; the page is already drawn.
    mk::Clock::setSystem();
    const QImage& img = paper.image();
    paper.image().save(out.filePath(QStringLiteral("colour.png")));
    int holiday = 0, swapped = 0, weekday = 0, blue = 0, red = 0;
    for (int yy = 0; yy < img.height(); ++yy)
        for (int xx = 0; xx < img.width(); ++xx) {
            const QRgb p = img.pixel(xx, yy);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            // The low byte is red: C0E0FF splits into blue C0, green E0 and red FF. The swapped
            // count looks for the same number read as red-green-blue and must stay at 0.
            holiday += (r == 0xFF && g == 0xE0 && b == 0xC0);   // &HC0E0FF& read as blue-green-red
            swapped += (r == 0xC0 && g == 0xE0 && b == 0xFF);
            weekday += (r == 0xC0 && g == 0xC0 && b == 0xFF);   // &HFFC0C0&
            // Limits instead of exact values, so blended pixels count too. The pale cell colours
            // stay out: their green is at least C0, which is 192 and well over 90.
            blue += (b > 180 && r < 90 && g < 90);
            red += (r > 180 && b < 90 && g < 90);
        }
    EXPECT_GT(holiday, 0);
    EXPECT_EQ(swapped, 0);
    EXPECT_GT(weekday, 0);
    EXPECT_GT(blue, 0);   // Saturdays, the holiday among them
    EXPECT_GT(red, 0);    // Sundays and holidays
}

// Every list here has at least two pages. Asking for a later one shows that the earlier pages are
// counted but not drawn.
TEST_F(ReportsTest, PreviewDrawsOnlyTheAskedPageOfEachList)
{
    const int y = currentYear();
    for (int p : {1, 2, 3}) {
        gdbData.exec(QStringLiteral("UPDATE tblDayPattern SET fldStep = 1 WHERE fldNo = ?1"), p);
        gdbData.exec(QStringLiteral("INSERT INTO tblDayStep VALUES (?1, 8, 30, '', 17)"), p);
    }
    gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldRegist = 1 WHERE fldGroupNo BETWEEN 1 AND 4"));
    // The same date 51 times: only the number of rows matters, one more than a page holds.
    for (int i = 0; i < 51; ++i)
        gdbData.exec(QStringLiteral("INSERT INTO tblYear VALUES (?1, 1, 1, 9, '')"), y);
    // expected is a text on the asked page, absent one that belongs to another page. For mode 19,
    // six months a page put July on page 2 and June on page 1.
    struct Case {
        std::int16_t mode;
        int no;
        bool first;
        int page;
        const char* expected;
        const char* absent;
    } cases[] = {
        {26, 0, false, 7, "呼出案内", "着信案内"},
        {17, 0, true, 2, "火曜日スケジュール", "日曜日スケジュール"},
        {12, 1, false, 2, "登録パターン Ａ４", "登録パターン Ａ１"},
        {18, 0, true, 2, "2／2", "1／2"},
        {19, 0, true, 2, "７月", "６月"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Engine e;
        e.pfnsSetPaperSize(9, 0, 0);
        const QString file = out.filePath(QStringLiteral("preview-%1.pdf").arg(c.mode));
        // The number is ignored, so one file takes the output, and the page count below shows that
        // it holds a single page.
        PdfSink paper([file](int) { return file; });   // the preview's page, as a file
        RunChoices rc;
        rc.printMode = c.mode;
        rc.printNo = c.no;
        rc.firstObject = c.first;
        rc.orientation = (c.mode == 19 || c.mode == 26) ? kLandscape : kPortrait;
        int count = 0, page = 0;
        // Reports the total first and the page shown second. It must be set before the run, which
        // calls it.
        e.onPreviewPage = [&](int n, int p) { count = n, page = p; };
        ASSERT_EQ(runPrint(e, paper, rc, c.page, true), RunEnd::Printed);
        EXPECT_EQ(page, c.page);
        // The total covers the whole list, although the file holds one page.
        EXPECT_GE(count, c.page);
        EXPECT_EQ(mk::test::pdfPages(file), 1);
        const QString t = mk::test::pdfText(file);
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.expected))) << qPrintable(t.left(300));
        EXPECT_FALSE(t.contains(QString::fromUtf8(c.absent)));
    }
}

// The service items make this list longer, so the flag is set to test the bottom limit with all of
// them on the page.
TEST_F(ReportsTest, SettingsListNeverRunsBelowTheBottomLimit)
{
    gfService = true;
    const Result r = print(4, 1, false);   // every section with the service items
    ASSERT_EQ(r.end, RunEnd::Printed);
    EXPECT_EQ(pages(r), 2);
    expectFits(r);
}

TEST_F(ReportsTest, ScheduleDataAreLetGoWhenTheAnnualListIsCancelled)
{
    Engine e;
    e.pfnsSetPaperSize(9, 0, 0);
    PdfSink pdf([this](int n) { return out.filePath(QStringLiteral("cancel-%1.pdf").arg(n)); });
    // Cancels at the first chance the engine gives for events, before any document is complete.
    e.pumpEvents = [&] { e.psbCancelPrint(); };
    RunChoices c;
    c.printMode = 19;
    c.orientation = kLandscape;
    EXPECT_EQ(runPrint(e, pdf, c, 0, false), RunEnd::Cancelled);
    EXPECT_TRUE(pdf.written().isEmpty());
    std::vector<std::uint8_t> codes;
    QStringList names;
    // The call can only succeed while the schedule data are loaded. The error shows that the
    // cancelled run released them, as a completed one must.
    EXPECT_THROW(gsbGetScheduleData(currentYear(), 1, codes, names, true), sql::Error);
}
