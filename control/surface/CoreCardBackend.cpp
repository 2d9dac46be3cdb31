// The card backend over the control core and the reader the environment
// names. Every call connects afresh and disconnects when it returns.
#include "surface/CardBackend.h"

#include "core/PldCore.h"
#include "core/ReaderConfig.h"
#include "surface/VersionInfo.h"

#include <QFile>

#include <iconv.h>
#include <libusb.h>

#include <cstdlib>

namespace mk {

namespace {

// A core lives for one call only, while state_ lives as long as the backend and is handed to each
// core. That is how the geometry, the firmware word and an open batch carry over between calls,
// and why the two queries after identify need no card access.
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
        // A size class of 0 means no known geometry; the 0 returned here makes byteToTime answer
        // -1.
        return state_.geometry.sizeClass == 0 ? 0 : state_.geometry.bytesPerBlock();
    }
    uint16_t firmwareVersion() const override { return state_.firmwareVersion; }

    int32_t verifyCard() override
    {
        return withCore([](pld::PldCore& core) { return core.pldGetCardError(); });
    }
    int32_t readCardData(const QString& file) override
    {
        return withCore([&](pld::PldCore& core) {
            // The core is new on each call, so the setting has to be passed on again every time.
            core.setStagedFiles(staged_);
            return core.pldReadCardData(path(file));
        });
    }
    int32_t writeCardData(const QString& file, const std::array<int16_t, 12>& flags, bool check) override
    {
        pld::CardBlockFlags coreFlags{};
        std::copy(flags.begin(), flags.end(), coreFlags.begin());
        return withCore([&](pld::PldCore& core) { return core.pldWriteCardData(path(file), coreFlags, check); });
    }
    int32_t format() override
    {
        return withCore([](pld::PldCore& core) { return core.pldFormat(); });
    }
    int32_t readMessage(int channel, const QString& file) override
    {
        return withCore([&](pld::PldCore& core) {
            core.setStagedFiles(staged_);
            return core.pldReadMessage(channel, path(file));
        });
    }
    void setStagedFiles(bool on) override { staged_ = on; }
    int32_t writeMessage(int channel, const QString& file) override
    {
        // No settling first: that would write out what the batch holds before each message and
        // undo the gathering.
        return withCore([&](pld::PldCore& core) { return core.pldWriteMessage(channel, path(file)); }, false);
    }
    int32_t readMessageBytes(int channel, pld::MessageBytes& wav) override
    {
        return withCore([&](pld::PldCore& core) { return core.pldReadMessage(channel, wav); });
    }
    int32_t writeMessageBytes(int channel, std::span<const uint8_t> wav) override
    {
        return withCore([&](pld::PldCore& core) { return core.pldWriteMessage(channel, wav); }, false);
    }
    // Only marks the kept state, without connecting; the next message write finds the mark through
    // its core.
    void beginMessageBatch() override { state_.batch.on = true; }
    int32_t endMessageBatch() override
    {
        return withCore([](pld::PldCore& core) { return core.pldEndMessageBatch(); }, false);
    }
    int32_t settleMessageBatch() override
    {
        // With no batch open there is nothing to write, so the reader is not even connected.
        // Otherwise empty work is enough, because withCore settles the batch before it runs the
        // work.
        if (!state_.batch.open)
            return 0;
        return withCore([](pld::PldCore&) { return int32_t(0); });
    }
    int32_t repair(int32_t code) override
    {
        return withCore([&](pld::PldCore& core) { return core.pldRepair(code); });
    }
    int32_t saveTotalData(const QString& file, const QString& outDate) override
    {
        return withCore([&](pld::PldCore& core) {
            core.setStagedFiles(staged_);
            return core.pldSaveTotalData(path(file), cp932(outDate));
        });
    }
    int32_t remainMs() override
    {
        return withCore([](pld::PldCore& core) { return core.pldGetCardInfo(kFreeTimeFigure); });
    }
    int32_t messageTimeMs(int channel) override
    {
        return withCore([&](pld::PldCore& core) { return core.pldGetMessageTime(channel); });
    }
    QString resultText(int32_t code) const override
    {
        return QString::fromStdString(pld::pldErrorMessage(code));
    }

