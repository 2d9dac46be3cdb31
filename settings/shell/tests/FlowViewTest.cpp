// The flow charts' drawing as a value: which route variants show, what the
// boxes read and where #7 stands, from a working database built from the
// generated Master.dat and changed per case.
#include "shell/FlowChart.h"

#include "store/Database.h"
#include "store/DerivedFlags.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/SettingData.h"
#include "store/SettingState.h"
#include "shell/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using mk::flow::FlowView;
using mk::test::DataFolder;
namespace flow = mk::flow;

namespace {

// Every test gets its own data folder, with a newly built working database open as gdbData. The
// helpers change single rows by SQL, so a case states only what differs from the generated data,
// and nothing is drawn until the test asks for it.
struct FlowViewTest : ::testing::Test {
    DataFolder folder;

    void SetUp() override
    {
        gsbResetGlobals();
        gsAppPath = folder.path;
        // An end of the program inside the tested code becomes an exception, which fails the one
        // test and leaves the test process running.
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
        // A failed creation leaves SetUp here, before the open.
        ASSERT_TRUE(gfnfCreateDataBase(folder.file(QStringLiteral("MKENL-PC.dat"))));
        gsbOpenDataBase(gdbData, folder.file(QStringLiteral("MKENL-PC.dat")));
    }
    void TearDown() override { gsbResetGlobals(); }

