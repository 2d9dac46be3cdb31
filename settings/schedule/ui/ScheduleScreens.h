#pragma once
// The schedule screens in the screen registry.
namespace mk {
// Registers every schedule screen (the program's screen list calls it; tests
// may call it again).
void registerScheduleScreens();
} // namespace mk
