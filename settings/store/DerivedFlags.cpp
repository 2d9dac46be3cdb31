#include "store/DerivedFlags.h"

#include "store/Clock.h"
#include "store/Database.h"
#include "store/Globals.h"
#include "store/Numbers.h"
#include "store/SettingData.h"
#include "store/SettingState.h"
#include "store/StoreTransaction.h"
#include "store/TelData.h"
#include "store/Vocabulary.h"

#include <array>
#include <optional>

// Every derived column is written once, with its final value, and only in
// the rows where that value differs. A recompute that finds everything
// current therefore changes no page, and its commit costs no disk sync:
// screens run these on every load.

namespace {

void run(const char* text) { gdbData.exec(QString::fromUtf8(text)); }

template <typename... Ts>
void run(const char* text, const Ts&... values)
{
    gdbData.exec(QString::fromUtf8(text), values...);
}

// Sets column of table to value (an expression over the row, parameters
// bound from ?1) in the rows that match rows and differ. Table and column
// names are our own constants.
template <typename... Ts>
void setDerived(const char* table, const char* column, const QString& value, const QString& rows,
                const Ts&... values)
{
    const QString v = QStringLiteral("IFNULL((%1), 0)").arg(value);
    gdbData.exec(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE (%4) AND %2 IS NOT %3")
                     .arg(QLatin1String(table), QLatin1String(column), v, rows),
                 values...);
}

template <typename... Ts>
bool exists(const QString& query, const Ts&... values)
{
    return gdbData.scalarInt(QStringLiteral("SELECT EXISTS (%1)").arg(query), values...) != 0;
}

template <typename... Ts>
bool exists(const char* query, const Ts&... values)
{
    return exists(QString::fromUtf8(query), values...);
}

// The stored value of a setting; none when the row is missing or empty.
std::optional<qint64> storedSetting(int setNo)
{
    sql::Statement st = gdbData.prepare(QStringLiteral(
        "SELECT fldValue FROM tblSetting WHERE fldSetNo = ?1"));
    st.bind(1, setNo);
    if (!st.step() || st.isNull(0))
        return std::nullopt;
    return st.columnInt64(0);
}

bool settingIs(int setNo, qint64 value)
{
    const auto v = storedSetting(setNo);
    return v && *v == value;
}

void setSyukujituPattern()
{
    int holiday = 255;
    int monday = 255;
    bool found = false;
    {
        sql::Statement st = gdbData.prepare(QStringLiteral(
            "SELECT fldSyukujitu, fldMonday FROM tblSyukujitu WHERE fldDay = 0"));
        if (st.step()) {
            found = true;
            holiday = st.columnInt(0);
            monday = st.columnInt(1);
        }
    }
    if (!found)
        run("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName, fldComment, fldSyukujitu, fldMonday) "
            "VALUES (0, 0, '', ?1, 255, 255)",
            QStringLiteral("登録値保持用"));

    // Without change points the holiday pattern cannot run: such holidays
    // stop, and a substitute day that is used follows its holiday.
    const bool holidayHasSteps = exists("SELECT 1 FROM tblDayPattern WHERE fldNo = 8 AND fldStep <> 0");
    const int rowHoliday = (!holidayHasSteps && holiday != 255) ? 0 : holiday;
    const int rowMonday = monday != 255 ? rowHoliday : monday;
    run("UPDATE tblSyukujitu SET fldSyukujitu = ?1 WHERE fldDay <> 0 AND fldSyukujitu IS NOT ?1", rowHoliday);
    run("UPDATE tblSyukujitu SET fldMonday = ?1 WHERE fldDay <> 0 AND fldMonday IS NOT ?1", rowMonday);
}

} // namespace

