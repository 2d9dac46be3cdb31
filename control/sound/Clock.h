#pragma once
// Time for the sound layer: the system's monotonic clock, or a virtual one
// that tests drive. Playback threads sleep through the clock, so a test can
// play a minute of sound without waiting a minute.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <utility>

namespace mk::sound {

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t nowMs() = 0;
    virtual void sleepMs(int ms) = 0;
    // A thread that sleeps through this clock announces itself before it
    // starts (called on the starting thread) and leaves when it ends.
    virtual void threadEnters() {}
    virtual void threadLeaves() {}
};

class SystemClock : public Clock {
public:
    int64_t nowMs() override;
    void sleepMs(int ms) override;
};

// Virtual time that moves only when every thread taking part is asleep in
// sleepMs(): it then jumps to the earliest wake-up. Work a thread does
// between sleeps takes no virtual time, so runs are repeatable. The thread
// that creates the clock takes part from the start.
class VirtualClock : public Clock {
public:
    int64_t nowMs() override;
    void sleepMs(int ms) override;
    void threadEnters() override;
    void threadLeaves() override;
    // Moves time on by hand (a thread that is not asleep waits for nobody).
    void advance(int ms);

private:
    void wakeIfAllAsleep();
    void wakeDue();

    std::mutex m_;
    std::condition_variable cv_;
    int64_t now_ = 0;
    uint64_t nextTicket_ = 0;
    int participants_ = 1;
    std::set<std::pair<int64_t, uint64_t>> sleeping_;   // deadline, ticket
};

} // namespace mk::sound