    void setting(int no, int value)
    {
        // The arguments follow the placeholders: ?1 is the value, ?2 the setting number. A number
        // without a row changes nothing and raises no failure here, so the row has to exist.
        gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = ?1 WHERE fldSetNo = ?2"), value, no);
    }
    int stored(int no)
    {
        return int(gdbData.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = ?1"), no));
    }
    // The derived kind flags of a group, as the group editor leaves them.
    void group(int no, const char* assignments)
    {
        // arg() fills in only %1, the assignments as SQL text; ?1 stays in the statement and is
        // bound to the group number.
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET %1 WHERE fldGroupNo = ?1").arg(QString::fromLatin1(assignments)),
                     no);
    }
    void message(int ch, const char* assignments)
    {
        // Read as UTF-8, unlike the group's assignments, because the cases store Japanese names.
        gdbData.exec(QStringLiteral("UPDATE tblMessage SET %1 WHERE fldCh = ?1").arg(QString::fromUtf8(assignments)),
                     ch);
    }
    // Loads the settings as opening the file does, then draws like the screen.
    FlowView draw(int iMode, bool fService = false)
    {
        gsbGetSettingData();
        // Each call begins with a new view, so charts outside iMode keep their set-up state. A
        // test of redrawing has to keep its view and call drawFlow itself.
        FlowView v = flow::initialView(folder.file(QStringLiteral("Master.dat")), fService, false);
        flow::drawFlow(v, iMode);
        return v;
    }
};

// A row lists only the routes it is about; the others go unchecked. In a mask, 1 stands for
// variant 0 alone, 2 for variant 1, 4 for variant 2, and 0 for no variant at all.
struct RouteCase {
    const char* name;
    std::function<void(FlowViewTest&)> setup;
    int mode;
    // The keys are ordered by pointer, not by text. That is enough here, since the map is only
    // walked through and never searched by name.
    std::map<const char*, unsigned> routes;  // picture → variants shown (bit v)
};

TEST_F(FlowViewTest, RouteVariantsFollowTheSettingsAndStatusRows)
{
    // In the tree's rows (mode 2), setting 131 makes the tree all answer-only, 132 chooses two
    // levels (1) or three (0), and 123 is the transfer repeat. The mode is the chart's number plus
    // one, so mode 2 draws chart 1.
    const RouteCase cases[] = {
        {"selection repeat 0 is dotted", [](FlowViewTest& t) { t.setting(102, 0); }, 1, {{"imgMsgRepA", 1}}},
        {"selection repeat 2 is solid", [](FlowViewTest& t) { t.setting(102, 2); }, 1, {{"imgMsgRepA", 2}}},
        {"no pattern: the call may end after the selection; no transfer kinds",
         [](FlowViewTest& t) { t.setting(103, 0); },
         1,
         {{"imgCallRepA", 1}, {"imgHungUpA", 2}, {"imgInternalA", 1}, {"imgExternalA", 1}, {"imgTransA", 1}}},
        {"a complete pattern to an extension",
         [](FlowViewTest& t) { t.group(1, "fldRegist = 1, fldNotSelect = 1, fldMissSelect = 1, fldSetInternal = 1"); },
         1,
         {{"imgHungUpA", 1}, {"imgInternalA", 2}, {"imgExternalA", 1}}},
        {"two levels, transfer repeat into level 2",
         [](FlowViewTest& t) { t.setting(132, 1); t.setting(123, 1); },
         2,
         {{"imgCallRep2B", 2}, {"imgCallRep3B", 0}, {"imgThreeStepB", 0}, {"imgTransB", 1}, {"imgHungUpB", 2},
          {"imgAnsOnly2B", 0}, {"imgAnsOnly3B", 0}}},
        {"three levels, transfer repeat into level 3",
         [](FlowViewTest& t) { t.setting(132, 0); t.setting(123, 1); },
         2,
         {{"imgCallRep2B", 0}, {"imgCallRep3B", 2}, {"imgThreeStepB", 1}}},
        {"no transfer repeat",
         [](FlowViewTest& t) { t.setting(132, 1); t.setting(123, 0); },
         2,
         {{"imgCallRep2B", 1}}},
        {"all answer-only, two levels, nothing transfers",
         [](FlowViewTest& t) { t.setting(132, 1); t.setting(131, 1); t.setting(123, 1); },
         2,
         {{"imgCallRep2B", 1}, {"imgTransB", 2}, {"imgAnsOnly2B", 2}, {"imgAnsOnly3B", 0}, {"imgHungUpB", 4},
          {"imgInternalB", 1}, {"imgExternalB", 1}}},
        {"all answer-only, level 1 transfers (214)",
         [](FlowViewTest& t) {
             // The settings equal those of the row before; only group row 100 differs, and it
             // alone moves imgCallRep2B from variant 0 (mask 1) to variant 1 (mask 2).
             t.setting(132, 1); t.setting(131, 1); t.setting(123, 1);
             t.group(100, "fldMessage = 20, fldRegist = 1");
         },
         2,
         {{"imgCallRep2B", 2}, {"imgTransB", 2}}},
        {"all answer-only with an extension (224): transfer part solid black",
         [](FlowViewTest& t) {
             // An extension in row 100 takes imgTransB from variant 1 to variant 2, so the mask
             // goes from 2 to 4.
             t.setting(132, 1); t.setting(131, 1);
             t.group(100, "fldSetInternal = 1");
         },
         2,
         {{"imgTransB", 4}, {"imgInternalB", 2}, {"imgExternalB", 1}}},
        {"all answer-only, three levels, outside number (226)",
         [](FlowViewTest& t) {
             // With three levels the answer-only picture is imgAnsOnly3B and the two-level ones
             // give 0. Repeat 0 leaves imgCallRep3B at variant 0.
             t.setting(132, 0); t.setting(131, 1); t.setting(123, 0);
             t.group(100, "fldSetExternal = 1");
         },
         2,
         {{"imgTransB", 4}, {"imgExternalB", 2}, {"imgAnsOnly3B", 2}, {"imgAnsOnly2B", 0}, {"imgCallRep3B", 1},
          {"imgCallRep2B", 0}}},
        {"a last-level extension does not count in the all-answer-only tree",
         [](FlowViewTest& t) {
             // The same assignment as in the extension row above, but on row 101 in place of 100:
             // imgTransB stays at mask 2 and imgInternalB at variant 0.
             t.setting(132, 1); t.setting(131, 1);
             t.group(101, "fldSetInternal = 1");
         },
         2,
         {{"imgTransB", 2}, {"imgInternalB", 1}}},
        {"tree selection repeat off", [](FlowViewTest& t) { t.setting(122, 0); }, 2, {{"imgMsgRepB", 1}}},
        {"answer-only message repeat", [](FlowViewTest& t) { t.setting(143, 0); }, 4, {{"imgMsgRepD", 1}}},
        {"answer-only message repeat on", [](FlowViewTest& t) { t.setting(143, 3); }, 4, {{"imgMsgRepD", 2}}},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the database for each row; otherwise 131 = 1 from an all answer-only row would
        // carry over into the next ones. The framework's own SetUp and TearDown still frame the
        // loop, so the calls stay paired.
        TearDown();
        SetUp();
        c.setup(*this);
        const FlowView v = draw(c.mode);
        // value() gives 0 for a name without an entry, so an expected 0 also covers a route the
        // view does not list.
        for (const auto& [name, mask] : c.routes)
            EXPECT_EQ(v.routes.value(QString::fromLatin1(name)), mask) << name;
    }
}

// The same boxes are read before and after 131 changes. Box 7 moves from (4680, 4920) to (5880,
// 2880), 1200 to the right and 2040 up; box 8 disappears, while 61 is checked for its grey colour.
TEST_F(FlowViewTest, AllAnswerOnlyTreeRaisesSelectionEndAndDropsTheTransferMessages)
{
    FlowView v = draw(2);
    EXPECT_EQ(v.box(QStringLiteral("cmdMessageB"), 7).place, QPoint(4680, 4920));
    EXPECT_TRUE(v.box(QStringLiteral("cmdMessageB"), 8).visible);
    setting(131, 1);
    v = draw(2);
    EXPECT_EQ(v.box(QStringLiteral("cmdMessageB"), 7).place, QPoint(5880, 2880));
    EXPECT_FALSE(v.box(QStringLiteral("cmdMessageB"), 8).visible);
    EXPECT_EQ(v.box(QStringLiteral("cmdMessageB"), 61).colour, flow::kButtonFace);
    EXPECT_EQ(v.chkAnsOnly, 1);
    // 132 is not set in this test, so the two-level mark comes from the database as generated.
    EXPECT_EQ(v.chkTwoStep, 1);
}

// Every arrow of a shown route ends on something the chart shows: a box, a
// station the route draws for a box the chart hides, an end circle or
// another line it joins.
TEST_F(FlowViewTest, EveryArrowOfTheTreeEndsOnSomethingShown)
{
    // Both tree kinds with both level counts, then the two-level answer-only tree once more with
    // an extension and an outside number in effect.
    const struct {
        int ansOnly, twoStep;
        bool callsInEffect;
    } cases[] = {{0, 1, false}, {0, 0, false}, {1, 1, false}, {1, 0, false}, {1, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ansOnly) + std::to_string(c.twoStep) + (c.callsInEffect ? " calls" : ""));
        setting(131, c.ansOnly);
        setting(132, c.twoStep);
        // These cases share one database, so both flags are written in either direction, as the
        // two settings are; nothing is left over from the case before.
        group(100, c.callsInEffect ? "fldSetInternal = 1, fldSetExternal = 1" : "fldSetInternal = 0, fldSetExternal = 0");
        const FlowView v = draw(2);
        std::vector<QRect> targets;
        for (const flow::BoxSpec& b : flow::boxes()) {
            const flow::BoxView& bv = v.box(b.array, b.index);
            // The position comes from the view and only the size from the design, because drawing
            // can move a box, as it does box 7 in the all answer-only tree.
            if (b.chart == 1 && bv.visible)
                targets.push_back(QRect(bv.place, b.place.size()));
        }
        for (const flow::RouteStation& st : flow::routeStations(1, v))
            targets.push_back(st.place);
        std::vector<std::pair<QPoint, QPoint>> lines;
        for (const flow::RouteSpec& r : flow::routes()) {
            // routes() holds an entry per variant, so the name alone is not enough: a hidden
            // variant must supply neither targets nor arrows.
            if (r.chart != 1 || !v.shows(r.name, r.variant))
                continue;
            // An end circle counts as the square around it: the single point at its centre,
            // widened by kEndRadius on all four sides.
            for (const flow::RouteEnd& e : r.geometry->ends)
                targets.push_back(QRect(e.centre, e.centre).adjusted(-flow::kEndRadius, -flow::kEndRadius,
                                                                     flow::kEndRadius, flow::kEndRadius));
            for (const flow::RoutePath& p : r.geometry->paths)
                for (size_t i = 1; i < p.points.size(); ++i)
                    lines.emplace_back(p.points[i - 1], p.points[i]);
        }
        const auto onLine = [&](QPoint tip, QPoint from) {
            return std::any_of(lines.cbegin(), lines.cend(), [&](const auto& l) {
                // Without this exclusion every arrow would pass, since its tip lies on its own
                // last segment. Earlier segments of the same path still count.
                if (l.second == tip && l.first == from)
                    return false;  // the arrow's own segment
                // normalized() also admits segments drawn leftwards or upwards, and the margin
                // gives a straight line some width: one from (100, 500) to (900, 500) accepts tips
                // from x 80 to 920 and y 480 to 520. For a slanted segment the whole enclosing
                // rectangle counts.
                const QRect span = QRect(l.first, l.second).normalized().adjusted(-20, -20, 20, 20);
                return span.contains(tip);
            });
        };
        for (const flow::RouteSpec& r : flow::routes()) {
            if (r.chart != 1 || !v.shows(r.name, r.variant))
                continue;
            for (const flow::RoutePath& p : r.geometry->paths) {
                // Only arrowheads need a target. The size check also protects the access to the
                // last point but one below.
                if (!p.arrow || p.points.size() < 2)
                    continue;
                const QPoint tip = p.points.back();
                const bool met = std::any_of(targets.cbegin(), targets.cend(),
                                             [&](const QRect& t) { return t.adjusted(-20, -20, 20, 20).contains(tip); });
                // Boxes, stations and circles are tried first, with the same margin of 20; other
                // lines are searched only when none of them is met.
                EXPECT_TRUE(met || onLine(tip, p.points[p.points.size() - 2]))
                    << r.name.toStdString() << "(" << r.variant << ") at " << tip.x() << "," << tip.y();
            }
        }
    }
}

