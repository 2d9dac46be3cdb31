#pragma once
// The card as playback sees it: the control core over one transport, with a
// core and module state of its own, so the feeder thread shares nothing with
// the control's card state. It never pumps: on the feeder thread there is
// nothing to pump, and the playback pumps the host itself during its start.
#include "sound/CardPlayback.h"
#include "core/PldCore.h"

#include <memory>

namespace mk::sound {

class PldMessageSource : public MessageBlockSource {
public:
    explicit PldMessageSource(pld::Transport& transport);
    explicit PldMessageSource(std::unique_ptr<pld::Transport> transport);

    int32_t blockSize(uint32_t& bytesPerBlock) override;
    int32_t messageLength(int channel, uint32_t& ms) override;
    int32_t readBlock(int channel, uint32_t k, std::span<uint8_t> buffer, uint32_t& got) override;

private:
    std::unique_ptr<pld::Transport> owned_;
    pld::ModuleState state_;
    pld::PldCore core_;
};

} // namespace mk::sound
