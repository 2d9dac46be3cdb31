/*
 * Holds the settings editor's values in memory and works out how its tabs show them. build reads
 * the catalogue rows, fill lays the working database's values over them, showValue replaces single
 * values and saveAll writes the whole grid back. build has to run before fill, because fill walks
 * the same query in step with the rows already held. The later functions keep no state: they
 * derive listings, heights, captions and tab states from the grid, the arguments and the global
 * mode flags.
 */
#include "shell/SettingGrid.h"

#include "store/Globals.h"
#include "store/Numbers.h"
#include "store/SettingData.h"
#include "store/Sqlite.h"
#include "store/StoreTransaction.h"
#include "store/Vocabulary.h"
#include "store/WidthConvert.h"

#include <cmath>

namespace mk {
namespace {

// build and fill both run this text and pair their rows by position, so the sort must give the
// same sequence in both databases. fldSetNo comes last to settle ties between equal orders.
const QString kListQuery = QStringLiteral("SELECT * FROM tblSetting WHERE fldOrder > 0"
                                          " ORDER BY fldSetType ASC, fldOrder ASC, fldSetNo ASC");

// The one-byte fields keep only the low eight bits, so an order of 300 would arrive as 44. The
// hint and the ready display text are not carried over.
SetData recordOf(const SettingRow& r)
{
    SetData d;
    d.SetType = static_cast<std::uint8_t>(r.setType);
    d.SetNo = static_cast<std::uint8_t>(r.setNo);
    d.Order = static_cast<std::uint8_t>(r.order);
    d.Kind = r.kind;
    d.Item = r.item;
    d.Value = r.value;
    d.InputMode = static_cast<std::uint8_t>(r.inputMode);
    d.Min = r.min;
    d.Max = r.max;
    d.ShowStr = r.showStr;
    d.Select = r.select;
    return d;
}

} // namespace

// The reference points into a static table and stays valid. Columns outside 1-17 get the empty
// text at index 0.
const QString& settingHeader(int iCol)
{
    static const QString headers[kSettingColumns + 1] = {
        {},
        QStringLiteral("番号"),
        QStringLiteral("種別"),
        QStringLiteral("項目"),
        QStringLiteral("登録内容"),
        QStringLiteral("設定番号"),
        QStringLiteral("値"),
        QStringLiteral("入力ﾓｰﾄﾞ"),
        QStringLiteral("ヒント"),
        QStringLiteral("種類"),
        QStringLiteral("最小値"),
        QStringLiteral("最大値"),
        QStringLiteral("値表示用文字列"),
        QStringLiteral("値１表示"),
        QStringLiteral("値２表示"),
        QStringLiteral("値３表示"),
        QStringLiteral("値４表示"),
        QStringLiteral("値５表示"),
    };
    return headers[iCol >= 1 && iCol <= kSettingColumns ? iCol : 0];
}

const QString& lineHeader(int iCol)
{
    static const QString headers[4] = {{}, QStringLiteral("応答回線１"), QStringLiteral("応答回線２"),
                                       QStringLiteral("転送回線")};
    return headers[iCol >= 1 && iCol <= 3 ? iCol : 0];
}

QString SettingRow::cellText(int iCol) const
{
    switch (iCol) {
    case colOrder: return QString::number(order);
    case colKind: return kind;
    case colItem: return item;
    case colShow: return show;
    case colSetNo: return QString::number(setNo);
    case colValue: return QString::number(value);
    case colInputMode: return QString::number(inputMode);
    case colHint: return hint;
    case colSetType: return QString::number(setType);
    case colMin: return QString::number(min);
    case colMax: return QString::number(max);
    case colShowStr: return showStr;
    default:
        // Columns 13-17 map to select[0] to select[4], so column 15 reads select[2]. Other numbers
        // give an empty text.
        if (iCol >= colSelect1 && iCol <= colSelect5)
            return select[static_cast<size_t>(iCol - colSelect1)];
        return {};
    }
}

// Modes 3 and 4 reach the slider only in debug mode. Otherwise mode 3 falls back to the choice
// list and mode 4 to the ten-key.
int inputFrame(int iInputMode, bool fDebug)
{
    switch (iInputMode) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return fDebug ? 3 : 1;
    case 4: return fDebug ? 3 : 0;
    default: return -1;
    }
}

