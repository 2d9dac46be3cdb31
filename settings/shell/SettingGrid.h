#pragma once
// The settings editor's data without a display: the settings grid (one row
// per catalogue row listed by the editor), the line matrix over its line
// rows, the tabs and which rows each lists, and the entry by setting type.
// The grid is the editor's only copy of the values between a fill from the
// working database and a save back into it.
#include "store/SetData.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace sql {
class Database;
}

namespace mk {

// Grid columns as the editor numbers them (1-17).
enum SettingColumn : int {
    colOrder = 1,
    colKind = 2,
    colItem = 3,
    colShow = 4,
    colSetNo = 5,
    colValue = 6,
    colInputMode = 7,
    colHint = 8,
    colSetType = 9,
    colMin = 10,
    colMax = 11,
    colShowStr = 12,
    colSelect1 = 13,
    colSelect5 = 17,
};
inline constexpr int kSettingColumns = 17;
// Header texts of columns 1-17 (index 0 unused).
const QString& settingHeader(int iCol);
// Header texts of the line matrix's columns 1-3.
const QString& lineHeader(int iCol);

// How a line-matrix cell is marked: a parameter the line does not have.
enum class CellMark { Normal, Grey, Black };

struct SettingRow {
    int order = 0;
    QString kind;
    QString item;
    QString show;  // column 4: the display text of value
    int setNo = 0;
    std::int32_t value = 0;  // column 6: the working value
    int inputMode = 0;
    QString hint;
    int setType = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;
    QString showStr;
    std::array<QString, 5> select;

    bool serviceColour() const { return order > 100; }
    // A solid rule along the top edge: the first row of a group.
    bool separator() const { return !kind.isEmpty() && setType != 1; }
    // The cell text of a column (numbers as decimal text).
    QString cellText(int iCol) const;
};

// A failure the editor treats as internal: the program ends with the text.
struct GridFault {
    QString text;
};

class SettingGrid {
public:
    // psbMakeSettingGrid: the rows of the catalogue db (Master.dat) with an
    // order above 0, in type, order and set number order. Values are the
    // catalogue's until fill().
    void build(sql::Database& master);
    // sbReadSettingData: columns 4 and 6 and the matrix from db (the working
    // database). Throws GridFault when a grid row has no working row.
    void fill(sql::Database& db);
    // psbShowSettingValue: the value of rec goes to grid row r (line tab:
    // r is the first row of the parameter and iCol 1-3 the line). Setting 1
    // carries setting 2 with it. Returns the grid rows written.
    std::vector<int> showValue(int r, int iCol, const SetData& rec);
    // psbSetAllSettingData: column 6 of every row into db's tblSetting, in
    // one transaction. Throws GridFault for a row db does not have.
    void saveAll(sql::Database& db) const;

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    // Rows count from 1, as the editor names them.
    const SettingRow& row(int r) const { return m_rows.at(static_cast<size_t>(r - 1)); }
    int lineRowCount() const { return m_lineRows; }
    int matrixRowCount() const { return m_lineRows / 3; }
    // Matrix cells: row 1.., column 1-3.
    QString matrixText(int mr, int mc) const { return row(3 * mr - 3 + mc).show; }
    CellMark matrixMark(int mr, int mc) const;
    // Grid row of a set number, 0 when it is not listed.
    int findSetNo(int iSetNo) const;

    // The record the input panel loads: every field from row r, the kind
    // from row g (the parameter's first row on the line tab).
    SetData record(int g, int r) const;

private:
    std::vector<SettingRow> m_rows;
    std::vector<CellMark> m_marks;  // one per grid row of a line setting
    int m_lineRows = 0;
};

// The input frame of an input mode: 0 ten-key, 1 choice list, 2 repeat
// count, 3 slider (debug mode only); -1 for a mode the editor does not know.
int inputFrame(int iInputMode, bool fDebug);

// The display text of a row's value (gfnvGetShowValue of its record).
QString showText(const SettingRow& row);
// The number a display text shows (narrowed, leading number): "５秒" gives 5.
std::int32_t shownNumber(const QString& sShow);

// The editor's five tabs (index of optSetting).
struct SettingTab {
    int index;
    const char* caption;
    int setType;
    bool serviceByService;  // the mode flag: gfService (true) or gfDebug
    int helpTopic;
    int printMode;
};
inline constexpr int kTabCount = 5;
const SettingTab& settingTab(int index);
// The tab that lists iSetType, -1 for none.
int tabOfSetType(int iSetType);
// A tab is in its service view by its gesture or by its mode flag.
bool tabServiceView(int index, bool fGesture);

// Which rows a tab lists and how the grids are laid out for it.
struct TabListing {
    std::vector<bool> rowListed;     // by grid row, index 0 = row 1
    std::vector<int> rowHeight;      // 25, 14, or 0 for a hidden row
    std::vector<bool> matrixListed;  // by matrix row (line tab only)
    std::vector<int> matrixHeight;   // 14 for listed rows other than row 1, 0 otherwise
    int listed = 0;
    int firstRow = 0;                // 0 when nothing is listed
    int gridHeightTwips = 0;
};
// fServiceView: the tab's service view; fTreeAnsOnly: gfTreeAnsOnlyUsed or
// gfTreeAnsOnly (lists 129 and 130 on the tree tab).
TabListing listTab(const SettingGrid& grid, int iTab, bool fServiceView, bool fTreeAnsOnly);

// The entry by setting type: caption, tabs shown, enabled and selected.
struct SettingEntry {
    QString caption;
    std::array<bool, kTabCount> visible{};
    std::array<bool, kTabCount> enabled{};
    int selected = 0;
};
// fDebug shows and enables every tab; captions follow gfShowNumber.
SettingEntry settingEntry(int iSetType, bool fDebug, bool fShowNumber);
// Order of the tabs side by side in debug mode.
inline constexpr std::array<int, kTabCount> kDebugTabOrder{0, 4, 1, 2, 3};

} // namespace mk
