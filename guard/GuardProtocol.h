#pragma once
// Names and end command of the standby guard DozeGard, shared by the guard
// and by the control that starts and ends it.
//
// The guard is one per user: it holds a lock file and listens on a local
// socket in the user's runtime folder (mode 0700), both named after the
// guard's title. Sending the end command text with its terminating zero
// over that socket ends the guard.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <chrono>

namespace mk {

inline constexpr char szGuardTitle[] = "Dozeward for PLD-740";
inline constexpr char szGuardClass[] = "DOZEWARD";
inline constexpr char szTrayTip[] = "Dozeward for PLD-740";
inline constexpr char szEndCommand[] = "Dozeward Command AppEnd";

// The user's runtime folder ($XDG_RUNTIME_DIR, else Qt's private fallback).
QString guardRuntimeDir();
QString guardSocketPath();
QString guardLockPath();

// The bytes the end command travels as: the text and its terminating zero.
QByteArray guardEndMessage();

// True when `message` (the bytes before the first zero) is exactly the end
// command. Letter case counts; nothing may be added.
bool isGuardEndCommand(QByteArrayView message);

// The guard program's process name, as the system lists it.
inline constexpr char kGuardProcessName[] = "DozeGard";

// True when pid is a live guard process: it exists, has not ended (a zombie
// has), and runs the guard program (the id is not reused by another one),
// or it is this process.
bool isGuardProcess(qint64 pid);

// True while a guard process holds the guard's lock: a guard runs or is
// starting.
bool guardLockHeld();

// Ends the running guard of this user and waits until it has gone, but no
// longer than `budget`. Returns how many end commands were delivered (0 when
// no guard was running).
int endGuard(std::chrono::milliseconds budget = std::chrono::milliseconds(3000));

} // namespace mk
