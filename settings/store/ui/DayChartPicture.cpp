/*
 * Draws a day's step modes as coloured bands with labels, a sunken frame and time ticks. Layout is
 * worked out in twips (1440 to the inch) from the widget's current size, font and resolution, and
 * the painter is scaled so that those numbers can be drawn directly. Painting, stepRect and
 * toPixels take the same measures, so positions asked for from outside match what is drawn. Steps
 * and style can change at any time; each change only asks for a repaint.
 */
#include "store/ui/DayChartPicture.h"

#include "store/Vocabulary.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

namespace mk {

DayChartPicture::DayChartPicture(QWidget* parent)
    : QWidget(parent)
{
    // render paints no background of its own, so on screen the white comes from this automatic
    // fill.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    m_style.colour = [](int mode) {
        // Red is in the low byte: 0xC0E0FF becomes red FF, green E0, blue C0.
        const std::int32_t bgr = gfnlGetStepModeColor(mode);
        return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    };
    m_style.label = [](int mode) { return gfnsGetStepModeName(mode, false); };
}

void DayChartPicture::setSteps(std::vector<chart::DayStep> steps)
{
    m_steps = std::move(steps);
    update();
}

void DayChartPicture::setStyle(StepModeStyle style)
{
    m_style = std::move(style);
    update();
}

// Worked out afresh on each call, so a resize or font change needs no cached value cleared. At 96
// dpi a pixel is 1440 / 96 = 15 twips, and a width of 600 pixels is 9000.
chart::Measures DayChartPicture::measures() const
{
    chart::Measures m;
    m.pxExact = 1440.0 / logicalDpiX();
    m.pyExact = 1440.0 / logicalDpiY();
    m.scaleWidth = width() * m.pxExact;
    m.scaleHeight = height() * m.pyExact;
    const QFontMetricsF fm(font());
    m.textHeight = fm.height() * m.pyExact;
    m.timeWidth = fm.horizontalAdvance(QStringLiteral("00:00")) * m.pxExact;
    m.dashWidth = fm.horizontalAdvance(QStringLiteral("--")) * m.pxExact;
    m.dashHeight = fm.height() * m.pyExact;
    return m;
}

RectData DayChartPicture::stepRect(int iMinute) const { return chart::stepRect(measures(), iMinute); }

QPointF DayChartPicture::toPixels(double xTwips, double yTwips) const
{
    const chart::Measures m = measures();
    return {xTwips / m.pxExact, yTwips / m.pyExact};
}

void DayChartPicture::render(QPainter& p) const
{
    const chart::Measures m = measures();
    const chart::Layout lay = chart::layoutDayChart(m, m_steps);
    const qint32 px = chart::roundTwips(m.pxExact);
    const qint32 py = chart::roundTwips(m.pyExact);

    p.save();
    p.scale(1 / m.pxExact, 1 / m.pyExact);
    // At 15 twips a pixel, a 10 point font is set to 150 and the scale brings it back to 10. Qt
    // reports a point size of -1 for a font sized in pixels, hence the two branches.
    QFont f = font();
    // Text sizes stay in points; the painter's scale must not shrink them.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * m.pxExact);
    else
        f.setPixelSize(qRound(f.pixelSize() * m.pxExact));
    p.setFont(f);
    const QFontMetricsF fm(f);
    QPen black(Qt::black);
    // A cosmetic pen keeps its width in pixels; otherwise the scale would shrink the line to a
    // fraction of one.
    black.setCosmetic(true);

    for (const chart::Segment& s : lay.segments) {
        const QRectF box(QPointF(s.box.Left, s.box.Top), QPointF(s.box.Right, s.box.Bottom));
        // normalized() swaps corners that would give a negative width or height.
        p.fillRect(box.normalized(), m_style.colour(s.stepMode));
        p.setPen(black);
        p.drawLine(QLineF(s.edge.x1, s.edge.y1, s.edge.x2, s.edge.y2));
        // drawText wants the baseline, while labelY is the top of the text, so the ascent is
        // added.
        if (s.showLabel)
            p.drawText(QPointF(s.labelX, s.labelY + fm.ascent()), m_style.label(s.stepMode));
    }
    // Drawn after the bands so that they do not cover it.
    gsbDrawFrame(p, palette(), lay.frame, px, py);
    // gsbDrawFrame leaves its own pen set, so black must be chosen again for the ticks.
    p.setPen(black);
    for (const chart::Tick& t : lay.ticks) {
        p.drawLine(QLineF(t.line.x1, t.line.y1, t.line.x2, t.line.y2));
        if (t.labelled)
            p.drawText(QPointF(t.textX, t.textY + fm.ascent()), t.text);
    }
    p.restore();
}

void DayChartPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    render(p);
}

// Draws the strokes in the order sunkenFrame gives them, with px and py as the size of a pixel in
// the units of rect. The painter's pen and brush are not restored; the caller has to set its own
// again.
void gsbDrawFrame(QPainter& p, const QPalette& pal, const RectData& rect, qint32 px, qint32 py)
{
    for (const chart::FrameStroke& s : chart::sunkenFrame(rect, px, py)) {
        QColor c;
        switch (s.colour) {
        case chart::FrameColour::ButtonShadow: c = pal.color(QPalette::Mid); break;
        case chart::FrameColour::DarkShadow: c = pal.color(QPalette::Shadow); break;
        case chart::FrameColour::Light: c = pal.color(QPalette::Midlight); break;
        case chart::FrameColour::Highlight: c = pal.color(QPalette::Light); break;
        }
        QPen pen(c);
        pen.setCosmetic(true);
        p.setPen(pen);
        switch (s.kind) {
        case chart::FrameStroke::Box:
            // Without a brush only the outline is drawn, and what lies inside the frame stays
            // visible.
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(QPointF(s.at.x1, s.at.y1), QPointF(s.at.x2, s.at.y2)));
            break;
        case chart::FrameStroke::Segment: p.drawLine(QLineF(s.at.x1, s.at.y1, s.at.x2, s.at.y2)); break;
        case chart::FrameStroke::Point: p.drawPoint(QPointF(s.at.x1, s.at.y1)); break;
        }
    }
}

} // namespace mk
