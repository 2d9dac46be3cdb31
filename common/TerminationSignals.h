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
// A signal that comes while a TerminationHold lives calls onHeld at once and
// onSignal when the last hold ends.
void onTerminationSignal(QObject* context, std::function<void()> onSignal, std::function<void()> onHeld = {});

// Held around work that must not be cut in the middle (a command to the
// memory card): a termination signal that comes meanwhile is answered when
// the last hold ends, and the forced end waits the held deadline instead.
// Lives on the thread of the loop that answers the signals.
class TerminationHold {
public:
    TerminationHold();
    ~TerminationHold();
    TerminationHold(const TerminationHold&) = delete;
    TerminationHold& operator=(const TerminationHold&) = delete;
};

// A signal came while a hold lives and waits for the last hold to end.
bool terminationPending();

// The forced end's deadline while a hold lives (0: none).
void setHeldTerminationDeadline(unsigned seconds);
unsigned heldTerminationDeadline();

} // namespace mk
