/*
 * Tests the change-point algebra of a daily pattern in two layers: first as pure functions on row
 * lists, then through the database calls that store pattern 2. Hand-written cases pin the edges,
 * and long random runs are compared with a model that paints a day as 1440 modes and reads the
 * rows back off it. Both random tests share randomStep, expected and rowsOf, so a change in those
 * helpers changes what both prove. Each random step starts from the rows the previous one left, so
 * these loops assert and stop at the first mismatch.
 */
#include "schedule/DayStepStore.h"

#include "store/tests/StateFixture.h"

#include <array>
#include <random>

namespace {

using mk::daystep::applyStep;
using mk::daystep::ChangePoints;
using mk::daystep::Segment;

// Times are minutes from midnight. The last three arguments describe the step being replaced; left
// at 0 they give an empty old range, which these tests use for a plain registration. The pattern
// number is fixed at 2 because the store tests read that pattern back.
DayStepData stepOf(int s, int e, int m, int os = 0, int oe = 0, int om = 0)
{
    DayStepData d;
    d.PatternNo = 2;
    d.StartMin = static_cast<int16_t>(s);
    d.EndMin = static_cast<int16_t>(e);
    d.StepMode = static_cast<int16_t>(m);
    d.OldStartMin = static_cast<int16_t>(os);
    d.OldEndMin = static_cast<int16_t>(oe);
    d.OldStepMode = static_cast<int16_t>(om);
    return d;
}

constexpr int h(int hour, int minute = 0) { return hour * 60 + minute; }

// entries is the row count plus one when no row stands at 00:00, since the day then begins with an
// implicit stop. Rows at 08:00 and 17:00 give 3, a single row at 00:00 gives 1, and an empty list
// also gives 1.
struct AlgebraCase {
    const char* name;
    ChangePoints before;
    DayStepData step;
    ChangePoints after;
    int entries;
};

TEST(ChangePointAlgebra, EdgeCases)
{
    // A row holds from its minute until the next row, and mode 0 is in force before the first one.
    // That is why a step usually adds a second row at its end, restoring the mode that was in
    // force there, and why a step ending at 1440 adds none.
    const std::vector<AlgebraCase> cases = {
        {"empty, 08-17 A1", {}, stepOf(h(8), h(17), 17), {{h(8), 17}, {h(17), 0}}, 3},
        {"empty, whole day d1", {}, stepOf(0, 1440, 1), {{0, 1}}, 1},
        {"stop 00-08 on an all-day row", {{0, 1}}, stepOf(0, h(8), 0), {{h(8), 1}}, 2},
        {"spans of one mode merge", {{h(8), 17}, {h(17), 0}}, stepOf(h(17), h(18), 17), {{h(8), 17}, {h(18), 0}}, 3},
        {"inside a segment of the same mode", {{h(8), 17}, {h(17), 0}}, stepOf(h(10), h(12), 17),
         {{h(8), 17}, {h(17), 0}}, 3},
        {"ends where its mode begins", {{h(8), 17}, {h(17), 0}}, stepOf(h(5), h(8), 17), {{h(5), 17}, {h(17), 0}}, 3},
        {"to 24:00 removes every later point", {{h(1), 1}, {h(2), 2}, {h(3), 3}, {h(9), 0}}, stepOf(h(2, 30), 1440, 5),
         {{h(1), 1}, {h(2), 2}, {h(2, 30), 5}}, 4},
        {"replacing the selected step", {{h(8), 17}, {h(17), 0}}, stepOf(h(9), h(17), 17, h(8), h(17), 17),
         {{h(9), 17}, {h(17), 0}}, 3},
        {"replacing the implicit stop at 00:00", {{h(8), 17}, {h(17), 0}}, stepOf(0, h(8), 1, 0, h(8), 0),
         {{0, 1}, {h(8), 17}, {h(17), 0}}, 3},
        {"a stop step splits a segment", {{h(8), 17}, {h(17), 0}}, stepOf(h(12), h(13), 0),
         {{h(8), 17}, {h(12), 0}, {h(13), 17}, {h(17), 0}}, 5},
        {"a legacy 24:00 row goes", {{h(8), 17}, {1440, 0}}, stepOf(h(10), h(11), 1),
         {{h(8), 17}, {h(10), 1}, {h(11), 17}}, 4},
        // Only the 24:00 row remains before its removal: the pattern ends empty.
        {"only a legacy 24:00 row is left", {{1440, 5}}, stepOf(0, 1440, 0), {}, 1},
    };
    for (const AlgebraCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = applyStep(c.before, c.step);
        EXPECT_FALSE(a.oldMissing);
        EXPECT_EQ(a.rows, c.after);
        EXPECT_EQ(a.entries, c.entries);
        EXPECT_TRUE(a.fits);
    }
}

TEST(ChangePointAlgebra, FifteenEntriesCountTheImplicitStart)
{
    ChangePoints late;  // 14 rows from 00:30, alternating modes
    for (int i = 0; i < 14; ++i)
        late.push_back({30 + i * 60, i % 2 ? 0 : 17});
    // No row stands at 00:00, so the implicit stop makes 14 rows count as 15.
    EXPECT_EQ(mk::daystep::entryCount(late), 15);
    // The last row is at 13:30 with mode 0, so this step adds 20:00 in mode 1 and 21:00 back to 0.
    // That makes 16 rows, plus the implicit start: 17.
    const auto refused = applyStep(late, stepOf(h(20), h(21), 1));
    EXPECT_EQ(refused.entries, 17);
    EXPECT_FALSE(refused.fits);

    ChangePoints early;  // 15 rows from 00:00
    for (int i = 0; i < 15; ++i)
        early.push_back({i * 60, i % 2 ? 17 : 1});
    EXPECT_EQ(mk::daystep::entryCount(early), 15);
    // The row for i = 3 already sets mode 17 from 03:00 to 04:00, so nothing is added and a full
    // pattern still fits. The limit applies to the result, not to the attempt.
    const auto kept = applyStep(early, stepOf(h(3), h(4), 17));  // already in force
    EXPECT_TRUE(kept.fits);
    EXPECT_EQ(kept.rows, early);
}

TEST(ChangePointAlgebra, AReplacedStepWithoutItsRowIsReported)
{
    // The step to replace is given as 06:00 to 07:00 in mode 17, but the pattern's first row is at
    // 08:00, so no such segment exists.
    const auto a = applyStep({{h(8), 17}}, stepOf(h(9), h(10), 1, h(6), h(7), 17));
    EXPECT_TRUE(a.oldMissing);
}

TEST(ChangePointAlgebra, SegmentsCoverTheDay)
{
    using S = std::vector<Segment>;
    // Segments include the stops that have no row of their own: an empty pattern is one segment of
    // mode 0 over the whole day.
    EXPECT_EQ(mk::daystep::segmentsOf({}), (S{{0, 1440, 0}}));
    EXPECT_EQ(mk::daystep::segmentsOf({{h(8), 17}, {h(17), 0}}), (S{{0, h(8), 0}, {h(8), h(17), 17}, {h(17), 1440, 0}}));
    EXPECT_EQ(mk::daystep::segmentsOf({{0, 1}, {h(12), 2}}), (S{{0, h(12), 1}, {h(12), 1440, 2}}));
    // A row at 1440 opens no segment of zero length; the one before it simply ends there.
    EXPECT_EQ(mk::daystep::segmentsOf({{h(6), 3}, {1440, 0}}), (S{{0, h(6), 0}, {h(6), 1440, 3}}));
}

TEST(ChangePointAlgebra, SegmentNameMarks)
{
    ValidModes valid{};
    // Just mode 17 is flagged valid. Modes 20 and 60 are therefore marked, while 0 and 255 stay
    // unmarked although they are not flagged either.
    valid[17] = true;
    EXPECT_FALSE(mk::daystep::segmentMarked(0, valid));
    EXPECT_FALSE(mk::daystep::segmentMarked(255, valid));
    EXPECT_FALSE(mk::daystep::segmentMarked(17, valid));
    EXPECT_TRUE(mk::daystep::segmentMarked(20, valid));
    EXPECT_TRUE(mk::daystep::segmentMarked(60, valid));
}

// The meaning of a pattern, minute by minute, and its canonical rows.
using Day = std::array<int, 1440>;

// Each row paints from its minute to the end of the day and later rows paint over it, so the rows
// must be in ascending order. A row at 1440 paints nothing.
Day dayOf(const ChangePoints& rows)
{
    Day d{};
    for (const auto& r : rows)
        for (int t = r.minute; t < 1440; ++t)
            d[static_cast<size_t>(t)] = r.mode;
    return d;
}

// Starting from mode 0 means a day that begins stopped gets no row at 00:00, and equal neighbours
// never give two rows. The assignment inside push_back stores the mode and remembers it for the
// next minute in one go.
ChangePoints rowsOf(const Day& d)
{
    ChangePoints rows;
    int prev = 0;
    for (int t = 0; t < 1440; ++t)
        if (d[static_cast<size_t>(t)] != prev)
            rows.push_back({t, prev = d[static_cast<size_t>(t)]});
    return rows;
}

// A random step, replacing one of the pattern's segments now and then.
DayStepData randomStep(std::mt19937& rng, const ChangePoints& rows)
{
    static const int modes[] = {0, 1, 2, 17, 18, 33, 49};
    // Starts run from 0 to 1430 in tens and lengths from 10 to 300 minutes, capped at 1440, so a
    // step is never empty and some end exactly at midnight.
    const int s = std::uniform_int_distribution<int>(0, 143)(rng) * 10;
    const int e = std::min(1440, s + std::uniform_int_distribution<int>(1, 30)(rng) * 10);
    const int m = modes[std::uniform_int_distribution<int>(0, 6)(rng)];
    DayStepData d = stepOf(s, e, m);
    // One step in four replaces something. The old range is taken from segmentsOf, so it really
    // exists, possibly as an implicit stop, and the oracle test may demand that oldMissing is
    // false.
    if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
        const auto segs = mk::daystep::segmentsOf(rows);
        const Segment& old = segs[std::uniform_int_distribution<size_t>(0, segs.size() - 1)(rng)];
        d.OldStartMin = static_cast<int16_t>(old.start);
        d.OldEndMin = static_cast<int16_t>(old.end);
        d.OldStepMode = static_cast<int16_t>(old.mode);
    }
    return d;
}

