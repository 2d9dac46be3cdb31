/*
 * Lays a hatched child widget over the drawn day to show the chosen time range, and turns mouse
 * events into signals. Rectangles come in as twips and go through toPixels; mouse positions go the
 * other way through toTwips, so listeners deal in twips alone.
 */
#include "schedule/ui/TimeChart.h"

#include <QMouseEvent>
#include <QPainter>

namespace mk {
namespace {

// Hatched with downward diagonals in the window-text colour.
class TimeSetShape : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor c = palette().color(QPalette::WindowText);
        p.fillRect(rect(), QBrush(c, Qt::FDiagPattern));
        p.setPen(c);
        // drawRect reaches one pixel past the given width and height, so without the -1 the right
        // and bottom edges would be clipped.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

TimeChart::TimeChart(QWidget* parent)
    : DayChartPicture(parent)
    , m_shape(new TimeSetShape(this))
{
    m_shape->setObjectName(QStringLiteral("shpTimeSet"));
    // Lets a press or drag that starts on the rectangle reach the chart beneath.
    m_shape->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_shape->hide();
    // Without tracking, Qt sends moves only while a button is held.
    setMouseTracking(true);
}

void TimeChart::showTimeSet(const std::optional<RectData>& r)
{
    if (!r) {
        m_shape->hide();
        return;
    }
    const QPointF tl = toPixels(r->Left, r->Top);
    const QPointF br = toPixels(r->Right, r->Bottom);
    // Rounds outwards to whole pixels, so a partly covered pixel is included.
    m_shape->setGeometry(QRectF(tl, br).toAlignedRect());
    m_shape->show();
}

// Asks for the shape's own state; isVisible() would also be false while the chart's window is
// hidden.
bool TimeChart::timeSetShown() const { return !m_shape->isHidden(); }

QPointF TimeChart::toTwips(const QPointF& px) const
{
    const chart::Measures m = measures();
    return {px.x() * m.pxExact, px.y() * m.pyExact};
}

void TimeChart::mousePressEvent(QMouseEvent* ev)
{
    const QPointF t = toTwips(ev->position());
    emit pressed(ev->button(), t.x(), t.y());
}

void TimeChart::mouseMoveEvent(QMouseEvent* ev)
{
    const QPointF t = toTwips(ev->position());
    // In a move event button() is empty; buttons() tells what is held.
    emit moved(ev->buttons(), t.x(), t.y());
}

void TimeChart::mouseReleaseEvent(QMouseEvent* ev)
{
    const QPointF t = toTwips(ev->position());
    emit released(ev->button(), t.x(), t.y());
}

// The second press of a double-click is not a press.
void TimeChart::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(); }

} // namespace mk
