#include "TerminationSignals.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace mk {
namespace {

// [0]: written by the handler, [1]: read by the loop.
int g_signalFd[2] = {-1, -1};
volatile sig_atomic_t g_deadline = 0;

void onSignal(int)
{
    if (g_deadline > 0) {
        ::alarm(static_cast<unsigned>(g_deadline));
        g_deadline = 0;
    }
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalFd[0], &c, 1);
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

void onTerminationSignal(QObject* context, std::function<void()> onSignal)
{
    if (g_signalFd[1] < 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalFd[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [onSignal = std::move(onSignal)] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_signalFd[1], &c, 1);
        onSignal();
    });
}

} // namespace mk
