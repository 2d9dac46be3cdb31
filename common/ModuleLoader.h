#pragma once
// Parts of the program that pull in large libraries (the card control with
// Qt Network and libusb, the system's printers with Qt Print Support) are
// shared modules loaded the first time they are needed, not at start-up.
#include <string>

namespace mk {

// The entry `symbol` of the module `file`, loaded if it is not yet: looked
// for beside the binary this code is part of (a library in lib/), in ../lib
// beside a program in bin/, then where the dynamic loader looks. nullptr when
// the module or its entry cannot be found; *why then says why. A module that
// did not load is looked for again at the next call.
void* loadModuleEntry(const char* file, const char* symbol, std::string* why = nullptr);

// Tests: look for modules in this folder only ("" restores the search above).
void setModuleFolderForTesting(const std::string& folder);

} // namespace mk
