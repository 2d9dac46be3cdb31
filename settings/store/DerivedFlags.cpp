#include "DerivedFlags.h"

#include "Clock.h"
#include "Database.h"
#include "Globals.h"
#include "SettingData.h"
#include "SettingState.h"
#include "StoreTransaction.h"

#include <optional>

namespace {

// Texts of the two special choices of a group step.
const QString kTimeOut = QStringLiteral("時間切れ");
const QString kMisSelect = QStringLiteral("誤選択");

void run(const char* text) { gdbData.exec(QString::fromUtf8(text)); }

template <typename... Ts>
void run(const char* text, const Ts&... values)
{
    gdbData.exec(QString::fromUtf8(text), values...);
}

// Last tree level: 101-109 in a two-level tree, 111-199 in a three-level one.
int lastLevelFirst() { return gfTwoStep ? 101 : 111; }
int lastLevelLast() { return gfTwoStep ? 109 : 199; }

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

// Sets status row setNo to 1 when the subquery (parameters from ?2) finds a row.
template <typename... Ts>
void statusWhen(int setNo, const char* exists, const Ts&... values)
{
    gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldSetNo = ?1 AND EXISTS (%1)")
                     .arg(QString::fromUtf8(exists)),
                 setNo, values...);
}

void setSyukujituPattern()
{
    sql::Statement st = gdbData.prepare(QStringLiteral(
        "SELECT fldSyukujitu, fldMonday FROM tblSyukujitu WHERE fldDay = 0"));
    int holiday = 255;
    int monday = 255;
    if (st.step()) {
        holiday = st.columnInt(0);
        monday = st.columnInt(1);
        st = sql::Statement();
    } else {
        st = sql::Statement();
        run("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName, fldComment, fldSyukujitu, fldMonday) "
            "VALUES (0, 0, '', ?1, 255, 255)",
            QStringLiteral("登録値保持用"));
    }
    run("UPDATE tblSyukujitu SET fldSyukujitu = ?1 WHERE fldDay <> 0", holiday);
    run("UPDATE tblSyukujitu SET fldMonday = ?1 WHERE fldDay <> 0", monday);
    // Without change points the holiday pattern cannot run: such holidays stop.
    run("UPDATE tblSyukujitu SET fldSyukujitu = 0 WHERE fldDay <> 0 AND fldSyukujitu <> 255 "
        "AND NOT EXISTS (SELECT 1 FROM tblDayPattern WHERE fldNo = 8 AND fldStep <> 0)");
    run("UPDATE tblSyukujitu SET fldMonday = fldSyukujitu WHERE fldDay <> 0 AND fldMonday <> 255");
}

} // namespace