// The old range is cleared before the new one is painted; the other order would wipe minutes they
// share. Replacing 08:00-17:00 by 09:00-17:00 leaves 08:00-09:00 stopped. With no old step, start
// and end are both 0 and the first loop does nothing.
Day expected(const ChangePoints& rows, const DayStepData& d)
{
    Day day = dayOf(rows);
    for (int t = d.OldStartMin; t < d.OldEndMin; ++t)
        day[static_cast<size_t>(t)] = 0;
    for (int t = d.StartMin; t < d.EndMin; ++t)
        day[static_cast<size_t>(t)] = d.StepMode;
    return day;
}

TEST(ChangePointAlgebra, AgreesWithAMinuteByMinuteOracle)
{
    // The fixed seed makes a reported step number repeatable with the same standard library.
    std::mt19937 rng(586);
    ChangePoints rows;
    for (int i = 0; i < 20000; ++i) {
        const DayStepData d = randomStep(rng, rows);
        const auto a = applyStep(rows, d);
        const ChangePoints want = rowsOf(expected(rows, d));
        ASSERT_FALSE(a.oldMissing);
        ASSERT_EQ(a.rows, want) << "step " << i;
        ASSERT_EQ(a.fits, mk::daystep::entryCount(want) <= 15);
        rows = a.rows;
        // Rows are carried on even when they do not fit, so lists on both sides of the limit of 15
        // are tried. They start afresh above 20 rows, or by chance about once in 201 steps.
        if (rows.size() > 20 || std::uniform_int_distribution<int>(0, 200)(rng) == 0)
            rows.clear();
    }
}

