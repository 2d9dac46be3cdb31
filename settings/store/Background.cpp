#include "store/Background.h"

#include "store/ProgramState.h"

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace mk {
namespace {

struct Running {
    std::thread thread;
    std::shared_future<void> done;
};

// Process-wide, outside ProgramState: its threads run across a reset, which
// waits for them instead. Made at the first start, so it goes before the
// states its work may use; going, it waits for what still runs.
class Owner {
public:
    ~Owner() { waitAll(); }

    void add(Running r)
    {
        const std::lock_guard lock(m_lock);
        m_running.push_back(std::move(r));
    }
    // Threads whose work has ended are joined as new work starts, so the
    // list stays short in a long run.
    void joinEnded()
    {
        std::vector<Running> ended;
        {
            const std::lock_guard lock(m_lock);
            for (auto it = m_running.begin(); it != m_running.end();) {
                if (it->done.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                    ended.push_back(std::move(*it));
                    it = m_running.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (Running& r : ended)
            r.thread.join();
    }
    void waitAll()
    {
        for (;;) {
            std::vector<Running> all;
            {
                const std::lock_guard lock(m_lock);
                all.swap(m_running);
            }
            if (all.empty())
                return;
            for (Running& r : all)
                r.thread.join();
        }
    }

private:
    std::mutex m_lock;
    std::vector<Running> m_running;
};

Owner& owner()
{
    static Owner o;
    return o;
}

ProgramState<std::function<void()>> g_waitHook;

} // namespace

void BackgroundTask::wait() const
{
    if (done_.valid())
        done_.get();
}

BackgroundTask runInBackground(std::function<void()> work)
{
    Owner& o = owner();
    o.joinEnded();
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(work));
    BackgroundTask t;
    t.done_ = task->get_future().share();
    try {
        o.add({std::thread([task] { (*task)(); }), t.done_});
    } catch (const std::system_error&) {
        (*task)();
    }
    return t;
}

void waitForBackgroundWork()
{
    if (const std::function<void()>& hook = *g_waitHook)
        hook();
    owner().waitAll();
}

void setBackgroundWaitHook(std::function<void()> hook) { *g_waitHook = std::move(hook); }

} // namespace mk
