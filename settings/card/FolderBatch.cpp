#include "card/FolderBatch.h"

#include "store/Background.h"
#include "store/DebugLog.h"
#include "store/FileSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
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

enum class ListState {
    Whole,     // written whole by a commit: carried out
    CutShort,  // the start of one, cut short while it was written: nothing was renamed yet
    Foreign,   // anything else: not the program's, or not one it can carry out
};

// The list of a commit that was cut short.
ListState readList(const QString& file, CommitList& list)
{
    // Never through a link, never waiting on a FIFO.
    const int fd = ::open(native(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return ListState::Foreign;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kListLimit) {
        ::close(fd);
        return ListState::Foreign;
    }
    QByteArray text(qsizetype(st.st_size), '\0');
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(fd, text.data() + done, size_t(text.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    text.truncate(done);
    QList<QByteArray> lines = text.split('\n');
    const bool whole = lines.size() >= 2 && lines.last().isEmpty() && lines[lines.size() - 2] == "end";
    lines.removeLast();  // empty after the last newline, or the line the cut left
    if (whole)
        lines.removeLast();
    for (const QByteArray& line : std::as_const(lines)) {
        const QString name = QString::fromUtf8(line.mid(4));
        if (!plainName(name) || !FolderBatch::batchFileName(name))
            return ListState::Foreign;
        if (line.startsWith("put "))
            list.put << name;
        else if (line.startsWith("del "))
            list.del << name;
        else
            return ListState::Foreign;
    }
    if (!whole)
        return ListState::CutShort;
    // A commit never removes a file it puts in place.
    for (const QString& name : std::as_const(list.del))
        if (list.put.contains(name))
            return ListState::Foreign;
    return ListState::Whole;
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
    // On a folder that ignores letter case an old name may now lead to a
    // new file: only a name listed as it is spelt, and not the file of a new
    // name, is removed.
    const QStringList listed = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    const QSet<QString> present(listed.begin(), listed.end());
    std::vector<std::pair<dev_t, ino_t>> fresh;
    for (const QString& name : list.put)
        if (struct stat st {}; ::lstat(native(folder + name).constData(), &st) == 0)
            fresh.emplace_back(st.st_dev, st.st_ino);
    auto isNew = [&](const QString& name) {
        if (!present.contains(name))
            return true;
        const QString folded = name.toCaseFolded();
        for (const QString& put : list.put)
            if (put != name && put.toCaseFolded() == folded && !present.contains(put))
                return true;  // the new file, listed under the old spelling
        struct stat st {};
        if (::lstat(native(folder + name).constData(), &st) != 0)
            return true;
        return std::find(fresh.begin(), fresh.end(), std::pair(st.st_dev, st.st_ino)) != fresh.end();
    };
    int e = 0;
    for (const QString& name : list.del) {
        if (isNew(name))
            continue;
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
    const QStringList stale = QDir(folder).entryList({FolderBatch::stagingName(QStringLiteral("*"))},
                                                     QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive);
    for (const QString& f : stale)
        QFile::remove(folder + f);
}

// Moves a list that is not carried out to a name of its own, unchanged.
FolderRepair setAside(const QString& folder, const QString& file)
{
    QString aside = folder + FolderBatch::setAsideName();
    struct stat st {};
    for (int n = 2; ::lstat(native(aside).constData(), &st) == 0; ++n)
        aside = folder + FolderBatch::setAsideName() + QStringLiteral("-%1").arg(n);
    if (std::rename(native(file).constData(), native(aside).constData()) != 0) {
        const int e = errno;
        gsbWriteLog(QStringLiteral("フォルダの書き込み途中の一覧を退避できません(%1): %2").arg(e).arg(file));
        return {FolderRepair::Failed, file, e};
    }
    syncFolder(folder);
    gsbWriteLog(QStringLiteral("フォルダの書き込み途中の一覧を実行せずに退避しました: %1").arg(aside));
    return {FolderRepair::SetAside, aside, 0};
}

} // namespace

bool FolderBatch::batchFileName(const QString& name)
{
    static const QRegularExpression names(
        QStringLiteral("^(MSG_[0-9][0-9]\\.wav|CardData\\.pld|Firmware\\.bin|[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}\\.csv)$"),
        QRegularExpression::CaseInsensitiveOption);
    return names.match(name).hasMatch();
}

FolderRepair FolderBatch::repair(const QString& folder)
{
    const QString file = folder + listName();
    struct stat st {};
    if (::lstat(native(file).constData(), &st) != 0)
        return {};
    CommitList list;
    switch (readList(file, list)) {
    case ListState::Whole:
        if (const int e = carryOut(folder, list); e != 0 && ::lstat(native(file).constData(), &st) == 0) {
            // The staging files wait for another try.
            gsbWriteLog(QStringLiteral("フォルダの書き込み途中の一覧を実行できません(%1): %2").arg(e).arg(file));
            return {FolderRepair::Failed, file, e};
        }
        break;
    case ListState::CutShort:
        QFile::remove(file);
        break;
    case ListState::Foreign:
        return setAside(folder, file);
    }
    removeStagingFiles(folder);
    return {};
}

FolderBatch::FolderBatch(QString folder, Kind kind) : folder_(std::move(folder)), kind_(kind)
{
    // What a run killed before or during its commit left.
    repaired_ = repair(folder_);
    if (repaired_.ok())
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
    // A list left for another try is not replaced by this one.
    if (repaired_.outcome == FolderRepair::Failed)
        return repaired_.error;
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
