// The control against the emulated reader, end to end: format, write a
// message and read it back, the status poll, and the card pulled out
// (image file removed).
#include "core/CardImage.h"
#include "core/CardLayout.h"
#include "surface/ControlState.h"
#include "core/MessageFile.h"
#include "surface/Pld_MkEnl.h"
#include "surface/tests/TestApp.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace mk;

namespace {

// Puts a blank card image in a temporary directory and points the control's shared module at it
// through the environment. The order matters: the module chooses its reader when it is reset, so
// the image and the variable must exist first. The tests pull the card by deleting the image while
// a control is alive.
class EmulatedCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        image_ = dir_.filePath(QStringLiteral("card.img"));
        // The last argument is the firmware number, which the control later shows as 1.23. A
        // failure here ends SetUp, and the test body is then not run.
        ASSERT_TRUE(pld::CardImage::create(image_.toStdString(), 0x73, 0xFF, {}, 0x0123));
        qputenv("PLD740_CARD_IMAGE", QFile::encodeName(image_));
        resetControlModule();  // the environment's reader: the emulator
    }
    void TearDown() override
    {
        // The variable goes before the reset, so the module rebuilt here no longer finds this
        // test's image. The directory itself is removed later, with the fixture.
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
    // One byte still takes a whole block: 32 * 512 = 16384 bytes, and at 8 bytes per millisecond
    // that is 2048 ms.
    EXPECT_EQ(control.ByteToTime(1), 2048) << "32 pages of 512 bytes per block";
    EXPECT_EQ(control.DriverName(), QStringLiteral("PLD-740 emulator"));
}

// Calls the check slot directly, so the outcome depends on the number of ticks and not on real
// time. A status must be seen on two ticks in a row before StatusChange fires, which is why each
// phase runs the slot twice.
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
    // A fresh control starts from status 101, so the inserted card counts as a change to 0 and is
    // reported once.
    EXPECT_EQ(reports, std::vector<qint32>{0});

    ASSERT_TRUE(QFile::remove(image_));
    control.onCheckTimer();
    control.onCheckTimer();
    EXPECT_EQ(reports, (std::vector<qint32>{0, 101}));
    EXPECT_EQ(control.CardExists(), 101);
}

namespace {

// A file that can't be opened gives the same empty array as an empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only if the file opened and took all the bytes; a short write counts as failure.
bool writeAll(const QString& path, const std::vector<uint8_t>& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly)
        && f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}

} // namespace

// Follows one card through its life, each step relying on the one before: the format makes room
// for the message, the erase must give back just that room, and the image is deleted last. Status
// reports are collected from the start, so the empty list checked before the card is pulled covers
// the whole sequence.
TEST_F(EmulatedCard, FormatWriteReadBackThenEject)
{
    Pld_MkEnl control;
    std::vector<qint32> statuses;
    QStringList events;
    QObject::connect(&control, &Pld_MkEnl::StatusChange, [&](qint32 s) { statuses.push_back(s); });
    QObject::connect(&control, &Pld_MkEnl::ModeChange, [&](qint32 m) { events << QStringLiteral("mode %1").arg(m); });
    QObject::connect(&control, &Pld_MkEnl::PositionChange, [&](qint32 p, qint32 l) {
        events << QStringLiteral("pos %1/%2").arg(p).arg(l);
    });
    control.setAutoRead(false);
    control.setEnabled(true);
    // The progress tick runs between blocks, as the host's timer would.
    controlModule().pump = [&] { control.onUpdateTimer(); };

    EXPECT_EQ(control.GetCardError(), 111) << "a blank card is unformatted";
    EXPECT_EQ(control.Format(), 0);
    EXPECT_EQ(control.GetCardError(), 0);
    ASSERT_FALSE(events.isEmpty());
    // The first tick inside the format finds a new mode and reports only that; positions follow on
    // later ticks.
    EXPECT_EQ(events.first(), QStringLiteral("mode 6"));
    EXPECT_TRUE(events.filter(QStringLiteral("pos ")).size() > 0) << events.join(", ").toStdString();
    const qint32 freeBefore = control.Remain();
    EXPECT_GT(freeBefore, 0);

    // A 2.5 s message (20000 mu-law bytes) on channel 12.
    std::vector<uint8_t> voice(20000);
    // Neighbouring bytes differ (3, 10, 17 and so on, wrapping at 256), so lost or shifted data
    // shows up when the files are compared.
    for (size_t i = 0; i < voice.size(); ++i)
        voice[i] = uint8_t(i * 7 + 3);
    const QString in = dir_.filePath(QStringLiteral("MSG_12.wav"));
    ASSERT_TRUE(writeAll(in, pld::makeMessageWav(voice.data(), uint32_t(voice.size()))));
    events.clear();
    EXPECT_EQ(control.WriteMessage(12, in), 0);
    EXPECT_EQ(events.value(0), QStringLiteral("mode 2"));
    // Mu-law voice here is 8 bytes per millisecond: 20000 / 8 = 2500.
    EXPECT_EQ(control.MessageTime(12), 2500);
    EXPECT_LT(control.Remain(), freeBefore);

    const QString out = dir_.filePath(QStringLiteral("back.wav"));
    EXPECT_EQ(control.ReadMessage(12, out), 0);
    // Compares the whole files, so the WAV header must come back byte for byte as well as the
    // voice.
    EXPECT_EQ(readAll(out), readAll(in));
    EXPECT_EQ(control.ReadMessage(13, out), 400) << control.ErrorMessage(400).toStdString();
    EXPECT_EQ(control.ErrorMessage(400), QStringLiteral("指定されたメッセージは存在しません。"));

    EXPECT_EQ(control.EraseMessage(12), 0);
    EXPECT_EQ(control.MessageTime(12), 0);
    // Equality, not just growth: the erase must release all the blocks the message took.
    EXPECT_EQ(control.Remain(), freeBefore);

    // The card screen's poll: the card stays (status 0 from GetCardError),
    // then is pulled and reported within three ticks.
    controlModule().pump = nullptr;
    // The pump was cleared first because its lambda refers to this local control and the module
    // can outlive it. AutoRead is still off, so switching the check on leaves CardStatus at 0 and
    // the two ticks below have nothing to report.
    control.setCheckCard(true);
    control.onCheckTimer();
    control.onCheckTimer();
    EXPECT_TRUE(statuses.empty());
    ASSERT_TRUE(QFile::remove(image_));
    // Stops at the first report, so the list holds one entry if the poll works and none if three
    // ticks were not enough.
    for (int tick = 0; tick < 3 && statuses.empty(); ++tick)
        control.onCheckTimer();
    EXPECT_EQ(statuses, std::vector<qint32>{101});
    EXPECT_EQ(control.Format(), 101);
    // The failed format must still hand the mode back to idle.
    EXPECT_EQ(control.ActionMode(), 0);
}

