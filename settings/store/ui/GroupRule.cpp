/*
 * Each cell draws its own stretch of the rule after the normal item painting, so the item's
 * background cannot cover the line.
 */
#include "store/ui/GroupRule.h"

#include <QPainter>

namespace mk {

void GroupRuleDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(p, option, index);
    if (index.siblingAtColumn(0).data(kGroupRuleRole).toBool()) {
        p->save();
        p->setPen(QPen(Qt::black, 1));
        p->drawLine(option.rect.topLeft(), option.rect.topRight());
        p->restore();
    }
}

} // namespace mk
