/*
 * Reads the three lists and the validity table from the database, then translates between combo
 * index, step mode code and list row by plain range checks. psbReadAnsModeData is the only
 * function here that queries; the others work from their arguments and the global settings flags.
 * kindOf turns a code into a combo index, kindEnabled gates that index, and modeOfRow undoes the
 * row arithmetic of viewOf. The offsets between row and code (16, 48 and 0) must therefore stay
 * the same in the reading code and in both of these.
 */
#include "schedule/AnsModeChooser.h"

#include "store/Database.h"
#include "store/SettingState.h"
#include "store/TelData.h"
#include "store/TextInput.h"
#include "store/Vocabulary.h"
#include "store/WidthConvert.h"

namespace mk::ansmode {
namespace {

// Codes outside 0-53 are dropped silently, so an unexpected number in a table row can't write past
// the array.
void mark(ValidModes& v, int mode, bool on)
{
    if (mode >= 0 && mode < daystep::kModeCount)
        v[static_cast<size_t>(mode)] = on;
}

} // namespace

Lists psbReadAnsModeData()
{
    Lists out;
    // Codes that no row below reaches stay false. Code 0 is among them, but segmentMarked excludes
    // it by its own range check.
    out.valid.fill(false);

    // The LEFT JOIN keeps a group without transfer steps in the list. COUNT on fldTransNo skips
    // the NULL of such a group and gives 0, where COUNT(*) would give 1.
    sql::Statement g = gdbData.prepare(QStringLiteral(
        "SELECT tblGroup.fldGroupNo, tblGroup.fldMessage, COUNT(tblGroupStep.fldTransNo), "
        "(SELECT fldComment FROM tblMessage WHERE tblMessage.fldCh = tblGroup.fldMessage) "
        "FROM tblGroup LEFT JOIN tblGroupStep ON tblGroup.fldGroupNo = tblGroupStep.fldGroupNo "
        "WHERE tblGroup.fldGroupNo BETWEEN 1 AND 5 GROUP BY tblGroup.fldGroupNo, tblGroup.fldMessage "
        "ORDER BY tblGroup.fldGroupNo ASC"));
    while (g.step()) {
        const int no = g.columnInt(0);
        const int message = g.columnInt(1);
        const int count = g.columnInt(2);
        ListRow r;
        r.col1 = gfnsGetStepModeName(16 + no, false).trimmed();
        r.col2 = gfnsGetMessageName(message, 3) + QLatin1Char('\n')
                 + (count == 0 ? QStringLiteral("転送先 なし")
                               : QStringLiteral("転送先 ") + toFullWidth(QString::number(count)) + QStringLiteral("ヶ所"));
        r.col3 = g.columnText(3);
        out.groups.push_back(r);
        // A group is usable with at least one transfer step or a message; group 3 sets code 19.
        mark(out.valid, 16 + no, gfAnsTrans && (count > 0 || message != 0));
    }
    // Tree transfer has no list, so the flag alone decides both codes, whatever gfTwoStep says.
    mark(out.valid, 33, gfAnsTree);
    mark(out.valid, 34, gfAnsTree);

    sql::Statement t = gdbData.prepare(QStringLiteral(
        "SELECT fldTelNo, fldComment, fldTelephone FROM tblTelephone WHERE ") + telNoIn(kTransferOnlySlots)
        + QStringLiteral(" ORDER BY fldTelNo ASC"));
    while (t.step()) {
        const int no = t.columnInt(0);
        TelData tel;
        tel.TelNo = static_cast<std::uint8_t>(no);
        tel.Telephone = t.columnText(2);
        tel.TelType = 4;
        ListRow r;
        // Number 101 shows as c1 here and sets code 101 - 52 = 49 below.
        r.col1 = QStringLiteral("c%1").arg(no - 100);
        r.col2 = t.columnText(1) + QLatin1Char('\n') + gfnsGetTelShow(tel);
        out.transOnly.push_back(r);
        // A number left blank is still listed, but its code stays invalid.
        mark(out.valid, no - 52, gfTransOnly && !trimBlanks(tel.Telephone).isEmpty());
    }

    sql::Statement m = gdbData.prepare(QStringLiteral(
        "SELECT fldCh, fldName, fldUse, fldComment FROM tblMessage WHERE fldCh BETWEEN 81 AND 89 ORDER BY fldCh ASC"));
    while (m.step()) {
        const int ch = m.columnInt(0);
        ListRow r;
        r.col1 = QStringLiteral("d%1").arg(ch - 80);
        r.col2 = m.columnText(1) + QLatin1Char(' ') + gfnsGetMessageName(ch, 9);
        r.col3 = gfnsGetMark(m.columnBool(2));
        r.col4 = m.columnText(3);
        out.messages.push_back(r);
        // Channel 81 maps to code 1, valid only while its fldUse is set.
        mark(out.valid, ch - 80, gfAnsOnly && m.columnBool(2));
    }
    return out;
}

// Built on the first call and then shared by reference. The order of the items is the index that
// kindText, kindOf and kindEnabled switch on.
const QStringList& comboItems()
{
    static const QStringList items{QStringLiteral("- 停止"), QStringLiteral("A 選択転送"), QStringLiteral("b ツリー転送"),
                                   QStringLiteral("c 転送専用"), QStringLiteral("d 応答専用")};
    return items;
}

QString kindText(int index)
{
    switch (index) {
    case 1: return QStringLiteral("選択転送");
    case 2: return QStringLiteral("ツリー転送");
    case 3: return QStringLiteral("転送専用");
    case 4: return QStringLiteral("応答専用");
    default: return {};
    }
}

// The code ranges have gaps: 10-16 and 22-32, for example, give -1.
int kindOf(int m)
{
    if (m == 0) return 0;
    if (m >= 17 && m <= 21) return 1;
    if (m == 33 || m == 34) return 2;
    if (m >= 49 && m <= 53) return 3;
    if (m >= 1 && m <= 9) return 4;
    return -1;
}

bool kindEnabled(int index)
{
    switch (index) {
    case 0: return true;
    case 1: return gfAnsTrans;
    case 2: return gfAnsTree;
    case 3: return gfTransOnly;
    case 4: return gfAnsOnly;
    default: return false;
    }
}

namespace {
int defaultOf(int index)
{
    switch (index) {
    case 1: return 17;
    case 2: return gfTwoStep ? 33 : 34;
    case 3: return 49;
    case 4: return 1;
    default: return 0;
    }
}
} // namespace

// The index order is the priority. With selection off, tree on and gfTwoStep off, the result is
// 34.
int firstEnabledMode()
{
    for (int i = 1; i <= 4; ++i)
        if (kindEnabled(i))
            return defaultOf(i);
    return 0;
}

ComboClick comboClick(int index, bool reading)
{
    ComboClick c;
    // An index outside 1-4, negative ones included, counts as a click on stop and writes mode 0.
    if (index <= 0 || index > 4) {
        c.setsMode = true;
        return c;
    }
    if (!kindEnabled(index)) {
        c.refused = true;
        c.setsMode = true;  // back at index 0, whose click stops
        return c;
    }
    // While reading, an enabled kind returns all defaults, so the mode being read isn't replaced
    // by the kind's default code.
    if (!reading) {
        c.setsMode = true;
        c.stepMode = defaultOf(index);
    }
    return c;
}

// Code 19 gives kind 1 and row 3 of the selection list; code 51 gives row 3 of the transfer-only
// list. An unknown code returns the defaults, with combo index -1.
ModeView viewOf(int m)
{
    ModeView v;
    const int kind = kindOf(m);
    if (kind < 0)
        return v;
    if (!kindEnabled(kind)) {
        v.refused = true;
        v.comboIndex = 0;
        return v;
    }
    v.comboIndex = kind;
    switch (kind) {
    case 1: v.frame = Frame::Selection; v.row = m - 16; v.showComment = true; break;
    case 3: v.frame = Frame::TransOnly; v.row = m - 48; break;
    case 4: v.frame = Frame::Message; v.row = m; v.showComment = true; break;
    // Stop and tree have no list, so only the combo index is set.
    default: break;
    }
    return v;
}

// The row isn't range-checked, so it must be a real 1-based row. Frame::None yields 0, which is
// stop.
int modeOfRow(Frame frame, int row)
{
    switch (frame) {
    case Frame::Selection: return 16 + row;
    case Frame::TransOnly: return 48 + row;
    case Frame::Message: return row;
    default: return 0;
    }
}

} // namespace mk::ansmode
