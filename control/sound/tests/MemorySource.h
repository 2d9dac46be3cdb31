#pragma once
// A card message held in memory for playback tests, cut into blocks as the
// card stores it, with failures that can be injected.
#include "sound/CardPlayback.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace mk::sound::test {

// A message in memory, cut into blocks of B bytes as the card stores it.
struct MemorySource : MessageBlockSource {
    std::vector<uint8_t> message;
    uint32_t B = 16384;
    int32_t blockSizeResult = 0;
    uint32_t failAtBlock = 0;   // this block's read answers failCode
    int32_t failCode = 0;
    std::atomic<int> reads{0};

    void clear()
    {
        message.clear();
        B = 16384;
        blockSizeResult = 0;
        failAtBlock = 0;
        failCode = 0;
        reads = 0;
    }

    int32_t blockSize(uint32_t& b) override
    {
        b = blockSizeResult ? 0 : B;
        return blockSizeResult;
    }
    int32_t messageLength(int, uint32_t& ms) override
    {
        ms = uint32_t(message.size() / 8);
        return 0;
    }
    int32_t readBlock(int, uint32_t k, std::span<uint8_t> buffer, uint32_t& got) override
    {
        ++reads;
        got = 0;
        if (k == failAtBlock)
            return failCode;
        const uint64_t at = uint64_t(k - 1) * B;
        if (k == 0 || at >= message.size())
            return 500;
        std::memset(buffer.data(), 0xFF, B);   // a whole block, as the card reads it
        got = uint32_t(std::min<uint64_t>(B, message.size() - at));
        std::memcpy(buffer.data(), message.data() + at, got);
        return 0;
    }
};

} // namespace mk::sound::test