TEST_F(FlowViewTest, UnusedMessagesReadUnusedOnGreyOrLeaveTheTree)
{
    // Two separate flags: fldUse = 0 greys the box and changes its caption, while fldAnsTree = 0
    // goes with its absence from the tree. Channel 10 gets only the first and so stays visible
    // there.
    message(5, "fldUse = 0, fldAnsTree = 0");
    message(10, "fldUse = 0");
    message(11, "fldName = 'パターンＡ１'");
    message(61, "fldName = '呼出１'");
    // Mode 0 draws all charts, which the expectations on several box arrays below depend on.
    const FlowView v = draw(0);

    const flow::BoxView& a5 = v.box(QStringLiteral("cmdMessageA"), 5);
    EXPECT_EQ(a5.caption, QStringLiteral("5ch 使用しない"));
    EXPECT_EQ(a5.colour, flow::kButtonFace);
    EXPECT_FALSE(v.box(QStringLiteral("cmdMessageB"), 5).visible);
    EXPECT_FALSE(v.box(QStringLiteral("cmdMessageB"), 3).visible);  // never the tree's

    const flow::BoxView& b10 = v.box(QStringLiteral("cmdMessageB"), 10);
    EXPECT_EQ(b10.caption, QStringLiteral("10ch 使用しない"));
    EXPECT_TRUE(b10.visible);
    EXPECT_TRUE(v.lblWaitHintA);
    EXPECT_TRUE(v.lblWaitHintB);

    // A box for a range of channels takes the name of its first channel without the closing
    // number: パターンＡ１ on channel 11 reads パターンＡ after "11-15ch".
    EXPECT_EQ(v.box(QStringLiteral("cmdMessageA"), 11).caption, QStringLiteral("11-15ch パターンＡ"));
    EXPECT_EQ(v.box(QStringLiteral("cmdMessageA"), 61).caption, QStringLiteral("61-69ch 呼出"));
    EXPECT_EQ(v.box(QStringLiteral("cmdMessageA"), 61).colour, flow::kLightBlue);
    // v is a value and does not see this change; the new name shows only in the view that the next
    // call draws.
    message(71, "fldName = '着信案内１'");
    EXPECT_EQ(draw(3).box(QStringLiteral("cmdMessageC"), 71).caption, QStringLiteral("71-79ch 着信案内"));
    // The name comes from the generated data, so it is read back here and not written into the
    // test.
    const QString greeting = gdbData.scalarText(QStringLiteral("SELECT fldName FROM tblMessage WHERE fldCh = 1"));
    EXPECT_EQ(v.box(QStringLiteral("cmdMessageD"), 1).caption, QStringLiteral("1ch ") + greeting);
    EXPECT_EQ(v.box(QStringLiteral("cmdMessageE"), 93).caption.left(5), QStringLiteral("93ch "));

    // The tree that only answers does not play the hold tone: no remark there.
    setting(131, 1);
    EXPECT_FALSE(draw(2).lblWaitHintB);
}

