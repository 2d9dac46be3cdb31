#include "card/FolderBatch.h"

#include "store/Background.h"
#include "store/FileSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mk::card {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// What a commit does once its new files are synced: the names renamed in
// from their staging files, then the old files removed.
struct CommitList {
    QStringList put, del;
};

constexpr qint64 kListLimit = 64 * 1024;
// Threads that close the replaced files.
constexpr size_t kClosers = 4;

// A name in the folder itself: the list is read from a user's folder.
bool plainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(u'/') && !name.contains(QChar(0));
}

QByteArray listText(const CommitList& list)
{
    QByteArray text;
    for (const QString& name : list.put)
        text += "put " + name.toUtf8() + '\n';
    for (const QString& name : list.del)
        text += "del " + name.toUtf8() + '\n';
    return text + "end\n";
}

// The list of a commit that was cut short, when it was written whole.
bool readList(const QString& file, CommitList& list)
{
    const int fd = ::open(native(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    QByteArray text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kListLimit) {
        text.resize(qsizetype(st.st_size));
        qsizetype done = 0;
        while (done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, size_t(text.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        text.truncate(done);
    }
    ::close(fd);
    QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 2 || lines.takeLast() != "" || lines.takeLast() != "end")
        return false;
    for (const QByteArray& line : lines) {
        const QString name = QString::fromUtf8(line.mid(4));
        if (!plainName(name))
            return false;
        if (line.startsWith("put "))
            list.put << name;
        else if (line.startsWith("del "))
            list.del << name;
        else
            return false;
    }
    return true;
}

// Writes the list and syncs it and the folder. 0 or the errno.
int writeList(const QString& folder, const CommitList& list)
{
    const QString file = folder + FolderBatch::listName();
    const int fd = ::open(native(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return errno;
    const QByteArray text = listText(list);
    int e = 0;
    for (qsizetype done = 0; done < text.size() && e == 0;) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0)
            e = errno;
        else
            done += n;
    }
    if (::close(fd) != 0 && e == 0)
        e = errno;
    if (e == 0)
        e = syncPaths({native(file)}, SyncKind::Full);
    if (e == 0)
        e = syncFolder(folder);
    if (e != 0)
        ::unlink(native(file).constData());
    return e;
}

// Carries out a list: the renames, then the removals, then the folder synced
// and the list removed. A rename that fails leaves the list for repair().
// 0, or the errno of the first failure.
int carryOut(const QString& folder, const CommitList& list)
{
    // The old files stay open across their replacement, so that freeing their
    // data happens when they are closed, in the background, and not inside
    // each rename.
    std::vector<int> oldFiles;
    struct CloseLater {
        std::vector<int>& fds;
        ~CloseLater()
        {
            // A close mostly waits for the file system's journal: several
            // threads share the waits.
            for (size_t part = 0; part < kClosers; ++part) {
                std::vector<int> list;
                for (size_t i = part; i < fds.size(); i += kClosers)
                    list.push_back(fds[i]);
                if (!list.empty())
                    runInBackground([list] {
                        for (int fd : list)
                            ::close(fd);
                    });
            }
        }
    } closeLater{oldFiles};
    auto hold = [&](const QString& path) {
        const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd >= 0)
            oldFiles.push_back(fd);
    };
    for (const QString& name : list.put) {
        const QString target = folder + name;
        hold(target);
        // A staging file already gone was renamed before a commit was cut short.
        if (std::rename(native(folder + FolderBatch::stagingName(name)).constData(), native(target).constData()) != 0
            && errno != ENOENT)
            return errno;
    }
    int e = 0;
    for (const QString& name : list.del) {
        const QString old = folder + name;
        hold(old);
        if (::unlink(native(old).constData()) != 0 && errno != ENOENT && e == 0)
            e = errno;
    }
    if (const int s = syncFolder(folder))
        return e ? e : s;
    ::unlink(native(folder + FolderBatch::listName()).constData());
    const int s = syncFolder(folder);
    return e ? e : s;
}

void removeStagingFiles(const QString& folder)
{
    const QStringList stale =
        QDir(folder).entryList({FolderBatch::stagingName(QStringLiteral("*"))}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& f : stale)
        QFile::remove(folder + f);
}

} // namespace

bool FolderBatch::repair(const QString& folder)
{
    const QString file = folder + listName();
    struct stat st {};
    if (::lstat(native(file).constData(), &st) != 0)
        return true;
    CommitList list;
    if (readList(file, list)) {
        if (carryOut(folder, list) != 0 && QFileInfo(file).isFile())
            return false;  // the staging files wait for another try
    } else if (S_ISREG(st.st_mode)) {
        // Cut short while it was written: nothing was renamed yet.
        QFile::remove(file);
    }
    removeStagingFiles(folder);
    return true;
}

FolderBatch::FolderBatch(QString folder, Kind kind) : folder_(std::move(folder)), kind_(kind)
{
    // What a run killed before or during its commit left.
    if (repair(folder_))
        removeStagingFiles(folder_);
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
    // read, so that the sync at the end finds little left to write. Starting
    // it costs as much as writing the file, so a thread of its own does it.
    const int fd = ::open(native(folder_ + stagingName(name)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        runInBackground([fd] {
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            ::close(fd);
        });
}

void FolderBatch::drop(const QString& name) { QFile::remove(staged(name)); }

void FolderBatch::remove(const QString& name) { removed_ << name; }

int FolderBatch::commit()
{
    // The folder is listed once for the old file of every name, in any
    // letter case (the first in name order, as the folder's lookups take it).
    const QStringList entries = QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System);
    const QSet<QString> present(entries.begin(), entries.end());
    QHash<QString, QString> byFolded;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        byFolded.insert(it->toCaseFolded(), *it);
    auto oldOf = [&](const QString& name) {
        if (present.contains(name))
            return name;
        return byFolded.value(name.toCaseFolded(), name);
    };
    CommitList list;
    for (const QString& name : std::as_const(removed_)) {
        const QString old = oldOf(name);
        if (!kept_.contains(old) && QFileInfo(folder_ + old).isFile())
            list.del << old;
    }
    removed_.clear();
    if (kind_ == Kind::Scratch) {
        kept_.clear();  // already in place
        for (const QString& old : std::as_const(list.del))
            QFile::remove(folder_ + old);
        return 0;
    }
    if (!kept_.isEmpty()) {
        std::vector<QByteArray> paths;
        paths.reserve(size_t(kept_.size()));
        for (const QString& name : std::as_const(kept_))
            paths.push_back(native(folder_ + stagingName(name)));
        if (const int e = syncPaths(paths, SyncKind::DataOnly))
            return e;
    }
    for (const QString& name : std::as_const(kept_)) {
        list.put << name;
        if (const QString old = oldOf(name); old != name)
            list.del << old;
    }
    if (list.put.isEmpty() && list.del.isEmpty())
        return 0;
    if (const int e = writeList(folder_, list))
        return e;
    // From here the staging files belong to the list.
    kept_.clear();
    return carryOut(folder_, list);
}

} // namespace mk::card