void gsbSetSettingStatus()
{
    mk::JoinedTransaction tx(gdbData);
    // Last tree level: 101-109 in a two-level tree, 111-199 in a three-level one.
    const int lo = gfTwoStep ? 101 : 111;
    const int hi = gfTwoStep ? 109 : 199;
    using mk::setno::StatusFirst, mk::setno::StatusLast;
    std::array<bool, StatusLast - StatusFirst + 1> on{};
    auto row = [&on](int no) -> bool& { return on[static_cast<size_t>(no - StatusFirst)]; };

    row(211) = exists("SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN 1 AND 5 AND fldMessage <> 0");
    row(223) = exists("SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN 1 AND 5 AND fldSetInternal <> 0");
    row(225) = exists("SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN 1 AND 5 "
                      "AND (fldSetExternal <> 0 OR fldSetCallRelay <> 0 OR fldSetIsdnRelay <> 0)");
    row(221) = !exists("SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN 1 AND 5 AND fldRegist <> 0")
               || exists("SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN 1 AND 5 AND fldRegist <> 0 "
                         "AND (fldNotSelect = 0 OR fldMissSelect = 0)");
    row(212) = exists("SELECT 1 FROM tblGroup WHERE fldMessage <> 0 "
                      "AND (fldGroupNo BETWEEN 101 AND 109 OR (?1 AND fldGroupNo BETWEEN 111 AND 199))",
                      !gfTwoStep);
    row(213) = exists("SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN ?1 AND ?2 "
                      "AND fldMessage <> 0 AND fldAnsOnly <> 0",
                      lo, hi);
    if (!gfTreeAnsOnly) {
        row(214) = exists("SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN ?1 AND ?2 "
                          "AND fldMessage <> 0 AND fldRegist <> 0 AND fldAnsOnly = 0",
                          lo, hi);
        row(224) = exists("SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN ?1 AND ?2 AND fldSetInternal <> 0",
                          lo, hi);
        row(226) = exists("SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN ?1 AND ?2 "
                          "AND (fldSetExternal <> 0 OR fldSetCallRelay <> 0 OR fldSetIsdnRelay <> 0)",
                          lo, hi);
    }
    row(214) = row(214) || exists("SELECT 1 FROM tblGroup WHERE fldGroupNo = 100 AND fldMessage <> 0 "
                                  "AND fldRegist <> 0");
    row(222) = true;
    row(224) = row(224) || exists("SELECT 1 FROM tblGroup WHERE fldGroupNo = 100 AND fldSetInternal <> 0");
    row(226) = row(226) || exists("SELECT 1 FROM tblGroup WHERE fldGroupNo = 100 "
                                  "AND (fldSetExternal <> 0 OR fldSetCallRelay <> 0 OR fldSetIsdnRelay <> 0)");
    row(215) = exists(QStringLiteral("SELECT 1 FROM tblTelephone WHERE ") + telNoIn(kTransferOnlySlots)
                      + QStringLiteral(" AND IFNULL(fldTelephone, '') <> ''"));

    // Status rows are 0 unless on; a row of another type is written only
    // when it turns on, and 221 always.
    for (int no = StatusFirst; no <= StatusLast; ++no)
        run("UPDATE tblSetting SET fldValue = ?1 WHERE fldSetNo = ?2 "
            "AND (fldSetType = 7 OR ?1 = 1 OR ?2 = 221) AND fldValue IS NOT ?1",
            row(no) ? 1 : 0, no);
    run("UPDATE tblSetting SET fldValue = 0 WHERE fldSetType = 7 AND fldSetNo NOT BETWEEN ?1 AND ?2 "
        "AND fldValue IS NOT 0",
        StatusFirst, StatusLast);
    tx.commit();
}