    QString driverName() const override
    {
        return emulated() ? QStringLiteral("PLD-740 emulator") : QStringLiteral("libusb-1.0");
    }
    QString driverVersion() const override
    {
        if (emulated())
            return versionText(QString::fromLatin1(kControlFileVersion));
        // Asks the library loaded at run time, which may differ from the header this was built
        // with.
        const libusb_version* v = libusb_get_version();
        return QStringLiteral("%1.%2.%3.%4").arg(v->major).arg(v->minor).arg(v->micro).arg(v->nano);
    }
    QStringList readerNotes() const override
    {
        QStringList notes;
        // Skipped for the emulator, since these notes concern the real reader's configuration. The
        // problems name files, so their bytes are decoded the way file names are.
        if (!emulated())
            for (const std::string& problem : pld::readerConfig().problems)
                notes << QFile::decodeName(QByteArray::fromStdString(problem));
        return notes;
    }

private:
    static bool emulated()
    {
        // A variable that is set but empty counts as not set.
        const char* image = std::getenv("PLD740_CARD_IMAGE");
        return image && *image;
    }
    // The card-info figure that is the free recording time.
    static constexpr int kFreeTimeFigure = 5;

    static std::string path(const QString& file) { return QFile::encodeName(file).toStdString(); }

    // Texts that go onto the card or into its CSV travel in CP932.
    static std::string cp932(const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        iconv_t cd = iconv_open("CP932", "UTF-8");
        if (cd == iconv_t(-1))
            return utf8.toStdString();
        // CP932 takes at most 2 bytes for a character and UTF-8 at least 1, so twice the input
        // length is always enough room.
        std::string out(size_t(utf8.size()) * 2 + 4, '\0');
        char* in = const_cast<char*>(utf8.constData());
        size_t inLeft = size_t(utf8.size());
        char* o = out.data();
        size_t outLeft = out.size();
        const size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
        iconv_close(cd);
        if (rc == size_t(-1))
            return utf8.toStdString();  // not representable: keep the text as it is
        // iconv counts outLeft down as it writes. Three hiragana are 9 bytes of UTF-8, so the
        // buffer has 22; 6 are written, 16 are left, and the text is cut to 6.
        out.resize(out.size() - outLeft);
        return out;
    }

    // `settle`: what a batch of message writes holds reaches the card before
    // the work looks at it; message writes and the batch's end see to it
    // themselves.
    template <typename Work>
    int32_t withCore(Work work, bool settle = true)
    {
        // Declared before the core that refers to it, so it is destroyed after the core.
        std::unique_ptr<pld::Transport> transport = pld::makeTransportFromEnvironment();
        pld::Hooks hooks;
        hooks.pumpMessages = hooks_.pump;
        hooks.progress = hooks_.progress;
        // The state is left from the last call, but this transport is new; a stale mark would
        // claim a connection that does not exist yet.
        state_.connected = false;
        pld::PldCore core(*transport, state_, hooks);
        // If the held writes fail, the work is not run and the caller gets the settling code
        // instead. This path disconnects too, so both returns leave the reader released.
        if (const int32_t r = settle ? core.pldSettleMessageBatch() : 0; r != 0) {
            core.pldDisconnect();
            return r;
        }
        const int32_t result = work(core);
        core.pldDisconnect();
        return result;
    }

    CardHooks hooks_;
    pld::ModuleState state_;
    // Stays as last set and applies to each later read of a message, card data or statistics into
    // a file.
    bool staged_ = false;
};

} // namespace

std::unique_ptr<CardBackend> makeCardBackend() { return std::make_unique<CoreCardBackend>(); }

} // namespace mk
