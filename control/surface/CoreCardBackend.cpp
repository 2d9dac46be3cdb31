// The card backend over the control core and the reader the environment
// names. Every call connects afresh and disconnects when it returns.
#include "CardBackend.h"

#include "PldCore.h"
#include "VersionInfo.h"

#include <libusb.h>

#include <cstdlib>

namespace mk {

namespace {

class CoreCardBackend : public CardBackend {
public:
    void setHooks(CardHooks hooks) override { hooks_ = std::move(hooks); }

    int32_t identify() override
    {
        return withCore([](pld::PldCore& core) {
            const int32_t r = core.pldIdentify();
            // A card whose chip the reader does not know has no usable size.
            if (r == pld::kDone && core.state().geometry.sizeClass == 0)
                return int32_t(pld::kUnknownCard);
            return r;
        });
    }
    uint32_t bytesPerBlock() const override
    {
        return state_.geometry.sizeClass == 0 ? 0 : state_.geometry.bytesPerBlock();
    }
    uint16_t firmwareVersion() const override { return state_.firmwareVersion; }

    int32_t verifyCard() override { return pending(); }
    int32_t readCardData(const QString&) override { return pending(); }
    int32_t writeCardData(const QString&, const std::array<int16_t, 12>&, bool) override { return pending(); }
    int32_t format() override { return pending(); }
    int32_t readMessage(int, const QString&) override { return pending(); }
    int32_t writeMessage(int, const QString&) override { return pending(); }
    int32_t repair(int32_t) override { return pending(); }
    int32_t saveTotalData(const QString&, const QString&) override { return pending(); }
    int32_t remainMs() override { return 0; }
    int32_t messageTimeMs(int) override { return 0; }
    QString resultText(int32_t) const override { return {}; }

    QString driverName() const override
    {
        return emulated() ? QStringLiteral("PLD-740 emulator") : QStringLiteral("libusb-1.0");
    }
    QString driverVersion() const override
    {
        if (emulated())
            return versionText(QString::fromLatin1(kControlFileVersion));
        const libusb_version* v = libusb_get_version();
        return QStringLiteral("%1.%2.%3.%4").arg(v->major).arg(v->minor).arg(v->micro).arg(v->nano);
    }

private:
    static bool emulated()
    {
        const char* image = std::getenv("PLD740_CARD_IMAGE");
        return image && *image;
    }
    // Card operations the core does not offer yet.
    static int32_t pending() { return pld::kGeneralError; }

    template <typename Work>
    int32_t withCore(Work work)
    {
        std::unique_ptr<pld::Transport> transport = pld::makeTransportFromEnvironment();
        pld::Hooks hooks;
        hooks.pumpMessages = hooks_.pump;
        hooks.progress = hooks_.progress;
        state_.connected = false;
        pld::PldCore core(*transport, state_, hooks);
        const int32_t result = work(core);
        core.pldDisconnect();
        return result;
    }

    CardHooks hooks_;
    pld::ModuleState state_;
};

} // namespace

std::unique_ptr<CardBackend> makeCardBackend() { return std::make_unique<CoreCardBackend>(); }

} // namespace mk
