/*
 * Shows one of five set-up charts, with its numbered steps and a hint frame beside it, and opens
 * the editor behind a clicked box. drawFlow computes a FlowView, applyView copies it onto the
 * buttons, and the chart widgets paint its routes straight from the same m_view. Places are kept
 * in twips and turned into pixels at the last moment. Charts start out empty: optAnsMode_Click has
 * ensureChart make the boxes on the first visit and then applies the view to them. formLoad has to
 * run before msbShowForm, and msbBackForm recomputes the chart when an editor closes.
 */
#include "shell/ui/frmShowFlow.h"

#include "store/Database.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "store/MsgBox.h"
#include "store/SetData.h"
#include "store/SettingData.h"
#include "store/SettingState.h"
#include "store/UiPort.h"
#include "shell/ui/frmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>

#include <cmath>

namespace mk {
namespace {

using namespace flow;

constexpr int kTwips = 15;  // twips per pixel
// Adds half a pixel before dividing, so positive twips round to the nearest pixel: 3495 gives 3502
// / 15 = 233, and 120 gives 8.
int px(int twips) { return (twips + kTwips / 2) / kTwips; }
// Position and size are rounded apart from each other, so boxes of equal twip size get equal pixel
// size wherever they stand; a right edge can differ by a pixel from the rounded twip edge.
QRect pxRect(const QRect& t) { return {px(t.left()), px(t.top()), px(t.width()), px(t.height())}; }

// Places in twips.
constexpr int kPanelWidth = 3495;
constexpr int kPanelTop = 120;
constexpr int kButtonWidth = 1095, kButtonHeight = 615, kButtonTop = 9000;
constexpr int kStripWidth = 1440;
constexpr int kStepLeft = 360, kStepWidth = 2775, kStepHeight = 615;
constexpr int kHintHeight = 1695;
constexpr int kWarningHeight = 360;

const QString kHintIdle = QStringLiteral("マウスがある項目の説明を表示します。");

// Colours hold red in the lowest byte, so 0x0000FF is pure red. kButtonFace is no colour of its
// own but a marker for the palette's present button colour, and must be tested before the bytes
// are split.
QColor colourOf(std::int32_t bgr)
{
    if (bgr == kButtonFace)
        return QApplication::palette().color(QPalette::Button);
    return {bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF};
}

// The step buttons of each panel from the top: objectName, caption, colour.
struct Step {
    const char* name;
    const char* caption;
    std::int32_t colour;
};
// Chart 1 begins at step 2 because its first step is the group of two check boxes that buildPanels
// puts above the buttons. The table is built once on first use; chart must lie in 0 to kCharts -
// 1, as the index is not checked.
const std::vector<Step>& stepsOf(int chart)
{
    static const std::array<std::vector<Step>, kCharts> steps = {{
        {{"cmdAnsTrans_0", "手順１．基本設定", kLightGreen},
         {"cmdSettingA_0", "手順２．応答・転送設定", kLightOrange},
         {"cmdMessageA_0", "手順３．共通メッセージの設定", kLightBlue}},
        {{"cmdAnsTree_0", "手順２．基本設定", kLightGreen},
         {"cmdSettingB_0", "手順３．応答・転送設定", kLightOrange},
         {"cmdMessageB_0", "手順４．共通メッセージの設定", kLightBlue}},
        {{"cmdTransOnly_0", "手順１．転送先の設定", kLightGreen},
         {"cmdMessageC_0", "手順２．メッセージの設定", kLightBlue}},
        {{"cmdAnsOnly_0", "手順１．メッセージ内容", kLightGreen},
         {"cmdSettingD_0", "手順２．応答設定", kLightOrange},
         {"cmdMessageD_0", "手順３．共通メッセージの設定", kLightBlue}},
        {{"cmdSetLine_0", "手順１．回線設定", kLightOrange},
         {"cmdOperation_0", "手順２．転送先の設定（試験用）", kLightGreen},
         {"cmdCard", "手順３．カードに書き込み（試験用）", kWhite}},
    }};
    return steps[static_cast<size_t>(chart)];
}

const char* const kPanelCaptions[kCharts] = {"設定手順（応答後転送）", "設定手順（ツリー応答）", "設定手順（無条件転送）",
                                              "設定手順（応答専用）", "設定手順（工事試験）"};

// Splits "cmdSetting_101" into its array and index; "cmdCard" has index 0.
std::pair<QString, int> splitName(const QString& name)
{
    // The last underscore counts, so an array name may hold underscores itself. A tail that is not
    // a number gives index 0.
    const int at = name.lastIndexOf(QLatin1Char('_'));
    if (at < 0)
        return {name, 0};
    return {name.left(at), name.mid(at + 1).toInt()};
}

// Fills a triangle with its tip at `to`, 110 twips long and 110 wide, pointing away from `from`.
// For (0,0) to (0,1000) the direction is (0,1), the base centre (0,890) and the corners (-55,890)
// and (55,890).
void drawArrowHead(QPainter& p, QPointF from, QPointF to, const QColor& c)
{
    const double len = 110, half = 55;
    QPointF d = to - from;
    const double n = std::hypot(d.x(), d.y());
    // Two equal points have no direction, and dividing by their distance would give no usable
    // corners.
    if (n <= 0)
        return;
    d /= n;
    const QPointF side(-d.y(), d.x());
    const QPointF base = to - d * len;
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(base + side * half);
    head.lineTo(base - side * half);
    head.closeSubpath();
    p.fillPath(head, c);
}

// One polyline; vertical segments hop over the crossings listed.
void drawPath(QPainter& p, const RoutePath& path)
{
    const auto& pts = path.points;
    constexpr int hop = 70;
    for (size_t i = 1; i < pts.size(); ++i) {
        QPointF a = pts[i - 1];
        const QPointF b = pts[i];
        if (a.x() == b.x()) {
            // `a` moves on past each hop drawn, so the hops have to be listed in the direction of
            // travel; one lying behind `a` is skipped. Going down from 0 to 1000 with a crossing
            // at 500, the line runs to 430, an arc leads to 570 and the rest goes on to 1000.
            for (int y : path.hops) {
                const double lo = std::min(a.y(), b.y()), hi = std::max(a.y(), b.y());
                // An arc needs 70 twips free on both sides. A crossing too near a corner, or 140
                // twips or less beyond the previous hop, is therefore crossed by the straight
                // line.
                if (y - hop <= lo || y + hop >= hi)
                    continue;
                const double dir = b.y() > a.y() ? 1 : -1;
                const QPointF h1(a.x(), y - dir * hop), h2(a.x(), y + dir * hop);
                p.drawLine(a, h1);
                QPainterPath arc;
                arc.moveTo(h1);
                // Qt counts angles anticlockwise from three o'clock. Going down starts at the top
                // and sweeps clockwise, going up starts at the bottom and sweeps anticlockwise, so
                // both arcs bulge to the right.
                arc.arcTo(QRectF(a.x() - hop, y - hop, 2 * hop, 2 * hop), dir > 0 ? 90 : 270, dir > 0 ? -180 : 180);
                p.drawPath(arc);
                a = h2;
            }
        }
        p.drawLine(a, b);
    }
}

} // namespace

// Works wholly in twips, pen widths and font size included, so the painter's scale alone decides
// the size on screen. Each route draws its lines first, then its end circles, whose white filling
// covers the line ends beneath them, and then its remarks.
void paintFlowRoutes(QPainter& p, int chart, const FlowView& v)
{
    const QColor green(0, 160, 0), black(Qt::black), grey(150, 150, 150);
    QFont font = p.font();
    font.setFamily(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12 * kTwips);
    p.setFont(font);
    p.setRenderHint(QPainter::Antialiasing);
    for (const RouteSpec& r : routes()) {
        if (r.chart != chart || !v.shows(r.name, r.variant))
            continue;
        const bool dotted = r.style == RouteStyle::Dotted;
        for (const RoutePath& path : r.geometry->paths) {
            const bool bold = r.style == RouteStyle::BoldGreen || (r.style == RouteStyle::Road && path.main);
            const QColor c = bold ? green : black;
            QPen pen(c, bold ? 3 * kTwips : kTwips);
            // Dash lengths count in pen widths: with a pen of 15 twips this gives dashes of 60 and
            // gaps of 45.
            if (dotted)
                pen.setDashPattern({4, 3});
            p.setPen(pen);
            // The end circles of the route before leave a white brush set; without this the hop
            // arcs would be filled.
            p.setBrush(Qt::NoBrush);
            drawPath(p, path);
            // The head takes its direction from the last segment alone. It is filled rather than
            // stroked, so it stays solid on a dotted route.
            if (path.arrow && path.points.size() >= 2)
                drawArrowHead(p, path.points[path.points.size() - 2], path.points.back(), c);
        }
        for (const RouteEnd& e : r.geometry->ends) {
            p.setPen(QPen(dotted ? grey : black, 2 * kTwips));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(e.centre), kEndRadius, kEndRadius);
            p.drawText(QRectF(e.centre.x() - kEndRadius, e.centre.y() - kEndRadius, 2 * kEndRadius, 2 * kEndRadius),
                       Qt::AlignCenter, e.label);
        }
        for (const RouteRemark& m : r.geometry->remarks) {
            p.setPen(dotted ? grey : colourOf(m.colour));
            p.drawText(m.rect, Qt::AlignLeft | Qt::AlignVCenter, m.text);
        }
    }
    // Boxes the routes run through that this chart hides: outlined in the
    // route's line, named in grey.
    for (const RouteStation& s : routeStations(chart, v)) {
        QPen pen(black, kTwips);
        if (s.style == RouteStyle::Dotted)
            pen.setDashPattern({4, 3});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(s.place);
        p.setPen(grey);
        p.drawText(s.place, Qt::AlignCenter, s.caption);
    }
}

