// The transfer group lists: the selection patterns, the installation test
// group and the tree groups, each group a block with its step table; a
// whole tree first gets an overview page of the dial tree.
#include "print/Reports.h"

#include "store/Database.h"
#include "store/Globals.h"
#include "store/MsgBox.h"
#include "store/SettingState.h"
#include "store/TelData.h"
#include "store/Vocabulary.h"
#include "store/WidthConvert.h"

#include <map>

namespace mk::print {

namespace {

// Prints transfer groups from tblGroup as blocks with a step table each, either for an ordinary
// number range or for the tree numbers 100-199. pfnfPrintGroup picks the rows with readGroups,
// works out the page count, asks the user where needed and then draws through a runPages callback.
// That callback uses psbPrintGroupStep for a block and psbPrintGroupTree for the overview of a
// tree range. Both draw at the engine's current position and take their size from miTableRows, so
// the callback sets the columns and row count first. Tree printing relies on group 100 being the
// first row read.
struct GroupRow {
    int no = 0;
    QString name;
    int message = 0;
    bool ansOnly = false;
    bool regist = false;
};

// The condition is joined into the SQL text, so callers pass only fixed fragments and send values
// through ?1 and ?2. Each value is bound only if the fragment has that parameter. The ascending
// order matters: callers take the first or last row by position.
std::vector<GroupRow> readGroups(const QString& where, int a = 0, int b = 0)
{
    std::vector<GroupRow> out;
    sql::Statement st = gdbData.prepare(QStringLiteral("SELECT fldGroupNo, fldGroupName, fldMessage, fldAnsOnly, fldRegist "
                                                       "FROM tblGroup WHERE ")
                                        + where + QStringLiteral(" ORDER BY fldGroupNo ASC"));
    if (st.parameterCount() >= 1)
        st.bind(1, a);
    if (st.parameterCount() >= 2)
        st.bind(2, b);
    while (st.step())
        out.push_back({st.columnInt(0), st.columnText(1), st.columnInt(2), st.columnBool(3), st.columnBool(4)});
    return out;
}

// In debug mode an extra number column is inserted at index 1 and moves all later columns one
// place to the right. The offset in psbPrintGroupStep has to match this list.
QStringList stepSpecs()
{
    QStringList s{QStringLiteral("009C 選択")};
    if (gfDebug)
        s << QStringLiteral("004C 番号");
    s << QStringLiteral("010C 転送種別") << QStringLiteral("%1L 転送先名").arg(24, 3, 10, QChar(u'0'))
      << QStringLiteral("%1C 電話番号").arg(24, 3, 10, QChar(u'0')) << QStringLiteral("008C 呼出案内")
      << QStringLiteral("008C 着信案内");
    return s;
}

// Draws one block: group name, message caption, column title and then miTableRows - 1 step rows.
// With lookUpSteps false no steps are read, so digit rows show only their selection name and the
// time-out and wrong-selection rows show the cut call.
void psbPrintGroupStep(Engine& e, const GroupRow& g, bool lookUpSteps)
{
    const FontMetric& m11 = e.mudtFont[11];
    const FontMetric& m9 = e.mudtFont[9];
    e.setFont(11);
    e.miFontSize = 11;
    e.miX = e.miMarginLeft;
    e.msText = g.name;
    e.miX += e.pfniPrintCaption(false, 0);
    e.setFont(9);
    // The message caption is in the smaller font, so it is lowered by the difference in line
    // height to end level with the group name. Line heights of 60 and 48 would move it down by 12.
    e.miY += m11.iLineHeight - m9.iLineHeight;
    e.miX += 3 * m11.iCharWidth;
    e.msText = QStringLiteral("メッセージ：") + gfnsGetMessageName(g.message, 4);
    e.miX += e.pfniPrintCaption(true, 17 * m11.iCharWidth);
    e.miY += m11.iLineHeight;
    e.miFontSize = 9;
    e.setFont(9);
    e.miX = e.miMarginLeft;
    e.psbPrintColumnTitle(9, true);
    e.miX = e.miMarginLeft;

    struct Step {
        int transNo, call, arrival;
        TelData tel;
    };
    std::map<QString, Step> steps;   // the first row of each select text
    if (lookUpSteps) {
        // The inner join drops a step whose fldTransNo has no telephone row, and that selection
        // then prints as if it had no step.
        sql::Statement st = gdbData.prepare(QStringLiteral(
            "SELECT tblGroupStep.fldSelectNo, tblGroupStep.fldTransNo, tblGroupStep.fldMsgCall, tblGroupStep.fldMsgArrival, "
            "tblTelephone.fldComment, tblTelephone.fldTelephone, tblTelephone.fldTelType FROM tblTelephone "
            "INNER JOIN tblGroupStep ON tblGroupStep.fldTransNo = tblTelephone.fldTelNo "
            "WHERE tblGroupStep.fldGroupNo = ?1 ORDER BY fldSelectNo ASC"));
        st.bind(1, g.no);
        while (st.step()) {
            Step s{st.columnInt(1), st.columnInt(2), st.columnInt(3), {}};
            s.tel.Comment = st.columnText(4);
            s.tel.Telephone = st.columnText(5);
            s.tel.TelType = static_cast<std::uint8_t>(st.columnInt(6));
            // emplace does not replace an entry that exists, which is what keeps the first row for
            // a repeated selection.
            steps.emplace(st.columnText(0), s);
        }
    }
    auto& col = e.mudtColumn;
    const int o = gfDebug ? 1 : 0;
    // Rows 1-9 are the digits, row 10 the wrong selection and row 11 the time-out. The row count
    // set by the caller therefore decides what appears: 12 shows all eleven, 10 stops after digit
    // 9, and 3 shows only digits 1 and 2.
    for (int i = 1; i <= e.miTableRows - 1; ++i) {
        QString s = QString::number(i);
        if (i == 10)
            s = kSelectMisSelect;
        // Group 100 is printed with a table of two rows, so its single step row must be the
        // time-out and not digit 1.
        if (i == 11 || g.no == 100)
            s = kSelectTimeOut;
        // The cells belong to the engine and keep their text from row to row, so without this a
        // selection with no step would repeat the one above.
        for (PrintColumn& c : col)
            c.sData.clear();
        col[0].sData = gfnsGetSelectName(s);
        const auto found = steps.find(s);
        if (found != steps.end()) {
            const Step& st = found->second;
            col[1 + o].sData = gfnsGetTelTypeName(st.tel.TelType);
            col[2 + o].sData = gfnsGetTelStr(st.tel);
            col[3 + o].sData = gfnsGetTelShow(st.tel);
            col[4 + o].sData = gfnsGetMessageName(st.call, 7);
            col[5 + o].sData = gfnsGetMessageName(st.arrival, 8);
            // In debug mode index 4 is the telephone number cell, so the destination number is
            // shown only when that cell has text.
            if (gfDebug && !col[4].sData.isEmpty())
                col[1].sData = gfnsFormatNo(st.transNo, 3);
        } else if (s == kSelectTimeOut || s == kSelectMisSelect) {
            // No row means the call is cut.
            col[1 + o].sData = gfnsGetTelTypeName(21);
            col[4 + o].sData = gfnsGetMessageName(0, 7);
            col[5 + o].sData = gfnsGetMessageName(0, 8);
        }
        e.miX = e.miMarginLeft;
        e.psbPrintRow(true);
        e.miY += e.mudtFont[9].iLineHeight;
    }
}

// The first matching case wins: nothing when the whole tree is answer-only, then the answer-only
// mark, then the transfer text. That text ends with the last chars characters of the group name,
// or the whole name if it is shorter.
QString remark(const GroupRow& g, int chars)
{
    if (gfTreeAnsOnly)
        return {};
    if (g.ansOnly)
        return QStringLiteral("応答専用");
    if (g.regist)
        return toHalfWidth(QStringLiteral("転送") + g.name.right(chars));
    return {};
}

QString suffix(const GroupRow& g, int kind)
{
    // A registered group shows its message even when the number is 0, while an unregistered group
    // with message 0 gets no suffix.
    if (g.message != 0 || g.regist)
        return QStringLiteral(" → ") + gfnsGetMessageName(g.message, kind);
    return {};
}

// Draws the tree as a table in which a blank cell continues the level above it. The caller must
// already have set the columns and row count for the two-level or three-level form.
void psbPrintGroupTree(Engine& e)
{
    const int lh = e.mudtFont[9].iLineHeight;
    const int top = e.miY;
    e.setFont(9);
    e.miX = e.miMarginLeft;
    e.psbPrintColumnTitle(9, true);
    e.miX = e.miMarginLeft;
    auto& col = e.mudtColumn;
    // The width is taken from the right edge of the table, so the line ends there wherever it
    // starts. miX is read at call time, so the same lambda also serves the block on the right.
    auto rule = [&](int x) { e.drawLine(x, e.miY, e.miX + e.miTableWidth - x, 0); };
    auto left = [&](int c) { return e.miX + col[c].iLeft - e.mudtFont[9].iHalfWidth; };
    const QString level1 = gfnsGetMessageName(20, 0);

    if (gfTwoStep) {
        const std::vector<GroupRow> rows = readGroups(QStringLiteral("fldGroupNo BETWEEN 101 AND 109"));
        col[0].sData = level1;
        // Digits are matched to rows by position: the first row, group 101, prints as selection 1.
        // This relies on groups 101-109 being present without gaps.
        for (int u = 1; u <= 9 && u <= static_cast<int>(rows.size()); ++u) {
            const GroupRow& g = rows[u - 1];
            col[1].sData = gfnsGetSelectName(QString::number(u)) + suffix(g, 5);
            col[2].sData = remark(g, 2);
            e.psbPrintRow(false);
            if (!col[0].sData.isEmpty())
                rule(e.miX);
            rule(left(1));
            col[0].sData.clear();
            e.miY += lh;
        }
        return;
    }
    const std::vector<GroupRow> rows =
        readGroups(QStringLiteral("(fldGroupNo BETWEEN 101 AND 109) OR (fldGroupNo BETWEEN 111 AND 199)"));
    int level2[10];
    // -1 marks a branch with no message to show. Zero cannot serve for that, because a registered
    // group may have message 0. Groups 101-109 use indexes 1-9.
    std::fill(std::begin(level2), std::end(level2), -1);
    std::size_t r = 0;
    for (; r < rows.size() && rows[r].no <= 109; ++r) {
        const GroupRow& g = rows[r];
        level2[g.no - 100] = (g.message == 0 && !g.regist) ? -1 : g.message;
    }
    int k = 1, inBlock = 0;
    col[0].sData = level1;
    for (; r < rows.size(); ++r) {
        // With nine groups to a branch, 46 rows hold the title and 45 lines, which is the five
        // branches 111-159. Taking 9 off leaves 37 rows for the second block, enough for the title
        // and the four branches 161-199.
        if (inBlock == e.miTableRows - 1) {
            // The block is full: the next one stands to its right.
            e.miY = top;
            e.miX = e.miMarginLeft + e.miTableWidth + 5 * e.mudtFont[9].iCharWidth;
            e.miTableRows -= 9;
            const int x = e.miX;
            e.psbPrintColumnTitle(9, true);
            e.miX = x;
            col[0].sData = level1;
            k = 1;
            inBlock = 0;
        }
        const GroupRow& g = rows[r];
        // A number ending in 1 opens a new branch, whose digit is the tens figure: 121 gives (121
        // - 100) / 10 = 2. The branch label is written only on this row, and the count of
        // third-level digits starts again.
        if (g.no % 10 == 1) {
            const int b = (g.no - 100) / 10;
            col[1].sData = gfnsGetSelectName(QString::number(b));
            if (b >= 1 && b <= 9 && level2[b] >= 0)
                col[1].sData += QStringLiteral(" → ") + gfnsGetMessageName(level2[b], 5);
            k = 1;
        } else {
            col[1].sData.clear();
        }
        col[2].sData = gfnsGetSelectName(QString::number(k)) + suffix(g, 6);
        col[3].sData = remark(g, 4);
        e.psbPrintRow(false);
        // The rule starts at the first cell that has text, so a cell that continues from above is
        // not cut by a line.
        rule(!col[0].sData.isEmpty() ? e.miX : !col[1].sData.isEmpty() ? left(1) : left(2));
        ++k;
        ++inBlock;
        col[0].sData.clear();
        e.miY += lh;
    }
}

} // namespace

// Returns false, with nothing drawn, when there is no group to print or the user declines. The
// kind of list follows from iFrom alone, and equal limits mean a single group.
bool pfnfPrintGroup(Engine& e, int iPrintMode, int iFrom, int iTo, bool fMessage)
{
    const bool tree = iFrom >= 100 && iFrom <= 199;
    const bool single = iFrom == iTo;
    const bool treeRange = tree && !single;
    std::vector<GroupRow> rows;
    // Single groups are read whether registered or not, so that an empty one can still be printed
    // after the question below. Ranges take registered groups only. The tree queries add group
    // 100, which sorts to the front.
    if (!tree && single)
        rows = readGroups(QStringLiteral("fldGroupNo = ?1"), iFrom);
    else if (!tree)
        rows = readGroups(QStringLiteral("fldRegist <> 0 AND fldGroupNo BETWEEN ?1 AND ?2"), iFrom, iTo);
    else if (single)
        rows = readGroups(QStringLiteral("fldGroupNo = ?1 OR fldGroupNo = 100"), iFrom);
    else if (gfTreeAnsOnly)
        rows = readGroups(QStringLiteral("fldGroupNo = 100"));
    else if (gfTwoStep)
        rows = readGroups(QStringLiteral("(fldRegist <> 0 AND fldAnsOnly = 0 AND fldGroupNo BETWEEN 101 AND 109) "
                                         "OR fldGroupNo = 100"));
    else
        rows = readGroups(QStringLiteral("(fldRegist <> 0 AND fldAnsOnly = 0 AND fldGroupNo BETWEEN 111 AND 199) "
                                         "OR fldGroupNo = 100"));

    bool regist = !rows.empty() && rows.front().regist;
    // For a single tree group the front row is group 100, so the group asked for is the last row.
    // It counts as registered only if neither it nor the whole tree is answer-only.
    if (tree && single && !rows.empty())
        regist = rows.back().regist && !gfTreeAnsOnly && !rows.back().ansOnly;
    const int d = tree ? 4 : 3;
    // Group 100 takes no block and is left out of the count. Ten tree groups at four to a page
    // give (10 + 3) / 4 = 3 pages, plus one for the overview.
    const int n = static_cast<int>(rows.size()) - (tree && !rows.empty() ? 1 : 0);
    e.miPageCount = (n + d - 1) / d + (treeRange ? 1 : 0);
    if (e.miPageCount == 0) {
        if (fMessage)
            gfniMsgBox(msgno::NothingToPrint);
        return false;
    }
    if (single && !regist && gfniMsgBox(msgno::PrintWithoutEntries) != vbYes)
        return false;
    if (e.mfPreview && (e.miPageNo < 1 || e.miPageNo > e.miPageCount))
        e.miPageNo = 1;

    // The group blocks (group 100 has none of its own in a tree).
    const std::vector<GroupRow> blocks(rows.begin() + (tree ? 1 : 0), rows.end());
    const int lh9 = e.mudtFont[9].iLineHeight;
    e.runPages([&] {
        e.miFontSize = 9;
        // The columns are set again for each page because the overview page replaces them with
        // those of the tree.
        e.setColumns(stepSpecs());
        e.psbSetColumn(9);
        if (treeRange && e.miPageNo == 1) {
            // Two rows are the title and the one time-out row of group 100, which is rows.front()
            // below.
            e.miTableRows = 2;
            e.psbPrintHeader(iPrintMode);
            e.psbShowPrintPage();
            e.setFont(11);
            e.miFontSize = 11;
            e.miX = e.miMarginLeft;
            const int w11 = e.mudtFont[11].iCharWidth;
            e.msText = gfTwoStep ? QStringLiteral("動作設定：２階層") : QStringLiteral("動作設定：３階層");
            e.miX += e.pfniPrintCaption(true, 16 * w11);
            if (gfTreeAnsOnly) {
                e.msText = QStringLiteral("   すべて応答専用");
                e.miX += e.pfniPrintCaption(true, 18 * w11);
            }
            e.miY += 2 * e.mudtFont[11].iLineHeight;
            psbPrintGroupStep(e, rows.front(), true);
            e.miY += lh9;
            e.miFontSize = 9;
            if (gfTwoStep) {
                e.miTableRows = 10;
                e.setColumns({QStringLiteral("007C 案内１"), QStringLiteral("014L 案内２"), QStringLiteral("009C 備考")});
            } else {
                e.miTableRows = 46;
                e.setColumns({QStringLiteral("007C 案内１"), QStringLiteral("014L 案内２"), QStringLiteral("014L 案内３"),
                              QStringLiteral("009C 備考")});
            }
            e.psbSetColumn(9);
            psbPrintGroupTree(e);
        } else {
            e.miTableRows = tree ? 10 : iFrom == 50 ? 3 : 12;
            // In a tree range page 1 is the overview, so blocks start on page 2: page 3 gives
            // index 1 and starts at block 4.
            const int page = e.miPageNo - (treeRange ? 2 : 1);
            const int first = page * d;
            const int last = std::min(first + d, static_cast<int>(blocks.size()));
            e.psbPrintHeader(iPrintMode);
            for (int i = first; i < last; ++i) {
                e.psbShowPrintPage();
                // The steps are not looked up for a single tree group that does not count as
                // registered, even if tblGroupStep still has rows for it.
                psbPrintGroupStep(e, blocks[i], !(tree && single && !regist));
                if (i + 1 < last)
                    e.miY += (tree ? 2 : 3) * lh9;
            }
        }
        e.psbPrintFooter(9);
    });
    return true;
}

} // namespace mk::print
