#pragma once
// Lists whose rows fall into groups (the message list, the card screen's
// message and settings grids) draw a black rule along the top of each
// group's first row. The row says so by kGroupRuleRole on its first column.
#include <QStyledItemDelegate>

namespace mk {

inline constexpr int kGroupRuleRole = Qt::UserRole + 1;

class GroupRuleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace mk
