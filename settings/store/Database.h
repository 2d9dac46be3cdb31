#pragma once
// The working database of the open settings set and its lifecycle: created
// from Master.dat, checked, compacted, brought up to date with Master.dat
// when a project file is opened.
#include "store/Sqlite.h"

#include <QString>
#include <QStringList>

// The shared connection to the working database. Screens open it when they
// load; the main menu closes it when they return. gsbResetGlobals() closes it.
extern sql::Database gdbData;

namespace mk {

// File names inside the data folder (gsAppPath).
inline const QString kWorkDbName = QStringLiteral("MKENL-PC.dat");
inline const QString kMasterDbName = QStringLiteral("Master.dat");
inline const QString kTempDbName = QStringLiteral("TempDB.dat");

// The ten tables of a working database, in the order they are copied.
const QStringList& workingTables();
// The columns a working tblSetting holds, in order (Master.dat has more).
const QStringList& settingColumns();

// Result of checking a database that came from outside (a project file's
// payload) before it may become the working database.
enum class PayloadCheck {
    Ok,
    NotDatabase,   // not an SQLite file (an old Windows project, garbage)
    Damaged,       // fails the integrity check
    Unsafe,        // holds triggers, views or virtual tables
    WrongTables,   // an expected table or column is missing
    Failed,        // it passed, but bringing it up to date failed
};

// Removes the database file at sPath with the journal files a crash may have
// left beside it; a journal that outlived its file would otherwise be played
// into the next file of that name. False when the file stays.
bool removeDatabaseFile(const QString& sPath);

// Renames a finished database file over another of the same folder in one
// step, dropping a journal the old one may have left.
bool replaceFile(const QString& from, const QString& to);
// Flushes a file to the disk; false when it cannot be.
bool syncFile(const QString& path);

// Checks the untrusted database at sPath without changing it: an SQLite
// file that passes quick_check, holds the ten tables with their columns and
// nothing that runs code (triggers, views, virtual tables).
PayloadCheck checkUntrustedDatabase(const QString& sPath);

// The open flow's core: checks the payload unpacked at sTempPath, brings it
// up to date with Master.dat and moves it over the working database. When
// anything fails the working database is left exactly as it was.
PayloadCheck installProjectDatabase(const QString& sTempPath);

} // namespace mk

// Closes db; ignores every error (also a db that is not open).
void gsbCloseDataBase(sql::Database& db);
// Opens the database at sPath read-write (it must exist and be a database);
// a failure is a fatal report.
void gsbOpenDataBase(sql::Database& db, const QString& sPath);
// Builds a new working database at sPath from Master.dat (replacing any
// file there). While Master.dat is byte for byte the one of the last build,
// the ready copy of that build is written out instead (store/ReadyCopy.h).
// Any failure is a fatal report; the result is then False.
bool gfnfCreateDataBase(const QString& sPath);
// True when the database at sPath opens and passes a quick integrity check.
// A hot journal beside it is rolled back first, so the file then holds its
// last committed state. Never raises; reports only in debug mode.
bool gfnfCheckDataBase(const QString& sPath);
// Compacts the database at sPath through TempDB.dat. The file at sPath is
// replaced in one rename, so it is never absent; on failure it stays as it was.
void gsbCompactDataBase(const QString& sPath);
// Drops table sTable from db when it exists.
void gsbDropTable(sql::Database& db, const QString& sTable);
// Brings db (an opened project database) up to date with Master.dat, in one
// transaction. Errors reach the caller as sql::Error.
void gsbUpdateDataBase(sql::Database& db);
