#include "card/FolderBatch.h"

#include "store/FileSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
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

FolderBatch::FolderBatch(QString folder, Kind kind) : folder_(std::move(folder)), kind_(kind)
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
        QFile::remove(staged(name));
}

QString FolderBatch::stage(const QString& name)
{
    const QString part = staged(name);
    if (kind_ != Kind::Scratch)
        QFile::remove(part);
    return part;
}

void FolderBatch::keep(const QString& name)
{
    kept_ << name;
    if (kind_ == Kind::Scratch)
        return;
    // The file starts on its way to the disk now, while the next ones are
    // read, so that the sync at the end finds little left to write.
    const int fd = ::open(native(folder_ + stagingName(name)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        ::close(fd);
    }
}

void FolderBatch::drop(const QString& name) { QFile::remove(staged(name)); }

int FolderBatch::commit()
{
    if (kind_ == Kind::Scratch) {
        kept_.clear();   // already in place
        return 0;
    }
    if (!kept_.isEmpty()) {
        std::vector<QByteArray> paths;
        paths.reserve(size_t(kept_.size()));
        for (const QString& name : kept_)
            paths.push_back(native(folder_ + stagingName(name)));
        if (const int e = syncPaths(paths, SyncKind::DataOnly))
            return e;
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
    // The folder is listed once for the old file of every name, in any
    // letter case (the first in name order, as the folder's lookups take it).
    const QStringList entries = QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System);
    const QSet<QString> present(entries.begin(), entries.end());
    QHash<QString, QString> byFolded;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        byFolded.insert(it->toCaseFolded(), *it);
    auto oldOf = [&](const QString& name) {
        if (present.contains(name))
            return folder_ + name;
        const auto it = byFolded.constFind(name.toCaseFolded());
        return folder_ + (it != byFolded.constEnd() ? *it : name);
    };
    while (!kept_.isEmpty()) {
        const QString name = kept_.front();
        const QString target = folder_ + name;
        const QString old = oldOf(name);
        const int held = ::open(native(old).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (held >= 0)
            oldFiles.push_back(held);
        if (std::rename(native(folder_ + stagingName(name)).constData(), native(target).constData()) != 0)
            return errno;
        kept_.pop_front();
        if (old != target)
            QFile::remove(old);
    }
    return syncFolder(folder_);
}

} // namespace mk::card