void gsbSetSettingStatus()
{
    mk::JoinedTransaction tx(gdbData);
    const int lo = lastLevelFirst();
    const int hi = lastLevelLast();

    run("UPDATE tblSetting SET fldValue = 0 WHERE fldSetType = 7");
    statusWhen(211, "SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN 1 AND 5 AND fldMessage <> 0");
    statusWhen(223, "SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN 1 AND 5 AND fldSetInternal <> 0");
    statusWhen(225, "SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN 1 AND 5 "
                    "AND (fldSetExternal <> 0 OR fldSetCallRelay <> 0 OR fldSetIsdnRelay <> 0)");
    run("UPDATE tblSetting SET fldValue = CASE WHEN "
        "NOT EXISTS (SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN 1 AND 5 AND fldRegist <> 0) "
        "OR EXISTS (SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN 1 AND 5 AND fldRegist <> 0 "
        "AND (fldNotSelect = 0 OR fldMissSelect = 0)) THEN 1 ELSE 0 END WHERE fldSetNo = 221");
    statusWhen(212, "SELECT 1 FROM tblGroup WHERE fldMessage <> 0 "
                    "AND (fldGroupNo BETWEEN 101 AND 109 OR (?2 AND fldGroupNo BETWEEN 111 AND 199))",
               !gfTwoStep);
    statusWhen(213, "SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN ?2 AND ?3 "
                    "AND fldMessage <> 0 AND fldAnsOnly <> 0",
               lo, hi);
    if (!gfTreeAnsOnly) {
        statusWhen(214, "SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN ?2 AND ?3 "
                        "AND fldMessage <> 0 AND fldRegist <> 0 AND fldAnsOnly = 0",
                   lo, hi);
        statusWhen(224, "SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN ?2 AND ?3 AND fldSetInternal <> 0",
                   lo, hi);
        statusWhen(226, "SELECT 1 FROM tblGroup WHERE fldGroupNo BETWEEN ?2 AND ?3 "
                        "AND (fldSetExternal <> 0 OR fldSetCallRelay <> 0 OR fldSetIsdnRelay <> 0)",
                   lo, hi);
    }
    statusWhen(214, "SELECT 1 FROM tblGroup WHERE fldGroupNo = 100 AND fldMessage <> 0 AND fldRegist <> 0");
    run("UPDATE tblSetting SET fldValue = 1 WHERE fldSetNo = 222");
    statusWhen(224, "SELECT 1 FROM tblGroup WHERE fldGroupNo = 100 AND fldSetInternal <> 0");
    statusWhen(226, "SELECT 1 FROM tblGroup WHERE fldGroupNo = 100 "
                    "AND (fldSetExternal <> 0 OR fldSetCallRelay <> 0 OR fldSetIsdnRelay <> 0)");
    statusWhen(215, "SELECT 1 FROM tblTelephone WHERE fldTelNo BETWEEN 101 AND 105 "
                    "AND IFNULL(fldTelephone, '') <> ''");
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

    // Categories 1, 2 and 9 keep the user's choice.
    run("UPDATE tblMessage SET fldUse = 0 WHERE fldType BETWEEN 3 AND 8");
    if (ansTrans)
        run("UPDATE tblMessage SET fldUse = 1 WHERE fldType = 3 "
            "AND fldCh IN (SELECT fldMessage FROM tblGroup WHERE fldGroupNo BETWEEN 1 AND 5)");
    if (ansTree)
        run("UPDATE tblMessage SET fldUse = 1 WHERE fldCh = 20");
    run("UPDATE tblMessage SET fldUse = 1 WHERE fldType = 5 "
        "AND fldCh IN (SELECT fldMessage FROM tblGroup WHERE fldGroupNo BETWEEN 101 AND 109)");
    if (threeLevels)
        run("UPDATE tblMessage SET fldUse = 1 WHERE fldType = 6 "
            "AND fldCh IN (SELECT fldMessage FROM tblGroup WHERE fldGroupNo BETWEEN 111 AND 199)");
    if (treeOff)
        run("UPDATE tblMessage SET fldUse = 0 WHERE fldType IN (4, 5, 6)");

    // Call (7) and arrival (8) guidance of the steps of the groups in use.
    const char* stepGroups =
        "(?1 AND fldGroupNo BETWEEN 1 AND 5) OR (?2 AND fldGroupNo = 100) "
        "OR (?3 AND fldGroupNo BETWEEN 101 AND 109) OR (?4 AND fldGroupNo BETWEEN 111 AND 199)";
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldUse = 1 WHERE fldType = 7 "
                                "AND fldCh IN (SELECT fldMsgCall FROM tblGroupStep WHERE %1)")
                     .arg(QLatin1String(stepGroups)),
                 ansTrans, ansTree, shape2Transfer, shape3Transfer);
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldUse = 1 WHERE fldType = 8 "
                                "AND fldCh IN (SELECT fldMsgArrival FROM tblGroupStep WHERE %1)")
                     .arg(QLatin1String(stepGroups)),
                 ansTrans, ansTree, shape2Transfer, shape3Transfer);
    // Rows 101-105 keep the arrival guidance of the transfer-only numbers in fldTelType.
    if (transOnly)
        run("UPDATE tblMessage SET fldUse = 1 WHERE fldType = 8 "
            "AND fldCh IN (SELECT fldTelType FROM tblTelephone WHERE fldTelNo BETWEEN 101 AND 105)");

    run("UPDATE tblMessage SET fldUseTimer = 0 WHERE fldType IN (3, 5, 6, 7, 8, 9)");
    if (ansOnly)
        run("UPDATE tblMessage SET fldUseTimer = 1 WHERE fldType = 9 "
            "AND fldCh IN (SELECT fldStepMode + 80 FROM tblDayStep WHERE fldStepMode BETWEEN 1 AND 9)");

    run("UPDATE tblMessage SET fldNecessary = 0");
    run("UPDATE tblMessage SET fldNecessary = 1 WHERE (?1 AND fldAnsTrans <> 0) "
        "OR (?2 AND (CASE WHEN ?3 THEN fldTreeAnsOnly ELSE fldAnsTree END) <> 0 "
        "AND NOT (?4 AND fldCh BETWEEN 31 AND 60)) "
        "OR (?5 AND fldTransOnly <> 0) OR (?6 AND fldAnsOnly <> 0)",
        gfAnsTrans, gfAnsTree, gfTreeAnsOnly, gfTwoStep, gfTransOnly, gfAnsOnly);
    tx.commit();
}

