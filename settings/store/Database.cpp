#include "store/Database.h"

#include "common/DiskSync.h"

#include "store/ErrorReport.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "store/ReadyCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

sql::Database gdbData;

namespace mk {

const QStringList& workingTables()
{
    static const QStringList t = {
        QStringLiteral("tblMessage"), QStringLiteral("tblDayPattern"), QStringLiteral("tblDayStep"),
        QStringLiteral("tblYear"),    QStringLiteral("tblBase"),       QStringLiteral("tblSyukujitu"),
        QStringLiteral("tblTelephone"), QStringLiteral("tblGroup"),    QStringLiteral("tblGroupStep"),
        QStringLiteral("tblSetting"),
    };
    return t;
}

const QStringList& settingColumns()
{
    static const QStringList c = {
        QStringLiteral("fldSetType"), QStringLiteral("fldSetNo"),   QStringLiteral("fldOrder"),
        QStringLiteral("fldKind"),    QStringLiteral("fldItem"),    QStringLiteral("fldValue"),
        QStringLiteral("fldInputMode"), QStringLiteral("fldAddress"), QStringLiteral("fldValCal"),
        QStringLiteral("fldByte"),    QStringLiteral("fldShowStr"), QStringLiteral("fldSelect1"),
        QStringLiteral("fldSelect2"), QStringLiteral("fldSelect3"), QStringLiteral("fldSelect4"),
        QStringLiteral("fldSelect5"), QStringLiteral("fldMin"),     QStringLiteral("fldMax"),
        QStringLiteral("fldToolTip"),
    };
    return c;
}

namespace {

// The columns each working table must have: what the program reads and
// writes. A payload without them is not one of our files.
const QList<QPair<QString, QStringList>>& requiredColumns()
{
    static const QList<QPair<QString, QStringList>> r = {
        {QStringLiteral("tblSetting"), settingColumns()},
        {QStringLiteral("tblMessage"),
         {"fldCh", "fldType", "fldKind", "fldName", "fldComment", "fldFileName", "fldUse", "fldUseTimer",
          "fldNecessary", "fldAnsTrans", "fldAnsTree", "fldTreeAnsOnly", "fldTransOnly", "fldAnsOnly",
          "fldOperation"}},
        {QStringLiteral("tblGroup"),
         {"fldGroupNo", "fldGroupName", "fldComment", "fldMessage", "fldAnsOnly", "fldRegist", "fldUse", "fldError",
          "fldSetInternal", "fldSetExternal", "fldSetCallRelay", "fldSetIsdnRelay", "fldNotSelect",
          "fldMissSelect"}},
        {QStringLiteral("tblGroupStep"), {"fldGroupNo", "fldSelectNo", "fldTransNo", "fldMsgCall", "fldMsgArrival"}},
        {QStringLiteral("tblTelephone"),
         {"fldTelNo", "fldName", "fldComment", "fldTelephone", "fldTelType", "fldTalkGain", "fldUse"}},
        {QStringLiteral("tblDayPattern"), {"fldNo", "fldName", "fldComment", "fldStep", "fldUse", "fldError"}},
        {QStringLiteral("tblDayStep"), {"fldPatternNo", "fldHour", "fldMinute", "fldComment", "fldStepMode"}},
        {QStringLiteral("tblBase"), {"fldWeek", "fldPattern"}},
        {QStringLiteral("tblSyukujitu"), {"fldMonth", "fldDay", "fldName", "fldComment", "fldSyukujitu", "fldMonday"}},
        {QStringLiteral("tblYear"), {"fldYear", "fldMonth", "fldDay", "fldPattern", "fldComment"}},
    };
    return r;
}

Failure failureOf(const sql::Error& e) { return Failure{e.code(), e.message()}; }

QString masterPath() { return gsAppPath + kMasterDbName; }

// A path must name an existing Master.dat: ATTACH would create an empty one.
void attachMaster(sql::Database& db)
{
    if (!QFileInfo(masterPath()).isFile())
        throw sql::Error(SQLITE_CANTOPEN, QStringLiteral("%1 が見つかりません。").arg(masterPath()));
    db.attach(masterPath(), QStringLiteral("src"));
}

// A declared type we copy as it stands: one of SQLite's plain names or none.
bool isPlainType(const QString& type)
{
    for (const char* plain : {"", "INTEGER", "INT", "TEXT", "REAL", "BLOB", "NUMERIC"})
        if (type.compare(QLatin1String(plain), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A default we copy as it stands: a decimal number, a quoted string or NULL.
bool isLiteralDefault(const QString& value)
{
    if (value.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.size() >= 2 && value.front() == u'\'' && value.back() == u'\'') {
        // Inside, a quote only as a doubled pair.
        const QStringView inner = QStringView(value).mid(1, value.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i)
            if (inner[i] == u'\'' && (++i >= inner.size() || inner[i] != u'\''))
                return false;
        return true;
    }
    qsizetype i = value.startsWith(u'-') ? 1 : 0;
    const auto digits = [&value, &i] {
        const qsizetype from = i;
        while (i < value.size() && value[i] >= u'0' && value[i] <= u'9')
            ++i;
        return i > from;
    };
    if (!digits())
        return false;
    if (i < value.size() && value[i] == u'.' && (++i, !digits()))
        return false;
    return i == value.size();
}

// Creates dst.table with the listed columns of src.table (all when empty),
// keeping their declared types and defaults, and copies all rows. The
// column definitions come from Master.dat, so they are taken only when they
// are plain names, plain types and literal defaults.
void copyTable(sql::Database& db, const QString& srcSchema, const QString& table, const QString& dstSchema,
               const QString& dstTable, const QStringList& only = {})
{
    struct Col { QString name, type, dflt; };
    QList<Col> cols;
    auto st = db.prepare(QStringLiteral("SELECT name, type, dflt_value FROM pragma_table_info(?1, ?2) ORDER BY cid"));
    st.bindAll(table, srcSchema);
    while (st.step())
        cols.append({st.columnText(0), st.columnText(1), st.isNull(2) ? QString() : st.columnText(2)});
    if (cols.isEmpty())
        throw sql::Error(SQLITE_ERROR, QStringLiteral("no such table: %1.%2").arg(srcSchema, table));

    QList<Col> chosen;
    if (only.isEmpty()) {
        chosen = cols;
    } else {
        for (const QString& want : only) {
            auto it = std::find_if(cols.begin(), cols.end(),
                                   [&](const Col& c) { return c.name.compare(want, Qt::CaseInsensitive) == 0; });
            if (it == cols.end())
                throw sql::Error(SQLITE_ERROR, QStringLiteral("no such column: %1.%2").arg(table, want));
            chosen.append(*it);
        }
    }
    QStringList defs, names;
    for (const Col& c : chosen) {
        if (!isPlainType(c.type) || (!c.dflt.isNull() && !isLiteralDefault(c.dflt)))
            throw sql::Error(SQLITE_ERROR, QStringLiteral("unexpected column definition: %1.%2").arg(table, c.name));
        QString def = sql::checkedName(c.name) + (c.type.isEmpty() ? QString() : QLatin1Char(' ') + c.type.toUpper());
        if (!c.dflt.isNull())
            def += QStringLiteral(" DEFAULT ") + c.dflt;
        defs << def;
        names << c.name;
    }
    const QString target = sql::checkedName(dstSchema) + QLatin1Char('.') + sql::checkedName(dstTable);
    db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(target, defs.join(QStringLiteral(", "))));
    const QString list = names.join(QStringLiteral(", "));
    db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3.%4")
                .arg(target, list, sql::checkedName(srcSchema), sql::checkedName(table)));
}

bool samePath(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

// Renames from over to (same folder), replacing it in one step. A journal
// left beside the old file by a crash would otherwise be played back into
// the new one at its next open.
bool replaceFile(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(to + QLatin1String(suffix));
    return true;
}

bool syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = syncToDisk(fd, SyncKind::Full) == 0;
    ::close(fd);
    return ok;
}

bool removeDatabaseFile(const QString& sPath)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(sPath + QLatin1String(suffix));
    return !QFileInfo::exists(sPath) || QFile::remove(sPath);
}

PayloadCheck checkUntrustedDatabase(const QString& sPath)
{
    {
        QFile f(sPath);
        if (!f.open(QIODevice::ReadOnly) || f.read(16) != QByteArray("SQLite format 3\0", 16))
            return PayloadCheck::NotDatabase;
    }
    try {
        sql::Database db;
        db.open(sPath, sql::Database::Mode::ReadOnly);
        db.exec(QStringLiteral("PRAGMA query_only = ON"));
        try {
            auto qc = db.prepare(QStringLiteral("PRAGMA quick_check"));
            if (!qc.step() || qc.columnText(0) != QStringLiteral("ok") || qc.step())
                return PayloadCheck::Damaged;
        } catch (const sql::Error&) {
            return PayloadCheck::Damaged;
        }
        if (db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type IN ('trigger', 'view') "
                                        "OR (type = 'table' AND sql LIKE 'CREATE VIRTUAL%')"))
            > 0)
            return PayloadCheck::Unsafe;
        for (const auto& [table, cols] : requiredColumns()) {
            const QStringList have = db.columns(table);
            for (const QString& c : cols) {
                if (!have.contains(c, Qt::CaseInsensitive))
                    return PayloadCheck::WrongTables;
            }
        }
    } catch (const sql::Error&) {
        return PayloadCheck::Damaged;
    }
    return PayloadCheck::Ok;
}

