#include "store/AppPath.h"

#include "store/Database.h"
#include "store/FileSync.h"
#include "store/Globals.h"
#include "store/ProgramState.h"
#include "store/ReadyCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

namespace mk {
namespace {

QString withSlash(QString p)
{
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

QString executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

// Copies one file without syncing it; the caller syncs the copies together.
bool copyFile(const QString& from, const QString& to, QStringList& written)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    bool ok = true;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        ok = !(chunk.isEmpty() && in.error() != QFile::NoError) && out.write(chunk) == chunk.size();
    }
    ok = out.flush() && ok;
    out.close();
    if (!ok)
        QFile::remove(to);
    else
        written << to;
    return ok;
}

// Copies a folder tree; files already present are kept. Folders made go to
// `written` after their files, for the sync.
bool copyTree(const QString& from, const QString& to, QStringList& written)
{
    QDir src(from);
    if (!QDir().mkpath(to))
        return false;
    bool ok = true;
    const auto entries = src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& e : entries) {
        const QString target = to + QLatin1Char('/') + e.fileName();
        if (e.isDir())
            ok = copyTree(e.filePath(), target, written) && ok;
        else if (!QFileInfo::exists(target))
            ok = copyFile(e.filePath(), target, written) && ok;
    }
    written << to;
    return ok;
}

} // namespace

QString installShareDir()
{
    return withSlash(QDir::cleanPath(executableDir() + QStringLiteral("/../share/" MK_SHARE_NAME)));
}

QString dataFolderPath()
{
    const QString home = qEnvironmentVariable("MK586ENL_HOME");
    if (!home.isEmpty())
        return withSlash(QDir::cleanPath(QDir(home).absolutePath()));
    QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // XDG asks to ignore a relative value.
    if (xdg.isEmpty() || QDir::isRelativePath(xdg))
        xdg = QDir::homePath() + QStringLiteral("/.local/share");
    return withSlash(QDir::cleanPath(xdg + QStringLiteral("/MK586ENL")));
}

bool insideInstallation(const QString& folder)
{
    // The nearest existing folder decides where a path not made yet lies.
    auto resolved = [](QString p) {
        QString rest;
        p = QDir::cleanPath(QDir(p).absolutePath());
        while (!QFileInfo::exists(p) && p != QLatin1String("/")) {
            rest.prepend(QLatin1Char('/') + p.section(QLatin1Char('/'), -1));
            p = p.section(QLatin1Char('/'), 0, -2);
            if (p.isEmpty())
                p = QStringLiteral("/");
        }
        return withSlash(QDir::cleanPath(QFileInfo(p).canonicalFilePath() + rest));
    };
    return resolved(folder).startsWith(resolved(installShareDir()));
}

namespace {

// Renames each synced copy over its place, then syncs the folder's entries.
void putCopiesInPlace(const QList<QPair<QString, QString>>& copied, const QStringList& written,
                      const QString& folder)
{
    if (copied.isEmpty())
        return;
    std::vector<QByteArray> paths;
    for (const QString& p : written)
        paths.push_back(QFile::encodeName(p));
    syncPaths(paths, SyncKind::Full);
    for (const auto& [temp, target] : copied) {
        if (!QDir().rename(temp, target)) {
            QFile::remove(temp);
            QDir(temp).removeRecursively();
        }
    }
    syncFolder(folder);
}

void seedSamples(const QString& share, const QString& folder)
{
    const QString temp = folder + kSampleFolder + QStringLiteral(".copy");
    QDir(temp).removeRecursively();
    QStringList written;
    if (copyTree(share + kSampleFolder, temp, written))
        putCopiesInPlace({{temp, folder + kSampleFolder}}, written, folder);
    else
        QDir(temp).removeRecursively();
}

// The sample folder's copy left for finishSampleSeeding(): share, data folder.
ProgramState<std::optional<QPair<QString, QString>>> g_pendingSamples;

const QString kTemplates[] = {QStringLiteral("Master.dat"), QStringLiteral("CardInitial.dat")};

// The shipped ready copy of a new set goes with the shipped Master.dat, so
// that the first New writes it out instead of building. Not synced: a torn
// or missing copy fails its key and the set is built as before.
void seedReadyCopy(const QString& share, const QString& into)
{
    const QString target = into + kReadyDbName;
    if (!QFileInfo(share + kReadyDbName).isFile() || QFileInfo::exists(target))
        return;
    const QString temp = into + kReadyDbTempName;
    QFile::remove(temp);
    QStringList written;
    if (!copyFile(share + kReadyDbName, temp, written) || !QDir().rename(temp, target))
        QFile::remove(temp);
}

} // namespace

bool templatesMissing(const QString& folder)
{
    return std::any_of(std::begin(kTemplates), std::end(kTemplates),
                       [into = withSlash(folder)](const QString& name) { return !QFileInfo::exists(into + name); });
}

void seedTemplates(const QString& shareDir, const QString& folder)
{
    const QString share = withSlash(shareDir);
    const QString into = withSlash(folder);
    // A half-copied template would pass for a real one: each is copied
    // beside its place, the copies are synced, then renamed.
    QList<QPair<QString, QString>> copied;   // temp, target
    QStringList written;
    bool masterCopied = false;
    for (const QString& name : kTemplates) {
        const QString target = into + name;
        if (QFileInfo(share + name).isFile() && !QFileInfo::exists(target)) {
            const QString temp = target + QStringLiteral(".copy");
            QFile::remove(temp);
            if (copyFile(share + name, temp, written)) {
                QFile(temp).setPermissions(QFile(temp).permissions() | QFileDevice::WriteOwner);
                copied.append({temp, target});
                masterCopied = masterCopied || name == kMasterDbName;
            }
        }
    }
    putCopiesInPlace(copied, written, into);
    if (masterCopied)
        seedReadyCopy(share, into);
}

bool initAppPath(const QString& shareDir, SampleSeeding seeding)
{
    g_pendingSamples->reset();
    gsAppPath = dataFolderPath();
    if (!QDir().mkpath(gsAppPath))
        return false;
    const QString share = withSlash(shareDir.isEmpty() ? installShareDir() : shareDir);
    seedTemplates(share, gsAppPath);
    if (QFileInfo(share + kSampleFolder).isDir() && !QFileInfo::exists(gsAppPath + kSampleFolder)) {
        if (seeding == SampleSeeding::Now)
            seedSamples(share, gsAppPath);
        else
            g_pendingSamples->emplace(share, gsAppPath);
    }
    return true;
}

void finishSampleSeeding()
{
    if (const std::optional<QPair<QString, QString>> pending = g_pendingSamples.get()) {
        g_pendingSamples->reset();
        seedSamples(pending->first, pending->second);
    }
}

} // namespace mk
