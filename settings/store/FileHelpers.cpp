/*
 * Answers questions about paths, words system errors for the user, opens files for reading and
 * deletes files and folders. Name and parent functions cut the path text at its last "/" or "\",
 * while the existence, date and free-space functions ask the file system. Failed deletes turn
 * errno into a Failure and go to gsbErrorMsg as fatal; the lookups return an empty text, false or
 * 0 instead. The one state kept is the last chooser folder: rememberFileDialogFolder writes it and
 * fileDialogFolder reads it.
 */
#include "store/FileHelpers.h"

#include "store/AppPath.h"
#include "store/Globals.h"
#include "store/ProgramState.h"

#include "sound/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace mk {

namespace {
// The folder the last file chooser ended in, for the next one.
ProgramState<QString> g_lastDialogFolder;
QString& lastDialogFolder() { return *g_lastDialogFolder; }
} // namespace

QString documentsFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A home without one (no desktop session set it up) is left as it is:
    // opening a file chooser creates nothing in the user's home.
    if (!docs.isEmpty() && QFileInfo(docs).isDir())
        return docs;
    return QDir::homePath();
}

QString fileDialogFolder()
{
    // The folder may have been removed since it was remembered, so it is tested again on each call
    // before it is offered.
    const QString last = lastDialogFolder();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : documentsFolder();
}

void rememberFileDialogFolder(const QString& sChosenFile)
{
    // An empty path leaves the earlier folder in place.
    if (!sChosenFile.isEmpty())
        lastDialogFolder() = QFileInfo(sChosenFile).absolutePath();
}

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool isSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

qsizetype lastSeparator(const QString& p)
{
    // Gives -1 when neither separator occurs, so adding 1 makes callers start at the first
    // character.
    return std::max(p.lastIndexOf(QLatin1Char('/')), p.lastIndexOf(QLatin1Char('\\')));
}

// Looks at the entry itself, so a symbolic link is reported as a link and not as its target. An
// empty path fails here.
bool lstatOk(const QString& path, struct stat& st)
{
    const QByteArray n = native(path);
    return !n.isEmpty() && ::lstat(n.constData(), &st) == 0;
}

} // namespace

QString fileErrorCause(int err)
{
    switch (err) {
    case EROFS: return QStringLiteral("フォルダが読み取り専用です。");
    case EACCES:
    case EPERM: return QStringLiteral("アクセスする権限がありません。");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("ファイルが使用中です。");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("ディスクの空き容量が足りません。");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("ファイルまたはフォルダが見つかりません。");
    case ENAMETOOLONG: return QStringLiteral("ファイル名が長すぎます。");
    case EIO: return QStringLiteral("ディスクの読み書きに失敗しました。");
    default: return QStringLiteral("エラー番号 %1").arg(err);
    }
}

bool openRegularFile(QFile& file, QString* why)
{
    const int fd = sound::openRegularFile(QFile::encodeName(file.fileName()).toStdString());
    // Saved at once, because the QFile calls below may overwrite errno.
    const int err = errno;
    // With AutoCloseHandle the QFile owns the descriptor once this open succeeds; if it fails, the
    // descriptor is still ours and is closed below.
    if (fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    if (fd >= 0) {
        ::close(fd);
        if (why)
            *why = file.errorString();
        return false;
    }
    if (why)
        *why = (err == EINVAL || err == EISDIR) ? QStringLiteral("通常のファイルではありません。") : fileErrorCause(err);
    return false;
}

// The description is built as headline, then file and folder if a path is given, then the cause.
// EACCES on /d/a.wav gives number 70, with a.wav and /d named above the permission text.
Failure failureFromErrno(int err, const QString& path)
{
    QString cause = fileErrorCause(err);
    if (!path.isEmpty()) {
        const QFileInfo fi(path);
        cause = QStringLiteral("ファイル：%1\nフォルダ：%2\n").arg(fi.fileName(), QDir::toNativeSeparators(fi.absolutePath()))
                + cause;
    }
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return {53, QStringLiteral("ファイルが見つかりません。\n") + cause};
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
        return {70, QStringLiteral("書き込みできません。\n") + cause};
    default:
        return {75, QStringLiteral("パス名が無効です。\n") + cause};
    }
}

} // namespace mk

bool gfnfFileExists(const QString& sPath)
{
    // QFileInfo follows symbolic links, so a link to a file counts as a file and a dangling link
    // does not.
    return !sPath.isEmpty() && QFileInfo(sPath).isFile();
}

bool gfnfFolderExists(const QString& sPath)
{
    return !sPath.isEmpty() && QFileInfo(sPath).isDir();
}

