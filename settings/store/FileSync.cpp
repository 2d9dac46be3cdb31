#include "store/FileSync.h"

#include "store/Background.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace mk {

namespace {

constexpr size_t kSyncThreads = 8;

// Process-wide, not program state: syncs run on worker threads too.
std::mutex g_checkLock;
SyncCheck g_check;

SyncCheck currentCheck()
{
    const std::lock_guard lock(g_checkLock);
    return g_check;
}

int syncOne(const QByteArray& path, SyncKind kind)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int r = (kind == SyncKind::Full ? ::fsync(fd) : ::fdatasync(fd)) == 0 ? 0 : errno;
    ::close(fd);
    return r;
}

} // namespace

void setSyncCheck(SyncCheck check)
{
    const std::lock_guard lock(g_checkLock);
    g_check = std::move(check);
}

int syncPaths(const std::vector<QByteArray>& paths, SyncKind kind)
{
    std::vector<int> refused(paths.size(), 0);
    if (const SyncCheck check = currentCheck())
        for (size_t i = 0; i < paths.size(); ++i)
            refused[i] = check(paths[i], kind);
    std::atomic<size_t> next{0};
    std::atomic<int> failure{0};
    auto work = [&] {
        for (size_t i; (i = next++) < paths.size();) {
            int none = 0;
            if (const int e = refused[i] ? refused[i] : syncOne(paths[i], kind))
                failure.compare_exchange_strong(none, e);
        }
    };
    // A helper that cannot be started does its share here, before the rest.
    std::vector<BackgroundTask> helpers;
    while (helpers.size() + 1 < std::min(kSyncThreads, paths.size()))
        helpers.push_back(runInBackground(work));
    work();
    for (const BackgroundTask& t : helpers)
        t.wait();
    return failure;
}

int syncFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (const SyncCheck check = currentCheck())
        if (const int e = check(path, SyncKind::Full))
            return e;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int r = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return r;
}

} // namespace mk
