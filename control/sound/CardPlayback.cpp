/*
 * Plays a stored message by keeping up to two blocks ahead of the sound output. wavDeviceOpen sets
 * the rate and gets the buffers, wavCardPlay queues the first blocks while the output is paused,
 * then a feeder thread refills each buffer once its bytes have been heard. The feeder does not
 * close the device itself: it sets closeWanted_ and finished_, and a later call on the control's
 * thread joins it and closes through collectThread. Until then deviceOpen() and playing() stay
 * true. After a message ends or a start is abandoned, the device has to be opened again before the
 * next play.
 */
#include "sound/CardPlayback.h"

#include "core/ResultCodes.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace mk::sound {

namespace {
constexpr uint32_t kBytesPerMs = 8;   // stored sound: 8000 Hz mu-law
constexpr int kWaitStepMs = 10;
constexpr int kFeedStepMs = 100;
} // namespace

CardPlayback::CardPlayback(AudioSink& sink, Clock& clock, std::function<void()> pump)
    : sink_(sink), clock_(clock), pump_(std::move(pump))
{
}

CardPlayback::~CardPlayback()
{
    // A std::thread destroyed while joinable ends the process, so the feeder is stopped and joined
    // here first.
    wavCardAbort();
    stopThread();
}

int32_t CardPlayback::stallGuardMs() const
{
    // At speed 50 this gives 6144 * 100 / 50 = 12288 ms; from speed 100 up the quotient is no
    // larger than 6144, so 6144 stands.
    return std::max(kStallGuardMs, kStallGuardMs * 100 / std::max(speed_, 1));
}

void CardPlayback::reset()
{
    wavCardAbort();
    stopThread();
    state_ = 0;
    stage_ = 0;
    lengthMs_ = 0;
    playedMs_ = 0;
    error_ = 0;
    channel_ = 0;
}

// --- device -----------------------------------------------------------------

int32_t CardPlayback::wavDeviceOpen(int speed)
{
    // A feeder that has ended still leaves playing_ set; collecting it first keeps a finished
    // message from being refused as busy.
    collectThread();
    if (speed < kMinSpeed || speed > kMaxSpeed)
        return pld::kPlaybackError;
    if (playing_ || starting_)
        return pld::kBusyBase + 4;
    if (deviceOpen_)
        wavDeviceClose();
    state_ = 4;
    wavAllocBuffers();
    if (!buffers_[0].data || !buffers_[1].data) {
        state_ = 0;
        wavCleanUpBuffers();
        return kSinkNoMemory;
    }
    speed_ = speed;
    // Speed 50 gives 4000 bytes per second, 100 gives 8000 and 300 gives 24000.
    const int32_t r = sink_.open(uint32_t(speed) * 8000 / 100);
    if (r) {
        deviceOpen_ = false;
        state_ = 0;
        wavCleanUpBuffers();
        return r;
    }
    deviceOpen_ = true;
    playing_ = false;
    paused_ = false;
    playedMs_ = 0;
    return 0;
}

int32_t CardPlayback::wavDeviceClose()
{
    if (!starting_) {
        collectThread();
        if (playing_)
            wavCardStop();
        stopThread();
    }
    run_ = false;
    const bool wasOpen = deviceOpen_;
    if (wasOpen)
        sink_.reset();
    int32_t r = sink_.close();
    if (!wasOpen && r == kSinkInvalidHandle)
        r = 0;
    // A close from a handler run by the start's pump must not take the
    // buffers from under it: the start releases them when it unwinds.
    if (starting_)
        releasePending_ = true;
    else
        wavCleanUpBuffers();
    deviceOpen_ = false;
    playing_ = false;
    paused_ = false;
    state_ = 0;
    return r;
}

void CardPlayback::wavCardAbort()
{
    run_ = false;
    if (!starting_)
        stopThread();
    if (deviceOpen_) {
        sink_.pause();
        sink_.reset();
        // Cleared before the close, or wavDeviceClose would go through wavCardStop, which calls
        // this method again when the pause fails.
        playing_ = false;
        state_ = 4;
        wavDeviceClose();
    }
}

void CardPlayback::wavAllocBuffers()
{
    for (Buffer& b : buffers_) {
        if (!b.data)
            b.data.reset(new (std::nothrow) uint8_t[kBufferSize]());
        b.length = 0;
        b.end = 0;
    }
}

