#pragma once
// The debug log: one line per event of the shell, in debug mode only.
#include <QString>

namespace mk {
// The log file: "MK586ENL.log" in the data folder.
QString logFilePath();
} // namespace mk

// Appends "yyyy/mm/dd hh:mm:ss " and sText as one line to the log when debug
// mode is on. Best effort: a log that cannot be written is skipped silently.
void gsbWriteLog(const QString& sText);
