#pragma once
// Playback of a message stored on the card: the card is read block by block
// by a feeder thread into two buffers while the sound output plays them.
// PlayMessage, StopMessage and PauseMessage of the control are built on it.
//
// The calls other than the feeder thread's own work all come from the
// control's (UI) thread, possibly nested inside the host pump that
// wavCardPlay runs while it reads the first blocks and while it waits.
#include "sound/AudioSink.h"
#include "sound/Clock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>

namespace mk::sound {

// What playback needs of the card.
class MessageBlockSource {
public:
    virtual ~MessageBlockSource() = default;
    // Identify exchange: bytes per block of the inserted card (0: unknown).
    virtual int32_t blockSize(uint32_t& bytesPerBlock) = 0;
    // Stored length of the channel's message in ms (8 bytes per ms).
    virtual int32_t messageLength(int channel, uint32_t& ms) = 0;
    // Block k (from 1) of the message into `buffer`; `got` bytes of it are
    // message, the last block being cut to the stored length.
    virtual int32_t readBlock(int channel, uint32_t k, std::span<uint8_t> buffer, uint32_t& got) = 0;
};

class CardPlayback {
public:
    static constexpr int kMinSpeed = 50;
    static constexpr int kMaxSpeed = 300;
    static constexpr uint32_t kBufferSize = 32768;
    // A refill overdue by this long (at speed 100) means the output stalled.
    static constexpr int32_t kStallGuardMs = 6144;

    // `pump` runs the host's waiting events (a bounded batch) on the
    // calling thread; the clock is what every wait sleeps on.
    CardPlayback(AudioSink& sink, Clock& clock, std::function<void()> pump = {});
    ~CardPlayback();
    CardPlayback(const CardPlayback&) = delete;
    CardPlayback& operator=(const CardPlayback&) = delete;

    int32_t wavDeviceOpen(int speed);
    // The source must outlive the playback.
    int32_t wavCardPlay(MessageBlockSource& source, int channel, bool wait);
    int32_t wavCardStop();
    int32_t wavCardPause();
    int32_t wavDeviceClose();
    void wavCardAbort();
    // As at construction: anything running is aborted, figures 0.
    void reset();

    // 0 no device, 4 open or playing, 5 paused.
    int32_t playbackState() const { return state_; }
    bool deviceOpen() const { return deviceOpen_; }
    bool playing() const { return playing_; }
    bool paused() const { return paused_; }
    // 0 feeding, 2 failed, 3 all of the message queued.
    int32_t stage() const { return stage_; }
    int32_t messageLengthMs() const { return lengthMs_; }
    int32_t playedMs() const { return playedMs_; }
    int32_t playbackError() const { return error_; }
    int channel() const { return channel_; }
    // The stall guard at the open speed: never shorter than kStallGuardMs,
    // longer in proportion below speed 100 so that two whole blocks fit.
    int32_t stallGuardMs() const;

private:
    struct Buffer {
        std::unique_ptr<uint8_t[]> data;
        uint32_t length = 0;   // message bytes it holds
        uint64_t end = 0;      // bytes sent to the output up to its last byte
    };

    void wavPlayThread();
    void wavAllocBuffers();
    void wavCleanUpBuffers();
    bool inQueue(const Buffer& b);
    // Stops the feeder (if any) and joins it; sleeps on the clock meanwhile.
    void stopThread();
    // Joins a feeder that has ended by itself and closes the device when it
    // asked for that (the end of the message, a failure or a stall).
    void collectThread();
    int32_t abortStart(int32_t code);
    void leaveStart();

    AudioSink& sink_;
    Clock& clock_;
    std::function<void()> pump_;

    // Owned by the control's thread.
    bool deviceOpen_ = false;
    bool starting_ = false;         // wavCardPlay is reading the first blocks
    bool releasePending_ = false;   // a close came during the start
    int speed_ = 100;
    Buffer buffers_[2];
    std::thread thread_;
    MessageBlockSource* source_ = nullptr;

    // Shared with the feeder thread.
    std::atomic<bool> playing_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> run_{false};
    std::atomic<bool> finished_{true};      // the feeder has done its last step
    std::atomic<bool> closeWanted_{false};  // the feeder ended the playback itself
    std::atomic<int32_t> state_{0};
    std::atomic<int32_t> stage_{0};
    std::atomic<int32_t> lengthMs_{0};
    std::atomic<int32_t> playedMs_{0};
    std::atomic<int32_t> error_{0};
    std::atomic<int> channel_{0};
    uint64_t sent_ = 0;   // handed from the start to the feeder at its launch
};

} // namespace mk::sound
