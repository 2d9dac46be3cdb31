// Playing card recordings one after another (the debug 連続 box).
#include "card/CardPlay.h"

#include <gtest/gtest.h>

using namespace mk::card;

TEST(CardPlay, SequentialPlayGoesThroughRecordedChannelsOnly)
{
    // Channels 1-8; 2, 3 and 6 hold nothing (a hidden row among them), 8 is the last row.
    const std::vector<std::int32_t> lengths = {500, 0, 0, 1, 700, 0, 300, 200};
    struct Case {
        const char* what;
        int first;
        bool sequential;
        int failAt;   // channel whose play fails, 0 none
        int stopAt;   // channel during which 停止 is pressed, 0 none
        std::vector<int> played;
        std::int32_t result;
    };
    const Case cases[] = {
        {"one channel without 連続", 1, false, 0, 0, {1}, 0},
        {"skips empty channels, ends after the last row", 1, true, 0, 0, {1, 4, 5, 7, 8}, 0},
        {"starts where the user chose", 5, true, 0, 0, {5, 7, 8}, 0},
        {"the last row plays once", 8, true, 0, 0, {8}, 0},
        {"停止 ends the run", 1, true, 0, 5, {1, 4, 5}, 0},
        {"the first failure stops", 1, true, 4, 0, {1, 4}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> played, selected, errors;
        bool stop = false;
        CardPlayer p;
        p.play = [&](int ch) {
            played.push_back(ch);
            stop = ch == c.stopAt;
            return ch == c.failAt ? 3 : 0;
        };
        p.stopped = [&] { return stop; };
        p.select = [&](int ch) { selected.push_back(ch); };
        p.error = [&](std::int32_t r) { errors.push_back(int(r)); };
        EXPECT_EQ(playCardMessages(c.first, c.sequential, lengths, p), c.result);
        EXPECT_EQ(played, c.played);
        EXPECT_EQ(selected, std::vector<int>(c.played.begin() + 1, c.played.end())) << "each next channel is selected";
        EXPECT_EQ(errors.size(), c.result ? 1u : 0u);
    }
    EXPECT_EQ(nextRecordedChannel({}, 0), 0);
    EXPECT_EQ(nextRecordedChannel(lengths, 8), 0);
}
