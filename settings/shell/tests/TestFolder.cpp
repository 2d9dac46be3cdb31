/*
 * Builds a throwaway data folder and points the global gsAppPath at it, so code that looks there
 * works on copies. The helpers then reach Master.dat through a connection opened for that one
 * call.
 */
#include "shell/tests/TestFolder.h"

#include "store/Globals.h"
#include "store/Sqlite.h"

#include <QDir>
#include <QFile>

namespace mk::test {

DataFolder::DataFolder(bool withFiles)
{
    path = dir.path() + QLatin1Char('/');
    gsAppPath = path;
    if (withFiles) {
        QFile::copy(QStringLiteral(MK_SHARE_DIR "Master.dat"), file(QStringLiteral("Master.dat")));
        // QFile::copy takes over the source's permissions, so a read-only source would leave a
        // copy that master() could not write to.
        QFile(file(QStringLiteral("Master.dat"))).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        touch(QStringLiteral("CardInitial.dat"));
    }
}

void DataFolder::touch(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

void DataFolder::master(const QString& sqlText) const
{
    sql::Database db;
    db.open(file(QStringLiteral("Master.dat")));
    db.exec(sqlText);
}

QString DataFolder::option(const QString& item) const
{
    sql::Database db;
    db.open(file(QStringLiteral("Master.dat")), sql::Database::Mode::ReadOnly);
    return db.scalarText(QStringLiteral("SELECT fldOptionValue FROM tblOption WHERE fldOptionItem = ?1"), item);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A missing file and an empty one give the same result.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace mk::test
