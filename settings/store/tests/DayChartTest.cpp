/*
 * Checks how a day's list of step changes becomes chart geometry in twips. Small Measures with
 * round scales go into layoutDayChart or stepRect, and the segments, frame, ticks and label
 * positions that come back are compared with numbers worked out by hand. Time runs down y in the
 * upright picture and along x in the lying one. The lying measures are derived from the upright
 * ones, so a change to upright() moves the expectations of both.
 */
#include "store/DayChart.h"

#include <gtest/gtest.h>

using namespace mk::chart;

namespace {

// A picture of 15 twips per pixel with round numbers: u = 10 twips per minute.
Measures upright()
{
    Measures m;
    m.scaleWidth = 1500;
    // Five free pixels of 15 twips come off the height, so H is 14640 and the 1440 minutes fill H
    // - th at exactly 10 twips each.
    m.scaleHeight = 14400 + 240 + 5 * 15;  // H - th = 14400
    m.textHeight = 240;
    m.timeWidth = 600;
    m.dashWidth = 160;
    m.dashHeight = 240;
    return m;
}

Measures lying()
{
    Measures m = upright();
    m.scaleWidth = 14400 + 600;  // W - tw = 14400
    m.scaleHeight = 1500;
    return m;
}

struct Seg {
    int from, to, mode;
    bool label;
};

void expectSegments(const Layout& l, const std::vector<Seg>& want)
{
    // A size mismatch returns from this helper only, before the loop could index past the end; the
    // calling test goes on with its next picture.
    ASSERT_EQ(l.segments.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(l.segments[i].fromMinute, want[i].from) << i;
        EXPECT_EQ(l.segments[i].toMinute, want[i].to) << i;
        EXPECT_EQ(l.segments[i].stepMode, want[i].mode) << i;
        EXPECT_EQ(l.segments[i].showLabel, want[i].label) << i;
    }
}

TEST(DayChartLayout, SegmentsByStepTable)
{
    struct Case {
        const char* name;
        std::vector<DayStep> steps;
        std::vector<Seg> want;
    };
    // A change at minute 0 still leaves a zero-length stopped segment in front, without a label,
    // while a change at 1440 opens no segment.
    const std::vector<Case> cases = {
        {"no steps: one stopped segment over the day", {}, {{0, 1440, 0, true}}},
        {"change at 00:00: no empty label at the top",
         {{0, 17}, {720, 1}},
         {{0, 0, 0, false}, {0, 720, 17, true}, {720, 1440, 1, true}}},
        {"change at 24:00 ends the day", {{600, 33}, {1440, 0}}, {{0, 600, 0, true}, {600, 1440, 33, true}}},
        {"ordinary day", {{480, 18}, {1080, 0}}, {{0, 480, 0, true}, {480, 1080, 18, true}, {1080, 1440, 0, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Measures& m : {upright(), lying()})
            expectSegments(layoutDayChart(m, c.steps), c.want);
    }
}

TEST(DayChartLayout, UprightPositions)
{
    const Layout l = layoutDayChart(upright(), {{720, 17}});
    ASSERT_TRUE(l.upright);
    EXPECT_DOUBLE_EQ(l.u, 10.0);
    // Band from 2 px to W - tw - 100 - 2 px; minute t at y = 10 t + th / 2.
    EXPECT_EQ(l.segments[0].box, (RectData{30, 120, 770, 7320}));
    EXPECT_EQ(l.segments[1].box, (RectData{30, 7320, 770, 14520}));
    EXPECT_EQ(l.segments[1].edge, (Line{30, 7320, 785, 7320}));
    // Labels are centred: the band's middle (30 + 770) / 2 = 400 less half of dashWidth 160, and
    // in y the segment's middle less half of dashHeight 240.
    EXPECT_EQ(l.segments[1].labelX, 400 - 80);
    EXPECT_EQ(l.segments[1].labelY, (7320 + 14520) / 2 - 120);
    EXPECT_EQ(l.frame, (RectData{0, 120, 800, 14520}));
    ASSERT_EQ(l.ticks.size(), 25u);
    EXPECT_EQ(l.ticks[0].line, (Line{815, 120, 915, 120}));
    EXPECT_EQ(l.ticks[0].text, QStringLiteral("00:00"));
    EXPECT_FALSE(l.ticks[1].labelled);
    EXPECT_EQ(l.ticks[24].text, QStringLiteral("24:00"));
    EXPECT_EQ(l.ticks[24].textY, 14400);
}

TEST(DayChartLayout, LyingPositions)
{
    const Layout l = layoutDayChart(lying(), {{720, 17}});
    ASSERT_FALSE(l.upright);
    // Minute t at x = 10 t + tw / 2; band from 2 px + th + 200 to H - 3 px.
    EXPECT_EQ(l.segments[1].box, (RectData{7500, 470, 14700, 1425 - 45}));
    EXPECT_EQ(l.segments[1].edge, (Line{7500, 470, 7500, 1380}));
    // Lying, the label's half extent along x is (th + 100) / 2 = 170, not half of dashWidth.
    EXPECT_EQ(l.segments[1].labelX, (7500 + 14700) / 2 - 170);
    EXPECT_EQ(l.frame, (RectData{300, 340, 14700, 1425 - 15}));
    EXPECT_EQ(l.ticks[12].line, (Line{7500, 240, 7500, 340}));
    EXPECT_DOUBLE_EQ(l.ticks[12].textX, 7200.0);
    EXPECT_EQ(l.ticks[12].text, QStringLiteral("12:00"));
}

TEST(DayChartLayout, SquarePictureLies)
{
    Measures m = upright();
    m.scaleWidth = 3000;
    m.scaleHeight = 3000 + 75;  // H == W after the free pixels
    EXPECT_FALSE(layoutDayChart(m, {}).upright);
    // Equal sides count as lying, so a single twip more in height is enough to turn the picture
    // upright.
    m.scaleHeight += 1;
    EXPECT_TRUE(layoutDayChart(m, {}).upright);
}

TEST(DayChartLayout, NarrowLyingLabelsAtOrLeftOfZeroAreSkipped)
{
    Measures m = lying();
    m.timeWidth = 100;  // the bar starts 50 twips in; a label needs (th + 100) / 2 = 170
    m.scaleWidth = 14400 + 100;
    // The change at minute 5 puts the first segment at x 50 to 100, and the one at 1440 adds no
    // segment, which leaves two.
    const Layout l = layoutDayChart(m, {{5, 17}, {1440, 1}});
    ASSERT_EQ(l.segments.size(), 2u);
    EXPECT_FALSE(l.segments[0].showLabel);  // centre 75 - 170 < 0
    EXPECT_TRUE(l.segments[1].showLabel);
}

TEST(DayChartLayout, StepRectCrossesTheBar)
{
    EXPECT_EQ(stepRect(upright(), 720), (RectData{30, 7320, 800, 7320}));
    EXPECT_EQ(stepRect(lying(), 720), (RectData{7500, 370, 7500, 1425 - 45}));
}

} // namespace