QString showText(const SettingRow& row) { return gfnvGetShowValue(recordOf(row)); }

std::int32_t shownNumber(const QString& sShow)
{
    const double v = leadingNumber(toHalfWidth(sShow));
    // The range is tested before the cast, since converting a double that does not fit an int32 is
    // undefined in C++. A leading number of 2147483648 therefore gives 0.
    if (!std::isfinite(v) || v > 2147483647.0 || v < -2147483648.0)
        return 0;
    return static_cast<std::int32_t>(std::trunc(v));
}

void SettingGrid::build(sql::Database& master)
{
    // Emptying everything first lets a second build replace the grid instead of appending to it.
    m_rows.clear();
    m_marks.clear();
    m_lineRows = 0;
    sql::Statement st = master.prepare(kListQuery);
    while (st.step()) {
        SettingRow r;
        r.order = st.columnInt(QStringLiteral("fldOrder"));
        r.setNo = st.columnInt(QStringLiteral("fldSetNo"));
        r.kind = st.columnText(QStringLiteral("fldKind"));
        r.item = st.columnText(QStringLiteral("fldItem"));
        r.value = st.columnInt(QStringLiteral("fldValue"));
        r.inputMode = st.columnInt(QStringLiteral("fldInputMode"));
        r.hint = st.columnText(QStringLiteral("fldHint"));
        r.showStr = st.columnText(QStringLiteral("fldShowStr"));
        for (int i = 0; i < 5; ++i)
            r.select[static_cast<size_t>(i)] = st.columnText(QStringLiteral("fldSelect%1").arg(i + 1));
        r.min = st.columnInt(QStringLiteral("fldMin"));
        r.max = st.columnInt(QStringLiteral("fldMax"));
        r.setType = st.columnInt(QStringLiteral("fldSetType"));
        CellMark mark = CellMark::Normal;
        // Only line rows count towards the matrix. One with an empty item text is marked grey for
        // AnsLineCopy and black for other set numbers.
        if (r.setType == 1) {
            ++m_lineRows;
            if (r.item.isEmpty())
                mark = r.setNo == setno::AnsLineCopy ? CellMark::Grey : CellMark::Black;
        }
        // Rows of other types get a mark too, so that one index fits both vectors.
        m_marks.push_back(mark);
        m_rows.push_back(std::move(r));
    }
}

CellMark SettingGrid::matrixMark(int mr, int mc) const
{
    // Three consecutive grid rows make one matrix row: cell (2, 3) is grid row 6. Cells that fall
    // outside the grid or on a row of another type are Normal.
    const int e = 3 * mr - 3 + mc;
    if (e < 1 || e > rowCount() || row(e).setType != 1)
        return CellMark::Normal;
    return m_marks[static_cast<size_t>(e - 1)];
}

int SettingGrid::findSetNo(int iSetNo) const
{
    for (int i = 1; i <= rowCount(); ++i)
        if (row(i).setNo == iSetNo)
            return i;
    return 0;
}

// The working database must list the same set numbers in the same order. If the grid holds 1, 2, 3
// and the database lists 1, 3, the second step meets 3 and the fault names 2. Rows filled before a
// fault keep their new values, and surplus rows after the last grid row are not read.
void SettingGrid::fill(sql::Database& db)
{
    sql::Statement st = db.prepare(kListQuery);
    for (SettingRow& r : m_rows) {
        if (!st.step() || st.columnInt(QStringLiteral("fldSetNo")) != r.setNo)
            throw GridFault{QStringLiteral("sbReadSettingData() tblSetting %1 がない！").arg(r.setNo)};
        // The display text comes from the working row's own record, while the limits and choice
        // texts held in the grid stay those of the catalogue.
        SetData d = setDataFromRow(st);
        d.SetNo = static_cast<std::uint8_t>(r.setNo);
        r.value = d.Value;
        r.show = gfnvGetShowValue(d);
    }
}

