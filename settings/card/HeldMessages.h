#pragma once
// The messages of a card copy, held in memory from the read of the source
// card to the writes of the destination cards: the bytes of their .WAV files
// one after the other, and where each lies by the name of its file.
#include "card/CardControl.h"

#include "store/Background.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace mk::card {

class HeldMessages {
public:
    HeldMessages() = default;
    // Starts from the memory of an earlier copy, emptied: its pages are
    // there already, so the reads fill them without a fault.
    explicit HeldMessages(pld::MessageBytes kept);
    ~HeldMessages();
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    // Room for the messages of a card whose header (as a refresh read it)
    // is `header`: the blocks of channels 1-95 whole, a WAV header and a pad
    // byte each, never more than a card can hold (4096 blocks of 16 KiB).
    static std::size_t roomFor(const std::uint8_t* header);
    // Room for n bytes in one piece. Its pages are made ready on a thread of
    // their own while the card is read: a card's worth of fresh pages costs
    // about as much to fault in as the card takes to read.
    void reserve(std::size_t n);
    // Channel ch from the card into memory as `file`; the control's result.
    std::int32_t read(CardControl& control, int ch, const QString& file);
    std::optional<std::span<const std::uint8_t>> find(const QString& file) const;
    // The memory, emptied, for the next copy; nothing is held after it.
    pld::MessageBytes takeMemory();

private:
    pld::MessageBytes bytes_;
    std::map<QString, std::pair<std::size_t, std::size_t>> files_;  // offset, size
    BackgroundTask prepare_;
};

} // namespace mk::card