TEST_F(FlowViewTest, TransferOnlyRedrawKeepsOtherChartsCaptionsButRefreshesMessages)
{
    message(5, "fldUse = 0");
    FlowView v = draw(0);
    const QString repeat = v.box(QStringLiteral("cmdSetting"), 102).caption;
    EXPECT_TRUE(repeat.startsWith(QStringLiteral("メッセージ ")));
    setting(102, 0);
    // Draws into the kept view on purpose: draw() would begin with a new one, and the caption
    // remembered above would be gone whatever the redraw did.
    flow::drawFlow(v, 3);
    EXPECT_EQ(v.box(QStringLiteral("cmdSetting"), 102).caption, repeat);
    // Pass 2 reaches every chart; the use marks wait for the next full drawing.
    const QString name = gdbData.scalarText(QStringLiteral("SELECT fldName FROM tblMessage WHERE fldCh = 5"));
    EXPECT_EQ(v.box(QStringLiteral("cmdMessageA"), 5).caption, QStringLiteral("5ch ") + name);
    EXPECT_EQ(v.box(QStringLiteral("cmdMessageA"), 5).colour, flow::kLightBlue);
    // Mode 1 covers the chart of setting 102, so the value 0 stored earlier reaches its caption
    // only now.
    flow::drawFlow(v, 1);
    EXPECT_NE(v.box(QStringLiteral("cmdSetting"), 102).caption, repeat);
}

