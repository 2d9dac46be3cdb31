#pragma once
// Names and end command of the standby guard DozeGard, shared by the guard
// and by the control that starts and ends it.
//
// The guard is one per user: it holds a lock file and listens on a local
// socket in the user's runtime folder (mode 0700), both named after the
// guard's title. Sending the end command text with its terminating zero
// over that socket ends the guard.
//
// A guard the control starts is owned: it is told its owner (the program
// that started it) and ends by itself once every owner has gone, so that a
// program killed with its card screen open leaves no guard behind. A copy
// started while another guard runs hands its owner to the running one.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <chrono>
#include <optional>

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

// A process, told apart from a later one that gets the same id: its id and
// its start time (clock ticks after boot).
struct ProcessIdentity {
    qint64 pid = 0;
    quint64 started = 0;
    bool operator==(const ProcessIdentity&) const = default;
};

// The identity of a live process; none when it has ended (a zombie has).
std::optional<ProcessIdentity> processIdentity(qint64 pid);
// True while the very process `who` runs (not another under its id).
bool processAlive(const ProcessIdentity& who);

// The environment variable that tells a starting guard its owner, and its
// value: "<pid>:<start time>".
inline constexpr char kGuardOwnerVariable[] = "DOZEGARD_OWNER";
QByteArray ownerText(const ProcessIdentity& who);
std::optional<ProcessIdentity> parseOwnerText(QByteArrayView text);

// The command that hands an owner to the running guard: this text, a blank
// and the owner text, with its terminating zero. The guard answers with one
// zero byte once it has taken the owner.
inline constexpr char szOwnerCommand[] = "Dozeward Command AppOwner";
QByteArray guardOwnerMessage(const ProcessIdentity& who);
// The owner an owner command (the bytes before its zero) names.
std::optional<ProcessIdentity> parseGuardOwnerCommand(QByteArrayView message);
// Hands `who` to the guard listening now; true once it has answered.
bool offerGuardOwner(const ProcessIdentity& who, int timeoutMs);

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