namespace {

// One chart: grey background with the route pictures under the boxes.
class FlowPicture : public QWidget {
public:
    FlowPicture(int chart, const FlowView& view, QWidget* parent)
        : QWidget(parent)
        , m_chart(chart)
        , m_view(view)
    {
        setObjectName(QStringLiteral("picFlow_%1").arg(chart));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, colourOf(kChartBack));
        setPalette(pal);
        // Without tracking, moves arrive only while a button is held down, and hints over disabled
        // boxes would not appear.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // One unit becomes 1/15 pixel, so paintFlowRoutes can use the twip places unchanged.
        p.scale(1.0 / kTwips, 1.0 / kTwips);
        paintFlowRoutes(p, m_chart, m_view);
    }

private:
    int m_chart;
    const FlowView& m_view;
};

} // namespace

frmShowFlow::frmShowFlow(QWidget* parent)
    : FormBase(QStringLiteral("frmShowFlow"), parent)
{
    setCaption(QStringLiteral("4.動作フロー"));
    // Filled before buildPanels, whose calls to paintBox look colours up here. An entry is the hex
    // name without its "#", as it appears in the boxColour property.
    for (std::int32_t c : {kLightGreen, kLightOrange, kLightBlue, kWhite, kButtonFace})
        m_boxColours << colourOf(c).name().mid(1);
    // The boxes of a chart are made, and its boxes and panel styled, when
    // it is first shown: most visits show one chart of the five.
    buildCharts();
    buildPanels();
    buildSide();
}

