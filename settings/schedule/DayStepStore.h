#pragma once
// The change points of a day pattern: applying one timed step to them (the
// change-point algebra, pure), storing the result in tblDayStep in one
// transaction, reading them back as the segments the editor lists, and the
// comment of a specific-day pattern.
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace mk::daystep {

inline constexpr int kDayEnd = 1440;       // 24:00, never stored by a registration
inline constexpr int kMaxEntries = 15;     // per pattern, the implicit 00:00 entry counted
inline constexpr int kModeCount = 54;      // step mode codes 0-53 have a validity flag

// A change point: from `minute` on, `mode` is in force. Minute 1440 is a
// row at 24:00 left in older data.
struct ChangePoint {
    int minute = 0;
    int mode = 0;
    bool operator==(const ChangePoint&) const = default;
};
using ChangePoints = std::vector<ChangePoint>;

// One row of the editor's step list.
struct Segment {
    int start = 0;
    int end = 0;
    int mode = 0;
    bool operator==(const Segment&) const = default;
};

// Stored rows plus the implicit 00:00 entry when the first row is later.
int entryCount(const ChangePoints& rows);

// Segments covering 00:00-24:00 without gaps, one per entry. Rows in time order.
std::vector<Segment> segmentsOf(const ChangePoints& rows);

} // namespace mk::daystep

// The step to register and the list step it replaces (OldStartMin ==
// OldEndMin: none). The caller guarantees StartMin < EndMin, StartMin in
// 0-1439 and EndMin in 1-1440.
struct DayStepData {
    std::int16_t PatternNo = 0;
    std::int16_t StartMin = 0;
    std::int16_t EndMin = 0;
    std::int16_t StepMode = 0;
    std::int16_t OldStartMin = 0;
    std::int16_t OldEndMin = 0;
    std::int16_t OldStepMode = 0;
};

namespace mk::daystep {

struct Applied {
    ChangePoints rows;        // canonical: time order, first mode not 0, no equal neighbours, no 24:00
    int entries = 0;          // entryCount(rows)
    bool fits = true;         // entries <= 15
    bool oldMissing = false;  // the replaced step's start row is not there
};

// Applies the step to a pattern's rows (time order, legacy 24:00 rows
// allowed): the old step's segment becomes stop, StartMin..EndMin gets
// StepMode, the mode from EndMin on is kept, and the result is canonical.
Applied applyStep(const ChangePoints& rows, const DayStepData& step);

// The pattern's rows in time order (a row with fldHour 24 reads as 1440).
ChangePoints readChangePoints(int iPatternNo);

} // namespace mk::daystep

// Registers the step on gdbData. True when stored (gfDataChange set, also
// when nothing changed); False when the pattern would exceed 15 entries:
// message 113 is shown and the pattern's rows are as before. A replaced step
// whose start row is missing is a fatal internal error.
bool pfnfSetDayStepData(const DayStepData& udtStep);

// Deletes every change point of the pattern; sets no flag.
void psbDelDayStepData(int iPatternNo);

// Writes the comment of pattern iNo when it differs from the stored one
// (gfDataChange set). True when written. A missing row is a fatal report.
bool pfnfSetPatternComment(int iNo, const QString& sComment);

// Which step modes 0-53 may be registered now (filled by the answer-mode
// chooser's read); codes outside the table count as not valid.
using ValidModes = std::array<bool, mk::daystep::kModeCount>;

namespace mk::daystep {
// The segment's name cell is marked: modes 1-254 that are not valid.
bool segmentMarked(int mode, const ValidModes& valid);
inline constexpr std::int32_t kInvalidColour = 0xC0C0FF;  // &HBBGGRR
} // namespace mk::daystep
