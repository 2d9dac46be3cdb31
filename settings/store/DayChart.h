#pragma once
// Geometry of the 24-hour day-pattern chart, in twips, free of any display:
// the chart widget measures its picture, asks for the layout and draws it.
#include <QString>

#include <vector>

// A rectangle in twips.
struct RectData {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;
    bool operator==(const RectData&) const = default;
};

namespace mk::chart {

// What the picture tells at each drawing, in twips.
struct Measures {
    double pxExact = 15;      // twips per pixel, horizontal (unrounded)
    double pyExact = 15;      // twips per pixel, vertical (unrounded)
    double scaleWidth = 0;    // picture's inner width
    double scaleHeight = 0;   // picture's inner height
    double textHeight = 0;    // height of "0"
    double timeWidth = 0;     // width of "00:00"
    double dashWidth = 0;     // width of "--"
    double dashHeight = 0;    // height of "-"
};

// A change point: from this minute (0-1440) the step mode holds.
struct DayStep {
    int minute = 0;
    int stepMode = 0;
};

struct Line {
    qint32 x1, y1, x2, y2;
    bool operator==(const Line&) const = default;
};

struct Segment {
    int fromMinute = 0;
    int toMinute = 0;
    int stepMode = 0;        // colour and label come from the step mode
    RectData box;            // filled band
    Line edge;               // black line on the band's leading edge
    bool showLabel = true;
    qint32 labelX = 0;       // top-left of the label text
    qint32 labelY = 0;
};

struct Tick {
    Line line;
    bool labelled = false;   // even hours carry "hh:00"
    QString text;
    double textX = 0;        // lying labels keep an unrounded x
    qint32 textY = 0;
};

struct Layout {
    bool upright = false;    // time runs downwards
    double W = 0, H = 0;     // usable width and height
    double u = 0;            // twips per minute
    std::vector<Segment> segments;
    RectData frame;          // sunken frame around the bar
    std::vector<Tick> ticks; // hours 0-24
};

// Whole twips, halves to even.
qint32 roundTwips(double v);

// The chart of one day pattern. Steps must be in time order.
Layout layoutDayChart(const Measures& m, const std::vector<DayStep>& steps);

// The line across the bar at a minute (the day-pattern editor's marker).
RectData stepRect(const Measures& m, int iMinute);

// The sunken frame on a rectangle, in drawing order.
enum class FrameColour { ButtonShadow, DarkShadow, Light, Highlight };
struct FrameStroke {
    enum Kind { Box, Segment, Point } kind;
    FrameColour colour;
    Line at;
};
std::vector<FrameStroke> sunkenFrame(const RectData& r, qint32 px, qint32 py);

} // namespace mk::chart
