#include "shell/LineSettings.h"

#include "card/CardImageReader.h"
#include "store/Database.h"
#include "store/Globals.h"
#include "store/ProjectFile.h"
#include "store/SetData.h"
#include "store/SettingData.h"

#include <QFile>

#include <limits>
#include <utility>
#include <vector>

namespace mk {
namespace {

const QString kTemp = QStringLiteral("tblSettingTemp");
const QString kMaster = QStringLiteral("tblSettingMaster");
const QString kRegist = QStringLiteral("tblSettingRegist");
const QString kMasterAlias = QStringLiteral("mst");

// Drops a scratch table; a missing one, or a failure while cleaning up after
// another failure, is no error.
void dropScratch(sql::Database& db, const QString& schema, const QString& table) noexcept
{
    try {
        db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + sql::checkedName(schema) + u'.' + sql::checkedName(table));
    } catch (const sql::Error&) {
    }
}

// Master.dat attached to the working database for the length of one operation.
class MasterAttached {
public:
    explicit MasterAttached(sql::Database& db) : m_db(db) { m_db.attach(gsAppPath + kMasterDbName, kMasterAlias); }
    ~MasterAttached() { m_db.detach(kMasterAlias); }
    MasterAttached(const MasterAttached&) = delete;
    MasterAttached& operator=(const MasterAttached&) = delete;

private:
    sql::Database& m_db;
};

LineOpResult failed(const sql::Error& e) { return {LineOpStatus::Failed, e.code(), e.message()}; }

// The engine's code for a database that fails its integrity check.
constexpr int kDamagedCode = 11;   // SQLITE_CORRUPT

// The end of every operation that changed the working database.
LineOpResult changed()
{
    gfDataChange = true;
    gsbGetSettingData();
    return {};
}

// Runs body in one transaction with the scratch table schema.table dropped
// before and after, also when body fails.
template <typename Body>
LineOpResult withScratch(const QString& schema, const QString& table, Body body)
{
    dropScratch(gdbData, schema, table);
    try {
        sql::Transaction tr(gdbData);
        body();
        gdbData.exec(QStringLiteral("DROP TABLE ") + schema + u'.' + table);
        tr.commit();
    } catch (const sql::Error& e) {
        dropScratch(gdbData, schema, table);
        return failed(e);
    }
    return {};
}

// fldValue of every working row that matches filter and has a partner in
// scratch table main.<table>, from the partner's column.
void updateFrom(const QString& table, const QString& column, const QString& filter)
{
    const QString t = sql::checkedName(table);
    const QString c = sql::checkedName(column);
    gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = (SELECT s.") + c + QStringLiteral(" FROM ") + t
                 + QStringLiteral(" s WHERE s.fldSetNo = tblSetting.fldSetNo) WHERE (") + filter
                 + QStringLiteral(") AND fldSetNo IN (SELECT fldSetNo FROM ") + t + u')');
}

// One value column of Master.dat into the working database's tblSettingMaster,
// then filter's rows updated from it.
LineOpResult fromMaster(const QString& column, const QString& filter)
{
    try {
        MasterAttached attached(gdbData);
        const LineOpResult r = withScratch(QStringLiteral("main"), kMaster, [&] {
            gdbData.exec(QStringLiteral("CREATE TABLE tblSettingMaster AS SELECT fldSetNo, ") + sql::checkedName(column)
                         + QStringLiteral(" FROM mst.tblSetting"));
            updateFrom(kMaster, column, filter);
        });
        if (!r.ok())
            return r;
        return changed();
    } catch (const sql::Error& e) {
        return failed(e);
    }
}

} // namespace

LineOpResult readLineFromCard(const QString& sCardDataPath)
{
    try {
        QString why;
        const std::int32_t code = pfnlLoadCardData(sCardDataPath, true, false, false, false, {}, &why);
        if (code != card::kCardDone)
            return {LineOpStatus::Refused, code, why};
        return changed();
    } catch (const sql::Error& e) {
        return failed(e);
    }
}

