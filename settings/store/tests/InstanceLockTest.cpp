/*
 * Checks that a lock file admits one holder at a time, carries the holder's process id on its
 * first line and disappears on unlock. It also covers a leftover file, a file system that cannot
 * lock and a missing folder. The tests work on real files in temporary folders, and a local flock
 * stands between the lock and the C library so that one test can make it fail.
 */
#include "store/InstanceLock.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <dlfcn.h>
#include <unistd.h>

// This binary's flock can fail as on a file system without locks.
static int g_flockError = 0;
// A definition in the program itself is found before the C library's, so calls to flock arrive
// here; with g_flockError at 0 they are passed on.
extern "C" int flock(int fd, int operation)
{
    if (g_flockError) {
        errno = g_flockError;
        return -1;
    }
    // RTLD_NEXT looks past this definition; a plain call to flock would recurse without end.
    static const auto real = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "flock"));
    return real(fd, operation);
}

namespace {

using mk::InstanceLock;

QByteArray firstLine(const QString& path)
{
    QFile f(path);
    // The marker tells a file that cannot be opened from one that is empty.
    return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed() : QByteArray("(none)");
}

TEST(InstanceLockTest, OneHolderAtATimeAndTheFileGoesWithIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("MK586ENL.lock");
    // flock locks belong to the open file, not the process, so two objects in one process can
    // stand for two programs.
    InstanceLock first(path), second(path);
    ASSERT_EQ(first.tryLock(), InstanceLock::Result::Taken);
    EXPECT_EQ(firstLine(path), QByteArray::number(qint64(::getpid())));
    // Another holder, even in the same process, is kept out.
    EXPECT_EQ(second.tryLock(), InstanceLock::Result::HeldByAnother);
    EXPECT_FALSE(second.isLocked());

    first.unlock();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(second.tryLock(), InstanceLock::Result::Taken);
    {
        InstanceLock third(path);
        EXPECT_EQ(third.tryLock(), InstanceLock::Result::HeldByAnother);
    }
    // The one kept out leaves the holder's file alone.
    EXPECT_EQ(firstLine(path), QByteArray::number(qint64(::getpid())));
}

TEST(InstanceLockTest, AFileLeftByAnEndedHolderIsTakenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("MK586ENL.lock");
    {
        QFile left(path);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        // Longer than what the new holder writes, so any part not cut off would show in the full
        // comparison below.
        left.write("999999\nMK586ENL\nsomewhere\nand a longer tail than ours\n");
    }
    InstanceLock lock(path);
    ASSERT_EQ(lock.tryLock(), InstanceLock::Result::Taken);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray::number(qint64(::getpid())) + "\nMK586ENL\n");
}

TEST(InstanceLockTest, AFileSystemWithoutLocksDoesNotKeepTheProgramOut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("MK586ENL.lock");
    g_flockError = ENOLCK;
    InstanceLock lock(path);
    const InstanceLock::Result r = lock.tryLock();
    // Cleared before the checks so that unlock and later tests reach the real flock again.
    g_flockError = 0;
    EXPECT_EQ(r, InstanceLock::Result::Taken);
    EXPECT_EQ(firstLine(path), QByteArray::number(qint64(::getpid())));
    lock.unlock();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(InstanceLockTest, AFolderThatIsNotThereFails)
{
    QTemporaryDir dir;
    // The parent folder is never created, so the lock file cannot be opened; this is Failed,
    // distinct from HeldByAnother.
    InstanceLock lock(dir.filePath("missing/MK586ENL.lock"));
    EXPECT_EQ(lock.tryLock(), InstanceLock::Result::Failed);
    EXPECT_FALSE(lock.isLocked());
}

} // namespace
