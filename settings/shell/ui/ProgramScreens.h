#pragma once
// The one list of the program's screens.
namespace mk {
// Registers every screen the program has, from every subsystem. The program
// calls it once before the main menu opens; tests that want the whole
// program call it too.
void registerProgramScreens();
} // namespace mk
