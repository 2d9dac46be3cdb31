/*
 * Turns pointer positions and mouse actions on the chart into minutes and into new start and end
 * times. pfniGetChartMinute gives the exact minute; press, drag and edgeCursor snap it to ten,
 * while rowAtMinute takes it as it is. No state is kept here: the current times come in as
 * arguments, and drag needs the dragMode that press returned.
 */
#include "schedule/ChartEdit.h"

#include <cmath>

namespace mk::chartedit {

int pfniGetChartMinute(const chart::Measures& m, double x, double y)
{
    const int P = chart::roundTwips(m.pyExact);
    const double H = m.scaleHeight - 5 * P;
    const double W = m.scaleWidth;
    float scale;
    double v;
    // The longer side carries the time axis: y in a narrow chart, otherwise x. scale is twips per
    // minute.
    if (W < H) {
        scale = static_cast<float>((H - m.textHeight) / 1440.0);
        v = y - 5 * P - m.textHeight / 2;
    } else {
        scale = static_cast<float>((W - m.timeWidth) / 1440.0);
        v = x - m.timeWidth / 2;
    }
    // A chart no larger than its labels would otherwise divide by zero or run backwards.
    if (scale <= 0)
        return 0;
    const double minute = std::nearbyint(v / static_cast<double>(scale));  // ties to even
    if (minute < 0)
        return 0;
    if (minute > daystep::kDayEnd)
        return daystep::kDayEnd;
    return static_cast<int>(minute);
}

std::optional<RectData> timeSetRect(const chart::Measures& m, int s, int e)
{
    if (s >= e)
        return std::nullopt;
    const RectData rs = chart::stepRect(m, s);
    const RectData re = chart::stepRect(m, e);
    return RectData{rs.Left, rs.Top, rs.Right, re.Bottom + 19};
}

Press press(int m, int s, int e, bool rectShown)
{
    Press r;
    const int p = snap(m);
    // The start is tested first, so it wins when both edges share a slot, as with 600 and 605.
    if (rectShown && p == snap(s)) {
        r.dragMode = dmStart;
        return r;
    }
    if (rectShown && p == snap(e)) {
        r.dragMode = dmEnd;
        return r;
    }
    r.ordinaryCursor = true;
    r.clearStepNo = true;
    // No span can start at 24:00, so both times go to 23:00 and dragging is off.
    if (p == daystep::kDayEnd) {
        r.dragMode = dmNone;
        r.times = {23 * 60, 23 * 60, true};
        return r;
    }
    r.dragMode = dmNew;
    r.times = {p, p, p >= snap(s)};
    return r;
}

TimeChange drag(int dragMode, int m, int s, int e)
{
    const int p = snap(m);
    TimeChange c;
    switch (dragMode) {
    case dmNew:
    // The end stops at the unsnapped start: with start 605 and the pointer at 603, the end is 605,
    // not 600.
    case dmEnd: c.end = p < s ? s : p; break;
    case dmStart: c.start = p > e ? e : p; break;
    default: break;
    }
    return c;
}

bool edgeCursor(int m, int s, int e, bool rectShown)
{
    const int p = snap(m);
    return rectShown && (p == snap(s) || p == snap(e));
}

int rowAtMinute(const std::vector<daystep::Segment>& rows, int m)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        // A minute shared by two segments selects the earlier one: with 0-600 and 600-1440, minute
        // 600 gives row 1.
        if (rows[i].start == m || (rows[i].start < m && m <= rows[i].end))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

} // namespace mk::chartedit
