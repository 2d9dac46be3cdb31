#include "common/TerminationSignals.h"
#include "common/testing/TestSupport.h"

#include <QCoreApplication>
#include <QObject>

#include <csignal>

#include <gtest/gtest.h>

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
        EXPECT_TRUE(mk::test::waitFor([&] { return calls == 2; }, 2000));
        ::raise(SIGINT);
        EXPECT_TRUE(mk::test::waitFor([&] { return calls == 3; }, 2000));
        mk::test::waitFor([] { return false; }, 100);
        EXPECT_EQ(calls, 3);
    }

    // With its listener gone a signal waits again and ends nothing.
    ::raise(SIGTERM);
    mk::test::waitFor([] { return false; }, 100);
    EXPECT_EQ(calls, 3);
}
