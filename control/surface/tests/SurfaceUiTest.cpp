// The debug indicator and the About box, offscreen.
#include "surface/tests/FakeCard.h"
#include "surface/ui/PldAboutBox.h"
#include "surface/ui/PldIndicator.h"
#include "surface/Pld_MkEnl.h"
#include "surface/tests/TestApp.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace mk;

TEST(SurfaceUi, IndicatorShowsTheFiguresAndLightsItsMarksPerTick)
{
    auto& card = mk::test::installFakeCard();
    card.identifyDefault = 0;
    Pld_MkEnl control;
    // The indicator hears of ticks only through the signals it connects to in its constructor, so
    // it has to exist before the first timer call below.
    PldIndicator indicator(&control);
    indicator.resize(300, 200);
    EXPECT_EQ(indicator.size(), QSize(112, 42)) << "fixed size whatever the container asks";

    control.CardExists();
    controlModule().actionMode = amWriting;
    controlModule().position = 12;
    controlModule().length = 345;
    control.onUpdateTimer();
    // The figures are padded to fixed widths: a 12 in six places gives four blanks before it, and
    // the status 0 in three places gives two.
    EXPECT_EQ(indicator.texts(), (QStringList{"mlStatus =  0 ", "mlMode   =  2 ", "    12/   345 "}));

    EXPECT_TRUE(indicator.modeMarkLit());
    // The mark goes dark from a one-shot timer, which needs the event loop to run; 2000 is only
    // the upper limit of the wait.
    EXPECT_TRUE(mk::test::waitFor([&] { return !indicator.modeMarkLit(); }, 2000));
    controlModule().actionMode = amIdle;
    control.onCheckTimer();
    EXPECT_TRUE(indicator.statusMarkLit());
}

TEST(SurfaceUi, AboutBoxNamesTheControlAndTheReaderBackend)
{
    mk::test::installFakeCard();
    Pld_MkEnl control;
    PldAboutBox box(control);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    // The labels are found by object name, so a name changed in PldAboutBox has to change here
    // too.
    auto text = [&](const char* name) { return box.findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(text("lblName"), QStringLiteral("PLD-740 ActiveX Control Module for MK-586ENL"));
    EXPECT_EQ(text("lblVersion"), QStringLiteral("Version 1.0.2.1"));
    EXPECT_EQ(text("lblDriverName"), QStringLiteral("fake"));
    EXPECT_EQ(text("lblDriverVersion"), QStringLiteral("Version 9.9"));
}