frmShowFlow::~frmShowFlow() = default;

// Makes a button and enters it in m_buttons under its objectName, which has to be unique: a second
// button of the same name would replace the first in the map. The name is also what the click
// handler and the hint lookup work from.
QPushButton* frmShowFlow::makeButton(QWidget* parent, const QString& name, const QString& caption, const QRect& twips)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(pxRect(twips));
    b->setMouseTracking(true);
    b->installEventFilter(this);
    b->setFocusPolicy(Qt::TabFocus);
    connect(b, &QPushButton::clicked, this, [this, name] { box_Click(name); });
    m_buttons.insert(name, b);
    return b;
}

namespace {

// The boxes' look, one sheet per container: a box takes its colour and text
// size by property. A sheet of its own on each of some sixty boxes made the
// chart screen slow to open.
QString boxSheet(const QStringList& colours)
{
    QString s = QStringLiteral("QPushButton[flowBox=\"true\"] { border: 1px solid #505050; padding: 0px; color: black; }"
                               "QPushButton[flowBox=\"true\"]:disabled { color: #404040; }"
                               "QPushButton[flowBox=\"true\"]:focus { border: 2px solid black; }");
    // These sizes must cover the range paintBox chooses from; a boxSize without a rule would leave
    // the text at its default size.
    for (int size = 8; size <= 12; ++size)
        s += QStringLiteral("QPushButton[boxSize=\"%1\"] { font-size: %1px; }").arg(size);
    for (const QString& c : colours)
        s += QStringLiteral("QPushButton[boxColour=\"%1\"] { background-color: #%1; }").arg(c);
    return s;
}

} // namespace

void frmShowFlow::setBoxSheets()
{
    const QString sheet = boxSheet(m_boxColours);
    for (int i = 0; i < kCharts; ++i)
        setBoxSheet(i, sheet);
}

void frmShowFlow::setBoxSheet(int chart, const QString& sheet)
{
    // A chart and its panel take their sheet when first shown: restyling
    // the boxes of charts nobody looks at made the screen slow to open.
    if (!m_built[static_cast<size_t>(chart)])
        return;
    for (QWidget* w : {picFlow[static_cast<size_t>(chart)], static_cast<QWidget*>(fraBase[static_cast<size_t>(chart)])})
        if (w && w->styleSheet() != sheet)
            w->setStyleSheet(sheet);
}