void gsbSetMessageUse()
{
    mk::JoinedTransaction tx(gdbData);
    // fldUse follows the stored switches; fldNecessary follows the globals.
    const bool ansTrans = settingIs(mk::setno::AnsTrans, 1);
    const bool ansTree = settingIs(mk::setno::AnsTree, 1);
    const bool treeOff = settingIs(mk::setno::AnsTree, 0);
    const bool transOnly = settingIs(mk::setno::TransOnly, 1);
    const bool ansOnly = settingIs(mk::setno::AnsOnly, 1);
    const bool threeLevels = settingIs(mk::setno::TwoStep, 0);
    const bool shape2Transfer = settingIs(mk::setno::TreeShape, 1);
    const bool shape3Transfer = settingIs(mk::setno::TreeShape, 2);

    // Categories 3-8: guidance of the groups in use, call (7) and arrival (8)
    // guidance of their steps, and the arrival guidance of the transfer-only
    // numbers (kept in fldTelType of rows 101-105). Tree guidance goes with
    // the tree switched off. Categories 1, 2 and 9 keep the user's choice.
    const QString stepGroups = QStringLiteral(
        "(?1 AND fldGroupNo BETWEEN 1 AND 5) OR (?2 AND fldGroupNo = 100) "
        "OR (?3 AND fldGroupNo BETWEEN 101 AND 109) OR (?4 AND fldGroupNo BETWEEN 111 AND 199)");
    const QString use = QStringLiteral(
        "((fldType = 3 AND ?1 AND fldCh IN (SELECT fldMessage FROM tblGroup WHERE fldGroupNo BETWEEN 1 AND 5)) "
        "OR (fldCh = 20 AND ?2) "
        "OR (fldType = 5 AND fldCh IN (SELECT fldMessage FROM tblGroup WHERE fldGroupNo BETWEEN 101 AND 109)) "
        "OR (fldType = 6 AND ?5 AND fldCh IN (SELECT fldMessage FROM tblGroup WHERE fldGroupNo BETWEEN 111 AND 199)) "
        "OR (fldType = 7 AND fldCh IN (SELECT fldMsgCall FROM tblGroupStep WHERE %1)) "
        "OR (fldType = 8 AND fldCh IN (SELECT fldMsgArrival FROM tblGroupStep WHERE %1)) "
        "OR (fldType = 8 AND ?6 AND fldCh IN (SELECT fldTelType FROM tblTelephone WHERE %2))) "
        "AND NOT (?7 AND fldType IN (4, 5, 6))")
                          .arg(stepGroups, telNoIn(kTransferOnlySlots));
    setDerived("tblMessage", "fldUse", use, QStringLiteral("fldType BETWEEN 3 AND 8"), ansTrans, ansTree,
               shape2Transfer, shape3Transfer, threeLevels, transOnly, treeOff);
    // Channel 20 outside those categories is only ever switched on.
    if (ansTree)
        run("UPDATE tblMessage SET fldUse = 1 WHERE fldCh = 20 AND NOT fldType BETWEEN 3 AND 8 "
            "AND fldUse IS NOT 1");

    // Answer-only messages chosen by any day step (modes 1-9 play 81-89).
    setDerived("tblMessage", "fldUseTimer",
               QStringLiteral("fldType = 9 AND ?1 AND fldCh IN "
                              "(SELECT fldStepMode + 80 FROM tblDayStep WHERE fldStepMode BETWEEN 1 AND 9)"),
               QStringLiteral("fldType IN (3, 5, 6, 7, 8, 9)"), ansOnly);

    setDerived("tblMessage", "fldNecessary",
               QStringLiteral("(?1 AND fldAnsTrans <> 0) "
                              "OR (?2 AND (CASE WHEN ?3 THEN fldTreeAnsOnly ELSE fldAnsTree END) <> 0 "
                              "AND NOT (?4 AND fldCh BETWEEN 31 AND 60)) "
                              "OR (?5 AND fldTransOnly <> 0) OR (?6 AND fldAnsOnly <> 0)"),
               QStringLiteral("1"), gfAnsTrans, gfAnsTree, gfTreeAnsOnly, gfTwoStep, gfTransOnly, gfAnsOnly);
    tx.commit();
}

void gsbSetGroupUse()
{
    mk::JoinedTransaction tx(gdbData);
    // Step modes 17-21 select groups 1-5; 33 and 34 the tree's first level.
    setDerived("tblGroup", "fldUse",
               QStringLiteral("?1 AND ((fldGroupNo BETWEEN 1 AND 5 AND fldGroupNo + 16 IN "
                              "(SELECT fldStepMode FROM tblDayStep)) OR (fldGroupNo = 100 AND EXISTS "
                              "(SELECT 1 FROM tblDayStep WHERE fldStepMode IN (33, 34))))"),
               QStringLiteral("1"), gfTimer);
    tx.commit();
}

