#pragma once
// For the build tools that make the installation's files from Master.dat
// with the program's own code (CardInitial.dat, the ready copy of a new set).
#include <QString>
#include <QTemporaryDir>

namespace mk {

// Copies master into the scratch folder dir, makes that the data folder
// (gsAppPath) and builds a new set's working database there, as the
// program's New does. A failure, a fatal database error included, is
// printed with tool's name and ends in false or in exit status 1.
bool buildNewSetForTool(const char* tool, const QString& master, const QTemporaryDir& dir);

} // namespace mk