// Gives a box its look through three properties which the container's sheet matches. It measures
// the present text and width, so both must be set before the call.
void frmShowFlow::paintBox(QPushButton* b, std::int32_t colour)
{
    // Long captions (raw values in debug mode) shrink to stay inside the box.
    int size = 12;
    QFont font = b->font();
    for (;; --size) {
        font.setPixelSize(size);
        int widest = 0;
        for (const QString& line : b->text().split(QLatin1Char('\n')))
            widest = std::max(widest, QFontMetrics(font).horizontalAdvance(line));
        // Leaves 6 pixels for border and margin: a step button of 2775 twips is 185 pixels wide,
        // so its widest line may take 179. At size 8 the search ends even if the text is still too
        // wide.
        if (widest <= b->width() - 6 || size <= 8)
            break;
    }
    const QString c = colourOf(colour).name().mid(1);
    // A colour met for the first time needs a rule before the property can have any effect, so the
    // sheets of the charts already built are renewed; the others receive the full list in
    // ensureChart.
    if (!m_boxColours.contains(c)) {
        m_boxColours << c;
        setBoxSheets();
    }
    // Nothing the sheet depends on has changed, so the costly polishing is spared; applyView comes
    // through here for every built box at each redraw.
    if (b->property("flowBox").toBool() && b->property("boxColour").toString() == c
        && b->property("boxSize").toInt() == size)
        return;
    b->setProperty("flowBox", true);
    b->setProperty("boxColour", c);
    b->setProperty("boxSize", size);
    // Property rules are matched when a widget is polished.
    if (b->testAttribute(Qt::WA_WState_Polished)) {
        b->style()->unpolish(b);
        b->style()->polish(b);
        b->update();
    }
}

void frmShowFlow::buildCharts()
{
    for (int i = 0; i < kCharts; ++i) {
        auto* pic = new FlowPicture(i, m_view, this);
        pic->setGeometry(0, 0, px(chartWidth(i)), px(kChartHeight));
        // A disabled button gets no mouse moves of its own; they arrive at the chart, where
        // eventFilter looks up the box under the pointer.
        pic->installEventFilter(this);
        pic->hide();
        picFlow[static_cast<size_t>(i)] = pic;
    }
}

bool frmShowFlow::ensureChart(int chart)
{
    if (m_built[static_cast<size_t>(chart)])
        return false;
    // Must be set before setBoxSheet, which passes over charts that are not built.
    m_built[static_cast<size_t>(chart)] = true;
    setBoxSheet(chart, boxSheet(m_boxColours));
    QWidget* pic = picFlow[static_cast<size_t>(chart)];
    // The boxes get only their fixed caption and place here. Colour, visibility and enabled state
    // come from applyView, so the caller has to run it when this method returns true.
    for (const BoxSpec& s : boxes())
        if (s.chart == chart)
            makeButton(pic, boxName(s.array, s.index), s.caption, s.place);
    for (const LabelSpec& l : labels()) {
        if (l.chart != chart)
            continue;
        auto* lbl = new QLabel(l.text, pic);
        lbl->setObjectName(l.name);
        lbl->setGeometry(pxRect(l.place));
        // Only labels higher than 400 twips, about 27 pixels, have room for a second line.
        lbl->setWordWrap(l.place.height() > 400);
        // Lets the pointer's moves through to the chart, so a label lying over a box does not hide
        // its hint.
        lbl->setAttribute(Qt::WA_TransparentForMouseEvents);
        lbl->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: 12px;")
                               .arg(l.colour ? colourOf(l.colour).name() : QStringLiteral("black")));
        m_labels.insert(l.name, lbl);
    }
    return true;
}

