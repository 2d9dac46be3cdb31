#include "FolderBatch.h"

#include "CardEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>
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
    // One sync of the folder's file system writes every new file at once,
    // where a sync per file would wait for the disk once per file.
    if (!kept_.isEmpty()) {
        const int fd = ::open(native(folder_ + stagingName(kept_.front())).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        const int r = ::syncfs(fd) == 0 ? 0 : errno;
        ::close(fd);
        if (r)
            return r;
    }
    // The old files stay open across their replacement, so that freeing their
    // data happens when they are closed, on a thread of its own, and not
    // inside each rename.
    std::vector<int> oldFiles;
    struct CloseLater {
        std::vector<int>& fds;
        ~CloseLater()
        {
            if (fds.empty())
                return;
            auto closeAll = [](const std::vector<int>& list) {
                for (int fd : list)
                    ::close(fd);
            };
            try {
                std::thread(closeAll, fds).detach();
            } catch (const std::system_error&) {
                closeAll(fds);
            }
        }
    } closeLater{oldFiles};
    while (!kept_.isEmpty()) {
        const QString name = kept_.front();
        const QString target = folder_ + name;
        const QString old = findInFolder(folder_, name);
        const int held = ::open(native(old).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (held >= 0)
            oldFiles.push_back(held);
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
