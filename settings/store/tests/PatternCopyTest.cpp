/*
 * Checks copying one day pattern's change points onto another, including refusals, the overwrite
 * question, the generated comment and failure halfway. The copy tests write rows straight into the
 * working database and then call gsbSetPatternStatus, so the stored step and error flags agree
 * with the rows before the copy consults them. They queue an answer where one matters, run
 * mfnfCopyPatternData, and read back steps, comments, flags and gfDataChange. The comment builder
 * is also tested alone, without a database.
 */
#include "store/PatternCopy.h"

#include "store/DerivedFlags.h"
#include "store/ShiftJis.h"
#include "store/tests/StateFixture.h"

namespace {

using mk::test::StateFixture;

struct PatternCopyTest : StateFixture {
    // Selection pattern A1 with a message and answer-only message 81 in use:
    // the sample day below has no error.
    void SetUp() override
    {
        // Has to come first, since the UPDATE below needs gdbData to be open.
        StateFixture::SetUp();
        gfAnsTrans = true;
        gfAnsOnly = true;
        setGroup(1, 11);
        gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldUse = 1 WHERE fldCh = 81"));
    }
    struct Step {
        int hour, minute, mode;
        // Lets whole step lists be compared with EXPECT_EQ.
        bool operator==(const Step&) const = default;
    };
    // Sorted by time, so the result does not depend on the order of insertion. A pattern without
    // change points gives an empty list.
    static std::vector<Step> steps(int pattern)
    {
        std::vector<Step> out;
        sql::Statement st = gdbData.prepare(QStringLiteral(
            "SELECT fldHour, fldMinute, fldStepMode FROM tblDayStep WHERE fldPatternNo = ?1 "
            "ORDER BY fldHour, fldMinute"));
        st.bind(1, pattern);
        while (st.step())
            out.push_back({st.columnInt(0), st.columnInt(1), st.columnInt(2)});
        return out;
    }
    static void addSteps(int pattern, const std::vector<Step>& list)
    {
        for (const auto& s : list)
            addDayStep(pattern, s.hour, s.minute, s.mode);
    }
    static QString comment(int pattern)
    {
        return gdbData.scalarText(QStringLiteral("SELECT fldComment FROM tblDayPattern WHERE fldNo = ?1"), pattern);
    }
    static void setComment(int pattern, const QString& text)
    {
        gdbData.exec(QStringLiteral("UPDATE tblDayPattern SET fldComment = ?1 WHERE fldNo = ?2"), text, pattern);
    }
    // Kept in ascending time, the order in which steps() returns rows; otherwise the comparisons
    // with it would fail.
    const std::vector<Step> monday{{8, 30, 17}, {12, 0, 1}, {17, 15, 0}};
};

TEST_F(PatternCopyTest, RefusalsChangeNothing)
{
    addSteps(2, monday);
    addDayStep(4, 9, 0, 18);  // selection pattern A2: neither configured nor with a message
    gsbSetPatternStatus();
    // Deleted only after the flags were set, so pattern 6 is a source with no row at all, unlike
    // pattern 3, which has a row but no change points. Both are refused with 114.
    gdbData.exec(QStringLiteral("DELETE FROM tblDayPattern WHERE fldNo = 6"));
    // Makes sure the last case below really starts from a source in error.
    ASSERT_TRUE(patternFlag(4, "fldError"));

    struct Case {
        const char* name;
        int from, to, message;
    };
    const Case cases[] = {
        {"onto itself", 2, 2, 111},
        {"source without change points", 3, 9, 114},
        {"source without a row", 6, 9, 114},
        {"source in error", 4, 9, 119},
    };
    // Taken once before the loop, so a change made by any refusal shows up in that case and is not
    // absorbed into a new baseline.
    const QStringList before = dump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.shown.clear();
        EXPECT_FALSE(mfnfCopyPatternData(c.from, c.to));
        EXPECT_EQ(ui.numbers(), std::vector<int>{c.message});
        EXPECT_EQ(dump(), before);
        EXPECT_FALSE(gfDataChange);
    }
}

TEST_F(PatternCopyTest, CopyOntoAnEmptySpecificDayDoesNotAsk)
{
    addSteps(2, monday);
    setComment(2, QStringLiteral("月曜の登録"));
    gdbData.exec(QStringLiteral("UPDATE tblDayPattern SET fldError = 1 WHERE fldNo = 9"));
    gsbSetPatternStatus();

    EXPECT_TRUE(mfnfCopyPatternData(2, 9));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(steps(9), monday);
    EXPECT_EQ(steps(2), monday);
    // A specific day gets a comment made for it, ending in のｺﾋﾟｰ; the source's own comment 月曜の登録
    // is not carried over.
    EXPECT_EQ(comment(9), QStringLiteral("月曜日ｽｹｼﾞｭｰﾙのｺﾋﾟｰ"));
    EXPECT_EQ(comment(2), QStringLiteral("月曜の登録"));
    EXPECT_TRUE(patternFlag(9, "fldStep"));
    EXPECT_FALSE(patternFlag(9, "fldError"));
    EXPECT_TRUE(gfDataChange);
    // No work table may be left in the database after a copy.
    EXPECT_FALSE(gdbData.tableExists(QStringLiteral("tblWork")));
}