// Drawing the tree is not a pure read: in this state it writes 131 to the database and marks the
// data as changed. Drawing another chart first shows that the write belongs to the tree's drawing
// and not to loading the settings.
TEST_F(FlowViewTest, NoTransferLineStoresTheAllAnswerOnlyTreeBeforeDrawingIt)
{
    setting(1, 3);
    setting(3, 0);
    FlowView v = draw(1);
    EXPECT_EQ(stored(131), 0);  // the tree is not drawn
    EXPECT_FALSE(gfDataChange);
    v = draw(2);
    EXPECT_EQ(stored(131), 1);
    EXPECT_TRUE(gfDataChange);
    EXPECT_TRUE(gfTreeAnsOnly);
    EXPECT_EQ(v.chkAnsOnly, 1);
    EXPECT_EQ(v.box(QStringLiteral("cmdMessageB"), 7).place, QPoint(5880, 2880));
    // Mask 4 is variant 2, the same end road as in the route table's all answer-only row where
    // nothing transfers.
    EXPECT_EQ(v.routes.value(QStringLiteral("imgHungUpB")), 4u);
}

TEST_F(FlowViewTest, SetUpColoursHintsAndServiceBoxes)
{
    // These edits go to Master.dat, which initialView is given, not to the working database, and
    // have to be made before the view is built. Order 0 takes the hint and the light orange from
    // 104; order 100 leaves 105 its hint.
    folder.master(QStringLiteral("UPDATE tblSetting SET fldOrder = 0 WHERE fldSetNo = 104"));
    folder.master(QStringLiteral("UPDATE tblSetting SET fldOrder = 100 WHERE fldSetNo = 105"));
    for (bool service : {false, true}) {
        SCOPED_TRACE(service);
        // No drawFlow follows, so what is checked is the set-up alone: stems, colours and hints
        // without setting values.
        const FlowView v = flow::initialView(folder.file(QStringLiteral("Master.dat")), service, false);
        const flow::BoxView& ring = v.box(QStringLiteral("cmdSetting"), 101);
        EXPECT_EQ(ring.colour, flow::kLightOrange);
        EXPECT_FALSE(ring.hint.isEmpty());
        const flow::BoxView& selection = v.box(QStringLiteral("cmdSetting"), 104);
        EXPECT_EQ(selection.colour, 0xC0E0FF);  // the design colour stays
        EXPECT_TRUE(selection.hint.isEmpty());
        EXPECT_FALSE(v.box(QStringLiteral("cmdSetting"), 105).hint.isEmpty());
        const flow::BoxView& test = v.box(QStringLiteral("cmdSetting"), 151);
        EXPECT_EQ(test.colour, flow::kButtonFace);
        // Service mode decides only whether this box can be pressed; its grey is the same in both
        // passes.
        EXPECT_EQ(test.enabled, service);
        EXPECT_FALSE(v.box(QStringLiteral("cmdSetting"), 157).visible);
        EXPECT_EQ(v.box(QStringLiteral("cmdAnsTrans"), 1).caption, QStringLiteral("選択転送 A1-A5"));
        EXPECT_EQ(v.box(QStringLiteral("cmdTransOnly"), 1).caption, QStringLiteral("転送専用 c1-c5"));
        EXPECT_EQ(v.box(QStringLiteral("cmdAnsTree"), 4).colour, flow::kLightGreen);
    }
}

