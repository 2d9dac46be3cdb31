/*
 * Measures and waits in real time, or in a virtual time that the sleeping threads themselves move
 * on. A virtual sleeper puts its deadline in an ordered set; once the set is as large as the
 * number of participants, time jumps to the earliest deadline, due entries are erased and the
 * waiters are notified, each going on only when its own entry is gone.
 */
#include "sound/Clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace mk::sound {

int64_t SystemClock::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::sleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t VirtualClock::nowMs()
{
    std::lock_guard l(m_);
    return now_;
}

void VirtualClock::sleepMs(int ms)
{
    std::unique_lock l(m_);
    if (ms <= 0) {
        l.unlock();
        std::this_thread::yield();
        return;
    }
    // The ticket keeps two sleeps with the same deadline apart in the set.
    const std::pair<int64_t, uint64_t> entry{now_ + ms, nextTicket_++};
    sleeping_.insert(entry);
    wakeIfAllAsleep();
    cv_.wait(l, [&] { return !sleeping_.contains(entry); });
}

void VirtualClock::threadEnters()
{
    std::lock_guard l(m_);
    ++participants_;
}

void VirtualClock::threadLeaves()
{
    std::lock_guard l(m_);
    --participants_;
    // The threads left may all be asleep already, with nobody else to move time on.
    wakeIfAllAsleep();
}

void VirtualClock::advance(int ms)
{
    std::lock_guard l(m_);
    now_ += ms > 0 ? ms : 0;
    wakeDue();
}

// Sleepers are taken off the set when they are woken, so a thread that is
// due but not yet running again still counts as awake.
void VirtualClock::wakeIfAllAsleep()
{
    if (sleeping_.empty() || int(sleeping_.size()) < participants_)
        return;
    now_ = std::max(now_, sleeping_.begin()->first);
    wakeDue();
}

void VirtualClock::wakeDue()
{
    bool woke = false;
    while (!sleeping_.empty() && sleeping_.begin()->first <= now_) {
        sleeping_.erase(sleeping_.begin());
        woke = true;
    }
    if (woke)
        cv_.notify_all();
}

} // namespace mk::sound