class StepStore : public mk::test::StateFixture {};

TEST_F(StepStore, RegistrationsMatchTheOracleAndRefusalsChangeNothing)
{
    std::mt19937 rng(740);
    ChangePoints rows;
    int refusals = 0;
    for (int i = 0; i < 400; ++i) {
        const DayStepData d = randomStep(rng, rows);
        const ChangePoints want = rowsOf(expected(rows, d));
        const bool fits = mk::daystep::entryCount(want) <= 15;
        // Cleared before each call so that its value afterwards belongs to this step alone.
        gfDataChange = false;
        const size_t shown = ui.shown.size();
        ASSERT_EQ(pfnfSetDayStepData(d), fits) << "step " << i;
        const ChangePoints stored = mk::daystep::readChangePoints(2);
        if (fits) {
            ASSERT_EQ(stored, want);
            ASSERT_TRUE(gfDataChange);
            ASSERT_EQ(ui.shown.size(), shown);
        } else {
            ++refusals;
            // A refusal must leave the stored rows as they were, keep the change flag down and
            // show message 113.
            ASSERT_EQ(stored, rows);
            ASSERT_FALSE(gfDataChange);
            ASSERT_EQ(ui.numbers().back(), 113);
        }
        rows = stored;
    }
    // The pattern is not reset in this loop, so it can grow to the limit. Without at least one
    // refusal the else branch above would have proved nothing.
    EXPECT_GT(refusals, 0);
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblDayStep WHERE fldPatternNo <> 2")), 0);
}

