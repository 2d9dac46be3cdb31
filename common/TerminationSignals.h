#pragma once
// SIGTERM, SIGINT and SIGHUP (logout, shutdown, kill) as events of the Qt
// loop: the handler only writes a byte to a socket that a notifier reads.
#include <functional>

class QObject;

namespace mk {

// Installs the handlers, once. A signal that comes before anyone listens
// waits in the socket. False when the socket cannot be made; the signals then
// keep their default action.
bool catchTerminationSignals();

// From the first caught signal on, the process is ended by force (SIGALRM)
// after this many seconds, should the loop never get to it. 0: no deadline.
void setTerminationDeadline(unsigned seconds);

// From now on every caught signal calls onSignal once, in context's thread,
// for as long as context lives. Does nothing while the signals are not caught.
void onTerminationSignal(QObject* context, std::function<void()> onSignal);

} // namespace mk
