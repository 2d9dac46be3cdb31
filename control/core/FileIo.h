#pragma once
// Whole-file reads and replace-by-rename writes for the files the control
// exchanges with the settings program.
#include <cstdint>
#include <string>
#include <vector>

namespace pld {

// Reads a whole file; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out);

// Writes into a temp file beside `path`, then renames it over `path`, so a
// failure never leaves a half-written file. Returns 0, 305 (cannot create)
// or 303 (cannot write).
int32_t writeFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace pld
