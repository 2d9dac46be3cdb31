/*
 * Checks the open settings in gdbData before a card write and returns what it finds as a list.
 * Checker::run first refreshes the derived flags and the settings globals, then takes either the
 * installation-test branch or the branch for the registered settings. Each check announces its
 * category, which also becomes the kind of the findings added after it, so the order of calls
 * decides both the grouping and the order of the list. The checks are mostly SQL conditions run
 * through a few small query helpers, combined with the gf and gl globals. Warnings and cautions go
 * into the same list, and hasWarning tells the caller whether one of them blocks the write.
 */
#include "card/DataCheck.h"

#include "card/CardEngine.h"
#include "card/CardFormat.h"
#include "card/CardInfo.h"
#include "store/Database.h"
#include "store/TelData.h"
#include "store/DerivedFlags.h"
#include "store/ErrorReport.h"
#include "store/FileHelpers.h"
#include "store/SettingData.h"
#include "store/SettingState.h"

namespace mk::card {
namespace {

// Column 0 of a query goes to no and column 1 to name, so a query given to rowsOf must select a
// number and a text in that order.
struct Row {
    int no = 0;
    QString name;
};

// Rows of one query as (number, name) pairs.
template <typename... Ts>
std::vector<Row> rowsOf(const QString& sqlText, const Ts&... values)
{
    std::vector<Row> out;
    sql::Statement st = gdbData.prepare(sqlText);
    st.bindAll(values...);
    while (st.step())
        out.push_back({st.columnInt(0), st.columnText(1)});
    return out;
}

// The query is wrapped in EXISTS, so it must be a bare SELECT without a closing semicolon. The
// selected value does not matter, only whether a row comes back. The values bind to ?1, ?2 and so
// on inside the wrapped text.
template <typename... Ts>
bool any(const QString& sqlText, const Ts&... values)
{
    return gdbData.scalarInt(QStringLiteral("SELECT EXISTS (") + sqlText + u')', values...) != 0;
}

// Some day step uses a step mode in [lo, hi].
bool stepModeUsed(int lo, int hi)
{
    return any(QStringLiteral("SELECT 1 FROM tblDayStep WHERE fldStepMode BETWEEN ?1 AND ?2"), lo, hi);
}

// The planned messages (a file to write) of the channels the filter picks,
// with the plan's verdict.
struct Planned {
    // The plan is either a path or one of the words "ERROR" and "NOFILE"; empty plans and ERASE
    // are filtered out by the query.
    QString name;
    QString plan;
};
std::vector<Planned> plannedMessages(bool operationOnly)
{
    // Card rows 101 to 196 stand for channels 1 to 96, hence the subtraction of 100: row 112 joins
    // the message of channel 12. ERASE is skipped in any letter case because it needs no sound
    // file.
    QString q = QStringLiteral(
        "SELECT m.fldName, c.fldWriteData FROM tblCard c JOIN tblMessage m ON m.fldCh = c.fldNo - 100 "
        "WHERE c.fldNo BETWEEN 101 AND 196 AND c.fldWriteData <> '' AND upper(c.fldWriteData) <> 'ERASE'");
    if (operationOnly)
        q += QStringLiteral(" AND m.fldType = 10");
    q += QStringLiteral(" ORDER BY c.fldNo");
    std::vector<Planned> out;
    sql::Statement st = gdbData.prepare(q);
    while (st.step())
        out.push_back({st.columnText(0), st.columnText(1)});
    return out;
}

// The unit's program is too old for the data when its major version is
// below the major data version this program writes. The list shows such a
// version as "Ver.-.--", as it shows a card without one, so the version is
// read from the card data the list was filled from. A card without a version
// is taken by the reader, so it is not warned about here.
bool unitTooOld()
{
    const auto version = unitProgramVersion(cardInfoBytes(CardEngine::appFile(QStringLiteral("ReadCard.dat"))));
    // Only the major number counts: a unit with the same major version passes whatever its minor
    // version is. The test for a version comes first, because the optional may not be read when it
    // is empty.
    return version && (*version)[0] < kDataVersion[0];
}

// True for a plan of "NOFILE" and for a path that no longer exists on disk. "ERROR" answers false
// because the callers report it in a loop of their own; otherwise one message would be listed
// twice.
bool fileMissing(const QString& plan)
{
    return plan == QLatin1String("NOFILE") || (plan != QLatin1String("ERROR") && !gfnfFileExists(gfnsGetFullPath(plan)));
}

// Serves a single run: the findings gather in out_, which is never cleared, so a second run on the
// same object would repeat them.
class Checker {
public:
    Checker(CheckMode mode, const std::function<void(int, const QString&)>& progress)
        : mode_(mode), progress_(progress)
    {
    }

