#pragma once
// The one rule for a message the unit plays, over the shared RIFF reader:
// the message list, the length it shows, the card write and pldtool all ask
// it, so that a file listed as a message is the file the card takes.
#include "sound/RiffReader.h"

#include <cstdint>
#include <optional>

namespace mk::sound {

// Only the beginning of a file is searched for its "fact" chunk.
inline constexpr std::uint64_t kFactWindow = 65536;

struct PlayableMessage {
    std::uint32_t samples = 0;       // the "fact" count: the length shown
    std::uint64_t dataOffset = 0;    // the message bytes written to the card
    std::uint32_t dataLength = 0;
};

// RIFF WAVE whose first chunk is "fmt " (mu-law, 1 channel, 8000 Hz, 8 bits),
// with a "fact" chunk in the first kFactWindow bytes whose count is 1 to
// 0x7FFFFFFF, and a "data" chunk that is all there, reached by a walk that
// meets "fact" or "data" before anything cut short, with "data" right after
// "fact". Nothing otherwise.
std::optional<PlayableMessage> playableMessage(const RiffInfo& info);

} // namespace mk::sound
