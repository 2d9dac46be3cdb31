#include "AppPath.h"

#include "Globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Copies a folder tree; files already present are kept.
bool copyTree(const QString& from, const QString& to)
{
    QDir src(from);
    if (!QDir().mkpath(to))
        return false;
    bool ok = true;
    const auto entries = src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& e : entries) {
        const QString target = to + QLatin1Char('/') + e.fileName();
        if (e.isDir())
            ok = copyTree(e.filePath(), target) && ok;
        else if (!QFileInfo::exists(target))
            ok = QFile::copy(e.filePath(), target) && ok;
    }
    return ok;
}

} // namespace

QString installShareDir()
{
    return withSlash(QDir::cleanPath(executableDir() + QStringLiteral("/../share/MK586ENL")));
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

bool initAppPath(const QString& shareDir)
{
    gsAppPath = dataFolderPath();
    if (!QDir().mkpath(gsAppPath))
        return false;
    const QString share = withSlash(shareDir.isEmpty() ? installShareDir() : shareDir);
    for (const QString& name : {QStringLiteral("Master.dat"), QStringLiteral("CardInitial.dat")}) {
        const QString target = gsAppPath + name;
        // A half-copied template would pass for a real one: copy beside and rename.
        if (QFileInfo(share + name).isFile() && !QFileInfo::exists(target)) {
            const QString temp = target + QStringLiteral(".copy");
            QFile::remove(temp);
            if (QFile::copy(share + name, temp)) {
                QFile(temp).setPermissions(QFile(temp).permissions() | QFileDevice::WriteOwner);
                if (!QFile::rename(temp, target))
                    QFile::remove(temp);
            }
        }
    }
    if (QFileInfo(share + kSampleFolder).isDir() && !QFileInfo::exists(gsAppPath + kSampleFolder)) {
        const QString temp = gsAppPath + kSampleFolder + QStringLiteral(".copy");
        QDir(temp).removeRecursively();
        if (!copyTree(share + kSampleFolder, temp) || !QDir().rename(temp, gsAppPath + kSampleFolder))
            QDir(temp).removeRecursively();
    }
    return true;
}

} // namespace mk
