#pragma once
// The step grid of the group editor without widgets: 11 rows (dials 1-9,
// mis-selection, time-out) by 12 columns of text and cell colours, and the
// rows that are hidden. The form mirrors it into its table.
#include "editors/GroupStepStore.h"

#include <QString>

#include <array>
#include <cstdint>

namespace mk::gs {

class StepGrid {
public:
    static constexpr int kCols = 12;
    // Columns as the grid numbers them (1-based).
    enum Col {
        cSelect = 1, cNo, cType, cName, cNumber, cCall, cArrival, cTelType, cRawName, cRawNumber, cCallCh, cArrivalCh
    };

    StepGrid();

    QString text(int iRow, int iCol) const { return m_text[idx(iRow, iCol)]; }
    std::int32_t colour(int iRow, int iCol) const { return m_colour[idx(iRow, iCol)]; }
    bool rowHidden(int iRow) const { return m_hidden[static_cast<size_t>(iRow)]; }
    void setRowHidden(int iRow, bool f) { m_hidden[static_cast<size_t>(iRow)] = f; }
    // Shows rows first..last and hides the others.
    void showOnly(int iFirst, int iLast);

    // Every row empty and white (the form's load).
    void setup();
    // Fills the grid with group g's steps: rows 1-9 are rebuilt; rows 10
    // and 11 show disconnect unless g is a tree level 2 or 3 group, whose
    // grid keeps the time-out step of group 100 there.
    void fill(int g, const std::vector<StoredStep>& steps);
    // Writes one step into its row. fCheck paints cells whose content
    // conflicts with the line settings (a read); a register paints white.
    void writeStep(int iRow, const StoredStep& s, bool fCheck);
    // A deleted step: a dial row becomes empty, rows 10 and 11 show disconnect.
    void clearRow(int iRow);

    // Whether the row holds a step (column 2 neither empty nor "－").
    bool hasStep(int iRow) const;
    // Column 2 is empty: no step at all, not even a disconnect.
    bool noStep(int iRow) const { return text(iRow, cNo).isEmpty(); }
    int transNo(int iRow) const;
    int callChannel(int iRow) const;
    int arrivalChannel(int iRow) const;
    // First row not hidden, counting from 1; kRows + 1 when all are hidden.
    int firstVisibleRow() const;

private:
    static size_t idx(int r, int c) { return static_cast<size_t>((r - 1) * kCols + (c - 1)); }
    void setCell(int r, int c, const QString& s) { m_text[idx(r, c)] = s; }
    void clearCells(int r);
    void disconnectRow(int r);
    std::array<QString, kRows * kCols> m_text;
    std::array<std::int32_t, kRows * kCols> m_colour{};
    std::array<bool, kRows + 1> m_hidden{};
};

// Whether a destination kind 0-3 suits the answer line kind.
bool kindSuitsAnswerLine(int iKind, int iAnsLine);

} // namespace mk::gs