LineOpResult readLineFromFile(const QString& sPath)
{
    const QString temp = gsAppPath + kTempDbName;
    struct TempGone {
        QString path;
        ~TempGone() { removeDatabaseFile(path); }
    } tempGone{temp};

    if (const auto refusal = extractProjectPayload(sPath, temp))
        return {LineOpStatus::Refused, refusal->code, refusal->detail};
    // Only the settings table is read: a database that holds it is taken
    // even when other tables are missing. One that is no database at all (an
    // old Windows file) or holds code is refused as File > Open refuses it;
    // one that is damaged, or has no settings, is a read error.
    const PayloadCheck check = checkUntrustedDatabase(temp);
    if (check == PayloadCheck::Damaged)
        return {LineOpStatus::Failed, kDamagedCode, QStringLiteral("データベースが壊れています。")};
    if (check != PayloadCheck::WrongTables) {
        if (const auto refusal = payloadFailure(check))
            return {LineOpStatus::Refused, refusal->code, refusal->detail};
    }

    // The file is someone else's: read on a read-only connection of its
    // own, so nothing in it can reach the working database but the values.
    std::vector<std::pair<int, qint64>> values;
    try {
        sql::Database src;
        src.open(temp, sql::Database::Mode::ReadOnly);
        src.exec(QStringLiteral("PRAGMA query_only = ON"));
        sql::Statement st = src.prepare(QStringLiteral(
            "SELECT fldSetNo, fldValue FROM tblSetting WHERE typeof(fldSetNo) = 'integer' AND typeof(fldValue) = 'integer'"));
        while (st.step()) {
            const qint64 v = st.columnInt64(1);
            if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                continue;
            values.emplace_back(st.columnInt(0), v);
        }
    } catch (const sql::Error& e) {
        return failed(e);
    }

    try {
        const LineOpResult r = withScratch(QStringLiteral("main"), kTemp, [&] {
            gdbData.exec(QStringLiteral("CREATE TABLE tblSettingTemp (fldSetNo INTEGER PRIMARY KEY, fldValue INTEGER)"));
            sql::Statement ins = gdbData.prepare(
                QStringLiteral("INSERT OR IGNORE INTO tblSettingTemp (fldSetNo, fldValue) VALUES (?1, ?2)"));
            for (const auto& [no, v] : values) {
                ins.reset();
                ins.bindAll(no, v);
                ins.run();
            }
            updateFrom(kTemp, QStringLiteral("fldValue"), QStringLiteral("fldSetType = 1"));
        });
        if (!r.ok())
            return r;
        return changed();
    } catch (const sql::Error& e) {
        return failed(e);
    }
}

LineOpResult readLineDefaults() { return fromMaster(QStringLiteral("fldValue"), QStringLiteral("fldSetType = 1")); }

LineOpResult resetToFactory(int iSetType)
{
    if (iSetType < 1 || iSetType > 5)
        return {};
    return fromMaster(QStringLiteral("fldInternal"), QStringLiteral("fldSetType = %1").arg(iSetType));
}

LineOpResult saveLineDefaults()
{
    try {
        MasterAttached attached(gdbData);
        const LineOpResult r = withScratch(kMasterAlias, kRegist, [&] {
            gdbData.exec(QStringLiteral("CREATE TABLE mst.tblSettingRegist AS SELECT fldSetNo, fldValue FROM main.tblSetting"));
            gdbData.exec(QStringLiteral("UPDATE mst.tblSetting SET fldValue = (SELECT s.fldValue FROM mst.tblSettingRegist s"
                                        " WHERE s.fldSetNo = tblSetting.fldSetNo) WHERE fldSetType = 1"
                                        " AND fldSetNo IN (SELECT fldSetNo FROM mst.tblSettingRegist)"));
        });
        if (!r.ok())
            return r;
        gsbGetSettingData();
        return {};
    } catch (const sql::Error& e) {
        return failed(e);
    }
}

QString lineKindColumn(int iSetNo, std::int32_t lValue)
{
    if (iSetNo == setno::AnsLine || iSetNo == setno::AnsLineCopy) {
        switch (lValue) {
        case 1: return QStringLiteral("fldCallRelay");
        case 2: return QStringLiteral("fldIsdnRelay");
        case 3: return QStringLiteral("fldExternal");
        default: return QStringLiteral("fldInternal");
        }
    }
    return lValue == 3 ? QStringLiteral("fldL3PBX") : QStringLiteral("fldInternal");
}

LineOpResult psbSetLineDefault(const SetData& rec)
{
    const bool answer = rec.SetNo == setno::AnsLine || rec.SetNo == setno::AnsLineCopy;
    const QString rows = answer ? QStringLiteral("fldSetType = 1 AND fldOrder < 100 AND fldSetNo % 3 > 0")
                                : QStringLiteral("fldSetType = 1 AND fldOrder < 100 AND fldSetNo % 3 = 0 AND fldSetNo <> 3");
    return fromMaster(lineKindColumn(rec.SetNo, rec.Value), rows);
}

} // namespace mk
