/*
 * Keeps the group editor's step grid as text and colours and fills it from stored steps. fill
 * rebuilds the rows and hands each step to writeStep, which also compares it with glTransLine and
 * glAnsLine and paints conflicts light red. The queries at the end parse their answers back out of
 * the cell text, so the columns with plain numbers have to be written together with the names
 * shown beside them.
 */
#include "editors/StepGrid.h"

#include "store/SettingState.h"
#include "store/Vocabulary.h"

namespace mk::gs {

bool kindSuitsAnswerLine(int iKind, int iAnsLine)
{
    switch (iAnsLine) {
    case 0: return iKind == 0 || iKind == 1;
    case 1: return iKind == 2;
    case 2: return iKind == 3;
    case 3: return false;
    default: return true;
    }
}

StepGrid::StepGrid()
{
    m_colour.fill(kWhite);
    for (int r = 1; r <= kRows; ++r)
        setCell(r, cSelect, gfnsGetSelectName(selectTextOfRow(r)));
}

void StepGrid::showOnly(int iFirst, int iLast)
{
    for (int r = 1; r <= kRows; ++r)
        setRowHidden(r, r < iFirst || r > iLast);
}

void StepGrid::clearCells(int r)
{
    // Starts at column 2, so the selection name written by the constructor survives.
    for (int c = cNo; c <= kCols; ++c) {
        setCell(r, c, {});
        m_colour[idx(r, c)] = kWhite;
    }
}

void StepGrid::disconnectRow(int r)
{
    clearCells(r);
    // The text for number 0 fills the cell, so noStep is false for this row, yet hasStep still
    // does not count it as a step.
    setCell(r, cNo, gfnsFormatNo(0, 3));
    setCell(r, cType, gfnsGetTelTypeName(21));
    setCell(r, cCall, gfnsGetMessageName(0, 7));
    setCell(r, cArrival, gfnsGetMessageName(0, 8));
    setCell(r, cTelType, QStringLiteral("21"));
    setCell(r, cCallCh, QStringLiteral("0"));
    setCell(r, cArrivalCh, QStringLiteral("0"));
}

void StepGrid::setup()
{
    for (int r = 1; r <= kRows; ++r)
        clearCells(r);
}

void StepGrid::fill(int g, const std::vector<StoredStep>& steps)
{
    for (int r = 1; r <= 9; ++r)
        clearCells(r);
    // For tree levels 2 and 3 rows 10 and 11 are neither cleared nor reset here, so they keep
    // their earlier content unless a step below overwrites them.
    if (!isTreeLevel2(g) && !isTreeLevel3(g)) {
        disconnectRow(kRowMisSelect);
        disconnectRow(kRowTimeOut);
    }
    for (const StoredStep& s : steps)
        if (const int r = rowOfSelectText(s.step.SelectNo))
            writeStep(r, s, true);
}

void StepGrid::writeStep(int iRow, const StoredStep& s, bool fCheck)
{
    const int r = iRow;
    clearCells(r);
    const TelData& t = s.tel;
    const bool hasNumber = !t.Telephone.trimmed().isEmpty();
    setCell(r, cSelect, gfnsGetSelectName(selectTextOfRow(r)));
    // A destination without a number leaves these cells blank, so hasStep is false for the row.
    // Type 21, the disconnect, has no number and is shown all the same.
    if (hasNumber || t.TelType == 21) {
        setCell(r, cNo, gfnsFormatNo(s.step.TransNo, 3));
        setCell(r, cType, gfnsGetTelTypeName(t.TelType));
        setCell(r, cName, gfnsGetTelStr(t));
        setCell(r, cNumber, gfnsGetTelShow(t));
        setCell(r, cRawName, t.Comment);
        setCell(r, cRawNumber, t.Telephone);
    }
    setCell(r, cCall, gfnsGetMessageName(s.step.MsgCall, 7));
    setCell(r, cArrival, gfnsGetMessageName(s.step.MsgArrival, 8));
    setCell(r, cTelType, QString::number(t.TelType));
    setCell(r, cCallCh, QString::number(s.step.MsgCall));
    setCell(r, cArrivalCh, QString::number(s.step.MsgArrival));
    if (!fCheck)
        return;
    // At most one cell is marked, and a missing number comes first: TransNo 12 with a blank
    // telephone paints the number cell whatever its type.
    if (s.step.TransNo != 0 && !hasNumber)
        m_colour[idx(r, cNumber)] = kLightRed;
    else if (t.TelType == 4)
        m_colour[idx(r, cType)] = glTransLine == 10 ? kLightRed : kWhite;
    else if (hasNumber && t.TelType <= 3)
        m_colour[idx(r, cType)] = kindSuitsAnswerLine(t.TelType, glAnsLine) ? kWhite : kLightRed;
}

void StepGrid::clearRow(int iRow)
{
    if (iRow == kRowMisSelect || iRow == kRowTimeOut)
        disconnectRow(iRow);
    else
        clearCells(iRow);
}

bool StepGrid::hasStep(int iRow) const
{
    const QString s = text(iRow, cNo);
    return !s.isEmpty() && s != gfnsFormatNo(0, 3);
}

int StepGrid::transNo(int iRow) const { return gfniGetNumber(text(iRow, cNo)); }
int StepGrid::callChannel(int iRow) const { return gfniGetNumber(text(iRow, cCallCh)); }
int StepGrid::arrivalChannel(int iRow) const { return gfniGetNumber(text(iRow, cArrivalCh)); }

int StepGrid::firstVisibleRow() const
{
    for (int r = 1; r <= kRows; ++r)
        if (!rowHidden(r))
            return r;
    return kRows + 1;
}

} // namespace mk::gs