void gsbSetGroupUse()
{
    mk::JoinedTransaction tx(gdbData);
    run("UPDATE tblGroup SET fldUse = 0");
    if (gfTimer) {
        // Step modes 17-21 select groups 1-5; 33 and 34 the tree's first level.
        run("UPDATE tblGroup SET fldUse = 1 WHERE "
            "(fldGroupNo BETWEEN 1 AND 5 AND fldGroupNo + 16 IN (SELECT fldStepMode FROM tblDayStep)) "
            "OR (fldGroupNo = 100 AND EXISTS (SELECT 1 FROM tblDayStep WHERE fldStepMode IN (33, 34)))");
    }
    tx.commit();
}

void gsbSetGroupStatus()
{
    mk::JoinedTransaction tx(gdbData);
    run("UPDATE tblGroup SET fldAnsOnly = ?1 WHERE fldGroupNo = 100", gfTreeAnsOnly);
    run("UPDATE tblGroup SET fldError = 0, fldRegist = 0, fldSetInternal = 0, fldSetExternal = 0, "
        "fldSetCallRelay = 0, fldSetIsdnRelay = 0, fldNotSelect = 0, fldMissSelect = 0");

    // Destination steps (a destination number that names a row), folded per
    // group in one pass: the kinds they reach, the special choices that have
    // one, and whether one of them has no number (an error from the start).
    run("UPDATE tblGroup SET fldSetInternal = k.internal, fldSetExternal = k.external, "
        "fldSetCallRelay = k.callRelay, fldSetIsdnRelay = k.isdnRelay, "
        "fldNotSelect = k.notSelect, fldMissSelect = k.missSelect, fldError = k.noNumber "
        "FROM (SELECT s.fldGroupNo AS groupNo, MAX(t.fldTelType IN (0, 1)) AS internal, "
        "MAX(t.fldTelType = 4) AS external, MAX(t.fldTelType = 2) AS callRelay, "
        "MAX(t.fldTelType = 3) AS isdnRelay, MAX(s.fldSelectNo = ?1) AS notSelect, "
        "MAX(s.fldSelectNo = ?2) AS missSelect, MAX(IFNULL(t.fldTelephone, '') = '') AS noNumber "
        "FROM tblGroupStep s JOIN tblTelephone t ON t.fldTelNo = s.fldTransNo "
        "WHERE s.fldTransNo <> 0 GROUP BY s.fldGroupNo) AS k "
        "WHERE tblGroup.fldGroupNo = k.groupNo",
        kTimeOut, kMisSelect);
    run("UPDATE tblGroup SET fldRegist = 1 WHERE fldSetInternal <> 0 OR fldSetExternal <> 0 "
        "OR fldSetCallRelay <> 0 OR fldSetIsdnRelay <> 0");

    if (!gfTwoStep) {
        // A level-2 group (101 + i) counts as configured through its level-3
        // groups 111 + 10i .. 119 + 10i.
        run("UPDATE tblGroup SET fldRegist = 0 WHERE fldGroupNo BETWEEN 101 AND 109");
        run("UPDATE tblGroup SET fldRegist = 1 WHERE fldGroupNo BETWEEN 101 AND 109 AND EXISTS ("
            "SELECT 1 FROM tblGroup c WHERE c.fldGroupNo BETWEEN tblGroup.fldGroupNo * 10 - 899 "
            "AND tblGroup.fldGroupNo * 10 - 891 AND (c.fldMessage <> 0 "
            "OR (NOT ?1 AND (c.fldRegist <> 0 OR c.fldAnsOnly <> 0))))",
            gfTreeAnsOnly);
    }

    // Destinations the answer line cannot reach.
    const char* lineError = nullptr;
    switch (glAnsLine) {
    case 0: lineError = "fldSetCallRelay <> 0 OR fldSetIsdnRelay <> 0"; break;
    case 1: lineError = "fldSetInternal <> 0 OR fldSetIsdnRelay <> 0"; break;
    case 2: lineError = "fldSetCallRelay <> 0 OR fldSetInternal <> 0"; break;
    case 3: lineError = "fldSetInternal <> 0 OR fldSetCallRelay <> 0 OR fldSetIsdnRelay <> 0"; break;
    default: break;
    }
    if (lineError)
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldError = 1 WHERE %1").arg(QLatin1String(lineError)));
    if (glTransLine == 10)
        run("UPDATE tblGroup SET fldError = 1 WHERE fldSetExternal <> 0");

    // Tree groups that only answer never transfer, so their lines do not matter.
    if (gfTreeAnsOnly)
        run("UPDATE tblGroup SET fldError = 0 WHERE fldGroupNo BETWEEN 101 AND 109 "
            "OR fldGroupNo BETWEEN 111 AND 199");
    else if (gfTwoStep)
        run("UPDATE tblGroup SET fldError = 0 WHERE fldGroupNo BETWEEN 101 AND 109 AND fldAnsOnly <> 0");
    else
        run("UPDATE tblGroup SET fldError = 0 WHERE fldGroupNo BETWEEN 101 AND 109 "
            "OR (fldGroupNo BETWEEN 111 AND 199 AND fldAnsOnly <> 0)");
    tx.commit();
}