PayloadCheck installProjectDatabase(const QString& sTempPath)
{
    const PayloadCheck check = checkUntrustedDatabase(sTempPath);
    if (check != PayloadCheck::Ok)
        return check;
    try {
        sql::Database db;
        db.open(sTempPath);
        // A payload in WAL mode would keep changes beside the file we move.
        db.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
        // The project file still holds all of it: nothing here waits for the disk.
        db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        gsbUpdateDataBase(db);
        db.close();
    } catch (const sql::Error& e) {
        gsbErrorMsg({}, false, failureOf(e));
        return PayloadCheck::Failed;
    }
    const QString work = gsAppPath + kWorkDbName;
    gsbCloseDataBase(gdbData);
    if (!replaceFile(sTempPath, work))
        return PayloadCheck::Failed;
    return PayloadCheck::Ok;
}

} // namespace mk

using namespace mk;

void gsbCloseDataBase(sql::Database& db) { db.close(); }

void gsbOpenDataBase(sql::Database& db, const QString& sPath)
{
    try {
        db.open(sPath);
        // Opening is lazy: read the schema now so a file that is no database
        // fails here and not in the middle of a screen.
        db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema"));
    } catch (const sql::Error& e) {
        db.close();
        gsbErrorMsg({}, true, failureOf(e));
    }
}

