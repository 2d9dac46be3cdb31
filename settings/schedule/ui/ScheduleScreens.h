#pragma once
// The schedule screens in the screen registry.
namespace mk {
// Registers every schedule screen. The program links this library whole, so
// this runs as it loads; tests may call it again.
void registerScheduleScreens();
} // namespace mk
