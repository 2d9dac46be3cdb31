#pragma once
// The day-pattern editor's chart picture: the drawn day (DayChartPicture)
// plus the hatched selection rectangle, reporting mouse actions in twips.
#include "store/ui/DayChartPicture.h"

#include <optional>

namespace mk {

class TimeChart : public DayChartPicture {
    Q_OBJECT
public:
    explicit TimeChart(QWidget* parent = nullptr);

    // Shows the rectangle (twips of this picture) or hides it.
    void showTimeSet(const std::optional<RectData>& r);
    bool timeSetShown() const;
    QWidget* timeSetShape() const { return m_shape; }
    // Pixels of this picture to twips.
    QPointF toTwips(const QPointF& px) const;

signals:
    void pressed(Qt::MouseButton button, double x, double y);
    void moved(Qt::MouseButtons buttons, double x, double y);
    void released(Qt::MouseButton button, double x, double y);
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* ev) override;
    void mouseMoveEvent(QMouseEvent* ev) override;
    void mouseReleaseEvent(QMouseEvent* ev) override;
    void mouseDoubleClickEvent(QMouseEvent* ev) override;

private:
    QWidget* m_shape;
};

} // namespace mk
