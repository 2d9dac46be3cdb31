#pragma once
// Playing the card's recordings from the card screen: one channel, or in
// debug mode one channel after another until the last row, an error or 停止.
#include <cstdint>
#include <functional>
#include <vector>

namespace mk::card {

// The next channel after ch whose recorded length (ms, lengths[n - 1] for
// channel n) is at least 1; 0 when none is left.
int nextRecordedChannel(const std::vector<std::int32_t>& lengths, int ch);

struct CardPlayer {
    std::function<std::int32_t(int ch)> play;    // the control's code
    std::function<bool()> stopped;               // 停止 was pressed during the play
    std::function<void(int ch)> select;          // selects the next channel on the screen
    std::function<void(std::int32_t code)> error;  // shows a failed play
};

// Plays ch, and with `sequential` each following recorded channel. Returns
// the code of the play that failed, or 0.
std::int32_t playCardMessages(int ch, bool sequential, const std::vector<std::int32_t>& lengths, const CardPlayer& p);

} // namespace mk::card
