/*
 * Reads change points and list rows from the working database and picks a row's cell colour from
 * its flags and number.
 */
#include "store/DayPatternList.h"

namespace mk {

// Hour and minute become one minute of the day, 8:30 giving 510. The sort supplies the time order
// layoutDayChart requires; a pattern without steps gives an empty vector.
std::vector<chart::DayStep> readDaySteps(sql::Database& db, int iPatternNo)
{
    std::vector<chart::DayStep> steps;
    sql::Statement st = db.prepare(QStringLiteral(
        "SELECT fldHour, fldMinute, fldStepMode FROM tblDayStep WHERE fldPatternNo = ?1 ORDER BY fldHour, fldMinute"));
    st.bind(1, iPatternNo);
    while (st.step())
        steps.push_back({st.columnInt(0) * 60 + st.columnInt(1), st.columnInt(2)});
    return steps;
}

std::vector<PatternListRow> readPatternList(sql::Database& db)
{
    std::vector<PatternListRow> rows;
    sql::Statement st = db.prepare(QStringLiteral(
        "SELECT fldNo, fldComment, fldName, fldStep, fldError FROM tblDayPattern "
        "WHERE fldNo = 0 OR (fldNo >= 9 AND fldNo <= 30) ORDER BY fldNo"));
    while (st.step()) {
        PatternListRow r;
        r.no = st.columnInt(0);
        if (r.no != 0) {
            r.comment = st.columnText(1);
            r.name = st.columnText(2);
        }
        r.hasSteps = st.columnBool(3);
        r.error = st.columnBool(4);
        rows.push_back(r);
    }
    return rows;
}

// The tests run by priority: an error outranks missing steps, and the number counts only for a
// pattern with steps and no error.
std::int32_t patternCellColour(const PatternListRow& row)
{
    if (row.error)
        return 0xC0C0FF;
    if (!row.hasSteps)
        return kPatternListBack;
    if (row.no < 8)
        return 0xFFC0C0;
    if (row.no == 8)
        return 0xC0E0FF;
    return 0xC0FFC0;
}

} // namespace mk
