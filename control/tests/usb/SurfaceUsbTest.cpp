// The control surface on the libusb backend: what the settings program does
// with a card (format, write, read back, card data) gives what it gives on
// the emulated reader, and a missing reader reaches it as 112.
#include "surface/ControlState.h"
#include "core/MessageFile.h"
#include "surface/Pld_MkEnl.h"
#include "tests/TestRig.h"
#include "tests/usb/UsbReaderBed.h"

#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>

using namespace pldtest;
using mk::Pld_MkEnl;

namespace {

// Drives the Qt control through one fixed round of card operations twice, first on an emulator
// image and then on an emulated reader behind USB, and compares results, card images and saved
// card data. The control finds its reader through environment variables, so useReader sets these
// and resets the control module before the next control is made. One QApplication, owned by a
// global gtest environment, lives for the whole run. The test ends by unplugging the reader to see
// code 112 arrive.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv, so they must outlive it; hence static
        // storage.
        static int argc = 1;
        static char name[] = "pld_usb_tests";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
// Registered during static initialisation, before the tests run. gtest takes ownership of the
// object, and the variable exists only to make the call happen.
[[maybe_unused]] auto* const appEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

QString q(const std::string& s) { return QString::fromStdString(s); }

// What the card screen does with a card, result by result.
std::vector<int32_t> cardScreenRound(Rig& rig)
{
    std::vector<int32_t> r;
    Pld_MkEnl control;
    r.push_back(control.GetCardError());   // blank: 111
    r.push_back(control.Format());
    r.push_back(control.GetCardError());
    r.push_back(control.CardExists());
    // Comparisons are stored as 1 or 0 beside the result codes. The expected "1.23" matches the
    // 0x0123 that Rig gives the image.
    r.push_back(control.PldCpuVersion() == QStringLiteral("1.23"));
    r.push_back(control.WriteMessage(12, q(rig.path("MSG_12.wav"))));
    r.push_back(control.MessageTime(12));
    r.push_back(control.ReadMessage(12, q(rig.path("back.wav"))));
    r.push_back(readFile(rig.path("back.wav")) == readFile(rig.path("MSG_12.wav")));
    r.push_back(control.ReadCardData(q(rig.path("ReadCard.dat"))));
    const QList<qint16> all(12, 1);
    r.push_back(control.WriteCardData(q(rig.path("ReadCard.dat")), all, true));
    r.push_back(control.Remain());
    r.push_back(control.EraseMessage(12));
    r.push_back(control.Format());
    r.push_back(control.GetCardError());
    return r;
}

void useReader(const char* image, const char* usbId)
{
    if (image)
        qputenv("PLD740_CARD_IMAGE", image);
    else
        qunsetenv("PLD740_CARD_IMAGE");
    if (usbId)
        qputenv("PLD740_USB_ID", usbId);
    else
        qunsetenv("PLD740_USB_ID");
    // The reset follows the changes to the environment, so that controls made afterwards start
    // from the new settings.
    mk::resetControlModule();
}

struct SurfaceOverUsb : ::testing::Test {
    // Runs after a failed test too, so no later test inherits this one's reader.
    void TearDown() override { useReader(nullptr, nullptr); }
};

} // namespace

TEST_F(SurfaceOverUsb, CardScreenRoundAsOnTheEmulatedReader)
{
    if (!usbTestEnvironment().empty()) {
        GTEST_SKIP() << usbTestEnvironment();
    }
    Rig direct;
    Rig behindUsb;
    UsbReaderBed bed(*behindUsb.emu);
    const auto wav = wavOf(pattern(20000, 6));
    writeFile(direct.path("MSG_12.wav"), wav);
    writeFile(behindUsb.path("MSG_12.wav"), wav);

    useReader(direct.image.c_str(), nullptr);
    const auto viaEmulator = cardScreenRound(direct);
    useReader(nullptr, kBedUsbId);
    const auto viaUsb = cardScreenRound(behindUsb);
    EXPECT_EQ(viaUsb, viaEmulator);
    EXPECT_EQ(viaUsb.front(), 111);
    EXPECT_EQ(viaUsb[1], 0);
    // Entry 6 is the message time: 20000 bytes of sound at 8 bytes per ms make 2500 ms.
    EXPECT_EQ(viaUsb[6], 2500);
    // Equal result codes alone could hide a difference in what was stored, so the images are
    // compared byte for byte.
    EXPECT_EQ(readFile(behindUsb.image), readFile(direct.image));
    EXPECT_EQ(readFile(behindUsb.path("ReadCard.dat")), readFile(direct.path("ReadCard.dat")));

    Pld_MkEnl control;
    EXPECT_EQ(control.DriverName(), QStringLiteral("libusb-1.0"));
    bed.unplug();
    EXPECT_EQ(control.CardExists(), 112);
    EXPECT_EQ(control.Format(), 112);
    EXPECT_EQ(control.ErrorMessage(112), QStringLiteral("ドライバーがインストールさせていません。"));
    bed.replug();
    EXPECT_EQ(control.CardExists(), 0);
}