void frmShowFlow::buildPanels()
{
    for (int i = 0; i < kCharts; ++i) {
        auto* panel = new QGroupBox(QString::fromUtf8(kPanelCaptions[i]), this);
        panel->setObjectName(QStringLiteral("fraBase_%1").arg(i));
        panel->setTitle(QStringLiteral("設定手順"));
        panel->hide();
        fraBase[static_cast<size_t>(i)] = panel;

        const std::vector<Step>& steps = stepsOf(i);
        // Chart 1 leaves room for the check boxes: they end at 360 + 1095 = 1455, and the arrow
        // below fills the 345 twips up to 1800. The same 345 separate the buttons, which are 615
        // high and placed every 960.
        int top = i == 1 ? 1800 : 360;
        if (i == 1) {
            fraTree = new QGroupBox(QStringLiteral("手順１．動作設定"), panel);
            fraTree->setObjectName(QStringLiteral("fraTree"));
            fraTree->setGeometry(pxRect({kStepLeft, 360, kStepWidth, 1095}));
            chkTwoStep = new QCheckBox(QStringLiteral("２階層で使用する"), fraTree);
            chkTwoStep->setObjectName(QStringLiteral("chkTwoStep"));
            chkTwoStep->setGeometry(pxRect({240, 300, 2400, 300}));
            chkAnsOnly = new QCheckBox(QStringLiteral("すべて応答専用で使用する"), fraTree);
            chkAnsOnly->setObjectName(QStringLiteral("chkAnsOnly"));
            chkAnsOnly->setGeometry(pxRect({240, 660, 2450, 300}));
            // clicked is sent for the user's action and not for setChecked, so showing a stored
            // value does not store it again.
            connect(chkTwoStep, &QCheckBox::clicked, this, [this] { chkTwoStep_Click(); });
            connect(chkAnsOnly, &QCheckBox::clicked, this, [this] { chkAnsOnly_Click(); });
            auto* arrow = new QLabel(QStringLiteral("↓"), panel);
            arrow->setAlignment(Qt::AlignCenter);
            arrow->setGeometry(pxRect({kStepLeft, 360 + 1095, kStepWidth, 1800 - 360 - 1095}));
        }
        for (size_t k = 0; k < steps.size(); ++k) {
            const Step& s = steps[k];
            QPushButton* b = makeButton(panel, QString::fromLatin1(s.name), QString::fromUtf8(s.caption),
                                        {kStepLeft, top, kStepWidth, kStepHeight});
            // A long step wraps after its number, as the button is two lines high.
            QFont font = b->font();
            font.setPixelSize(12);
            // Must come before paintBox, which measures line by line: once broken, the caption may
            // keep a larger text size.
            if (QFontMetrics(font).horizontalAdvance(b->text()) > b->width() - 6)
                b->setText(b->text().replace(QStringLiteral("．"), QStringLiteral("．\n")));
            paintBox(b, s.colour);
            if (k + 1 < steps.size()) {
                auto* arrow = new QLabel(QStringLiteral("↓"), panel);
                arrow->setObjectName(QStringLiteral("lblArrow_%1_%2").arg(i).arg(k));
                arrow->setAlignment(Qt::AlignCenter);
                arrow->setGeometry(pxRect({kStepLeft, top + kStepHeight, kStepWidth, 960 - kStepHeight}));
                // The transfer-only chart has one step; its second is never shown.
                arrow->setVisible(i != 2);
            }
            top += 960;
        }
        // Top of the first button, the buttons with their gaps, and 240 below: 360 + 2 * 960 + 615
        // + 240 = 3135, and with a top of 1800 it is 4575. Chart 2 counts a single button.
        const int height = i == 1 ? 4575 : i == 2 ? 360 + kStepHeight + 240 : 3135;
        panel->resize(px(kPanelWidth), px(height));
    }
    // An explicit hide outlasts the later show() of the panel, and applyView changes only the
    // enabled state of step buttons.
    button(QStringLiteral("cmdMessageC_0"))->hide();
}

