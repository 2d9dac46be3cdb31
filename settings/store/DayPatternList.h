#pragma once
// What the day-pattern chart and the pattern list read of the working
// database, free of any display.
#include "store/DayChart.h"
#include "store/Sqlite.h"

#include <cstdint>
#include <vector>

namespace mk {

// The change points of a day pattern in time order.
std::vector<chart::DayStep> readDaySteps(sql::Database& db, int iPatternNo);

struct PatternListRow {
    int no = 0;
    QString comment;   // column 2 (empty for pattern 0)
    QString name;      // column 3, shown in debug mode only
    bool hasSteps = false;
    bool error = false;
};

// Patterns 0 and 9-30 in number order, as the specific-day list shows them.
std::vector<PatternListRow> readPatternList(sql::Database& db);

inline constexpr std::int32_t kPatternListBack = 0xE2E2E2;  // &HBBGGRR
// The colour of the row's first cell (&HBBGGRR), or kPatternListBack.
std::int32_t patternCellColour(const PatternListRow& row);

} // namespace mk
