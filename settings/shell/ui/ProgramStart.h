#pragma once
// The life of the settings program from its entry to its end.
class QApplication;
#include <QStringList>

namespace mk {

// Runs the start-up in order, shows the frame and returns the program's
// exit code once it has ended (0 after a normal end, 1 for a second copy,
// 2 when the data folder is unusable or a start-up check failed).
// args: the command line without the program (default: the application's).
int runProgram(QApplication& app);
int runProgram(QApplication& app, const QStringList& args);

// The end on a termination request, up to the process's exit: the screens'
// pending edits stored, then the exit clean-up; an unchanged set ends as the
// main menu's End would, a changed one stays for the restore offer.
void closeOnTermination();

} // namespace mk
