#pragma once
// Mouse editing of the day-pattern chart, free of any display: the minute
// under the pointer, the 10-minute snap, the selection rectangle, and what a
// press, a drag and a double-click do to the start and end entries.
#include "store/DayChart.h"
#include "schedule/DayStepStore.h"

#include <optional>
#include <vector>

namespace mk::chartedit {

// The minute 0-1440 under the pointer (twips inside the chart); the pointer
// picks the minute drawn five pixels above it. Halves go to the even minute.
int pfniGetChartMinute(const chart::Measures& m, double x, double y);

// Every mouse action works on the minute rounded down to ten.
constexpr int snap(int minute) { return minute / 10 * 10; }

// The hatched rectangle over the span s..e, or none when s is not before e.
std::optional<RectData> timeSetRect(const chart::Measures& m, int s, int e);

// What a left-button drag changes.
enum DragMode : int { dmNew = 0, dmStart = 1, dmEnd = 2, dmNone = 3 };

// A change of the time entries, start or end first as the entries must see it.
struct TimeChange {
    std::optional<int> start;
    std::optional<int> end;
    bool startFirst = true;
};

struct Press {
    int dragMode = dmNew;
    TimeChange times;           // empty for an edge press
    bool clearStepNo = false;   // a new selection adds a step rather than replacing one
    bool ordinaryCursor = false;
};
// Left button pressed at pointer minute m; s and e are the entries' times.
Press press(int m, int s, int e, bool rectShown);

// Pointer at minute m with the left button held.
TimeChange drag(int dragMode, int m, int s, int e);

// The edge cursor shows over the 10-minute slot of a shown edge.
bool edgeCursor(int m, int s, int e, bool rectShown);

// The list row (1-based) a double-click at minute m (not snapped) selects:
// the first segment starting at m or holding it up to its end; 0 for none.
int rowAtMinute(const std::vector<daystep::Segment>& rows, int m);

} // namespace mk::chartedit