void CardPlayback::wavCleanUpBuffers()
{
    for (Buffer& b : buffers_) {
        b.data.reset();
        b.length = 0;
        b.end = 0;
    }
}

// --- play, stop, pause --------------------------------------------------------

int32_t CardPlayback::abortStart(int32_t code)
{
    // starting_ is cleared first so that the close inside the abort frees the buffers itself
    // instead of deferring it.
    leaveStart();
    wavCardAbort();
    return code;
}

void CardPlayback::leaveStart()
{
    starting_ = false;
    if (releasePending_) {
        releasePending_ = false;
        if (!deviceOpen_)
            wavCleanUpBuffers();
    }
}

int32_t CardPlayback::wavCardPlay(MessageBlockSource& source, int channel, bool wait)
{
    collectThread();
    if (!deviceOpen_)
        return kSinkInvalidHandle;
    if (playing_ || starting_)
        return pld::kBusyBase + 4;
    sink_.pause();
    playing_ = false;
    paused_ = false;
    run_ = true;
    stage_ = 0;
    channel_ = channel;
    source_ = &source;
    starting_ = true;

    uint32_t B = 0;
    if (int32_t r = source.blockSize(B))
        return abortStart(r);
    if (B == 0 || B > kBufferSize)
        return abortStart(pld::kUnknownCard);
    uint32_t L = 0;
    if (int32_t r = source.messageLength(channel, L))
        return abortStart(r);
    lengthMs_ = int32_t(std::min<uint32_t>(L, INT32_MAX / kBytesPerMs));
    playedMs_ = 0;
    if (L == 0)
        return abortStart(pld::kNoMessage);

    // Prefill: the first two blocks. The host's events run before each
    // read; a stop, close or abort among them ends the start quietly.
    const uint64_t T = uint64_t(lengthMs_) * kBytesPerMs;
    uint64_t sent = 0;
    uint32_t k = 1;
    for (Buffer& b : buffers_) {
        b.length = 0;
        b.end = sent;
    }
    for (Buffer& b : buffers_) {
        if (pump_)
            pump_();
        if (!run_ || !deviceOpen_)
            return abortStart(0);
        uint32_t got = 0;
        if (int32_t r = source.readBlock(channel, k, {b.data.get(), kBufferSize}, got))
            return abortStart(r);
        got = std::min(got, kBufferSize);
        b.length = got;
        ++k;
        if (int32_t r = sink_.write(b.data.get(), got)) {
            error_ = r;
            return abortStart(r);
        }
        sent += got;
        b.end = sent;
        // A 5000 ms message is 40000 bytes: with blocks of 32768 the first leaves sent at 32768,
        // the second adds 7232 and reaches T, so the feeder has nothing more to read.
        if (sent >= T) {
            stage_ = 3;
            break;
        }
    }
    if (pump_)
        pump_();
    if (!run_ || !deviceOpen_)
        return abortStart(0);

    error_ = 0;
    sent_ = sent;
    closeWanted_ = false;
    finished_ = false;
    playing_ = true;
    sink_.resume();
    // Counted before the thread exists, since a virtual clock could otherwise move on while the
    // new feeder has not yet slept; the catch takes the count back.
    clock_.threadEnters();
    try {
        thread_ = std::thread(&CardPlayback::wavPlayThread, this);
    } catch (const std::system_error&) {
        clock_.threadLeaves();
        finished_ = true;
        return abortStart(pld::kPlaybackError);
    }
    leaveStart();
    if (!wait)
        return 0;
    while (!finished_) {
        if (pump_)
            pump_();
        clock_.sleepMs(kWaitStepMs);
    }
    collectThread();
    return error_;
}

int32_t CardPlayback::wavCardStop()
{
    if (starting_) {
        // The start gives up when the handler that called this returns.
        run_ = false;
        return 0;
    }
    collectThread();
    // 700 means no device, which is also the answer when the message had just ended and was
    // collected above; 704 means open but not playing.
    if (!(deviceOpen_ && playing_))
        return pld::kBusyBase + state_;
    const int32_t r = sink_.pause();
    // playing_ stays set until the feeder has ended, because the feeder resets the output only
    // while it is set; the next play needs the byte count back at 0.
    stopThread();
    state_ = 4;
    if (r) {
        wavCardAbort();
        return r;
    }
    playing_ = false;
    paused_ = false;
    return 0;
}

