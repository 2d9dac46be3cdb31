#pragma once
// The answer-mode chooser of the day-pattern editor, free of any display:
// the three lists (selection groups, transfer-only numbers, answer-only
// messages) with the mode validity table, and what the combo, a list row
// and a new step mode do to one another.
#include "schedule/DayStepStore.h"

#include <QString>

#include <vector>

namespace mk::ansmode {

// One list row; columns as the grids show them (1-based in the names).
struct ListRow {
    QString col1, col2, col3, col4;
};

struct Lists {
    std::vector<ListRow> groups;     // rows 1-5: groups 1-5 (modes 17-21)
    std::vector<ListRow> transOnly;  // rows 1-5: numbers 101-105 (modes 49-53)
    std::vector<ListRow> messages;   // rows 1-9: channels 81-89 (modes 1-9)
    ValidModes valid{};
};

// Reads the lists and the validity table from gdbData and the settings flags.
Lists psbReadAnsModeData();

// The combo's items, index 0-4.
const QStringList& comboItems();
// The kind text message 109 names for combo index 1-4.
QString kindText(int index);
// The kind a code belongs to: 0 stop, 1 selection, 2 tree, 3 transfer-only,
// 4 answer-only, -1 none of these.
int kindOf(int stepMode);
// The settings flag of combo index 1-4 (index 0 is always enabled).
bool kindEnabled(int index);
// The first enabled kind's default code (17, 33/34, 49, 1), else 0.
int firstEnabledMode();

// A combo click at index; while reading (Tag "Read") a disabled kind only
// beeps and an enabled one writes no mode.
struct ComboClick {
    bool refused = false;      // message 109 (or a beep while reading), combo back to 0
    bool setsMode = false;     // lblStepMode is written
    int stepMode = 0;
};
ComboClick comboClick(int index, bool reading);

// What a new step mode shows.
enum class Frame { None, Selection, TransOnly, Message };
struct ModeView {
    bool refused = false;      // a disabled kind: beep, mode falls back to 0
    int comboIndex = -1;       // -1 leaves the combo
    Frame frame = Frame::None;
    int row = 0;               // list row to select (1-based)
    bool showComment = false;  // fraMsgComment with the row's text
};
ModeView viewOf(int stepMode);

// The code a chosen list row stands for.
int modeOfRow(Frame frame, int row);

} // namespace mk::ansmode
