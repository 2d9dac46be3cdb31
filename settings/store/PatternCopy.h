#pragma once
// Copying one day pattern onto another (the weekly overview's drag and drop),
// and the step count the pattern editor limits.
#include <QString>

// The placeholder of a new specific-day pattern: no row, no change points.
inline constexpr int kNewPatternPlaceholder = 31;

// Replaces pattern iTo (1-30) by pattern iFrom (1-31) after the refusals and
// the overwrite question. True when the target was replaced.
bool mfnfCopyPatternData(int iFrom, int iTo);

// Replaces the change points of iTo by copies of those of iFrom. Always True.
bool gfnfCopyDayStep(int iFrom, int iTo);

// Number of change points of a pattern (0 when none).
int gfniCountDayStep(int iPatternNo);

namespace mk {
// The comment a copied specific-day pattern gets from the source's display
// name: name + "のコピー", narrowed, without blanks, at most 20 Shift-JIS bytes.
QString patternCopyComment(const QString& sourceName);
} // namespace mk
