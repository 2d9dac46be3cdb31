#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>

#include <csignal>

#include <gtest/gtest.h>

namespace {

void pumpUntil(const std::function<bool()>& done, int ms = 2000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

// Signals that come before anyone listens are kept, and each one is answered
// exactly once: the program is not ended by the signal's default action.
TEST(TerminationSignals, EachSignalIsAnsweredOnceInTheLoop)
{
    int argc = 1;
    char name[] = "common_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    ASSERT_TRUE(mk::catchTerminationSignals());
    EXPECT_TRUE(mk::catchTerminationSignals());  // a second call changes nothing
    ::raise(SIGTERM);
    ::raise(SIGHUP);

    int calls = 0;
    {
        QObject listener;
        mk::onTerminationSignal(&listener, [&calls] { ++calls; });
        pumpUntil([&] { return calls == 2; });
        EXPECT_EQ(calls, 2);
        ::raise(SIGINT);
        pumpUntil([&] { return calls == 3; });
        EXPECT_EQ(calls, 3);
        pumpUntil([] { return false; }, 100);
        EXPECT_EQ(calls, 3);
    }

    // With its listener gone a signal waits again and ends nothing.
    ::raise(SIGTERM);
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(calls, 3);
}