void gsbSetGroupStatus()
{
    mk::JoinedTransaction tx(gdbData);
    run("UPDATE tblGroup SET fldAnsOnly = ?1 WHERE fldGroupNo = 100 AND fldAnsOnly IS NOT ?1", gfTreeAnsOnly);

    // Destinations the answer line cannot reach, and the tree groups whose
    // lines do not matter because they never transfer.
    const char* lineError = "0";
    switch (glAnsLine) {
    case 0: lineError = "callRelay OR isdnRelay"; break;
    case 1: lineError = "internal OR isdnRelay"; break;
    case 2: lineError = "callRelay OR internal"; break;
    case 3: lineError = "internal OR callRelay OR isdnRelay"; break;
    default: break;
    }
    const char* neverInError =
        gfTreeAnsOnly ? "groupNo BETWEEN 101 AND 109 OR groupNo BETWEEN 111 AND 199"
        : gfTwoStep   ? "groupNo BETWEEN 101 AND 109 AND ansOnly <> 0"
                      : "groupNo BETWEEN 101 AND 109 OR (groupNo BETWEEN 111 AND 199 AND ansOnly <> 0)";

    // d: the destination steps (a destination number that names a row),
    // folded per group: the kinds they reach, the special choices that have
    // one, and whether one of them has no number.
    // g: every group with those flags. r: configured; in a three-level tree
    // a level-2 group (101 + i) is configured through its level-3 groups
    // 111 + 10i .. 119 + 10i instead.
    const QString derived = QStringLiteral(
        "WITH d AS (SELECT s.fldGroupNo AS groupNo, MAX(t.fldTelType IN (0, 1)) AS internal, "
        "  MAX(t.fldTelType = 4) AS external, MAX(t.fldTelType = 2) AS callRelay, "
        "  MAX(t.fldTelType = 3) AS isdnRelay, MAX(s.fldSelectNo = ?1) AS notSelect, "
        "  MAX(s.fldSelectNo = ?2) AS missSelect, MAX(IFNULL(t.fldTelephone, '') = '') AS noNumber "
        "  FROM tblGroupStep s JOIN tblTelephone t ON t.fldTelNo = s.fldTransNo "
        "  WHERE s.fldTransNo <> 0 GROUP BY s.fldGroupNo), "
        "g AS (SELECT x.rowid AS rid, x.fldGroupNo AS groupNo, x.fldMessage AS message, x.fldAnsOnly AS ansOnly, "
        "  IFNULL(d.internal, 0) AS internal, IFNULL(d.external, 0) AS external, "
        "  IFNULL(d.callRelay, 0) AS callRelay, IFNULL(d.isdnRelay, 0) AS isdnRelay, "
        "  IFNULL(d.notSelect, 0) AS notSelect, IFNULL(d.missSelect, 0) AS missSelect, "
        "  IFNULL(d.noNumber, 0) AS noNumber "
        "  FROM tblGroup x LEFT JOIN d ON d.groupNo = x.fldGroupNo), "
        "r AS (SELECT g.*, IFNULL(CASE WHEN NOT ?3 AND g.groupNo BETWEEN 101 AND 109 THEN EXISTS ("
        "    SELECT 1 FROM g c WHERE c.groupNo BETWEEN g.groupNo * 10 - 899 AND g.groupNo * 10 - 891 "
        "    AND (c.message <> 0 OR (NOT ?4 AND (c.internal OR c.external OR c.callRelay OR c.isdnRelay "
        "    OR c.ansOnly <> 0)))) "
        "  ELSE (internal OR external OR callRelay OR isdnRelay) END, 0) AS regist FROM g) "
        "SELECT rid, internal, external, callRelay, isdnRelay, notSelect, missSelect, regist, "
        "  IFNULL((noNumber OR %1 OR (?5 AND external)) AND NOT (%2), 0) AS error FROM r");
    gdbData.exec(QStringLiteral(
                     "UPDATE tblGroup SET fldSetInternal = k.internal, fldSetExternal = k.external, "
                     "fldSetCallRelay = k.callRelay, fldSetIsdnRelay = k.isdnRelay, fldNotSelect = k.notSelect, "
                     "fldMissSelect = k.missSelect, fldRegist = k.regist, fldError = k.error "
                     "FROM (%1) AS k WHERE tblGroup.rowid = k.rid AND (fldSetInternal IS NOT k.internal "
                     "OR fldSetExternal IS NOT k.external OR fldSetCallRelay IS NOT k.callRelay "
                     "OR fldSetIsdnRelay IS NOT k.isdnRelay OR fldNotSelect IS NOT k.notSelect "
                     "OR fldMissSelect IS NOT k.missSelect OR fldRegist IS NOT k.regist OR fldError IS NOT k.error)")
                     .arg(derived.arg(QLatin1String(lineError), QLatin1String(neverInError))),
                 kSelectTimeOut, kSelectMisSelect, gfTwoStep, gfTreeAnsOnly, glTransLine == 10);
    tx.commit();
}

