#pragma once
// What the card screen asks of its hosted card control. The program puts the
// real control behind it; tests put a scripted one.
#include "core/CardBlockFlags.h"
#include "core/MessageBytes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>

namespace mk::card {

using pld::CardBlockFlag;
using pld::CardBlockFlags;
using enum pld::CardBlockFlag;

class CardControl {
public:
    virtual ~CardControl() = default;

    virtual bool Enabled() const = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool CheckCard() const = 0;
    virtual void setCheckCard(bool on) = 0;
    virtual std::int32_t ActionMode() const = 0;

    virtual std::int32_t GetCardError() = 0;
    virtual std::int32_t ReadCardData(const QString& file) = 0;
    virtual std::int32_t WriteCardData(const QString& file, const CardBlockFlags& flags, bool versionCheck) = 0;
    virtual std::int32_t EraseMessage(int channel) = 0;
    virtual std::int32_t WriteMessage(int channel, const QString& file) = 0;
    virtual std::int32_t ReadMessage(int channel, const QString& file) = 0;
    // ReadMessage and WriteMessage with the message as the bytes of a .WAV
    // file in memory (channels 1-95); a read adds them at the end of `wav`,
    // and only when it returns 0.
    virtual std::int32_t readMessageBytes(int channel, pld::MessageBytes& wav) = 0;
    virtual std::int32_t writeMessageBytes(int channel, std::span<const std::uint8_t> wav) = 0;
    // ReadMessage, ReadCardData and SaveTotalData write the engine's staging
    // files, which the engine syncs and renames itself (see FolderBatch).
    virtual void setStagedFiles(bool) {}
    // WriteMessage and EraseMessage share one journal cycle on the card until
    // endMessageBatch, which returns the result of writing what they hold.
    virtual void beginMessageBatch() {}
    virtual std::int32_t endMessageBatch() { return 0; }
    virtual std::int32_t Format() = 0;
    virtual std::int32_t Repair(std::int32_t code) = 0;
    virtual std::int32_t SaveTotalData(const QString& file, const QString& outDate) = 0;
    virtual std::int32_t StopMessage() = 0;
    virtual QString ErrorMessage(std::int32_t code) const = 0;
};

} // namespace mk::card
