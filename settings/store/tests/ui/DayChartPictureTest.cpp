/*
 * Renders the day chart into an image and compares pixels inside the bands with the colours given
 * by a test style. Positions come from the widget's own stepRect and toPixels, so the test needs
 * no layout numbers of its own.
 */
#include "store/ui/DayChartPicture.h"
#include "store/ui/PatternList.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "common/testing/TestApp.h"

#include <gtest/gtest.h>

namespace {

TEST(DayChartPicture, BandsArePaintedInTheirModeColours)
{
    mk::test::ensureApp();

    mk::DayChartPicture pic;
    pic.resize(600, 80);  // lying
    pic.setStyle({[](int mode) { return mode == 17 ? QColor(0xC0, 0xFF, 0xC0) : QColor(Qt::white); },
                  [](int mode) { return mode == 17 ? QStringLiteral("A1") : QStringLiteral("-"); }});
    // Mode 17 starts at minute 720, which is 12:00, so 18:00 lies in its band and 6:00 before it.
    pic.setSteps({{720, 17}});
    QImage img(pic.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        pic.render(p);
    }
    const RectData at18 = pic.stepRect(18 * 60);
    const QPointF pt = pic.toPixels(at18.Left, (at18.Top + at18.Bottom) / 2.0);
    EXPECT_EQ(img.pixelColor(pt.toPoint() + QPoint(0, 8)), QColor(0xC0, 0xFF, 0xC0));
    const RectData at6 = pic.stepRect(6 * 60);
    const QPointF pt6 = pic.toPixels(at6.Left, (at6.Top + at6.Bottom) / 2.0);
    EXPECT_EQ(img.pixelColor(pt6.toPoint() + QPoint(0, 8)), QColor(Qt::white));
    // The low byte is red: 0xC0E0FF gives FF, E0, C0.
    EXPECT_EQ(mk::vbColor(0xC0E0FF), QColor(0xFF, 0xE0, 0xC0));
}

} // namespace