    std::vector<Finding> run()
    {
        // The checks read stored flags such as fldUse, fldRegist and fldError as well as the gf
        // and gl globals, so this refresh has to be finished before the first category. A check
        // moved above it would judge the settings by old values.
        show(5, {});
        gsbSetPatternUse();
        show(9, {});
        gsbSetTelUse();
        show(15, {});
        gsbSetMessageUse();
        show(30, {});
        gsbSetGroupUse();
        gsbGetSettingData();
        show(40, {});
        gsbSetGroupStatus();
        show(50, {});
        gsbSetPatternStatus();

        category(QStringLiteral("カードデータ"));
        // Without this row the error is raised as an internal one and no further check runs; the
        // return leaves the list empty.
        if (!any(QStringLiteral("SELECT 1 FROM tblCard WHERE fldNo = 52"))) {
            gsbErrorMsg(QStringLiteral("カードデータ 'CPU Verion' がない"), true);
            return out_;
        }
        if (unitTooOld())
            add(QStringLiteral("本体のバージョンが古いため、データが使用できません。"));
        if (mode_ == CheckMode::Operation)
            operation();
        else
            registered();
        show(100, {});
        return out_;
    }

private:
    void show(int value, const QString& text)
    {
        if (progress_)
            progress_(value, text);
    }
    // Must be called before the add() calls that belong to it, since add() files each finding
    // under the current kind_. The indicator stays at 62 for all categories; only the text
    // changes.
    void category(const QString& name)
    {
        kind_ = name;
        show(62, name);
    }
    void add(const QString& text, int level = kWarning) { out_.push_back({kind_, text, level}); }

    void operation()
    {
        category(QStringLiteral("工事試験"));
        // A unit that only answers on a line without transfer needs no test group.
        if (!(glAnsLine == 3 && glTransLine == 10)) {
            // The three columns are read by position below: 0 is fldRegist, 1 is fldMessage, 2 is
            // fldError. A change to the select list must keep that order.
            sql::Statement st = gdbData.prepare(
                QStringLiteral("SELECT fldRegist, fldMessage, fldError FROM tblGroup WHERE fldGroupNo = 50"));
            if (!st.step()) {
                gsbErrorMsg(QStringLiteral("工事試験グループがない"), true);
                return;
            }
            // At most one of these is reported, the most basic first: no transfer target, then a
            // message other than 93, then the stored error flag.
            if (!st.columnBool(0))
                add(QStringLiteral("工事試験の転送先登録がありません。"));
            else if (st.columnInt(1) != 93)
                add(QStringLiteral("工事試験のメッセージ登録がありません。"));
            else if (st.columnBool(2))
                add(QStringLiteral("工事試験の登録内容が不正です。"));
        }
        // Two passes over the same list put the files that cannot be written ahead of the missing
        // ones. Both are warnings here, while messages() reports the same conditions as cautions.
        const auto planned = plannedMessages(true);
        for (const Planned& p : planned)
            if (p.plan == QLatin1String("ERROR"))
                add(QStringLiteral("工事試験用の") + p.name + QStringLiteral("メッセージの音声ファイルは書き込みできません。"));
        for (const Planned& p : planned)
            if (fileMissing(p.plan))
                add(QStringLiteral("工事試験用の") + p.name + QStringLiteral("メッセージの音声ファイルがありません。"));
    }

    void registered()
    {
        category(QStringLiteral("回線設定"));
        // The progress text announces the line settings, but a finding from this step is filed
        // under transfer-only. Setting kind_ directly changes the one without announcing the
        // other.
        kind_ = QStringLiteral("転送専用");
        if (gfTransOnly && glTransLine == 10)
            add(QStringLiteral("転送回線の設定がされていません。"));

        category(QStringLiteral("応答モード"));
        if (!gfAnsTrans && !gfAnsTree && !gfTransOnly && !gfAnsOnly)
            add(QStringLiteral("使用する応答モードが１つも選択されていません。"));

        selection();
        tree();
        transferOnly();
        answerOnly();
        category(QStringLiteral("転送先"));
        messages();
        schedule();
    }

    static std::vector<Row> groups(const QString& where)
    {
        return rowsOf(QStringLiteral("SELECT fldGroupNo, fldGroupName FROM tblGroup WHERE ") + where
                      + QStringLiteral(" ORDER BY fldGroupNo"));
    }