void gsbSetPatternUse()
{
    mk::JoinedTransaction tx(gdbData);
    // The weekly base, the holiday pattern the holding row names (255: none)
    // and the specific days of this year and the next four.
    const int year = mk::Clock::now().date().year();
    setDerived("tblDayPattern", "fldUse",
               QStringLiteral("(fldNo <> 0 AND fldNo IN (SELECT fldPattern FROM tblBase)) "
                              "OR fldNo IN (SELECT fldSyukujitu FROM tblSyukujitu WHERE fldDay = 0) "
                              "OR (fldNo <> 0 AND fldNo IN (SELECT fldPattern FROM tblYear "
                              "WHERE fldYear BETWEEN ?1 AND ?2))"),
               QStringLiteral("1"), year, year + 4);
    tx.commit();
}

void gsbSetPatternStatus()
{
    mk::JoinedTransaction tx(gdbData);
    // 33 is the tree code of a two-level tree, 34 of a three-level one.
    if (gfTwoStep)
        run("UPDATE tblDayStep SET fldStepMode = 33 WHERE fldStepMode = 34");
    else
        run("UPDATE tblDayStep SET fldStepMode = 34 WHERE fldStepMode = 33");
    setDerived("tblDayPattern", "fldStep", QStringLiteral("fldNo IN (SELECT fldPatternNo FROM tblDayStep)"),
               QStringLiteral("1"));
    // A weekday uses its own pattern when that has change points.
    setDerived("tblBase", "fldPattern",
               QStringLiteral("CASE WHEN fldWeek IN (SELECT fldNo FROM tblDayPattern WHERE fldStep <> 0) "
                              "THEN fldWeek ELSE 0 END"),
               QStringLiteral("1"));

    setSyukujituPattern();

    // Steps that cannot work: a mode switched off, or switched on but with
    // nothing behind it.
    QStringList bad;
    bad << (gfAnsTrans ? QStringLiteral("(s.fldStepMode BETWEEN 17 AND 21 AND NOT EXISTS (SELECT 1 FROM tblGroup g "
                                        "WHERE g.fldGroupNo = s.fldStepMode - 16 "
                                        "AND (g.fldRegist <> 0 OR g.fldMessage <> 0)))")
                       : QStringLiteral("s.fldStepMode BETWEEN 17 AND 21"));
    if (!gfAnsTree)
        bad << QStringLiteral("s.fldStepMode IN (33, 34)");
    bad << (gfTransOnly ? QStringLiteral("(s.fldStepMode BETWEEN 49 AND 53 AND NOT EXISTS (SELECT 1 FROM tblTelephone t "
                                         "WHERE t.fldTelNo = s.fldStepMode + 52 AND IFNULL(t.fldTelephone, '') <> ''))")
                        : QStringLiteral("s.fldStepMode BETWEEN 49 AND 53"));
    bad << (gfAnsOnly ? QStringLiteral("(s.fldStepMode BETWEEN 1 AND 9 AND NOT EXISTS (SELECT 1 FROM tblMessage m "
                                       "WHERE m.fldCh = s.fldStepMode + 80 AND m.fldUse <> 0))")
                      : QStringLiteral("s.fldStepMode BETWEEN 1 AND 9"));
    setDerived("tblDayPattern", "fldError",
               QStringLiteral("fldNo IN (SELECT s.fldPatternNo FROM tblDayStep s WHERE %1)").arg(bad.join(u" OR ")),
               QStringLiteral("1"));
    tx.commit();
}

void gsbSetSyukujituPattern()
{
    mk::JoinedTransaction tx(gdbData);
    setSyukujituPattern();
    tx.commit();
}