void gsbSetPatternUse()
{
    mk::JoinedTransaction tx(gdbData);
    const int year = mk::Clock::now().date().year();
    run("UPDATE tblDayPattern SET fldUse = 0");
    run("UPDATE tblDayPattern SET fldUse = 1 WHERE fldNo <> 0 AND fldNo IN (SELECT fldPattern FROM tblBase)");
    run("UPDATE tblDayPattern SET fldUse = 1 WHERE fldNo IN (SELECT fldSyukujitu FROM tblSyukujitu WHERE fldDay = 0)");
    run("UPDATE tblDayPattern SET fldUse = 1 WHERE fldNo <> 0 "
        "AND fldNo IN (SELECT fldPattern FROM tblYear WHERE fldYear BETWEEN ?1 AND ?2)",
        year, year + 4);
    tx.commit();
}

void gsbSetPatternStatus()
{
    mk::JoinedTransaction tx(gdbData);
    run("UPDATE tblDayPattern SET fldError = 0, fldStep = 0");
    // 33 is the tree code of a two-level tree, 34 of a three-level one.
    if (gfTwoStep)
        run("UPDATE tblDayStep SET fldStepMode = 33 WHERE fldStepMode = 34");
    else
        run("UPDATE tblDayStep SET fldStepMode = 34 WHERE fldStepMode = 33");
    run("UPDATE tblDayPattern SET fldStep = 1 WHERE fldNo IN (SELECT fldPatternNo FROM tblDayStep)");

    run("UPDATE tblBase SET fldPattern = 0");
    run("UPDATE tblBase SET fldPattern = fldWeek "
        "WHERE fldWeek IN (SELECT fldNo FROM tblDayPattern WHERE fldStep <> 0)");

    setSyukujituPattern();

    const char* markError = "UPDATE tblDayPattern SET fldError = 1 WHERE fldNo IN "
                            "(SELECT s.fldPatternNo FROM tblDayStep s WHERE %1)";
    auto mark = [&](const char* cond) {
        gdbData.exec(QString::fromUtf8(markError).arg(QString::fromUtf8(cond)));
    };
    if (gfAnsTrans)
        mark("s.fldStepMode BETWEEN 17 AND 21 AND NOT EXISTS (SELECT 1 FROM tblGroup g "
             "WHERE g.fldGroupNo = s.fldStepMode - 16 AND (g.fldRegist <> 0 OR g.fldMessage <> 0))");
    else
        mark("s.fldStepMode BETWEEN 17 AND 21");
    if (!gfAnsTree)
        mark("s.fldStepMode IN (33, 34)");
    if (gfTransOnly)
        mark("s.fldStepMode BETWEEN 49 AND 53 AND NOT EXISTS (SELECT 1 FROM tblTelephone t "
             "WHERE t.fldTelNo = s.fldStepMode + 52 AND IFNULL(t.fldTelephone, '') <> '')");
    else
        mark("s.fldStepMode BETWEEN 49 AND 53");
    if (gfAnsOnly)
        mark("s.fldStepMode BETWEEN 1 AND 9 AND NOT EXISTS (SELECT 1 FROM tblMessage m "
             "WHERE m.fldCh = s.fldStepMode + 80 AND m.fldUse <> 0)");
    else
        mark("s.fldStepMode BETWEEN 1 AND 9");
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
    run("UPDATE tblDayPattern SET fldUse = ?1 WHERE fldNo = 8 AND (fldUse <> 0) IS NOT ?1", fUse);
    changed += gdbData.changes();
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
    run("UPDATE tblTelephone SET fldUse = 0");
    run("UPDATE tblTelephone SET fldUse = 1 WHERE (fldTelNo BETWEEN 1 AND 50 OR fldTelNo BETWEEN 201 AND 202) "
        "AND fldTelNo IN (SELECT fldTransNo FROM tblGroupStep)");
    if (gfTimer)
        run("UPDATE tblTelephone SET fldUse = 1 WHERE fldTelNo BETWEEN 101 AND 105 "
            "AND fldTelNo IN (SELECT fldStepMode + 52 FROM tblDayStep WHERE fldStepMode BETWEEN 49 AND 53)");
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
void groupEditorUnload() { inOrder(gsbSetGroupUse, gsbSetGroupStatus); }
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