bool gfnfCheckFileAttr(const QString& sPath)
{
    struct stat st {};
    if (!mk::lstatOk(sPath, st))
        return false;
    // A symbolic link is the alias that is refused; write bits decide
    // read-only (access() would always pass for root).
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

void gsbKillFile(const QString& sPath)
{
    struct stat st {};
    // Folders are left alone. For a symbolic link the link goes and its target stays.
    if (!mk::lstatOk(sPath, st) || S_ISDIR(st.st_mode))
        return;
    // Unlinking needs no write bit on the file itself: read-only goes too.
    if (::unlink(mk::native(sPath).constData()) != 0 && errno != ENOENT)
        gsbErrorMsg({}, true, mk::failureFromErrno(errno, sPath));
}

// Works in two passes: the first opens up the permissions from the top down, the second removes
// the tree. A symbolic link to a folder fails the S_ISDIR test and is left as it is.
void gsbKillFolder(const QString& sPath)
{
    QString path = sPath;
    // The size test keeps "/" from being cut to an empty path, so it still reaches the root check
    // below.
    if (!path.isEmpty() && mk::isSeparator(path.back()) && path.size() > 1)
        path.chop(1);
    struct stat st {};
    if (!mk::lstatOk(path, st) || !S_ISDIR(st.st_mode))
        return;
    // Cleaning the absolute path also catches spellings such as "/tmp/..". The return matters
    // because a test terminator may let gsbErrorMsg come back.
    if (QDir::cleanPath(QFileInfo(path).absoluteFilePath()) == QLatin1String("/")) {
        gsbErrorMsg(QStringLiteral("ルートフォルダは削除できない（gsbKillFolder）"), true);
        return;
    }
    std::error_code ec;
    const fs::path root(mk::native(path).toStdString());
    // Read-only folders inside must become writable before their entries go;
    // symbolic links are removed, never followed.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    // The body runs before the increment descends, so a folder is already readable when the
    // iterator opens it.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        // One entry whose mode cannot be changed must not end the walk, as the loop stops on a set
        // ec.
        ec.clear();
    }
    // Errors of the first pass are dropped; whether remove_all succeeds decides if a failure is
    // reported.
    ec.clear();
    fs::remove_all(root, ec);
    if (ec)
        gsbErrorMsg({}, true, mk::failureFromErrno(ec.value(), path));
}

QString gfnsGetFileName(const QString& sPath)
{
    return sPath.mid(mk::lastSeparator(sPath) + 1);
}

QString gfnsGetBaseName(const QString& sPath)
{
    if (!gfnfFileExists(sPath))
        return {};
    const QString name = gfnsGetFileName(sPath);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "a.b.wav" gives "a.b".
    return dot < 0 ? name : name.left(dot);
}

QString gfnsGetExtension(const QString& sPath)
{
    // The point is sought in the file name alone, so "v1.2/voice" has no extension.
    const QString name = gfnsGetFileName(sPath);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QString gfnsGetFileDate(const QString& sPath)
{
    if (!gfnfFileExists(sPath))
        return {};
    return QFileInfo(sPath).lastModified().toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString gfnsGetParentFolder(const QString& sPath, bool fDefault)
{
    if (fDefault && !gfnfFileExists(sPath))
        return gfnsAddBackslash(gsAppPath);
    const qsizetype sep = mk::lastSeparator(sPath);
    // A bare file name has no folder part and counts as lying in the current folder.
    if (sep < 0)
        return QStringLiteral("./");
    return sPath.left(sep + 1);
}

QString gfnsAddBackslash(const QString& sPath)
{
    // Either separator counts as already there. An empty path becomes "/".
    if (!sPath.isEmpty() && mk::isSeparator(sPath.back()))
        return sPath;
    return sPath + QLatin1Char('/');
}

double gfndGetDriveFreeSpace(const QString& sPath)
{
    QFileInfo fi(sPath.isEmpty() ? QStringLiteral(".") : sPath);
    QString probe = fi.absoluteFilePath();
    // Climbs to the nearest existing folder: for /mnt/new/sub with only /mnt present, /mnt is
    // measured. The path is absolute, so the climb ends at "/" at the latest.
    while (!QFileInfo::exists(probe) && probe != QLatin1String("/"))
        probe = QFileInfo(probe).absolutePath();
    const QStorageInfo si(probe);
    if (!si.isValid())
        return 0;
    return static_cast<double>(si.bytesAvailable());
}

QString gfnsGetFullPath(const QString& sPath)
{
    static const QString app = QStringLiteral("[AppPath]");
    static const QString sample = QStringLiteral("[SamplePath]");
    auto hasToken = [&](const QString& t) {
        return sPath.contains(t + QLatin1Char('\\')) || sPath.contains(t + QLatin1Char('/'));
    };
    // Without a token followed by a separator the path is returned before any "\" is changed.
    if (!hasToken(app) && !hasToken(sample))
        return sPath;
    // The stored rest was written with "\": make it a path of this system.
    QString p = sPath;
    // Must come before the token replacements, which look for the token followed by "/". With
    // gsAppPath "/d", "[AppPath]\a\b.wav" becomes "[AppPath]/a/b.wav" and then "/d/a/b.wav".
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString base = gfnsAddBackslash(gsAppPath);
    p.replace(app + QLatin1Char('/'), base);
    p.replace(sample + QLatin1Char('/'), base + mk::kSampleFolder + QLatin1Char('/'));
    return p;
}
