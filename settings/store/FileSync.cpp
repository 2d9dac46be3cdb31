#include "store/FileSync.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace mk {

namespace {

constexpr size_t kSyncThreads = 8;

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

int syncPaths(const std::vector<QByteArray>& paths, SyncKind kind)
{
    std::atomic<size_t> next{0};
    std::atomic<int> failure{0};
    auto work = [&] {
        for (size_t i; (i = next++) < paths.size();) {
            int none = 0;
            if (const int e = syncOne(paths[i], kind))
                failure.compare_exchange_strong(none, e);
        }
    };
    std::vector<std::thread> helpers;
    try {
        while (helpers.size() + 1 < std::min(kSyncThreads, paths.size()))
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer helpers: this thread does the rest.
    }
    work();
    for (std::thread& t : helpers)
        t.join();
    return failure;
}

int syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int r = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return r;
}

} // namespace mk