    // While the mode is on, its groups 1 to 5 are checked; while it is off, the only complaint is
    // a timer step that still uses it, modes 17 to 21. tree(), transferOnly() and answerOnly()
    // follow the same pattern with their own ranges.
    void selection()
    {
        category(QStringLiteral("選択転送"));
        const QString sel = QStringLiteral("fldGroupNo BETWEEN 1 AND 5");
        if (gfAnsTrans) {
            if (!any(QStringLiteral("SELECT 1 FROM tblGroup WHERE ") + sel + QStringLiteral(" AND fldRegist <> 0")))
                add(QStringLiteral("選択転送の登録が１つもありません。"));
            for (const Row& g : groups(sel + QStringLiteral(" AND fldError <> 0")))
                add(g.name + QStringLiteral("は内容が不正です。"));
            for (const Row& g : groups(sel + QStringLiteral(" AND fldMessage = 0 AND fldRegist <> 0")))
                add(g.name + QStringLiteral("はメッセージが指定されていません。"));
            // With the timer on, a group can appear twice: one with fldMessage 5, fldRegist 0 and
            // fldUse 1 matches this query and the timer query below.
            for (const Row& g : groups(sel + QStringLiteral(" AND fldMessage <> 0 AND fldRegist = 0")))
                add(g.name + QStringLiteral("は転送設定がされていません。"));
            if (gfTimer)
                for (const Row& g : groups(sel + QStringLiteral(" AND fldUse <> 0 AND fldRegist = 0")))
                    add(g.name + QStringLiteral("は内容が登録されていません。"));
        } else if (gfTimer && stepModeUsed(17, 21)) {
            add(QStringLiteral("選択転送の使用が設定されていません。"));
        }
    }

    void tree()
    {
        category(QStringLiteral("ツリー転送"));
        if (!gfAnsTree) {
            if (gfTimer && stepModeUsed(33, 34))
                add(QStringLiteral("ツリー転送の使用が設定されていません。"));
            return;
        }
        if (any(QStringLiteral("SELECT 1 FROM tblGroup WHERE fldGroupNo = 100 AND fldMessage <> 0 AND fldError <> 0")))
            add(QStringLiteral("ツリー案内１　時間切れは内容が不正です。"));
        const QString level2 = QStringLiteral("fldGroupNo BETWEEN 101 AND 109");
        if (!any(QStringLiteral("SELECT 1 FROM tblGroup WHERE ") + level2 + QStringLiteral(" AND fldMessage <> 0")))
            add(QStringLiteral("案内２の登録が１つもありません。"));
        // With three steps, groups 101 to 109 lead on to a further menu, so for them fldRegist = 0
        // is reported as a missing third guidance message. With two steps they are the last level
        // and are checked for transfer settings further down.
        if (!gfTwoStep) {
            for (const Row& g : groups(level2 + QStringLiteral(" AND fldMessage = 0 AND fldRegist <> 0")))
                add(g.name + QStringLiteral(" はメッセージが指定されていません。"));
            for (const Row& g : groups(level2 + QStringLiteral(" AND fldMessage <> 0 AND fldRegist = 0")))
                add(g.name + QStringLiteral("は案内３のメッセージが指定されていません。"));
        }
        if (gfTreeAnsOnly)
            return;
        // The last level is where a call ends: groups 101 to 109 with two steps, 111 to 199
        // otherwise. A group there marked fldAnsOnly needs a message but no transfer target.
        const QString last = gfTwoStep ? level2 : QStringLiteral("fldGroupNo BETWEEN 111 AND 199");
        for (const Row& g : groups(last + QStringLiteral(" AND fldError <> 0")))
            add(g.name + QStringLiteral("は内容が不正です。"));
        for (const Row& g : groups(last + QStringLiteral(" AND fldMessage = 0 AND (fldAnsOnly <> 0 OR fldRegist <> 0)")))
            add(g.name + QStringLiteral("はメッセージが指定されていません。"));
        for (const Row& g :
             groups(last + QStringLiteral(" AND fldMessage <> 0 AND fldAnsOnly = 0 AND fldRegist = 0")))
            add(g.name + QStringLiteral("は転送設定がされていません。"));
    }

    void transferOnly()
    {
        category(QStringLiteral("転送専用"));
        if (gfTransOnly) {
            const QString transferOnly = telNoIn(kTransferOnlySlots);
            if (!any(QStringLiteral("SELECT 1 FROM tblTelephone WHERE ") + transferOnly
                     + QStringLiteral(" AND fldTelephone <> ''")))
                add(QStringLiteral("転送専用の登録が１つもありません。"));
            for (const Row& t : rowsOf(QStringLiteral("SELECT fldTelNo, fldName FROM tblTelephone WHERE ") + transferOnly
                                       + QStringLiteral(" AND fldUse <> 0 AND fldTelephone = '' ORDER BY fldTelNo")))
                add(t.name + QStringLiteral("は電話番号が登録されていません。"));
        } else if (gfTimer && stepModeUsed(49, 53)) {
            add(QStringLiteral("転送専用の使用が設定されていません。"));
        }
    }

