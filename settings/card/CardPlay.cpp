/*
 * Plays a channel through the caller's callbacks and, in sequential mode, walks on through the
 * length table until a play fails, a stop is seen or no later recorded channel is left.
 */
#include "card/CardPlay.h"

namespace mk::card {

int nextRecordedChannel(const std::vector<std::int32_t>& lengths, int ch)
{
    // Lengths {0, 500, 0} and ch 0 give channel 2.
    for (int n = ch + 1; n <= int(lengths.size()); ++n)
        if (lengths[size_t(n - 1)] >= 1)
            return n;
    return 0;
}

std::int32_t playCardMessages(int ch, bool sequential, const std::vector<std::int32_t>& lengths, const CardPlayer& p)
{
    for (;;) {
        const std::int32_t r = p.play(ch);
        if (r != 0) {
            if (p.error)
                p.error(r);
            return r;
        }
        if (!sequential || p.stopped())
            return 0;
        ch = nextRecordedChannel(lengths, ch);
        if (ch == 0)
            return 0;
        if (p.select)
            p.select(ch);
    }
}

} // namespace mk::card
