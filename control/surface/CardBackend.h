#pragma once
// What the control surface asks of the card: one call per card operation.
// The real backend runs the control core over the reader the environment
// names; tests put a scripted one in its place.
#include "core/MessageBytes.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace mk {

// Given to the backend by the control: run the host's waiting events
// between blocks, and report progress in blocks.
struct CardHooks {
    std::function<void()> pump;
    std::function<void(int32_t position, int32_t length)> progress;
};

class CardBackend {
public:
    virtual ~CardBackend() = default;

    virtual void setHooks(CardHooks hooks) = 0;

    // Identify exchange: 0 when a card of known size answers, else its code.
    // Keeps the geometry and the firmware word for the two queries after it.
    virtual int32_t identify() = 0;
    virtual uint32_t bytesPerBlock() const = 0;  // 0 when unknown
    virtual uint16_t firmwareVersion() const = 0;

    // Deep verification: identify, header, every system block, messages.
    virtual int32_t verifyCard() = 0;

    virtual int32_t readCardData(const QString& file) = 0;
    virtual int32_t writeCardData(const QString& file, const std::array<int16_t, 12>& flags,
                                  bool versionCheck) = 0;
    virtual int32_t format() = 0;
    virtual int32_t readMessage(int channel, const QString& file) = 0;
    // The next reads of messages, card data and statistics write the
    // caller's staging files (in place, unsynced); backends that cannot skip
    // the sync ignore it.
    virtual void setStagedFiles(bool) {}
    // An empty file name erases the message.
    virtual int32_t writeMessage(int channel, const QString& file) = 0;
    // readMessage and writeMessage with the message as the bytes of a .WAV
    // file in memory (channels 1-95); a read adds them at the end of `wav`.
    virtual int32_t readMessageBytes(int channel, pld::MessageBytes& wav) = 0;
    virtual int32_t writeMessageBytes(int channel, std::span<const uint8_t> wav) = 0;
    // The next message writes and erasures share one journal cycle on the
    // card until endMessageBatch (see PldCore::pldBeginMessageBatch);
    // backends that cannot gather them write each at once.
    virtual void beginMessageBatch() {}
    virtual int32_t endMessageBatch() { return 0; }
    // Writes what a batch holds, for a reader of the card that does not go
    // through this backend (playback); the batch goes on.
    virtual int32_t settleMessageBatch() { return 0; }
    // Repairs what a verification code (604-610) names.
    virtual int32_t repair(int32_t verificationCode) = 0;
    virtual int32_t saveTotalData(const QString& file, const QString& outDate) = 0;

    // Free recording time in ms; 0 when the card cannot be read or verified.
    virtual int32_t remainMs() = 0;
    // Stored length of a message in ms; 0 when it cannot be read.
    virtual int32_t messageTimeMs(int channel) = 0;

    // The text of a result code.
    virtual QString resultText(int32_t code) const = 0;

    // The reader backend in use, for the version window and About box.
    virtual QString driverName() const = 0;
    virtual QString driverVersion() const = 0;
    // What is wrong in the real reader's configuration (a reader file that
    // cannot be read, a bad id), each named with its file and line; the
    // card operations see only "no reader".
    virtual QStringList readerNotes() const { return {}; }
};

// The backend for the reader the environment names (PLD740_CARD_IMAGE or
// PLD740_USB_ID).
std::unique_ptr<CardBackend> makeCardBackend();

} // namespace mk