TEST_F(FlowViewTest, SettingCaptionsAreTheStemAndTheShownValue)
{
    setting(101, 3);
    const FlowView v = draw(1);
    const QString caption = v.box(QStringLiteral("cmdSetting"), 101).caption;
    EXPECT_TRUE(caption.startsWith(QStringLiteral("着信ベル ")));
    // Either digit width is accepted; the test settles the value, not its form.
    EXPECT_TRUE(caption.contains(QStringLiteral("３")) || caption.contains(QStringLiteral("3"))) << caption.toStdString();
    // The tree's boxes were not read by a drawing of chart 0.
    EXPECT_EQ(v.box(QStringLiteral("cmdSetting"), 121).caption, QStringLiteral("着信ベル"));
}

// Every route lies inside its chart and every box with its design place too;
// the variants of a switchable route share one geometry (only the bold end
// road of the all-answer-only tree has its own).
TEST(FlowGeometry, RoutesAndBoxesStayInsideTheirCharts)
{
    for (const flow::BoxSpec& b : flow::boxes()) {
        // A QRect ends one unit before its width and height, so a point with x equal to the
        // chart's width already lies outside.
        const QRect chart(0, 0, flow::chartWidth(b.chart), flow::kChartHeight);
        EXPECT_TRUE(chart.contains(b.place)) << b.array.toStdString() << b.index;
    }
    std::map<QString, const flow::RouteGeometry*> first;
    for (const flow::RouteSpec& r : flow::routes()) {
        const QRect chart(0, 0, flow::chartWidth(r.chart), flow::kChartHeight);
        for (const flow::RoutePath& p : r.geometry->paths)
            for (const QPoint& pt : p.points)
                EXPECT_TRUE(chart.contains(pt)) << r.name.toStdString();
        for (const flow::RouteRemark& m : r.geometry->remarks)
            EXPECT_TRUE(chart.contains(m.rect)) << r.name.toStdString();
        // emplace keeps the first geometry listed for a name, and later variants must point to
        // that very object, not to an equal copy. BoldGreen is exempt only as a later entry:
        // listed first with a geometry of its own, it would become the measure for the others.
        const auto [it, added] = first.emplace(r.name, r.geometry);
        if (!added && r.style != flow::RouteStyle::BoldGreen) {
            EXPECT_EQ(it->second, r.geometry) << r.name.toStdString();
        }
    }
}

TEST(FlowNavigation, BoxesOpenTheEditorOfWhatTheyShow)
{
    struct Case {
        const char* array;
        int index;
        int chart;
        const char* form;
        QVariantList args;
    };
    // For frmMessage the first argument is the chart plus one, so chart 3 gives 4; setting 104
    // opens with 2 although it stands on chart 0. An index of 0 can stand for a whole range, whose
    // first number is then passed: 71 for cmdMessageC, 81 for cmdAnsOnly.
    const Case cases[] = {
        {"cmdSetting", 104, 0, "frmSetting", {2, 104}},   {"cmdSetting", 152, 4, "frmSetting", {5, 152}},
        {"cmdSetting", 142, 3, "frmSetting", {4, 142}},   {"cmdMessageB", 0, 1, "frmMessage", {2, 1}},
        {"cmdMessageD", 1, 3, "frmMessage", {4, 1}},      {"cmdMessageC", 0, 2, "frmMessage", {3, 71}},
        {"cmdAnsOnly", 0, 3, "frmMessage", {4, 81}},      {"cmdTransOnly", 0, 2, "frmSetTel", {101}},
        {"cmdCard", 0, 4, "frmCard", {15}},               {"cmdAnsTree", 4, 1, "frmGroupStep", {2}},
    };
    for (const Case& c : cases) {
        const flow::Target t = flow::navigationOf(QString::fromLatin1(c.array), c.index, c.chart);
        EXPECT_EQ(t.form, QString::fromLatin1(c.form)) << c.array << c.index;
        EXPECT_EQ(t.args, c.args) << c.array << c.index;
    }
    // navigationOf reads no settings here; it only marks that the target needs a transfer line,
    // and acting on the mark is left to its caller.
    EXPECT_TRUE(flow::navigationOf(QStringLiteral("cmdOperation"), 0, 4).needsTransferLine);
    EXPECT_FALSE(flow::navigationOf(QStringLiteral("cmdMessageE"), 93, 4).needsTransferLine);
}

} // namespace
