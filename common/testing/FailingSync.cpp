/*
 * Each wrapper first asks refused(), which turns the descriptor into a path through /proc/self/fd
 * and compares it with the armed folder. A descriptor it lets pass goes to the kernel by raw
 * system call, because the library name would lead back here.
 */
#include "common/testing/FailingSync.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Set only while no syncs run; read by syncs on any thread.
std::string g_folder;
std::atomic<int> g_error{0};
std::atomic<int> g_refused{0};

bool refused(int fd)
{
    if (g_error == 0)
        return false;
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    const size_t len = g_folder.size();
    // The character after the prefix must end the path or be a slash: with /tmp/a armed, /tmp/a/x
    // is refused and /tmp/ab is not.
    if (std::strncmp(target, g_folder.c_str(), len) != 0 || (target[len] != '\0' && target[len] != '/'))
        return false;
    ++g_refused;
    errno = g_error;
    return true;
}

} // namespace

namespace mk::test {

void failSyncsUnder(const char* folder, int error)
{
    g_error = 0;
    g_folder = folder;
    while (g_folder.size() > 1 && g_folder.back() == '/')
        g_folder.pop_back();
    g_refused = 0;
    g_error = g_folder.empty() ? 0 : error;
}

int refusedSyncs() { return g_refused; }

} // namespace mk::test

extern "C" {

int fsync(int fd)
{
    return refused(fd) ? -1 : int(::syscall(SYS_fsync, fd));
}

int fdatasync(int fd)
{
    return refused(fd) ? -1 : int(::syscall(SYS_fdatasync, fd));
}

int syncfs(int fd)
{
    return refused(fd) ? -1 : int(::syscall(SYS_syncfs, fd));
}

} // extern "C"
