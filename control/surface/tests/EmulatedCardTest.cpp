// The control against the emulated reader: identify through the card
// status poll, and the card pulled out (image file removed).
#include "CardImage.h"
#include "ControlState.h"
#include "Pld_MkEnl.h"
#include "TestApp.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mk;

namespace {

class EmulatedCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        image_ = dir_.filePath(QStringLiteral("card.img"));
        ASSERT_TRUE(pld::CardImage::create(image_.toStdString(), 0x73, 0xFF, {}, 0x0123));
        qputenv("PLD740_CARD_IMAGE", QFile::encodeName(image_));
        resetControlModule();  // the environment's reader: the emulator
    }
    void TearDown() override
    {
        qunsetenv("PLD740_CARD_IMAGE");
        resetControlModule();
    }

    QTemporaryDir dir_;
    QString image_;
};

} // namespace

TEST_F(EmulatedCard, IdentifyAndFirmware)
{
    Pld_MkEnl control;
    EXPECT_EQ(control.CardExists(), 0);
    EXPECT_EQ(control.CardStatus(), 0);
    EXPECT_EQ(control.PldCpuVersion(), QStringLiteral("1.23"));
    EXPECT_EQ(control.ByteToTime(1), 2048) << "32 pages of 512 bytes per block";
    EXPECT_EQ(control.DriverName(), QStringLiteral("PLD-740 emulator"));
}

TEST_F(EmulatedCard, PullingTheCardIsReportedByThePoll)
{
    Pld_MkEnl control;
    std::vector<qint32> reports;
    QObject::connect(&control, &Pld_MkEnl::StatusChange, [&](qint32 s) { reports.push_back(s); });
    // As the card screen sets it up.
    control.setAutoRead(false);
    control.setCheckInterval(1000);
    control.setUpDateInterval(500);
    control.setCheckCard(true);
    control.setEnabled(true);
    control.onCheckTimer();
    control.onCheckTimer();
    EXPECT_EQ(reports, std::vector<qint32>{0});

    ASSERT_TRUE(QFile::remove(image_));
    control.onCheckTimer();
    control.onCheckTimer();
    EXPECT_EQ(reports, (std::vector<qint32>{0, 101}));
    EXPECT_EQ(control.CardExists(), 101);
}