TEST_F(PatternCopyTest, OverwriteAsksAndWeekdayTargetsKeepTheirComment)
{
    addSteps(9, monday);
    addSteps(3, {{6, 0, 2}});
    setComment(3, QStringLiteral("火曜"));
    gsbSetPatternStatus();

    // Pattern 3 already has a change point, so box 3 asks first. No leaves the steps and the
    // change mark alone; Yes, further down, replaces the steps but keeps the weekday's comment.
    ui.answers = {mk::vbNo};
    EXPECT_FALSE(mfnfCopyPatternData(9, 3));
    EXPECT_EQ(ui.numbers(), std::vector<int>{3});
    EXPECT_EQ(steps(3), (std::vector<Step>{{6, 0, 2}}));
    EXPECT_FALSE(gfDataChange);

    ui.answers = {mk::vbYes};
    EXPECT_TRUE(mfnfCopyPatternData(9, 3));
    EXPECT_EQ(steps(3), monday);
    EXPECT_EQ(comment(3), QStringLiteral("火曜"));

    // The holiday pattern is no specific day either.
    EXPECT_TRUE(mfnfCopyPatternData(9, 8));
    EXPECT_EQ(comment(8), QString());
    EXPECT_EQ(steps(8), monday);
}

TEST_F(PatternCopyTest, PlaceholderEmptiesTheTarget)
{
    addSteps(12, monday);
    setComment(12, QStringLiteral("古い名前"));
    gsbSetPatternStatus();

    ui.answers = {mk::vbYes};
    // The placeholder as source stands for an empty pattern: the target loses its steps, its
    // comment and its step flag, and the call still counts as a success.
    EXPECT_TRUE(mfnfCopyPatternData(kNewPatternPlaceholder, 12));
    EXPECT_EQ(ui.numbers(), std::vector<int>{3});
    EXPECT_TRUE(steps(12).empty());
    EXPECT_EQ(comment(12), QString());
    EXPECT_FALSE(patternFlag(12, "fldStep"));
    EXPECT_EQ(gfniCountDayStep(12), 0);

    // Onto an empty target it does not ask.
    ui.shown.clear();
    EXPECT_TRUE(mfnfCopyPatternData(kNewPatternPlaceholder, 13));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(PatternCopyTest, MissingTargetRowIsFatal)
{
    addSteps(2, monday);
    gsbSetPatternStatus();
    gdbData.exec(QStringLiteral("DELETE FROM tblDayPattern WHERE fldNo = 30"));
    // Debug mode is needed for the second box, whose text names the pattern without a row.
    gfDebug = true;
    EXPECT_THROW(mfnfCopyPatternData(2, 30), mk::ProgramTerminated);
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_TRUE(ui.shown[1].text.contains(
        QStringLiteral("日課パターンテーブルに、コピー先パターン 30 がない（mfnfCopyPatternData）")));
    EXPECT_TRUE(steps(30).empty());
}

TEST_F(PatternCopyTest, AFailedStepCopyLeavesTheTargetAsItWas)
{
    addSteps(2, monday);
    addSteps(14, {{7, 0, 3}});
    setComment(14, QStringLiteral("元のまま"));
    gsbSetPatternStatus();
    // ABORT undoes only the refused INSERT. Whatever the copy changed before it stays until the
    // copy itself rolls back, which is what the comparison of the two dumps demands.
    gdbData.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblDayStep WHEN NEW.fldPatternNo = 14 "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    const QStringList before = dump();
    // Pattern 14 already has a step, but no answer is queued: box 3 returns its default, Yes, and
    // the copy goes on to the trigger.
    EXPECT_THROW(mfnfCopyPatternData(2, 14), sql::Error);
    EXPECT_EQ(dump(), before);
    EXPECT_FALSE(gfDataChange);
}

TEST_F(PatternCopyTest, StepCount)
{
    EXPECT_EQ(gfniCountDayStep(5), 0);
    addSteps(5, monday);
    EXPECT_EQ(gfniCountDayStep(5), 3);
    // The three steps of pattern 5 must not be counted for its neighbour.
    EXPECT_EQ(gfniCountDayStep(6), 0);
}

TEST(PatternCopyComment, NarrowWithoutBlanksAndCutByBytes)
{
    struct Case {
        const char* name;
        QString source, comment;
        int bytes;
    };
    // Bytes are counted as in Shift-JIS: kanji and hiragana take two, narrow kana, their sound
    // marks and Latin letters one. The first case is 6 + 7 + 1 + 2 + 4 = 20 and just fits. Nine
    // hiragana make 18, so の still fits and the rest is cut. With a leading A they make 19, and の
    // would need 21, so the text ends at 19.
    const Case cases[] = {
        {"specific day fills 20 bytes", QStringLiteral("特定日スケジュール Ａ"),
         QStringLiteral("特定日ｽｹｼﾞｭｰﾙAのｺﾋﾟｰ"), 20},
        {"holiday", QStringLiteral("祝日スケジュール"), QStringLiteral("祝日ｽｹｼﾞｭｰﾙのｺﾋﾟｰ"), 17},
        {"trailing and inner blanks", QStringLiteral("Ｘ　Ｙ  "), QStringLiteral("XYのｺﾋﾟｰ"), 8},
        {"cut after a whole character at 20", QStringLiteral("あいうえおかきくけ"),
         QStringLiteral("あいうえおかきくけの"), 20},
        {"a double-byte character never split: 19", QStringLiteral("Aあいうえおかきくけ"),
         QStringLiteral("Aあいうえおかきくけ"), 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString got = mk::patternCopyComment(c.source);
        EXPECT_EQ(got, c.comment);
        EXPECT_EQ(gfniLenB(got), c.bytes);
    }
}

} // namespace
