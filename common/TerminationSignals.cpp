#include "common/TerminationSignals.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <utility>
#include <sys/socket.h>
#include <unistd.h>

namespace mk {
namespace {

// [0]: written by the handler, [1]: read by the loop.
int g_signalFd[2] = {-1, -1};
volatile sig_atomic_t g_deadline = 0;
volatile sig_atomic_t g_heldDeadline = 0;
volatile sig_atomic_t g_holds = 0;
// A signal came and its deadline runs.
volatile sig_atomic_t g_signalled = 0;
// The answer of a signal that came during a hold. Process-wide, as the
// signal handlers are; it is set and run only on the thread whose event
// loop reads the signal pipe, and cleared when it runs.
std::function<void()> g_pending;

void onSignal(int)
{
    if (g_deadline > 0) {
        ::alarm(static_cast<unsigned>(g_holds > 0 && g_heldDeadline > 0 ? g_heldDeadline : g_deadline));
        g_deadline = 0;
        g_signalled = 1;
    }
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalFd[0], &c, 1);
}

// The forced end must not come in the middle of held work.
void extendDeadline()
{
    if (g_signalled && g_heldDeadline > 0)
        ::alarm(static_cast<unsigned>(g_heldDeadline));
}

} // namespace

bool catchTerminationSignals()
{
    if (g_signalFd[0] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) != 0)
        return false;
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    return true;
}

void setTerminationDeadline(unsigned seconds) { g_deadline = static_cast<sig_atomic_t>(seconds); }

void setHeldTerminationDeadline(unsigned seconds) { g_heldDeadline = static_cast<sig_atomic_t>(seconds); }

unsigned heldTerminationDeadline() { return static_cast<unsigned>(g_heldDeadline); }

void onTerminationSignal(QObject* context, std::function<void()> onSignal, std::function<void()> onHeld)
{
    if (g_signalFd[1] < 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalFd[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [onSignal = std::move(onSignal), onHeld = std::move(onHeld)] {
                         char c;
                         [[maybe_unused]] const ssize_t n = ::read(g_signalFd[1], &c, 1);
                         if (g_holds == 0) {
                             onSignal();
                             return;
                         }
                         extendDeadline();
                         if (!g_pending) {
                             g_pending = onSignal;
                             if (onHeld)
                                 onHeld();
                         }
                     });
}

bool terminationPending() { return bool(g_pending); }

TerminationHold::TerminationHold()
{
    g_holds = g_holds + 1;
    extendDeadline();
}

TerminationHold::~TerminationHold()
{
    g_holds = g_holds - 1;
    if (g_holds == 0 && g_pending) {
        const std::function<void()> answer = std::exchange(g_pending, {});
        answer();
    }
}

} // namespace mk