// Makes the parts shared by all charts. Most of them get only a size here, as their places depend
// on the chart's width and the panel's height and are set in optAnsMode_Click.
void frmShowFlow::buildSide()
{
    fraHint = new QGroupBox(QStringLiteral("説明"), this);
    fraHint->setObjectName(QStringLiteral("fraHint"));
    fraHint->resize(px(kPanelWidth), px(kHintHeight));
    lblHint = new QLabel(kHintIdle, fraHint);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);
    // Hints come from the settings file: never read them as markup.
    lblHint->setTextFormat(Qt::PlainText);
    lblHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblHint->setGeometry(pxRect({120, 300, kPanelWidth - 240, kHintHeight - 420}));

    lblHintOperation = new QLabel(QStringLiteral("※これは工事試験用の設定です。試験終了後\n    はデータを消去して下さい。"), this);
    lblHintOperation->setObjectName(QStringLiteral("lblHintOperation"));
    lblHintOperation->resize(px(kPanelWidth), px(kWarningHeight) + 8);
    lblHintOperation->setAutoFillBackground(true);
    lblHintOperation->hide();
    tmrBlink = new QTimer(this);
    tmrBlink->setObjectName(QStringLiteral("tmrBlink"));
    tmrBlink->setInterval(500);
    connect(tmrBlink, &QTimer::timeout, this, [this] { tmrBlink_Timer(); });

    cmdBack = new QPushButton(QStringLiteral("戻る"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdBack->resize(px(kButtonWidth), px(kButtonHeight));
    connect(cmdBack, &QPushButton::clicked, this, [this] { unloadForm(); });
    cmdHelp = new QPushButton(QStringLiteral("ヘルプ"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->resize(px(kButtonWidth), px(kButtonHeight));
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        const int chart = shownChart();
        gsbShowHelp(mainFrame(), chart < 0 ? helptopic::Program : chartTexts(chart).helpTopic);
    });

    // The option buttons hold the choice of chart even when the strip is hidden outside debug
    // mode: msbShowForm selects a chart by checking one of them.
    picAnsMode = new QWidget(this);
    picAnsMode->setObjectName(QStringLiteral("picAnsMode"));
    picAnsMode->setAutoFillBackground(true);
    QPalette pal = picAnsMode->palette();
    pal.setColor(QPalette::Window, colourOf(kChartBack));
    picAnsMode->setPalette(pal);
    picAnsMode->resize(px(kStripWidth), px(kChartHeight));
    const int optLeft = (kStripWidth - 1215) / 2;
    for (int i = 0; i < kCharts; ++i) {
        auto* o = new QPushButton(chartTexts(i).option, picAnsMode);
        o->setObjectName(QStringLiteral("optAnsMode_%1").arg(i));
        o->setCheckable(true);
        o->setAutoExclusive(true);
        // Buttons of 735 placed every 720 twips overlap by one pixel, so neighbours share a border
        // line.
        o->setGeometry(pxRect({optLeft, 120 + 720 * i, 1215, 735}));
        connect(o, &QPushButton::toggled, this, [this, i](bool on) {
            // Choosing another chart sends toggled twice, once for the button going off; only the
            // one going on may switch the chart.
            if (on)
                optAnsMode_Click(i);
        });
        optAnsMode[static_cast<size_t>(i)] = o;
    }
    lblAnsMode = new QLabel(picAnsMode);
    lblAnsMode->setObjectName(QStringLiteral("lblAnsMode"));
    lblAnsMode->setFrameShape(QFrame::Box);
    lblAnsMode->setAlignment(Qt::AlignCenter);
    lblAnsMode->setGeometry(pxRect({optLeft, 3960, 1215, 375}));
    picAnsMode->setVisible(gfDebug);
}

int frmShowFlow::shownChart() const
{
    return m_shownChart;
}

// No chart has its boxes yet, so applyView reaches just the steps and check boxes here. The boxes
// receive the computed view later, when their chart is first shown.
void frmShowFlow::formLoad()
{
    gsbOpenDataBase(gdbData, gsAppPath + kWorkDbName);
    picAnsMode->setVisible(gfDebug);
    m_view = initialView(gsAppPath + kMasterDbName, gfService, gfDebug);
    psbDrawFlow(0);
}

// Makes the window as wide as the chart plus 120 + 3495 + 120 twips for the panel and its margins,
// with the option strip added on the right in debug mode. Reads shownChart, so m_shownChart must
// be up to date.
void frmShowFlow::fitWidth()
{
    int chart = shownChart();
    if (chart < 0)
        chart = 1;
    const int backRight = chartWidth(chart) + 120 + kPanelWidth;
    const int width = px(backRight + 120) + (gfDebug ? px(kStripWidth) : 0);
    setFixedSize(width, px(kChartHeight));
    picAnsMode->move(width - picAnsMode->width(), 0);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->adjustSize();
        // The screen grew before its window did: the part the window gained
        // was never painted by the screen, and showed the frame's background.
        update();
    }
}

void frmShowFlow::msbShowForm(QWidget* objForm, int iAnsMode)
{
    beginShow(objForm);
    // Answer modes count from 1 and charts from 0: mode 3 shows chart 2, while 0 or 6 falls back
    // to chart 1.
    const bool known = iAnsMode >= 1 && iAnsMode <= 5;
    const int chart = known ? iAnsMode - 1 : 1;
    // Checking a button that is already checked sends no toggled signal, so the chart has to be
    // drawn by a direct call.
    if (optAnsMode[static_cast<size_t>(chart)]->isChecked())
        optAnsMode_Click(chart);
    else
        optAnsMode[static_cast<size_t>(chart)]->setChecked(true);
    // An unknown mode shows the tree under the screen's own caption.
    if (!known)
        setChartCaption(-1);
    fitWidth();
    endShow(cmdBack);
}

