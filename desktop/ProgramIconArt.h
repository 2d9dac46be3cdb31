#pragma once
// The program's icon, drawn at any size: a memory card and a telephone
// handset on a blue tile. The window icon and the icon theme's files (made
// at build time by make-icons) come from this one drawing.
#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace mk {

inline void drawProgramIcon(QPainter& p, double s)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    QLinearGradient tile(0, 0, 0, s);
    tile.setColorAt(0, QColor(0x4c, 0x78, 0xdc));
    tile.setColorAt(1, QColor(0x24, 0x44, 0x9c));
    p.setBrush(tile);
    const double m = s * 0.03;
    p.drawRoundedRect(QRectF(m, m, s - 2 * m, s - 2 * m), s * 0.18, s * 0.18);

    // The memory card, its corner cut, its contacts along the top.
    const double cx = s * 0.16, cy = s * 0.12, cw = s * 0.50, ch = s * 0.64, cut = s * 0.13;
    QPainterPath card;
    card.moveTo(cx, cy);
    card.lineTo(cx + cw - cut, cy);
    card.lineTo(cx + cw, cy + cut);
    card.lineTo(cx + cw, cy + ch);
    card.lineTo(cx, cy + ch);
    card.closeSubpath();
    p.setBrush(QColor(0xf4, 0xf6, 0xfa));
    p.drawPath(card);
    p.setBrush(QColor(0xe0, 0xa8, 0x20));
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(cx + s * 0.05 + i * s * 0.085, cy + s * 0.06, s * 0.05, s * 0.14));

    // The handset, lying over the card's lower right corner: two pads
    // joined by an arched handle, drawn along x and turned into place.
    p.translate(s * 0.64, s * 0.70);
    p.rotate(-40);
    QPainterPath handset;
    const double l = s * 0.25, bow = s * 0.13;
    handset.moveTo(-l, 0);
    handset.cubicTo(-l * 0.5, bow, l * 0.5, bow, l, 0);
    const QPen outline(QColor(0x1c, 0x30, 0x70), s * 0.15, Qt::SolidLine, Qt::RoundCap);
    const QPen handle(QColor(0xff, 0x84, 0x10), s * 0.10, Qt::SolidLine, Qt::RoundCap);
    for (const QPen& pen : {outline, handle}) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(handset);
        p.setPen(QPen(pen.color(), pen.widthF() - s * 0.10));
        p.setBrush(pen.color());
        for (double x : {-l, l})
            p.drawRoundedRect(QRectF(x - s * 0.11, -s * 0.10, s * 0.22, s * 0.13), s * 0.05, s * 0.05);
    }
    p.restore();
}

} // namespace mk