int32_t CardPlayback::wavCardPause()
{
    collectThread();
    if (starting_ || !(deviceOpen_ && playing_))
        return pld::kBusyBase + state_;
    if (paused_) {
        if (int32_t r = sink_.resume()) {
            wavCardAbort();
            return r;
        }
        paused_ = false;
        return 0;
    }
    const int32_t r = sink_.pause();
    state_ = 5;
    if (r) {
        wavCardAbort();
        return r;
    }
    paused_ = true;
    return 0;
}

// --- the feeder thread --------------------------------------------------------

bool CardPlayback::inQueue(const Buffer& b)
{
    // With ends at 32768 and 65536, 32768 bytes heard frees the first buffer and not the second; a
    // length of 0 marks a buffer not yet filled.
    return b.length != 0 && sink_.bytesPlayed() < b.end;
}

void CardPlayback::stopThread()
{
    if (!thread_.joinable())
        return;
    // Waits by sleeping on the clock rather than in join: under a virtual clock a thread blocked
    // in join counts as awake, so the feeder's own sleep would never end.
    while (!finished_) {
        run_ = false;
        clock_.sleepMs(kFeedStepMs);
    }
    thread_.join();
}

void CardPlayback::collectThread()
{
    if (!thread_.joinable() || !finished_)
        return;
    // Joined before the abort, which leads back here through wavDeviceClose and then finds nothing
    // to join.
    thread_.join();
    if (closeWanted_) {
        closeWanted_ = false;
        wavCardAbort();
    }
}

void CardPlayback::wavPlayThread()
{
    MessageBlockSource& source = *source_;
    const int ch = channel_;
    const int32_t guard = stallGuardMs();
    auto fail = [&](int32_t code) {
        error_ = code;
        stage_ = 2;
        run_ = false;
        // The close is left to the control's thread, as stopThread called from here would wait for
        // the feeder's own end.
        closeWanted_ = true;
    };

    uint32_t B = 0;
    if (int32_t r = source.blockSize(B))
        fail(r);
    else if (B == 0 || B > kBufferSize)
        fail(pld::kUnknownCard);

    const uint64_t T = uint64_t(lengthMs_) * kBytesPerMs;
    uint64_t queued = sent_;
    if (run_)
        stage_ = queued >= T ? 3 : 0;
    uint32_t k = 3;
    int64_t t0 = clock_.nowMs();

    while (run_) {
        if (stage_ == 0) {
            for (Buffer& b : buffers_) {
                if (inQueue(b))
                    continue;
                t0 = clock_.nowMs();
                uint32_t got = 0;
                if (int32_t r = source.readBlock(ch, k, {b.data.get(), kBufferSize}, got)) {
                    fail(r);
                    break;
                }
                got = std::min(got, kBufferSize);
                ++k;
                if (int32_t r = sink_.write(b.data.get(), got)) {
                    fail(r);
                    break;
                }
                queued += got;
                b.length = got;
                b.end = queued;
                if (queued >= T) {
                    stage_ = 3;
                    break;
                }
            }
            if (!run_)
                break;
        }
        const uint64_t P = sink_.bytesPlayed();
        // Counted in message time: at speed 200, one second of sound is 16000 bytes and moves this
        // by 2000 ms.
        playedMs_ = int32_t(std::min<uint64_t>(P / kBytesPerMs, INT32_MAX));
        if (stage_ == 3 && P >= queued) {
            // Played to its last byte.
            run_ = false;
            closeWanted_ = true;
            break;
        }
        // A pause holds the guard back, so the time after it counts afresh.
        if (paused_)
            t0 = clock_.nowMs();
        else if (clock_.nowMs() - t0 > guard) {
            // The output stopped taking sound: that is a failure, not an end.
            fail(pld::kPlaybackError);
            break;
        }
        clock_.sleepMs(kFeedStepMs);
        playedMs_ = int32_t(std::min<uint64_t>(sink_.bytesPlayed() / kBytesPerMs, INT32_MAX));
        if (!paused_)
            state_ = 4;
    }

    if (playing_) {
        if (int32_t r = sink_.reset(); r && !error_)
            fail(r);
    }
    // Set before leaving the clock, since leaving can wake a waiter, which must then find the
    // feeder finished or it would sleep another step.
    finished_ = true;
    clock_.threadLeaves();
}

} // namespace mk::sound
