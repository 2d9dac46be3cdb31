#pragma once
// The control module's own version and name, as the version window and the
// About box show them.
#include <QString>

namespace mk {

inline constexpr char kControlFileVersion[] = "1, 0, 2, 1";
inline constexpr char kControlProductName[] = "PLD-740 ActiveX Control Module for MK-586ENL";

// "1, 0, 2, 1" → "1.0.2.1": blanks dropped, commas made dots.
QString versionText(const QString& raw);

} // namespace mk