std::vector<int> SettingGrid::showValue(int r, int iCol, const SetData& rec)
{
    std::vector<int> written;
    const QString text = gfnvGetShowValue(rec);
    // Rows outside the grid are skipped silently and left out of the returned list, so the caller
    // gets only rows that really changed hands.
    auto put = [&](int e) {
        if (e < 1 || e > rowCount())
            return;
        SettingRow& row = m_rows[static_cast<size_t>(e - 1)];
        row.show = text;
        row.value = rec.Value;
        written.push_back(e);
    };
    // On the line tab r is the first of three rows: r = 4 with iCol = 2 writes row 5. With iCol
    // below 1, r is itself the target.
    if (rec.SetType == 1 && iCol >= 1) {
        put(r + iCol - 1);
        // Both answer lines are always of one kind.
        if (rec.SetNo == setno::AnsLine)
            put(r + 1);
    } else {
        put(r);
    }
    return written;
}

void SettingGrid::saveAll(sql::Database& db) const
{
    JoinedTransaction tx(db);
    // IS NOT also treats a stored NULL as different, where <> would skip it. Equal values are left
    // alone, so the change count tells whether anything was written.
    sql::Statement st = db.prepare(
        QStringLiteral("UPDATE tblSetting SET fldValue = ?1 WHERE fldSetNo = ?2 AND fldValue IS NOT ?1"));
    sql::Statement exists = db.prepare(QStringLiteral("SELECT 1 FROM tblSetting WHERE fldSetNo = ?1"));
    bool changed = false;
    for (const SettingRow& r : m_rows) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        st.reset();
        st.bindAll(static_cast<qint64>(r.value), r.setNo);
        st.run();
        if (db.changes() > 0) {
            changed = true;
            continue;
        }
        // No change means either an equal value or a missing row, and only this second query tells
        // them apart. A missing row throws before the commit is reached.
        exists.reset();
        exists.bindAll(r.setNo);
        if (!exists.step())
            throw GridFault{QStringLiteral("設定の登録項目（%1）がない（psbSetAllSettingData）").arg(r.setNo)};
    }
    tx.commit();
    // Only a value that differs makes the set unsaved: saving what the
    // grid was loaded with (a visit, the defaults question) changes nothing.
    if (changed)
        gfDataChange = true;
}

// On the line tab the kind comes from the parameter's first row g, the rest from the chosen line's
// row r. Elsewhere both can be the same row. A number outside the grid throws std::out_of_range
// from row().
SetData SettingGrid::record(int g, int r) const
{
    SetData d = recordOf(row(r));
    d.Kind = row(g).kind;
    return d;
}

// Tabs --------------------------------------------------------------------

const SettingTab& settingTab(int index)
{
    // Each entry's index must equal its position. Setting types do not follow that order: tab 2
    // lists type 4 and tab 3 lists type 3.
    static const SettingTab tabs[kTabCount] = {
        {0, "回線設定", 1, true, helptopic::LineSettings, printmode::LineSettings},
        {1, "選択転送", 2, false, helptopic::AnsTransSettings, printmode::AnsTransSettings},
        {2, "応答専用", 4, false, helptopic::AnsOnlySettings, printmode::AnsOnlySettings},
        {3, "ツリー転送", 3, false, helptopic::AnsTreeSettings, printmode::AnsTreeSettings},
        {4, "工事試験", 5, true, helptopic::Program, printmode::TestSettings},
    };
    return tabs[index >= 0 && index < kTabCount ? index : 0];
}

int tabOfSetType(int iSetType)
{
    for (int i = 0; i < kTabCount; ++i)
        if (settingTab(i).setType == iSetType)
            return i;
    return -1;
}

bool tabServiceView(int index, bool fGesture)
{
    // The gesture overrides the flags. Without it, tabs 0 and 4 follow gfService and tabs 1-3
    // follow gfDebug.
    if (fGesture)
        return true;
    return settingTab(index).serviceByService ? gfService : gfDebug;
}