// Switches to chart i and lays out everything to its right. The order matters: panel, hint frame
// and warning are placed one below the other from the heights of those above, and fitWidth needs
// the new m_shownChart.
void frmShowFlow::optAnsMode_Click(int i)
{
    for (int k = 0; k < kCharts; ++k) {
        picFlow[static_cast<size_t>(k)]->hide();
        fraBase[static_cast<size_t>(k)]->hide();
    }
    QWidget* pic = picFlow[static_cast<size_t>(i)];
    // Done while the chart is hidden: children added to a visible widget stay hidden, whereas
    // show() brings up these labels together with it.
    if (ensureChart(i))
        applyView();
    pic->show();
    pic->update();
    tmrBlink->stop();
    lblHintOperation->hide();

    QGroupBox* panel = fraBase[static_cast<size_t>(i)];
    const int left = pic->width() + px(120);
    panel->move(left, px(kPanelTop));
    panel->show();
    fraHint->move(left, panel->y() + panel->height() + px(120));
    if (i == 4) {
        lblHintOperation->move(left, fraHint->y() + fraHint->height() + px(120));
        // The tick called next flips this to false, so the warning starts with red text at once
        // instead of after the first 500 ms.
        m_blinkInverse = true;
        tmrBlink_Timer();
        lblHintOperation->show();
        tmrBlink->start();
    }
    cmdBack->move(left + panel->width() - cmdBack->width(), px(kButtonTop));
    cmdHelp->move(cmdBack->x() - px(240) - cmdHelp->width(), px(kButtonTop));
    m_shownChart = i;
    lblAnsMode->setText(QString::number(i));
    setChartCaption(i);
    fitWidth();
}

void frmShowFlow::setChartCaption(int chart)
{
    const ChartTexts t = chartTexts(chart);
    setCaption(gfShowNumber ? t.captionPrefix + t.caption : t.caption);
}

// The form takes no input while it redraws. Enabling it again leaves disabled those boxes that
// applyView has switched off, since Qt keeps a child's own setting apart from its parent's.
void frmShowFlow::psbDrawFlow(int iMode)
{
    setEnabled(false);
    ui().setBusy(true);
    drawFlow(m_view, iMode);
    applyView();
    ui().setBusy(false);
    setEnabled(true);
}

