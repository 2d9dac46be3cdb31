#pragma once
// The picture box of a day-pattern chart: measures itself, asks the chart
// geometry for the layout and draws it with QPainter in twips.
#include "store/DayChart.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QPainter;

namespace mk {

// Band colour and short code of a step mode.
struct StepModeStyle {
    std::function<QColor(int)> colour;
    std::function<QString(int)> label;
};

class DayChartPicture : public QWidget {
    Q_OBJECT
public:
    explicit DayChartPicture(QWidget* parent = nullptr);

    void setSteps(std::vector<chart::DayStep> steps);
    const std::vector<chart::DayStep>& steps() const { return m_steps; }
    void setStyle(StepModeStyle style);

    // The measures of this picture as the geometry wants them.
    chart::Measures measures() const;
    // The line across the bar at a minute, in twips of this picture.
    RectData stepRect(int iMinute) const;
    // Twips to pixels of this picture.
    QPointF toPixels(double xTwips, double yTwips) const;

    // Draws the chart on any paint device of this picture's size.
    void render(QPainter& p) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<chart::DayStep> m_steps;
    StepModeStyle m_style;
};

// Sunken 3-D frame on a rectangle in twips; the painter is already in twips.
void gsbDrawFrame(QPainter& p, const QPalette& pal, const RectData& rect, qint32 px, qint32 py);

} // namespace mk
