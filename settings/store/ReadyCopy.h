#pragma once
// The ready copy of a new working database: the bytes of the last one built
// from Master.dat, kept in the data folder with a key of what they were
// built from, so that a later New writes them out instead of building again.
// The key holds Master.dat's size and hash, the copy's own size and hash,
// and what else decides the built bytes (the copy format, the working
// tables, the Qt and SQLite versions). A copy whose key does not match is
// never used; every failure here only means building as before.
#include <QByteArray>
#include <QString>

#include <optional>

namespace mk {

// The ready copy in the data folder, and the name it is written under
// before it is renamed into place.
inline const QString kReadyDbName = QStringLiteral("MKENL-New.dat");
inline const QString kReadyDbTempName = QStringLiteral("MKENL-New.dat.new");

// What the ready copy must have been built from: Master.dat's bytes as
// they are now. None when Master.dat cannot be read, or when committed
// changes of it may wait in a journal beside it.
std::optional<QByteArray> readyCopyStamp();

// Writes the ready copy's database to sPath (replacing the file there)
// when the copy's key matches stamp and its bytes. False when it does not,
// and sPath is left as it was; false too when the write fails, and then
// nothing is left at sPath (the caller builds there).
bool takeReadyCopy(const QByteArray& stamp, const QString& sPath);

// Keeps the database just built at sBuilt as the ready copy for stamp.
// Unsynced: a torn copy fails its key. Failures are ignored.
void keepReadyCopy(const QByteArray& stamp, const QString& sBuilt);

} // namespace mk
