/*
 * Paints the icon once for each size instead of scaling one picture; the shapes are given as
 * shares of the size.
 */
#include "guard/ui/GuardIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace mk {

namespace {

QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // Night-blue disc.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    // The half-pixel inset keeps the smoothed edge inside the picture: at 16 the disc runs from
    // 0.5 to 15.5.
    p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
    // Crescent: a yellow disc less an offset one.
    QPainterPath moon;
    moon.addEllipse(QRectF(s * 0.22, s * 0.18, s * 0.56, s * 0.56));
    QPainterPath bite;
    bite.addEllipse(QRectF(s * 0.38, s * 0.10, s * 0.52, s * 0.52));
    p.setBrush(QColor(255, 255, 0));
    p.drawPath(moon.subtracted(bite));
    // Red bar across.
    QPen bar(QColor(255, 0, 0), qMax(2.0, s / 8));
    // The bar is an eighth of the size but at least 2 wide: 2 at 16, 4 at 32.
    bar.setCapStyle(Qt::RoundCap);
    p.setPen(bar);
    p.drawLine(QPointF(s * 0.2, s * 0.8), QPointF(s * 0.8, s * 0.2));
    return pixmap;
}

} // namespace

QIcon guardIcon()
{
    QIcon icon;
    icon.addPixmap(drawIcon(16));
    icon.addPixmap(drawIcon(32));
    return icon;
}

} // namespace mk
