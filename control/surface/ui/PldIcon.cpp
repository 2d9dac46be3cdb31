/*
 * Paints a small picture with QPainter and returns it as an icon, so that no image file has to be
 * shipped or found at run time.
 */
#include "surface/ui/PldIcon.h"

#include <QPainter>
#include <QPixmap>

namespace mk {

QIcon pldIcon()
{
    QPixmap pixmap(32, 32);
    // A new pixmap has undefined content, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Card body with a cut corner.
    QPolygonF card({QPointF(6, 2), QPointF(22, 2), QPointF(26, 6), QPointF(26, 24), QPointF(6, 24)});
    p.setPen(QPen(QColor(0, 0, 64), 1));
    p.setBrush(QColor(0, 96, 192));
    p.drawPolygon(card);
    // Contacts.
    p.setBrush(QColor(255, 204, 0));
    // Contacts start at x = 9, 13, 17 and 21.
    for (int x = 9; x <= 21; x += 4)
        p.drawRect(QRectF(x, 4, 2, 6));
    // Plug below.
    p.setBrush(QColor(160, 160, 160));
    p.drawRect(QRectF(12, 24, 8, 6));
    return QIcon(pixmap);
}

} // namespace mk
