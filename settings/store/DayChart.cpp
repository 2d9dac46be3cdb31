/*
 * Turns a day's change points and the measured picture into twip coordinates for bands, labels,
 * frame and hour ticks, without drawing. The layout and the marker line derive their scale from
 * Measures in the same way, so with equal Measures a marker falls on the leading edge of a band
 * that starts at its minute. No state is kept between calls.
 */
#include "store/DayChart.h"

#include <cmath>

namespace mk::chart {

// Ties follow the default rounding mode: 2.5 gives 2, 3.5 gives 4.
qint32 roundTwips(double v) { return static_cast<qint32>(std::nearbyint(v)); }

namespace {

struct Scale {
    double px, py, W, H, th, tw, u;
    bool upright;
};

// The time axis is one label shorter than the picture, leaving half a label free at each end. With
// scaleHeight 3075, py 15 and th 120, an upright chart has H 3000 and u 2880 / 1440 = 2, so minute
// 720 lands at 1500. Equal W and H give a lying chart.
Scale scaleOf(const Measures& m)
{
    Scale s{};
    s.px = roundTwips(m.pxExact);
    s.py = roundTwips(m.pyExact);
    s.H = m.scaleHeight - 5 * s.py;  // the lowest five pixels stay free
    s.W = m.scaleWidth;
    s.th = m.textHeight;
    s.tw = m.timeWidth;
    s.upright = s.W < s.H;
    s.u = s.upright ? (s.H - s.th) / 1440.0 : (s.W - s.tw) / 1440.0;
    return s;
}

double at(const Scale& s, int minute)
{
    return minute * s.u + (s.upright ? s.th : s.tw) / 2;
}

Segment segment(const Scale& s, const Measures& m, int from, int to, int mode, bool last)
{
    Segment g;
    g.fromMinute = from;
    g.toMinute = to;
    g.stepMode = mode;
    if (s.upright) {
        const double left = 2 * s.px;
        // The strip of tw + 100 on the right is left to ticks and hour labels.
        const double right = s.W - s.tw - 100 - 2 * s.px;
        const double top = at(s, from);
        const double bottom = at(s, to);
        g.box = {roundTwips(left), roundTwips(top), roundTwips(right), roundTwips(bottom)};
        g.edge = {roundTwips(left), roundTwips(top), roundTwips(right + s.px), roundTwips(top)};
        g.labelX = roundTwips((s.W - s.tw - 100) / 2 - m.dashWidth / 2);
        g.labelY = roundTwips((top + bottom) / 2 - s.th / 2);
        g.showLabel = !(from == 0 && to == 0);
    } else {
        const double left = at(s, from);
        const double right = at(s, to);
        const double top = 2 * s.px + s.th + 200;
        const double bottom = s.H - 3 * s.px;
        g.box = {roundTwips(left), roundTwips(top), roundTwips(right), roundTwips(bottom)};
        g.edge = {roundTwips(left), roundTwips(top), roundTwips(left), roundTwips(bottom)};
        // Centres a label box th + 100 wide on the band.
        const double x = (left + right) / 2 - (s.th + 100) / 2;
        g.labelX = roundTwips(x);
        g.labelY = roundTwips((s.H - s.th - 100) / 2 + s.th + 100 - m.dashHeight / 2);
        // An empty stretch before a change at 00:00 has nothing to label.
        g.showLabel = (last || x > 0) && !(from == 0 && to == 0);
    }
    return g;
}

} // namespace

// A step closes the stretch before it under the previous mode. Steps at 480 (mode 1) and 1080
// (mode 0) give 0-480 mode 0, 480-1080 mode 1 and 1080-1440 mode 0; without steps one stopped
// stretch fills the day.
Layout layoutDayChart(const Measures& m, const std::vector<DayStep>& steps)
{
    const Scale s = scaleOf(m);
    Layout out;
    out.upright = s.upright;
    out.W = s.W;
    out.H = s.H;
    out.u = s.u;

    int prev = 0;
    int mode = 0;  // the day starts stopped
    for (const DayStep& st : steps) {
        out.segments.push_back(segment(s, m, prev, st.minute, mode, false));
        prev = st.minute;
        mode = st.stepMode;
    }
    // A change at 24:00 has already closed the day, so no empty tail follows.
    if (prev != 1440)
        out.segments.push_back(segment(s, m, prev, 1440, mode, true));

    if (s.upright)
        out.frame = {0, roundTwips(s.th / 2), roundTwips(s.W - s.tw - 100), roundTwips(s.H - s.th / 2)};
    else
        out.frame = {roundTwips(s.tw / 2), roundTwips(s.th + 100), roundTwips(s.W - s.tw / 2),
                     roundTwips(s.H - s.py)};

    for (int hour = 0; hour <= 24; ++hour) {
        Tick t;
        // Text starts at pos and the tick sits half a label further, which centres the label on
        // it.
        const double pos = s.u * 60 * hour;
        if (s.upright) {
            const qint32 y = roundTwips(s.th / 2 + pos);
            t.line = {roundTwips(s.W - s.tw + s.px - 100), y, roundTwips(s.W - s.tw + s.px), y};
            t.textX = roundTwips(s.W - s.tw + s.px);
            t.textY = roundTwips(pos);
        } else {
            const qint32 x = roundTwips(s.tw / 2 + pos);
            t.line = {x, roundTwips(s.th), x, roundTwips(s.th + 100)};
            t.textX = pos;
            t.textY = 0;
        }
        t.labelled = hour % 2 == 0;
        if (t.labelled)
            t.text = QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
        out.ticks.push_back(t);
    }
    return out;
}

// The result has no thickness along the time axis; across it, it reaches beyond the band.
RectData stepRect(const Measures& m, int iMinute)
{
    const Scale s = scaleOf(m);
    RectData r;
    const qint32 pos = roundTwips(at(s, iMinute));
    if (s.upright) {
        r.Left = roundTwips(2 * m.pxExact);
        r.Right = roundTwips(s.W - s.tw - 100);
        r.Top = r.Bottom = pos;
    } else {
        r.Top = roundTwips(2 * s.px + s.th + 100);
        r.Bottom = roundTwips(s.H - 3 * s.px);
        r.Left = r.Right = pos;
    }
    return r;
}

std::vector<FrameStroke> sunkenFrame(const RectData& r, qint32 px, qint32 py)
{
    using K = FrameStroke::Kind;
    using C = FrameColour;
    // Order matters: the Light and Highlight segments overwrite the right and bottom sides of the
    // two boxes, and the point closes the outer corner.
    return {
        {K::Box, C::ButtonShadow, {r.Left, r.Top, r.Right, r.Bottom}},
        {K::Box, C::DarkShadow, {r.Left + px, r.Top + py, r.Right - px, r.Bottom - py}},
        {K::Segment, C::Light, {r.Left + px, r.Bottom - py, r.Right, r.Bottom - py}},
        {K::Segment, C::Light, {r.Right - px, r.Top + py, r.Right - px, r.Bottom}},
        {K::Segment, C::Highlight, {r.Right, r.Top, r.Right, r.Bottom}},
        {K::Segment, C::Highlight, {r.Left, r.Bottom, r.Right, r.Bottom}},
        {K::Point, C::Highlight, {r.Right, r.Bottom, r.Right, r.Bottom}},
    };
}

} // namespace mk::chart
