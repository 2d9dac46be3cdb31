/*
 * Checks the mouse handling of the pattern editor's chart as plain calculations, without a window
 * or database. A pointer position becomes a minute, a press turns the minute into a drag mode and
 * first times, and a drag then moves one end of the selection. The remaining tests cover the
 * selection rectangle, the cursor near an edge and the segment under a double click. Times are
 * minutes of the day, 0 to 1440.
 */
#include "schedule/ChartEdit.h"

#include <gtest/gtest.h>

namespace {

using namespace mk::chartedit;

// The editor's chart: 2055 x 7335 twips at 96 dpi, text 240 twips high.
mk::chart::Measures chartMeasures()
{
    mk::chart::Measures m;
    // 1440 twips an inch at 96 dpi make 15 twips a pixel.
    m.pxExact = m.pyExact = 15;
    m.scaleWidth = 2055;
    m.scaleHeight = 7335;
    m.textHeight = 240;
    m.timeWidth = 600;
    return m;
}

// The y a minute is drawn at, plus the five pixels the pointer sits below it.
double pointerY(const mk::chart::Measures& m, double minute)
{
    const double H = m.scaleHeight - 75;
    // A minute is (7260 - 240) / 1440 = 4.875 twips high. Minute 0 gives 120 + 75 = 195 and minute
    // 1440 gives 7215; the pointer tests break if this differs from the chart's own scale.
    return minute * (H - m.textHeight) / 1440 + m.textHeight / 2 + 75;
}

TEST(ChartGeometry, MinuteUnderThePointer)
{
    const auto m = chartMeasures();
    EXPECT_EQ(pfniGetChartMinute(m, 500, pointerY(m, 0)), 0);
    EXPECT_EQ(pfniGetChartMinute(m, 500, pointerY(m, 487)), 487);
    EXPECT_EQ(pfniGetChartMinute(m, 500, pointerY(m, 1440)), 1440);
    EXPECT_EQ(pfniGetChartMinute(m, 500, -300), 0);
    EXPECT_EQ(pfniGetChartMinute(m, 500, 99999), 1440);
    // Halfway between two minutes goes to the even one.
    EXPECT_EQ(pfniGetChartMinute(m, 500, pointerY(m, 100.5)), 100);
    EXPECT_EQ(pfniGetChartMinute(m, 500, pointerY(m, 101.5)), 102);

    auto lying = m;  // a horizontal bar reads x
    lying.scaleWidth = 7335;
    lying.scaleHeight = 2055;
    // Half the time width, 300, takes the place of half the text height, and y plays no part.
    // Minute 720 lies at 300 + 3367.5 = 3667.5.
    EXPECT_EQ(pfniGetChartMinute(lying, 300 + 720 * (7335 - 600) / 1440.0, 0), 720);
}

TEST(ChartGeometry, SelectionRectangle)
{
    const auto m = chartMeasures();
    // An empty or reversed selection has no rectangle.
    EXPECT_FALSE(timeSetRect(m, 480, 480));
    EXPECT_FALSE(timeSetRect(m, 540, 480));
    const auto r = timeSetRect(m, 480, 1020);
    ASSERT_TRUE(r);
    const RectData s = mk::chart::stepRect(m, 480);
    const RectData e = mk::chart::stepRect(m, 1020);
    EXPECT_EQ(r->Left, 30);
    // The time column is left free: 2055 - 600 - 100 = 1355.
    EXPECT_EQ(r->Right, 2055 - 600 - 100);
    EXPECT_EQ(r->Top, s.Top);
    EXPECT_EQ(r->Bottom, e.Bottom + 19);
}

TEST(ChartDrag, PressTable)
{
    struct Case {
        const char* name;
        int m, s, e;
        bool shown;
        int dragMode;
        std::optional<int> start, end;
        bool startFirst, clears;
    };
    // Minute 487 snaps to 480 for both ends of a new selection. Minute 485 grabs the start edge at
    // 480 and 705 the end edge at 700; such presses set no time and keep the step number. A press
    // at 1440 selects 1380 and allows no drag.
    const Case cases[] = {
        {"new selection at 08:07", 487, 0, 0, false, dmNew, 480, 480, true, true},
        {"new selection above the start sets the end first", 487, 600, 700, true, dmNew, 480, 480, false, true},
        {"start edge", 485, 480, 700, true, dmStart, {}, {}, true, false},
        {"end edge", 705, 480, 700, true, dmEnd, {}, {}, true, false},
        {"edges count only while shown", 485, 480, 480, false, dmNew, 480, 480, true, true},
        {"the 24:00 end", 1440, 0, 0, false, dmNone, 1380, 1380, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Press p = press(c.m, c.s, c.e, c.shown);
        EXPECT_EQ(p.dragMode, c.dragMode);
        EXPECT_EQ(p.times.start, c.start);
        EXPECT_EQ(p.times.end, c.end);
        // A press on an edge changes no time, so there is no order of setting to compare.
        if (c.start) {
            EXPECT_EQ(p.times.startFirst, c.startFirst);
        }
        EXPECT_EQ(p.clearStepNo, c.clears);
    }
}

TEST(ChartDrag, DragTable)
{
    struct Case {
        const char* name;
        int dragMode, m, s, e;
        std::optional<int> start, end;
    };
    // A drag changes one end and stops at the other: minute 300 leaves the end at the start, 480,
    // and minute 900 leaves the start at the end, 700. Minutes snap here too, 694 to 690 and 125
    // to 120. The last row continues the 24:00 press, whose dmNone changes nothing.
    const Case cases[] = {
        {"new selection to 11:34", dmNew, 694, 480, 480, {}, 690},
        {"above its start keeps the end at the start", dmNew, 300, 480, 480, {}, 480},
        {"end edge to the bottom", dmEnd, 1440, 480, 700, {}, 1440},
        {"start edge below the end stops there", dmStart, 900, 480, 700, 700, {}},
        {"start edge up", dmStart, 125, 480, 700, 120, {}},
        {"no drag after the 24:00 press", dmNone, 600, 1380, 1380, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimeChange t = drag(c.dragMode, c.m, c.s, c.e);
        EXPECT_EQ(t.start, c.start);
        EXPECT_EQ(t.end, c.end);
    }
    // The start edge at 480 still catches minute 489 but not 490, and a hidden selection has no
    // edges at all.
    EXPECT_TRUE(edgeCursor(489, 480, 700, true));
    EXPECT_TRUE(edgeCursor(700, 480, 700, true));
    EXPECT_FALSE(edgeCursor(490, 480, 700, true));
    EXPECT_FALSE(edgeCursor(480, 480, 700, false));
}

TEST(ChartDrag, DoubleClickFindsTheSegment)
{
    const std::vector<mk::daystep::Segment> rows{{0, 480, 0}, {480, 1020, 17}, {1020, 1440, 0}};
    EXPECT_EQ(rowAtMinute(rows, 0), 1);
    EXPECT_EQ(rowAtMinute(rows, 600), 2);
    EXPECT_EQ(rowAtMinute(rows, 480), 1);    // the segment ending there comes first
    EXPECT_EQ(rowAtMinute(rows, 1020), 2);   // exactly at 17:00: the one ending at 17:00
    EXPECT_EQ(rowAtMinute(rows, 1440), 3);
    // Rows count from 1, so 0 means no segment was found.
    EXPECT_EQ(rowAtMinute({}, 100), 0);
}

} // namespace
