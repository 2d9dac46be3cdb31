/*
 * Paints the card screen's pictures in code and hands out shared copies, so no image files are
 * needed. Each public function passes a key and a drawing function to the store, which draws only
 * when the key is new. The key must carry every argument that changes the drawing, or two variants
 * would show the same picture. QPixmap needs the application object, so no picture may be asked
 * for before that exists.
 */
#include "card/ui/CardPictures.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace mk::card {
namespace {

QPixmap canvas(int w, int h)
{
    QPixmap pm(w, h);
    // A new pixmap has undefined content until it is filled.
    pm.fill(Qt::transparent);
    return pm;
}

// The pictures are drawn once per program run and shared: every opening of
// the card screen and every change of action shows them again, and a label
// given the same pixmap has nothing to redo. They are kept here, not in the
// pixmap cache, which lets its oldest drawings go once it is full; they go with
// the application, as no pixmap may outlive it.
template <class Draw>
QPixmap cached(const QString& key, Draw draw)
{
    // The table belongs to the template instance: the three plain drawing functions have one type
    // and share a table, while each lambda type gets its own, with its own clearing routine.
    static QHash<QString, QPixmap> pictures;
    // A static initialiser runs once, so the clearing routine is registered on the first call
    // only.
    static const bool released = [] {
        qAddPostRoutine([] { pictures.clear(); });
        return true;
    }();
    Q_UNUSED(released);
    auto it = pictures.constFind(key);
    if (it == pictures.constEnd())
        it = pictures.insert(key, draw());
    // The copy shares its pixels with the stored pixmap, so returning it by value is cheap.
    return *it;
}

QPixmap drawCard()
{
    QPixmap pm = canvas(48, 60);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The outline runs clockwise and cuts the top right corner, from (34, 2) to (46, 14). The
    // inset of 2 keeps the wide pen inside the canvas.
    path.moveTo(2, 2);
    path.lineTo(34, 2);
    path.lineTo(46, 14);
    path.lineTo(46, 58);
    path.lineTo(2, 58);
    path.closeSubpath();
    p.setPen(QPen(QColor(40, 40, 90), 2));
    p.setBrush(QColor(70, 110, 190));
    p.drawPath(path);
    p.setBrush(QColor(230, 190, 60));
    p.setPen(Qt::NoPen);
    // Four contacts 5 wide at x 10, 18, 26 and 34, with gaps of 3.
    for (int i = 0; i < 4; ++i)
        p.drawRect(10 + i * 8, 44, 5, 10);
    // Text is drawn with the pen, which was switched off for the contacts.
    p.setPen(Qt::white);
    QFont f = p.font();
    // A size in pixels keeps the text fitting the fixed canvas whatever the screen's resolution.
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(2, 14, 44, 20), Qt::AlignCenter, QStringLiteral("CARD"));
    return pm;
}

QPixmap drawComputer()
{
    QPixmap pm = canvas(60, 56);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(200, 200, 200));
    p.drawRoundedRect(4, 2, 52, 38, 3, 3);
    p.setBrush(QColor(40, 90, 160));
    p.drawRect(9, 7, 42, 28);
    p.setBrush(QColor(170, 170, 170));
    // The stand starts at y 40, where the case ends (2 + 38), and the foot at 46, where the stand
    // ends.
    p.drawRect(24, 40, 12, 6);
    p.drawRoundedRect(12, 46, 36, 8, 2, 2);
    return pm;
}

QPixmap drawTrash()
{
    QPixmap pm = canvas(48, 56);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(190, 190, 190));
    p.drawRect(6, 10, 36, 6);
    p.drawRect(18, 4, 12, 6);
    // The bin narrows from 30 wide at the top to 22 at the bottom.
    p.drawPolygon(QPolygon({QPoint(9, 17), QPoint(39, 17), QPoint(35, 54), QPoint(13, 54)}));
    for (int x : {17, 24, 31})
        p.drawLine(x, 22, x, 49);
    return pm;
}

QPixmap drawArrow(Arrow arrow)
{
    QPixmap pm = canvas(64, 36);
    // None still gives a full-sized transparent picture.
    if (arrow == Arrow::None)
        return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = arrow == Arrow::Erase ? QColor(200, 40, 40) : QColor(20, 140, 60);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The card stands on the left of the arrow, the computer or the waste
    // bin on its right.
    auto right = [&p](int y) {
        // For y 18, the middle of the canvas, the shaft covers y 13 to 23 and x 4 to 44. The head
        // starts at x 42, so the two overlap and leave no seam.
        p.drawRect(4, y - 5, 40, 10);
        p.drawPolygon(QPolygon({QPoint(42, y - 13), QPoint(60, y), QPoint(42, y + 13)}));
    };
    auto left = [&p](int y) {
        p.drawRect(20, y - 5, 40, 10);
        p.drawPolygon(QPolygon({QPoint(22, y - 13), QPoint(4, y), QPoint(22, y + 13)}));
    };
    switch (arrow) {
    case Arrow::ToCard: left(18); break;
    case Arrow::ToComputer: right(18); break;
    case Arrow::Erase: right(18); break;
    case Arrow::CardToCard:
        // One shaft with a head at each end, the tips at x 62 and x 2.
        p.drawRect(4, 13, 56, 10);
        p.drawPolygon(QPolygon({QPoint(46, 5), QPoint(62, 18), QPoint(46, 31)}));
        p.drawPolygon(QPolygon({QPoint(18, 5), QPoint(2, 18), QPoint(18, 31)}));
        break;
    case Arrow::None: break;
    }
    return pm;
}

QPixmap drawDataIcon(DataKind kind, bool lit)
{
    // Both tables are indexed by the kind, so their order must follow DataKind from dkLine to
    // dkFirmware.
    static const char* const labels[] = {"回線", "登録", "スケ", "音声", "集計", "FW"};
    static const QColor colours[] = {QColor(0, 120, 200), QColor(0, 150, 80), QColor(200, 120, 0),
                                     QColor(170, 40, 160), QColor(200, 50, 50), QColor(90, 90, 90)};
    QPixmap pm = canvas(36, 36);
    // A kind outside the tables gets an empty icon instead of a read past their ends.
    if (kind < dkLine || kind > dkFirmware)
        return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(lit ? colours[kind].darker(140) : QColor(150, 150, 150), 1));
    p.setBrush(lit ? colours[kind] : QColor(215, 215, 215));
    p.drawRoundedRect(1, 1, 34, 34, 6, 6);
    p.setPen(lit ? Qt::white : QColor(150, 150, 150));
    QFont f = p.font();
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 36, 36), Qt::AlignCenter, QString::fromUtf8(labels[kind]));
    return pm;
}

} // namespace

QPixmap cardPicture() { return cached(QStringLiteral("mk-card-card"), drawCard); }
QPixmap computerPicture() { return cached(QStringLiteral("mk-card-computer"), drawComputer); }
QPixmap trashPicture() { return cached(QStringLiteral("mk-card-trash"), drawTrash); }

QPixmap arrowPicture(Arrow arrow)
{
    return cached(QStringLiteral("mk-card-arrow-%1").arg(int(arrow)), [arrow] { return drawArrow(arrow); });
}

QPixmap dataIcon(DataKind kind, bool lit)
{
    return cached(QStringLiteral("mk-card-data-%1-%2").arg(kind).arg(lit ? 1 : 0),
                  [kind, lit] { return drawDataIcon(kind, lit); });
}

} // namespace mk::card
