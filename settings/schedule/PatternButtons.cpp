/*
 * Reads a range of day patterns together with their step counts, then picks a button colour from
 * one pattern's state. The colour choice queries nothing, so changed steps show after the states
 * are read again.
 */
#include "schedule/PatternButtons.h"

#include "store/Database.h"
#include "schedule/DayStepStore.h"
#include "store/TextInput.h"
#include "store/Vocabulary.h"

namespace mk {

std::vector<PatternState> readPatternStates(int iFrom, int iTo)
{
    std::vector<PatternState> out;
    // The step count is a subquery rather than a join, so a pattern without steps still gives a
    // row, with 0.
    sql::Statement st = gdbData.prepare(QStringLiteral(
        "SELECT p.fldNo, p.fldName, p.fldComment, p.fldError, p.fldUse, "
        "(SELECT COUNT(*) FROM tblDayStep s WHERE s.fldPatternNo = p.fldNo) "
        "FROM tblDayPattern p WHERE p.fldNo BETWEEN ?1 AND ?2 ORDER BY p.fldNo ASC"));
    st.bindAll(iFrom, iTo);
    while (st.step()) {
        PatternState p;
        p.no = st.columnInt(0);
        p.name = st.columnText(1);
        p.comment = st.columnText(2);
        while (p.comment.endsWith(QLatin1Char(' ')))
            p.comment.chop(1);
        p.error = st.columnBool(3);
        p.used = st.columnBool(4);
        p.steps = st.columnInt(5);
        out.push_back(p);
    }
    return out;
}

std::optional<std::int32_t> patternButtonColour(const PatternState& p)
{
    if (p.error)
        return daystep::kInvalidColour;
    if (p.steps <= 0) {
        // With 0 steps, pattern 12 in use is marked invalid, while pattern 3 in use shows the
        // plain face.
        if (p.used && p.no >= 9)
            return daystep::kInvalidColour;
        return std::nullopt;
    }
    if (p.no <= 7)
        return colour::LightBlue;
    return p.no == 8 ? colour::LightOrange : colour::LightGreen;
}

} // namespace mk
