#include "FolderBatch.h"

#include "CardEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace mk::card {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

} // namespace

FolderBatch::FolderBatch(QString folder) : folder_(std::move(folder))
{
    // Staging files of a run that was killed before it renamed them.
    const QStringList stale =
        QDir(folder_).entryList({stagingName(QStringLiteral("*"))}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& f : stale)
        QFile::remove(folder_ + f);
}

FolderBatch::~FolderBatch()
{
    for (const QString& name : kept_)
        QFile::remove(folder_ + stagingName(name));
}

QString FolderBatch::stage(const QString& name)
{
    const QString part = folder_ + stagingName(name);
    QFile::remove(part);
    return part;
}

void FolderBatch::keep(const QString& name) { kept_ << name; }

void FolderBatch::drop(const QString& name) { QFile::remove(folder_ + stagingName(name)); }

int FolderBatch::commit()
{
    std::vector<int> fds;
    fds.reserve(size_t(kept_.size()));
    int error = 0;
    // Writeback of every file starts before the first wait, so the waits overlap.
    for (const QString& name : kept_) {
        const int fd = ::open(native(folder_ + stagingName(name)).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            break;
        }
        fds.push_back(fd);
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    for (int fd : fds) {
        if (!error && ::fsync(fd) != 0)
            error = errno;
        ::close(fd);
    }
    if (error)
        return error;
    while (!kept_.isEmpty()) {
        const QString name = kept_.front();
        const QString target = folder_ + name;
        const QString old = findInFolder(folder_, name);
        if (std::rename(native(folder_ + stagingName(name)).constData(), native(target).constData()) != 0)
            return errno;
        kept_.pop_front();
        if (old != target)
            QFile::remove(old);
    }
    const int dir = ::open(native(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errno;
    const int r = ::fsync(dir) == 0 ? 0 : errno;
    ::close(dir);
    return r;
}

} // namespace mk::card
