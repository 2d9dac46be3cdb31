#pragma once
// The state of the day-pattern buttons of the schedule screens: what each
// pattern holds and the colour its button shows.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace mk {

struct PatternState {
    int no = 0;
    QString name;
    QString comment;  // trailing blanks removed
    bool error = false;
    bool used = false;
    int steps = 0;    // stored change points
};

// Patterns iFrom..iTo of gdbData in number order.
std::vector<PatternState> readPatternStates(int iFrom, int iTo);

// The button colour (&HBBGGRR), or none for the button face: an error, or a
// specific pattern used by a day but without steps, is marked; a pattern
// without steps shows the face; otherwise its kind's colour.
std::optional<std::int32_t> patternButtonColour(const PatternState& p);

} // namespace mk
