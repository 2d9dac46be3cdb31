/*
 * Replaces one day pattern by another in gdbData, which must already be open. mfnfCopyPatternData
 * checks the source, then the target, then asks about overwriting, and writes only after that. The
 * tblDayPattern row and the change points that gfnfCopyDayStep copies change in one transaction,
 * and a finished copy sets gfDataChange.
 */
#include "store/PatternCopy.h"

#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/MsgBox.h"
#include "store/StoreTransaction.h"
#include "store/ShiftJis.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"
#include "store/WidthConvert.h"

namespace mk {

QString patternCopyComment(const QString& sourceName)
{
    QString s = sourceName;
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    // The suffix is added before the cut to 20 bytes, so a long name loses the suffix first and
    // then its own end.
    s = mk::toHalfWidth(s + QStringLiteral("のコピー"));
    s.remove(QLatin1Char(' '));
    s.remove(QChar(0x3000));
    return gfnsLeftB(s, 20);
}

} // namespace mk

bool mfnfCopyPatternData(int iFrom, int iTo)
{
    if (iFrom == iTo) {
        gfniMsgBox(mk::msgno::CopyOntoItself);
        return false;
    }

    bool fromStep = false;
    QString comment;
    {
        sql::Statement st = gdbData.prepare(QStringLiteral(
            "SELECT fldStep, fldError FROM tblDayPattern WHERE fldNo = ?1"));
        st.bind(1, iFrom);
        if (!st.step()) {
            // Pattern 31 may lack a row: fromStep then stays false and the comment empty, so the
            // copy clears the target.
            if (iFrom != kNewPatternPlaceholder) {
                gfniMsgBox(mk::msgno::CopySourceEmpty);
                return false;
            }
        } else if (!st.columnBool(0)) {
            gfniMsgBox(mk::msgno::CopySourceEmpty);
            return false;
        } else if (st.columnBool(1)) {
            gfniMsgBox(mk::msgno::CopySourceHasErrors);
            return false;
        } else {
            fromStep = true;
            comment = mk::patternCopyComment(gfnsGetPatternName(iFrom));
        }
    }

    bool toStep = false;
    {
        sql::Statement st = gdbData.prepare(QStringLiteral(
            "SELECT fldStep FROM tblDayPattern WHERE fldNo = ?1"));
        st.bind(1, iTo);
        if (!st.step()) {
            gsbErrorMsg(QStringLiteral("日課パターンテーブルに、コピー先パターン %1 がない（mfnfCopyPatternData）")
                            .arg(iTo),
                        true);
            return false;
        }
        toStep = st.columnBool(0);
    }
    // A target without steps is replaced without asking.
    if (toStep && gfniMsgBox(mk::msgno::ConfirmOverwrite) == mk::vbNo)
        return false;

    // The row and its change points change together: a failure leaves both.
    mk::JoinedTransaction tx(gdbData);
    // Copying 3 onto 12 rewrites the comment of 12; copying 12 onto 3 leaves that of 3 alone.
    if (iTo >= 9 && iTo <= 30)
        gdbData.exec(QStringLiteral("UPDATE tblDayPattern SET fldComment = ?1 WHERE fldNo = ?2"), comment, iTo);
    gdbData.exec(QStringLiteral("UPDATE tblDayPattern SET fldStep = ?1, fldError = 0 WHERE fldNo = ?2"),
                 fromStep, iTo);
    gfnfCopyDayStep(iFrom, iTo);
    tx.commit();
    gfDataChange = true;
    return true;
}

bool gfnfCopyDayStep(int iFrom, int iTo)
{
    mk::JoinedTransaction tx(gdbData);
    gsbDropTable(gdbData, QStringLiteral("tblWork"));
    // The work table lets rows be renumbered without naming their columns. The source rows are
    // taken before the target's are deleted, so iFrom equal to iTo loses nothing.
    gdbData.exec(QStringLiteral("CREATE TABLE tblWork AS SELECT * FROM tblDayStep WHERE fldPatternNo = ?1"), iFrom);
    gdbData.exec(QStringLiteral("UPDATE tblWork SET fldPatternNo = ?1"), iTo);
    gdbData.exec(QStringLiteral("DELETE FROM tblDayStep WHERE fldPatternNo = ?1"), iTo);
    gdbData.exec(QStringLiteral("INSERT INTO tblDayStep SELECT * FROM tblWork"));
    gsbDropTable(gdbData, QStringLiteral("tblWork"));
    tx.commit();
    return true;
}

int gfniCountDayStep(int iPatternNo)
{
    return static_cast<int>(gdbData.scalarInt(
        QStringLiteral("SELECT COUNT(*) FROM tblDayStep WHERE fldPatternNo = ?1"), iPatternNo));
}
