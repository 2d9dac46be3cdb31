/*
 * Presents one SettingGrid, whose rows and columns count from 1, through Qt models, whose indexes
 * count from 0. The models keep a reference and no copy of the cells, so the grid must outlive
 * them. A write to the grid reaches the views only through refresh or rowsChanged, and a changed
 * number of rows needs rebuilt. The delegate reads the same grid to draw lines over finished
 * cells.
 */
#include "shell/ui/SettingModels.h"

#include "store/Vocabulary.h"

#include <QBrush>
#include <QColor>
#include <QPainter>

namespace mk {
namespace {

QColor fromBgr(std::int32_t bgr)
{
    const Rgb c = rgbOf(bgr);
    return QColor(c.red, c.green, c.blue);
}

} // namespace

QVariant SettingTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const SettingRow& r = m_grid.row(index.row() + 1);
    const int col = index.column() + 1;
    switch (role) {
    case Qt::DisplayRole: return r.cellText(col);
    case Qt::BackgroundRole: return QBrush(col == colOrder && r.serviceColour() ? fromBgr(colour::LightPink) : QColor(Qt::white));
    case Qt::ForegroundRole: return QBrush(QColor(Qt::black));
    case Qt::TextAlignmentRole:
        if (col == colOrder || col == colSetNo || col == colValue)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant SettingTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section + 1 == colKind ? m_kindHeader : settingHeader(section + 1);
}

void SettingTableModel::setKindHeader(const QString& s)
{
    // An unchanged text returns early, so the views get no needless header signal.
    if (s == m_kindHeader)
        return;
    m_kindHeader = s;
    emit headerDataChanged(Qt::Horizontal, colKind - 1, colKind - 1);
}

void SettingTableModel::refresh()
{
    // An empty grid has no last row: its index would be row -1, which is invalid.
    if (m_grid.rowCount() > 0)
        emit dataChanged(index(0, 0), index(m_grid.rowCount() - 1, kSettingColumns - 1));
}

void SettingTableModel::rowsChanged(const std::vector<int>& rows)
{
    // The rows count from 1. Only the cells from colShow to colValue are announced; a change
    // outside them needs refresh.
    for (int r : rows)
        emit dataChanged(index(r - 1, colShow - 1), index(r - 1, colValue - 1));
}

QVariant LineMatrixModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int mr = index.row() + 1;
    const int mc = index.column() + 1;
    const CellMark mark = m_grid.matrixMark(mr, mc);
    switch (role) {
    case Qt::DisplayRole: return m_grid.matrixText(mr, mc);
    case Qt::ForegroundRole: return QBrush(mark == CellMark::Grey ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black));
    // A Black mark puts black under black text, which hides it; Grey only dims the text.
    case Qt::BackgroundRole: return QBrush(mark == CellMark::Black ? QColor(Qt::black) : QColor(Qt::white));
    case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant LineMatrixModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return lineHeader(section + 1);
}

void LineMatrixModel::refresh()
{
    if (m_grid.matrixRowCount() > 0)
        emit dataChanged(index(0, 0), index(m_grid.matrixRowCount() - 1, 2));
}

void LineMatrixModel::rowsChanged(const std::vector<int>& gridRows)
{
    for (int e : gridRows) {
        // Rows past the line rows have no matrix cell.
        if (e > m_grid.lineRowCount())
            continue;
        // Three grid rows fill one matrix row from left to right: grid row 5 gives 7 / 3 - 1 = 1
        // and 7 % 3 = 1, the middle cell of the second row.
        const QModelIndex i = index((e + 2) / 3 - 1, (e + 2) % 3);
        emit dataChanged(i, i);
    }
}

void SeparatorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cell goes first, or its background would cover the line.
    QStyledItemDelegate::paint(painter, option, index);
    if (index.row() < m_grid.rowCount() && m_grid.row(index.row() + 1).separator()) {
        painter->save();
        painter->setPen(QPen(Qt::black, 1));
        painter->drawLine(option.rect.topLeft(), option.rect.topRight());
        painter->restore();
    }
}

} // namespace mk
