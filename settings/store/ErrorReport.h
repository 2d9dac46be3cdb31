#pragma once
// The one error report of the settings program, and the fatal end.
#include <QString>

#include <exception>
#include <functional>

namespace mk {

// A run-time failure being handled: its number and description, as the
// failing routine's handler holds them.
struct Failure {
    long number = 0;
    QString description;
};

// Thrown by the test terminator so that a fatal report unwinds the caller
// instead of ending the test process.
struct ProgramTerminated : std::exception {
    const char* what() const noexcept override { return "program terminated by a fatal report"; }
};

using Terminator = std::function<void()>;

// Replaces what a fatal report does after its boxes (nullptr: the default,
// which flushes the log and ends the process at once with _Exit).
void setTerminator(Terminator t);
// Ends the program as a fatal report does. Returns only if a test terminator
// returns.
void terminateProgram();

} // namespace mk

// Reports an internal error (sMsg given) or the failure being handled
// (sMsg empty). A fatal report (fEnd) ends the program after its boxes.
void gsbErrorMsg(const QString& sMsg, bool fEnd, const mk::Failure& failure = {});