TabListing listTab(const SettingGrid& grid, int iTab, bool fServiceView, bool fTreeAnsOnly)
{
    TabListing t;
    const int n = grid.rowCount();
    t.rowListed.assign(static_cast<size_t>(n), false);
    t.rowHeight.assign(static_cast<size_t>(n), 0);
    t.matrixListed.assign(static_cast<size_t>(grid.matrixRowCount()), false);
    t.matrixHeight.assign(static_cast<size_t>(grid.matrixRowCount()), 0);
    const bool lineTab = iTab == 0;
    const int setType = settingTab(iTab).setType;
    for (int m = 1; m <= n; ++m) {
        const SettingRow& r = grid.row(m);
        bool listed;
        if (lineTab) {
            // Only rows with a kind text are listed here; the values of all three lines are shown
            // through the matrix.
            listed = !r.kind.isEmpty() && r.setType == 1;
        } else {
            listed = r.setType == setType;
            if (iTab == 3 && (r.setNo == setno::TreePause || r.setNo == setno::TreeRepeat))
                listed = fTreeAnsOnly;
        }
        // Applied last, so it also hides rows accepted above: order 99 stays, order 100 needs the
        // service view.
        if (!fServiceView && r.order >= 100)
            listed = false;
        const size_t i = static_cast<size_t>(m - 1);
        t.rowListed[i] = listed;
        if (listed) {
            t.rowHeight[i] = (lineTab && m == 1) ? 25 : 14;
            ++t.listed;
            if (t.firstRow == 0)
                t.firstRow = m;
        }
        // Rows 1, 4, 7 and so on each start a matrix row, which takes over their listing: m = 4
        // gives mr = 2. The loop also passes rows of other types, so with six line rows m = 7
        // gives mr = 3 and the bound drops it.
        if (lineTab && m % 3 == 1) {
            const int mr = (m + 2) / 3;
            if (mr <= grid.matrixRowCount()) {
                t.matrixListed[static_cast<size_t>(mr - 1)] = listed;
                t.matrixHeight[static_cast<size_t>(mr - 1)] = (listed && mr != 1) ? 14 : (listed ? 25 : 0);
            }
        }
    }
    // Three listed rows give 780 + 630 = 1410 on the line tab and 270 + 945 = 1215 on the others.
    t.gridHeightTwips = lineTab ? 780 + 315 * (t.listed - 1) : 270 + 315 * t.listed;
    return t;
}

// Entry -------------------------------------------------------------------

SettingEntry settingEntry(int iSetType, bool fDebug, bool fShowNumber)
{
    SettingEntry e;
    auto caption = [&](const QString& number, const QString& text) {
        e.caption = fShowNumber ? number + QLatin1Char('.') + text : text;
    };
    // Only sets flags to true and relies on both arrays starting out false. A tab can be visible
    // without being enabled, as tab 0 is for type 1.
    auto tabs = [&](std::initializer_list<int> visible, std::initializer_list<int> enabled, int selected) {
        for (int i : visible)
            e.visible[static_cast<size_t>(i)] = true;
        for (int i : enabled)
            e.enabled[static_cast<size_t>(i)] = true;
        e.selected = selected;
    };
    switch (iSetType) {
    case 1:
        caption(QStringLiteral("7-1"), QStringLiteral("回線設定"));
        tabs({0}, {}, 0);
        break;
    case 2:
        caption(QStringLiteral("7-2"), QStringLiteral("選択転送設定"));
        tabs({1, 2, 3}, {1}, 1);
        break;
    case 3:
        caption(QStringLiteral("7-3"), QStringLiteral("ツリー転送設定"));
        tabs({1, 2, 3}, {3}, 3);
        break;
    case 4:
        caption(QStringLiteral("7-4"), QStringLiteral("応答専用設定"));
        tabs({1, 2, 3}, {2}, 2);
        break;
    case 5:
        caption(QStringLiteral("7-6"), QStringLiteral("工事試験応答・転送設定"));
        tabs({4}, {4}, 4);
        break;
    // Any other type opens the general view: tabs 0-3 are visible, but tab 3 is not enabled.
    default:
        caption(QStringLiteral("7-5"), QStringLiteral("設定"));
        tabs({0, 1, 2, 3}, {0, 1, 2}, 0);
        break;
    }
    // Debug mode widens only what is shown and enabled; the caption and the selected tab stay as
    // the type chose them.
    if (fDebug) {
        e.visible.fill(true);
        e.enabled.fill(true);
    }
    return e;
}

} // namespace mk
