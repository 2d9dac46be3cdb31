/*
 * Keeps telephone destinations in the rows of tblTelephone, where a slot is emptied by blanking
 * its row, not by removing it. Storing takes one of two paths: a slot number given by the caller
 * is overwritten, while number 0 starts a search of the pool for an equal row and then for an
 * empty one. Both paths write through one helper, which also raises gfDataChange, as clearing
 * does. Questions go to the user before anything is written, so a refusal leaves the table and the
 * flag as they were.
 */
#include "store/TelData.h"

#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/MsgBox.h"
#include "store/TextInput.h"
#include "store/UiPort.h"

using mk::trimBlanks;

namespace {

// Type of a cleared slot. It lies outside kinds 0 to 4, so code that switches on the kind takes
// its default branch.
constexpr int kEmptyType = 255;

bool isTransferOnly(int no) { return kTransferOnlySlots.holds(no); }

void writeSlot(int no, const TelData& tel)
{
    gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldComment = ?1, fldTelephone = ?2, fldTelType = ?3,"
                                " fldTalkGain = ?4 WHERE fldTelNo = ?5"),
                 tel.Comment, tel.Telephone, int(tel.TelType), int(tel.TalkGain), no);
    gfDataChange = true;
}

} // namespace

bool pfnfSetTelData(TelData& tel)
{
    if (tel.TelNo != 0) {
        auto st = gdbData.prepare(QStringLiteral("SELECT fldTelephone, fldUse FROM tblTelephone WHERE fldTelNo = ?1"));
        st.bind(1, int(tel.TelNo));
        if (!st.step()) {
            gsbErrorMsg(QStringLiteral("電話番号テーブルのレコードがない（pfnfSetTelData）"), true);
            return false;
        }
        const int no = tel.TelNo;
        // Slots 201 and 202 are overwritten without a question, even when they hold a number.
        if (!st.columnText(0).isEmpty() && no != 201 && no != 202) {
            // The in-use question applies only outside 101-105: slot 7 with fldUse set asks
            // message 23, slot 103 asks message 3 whatever fldUse says.
            const int msg = (!isTransferOnly(no) && st.columnBool(1)) ? 23 : 3;
            if (gfniMsgBox(msg) != mk::vbYes)
                return false;
        }
        writeSlot(no, tel);
        return true;
    }

    // Pool: share an identical destination, else take the first empty slot.
    auto same = gdbData.prepare(QStringLiteral(
        "SELECT fldTelNo FROM tblTelephone WHERE ") + telNoIn(kPoolSlots) + QStringLiteral(" AND fldTelephone = ?1"
        " AND fldTelType = ?2 AND fldTalkGain = ?3 AND fldComment = ?4 ORDER BY fldTelNo LIMIT 1"));
    // All four fields must match, so the same number under another name gets a slot of its own.
    same.bindAll(tel.Telephone, int(tel.TelType), int(tel.TalkGain), tel.Comment);
    if (same.step()) {
        tel.TelNo = std::uint8_t(same.columnInt(0));
        return true;
    }
    // A slot holding only a name counts as taken. COALESCE lets NULL pass as empty, which a plain
    // comparison with '' would not.
    auto free = gdbData.prepare(QStringLiteral(
        "SELECT fldTelNo FROM tblTelephone WHERE ") + telNoIn(kPoolSlots) + QStringLiteral(" AND COALESCE(fldTelephone, '') = ''"
        " AND COALESCE(fldComment, '') = '' ORDER BY fldTelNo LIMIT 1"));
    if (!free.step())
        return false;
    const int no = free.columnInt(0);
    writeSlot(no, tel);
    // Set only after the write, so if that throws, the caller's TelNo is still 0.
    tel.TelNo = std::uint8_t(no);
    return true;
}

bool pfnfDelTelData(int iTelNo, int iMode)
{
    auto st = gdbData.prepare(QStringLiteral("SELECT fldTelephone, fldUse FROM tblTelephone WHERE fldTelNo = ?1"));
    st.bind(1, iTelNo);
    if (!st.step()) {
        gsbErrorMsg(QStringLiteral("電話番号テーブルにレコードがない（pfnfDelTelData）"), true);
        return false;
    }
    const bool used = st.columnBool(1);
    if (iMode == 1) {
        if (used)
            return false;
    } else if (iMode != 2) {
        if (st.columnText(0).isEmpty()) {
            mk::ui().beep();
            return false;
        }
        const int msg = (!isTransferOnly(iTelNo) && used) ? 12 : 2;
        if (gfniMsgBox(msg) != mk::vbYes)
            return false;
    }
    gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldComment = '', fldTelephone = '', fldTelType = ?1,"
                                " fldTalkGain = 0 WHERE fldTelNo = ?2"),
                 kEmptyType, iTelNo);
    gfDataChange = true;
    return true;
}

bool gfnfCheckTelNumber(const TelData& tel)
{
    if (tel.TelType < 2 || tel.TelType > 4)
        return true;
    // Pauses alone are no number: "PP" fails, "0P" passes.
    return !trimBlanks(tel.Telephone).remove(u'P').isEmpty();
}

int gfniCountTelData()
{
    return int(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblTelephone WHERE ") + telNoIn(kPoolSlots)
                                 + QStringLiteral(" AND COALESCE(fldTelephone, '') <> ''")));
}

QString telNoIn(TelSlots range)
{
    return QStringLiteral("fldTelNo BETWEEN %1 AND %2").arg(range.first).arg(range.last);
}
