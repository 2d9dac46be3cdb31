#pragma once
// The settings editor's ten-key entry as pure functions: the digit buffer,
// its caret and selection, and the limits Smin..Smax of the shown number.
#include <QString>

#include <cstdint>

namespace mk {

struct TenKeyState {
    QString text;
    int selStart = 0;   // the caret when selLength is 0
    int selLength = 0;
};

struct TenKeyResult {
    TenKeyState state;
    bool beep = false;  // the text was out of range and was replaced
};

// The handling of a changed buffer: the text clamped to Smin..Smax, and the
// selection that leads the next digit (the caret stands where the edit left
// it). Limits beyond 16 bits are kept as they are (debug mode shows raw
// milliseconds).
TenKeyResult tenKeyChanged(const TenKeyState& edited, std::int32_t iMin, std::int32_t iMax);
// A digit key: replaces the selection (or inserts at the caret), then the
// change handling.
TenKeyResult tenKeyDigit(const TenKeyState& s, int iDigit, std::int32_t iMin, std::int32_t iMax);
// "クリア", Delete or Backspace: the minimum, all selected.
TenKeyState tenKeyClear(std::int32_t iMin);

} // namespace mk
