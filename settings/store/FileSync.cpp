/*
 * Forces files and folders to disk and replaces a file's content through a synced temporary file.
 * Results are 0 or an errno value. An optional check, set by setSyncCheck, is asked before each
 * path and can refuse it with an error of its own.
 */
#include "store/FileSync.h"

#include "store/Background.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace mk {

namespace {

constexpr size_t kSyncThreads = 8;

// Process-wide, not program state: syncs run on worker threads too.
std::mutex g_checkLock;
SyncCheck g_check;

// Returns a copy, so the check runs without the lock held.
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
    const int r = syncToDisk(fd, kind);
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
    // The check is called here on the calling thread, in path order, before any helper starts.
    if (const SyncCheck check = currentCheck())
        for (size_t i = 0; i < paths.size(); ++i)
            refused[i] = check(paths[i], kind);
    std::atomic<size_t> next{0};
    std::atomic<int> failure{0};
    auto work = [&] {
        // The atomic counter hands each index to one thread.
        for (size_t i; (i = next++) < paths.size();) {
            int none = 0;
            // The first failure recorded is kept and the remaining paths are still synced. A
            // failed exchange overwrites none, hence a fresh one per path.
            if (const int e = refused[i] ? refused[i] : syncOne(paths[i], kind))
                failure.compare_exchange_strong(none, e);
        }
    };
    // A helper that cannot be started does its share here, before the rest.
    std::vector<BackgroundTask> helpers;
    // The caller is one of the threads: 3 paths start 2 helpers, 20 paths start 7.
    while (helpers.size() + 1 < std::min(kSyncThreads, paths.size()))
        helpers.push_back(runInBackground(work));
    work();
    // The helpers use this function's locals by reference, so it must not return before they
    // finish.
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
    const int r = syncToDisk(fd, SyncKind::Full);
    ::close(fd);
    return r;
}

int replaceFileContent(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    // Created beside the target, because rename works only within one file system.
    QTemporaryFile temp(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    // Cleared so that a failure that sets no errno is returned as EIO and not as an old value.
    errno = 0;
    if (!temp.open())
        return errno ? errno : EIO;
    errno = 0;
    if (temp.write(bytes) != bytes.size() || !temp.flush())
        return errno ? errno : EIO;
    temp.close();
    const QByteArray part = QFile::encodeName(temp.fileName());
    // The data must be on disk before the rename, or a crash could leave the target name on
    // incomplete content.
    if (const int e = syncPaths({part}, SyncKind::DataOnly))
        return e;
    // QTemporaryFile creates its file for the owner only, so the target's mode is copied, or 0644
    // given to a new file.
    QFile::setPermissions(temp.fileName(), target.exists() ? QFile::permissions(path)
                                                           : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                                                 | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(part.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return errno;
    // The temporary name is gone after the rename. Syncing the folder makes the rename itself
    // durable; an error from it is returned although the content is already replaced.
    temp.setAutoRemove(false);
    return syncFolder(target.absolutePath());
}

} // namespace mk
