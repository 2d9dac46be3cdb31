#pragma once
// The print modes: what each is called, refined by its number.
#include <QString>

#include <cstdint>

// Title of a print mode; modes 8 to 11 (and unknown ones) give "".
QString pfnvGetListTitle(std::int16_t iPrintMode, int iNo);

namespace mk::print {
// True for the modes the print dialog accepts (the run refuses 8 to 11).
bool isPrintableMode(int iPrintMode);
} // namespace mk::print