    void answerOnly()
    {
        category(QStringLiteral("応答専用"));
        if (gfAnsOnly) {
            if (!any(QStringLiteral("SELECT 1 FROM tblMessage WHERE fldCh BETWEEN 81 AND 89 AND fldUse <> 0")))
                add(QStringLiteral("応答専用メッセージの使用登録が１つもありません。"));
            // Step modes 1 to 9 map to channels 81 to 89 by adding 80: a day step of mode 3 needs
            // channel 83, which is reported if its fldUse is 0. The IN list names a channel once
            // even when many steps use it.
            if (gfTimer)
                for (const Row& m : rowsOf(QStringLiteral(
                         "SELECT fldCh, fldName FROM tblMessage WHERE fldType = 9 AND fldUse = 0 AND fldCh IN "
                         "(SELECT fldStepMode + 80 FROM tblDayStep WHERE fldStepMode BETWEEN 1 AND 9) ORDER BY fldCh")))
                    add(m.name + QStringLiteral("は使用が設定されていません。"));
        } else if (gfTimer && stepModeUsed(1, 9)) {
            add(QStringLiteral("応答専用の使用が設定されていません。"));
        }
    }

    void messages()
    {
        category(QStringLiteral("メッセージ"));
        const auto planned = plannedMessages(false);
        for (const Planned& p : planned)
            if (p.plan == QLatin1String("ERROR"))
                add(p.name + QStringLiteral("メッセージの音声ファイルは書き込みできません。"), kCaution);
        for (const Planned& p : planned)
            if (fileMissing(p.plan))
                add(p.name + QStringLiteral("メッセージの音声ファイルがありません。"), kCaution);
    }

    void schedule()
    {
        category(QStringLiteral("年間タイマー"));
        if (!gfTimer)
            return;
        const QString weekly = QStringLiteral("fldNo BETWEEN 1 AND 7");
        auto patterns = [](const QString& where) {
            return rowsOf(QStringLiteral("SELECT fldNo, fldName FROM tblDayPattern WHERE ") + where
                          + QStringLiteral(" ORDER BY fldNo"));
        };
        // When no weekday has steps, one caution covers all seven; otherwise each empty weekday is
        // named by itself.
        if (!any(QStringLiteral("SELECT 1 FROM tblDayPattern WHERE ") + weekly + QStringLiteral(" AND fldStep <> 0")))
            add(QStringLiteral("曜日スケジュールが１つも登録されていません。"), kCaution);
        else
            for (const Row& p : patterns(weekly + QStringLiteral(" AND fldStep = 0")))
                add(p.name + QStringLiteral("は内容が登録されていません。"), kCaution);
        const auto holidayEmpty = patterns(QStringLiteral("fldNo = 8 AND fldUse <> 0 AND fldStep = 0"));
        for (const Row& p : holidayEmpty)
            add(p.name + QStringLiteral("は内容が登録されていません。"), kCaution);
        // Looks at the opposite case of the query above: holiday pattern 8 has steps but is not in
        // use.
        if (holidayEmpty.empty() && any(QStringLiteral("SELECT 1 FROM tblDayPattern WHERE fldNo = 8 AND fldStep <> 0 AND fldUse = 0")))
            add(QStringLiteral("祝日スケジュールの使用が設定されていません。"), kCaution);
        if (!any(QStringLiteral("SELECT 1 FROM tblSyukujitu WHERE fldDay <> 0")))
            add(QStringLiteral("祝日の登録が１つもありません。"), kCaution);
        // Patterns 9 to 30 in use without steps are warnings and block the write, unlike the
        // weekday and holiday cautions above.
        for (const Row& p : patterns(QStringLiteral("fldNo BETWEEN 9 AND 30 AND fldUse <> 0 AND fldStep = 0")))
            add(p.name + QStringLiteral("は内容が登録されていません。"));
    }

    CheckMode mode_;
    // Held by reference, so the caller's function must outlive the Checker; checkDataFindings
    // ensures this by using the Checker only within its own call.
    const std::function<void(int, const QString&)>& progress_;
    QString kind_;
    std::vector<Finding> out_;
};

} // namespace

std::vector<Finding> checkDataFindings(CheckMode mode, const std::function<void(int, const QString&)>& progress)
{
    return Checker(mode, progress).run();
}

// An empty list and a list of cautions alone both give false.
bool hasWarning(const std::vector<Finding>& findings)
{
    for (const Finding& f : findings)
        if (f.level == kWarning)
            return true;
    return false;
}

} // namespace mk::card
