// Dozeward: the control starts DozeGard beside it and ends it when the last
// control that wanted it lets go.
#include "surface/tests/FakeCard.h"
#include "surface/GuardLauncher.h"
#include "guard/GuardProtocol.h"
#include "surface/Pld_MkEnl.h"
#include "surface/tests/TestApp.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace mk;
using mk::test::waitFor;

TEST(GuardControl, GuardProgramIsInTheBinFolderBesideTheLibrary)
{
    const QFileInfo guard(guardProgramPath());
    EXPECT_EQ(guard.fileName(), QStringLiteral("DozeGard"));
    EXPECT_EQ(guard.dir().dirName(), QStringLiteral("bin"));
    EXPECT_TRUE(guard.isExecutable()) << guard.filePath().toStdString();
}

TEST(GuardControl, RunsWhileAnyControlWantsIt)
{
    mk::test::RuntimeDir runtime;
    mk::test::installFakeCard();
    auto first = std::make_unique<Pld_MkEnl>();
    auto second = std::make_unique<Pld_MkEnl>();

    first->setDozeward(true);
    ASSERT_TRUE(waitFor(guardLockHeld)) << guardProgramPath().toStdString();
    first->setDozeward(true);  // no change
    second->setDozeward(true);
    EXPECT_TRUE(guardLockHeld());

    first->setDozeward(false);
    waitFor([] { return false; }, 100);
    EXPECT_TRUE(guardLockHeld()) << "the second control still wants it";

    // A control that never asked does not end it when it goes.
    { Pld_MkEnl bystander; }
    EXPECT_TRUE(guardLockHeld());

    second.reset();
    EXPECT_FALSE(guardLockHeld()) << "ended, and gone by the time the destructor returns";
    first.reset();
}

TEST(GuardControl, FalseWhenNoGuardRunsReturnsAtOnce)
{
    mk::test::RuntimeDir runtime;
    Pld_MkEnl control;
    control.setDozeward(true);
    ASSERT_TRUE(waitFor(guardLockHeld));
    endStandbyGuard();  // the user ended it from its menu
    EXPECT_FALSE(guardLockHeld());
    control.setDozeward(false);
    EXPECT_FALSE(guardLockHeld());
}