TEST_F(StepStore, ALegacyDayEndRowAloneLeavesAnEmptyPattern)
{
    // The single row is at hour 24 with mode 5. Stopping the whole day yields no rows at all, so
    // the store has to delete the old row and still count that as a change.
    gdbData.exec(QStringLiteral("INSERT INTO tblDayStep VALUES (2, 24, 0, '', 5)"));
    EXPECT_TRUE(pfnfSetDayStepData(stepOf(0, 1440, 0)));
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblDayStep")), 0);
    EXPECT_TRUE(gfDataChange);
}

TEST_F(StepStore, AMissingReplacedRowIsAFatalReport)
{
    addDayStep(2, 8, 0, 17);
    EXPECT_THROW(pfnfSetDayStepData(stepOf(h(9), h(10), 1, h(6), h(7), 17)), mk::ProgramTerminated);
    // The row is unchanged, so the call ended before writing any part of the step.
    EXPECT_EQ(mk::daystep::readChangePoints(2), (ChangePoints{{h(8), 17}}));
}

TEST_F(StepStore, CommentIsWrittenOnlyWhenItChanges)
{
    EXPECT_TRUE(pfnfSetPatternComment(9, QStringLiteral("年末")));
    EXPECT_TRUE(gfDataChange);
    gfDataChange = false;
    // The same text again returns false and leaves the flag down; the return value says whether
    // something was written.
    EXPECT_FALSE(pfnfSetPatternComment(9, QStringLiteral("年末")));
    EXPECT_FALSE(gfDataChange);
    EXPECT_EQ(gdbData.scalarText(QStringLiteral("SELECT fldComment FROM tblDayPattern WHERE fldNo = 9")),
              QStringLiteral("年末"));
    EXPECT_THROW(pfnfSetPatternComment(40, QStringLiteral("x")), mk::ProgramTerminated);
}

} // namespace
