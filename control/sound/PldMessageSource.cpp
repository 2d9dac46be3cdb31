/*
 * Answers playback's questions about the card through a control core of its own, over a transport
 * that is either borrowed or owned.
 */
#include "sound/PldMessageSource.h"

#include "core/CardLayout.h"

#include <vector>

namespace mk::sound {

PldMessageSource::PldMessageSource(pld::Transport& transport) : core_(transport, state_) {}

// owned_ is declared before core_, so it is set before it is dereferenced here and outlives the
// core.
PldMessageSource::PldMessageSource(std::unique_ptr<pld::Transport> transport)
    : owned_(std::move(transport)), core_(*owned_, state_)
{
}

int32_t PldMessageSource::blockSize(uint32_t& bytesPerBlock)
{
    return core_.pldGetBlockSize(bytesPerBlock);
}

int32_t PldMessageSource::messageLength(int channel, uint32_t& ms)
{
    ms = 0;
    if (channel < 1 || channel > pld::kChannels)
        return pld::kBadChannel;
    std::vector<uint8_t> header(pld::kHeaderSize);
    // The disconnect comes before the result is looked at, so a failed open ends the connection
    // too.
    const int32_t r = core_.openUnitCard(header.data());
    core_.pldDisconnect();
    if (r)
        return r;
    ms = pld::hdrChannelLength(header.data(), channel) * (pld::kLengthUnit / pld::kBytesPerMs);
    return pld::kDone;
}

int32_t PldMessageSource::readBlock(int channel, uint32_t k, std::span<uint8_t> buffer, uint32_t& got)
{
    // The core reads a whole block; the chip table's largest is 32 pages of
    // 512 bytes, half of a playback buffer.
    static_assert(32 * 512 <= CardPlayback::kBufferSize);
    got = 0;
    // The core is given only a pointer, so the room has to be checked here.
    if (buffer.size() < CardPlayback::kBufferSize)
        return pld::kGeneralError;
    return core_.pldReadMsgData(channel, k, buffer.data(), got);
}

} // namespace mk::sound
