#pragma once
// The settings editor's two grids as item models over one SettingGrid: the
// settings grid with its 17 columns and the line matrix over its line rows.
#include "shell/SettingGrid.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

namespace mk {

class SettingTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SettingTableModel(const SettingGrid& grid, QObject* parent = nullptr)
        : QAbstractTableModel(parent), m_grid(grid)
    {
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_grid.rowCount(); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kSettingColumns; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Column 2 reads "種類" on the operating tabs and "項目" on the line tab.
    void setKindHeader(const QString& s);
    // Rows were built.
    void rebuilt()
    {
        beginResetModel();
        endResetModel();
    }
    // Values were refilled.
    void refresh();
    void rowsChanged(const std::vector<int>& rows);

private:
    const SettingGrid& m_grid;
    QString m_kindHeader = settingHeader(colKind);
};

class LineMatrixModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LineMatrixModel(const SettingGrid& grid, QObject* parent = nullptr)
        : QAbstractTableModel(parent), m_grid(grid)
    {
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_grid.matrixRowCount(); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void rebuilt()
    {
        beginResetModel();
        endResetModel();
    }
    void refresh();
    // Grid rows were written: their matrix cells change with them.
    void rowsChanged(const std::vector<int>& gridRows);

private:
    const SettingGrid& m_grid;
};

// Draws the rule along the top edge of a group's first row.
class SeparatorDelegate : public QStyledItemDelegate {
public:
    SeparatorDelegate(const SettingGrid& grid, QObject* parent) : QStyledItemDelegate(parent), m_grid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const SettingGrid& m_grid;
};

} // namespace mk