// Brings the widgets into line with m_view and can be repeated at will. It covers all charts
// whatever mode was drawn, and is also what gives newly made boxes their state.
void frmShowFlow::applyView()
{
    for (auto it = m_view.boxes.cbegin(); it != m_view.boxes.cend(); ++it) {
        // The view also holds boxes of charts not yet made, for which there is no button.
        QPushButton* b = button(it.key());
        if (!b)
            continue;
        const BoxView& v = *it;
        // Names come from the settings file; an "&" is text, not a shortcut.
        b->setText(QString(v.caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        paintBox(b, v.colour);
        b->move(px(v.place.x()), px(v.place.y()));
        b->setVisible(v.visible);
        const auto [array, index] = splitName(it.key());
        // A box is enabled only when the view allows it and the form it leads to is available as a
        // screen.
        b->setEnabled(v.enabled && hasScreen(navigationOf(array, index, 0).form));
    }
    // Steps open their editor once it is built into the program.
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        if (m_view.boxes.contains(it.key()))
            continue;
        const auto [array, index] = splitName(it.key());
        (*it)->setEnabled(hasScreen(navigationOf(array, index, 0).form));
    }
    if (QLabel* l = m_labels.value(QStringLiteral("lblWaitHintA")))
        l->setVisible(m_view.lblWaitHintA);
    if (QLabel* l = m_labels.value(QStringLiteral("lblWaitHintB")))
        l->setVisible(m_view.lblWaitHintB);
    {
        // Keeps the check boxes from sending signals while they take over the stored state.
        const QSignalBlocker a(chkAnsOnly), b(chkTwoStep);
        chkAnsOnly->setChecked(m_view.chkAnsOnly != 0);
        chkTwoStep->setChecked(m_view.chkTwoStep != 0);
    }
    // The routes are painted from m_view and no widget property changes with them, so a repaint
    // has to be asked for.
    for (QWidget* pic : picFlow)
        pic->update();
}

// Finds the target from the button's name and the chart shown. A name without a target does
// nothing, and a target that needs a transfer line gives a message instead of opening when no line
// can transfer.
void frmShowFlow::box_Click(const QString& name)
{
    const auto [array, index] = splitName(name);
    int chart = shownChart();
    const Target t = navigationOf(array, index, chart);
    if (t.form.isEmpty())
        return;
    if (t.needsTransferLine && noLineCanTransfer()) {
        gfniMsgBox(msgno::NoLineToTransfer, QStringLiteral("次の手順に進んでください。"));
        return;
    }
    openScreen(t.form, this, t.args);
}

// Stores the new state first; the global flag follows and the tree chart, answer mode 2, is
// redrawn only when storing succeeded.
void frmShowFlow::chkTwoStep_Click()
{
    SetData d;
    d.SetNo = setno::TwoStep;
    d.Value = chkTwoStep->isChecked() ? 1 : 0;
    if (gfnfSetSettingData(d)) {
        gfTwoStep = d.Value != 0;
        psbDrawFlow(2);
    }
}

void frmShowFlow::chkAnsOnly_Click()
{
    // clicked comes after the state has changed, so unchecked means the user has just removed the
    // tick. With no line able to transfer, the tick is put back and nothing is stored.
    if (!chkAnsOnly->isChecked() && noLineCanTransfer()) {
        gfniMsgBox(msgno::NoLineToTransfer);
        const QSignalBlocker block(chkAnsOnly);
        chkAnsOnly->setChecked(true);
        return;
    }
    SetData d;
    d.SetNo = setno::TreeAnsOnly;
    d.Value = chkAnsOnly->isChecked() ? 1 : 0;
    if (gfnfSetSettingData(d)) {
        gfTreeAnsOnly = d.Value != 0;
        psbDrawFlow(2);
    }
}

// Each call swaps the two looks. The button colour is read anew every time, so a change of palette
// shows at the next tick.
void frmShowFlow::tmrBlink_Timer()
{
    const QString face = QApplication::palette().color(QPalette::Button).name();
    // Red text and inverse colours take turns.
    m_blinkInverse = !m_blinkInverse;
    const bool redText = !m_blinkInverse;
    lblHintOperation->setStyleSheet(redText ? QStringLiteral("color: #ff0000; background-color: %1; font-size: 11px;").arg(face)
                                            : QStringLiteral("color: %1; background-color: #ff0000; font-size: 11px;").arg(face));
}

void frmShowFlow::setHint(const QString& text) { lblHint->setText(text.isEmpty() ? kHintIdle : text); }

// Every button and chart reports its mouse moves here, and the box under the pointer supplies the
// hint. Events are only watched, and the base class decides whether they go on. Leaving a box for
// empty ground keeps the last hint.
bool frmShowFlow::eventFilter(QObject* watched, QEvent* ev)
{
    if (ev->type() == QEvent::MouseMove) {
        auto* b = qobject_cast<QPushButton*>(watched);
        // A disabled box passes its moves to the chart below it.
        if (!b && std::find(picFlow.begin(), picFlow.end(), watched) != picFlow.end()) {
            auto* pic = static_cast<QWidget*>(watched);
            b = qobject_cast<QPushButton*>(pic->childAt(static_cast<QMouseEvent*>(ev)->position().toPoint()));
        }
        // The settings steps and the card step have no hint of their own.
        static const QStringList silent = {QStringLiteral("cmdSettingA_0"), QStringLiteral("cmdSettingB_0"),
                                           QStringLiteral("cmdSettingD_0"), QStringLiteral("cmdCard")};
        if (b && m_buttons.contains(b->objectName()) && !silent.contains(b->objectName()))
            setHint(m_view.boxes.value(b->objectName()).hint);
    }
    return FormBase::eventFilter(watched, ev);
}

// An editor may have changed settings, so the shown chart is computed again before the base class
// goes on with the return: chart 3 is drawn as mode 4, and mode 0 covers every chart when none is
// shown.
void frmShowFlow::msbBackForm(const QString& sFormName, int16_t iInfo)
{
    const int chart = shownChart();
    psbDrawFlow(chart >= 0 ? chart + 1 : 0);
    FormBase::msbBackForm(sFormName, iInfo);
}

void registerShowFlow()
{
    registerScreen(QStringLiteral("frmShowFlow"), [](QWidget* objForm, const QVariantList& args) {
        auto* form = new frmShowFlow;
        form->formLoad();
        // A missing argument reads as 0, which msbShowForm treats as an unknown mode and answers
        // with the tree chart.
        form->msbShowForm(objForm, args.value(0).toInt());
    });
}

} // namespace mk
