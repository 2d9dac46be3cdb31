#pragma once
// A sound output for tests: it keeps what it is given and plays it at the
// open rate on a clock the test drives. Faults can be injected.
#include "sound/AudioSink.h"
#include "sound/Clock.h"

#include <mutex>
#include <vector>

namespace mk::sound {

class FakeSink : public AudioSink {
public:
    explicit FakeSink(Clock& clock) : clock_(clock) {}

    int32_t open(uint32_t sampleRate) override;
    int32_t write(const uint8_t* data, size_t count) override;
    int32_t pause() override;
    int32_t resume() override;
    int32_t reset() override;
    int32_t close() override;
    bool isOpen() override;
    uint64_t bytesPlayed() override;

    // What the test looks at.
    uint32_t rate();
    std::vector<uint8_t> written();   // since the open or the last reset
    std::vector<uint8_t> heard();     // every byte played since the open, resets included
    bool paused();
    int opens();

    // Faults: the next opens answer this code; a write after this many bytes
    // fails with kSinkError; playing stops for good at this many bytes.
    void failOpenWith(int32_t code);
    void failWriteAfter(uint64_t bytes);
    void stallAt(uint64_t bytes);

private:
    void catchUp();   // moves the play position to the clock's now

    Clock& clock_;
    std::mutex m_;
    bool open_ = false;
    bool paused_ = false;
    uint32_t rate_ = 0;
    int opens_ = 0;
    std::vector<uint8_t> data_;
    std::vector<uint8_t> heardBefore_;   // played before the last reset
    uint64_t played_ = 0;
    int64_t last_ = 0;
    uint64_t carry_ = 0;   // rate x ms not yet a whole byte (units of 1/1000 byte)
    int32_t openFault_ = 0;
    uint64_t writeLimit_ = UINT64_MAX;
    uint64_t stallAt_ = UINT64_MAX;
};

} // namespace mk::sound
