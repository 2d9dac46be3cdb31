#pragma once
// The one owner of work the program does beside the user: deleting a
// finished copy's folder, faulting in pages, closing replaced files, syncing
// files. Each piece runs on a thread of its own. The program's end and every
// reset of the program's state wait for all of it, so a normal quit never
// cuts a deletion or a sync short; a test waits on it instead of polling.
#include <functional>
#include <future>

namespace mk {

// One piece of background work; an empty task has nothing to wait for.
class BackgroundTask {
public:
    BackgroundTask() = default;
    // Returns once the work has ended; an exception it ended with comes out
    // here.
    void wait() const;
    // Some work was started.
    bool valid() const { return done_.valid(); }

private:
    friend BackgroundTask runInBackground(std::function<void()> work);
    std::shared_future<void> done_;
};

// Starts work on a thread of its own. Where no thread can be started, the
// work is done here before this returns.
BackgroundTask runInBackground(std::function<void()> work);

// Returns once every piece of work started so far, and any it started, has
// ended.
void waitForBackgroundWork();

// For tests: called on the waiting thread as each waitForBackgroundWork()
// begins. Empty (the start): nothing.
void setBackgroundWaitHook(std::function<void()> hook);

} // namespace mk