void gsbSetSyukujituUse(bool fUse, int iPattern)
{
    mk::JoinedTransaction tx(gdbData);
    const int holiday = fUse ? 8 : 255;
    int changed = 0;
    run("UPDATE tblSyukujitu SET fldSyukujitu = ?1 WHERE fldDay = 0 AND fldSyukujitu IS NOT ?1", holiday);
    changed += gdbData.changes();
    // Pattern 8's use follows the holiday switch as the other recomputes
    // derive it: bringing it in line is no change of the user's (a new set
    // has the switch on and the flag off, and a mere visit stores this).
    run("UPDATE tblDayPattern SET fldUse = ?1 WHERE fldNo = 8 AND (fldUse <> 0) IS NOT ?1", fUse);
    if (iPattern == 8 || iPattern == 255) {
        run("UPDATE tblSyukujitu SET fldMonday = ?1 WHERE fldDay = 0 AND fldMonday IS NOT ?1", iPattern);
        changed += gdbData.changes();
    }
    tx.commit();
    if (changed > 0)
        gfDataChange = true;
}

void gsbSetTelUse()
{
    mk::JoinedTransaction tx(gdbData);
    // Destinations of any group step; the transfer-only numbers only through
    // the schedule (modes 49-53 select 101-105).
    setDerived("tblTelephone", "fldUse",
               QStringLiteral("((%1 OR fldTelNo BETWEEN 201 AND 202) "
                              "AND fldTelNo IN (SELECT fldTransNo FROM tblGroupStep)) "
                              "OR (?1 AND %2 AND fldTelNo IN "
                              "(SELECT fldStepMode + 52 FROM tblDayStep WHERE fldStepMode BETWEEN 49 AND 53))")
                   .arg(telNoIn(kPoolSlots), telNoIn(kTransferOnlySlots)),
               QStringLiteral("1"), gfTimer);
    tx.commit();
}

namespace mk::recompute {

namespace {
template <typename... Fs>
void inOrder(Fs... routines)
{
    mk::JoinedTransaction tx(gdbData);
    (routines(), ...);
    tx.commit();
}
} // namespace

void beforeCardWrite()
{
    inOrder(gsbSetPatternUse, gsbSetTelUse, gsbSetMessageUse, gsbSetGroupUse, gsbGetSettingData,
            gsbSetGroupStatus, gsbSetPatternStatus);
}
void afterCardSettingsRead() { inOrder(gsbGetSettingData); }
void afterCardRead()
{
    inOrder(gsbGetSettingData, gsbSetPatternUse, gsbSetTelUse, gsbSetMessageUse, gsbSetGroupUse,
            gsbSetGroupStatus, gsbSetPatternStatus);
}
void groupEditorLoad() { inOrder(gsbGetSettingData, gsbSetGroupUse, gsbSetGroupStatus); }
void groupEditorUnload() { inOrder(gsbSetGroupUse, gsbSetGroupStatus, gsbSetTelUse); }
void groupEditorChange() { inOrder(gsbSetGroupStatus); }
void telEditorLoad() { inOrder(gsbSetTelUse); }
void telEditorDelete() { inOrder(gsbSetTelUse, gsbSetGroupStatus); }
void patternEditorLoad() { inOrder(gsbGetSettingData, gsbSetGroupUse, gsbSetMessageUse, gsbSetTelUse); }
void patternEditorStore() { inOrder(gsbSetMessageUse, gsbSetGroupUse, gsbSetTelUse); }
void patternEditorShow() { inOrder(gsbSetPatternUse, gsbSetPatternStatus); }
void weeklyLoad() { inOrder(gsbGetSettingData, gsbSetPatternStatus); }
void weeklyAfterCopy() { inOrder(gsbSetPatternStatus); }
void calendarLoad() { inOrder(gsbSetPatternUse, gsbSetPatternStatus, gsbSetSyukujituPattern); }
void calendarReturn() { inOrder(gsbSetPatternUse, gsbSetPatternStatus); }
void messageListLoad() { inOrder(gsbGetSettingData, gsbSetMessageUse); }
void flowChartRedraw() { inOrder(gsbSetMessageUse, gsbGetSettingData); }

} // namespace mk::recompute
