#pragma once
// The folder of message files that the card screen and the message editor
// start in. One rule for both, and one memory of the folder the user chose,
// kept for the rest of the run.
#include <QString>

namespace mk {

// The last folder while it exists; else, for a set that is a file (any name
// but the new-set name), that file's folder, or the data folder when there
// is no such file (a restored or card-read set); for a new set the sample
// folder, else the data folder. Always with a trailing "/".
QString chooseMessageFolder(const QString& lastFolder, const QString& projectTag);

// The folder a screen starts in, by the rule above for the current set.
QString messageFolder();

// The folder the user chose last in either screen ("" at start).
QString& lastMessageFolder();

} // namespace mk