bool gfnfCreateDataBase(const QString& sPath)
{
    gsbCloseDataBase(gdbData);
    // Built beside the target and renamed over it, so a failure never leaves
    // half a database under the working name.
    const QString tmp = sPath + QStringLiteral(".new");
    // Master.dat unchanged since the last build: its result is written out
    // again instead of being built.
    const std::optional<QByteArray> stamp = readyCopyStamp();
    if (stamp && takeReadyCopy(*stamp, tmp) && replaceFile(tmp, sPath))
        return true;
    try {
        gsbKillFile(tmp);
        {
            sql::Database db;
            db.open(tmp, sql::Database::Mode::Create);
            // A copy of Master.dat holds nothing that could be lost: it can
            // be made again, so nothing here waits for the disk.
            db.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
            db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
            attachMaster(db);
            sql::Transaction tr(db);
            for (const QString& table : workingTables()) {
                if (table == QStringLiteral("tblSetting"))
                    copyTable(db, QStringLiteral("src"), table, QStringLiteral("main"), table, settingColumns());
                else
                    copyTable(db, QStringLiteral("src"), table, QStringLiteral("main"), table);
            }
            tr.commit();
            db.detach(QStringLiteral("src"));
        }
        if (!replaceFile(tmp, sPath))
            throw sql::Error(SQLITE_IOERR, QStringLiteral("%1 を作成できません。").arg(sPath));
    } catch (const sql::Error& e) {
        QFile::remove(tmp);
        gsbErrorMsg({}, true, failureOf(e));
        return false;
    }
    // Only when the build read the Master.dat that was stamped.
    if (stamp && readyCopyStamp() == stamp)
        keepReadyCopy(*stamp, sPath);
    return true;
}

bool gfnfCheckDataBase(const QString& sPath)
{
    QString text;
    try {
        const QFileInfo fi(sPath);
        if (!fi.isFile())
            throw sql::Error(SQLITE_CANTOPEN, QStringLiteral("%1 が見つかりません。").arg(sPath));
        // The engine takes an empty file for an empty database; for us it
        // is a working file that lost everything.
        if (fi.size() == 0)
            throw sql::Error(SQLITE_NOTADB, QStringLiteral("file is not a database"));
        // Read-write: a run that was killed mid-write leaves a hot journal,
        // which only a writer can roll back to the last committed state.
        sql::Database db;
        db.open(sPath, sql::Database::Mode::ReadWrite);
        auto qc = db.prepare(QStringLiteral("PRAGMA quick_check"));
        if (qc.step() && qc.columnText(0) == QStringLiteral("ok"))
            return true;
        text = QStringLiteral("データベースエラー：") + qc.columnText(0);
    } catch (const sql::Error& e) {
        switch (e.code()) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            text = QStringLiteral("データベースエラー：") + e.message();
            break;
        case SQLITE_CANTOPEN:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            text = QStringLiteral("データベースオープンエラー：") + e.message();
            break;
        default:
            gsbErrorMsg({}, false, failureOf(e));
            break;
        }
    }
    if (gfDebug)
        gsbErrorMsg(QStringLiteral("ファイルオープンエラー！\t") + text, false);
    return false;
}

