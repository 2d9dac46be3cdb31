/*
 * Moves settings between tblSetting and the program's globals. gsbGetSettingData refreshes the
 * status rows, reads the table into the globals, and stores the tree shape derived from them, all
 * under one transaction. gfnfSetSettingData goes the other way for a single row and marks the data
 * as changed, but leaves those setting globals alone, so they follow only at the next load.
 * setDataFromRow turns a query row into the SetData that such an update takes.
 */
#include "store/SettingData.h"

#include "store/Database.h"
#include "store/DerivedFlags.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/SettingState.h"
#include "store/StoreTransaction.h"
#include "store/TelData.h"
#include "store/UiPort.h"

namespace {

// Hourglass on the frame while the loader runs, also when it fails.
struct BusyCursor {
    BusyCursor() { mk::ui().setBusy(true); }
    ~BusyCursor() { mk::ui().setBusy(false); }
};

} // namespace

namespace mk {

// Without the answer tree the shape is 0, whatever the other flags say. Otherwise it is 1 to 4:
// two-step alone gives 0 + 0 + 1 = 1, neither flag gives 2, both give 3, and answer-only without
// two-step gives 4.
int treeShape(bool fTreeAnsOnly, bool fTwoStep, bool fAnsTree)
{
    if (!fAnsTree)
        return 0;
    return 2 * (fTreeAnsOnly ? 1 : 0) + (fTwoStep ? 0 : 1) + 1;
}

// Columns are matched by name without regard to case, so a query may select them in any order or
// leave some out; a field without a column keeps its default. The byte-sized fields keep just the
// low eight bits of the value.
SetData setDataFromRow(const sql::Statement& st)
{
    SetData d;
    const int n = st.columnCount();
    for (int i = 0; i < n; ++i) {
        const QString name = st.columnName(i).toLower();
        if (name == u"fldsettype")
            d.SetType = static_cast<std::uint8_t>(st.columnInt(i));
        else if (name == u"fldsetno")
            d.SetNo = static_cast<std::uint8_t>(st.columnInt(i));
        else if (name == u"fldorder")
            d.Order = static_cast<std::uint8_t>(st.columnInt(i));
        else if (name == u"fldkind")
            d.Kind = st.columnText(i);
        else if (name == u"flditem")
            d.Item = st.columnText(i);
        else if (name == u"fldvalue")
            d.Value = st.columnInt(i);
        else if (name == u"fldinputmode")
            d.InputMode = static_cast<std::uint8_t>(st.columnInt(i));
        else if (name == u"fldmin")
            d.Min = st.columnInt(i);
        else if (name == u"fldmax")
            d.Max = st.columnInt(i);
        else if (name == u"fldshowstr")
            d.ShowStr = st.columnText(i);
        else if (name.startsWith(u"fldselect") && name.size() == 10) {
            // The length test leaves exactly one character after the nine-letter prefix. A
            // non-digit gives -1 and is ignored, as are digits outside 1 to 5; fldSelect3 fills
            // Select[2].
            const int k = name.back().digitValue();
            if (k >= 1 && k <= 5)
                d.Select[k - 1] = st.columnText(i);
        }
    }
    return d;
}

} // namespace mk

void gsbGetSettingData()
{
    // Declared before the transaction so that it is destroyed after it: the cursor stays busy
    // until the transaction object is gone.
    BusyCursor busy;
    mk::JoinedTransaction tx(gdbData);

    // The status rows first, so that those read below are current.
    gsbSetSettingStatus();

    // Starting values for settings whose row is absent, so nothing is carried over from an earlier
    // load in the globals assigned here. The 10 equals a stored value of 0 with the offset applied
    // below.
    gfAnsTrans = gfAnsTree = gfTransOnly = gfAnsOnly = gfTimer = false;
    glAnsLine = 0;
    glTransLine = 10;
    gfTreeAnsOnly = gfTwoStep = false;
    giTelCount = 0;

    sql::Statement st = gdbData.prepare(QStringLiteral(
        "SELECT fldSetNo, fldValue FROM tblSetting ORDER BY fldSetNo"));
    while (st.step()) {
        const int setNo = st.columnInt(0);
        const qint64 value = st.columnInt64(1);
        const bool on = value != 0;
        switch (setNo) {
        case mk::setno::AnsLine: glAnsLine = static_cast<std::int32_t>(value); break;
        // The row holds the count above 10, so a stored 5 gives 15 lines.
        case mk::setno::TransLine: glTransLine = static_cast<std::int32_t>(value) + 10; break;
        case mk::setno::TreeAnsOnly: gfTreeAnsOnly = on; break;
        case mk::setno::TwoStep: gfTwoStep = on; break;
        case mk::setno::AnsTrans: gfAnsTrans = on; break;
        case mk::setno::AnsTree: gfAnsTree = on; break;
        case mk::setno::TransOnly: gfTransOnly = on; break;
        case mk::setno::AnsOnly: gfAnsOnly = on; break;
        case mk::setno::Timer: gfTimer = on; break;
        case mk::setno::TreeAnsOnlyUsed: gfTreeAnsOnlyUsed = on; break;
        case mk::setno::TreeTransUsed: gfTreeTransUsed = on; break;
        default: break;
        }
    }

    giTelCount = static_cast<std::int16_t>(gfniCountTelData());

    // Needs the flags from the loop, so it has to follow it. IS NOT also matches a NULL value,
    // which <> would pass over, and a row that already holds the shape is not rewritten.
    gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = ?1 WHERE fldSetNo = ?2 AND fldValue IS NOT ?1"),
                 mk::treeShape(gfTreeAnsOnly, gfTwoStep, gfAnsTree), mk::setno::TreeShape);
    tx.commit();
}

// Returns true only when the stored value was changed; an equal value and a missing row both give
// false, the latter after an error report. Only SetNo and Value are used, so Min and Max are not
// applied here.
bool gfnfSetSettingData(const SetData& udtSetData)
{
    sql::Statement st = gdbData.prepare(QStringLiteral(
        "SELECT fldValue FROM tblSetting WHERE fldSetNo = ?1"));
    st.bind(1, static_cast<int>(udtSetData.SetNo));
    if (!st.step()) {
        gsbErrorMsg(QStringLiteral("設定の登録項目（%1）がない（gfnfSetSettingData）").arg(udtSetData.SetNo),
                    true);
        return false;
    }
    // NULL counts as different even from 0, so setting 0 on an empty row still writes it and
    // returns true.
    if (st.isNull(0) || st.columnInt64(0) != udtSetData.Value) {
        // Lets go of the SELECT, which is still positioned on the row, before that row is updated.
        st = sql::Statement();
        gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = ?1 WHERE fldSetNo = ?2"),
                     static_cast<int>(udtSetData.Value), static_cast<int>(udtSetData.SetNo));
        gfDataChange = true;
        return true;
    }
    return false;
}
