#pragma once
// Loading the settings globals from tblSetting, and writing one setting back.
#include "store/Numbers.h"
#include "store/SetData.h"

namespace sql {
class Statement;
}

// Recomputes the status rows, reloads every settings global from gdbData and
// rewrites setting 133. Never marks the data changed.
void gsbGetSettingData();

// Stores udtSetData.Value as setting udtSetData.SetNo. True (and gfDataChange
// set) only when the stored value changed. A missing row is a fatal report.
bool gfnfSetSettingData(const SetData& udtSetData);

namespace mk {
// Fills a record from the current row of a statement that selected columns
// of tblSetting by their names (fldSetType, fldSetNo, ...). Columns the
// statement did not select keep their defaults.
SetData setDataFromRow(const sql::Statement& st);

// Shape of the tree as setting 133 holds it: 0 off, 1 two levels, 2 three
// levels, 3 two levels answering only, 4 three levels answering only.
int treeShape(bool fTreeAnsOnly, bool fTwoStep, bool fAnsTree);
} // namespace mk