void gsbCompactDataBase(const QString& sPath)
{
    const QString tmp = gsAppPath + kTempDbName;
    removeDatabaseFile(tmp);
    // Replacing a file that our shared connection holds would strand its
    // later writes in the old, unlinked file.
    if (gdbData.isOpen() && samePath(gdbData.path(), sPath)) {
        gsbErrorMsg({}, false, Failure{SQLITE_BUSY, QStringLiteral("%1 は使用中です。").arg(sPath)});
        return;
    }
    try {
        sql::Database db;
        db.open(sPath);
        db.exec(QStringLiteral("VACUUM INTO ?1"), tmp);
        db.close();
        if (!syncFile(tmp))
            throw sql::Error(SQLITE_IOERR, QStringLiteral("%1 を書き込めません。").arg(tmp));
    } catch (const sql::Error& e) {
        QFile::remove(tmp);
        gsbErrorMsg({}, false, failureOf(e));
        return;
    }
    if (!replaceFile(tmp, sPath))
        gsbErrorMsg({}, false, Failure{75, QStringLiteral("%1 を置き換えられません。").arg(sPath)});
}

void gsbDropTable(sql::Database& db, const QString& sTable)
{
    try {
        db.exec(QStringLiteral("DROP TABLE IF EXISTS main.") + sql::checkedName(sTable));
    } catch (const sql::Error& e) {
        gsbErrorMsg({}, true, failureOf(e));
    }
}

void gsbUpdateDataBase(sql::Database& db)
{
    attachMaster(db);
    struct Detach {
        sql::Database& db;
        ~Detach() { db.detach(QStringLiteral("src")); }
    } detach{db};

    sql::Transaction tr(db);
    // Settings: Master.dat's catalogue with the file's values.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS main.tblSettingNew"));
    copyTable(db, QStringLiteral("src"), QStringLiteral("tblSetting"), QStringLiteral("main"),
              QStringLiteral("tblSettingNew"), settingColumns());
    db.exec(QStringLiteral(
        "UPDATE main.tblSettingNew SET fldValue = ("
        " SELECT o.fldValue FROM main.tblSetting AS o WHERE o.fldSetNo = tblSettingNew.fldSetNo LIMIT 1)"
        " WHERE fldSetNo IN (SELECT fldSetNo FROM main.tblSetting)"));
    db.exec(QStringLiteral("DROP TABLE main.tblSetting"));
    db.exec(QStringLiteral("ALTER TABLE main.tblSettingNew RENAME TO tblSetting"));

    // Catalogue columns of the fixed-row tables follow Master.dat; user data
    // and derived flags stay; rows are neither added nor removed.
    db.exec(QStringLiteral(
        "UPDATE main.tblMessage SET fldKind = m.fldKind, fldName = m.fldName, fldAnsTrans = m.fldAnsTrans,"
        " fldAnsTree = m.fldAnsTree, fldTreeAnsOnly = m.fldTreeAnsOnly, fldTransOnly = m.fldTransOnly,"
        " fldAnsOnly = m.fldAnsOnly, fldOperation = m.fldOperation"
        " FROM src.tblMessage AS m WHERE m.fldCh = tblMessage.fldCh"));
    db.exec(QStringLiteral("UPDATE main.tblGroup SET fldGroupName = m.fldGroupName"
                           " FROM src.tblGroup AS m WHERE m.fldGroupNo = tblGroup.fldGroupNo"));
    db.exec(QStringLiteral("UPDATE main.tblDayPattern SET fldName = m.fldName"
                           " FROM src.tblDayPattern AS m WHERE m.fldNo = tblDayPattern.fldNo"));
    db.exec(QStringLiteral("UPDATE main.tblTelephone SET fldName = m.fldName"
                           " FROM src.tblTelephone AS m WHERE m.fldTelNo = tblTelephone.fldTelNo"));
    tr.commit();
}