namespace {

// The blocks the header on the card itself gives a channel.
int blocksOnCard(const QString& image, int channel)
{
    // Opens the image file on its own, past the control, and so sees what has really been written.
    // The -1 for an unreadable image differs from the 0 of an empty channel, so a check for 0
    // can't pass by accident.
    pld::CardImage img;
    std::vector<uint8_t> h(pld::kHeaderSize);
    if (!img.open(image.toStdString()) || !img.read(0, 0, h.data(), uint32_t(h.size())))
        return -1;
    return pld::hdrChannelBlocks(h.data(), channel);
}

} // namespace

// What a batch of message writes holds reaches the card before any other
// operation of the control looks at it.
TEST_F(EmulatedCard, APendingMessageBatchIsWrittenBeforeAnotherOperation)
{
    Pld_MkEnl control;
    control.setAutoRead(false);
    ASSERT_EQ(control.Format(), 0);
    std::vector<uint8_t> voice(40000);
    for (size_t i = 0; i < voice.size(); ++i)
        voice[i] = uint8_t(i * 5 + 1);
    const QString in = dir_.filePath(QStringLiteral("MSG_12.wav"));
    ASSERT_TRUE(writeAll(in, pld::makeMessageWav(voice.data(), uint32_t(voice.size()))));
    const QString out = dir_.filePath(QStringLiteral("back.wav"));
    const QString data = dir_.filePath(QStringLiteral("CardData.pld"));
    const struct {
        const char* what;
        std::function<qint32()> run;
    } others[] = {
        {"read of that message", [&] { return control.ReadMessage(12, out); }},
        {"read of the card data", [&] { return control.ReadCardData(data); }},
        {"card check", [&] { return control.GetCardError(); }},
    };
    // Each round starts and ends with channel 12 empty on the card. The erase at the end runs
    // after the batch is closed and so reaches the header at once, which the next round's check
    // for 0 blocks relies on.
    for (const auto& other : others) {
        SCOPED_TRACE(other.what);
        control.beginMessageBatch();
        ASSERT_EQ(control.WriteMessage(12, in), 0);
        ASSERT_EQ(blocksOnCard(image_, 12), 0) << "the batch holds the header";
        EXPECT_EQ(other.run(), 0);
        EXPECT_GT(blocksOnCard(image_, 12), 0) << "the header is on the card";
        // The operation above has already written the batch, and closing it must still succeed.
        EXPECT_EQ(control.endMessageBatch(), 0);
        EXPECT_EQ(control.ReadMessage(12, out), 0);
        EXPECT_EQ(readAll(out), readAll(in));
        EXPECT_EQ(control.EraseMessage(12), 0);
        EXPECT_EQ(blocksOnCard(image_, 12), 0);
    }
}
