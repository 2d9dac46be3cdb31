// The five charts as data: boxes at their places, route geometry, labels.
// Coordinates are twips within the chart (15 twips a pixel).
#include "shell/FlowChart.h"

#include <algorithm>

namespace mk::flow {
namespace {

constexpr int W = 1935;  // box width
constexpr int H = 375;   // box height
// Integer division drops the half twip, so C is 2400 + 967 = 3367, L is 1087 and R is 7927.
// Literal coordinates further down, such as 5647 = 4680 + 967, are box centres worked out the same
// way and don't follow a change of W.
constexpr int C = 2400 + W / 2;  // centre column of charts 0, 1 and 3
constexpr int L = 120 + W / 2;   // left column
constexpr int R = 6960 + W / 2;  // right-hand column
// With the 0x00BBGGRR layout red sits in the low byte and blue in the high one, the reverse of the
// usual RRGGBB notation.
constexpr int kRed = 0x0000FF;
constexpr int kBlue = 0xFF0000;
// 通話 of charts 0 and 1: under #71, clear of the extension ringing box.
constexpr QPoint kCall(700, 7700);

// Must stay above the geometries that copy it: namespace-scope objects of one source file are
// initialised in the order of their definitions, and internal() already runs during that phase.
const QString kPbxNote = QStringLiteral("※PBXにより呼出を継続します。");

BoxSpec box(int chart, const char* array, int index, int left, int top, const char* caption, std::int32_t colour,
            int width = W, int height = H)
{
    // Captions hold Japanese text and are decoded as UTF-8; array names are plain ASCII, so
    // Latin-1 is enough. The array name and index together form the key that boxName() builds.
    return {chart, QString::fromLatin1(array), index, QRect(left, top, width, height), QString::fromUtf8(caption), colour};
}

std::vector<BoxSpec> makeBoxes()
{
    // The setting boxes of charts 0, 1 and 3 have one colour per chart; every other box, including
    // the setting boxes of chart 4, starts with the button face. Two pairs on chart 1 share a
    // place: 125 with 129 at top 4440, and 122 with 130 at top 4920. Which of a pair is seen
    // depends on the visible flags of the view, not on this table.
    const std::int32_t set0 = 0xC0E0FF, set1 = kWhite, set3 = 0xC0FFFF, face = kButtonFace;
    std::vector<BoxSpec> b = {
        // Chart 0, answer then transfer.
        box(0, "cmdSetting", 101, 2400, 120, "着信ベル", set0),
        box(0, "cmdMessageA", 1, 2400, 720, "#1 挨拶", face),
        box(0, "cmdMessageA", 3, 2400, 1320, "#3 選択案内", face),
        box(0, "cmdSetting", 104, 2400, 1800, "選択番号", set0),
        box(0, "cmdAnsTrans", 1, 2400, 3240, "#11-#15 応答", face),
        box(0, "cmdMessageA", 11, 2400, 3600, "#11-#15 応答後転送", face),
        box(0, "cmdSetting", 105, 2400, 4440, "入力待ち", set0),
        box(0, "cmdMessageA", 6, 120, 4920, "#6 選択繰返", face),
        box(0, "cmdSetting", 102, 2400, 4920, "メッセージ", set0),
        box(0, "cmdMessageA", 7, 4680, 4920, "#7 選択終了", face),
        box(0, "cmdMessageA", 8, 6960, 4920, "#8 転送繰返", face),
        box(0, "cmdAnsTrans", 2, 2400, 5520, "転送先", face),
        box(0, "cmdMessageA", 2, 4680, 5520, "#2 終了案内", face),
        box(0, "cmdMessageA", 9, 6960, 5520, "#9 転送終了", face),
        box(0, "cmdMessageA", 61, 2400, 6120, "#61-#69 呼出案内", face),
        box(0, "cmdSetting", 103, 6960, 6120, "繰り返し", set0),
        box(0, "cmdMessageA", 71, 120, 6840, "#71-#79 着信案内", face),
        box(0, "cmdMessageA", 5, 5520, 6840, "#5 転送先話中", face),
        box(0, "cmdSetting", 109, 1320, 7560, "内線呼出", set0),
        box(0, "cmdMessageA", 10, 3480, 7560, "#10 保留音", face),
        box(0, "cmdSetting", 110, 3480, 8040, "外線呼出", set0),
        box(0, "cmdMessageA", 4, 5520, 8520, "#4 転送先不応答", face),
        // Chart 1, tree.
        box(1, "cmdSetting", 121, 2400, 120, "着信ベル", set1),
        box(1, "cmdMessageB", 1, 2400, 720, "#1 挨拶", face),
        box(1, "cmdMessageB", 3, 2400, 1320, "#3 選択案内", face),
        box(1, "cmdSetting", 124, 2400, 1800, "選択番号", set1),
        box(1, "cmdAnsTree", 1, 2400, 2520, "#20 総合案内", face),
        box(1, "cmdAnsTree", 2, 2160, 3240, "#21-#29 案内１", face, 2415),
        box(1, "cmdAnsTree", 3, 1680, 3960, "#31-#60 案内２", face, 3375),
        box(1, "cmdSetting", 125, 2400, 4440, "入力待ち", set1),
        box(1, "cmdSetting", 129, 2400, 4440, "ポーズ時間", set1),
        box(1, "cmdMessageB", 6, 120, 4920, "#6 選択繰返", face),
        box(1, "cmdSetting", 122, 2400, 4920, "メッセージ", set1),
        box(1, "cmdSetting", 130, 2400, 4920, "繰り返し", set1),
        box(1, "cmdMessageB", 7, 4680, 4920, "#7 選択終了", face),
        box(1, "cmdMessageB", 8, 6960, 4920, "#8 転送繰返", face),
        box(1, "cmdAnsTree", 4, 2400, 5520, "転送先", face),
        box(1, "cmdMessageB", 2, 4680, 5520, "#2 終了案内", face),
        box(1, "cmdMessageB", 9, 6960, 5520, "#9 転送終了", face),
        box(1, "cmdMessageB", 61, 2400, 6120, "#61-#69 呼出案内", face),
        box(1, "cmdSetting", 123, 6960, 6120, "転送繰返", set1),
        box(1, "cmdMessageB", 71, 120, 6840, "#71-#79 着信案内", face),
        box(1, "cmdMessageB", 5, 4680, 6840, "#5 転送先話中", face),
        box(1, "cmdSetting", 126, 1320, 7800, "内線呼出", set1),
        box(1, "cmdMessageB", 10, 3480, 7560, "#10 保留音", face),
        box(1, "cmdSetting", 127, 3480, 8040, "外線呼出", set1),
        box(1, "cmdMessageB", 4, 5520, 8520, "#4 転送先不応答", face),
        // Chart 2, transfer only.
        box(2, "cmdTransOnly", 1, 2760, 1200, "無条件転送", face),
        box(2, "cmdMessageC", 71, 2760, 2040, "#71-#79 着信案内", face),
        // Chart 3, answer only.
        box(3, "cmdSetting", 141, 2400, 120, "着信ベル", set3),
        box(3, "cmdMessageD", 1, 2400, 720, "#1 挨拶", face),
        box(3, "cmdAnsOnly", 1, 2400, 3240, "#81-#89 応答専用", face),
        box(3, "cmdSetting", 142, 2400, 4440, "繰り返し間隔", set3),
        box(3, "cmdSetting", 143, 2400, 4920, "メッセージ", set3),
        box(3, "cmdMessageD", 2, 2400, 6120, "#2 終了案内", face),
        // Chart 4, installation test.
        box(4, "cmdSetLine", 1, 2760, 240, "回線設定", face, 2655, 615),
        box(4, "cmdSetting", 151, 3120, 1080, "着信ベル", face),
        box(4, "cmdMessageE", 93, 3120, 3240, "#94 応答メッセージ", face),
        box(4, "cmdSetting", 155, 3120, 4320, "入力待ち", face),
        box(4, "cmdSetting", 152, 3120, 4920, "誤選択", face),
        box(4, "cmdOperation", 1, 3120, 5520, "転送先", face),
        box(4, "cmdMessageE", 94, 960, 6240, "#94 着信案内", face),
        box(4, "cmdSetting", 156, 3120, 6720, "呼出時間", face),
        box(4, "cmdSetting", 157, 6360, 6720, "呼出時間", face, 1695),
        box(4, "cmdSetting", 153, 6360, 7320, "転送繰返", face, 1695),
    };
    return b;
}

RoutePath line(std::vector<QPoint> pts, bool main = false, bool arrow = true)
{
    // Leaves hops empty; a path that has to bridge a crossing is written as a RoutePath directly,
    // as in ansOnlyTree().
    return {std::move(pts), main, arrow};
}

// The loop of the transfer repeat from the repeat box to #8 (charts 0, 1).
RoutePath repeatToEight()
{
    // Leaves the right edge of the repeat box (6960 + 1935 = 8895) at half height (6120 + 187 =
    // 6307), turns at 9180, still inside the chart width of 9375, and enters #8 at its half
    // height, 5107.
    return line({{8895, 6307}, {9180, 6307}, {9180, 5107}, {8895, 5107}});
}

// Chart 0 --------------------------------------------------------------------

const RouteGeometry gAnsTrans = {
    {
        line({{C, 495}, {C, 720}}, true),
        line({{C, 1095}, {C, 1320}}, true),
        line({{C, 1695}, {C, 1800}}, true),
        line({{C, 2175}, {C, 3240}}, true),
        line({{C, 3975}, {C, 4440}}, true),
        line({{C, 4815}, {C, 4920}}, true),
        line({{C, 5295}, {C, 5520}}, true),
        line({{C, 5895}, {C, 6120}}, true),
        line({{C, 6495}, {C, 6660}, {L, 6660}, {L, 6840}}, true),
        line({{kCall.x(), 7215}, {kCall.x(), kCall.y() - kEndRadius}}, true),
    },
    {{kCall, QStringLiteral("通話")}},
    {},
};

// #6 and back into the road above the guidance (charts 0 and 1).
const RouteGeometry gMsgRep = {
    {
        line({{2400, 5107}, {2055, 5107}}),
        line({{L, 4920}, {L, 2350}, {C - 15, 2350}}),
    },
    {},
    {},
};

// The second path climbs from the top of #8 and turns left at 3427, the half height of the box at
// top 3240, ending on that box's right edge at 2400 + 1935 = 4335.
const RouteGeometry gCallRepA = {
    {
        repeatToEight(),
        line({{R, 4920}, {R, 3427}, {4335, 3427}}),
    },
    {},
    {},
};

// Bridges the gap from the message box to #7 and drops from #7 into #2. Both charts place these
// boxes alike, so one geometry serves imgHungUpA and imgHungUpB.
const RouteGeometry gHungUp = {
    {
        line({{4335, 5107}, {4680, 5107}}),
        line({{5647, 5295}, {5647, 5520}}),
    },
    {},
    {},
};

// The busy road branches off the main road at 6660 into #5, then climbs the right-hand column
// through the repeat box to #9, goes left to #2 and down to the end circle. A path into a circle
// stops at its rim: 6290 - 210 = 6080.
const RouteGeometry gTransA = {
    {
        line({{C, 6660}, {6487, 6660}, {6487, 6840}}),
        line({{7455, 7027}, {R, 7027}, {R, 6495}}),
        line({{R, 6120}, {R, 5895}}),
        line({{6960, 5707}, {6615, 5707}}),
        line({{5647, 5895}, {5647, 6290 - kEndRadius}}),
    },
    {{{5647, 6290}, QStringLiteral("切断")}},
    {},
};

// Everything below the branch hangs on boxTop, so the charts can place the box at different
// heights. For 7560 the circle centre is 7560 + 375 + 250 + 210 = 8395 and the note starts at 8395
// + 210 + 30 = 8635. The x of 2287 is fixed, so the box has to keep its left edge of 1320.
RouteGeometry internal(int boxTop)
{
    const int end = boxTop + H + 250 + kEndRadius;
    return {
        {
            line({{2287, 6660}, {2287, boxTop}}),
            line({{2287, boxTop + H}, {2287, end - kEndRadius}}),
        },
        {{{2287, end}, QStringLiteral("開放")}},
        {{QRect(600, end + kEndRadius + 30, 3600, 300), kPbxNote, kRed}},
    };
}
// The argument repeats the top of setting box 109 in makeBoxes(); if the box moves, this has to
// move with it.
const RouteGeometry gInternalA = internal(7560);

// Outside call through #10 and the outside ringing time into #4, and up the
// right-hand column into the busy road (charts 0 and 1).
const RouteGeometry gExternal = {
    {
        line({{C, 6660}, {C, 7380}, {4447, 7380}, {4447, 7560}}),
        line({{4447, 7935}, {4447, 8040}}),
        line({{4447, 8415}, {4447, 8707}, {5520, 8707}}),
        line({{7455, 8707}, {R, 8707}, {R, 7027}}),
    },
    {},
    {},
};

// Chart 1 --------------------------------------------------------------------

RoutePath fanLine(int yFrom, int yBar, int left, int width)
{
    // One polyline draws the stem and the bar: down the centre, out to the left end, then back
    // over itself to the right end. The ends lie half a ninth inside the box below, in line with
    // the outer arrows of addFan(). It has no arrow head because the road goes on through those
    // arrows.
    return line({{C, yFrom}, {C, yBar}, {left + width / 18, yBar}, {left + width - width / 18, yBar}}, true, false);
}

void addFan(std::vector<RoutePath>& paths, int yBar, int yTo, int left, int width)
{
    for (int k = 0; k < 9; ++k) {
        // Gives the middle of the k-th ninth of the width. Multiplying before dividing keeps the
        // rounding under one twip: for left 2160 and width 2415, k = 0 gives 2294, k = 4 gives
        // 3367, exactly C, and k = 8 gives 4440.
        const int x = left + width * (2 * k + 1) / 18;
        paths.push_back(line({{x, yBar}, {x, yTo}}, true));
    }
}

RouteGeometry makeAnsTree()
{
    // The straight road from 3615 to 4440 also crosses the place of the #31-#60 box (3960 to
    // 4335). The picture is therefore complete with two levels, and makeThreeStep() only lays a
    // second fan over it for the third.
    RouteGeometry g;
    // #3 is not the tree's: the road runs on under its place.
    g.paths = {
        line({{C, 495}, {C, 720}}, true),
        line({{C, 1095}, {C, 1800}}, true),
        line({{C, 2175}, {C, 2520}}, true),
        fanLine(2895, 3060, 2160, 2415),
        line({{C, 3615}, {C, 4440}}, true),
        line({{C, 4815}, {C, 4920}}, true),
    };
    // Left edge and width repeat those of the #21-#29 box, and the bar height of 3060 has to match
    // the one given to fanLine(), or the arrows come apart from the bar.
    addFan(g.paths, 3060, 3240, 2160, 2415);
    return g;
}
const RouteGeometry gAnsTree = makeAnsTree();

RouteGeometry makeThreeStep()
{
    RouteGeometry g;
    // Starts at the bottom of the second-level box (3240 + 375 = 3615) and spreads over the wider
    // third-level box, whose left edge and width are repeated here.
    g.paths = {fanLine(3615, 3780, 1680, 3375)};
    addFan(g.paths, 3780, 3960, 1680, 3375);
    return g;
}
const RouteGeometry gThreeStep = makeThreeStep();

// The answer-only routes of the tree run on the upper half of the guidance
// boxes, the transfer repeat on the lower half.
constexpr int kLevel2AnsOnly = 3330, kLevel2Repeat = 3520;
// The third-level box spans 3960 to 4335 with its middle at 4147, so 4050 meets its edge above the
// middle and 4240 below it. The two roads can then be shown together without running into one
// line.
constexpr int kLevel3AnsOnly = 4050, kLevel3Repeat = 4240;
// The x of the vertical line that gathers the answer-only branches. It has to stay right of the
// widest guidance box, which ends at 1680 + 3375 = 5055.
constexpr int kCollector = 5300;

// Same loop as on chart 0, but the return ends on the lower half of the second-level box, at its
// right edge of 2160 + 2415 = 4575. The three-level twin differs only in height and in the edge it
// reaches, 5055.
const RouteGeometry gCallRep2B = {
    {repeatToEight(), line({{R, 4920}, {R, kLevel2Repeat}, {4575, kLevel2Repeat}})},
    {},
    {},
};
const RouteGeometry gCallRep3B = {
    {repeatToEight(), line({{R, 4920}, {R, kLevel3Repeat}, {5055, kLevel3Repeat}})},
    {},
    {},
};

RouteGeometry ansOnlyTree(bool threeLevels)
{
    // The collector ends at the lowest branch that joins it. That keeps it above the transfer
    // repeat (3330 against 3520, or 4050 against 4240), so only the road down from #7 crosses the
    // repeat and needs a hop. The hop must equal the height used in gCallRep2B or gCallRep3B.
    const int bottom = threeLevels ? kLevel3AnsOnly : kLevel2AnsOnly;
    RouteGeometry g;
    // The branches carry no arrow heads because they merely join the collector; the single exit at
    // 3067 has one. The numbers expect #7 moved to left 5880 and top 2880, where 3067 is its half
    // height and 3255 its bottom edge, not to its design place in makeBoxes().
    g.paths = {
        line({{4335, 2707}, {kCollector, 2707}, {kCollector, bottom}}, false, false),
        line({{4575, kLevel2AnsOnly}, {kCollector, kLevel2AnsOnly}}, false, false),
        line({{kCollector, 3067}, {5880, 3067}}),
        // From the raised #7 down to #2, bridging the transfer repeat.
        RoutePath{{{6847, 3255}, {6847, 5400}, {6300, 5400}, {6300, 5520}},
                  false,
                  true,
                  {threeLevels ? kLevel3Repeat : kLevel2Repeat}},
    };
    if (threeLevels)
        g.paths.push_back(line({{5055, kLevel3AnsOnly}, {kCollector, kLevel3AnsOnly}}, false, false));
    return g;
}
const RouteGeometry gAnsOnly2B = ansOnlyTree(false);
const RouteGeometry gAnsOnly3B = ansOnlyTree(true);

// The end road of the all-answer-only tree: from the message row past #2
// straight into 切断.
const RouteGeometry gHungUpAnsOnly = {
    {line({{4335, 5107}, {4500, 5107}, {4500, 6290}, {5647 - kEndRadius, 6290}})},
    {},
    {},
};

// #2 into 切断, whatever road led there.
const RouteGeometry gEndB = {
    {line({{5647, 5895}, {5647, 6290 - kEndRadius}})},
    {{{5647, 6290}, QStringLiteral("切断")}},
    {},
};

// The road below the message row belongs to this picture and not to gAnsTree, so it changes style
// together with the transfer: green, dotted or solid. The circle that #2 leads to is missing here
// because gEndB draws it.
const RouteGeometry gTransB = {
    {
        line({{C, 5295}, {C, 5520}}, true),
        line({{C, 5895}, {C, 6120}}, true),
        line({{C, 6495}, {C, 6660}, {L, 6660}, {L, 6840}}, true),
        line({{kCall.x(), 7215}, {kCall.x(), kCall.y() - kEndRadius}}, true),
        line({{C, 6660}, {5647, 6660}, {5647, 6840}}),
        line({{6615, 7027}, {R, 7027}, {R, 6495}}),
        line({{R, 6120}, {R, 5895}}),
        line({{6960, 5707}, {6615, 5707}}),
    },
    {{kCall, QStringLiteral("通話")}},
    {},
};
// The box stands lower here than on chart 0, which puts the circle centre at 7800 + 375 + 250 +
// 210 = 8635.
const RouteGeometry gInternalB = internal(7800);

// Chart 2 --------------------------------------------------------------------

constexpr int T = 2760 + W / 2;
// No box stands above the first one on this chart; the road starts at 700, just under a text
// remark that ends at 680.
const RouteGeometry gTransOnly = {
    {
        line({{T, 700}, {T, 1200}}, true),
        line({{T, 1575}, {T, 2040}}, true),
        line({{T, 2415}, {T, 3000 - kEndRadius}}, true),
    },
    {{{T, 3000}, QStringLiteral("通話")}},
    {{QRect(T - 500, 380, 1000, 300), QStringLiteral("着信"), 0}},
};

// Chart 3 --------------------------------------------------------------------

const RouteGeometry gAnsOnly = {
    {
        line({{C, 495}, {C, 720}}, true),
        line({{C, 1095}, {C, 3240}}, true),
        line({{C, 3615}, {C, 4440}}, true),
        line({{C, 4815}, {C, 4920}}, true),
        line({{C, 5295}, {C, 6120}}, true),
        line({{C, 6495}, {C, 6990 - kEndRadius}}, true),
    },
    {{{C, 6990}, QStringLiteral("切断")}},
    {},
};
// The repeat rejoins the road between #1 and the answer box, stopping at C - 15, one pixel short
// of the centre line, so that the arrow head meets the road without covering it.
const RouteGeometry gMsgRepD = {
    {line({{2400, 5107}, {1500, 5107}, {1500, 2700}, {C - 15, 2700}})},
    {},
    {},
};

// Chart 4 --------------------------------------------------------------------

constexpr int X = 3120 + W / 2;
// A single fixed picture, so every road of the test is drawn at once. The main road splits twice:
// at 6060 towards the box on the left (centre 960 + 967 = 1927) and the ringing time, then at 7380
// into two end circles at x 3300 and 4900.
const RouteGeometry gOperation = {
    {
        line({{X, 1455}, {X, 3240}}, true),
        line({{X, 3615}, {X, 4320}}, true),
        line({{X, 4695}, {X, 4920}}, true),
        line({{X, 5295}, {X, 5520}}, true),
        line({{X, 5895}, {X, 6060}, {1927, 6060}, {1927, 6240}}, true),
        line({{1927, 6615}, {1927, 7100 - kEndRadius}}, true),
        line({{X, 6060}, {X, 6720}}, true),
        line({{X, 7095}, {X, 7380}, {3300, 7380}, {3300, 8010 - kEndRadius}}, true),
        line({{X, 7380}, {4900, 7380}, {4900, 8010 - kEndRadius}}, true),
        // A wrong dial loops back above the answer message; no dial ends.
        line({{3120, 5107}, {2600, 5107}, {2600, 2900}, {X - 15, 2900}}),
        line({{5055, 5107}, {6000, 5107}, {6000, 5800 - kEndRadius}}),
    },
    {
        {{1927, 7100}, QStringLiteral("通話")},
        {{3300, 8010}, QStringLiteral("開放")},
        {{4900, 8010}, QStringLiteral("切断")},
        {{6000, 5800}, QStringLiteral("切断")},
    },
    {
        {QRect(X + 150, 3820, 2400, 300), QStringLiteral("PB 1 or 2 入力"), kBlue},
        {QRect(2050, 6660, 600, 280), QStringLiteral("OK"), kBlue},
        {QRect(6130, 5250, 600, 280), QStringLiteral("NG"), kRed},
        {QRect(2200, 7430, 1050, 280), QStringLiteral("PBX内線"), 0},
        {QRect(4970, 7430, 700, 280), QStringLiteral("外線"), 0},
        {QRect(1500, 8300, 3600, 300), kPbxNote, kRed},
    },
};

RouteSpec route(int chart, const char* name, int variant, int left, int top, RouteStyle style, const RouteGeometry& g)
{
    // Keeps only the address of the geometry, so g has to be one of the namespace-scope constants
    // above. A temporary would compile as well but leave a dangling pointer in the table.
    return {chart, QString::fromLatin1(name), variant, QPoint(left, top), style, &g};
}

std::vector<RouteSpec> makeRoutes()
{
    using S = RouteStyle;
    // The variant number is the bit that FlowView::shows() tests. Where a route can be switched, 0
    // is usually dotted and 1 solid; imgTransB instead has 0 as green road, 1 dotted and 2 solid,
    // and imgHungUpB adds a bold 2 with its own geometry. Row order matters too, since
    // routeStations() takes the first shown route that touches a box.
    return {
        route(0, "imgAnsTrans", 0, 765, 480, S::Road, gAnsTrans),
        route(0, "imgTransA", 0, 3360, 5640, S::Solid, gTransA),
        route(0, "imgMsgRepA", 0, 1080, 2235, S::Dotted, gMsgRep),
        route(0, "imgMsgRepA", 1, 1080, 2235, S::Solid, gMsgRep),
        route(0, "imgCallRepA", 0, 3390, 3360, S::Dotted, gCallRepA),
        route(0, "imgCallRepA", 1, 3390, 3360, S::Solid, gCallRepA),
        route(0, "imgHungUpA", 0, 3375, 5040, S::Dotted, gHungUp),
        route(0, "imgHungUpA", 1, 3375, 5040, S::Solid, gHungUp),
        route(0, "imgInternalA", 0, 1575, 7320, S::Dotted, gInternalA),
        route(0, "imgInternalA", 1, 1575, 7320, S::Solid, gInternalA),
        route(0, "imgExternalA", 0, 3360, 7020, S::Dotted, gExternal),
        route(0, "imgExternalA", 1, 3360, 7020, S::Solid, gExternal),

        route(1, "imgAnsTree", 0, 2340, 480, S::Road, gAnsTree),
        route(1, "imgThreeStepB", 0, 1860, 3480, S::Road, gThreeStep),
        route(1, "imgEndB", 0, 5400, 5895, S::Solid, gEndB),
        route(1, "imgMsgRepB", 0, 1080, 2235, S::Dotted, gMsgRep),
        route(1, "imgMsgRepB", 1, 1080, 2235, S::Solid, gMsgRep),
        route(1, "imgCallRep2B", 0, 3375, 3375, S::Dotted, gCallRep2B),
        route(1, "imgCallRep2B", 1, 3375, 3375, S::Solid, gCallRep2B),
        route(1, "imgCallRep3B", 0, 3375, 4095, S::Dotted, gCallRep3B),
        route(1, "imgCallRep3B", 1, 3375, 4095, S::Solid, gCallRep3B),
        route(1, "imgAnsOnly2B", 0, 3420, 2715, S::Dotted, gAnsOnly2B),
        route(1, "imgAnsOnly2B", 1, 3420, 2715, S::Solid, gAnsOnly2B),
        route(1, "imgAnsOnly3B", 0, 3420, 2715, S::Dotted, gAnsOnly3B),
        route(1, "imgAnsOnly3B", 1, 3420, 2715, S::Solid, gAnsOnly3B),
        route(1, "imgHungUpB", 0, 3375, 5040, S::Dotted, gHungUp),
        route(1, "imgHungUpB", 1, 3375, 5040, S::Solid, gHungUp),
        route(1, "imgHungUpB", 2, 3375, 5040, S::BoldGreen, gHungUpAnsOnly),
        route(1, "imgTransB", 0, 785, 5115, S::Road, gTransB),
        route(1, "imgTransB", 1, 785, 5115, S::Dotted, gTransB),
        route(1, "imgTransB", 2, 785, 5115, S::Solid, gTransB),
        route(1, "imgInternalB", 0, 1575, 7320, S::Dotted, gInternalB),
        route(1, "imgInternalB", 1, 1575, 7320, S::Solid, gInternalB),
        route(1, "imgExternalB", 0, 3360, 7020, S::Dotted, gExternal),
        route(1, "imgExternalB", 1, 3360, 7020, S::Solid, gExternal),

        route(2, "imgTransOnly", 0, 3420, 600, S::Road, gTransOnly),

        route(3, "imgAnsOnly", 0, 3060, 480, S::Road, gAnsOnly),
        route(3, "imgMsgRepD", 0, 1080, 2235, S::Dotted, gMsgRepD),
        route(3, "imgMsgRepD", 1, 1080, 2235, S::Solid, gMsgRepD),

        route(4, "imgOperation", 0, 1605, 1200, S::Road, gOperation),
    };
}

} // namespace

// Charts 0 and 1 need the extra width for the right-hand column, which ends at 8895, and the
// repeat loop at 9180. The rightmost box of the others ends at 6360 + 1695 = 8055.
int chartWidth(int chart) { return chart <= 1 ? 9375 : 8175; }

QString boxName(const QString& array, int index) { return array + QLatin1Char('_') + QString::number(index); }

const std::vector<BoxSpec>& boxes()
{
    // Built on the first call and kept until exit, so callers may hold references and pointers
    // into it.
    static const std::vector<BoxSpec> b = makeBoxes();
    return b;
}

const std::vector<RouteSpec>& routes()
{
    // The entries point to geometries that are themselves filled during static initialisation, so
    // this must not be used from the static initialisers of another source file.
    static const std::vector<RouteSpec> r = makeRoutes();
    return r;
}

std::vector<RouteStation> routeStations(int chart, const FlowView& v)
{
    // The rectangles of all visible boxes are gathered before any hidden one is judged, because a
    // hidden box may come earlier in the table than the visible one covering it. Positions come
    // from the view, which can move a box; sizes come from the design, since BoxView has none.
    std::vector<QRect> shown;
    for (const BoxSpec& b : boxes()) {
        const auto it = v.boxes.constFind(boxName(b.array, b.index));
        if (b.chart == chart && it != v.boxes.cend() && it->visible)
            shown.push_back(QRect(it->place, b.place.size()));
    }
    std::vector<RouteStation> stations;
    for (const BoxSpec& b : boxes()) {
        const auto it = v.boxes.constFind(boxName(b.array, b.index));
        // A box without an entry in the view is skipped in both passes: it neither covers another
        // box nor becomes a station.
        if (b.chart != chart || it == v.boxes.cend() || it->visible)
            continue;
        const QRect place(it->place, b.place.size());
        // A box that never shows shares its place with one that does.
        if (std::any_of(shown.cbegin(), shown.cend(), [&](const QRect& s) { return s.intersects(place); }))
            continue;
        // Grown by one pixel, because a QRect doesn't contain the point at left + width: a box at
        // 2400 with width 1935 ends at 4334, while the paths touch it at 4335.
        const QRect edge = place.adjusted(-15, -15, 15, 15);
        for (const RouteSpec& r : routes()) {
            if (r.chart != chart || !v.shows(r.name, r.variant))
                continue;
            // Only the corners and ends of a path are tested, not the stretches between them. A
            // road that merely runs through a hidden place makes no station, such as the tree's
            // line from 1095 to 1800 past #3 at 1320.
            const bool touched = std::any_of(r.geometry->paths.cbegin(), r.geometry->paths.cend(), [&](const RoutePath& p) {
                return std::any_of(p.points.cbegin(), p.points.cend(), [&](const QPoint& pt) { return edge.contains(pt); });
            });
            if (touched) {
                stations.push_back({place, b.caption, r.style});
                // One station per box is enough; further routes touching it would only draw it
                // again, perhaps in another style.
                break;
            }
        }
    }
    return stations;
}

const std::vector<LabelSpec>& labels()
{
    const QString dotted = QStringLiteral("※点線は、無効な経路を示しています。");
    const QString ringback = QStringLiteral("※リングバックトーンが    送出されます。");
    // The two ringback hints sit in the gap between #10, which ends at 5415, and the vertical road
    // at 7927. Their names match the FlowView flags that switch them, while the dotted-line hints
    // have no flag there.
    static const std::vector<LabelSpec> l = {
        {0, QStringLiteral("lblHintA"), QRect(5700, 120, 3600, 300), dotted, 0},
        {1, QStringLiteral("lblHintB"), QRect(5700, 120, 3600, 300), dotted, 0},
        {3, QStringLiteral("lblHintD"), QRect(4500, 120, 3600, 300), dotted, 0},
        {0, QStringLiteral("lblWaitHintA"), QRect(5520, 7560, 2250, 600), ringback, kRed},
        {1, QStringLiteral("lblWaitHintB"), QRect(5520, 7560, 2250, 600), ringback, kRed},
    };
    return l;
}

} // namespace mk::flow
