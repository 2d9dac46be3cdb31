#include "store/InstanceLock.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mk {

InstanceLock::InstanceLock(QString path)
    : m_path(std::move(path))
{
}

InstanceLock::~InstanceLock() { unlock(); }

InstanceLock::Result InstanceLock::tryLock()
{
    if (isLocked())
        return Result::Taken;
    const QByteArray path = QFile::encodeName(m_path);
    // A holder that ends removes the file before it lets go; a copy that
    // opened the file just before that holds a lock on a removed file, and
    // tries again on the new one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return Result::Failed;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                ::close(fd);
                return Result::HeldByAnother;
            }
            // A file system without locks (a network mount without its lock
            // service) must not keep the program from starting: the file is
            // kept, as a note of the holder, and guards nothing.
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) != 0 || ::stat(path.constData(), &named) != 0 || held.st_ino != named.st_ino
            || held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        // The note of the holder is for people; the lock holds without it.
        const QByteArray owner = QByteArray::number(qint64(::getpid())) + "\nMK586ENL\n";
        [[maybe_unused]] const bool noted =
            ::ftruncate(fd, 0) == 0 && ::pwrite(fd, owner.constData(), size_t(owner.size()), 0) == owner.size();
        m_fd = fd;
        return Result::Taken;
    }
    return Result::Failed;
}

void InstanceLock::unlock()
{
    if (!isLocked())
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace mk
