#pragma once
// The five call-flow charts of the flow-chart screen, without widgets: where
// each box stands and what it reads at design, the route pictures as
// geometry, and the view value that the drawing computes from the working
// database. The screen only applies a FlowView to its widgets.
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <vector>

namespace mk::flow {

inline constexpr int kCharts = 5;

// Colours (0x00BBGGRR); kButtonFace stands for the system button colour.
inline constexpr std::int32_t kLightGreen = 0x80FF80;
inline constexpr std::int32_t kLightOrange = 0x80C0FF;
inline constexpr std::int32_t kLightBlue = 0xFF8080;
inline constexpr std::int32_t kWhite = 0xFFFFFF;
inline constexpr std::int32_t kButtonFace = static_cast<std::int32_t>(0x8000000Fu);
inline constexpr std::int32_t kChartBack = 0xE0E0E0;

// Chart sizes in twips.
int chartWidth(int chart);
inline constexpr int kChartHeight = 9735;

// One box of a chart: a button of a control array, placed in twips.
struct BoxSpec {
    int chart;
    QString array;   // "cmdSetting", "cmdMessageA", ...
    int index;
    QRect place;     // twips, within the chart
    QString caption; // design caption
    std::int32_t colour;
};
const std::vector<BoxSpec>& boxes();
// "cmdSetting_101": the objectName of a control-array element.
QString boxName(const QString& array, int index);

// Route pictures. A picture is drawn from its geometry in one style; the
// variants of one switchable route share their geometry and differ only in
// the style, except the bold end road of the all-answer-only tree.
enum class RouteStyle {
    Road,      // main paths bold green, the others thin black
    Solid,     // thin black
    Dotted,    // thin black dashes; end circles and notes grey
    BoldGreen, // every path bold green
};
struct RoutePath {
    std::vector<QPoint> points;
    bool main = false;               // part of the green road
    bool arrow = true;               // arrow head at the last point
    std::vector<int> hops = {};      // y of crossings a vertical segment bridges
};
struct RouteEnd {
    QPoint centre;
    QString label;   // "通話", "切断", "開放"
};
struct RouteRemark {
    QRect rect;
    QString text;
    std::int32_t colour;
};
struct RouteGeometry {
    std::vector<RoutePath> paths;
    std::vector<RouteEnd> ends;
    std::vector<RouteRemark> remarks;
};
struct RouteSpec {
    int chart;
    QString name;    // "imgMsgRepA"
    int variant;     // control-array index; 0 for a fixed picture
    QPoint place;    // twips, top left of the picture
    RouteStyle style;
    const RouteGeometry* geometry;
};
const std::vector<RouteSpec>& routes();
inline constexpr int kEndRadius = 210;

// The hint labels drawn on the charts.
struct LabelSpec {
    int chart;
    QString name;
    QRect place;
    QString text;
    std::int32_t colour;
};
const std::vector<LabelSpec>& labels();

// What one box shows.
struct BoxView {
    QString caption;
    QString hint;
    std::int32_t colour = 0;
    QPoint place;  // twips
    bool enabled = true;
    bool visible = true;
};

// Everything the drawing decides. Routes map a picture name to the set of
// its variants shown (bit v = variant v; fixed pictures have bit 0).
struct FlowView {
    QMap<QString, BoxView> boxes;
    QMap<QString, unsigned> routes;
    bool lblWaitHintA = false;
    bool lblWaitHintB = false;
    int chkAnsOnly = 0;
    int chkTwoStep = 0;

    bool shows(const QString& route, int variant = 0) const { return (routes.value(route) >> variant) & 1u; }
    const BoxView& box(const QString& array, int index) const;
};

// A box that a shown route runs through while the drawing hides it (the
// transfer messages of the all-answer-only tree). The route's picture draws
// it as a station of its own, in the route's style, so that no line of the
// picture ends in empty space.
struct RouteStation {
    QRect place;  // twips, within the chart
    QString caption;  // the design caption
    RouteStyle style;
};
std::vector<RouteStation> routeStations(int chart, const FlowView& v);

// The design look plus the fixed colours, captions and hints of the set-up,
// with the setting hints from the catalogue of sMasterPath. The installation-
// test setting boxes are enabled only with fService; the two extra ones are
// visible only with fDebug.
FlowView initialView(const QString& sMasterPath, bool fService, bool fDebug);

// No line can transfer: the answer line has no forwarding service and no
// transfer line is connected.
bool noLineCanTransfer();

// Brings v up to date with gdbData for answer mode iMode (1-5 one chart, any
// other value every chart). When the tree is drawn while no line can
// transfer and setting 131 is off, 131 is stored on first (marking the data
// changed) and the settings reloaded.
void drawFlow(FlowView& v, int iMode);

// What a click on a box or step opens.
struct Target {
    QString form;      // empty: nothing
    QVariantList args;
    bool needsTransferLine = false;  // refused with message 107 when no line can transfer
};
// chart is the shown chart (it decides the setting type of cmdSetting).
Target navigationOf(const QString& array, int index, int chart);

// Screen texts by chart.
struct ChartTexts {
    QString captionPrefix;  // "4-1."
    QString caption;        // "選択転送"
    QString option;         // caption of the chart's option button
    int helpTopic;
};
ChartTexts chartTexts(int chart);

} // namespace mk::flow
