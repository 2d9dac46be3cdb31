#pragma once
// The screens of the call-transfer and message editors, for the program's
// screen registry.
namespace mk {
// Registers every editor screen of this folder (the group and step editor,
// the destination number editor).
void registerEditorScreens();
} // namespace mk
