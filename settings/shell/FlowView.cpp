// The drawing of the flow charts: from the working database and the answer
// mode to what every box and route shows.
#include "shell/FlowChart.h"

#include "store/Database.h"
#include "store/DerivedFlags.h"
#include "store/Globals.h"
#include "store/Numbers.h"
#include "store/SettingData.h"
#include "store/SettingState.h"
#include "store/Vocabulary.h"

namespace mk::flow {
namespace {

// The lookup inserts a default box when the name is unknown, so a number that comes from a
// database row must pass has() first. Without that check a stray row would add a box to the view.
BoxView& at(FlowView& v, const QString& array, int index) { return v.boxes[boxName(array, index)]; }

bool has(const FlowView& v, const QString& array, int index) { return v.boxes.contains(boxName(array, index)); }

// A dotted (0) and a solid (1) variant: 0 shows the dotted one.
void pairRule(FlowView& v, const QString& route, int value) { v.routes[route] = value == 0 ? 1u : 2u; }

// Changes one bit of the route's mask and keeps the others, whereas pairRule replaces the whole
// mask. With a mask of 1, switching variant 2 on gives 5, and switching variant 0 off then leaves
// 4.
void showVariant(FlowView& v, const QString& route, int variant, bool on)
{
    unsigned& m = v.routes[route];
    m = on ? (m | (1u << variant)) : (m & ~(1u << variant));
}

// The drawing's set types per mode (pass 1) and message types (pass 3).
QString setTypesOf(int iMode)
{
    // The text goes straight into the IN list of passSettings. Types 6 and 7 are part of each list
    // because the routes also depend on them; a mode outside 1 to 5 takes the whole range 2 to 7.
    switch (iMode) {
    case 1: return QStringLiteral("2, 6, 7");
    case 2: return QStringLiteral("3, 6, 7");
    case 3: return QStringLiteral("6, 7");
    case 4: return QStringLiteral("4, 6, 7");
    case 5: return QStringLiteral("5, 6, 7");
    default: return QStringLiteral("2, 3, 4, 5, 6, 7");
    }
}

QString messageTypesOf(int iMode)
{
    // Modes 1 and 2 share the default list with the out-of-range modes. Rows of a type left out
    // here are not touched by passMessageUse and keep what passMessageCaptions gave them.
    switch (iMode) {
    case 3:
    case 5: return QStringLiteral("8");
    case 4: return QStringLiteral("1");
    default: return QStringLiteral("1, 2, 7, 8");
    }
}

const QStringList kMessageArrays = {QStringLiteral("cmdMessageA"), QStringLiteral("cmdMessageB"),
                                    QStringLiteral("cmdMessageC"), QStringLiteral("cmdMessageD"),
                                    QStringLiteral("cmdMessageE")};

// Turns the stored settings into box captions and route masks. The rows must arrive in order of
// fldSetNo: 222 sets the base state of imgTransB, and 224 and 226 may then override it. In another
// order 222 would wipe out their change. The globals gfTreeAnsOnly, gfTwoStep and gfTreeTransUsed
// must be current before the call.
void passSettings(FlowView& v, int iMode)
{
    // Column names come from our own constant list; the set types too.
    sql::Statement st = gdbData.prepare(
        QStringLiteral("SELECT fldSetType, fldSetNo, fldOrder, fldValue, fldShowStr, fldSelect1, fldSelect2, "
                       "fldSelect3, fldSelect4, fldSelect5, fldMin, fldMax, fldToolTip FROM tblSetting "
                       "WHERE fldSetType IN (%1) ORDER BY fldSetNo")
            .arg(setTypesOf(iMode)));
    const QString setting = QStringLiteral("cmdSetting");
    while (st.step()) {
        const SetData data = setDataFromRow(st);
        const int no = data.SetNo;
        const int value = data.Value;
        // Rows with an order outside 1 to 99, or without a box in the drawing, get no caption but
        // still go through the switch below, since they can steer a route.
        if (data.Order >= 1 && data.Order <= 99 && has(v, setting, no))
            at(v, setting, no).caption = st.columnText(QStringLiteral("fldToolTip")) + QLatin1Char(' ')
                                         + gfnvGetShowValue(data);
        switch (no) {
        case 102: pairRule(v, QStringLiteral("imgMsgRepA"), value); break;
        case 103: pairRule(v, QStringLiteral("imgCallRepA"), value); break;
        case 221: pairRule(v, QStringLiteral("imgHungUpA"), value); break;
        case 223: pairRule(v, QStringLiteral("imgInternalA"), value); break;
        case 225: pairRule(v, QStringLiteral("imgExternalA"), value); break;
        case 122: pairRule(v, QStringLiteral("imgMsgRepB"), value); break;
        case 123: {
            // The value alone does not make this route solid: when the tree answers only,
            // gfTreeTransUsed must be set too. With value 1, gfTreeAnsOnly true and
            // gfTreeTransUsed false the mask is 1, the dotted variant. The same mask then goes to
            // the route of the current step count, and the other route is blanked.
            const unsigned solid = value != 0 && (gfTreeTransUsed || !gfTreeAnsOnly) ? 2u : 1u;
            v.routes[QStringLiteral("imgCallRep2B")] = gfTwoStep ? solid : 0u;
            v.routes[QStringLiteral("imgCallRep3B")] = gfTwoStep ? 0u : solid;
            break;
        }
        case 222:
            // In an answer-only tree the plain variant 0 of imgTransB gives way to variant 1 or 2,
            // and the hang-up pair is replaced by the imgAnsOnly route that fits the step count.
            if (gfTreeAnsOnly) {
                showVariant(v, QStringLiteral("imgTransB"), 0, false);
                // The mask 3 covers variants 0 and 1. Bit 2 is left alone because afterSettings
                // decides it.
                v.routes[QStringLiteral("imgHungUpB")] &= ~3u;
                const QString shown = gfTwoStep ? QStringLiteral("imgAnsOnly2B") : QStringLiteral("imgAnsOnly3B");
                const QString hidden = gfTwoStep ? QStringLiteral("imgAnsOnly3B") : QStringLiteral("imgAnsOnly2B");
                v.routes[hidden] = 0;
                pairRule(v, shown, value);
                // Exactly one of variants 1 and 2 is on after these two calls: 1 for a nonzero
                // value, 2 for zero. Rows 224 and 226 can still switch over to 2.
                showVariant(v, QStringLiteral("imgTransB"), 1, value != 0);
                showVariant(v, QStringLiteral("imgTransB"), 2, value == 0);
            } else {
                // A plain assignment, so variants 1 and 2 left from an earlier answer-only drawing
                // disappear as well.
                v.routes[QStringLiteral("imgTransB")] = 1u;
                v.routes[QStringLiteral("imgAnsOnly2B")] = 0;
                v.routes[QStringLiteral("imgAnsOnly3B")] = 0;
                unsigned& m = v.routes[QStringLiteral("imgHungUpB")];
                // Swaps the dotted and solid bits while keeping bit 2. With a mask of 5 and a
                // nonzero value the result is 6.
                m = (m & ~3u) | (value == 0 ? 1u : 2u);
            }
            break;
        case 224:
        case 226:
            pairRule(v, no == 224 ? QStringLiteral("imgInternalB") : QStringLiteral("imgExternalB"), value);
            // A single nonzero value among 224 and 226 is enough to move imgTransB from variant 1
            // to variant 2, whatever 222 chose. A zero value changes nothing here, so it cannot
            // undo what the other row did.
            if (value != 0 && gfTreeAnsOnly) {
                showVariant(v, QStringLiteral("imgTransB"), 1, false);
                showVariant(v, QStringLiteral("imgTransB"), 2, true);
            }
            break;
        // Without a line to transfer on, the box shows as ticked whatever the stored value is, in
        // line with forceTreeAnsOnly.
        case setno::TreeAnsOnly: v.chkAnsOnly = noLineCanTransfer() ? 1 : value; break;
        case setno::TwoStep: v.chkTwoStep = value; break;
        case 143: pairRule(v, QStringLiteral("imgMsgRepD"), value); break;
        default: break;
        }
    }
}

// Settles what depends on the tree's shape rather than on a single row. It has to follow
// passSettings, whose row 222 can put back the hang-up bits that are cleared here.
void afterSettings(FlowView& v)
{
    BoxView& seven = at(v, QStringLiteral("cmdMessageB"), 7);
    // Both branches set the position, because the view is reused between drawings and message box
    // 7 must move back when the tree's shape changes.
    if (gfTreeAnsOnly) {
        v.routes[QStringLiteral("imgHungUpB")] &= ~3u;
        seven.place = QPoint(5880, 2880);
    } else {
        seven.place = QPoint(4680, 4920);
    }
    // Variant 2 of the hang-up route stands in for the pair cleared above, so an answer-only tree
    // ends with the mask's low three bits at 4.
    showVariant(v, QStringLiteral("imgHungUpB"), 2, gfTreeAnsOnly);
    // The third tree box and the route to it belong to the three-step tree and are switched
    // together.
    at(v, QStringLiteral("cmdAnsTree"), 3).visible = !gfTwoStep;
    v.routes[QStringLiteral("imgThreeStepB")] = gfTwoStep ? 0u : 1u;
}

// Range boxes show "first-lastch " and the first channel's name less its
// per-channel suffix.
QString messageCaption(int ch, int type, const QString& name)
{
    // The bounds shown come from this table, not from the row's channel; cut is the number of
    // characters dropped from the end of the name. For type 5 and the name "ABC12" the caption is
    // "21-29ch ABC".
    struct Range {
        int type, first, last, cut;
    };
    static constexpr Range ranges[] = {{3, 11, 15, 1}, {5, 21, 29, 2}, {6, 31, 60, 2},
                                       {7, 61, 69, 1}, {8, 71, 79, 1}, {9, 81, 89, 1}};
    if (type == 1 || type == 2 || type == 4 || type == 10)
        return QString::number(ch) + QStringLiteral("ch ") + name;
    // The clamp to 0 matters for names shorter than the cut: QString::left returns the entire
    // string for a negative length, so a one-character name with a cut of 2 would otherwise appear
    // in full.
    for (const Range& r : ranges)
        if (r.type == type)
            return QStringLiteral("%1-%2ch ").arg(r.first).arg(r.last) + name.left(std::max(0, int(name.size()) - r.cut));
    // Any other type yields an empty text, which still replaces the caption the box had.
    return {};
}

// Lays down the base look of the message boxes without regard to the mode. passMessageUse then
// corrects the boxes whose rows it reads, so this pass has to run first.
void passMessageCaptions(FlowView& v)
{
    // A range box needs one row, so the query takes the first channel of a range, such as 21 for
    // 21 to 29, next to the single-channel types.
    sql::Statement st = gdbData.prepare(
        QStringLiteral("SELECT fldCh, fldType, fldName, fldComment FROM tblMessage "
                       "WHERE fldType IN (1, 2, 10) OR fldCh IN (11, 20, 21, 31, 61, 71, 81) ORDER BY fldCh"));
    while (st.step()) {
        const int ch = st.columnInt(0);
        const QString caption = messageCaption(ch, st.columnInt(1), st.columnText(2));
        for (const QString& array : kMessageArrays) {
            if (!has(v, array, ch))
                continue;
            BoxView& b = at(v, array, ch);
            b.caption = caption;
            b.hint = st.columnText(3);
            b.colour = kLightBlue;
        }
    }
    // The loop above coloured these two range boxes light blue. They go back to grey here, and
    // passMessageUse colours them again when it finds a row of the range that takes part.
    for (const QString& array : {QStringLiteral("cmdMessageA"), QStringLiteral("cmdMessageB")}) {
        at(v, array, 61).colour = kButtonFace;
        at(v, array, 71).colour = kButtonFace;
    }
    // passMessageUse only ever sets these flags, so they must be cleared at the start of a drawing
    // or an old hint would stay.
    v.lblWaitHintA = false;
    v.lblWaitHintB = false;
}

// Caption and colour of a message box by its use.
void markUse(BoxView& b, int ch, bool used, const QString& name)
{
    // For an unused channel 10 the caption becomes "10ch 使用しない" on a grey button, and the
    // message's own name is not shown.
    b.caption = QString::number(ch) + QStringLiteral("ch ") + (used ? name : QStringLiteral("使用しない"));
    b.colour = used ? kLightBlue : kButtonFace;
}

// Corrects the boxes of arrays A, B and D from the use flags in each row. The columns are read by
// position, so the SELECT list and the indexes 0 to 7 below must change together.
void passMessageUse(FlowView& v, int iMode)
{
    sql::Statement st = gdbData.prepare(
        QStringLiteral("SELECT fldCh, fldType, fldUse, fldName, fldAnsTrans, fldAnsTree, fldTreeAnsOnly, fldAnsOnly "
                       "FROM tblMessage WHERE fldType IN (%1)")
            .arg(messageTypesOf(iMode)));
    while (st.step()) {
        const int ch = st.columnInt(0);
        const int type = st.columnInt(1);
        const bool used = st.columnBool(2);
        const QString name = st.columnText(3);
        // Channels of types 7 and 8 have no box of their own here; they act on the shared box 61
        // or 71.
        const bool range = type == 7 || type == 8;
        const int rangeBox = type == 7 ? 61 : 71;

        if (st.columnBool(4)) {
            const QString a = QStringLiteral("cmdMessageA");
            if (range) {
                // One participating row colours the range box, even if that row's fldUse is off.
                // No row turns it grey again, so the order of the rows does not matter.
                at(v, a, rangeBox).colour = kLightBlue;
            } else if (has(v, a, ch)) {
                markUse(at(v, a, ch), ch, used, name);
                if (ch == 10 && !used)
                    v.lblWaitHintA = true;
            }
        }

        // Membership in the tree has two flags: fldTreeAnsOnly counts when the tree answers only,
        // fldAnsTree otherwise.
        const bool inTree = gfTreeAnsOnly ? st.columnBool(6) : st.columnBool(5);
        const QString b = QStringLiteral("cmdMessageB");
        if (inTree) {
            if (range) {
                at(v, b, rangeBox).colour = kLightBlue;
            } else if (has(v, b, ch)) {
                BoxView& box = at(v, b, ch);
                markUse(box, ch, used, name);
                // An earlier drawing may have hidden this box in the branch below, so it must be
                // shown again explicitly.
                box.visible = true;
                if (ch == 10 && !used)
                    v.lblWaitHintB = true;
            }
        } else if (!range && has(v, b, ch)) {
            at(v, b, ch).visible = false;
        }

        const QString d = QStringLiteral("cmdMessageD");
        if (st.columnBool(7) && has(v, d, ch))
            markUse(at(v, d, ch), ch, used, name);
    }
}

// The tree cannot transfer without a line: setting 131 is forced on before
// anything is drawn, so the drawing never has to start over from within.
void forceTreeAnsOnly()
{
    // When the setting is already on, nothing is written and no second recompute runs.
    if (!noLineCanTransfer() || gfTreeAnsOnly)
        return;
    SetData d;
    d.SetNo = setno::TreeAnsOnly;
    d.Value = 1;
    if (gfnfSetSettingData(d)) {
        // The recompute reads the tree's shape from the globals.
        gfTreeAnsOnly = true;
        recompute::flowChartRedraw();
    }
}

} // namespace

const BoxView& FlowView::box(const QString& array, int index) const
{
    // A shared empty box lets the method return a reference for an unknown name. The lookup does
    // not insert, unlike at(), so it works on a const view.
    static const BoxView none;
    const auto it = boxes.constFind(boxName(array, index));
    return it == boxes.constEnd() ? none : *it;
}

bool noLineCanTransfer() { return glAnsLine == 3 && glTransLine == 10; }

// Builds the part of the view that does not depend on the working database; drawFlow then overlays
// the current state. The later steps rely on the boxes inserted first, and the catalogue's texts
// come after the fixed ones.
FlowView initialView(const QString& sMasterPath, bool fService, bool fDebug)
{
    FlowView v;
    for (const BoxSpec& s : boxes()) {
        BoxView b;
        b.caption = s.caption;
        b.colour = s.colour;
        b.place = s.place.topLeft();
        v.boxes.insert(boxName(s.array, s.index), b);
    }
    // Roads start with their variant 0 visible, which is bit 0 of the mask. imgTransB is left out
    // because row 222 determines its variants.
    for (const RouteSpec& r : routes())
        if (r.style == RouteStyle::Road && r.variant == 0 && r.name != QLatin1String("imgTransB"))
            v.routes[r.name] = 1u;
    v.routes[QStringLiteral("imgTransA")] = 1u;
    v.routes[QStringLiteral("imgEndB")] = 1u;

    const QString transHint = QStringLiteral("転送先の転送種別、転送先電話番号、")
                              + QStringLiteral("呼出案内・着信案内のメッセージなどを設定します。");
    const QString treeHint = QStringLiteral("ツリー案内のメッセージなどを設定します。");
    // The underscore in each prefix ends the array's name, so an array whose name merely starts
    // the same way is not coloured.
    for (auto it = v.boxes.begin(); it != v.boxes.end(); ++it) {
        const QString& name = it.key();
        if (name.startsWith(QLatin1String("cmdAnsTrans_")) || name.startsWith(QLatin1String("cmdAnsTree_"))
            || name.startsWith(QLatin1String("cmdTransOnly_")) || name.startsWith(QLatin1String("cmdAnsOnly_"))
            || name.startsWith(QLatin1String("cmdOperation_")))
            it->colour = kLightGreen;
    }
    at(v, QStringLiteral("cmdAnsTrans"), 1) .caption = QStringLiteral("選択転送") + QStringLiteral(" A1-A5");
    at(v, QStringLiteral("cmdAnsTrans"), 1).hint = QStringLiteral("パターンの選択、応答するメッセージなどを設定します。");
    at(v, QStringLiteral("cmdAnsTrans"), 2).hint = transHint;
    at(v, QStringLiteral("cmdAnsTree"), 1).caption = QStringLiteral("20ch ツリー案内１");
    at(v, QStringLiteral("cmdAnsTree"), 2).caption = QStringLiteral("21-29ch ツリー案内２");
    at(v, QStringLiteral("cmdAnsTree"), 3).caption = QStringLiteral("31-60ch ツリー案内３");
    for (int i = 1; i <= 3; ++i)
        at(v, QStringLiteral("cmdAnsTree"), i).hint = treeHint;
    at(v, QStringLiteral("cmdAnsTree"), 4).hint = transHint;
    at(v, QStringLiteral("cmdTransOnly"), 1).caption = QStringLiteral("転送専用") + QStringLiteral(" c1-c5");
    at(v, QStringLiteral("cmdTransOnly"), 1).hint = QStringLiteral("転送先電話番号、着信案内のメッセージなどを設定します。");
    at(v, QStringLiteral("cmdAnsOnly"), 1).caption = QStringLiteral("81-89ch 応答案内");
    at(v, QStringLiteral("cmdAnsOnly"), 1).hint = QStringLiteral("メッセージ内容の編集・使用設定をします。");
    at(v, QStringLiteral("cmdOperation"), 1).hint = QStringLiteral("転送先の転送種別、転送先電話番号を設定します。");
    at(v, QStringLiteral("cmdSetLine"), 1).hint = QStringLiteral("装置に接続されている電話回線に関する設定をします。");
    at(v, QStringLiteral("cmdSetLine"), 1).colour = kLightOrange;

    // The hints and colours of the listed settings come from the catalogue.
    sql::Database master;
    gsbOpenDataBase(master, sMasterPath);
    // If the catalogue cannot be opened, the boxes keep the colours from the layout table and the
    // setting boxes have no hints; the view is still returned.
    if (master.isOpen()) {
        sql::Statement st = master.prepare(
            QStringLiteral("SELECT fldSetType, fldSetNo, fldHint FROM tblSetting WHERE fldSetType IN (2, 3, 4, 5) "
                           "AND fldOrder >= 1 AND fldOrder <= 100 ORDER BY fldSetNo"));
        while (st.step()) {
            const int no = st.columnInt(1);
            if (!has(v, QStringLiteral("cmdSetting"), no))
                continue;
            BoxView& b = at(v, QStringLiteral("cmdSetting"), no);
            b.hint = st.columnText(2);
            b.colour = st.columnInt(0) == 5 ? kButtonFace : kLightOrange;
        }
        // The statement is released before the close, because an SQLite connection cannot be fully
        // closed while a prepared statement still exists on it.
        st = {};
        gsbCloseDataBase(master);
    }
    // Boxes 151 to 160 stay visible without service rights but cannot be pressed. Visibility of
    // 153 and 157 depends on fDebug separately.
    for (int no = 151; no <= 160; ++no)
        if (has(v, QStringLiteral("cmdSetting"), no))
            at(v, QStringLiteral("cmdSetting"), no).enabled = fService;
    at(v, QStringLiteral("cmdSetting"), 153).visible = fDebug;
    at(v, QStringLiteral("cmdSetting"), 157).visible = fDebug;
    at(v, QStringLiteral("cmdSetting"), setno::TreePause).visible = false;
    at(v, QStringLiteral("cmdSetting"), setno::TreeRepeat).visible = false;
    return v;
}

// Brings a view from initialView up to date and can be called repeatedly on it. The recompute
// comes first because the passes read its globals, and the message use goes last because it
// overrides the captions pass.
void drawFlow(FlowView& v, int iMode)
{
    recompute::flowChartRedraw();
    // Applies to the modes that draw the tree: 2 and any value outside 1 to 5. Modes 1, 3, 4 and 5
    // leave the setting as stored.
    if (iMode < 1 || iMode > 5 || iMode == 2)
        forceTreeAnsOnly();
    passSettings(v, iMode);
    afterSettings(v);
    passMessageCaptions(v);
    passMessageUse(v, iMode);
}

// Maps a pressed box to the form to open and its arguments. An unknown array gives an empty
// target.
Target navigationOf(const QString& array, int index, int chart)
{
    const auto is = [&array](const char* a) { return array == QLatin1String(a); };
    // Index 0 is replaced by channel 1 for the message boxes that pass their channel on.
    const int ch0 = index == 0 ? 1 : index;
    if (is("cmdSetting")) {
        // Indexed by the chart, counted from 0, so chart 3 with setting 143 opens frmSetting with
        // {4, 143}. The zero marks the chart without setting boxes of its own; the bounds are
        // tested before the array is read.
        static constexpr int types[kCharts] = {2, 3, 0, 4, 5};
        if (chart < 0 || chart >= kCharts || types[chart] == 0)
            return {};
        return {QStringLiteral("frmSetting"), {types[chart], index}};
    }
    if (is("cmdAnsTrans"))
        return {QStringLiteral("frmGroupStep"), {1}};
    if (is("cmdSettingA"))
        return {QStringLiteral("frmSetting"), {2, 0}};
    if (is("cmdMessageA"))
        return {QStringLiteral("frmMessage"), {1, ch0}};
    if (is("cmdAnsTree"))
        return {QStringLiteral("frmGroupStep"), {2}};
    if (is("cmdSettingB"))
        return {QStringLiteral("frmSetting"), {3, 0}};
    if (is("cmdMessageB"))
        return {QStringLiteral("frmMessage"), {2, ch0}};
    if (is("cmdTransOnly"))
        return {QStringLiteral("frmSetTel"), {101}};
    // This box and cmdAnsOnly stand for a range, so the form opens at its first channel, 71 or 81,
    // whatever the index.
    if (is("cmdMessageC"))
        return {QStringLiteral("frmMessage"), {3, 71}};
    if (is("cmdAnsOnly"))
        return {QStringLiteral("frmMessage"), {4, 81}};
    if (is("cmdSettingD"))
        return {QStringLiteral("frmSetting"), {4, 0}};
    if (is("cmdMessageD"))
        return {QStringLiteral("frmMessage"), {4, ch0}};
    if (is("cmdSetLine"))
        return {QStringLiteral("frmSetting"), {1, 0}};
    // The form and argument equal those of cmdMessageE; the extra true is what tells the two
    // targets apart.
    if (is("cmdOperation"))
        return {QStringLiteral("frmGroupStep"), {5}, true};
    if (is("cmdMessageE"))
        return {QStringLiteral("frmGroupStep"), {5}};
    if (is("cmdCard"))
        return {QStringLiteral("frmCard"), {15}};
    return {};
}

// Charts count from 0 here, while drawFlow's modes count from 1. Any other number gets the texts
// of the combined chart, which borrows the tree's help topic.
ChartTexts chartTexts(int chart)
{
    switch (chart) {
    case 0: return {QStringLiteral("4-1."), QStringLiteral("選択転送"), QStringLiteral("応答後転送"), helptopic::AnsTransFlow};
    case 1: return {QStringLiteral("4-2."), QStringLiteral("ツリー転送"), QStringLiteral("ツリー応答"), helptopic::AnsTreeFlow};
    case 2: return {QStringLiteral("4-3."), QStringLiteral("転送専用"), QStringLiteral("無条件転送"), helptopic::TransOnlyFlow};
    case 3: return {QStringLiteral("4-4."), QStringLiteral("応答専用"), QStringLiteral("応答専用"), helptopic::AnsOnlyFlow};
    case 4: return {QStringLiteral("4-5."), QStringLiteral("工事試験"), QStringLiteral("工事試験"), helptopic::TestFlow};
    default: return {QStringLiteral("4."), QStringLiteral("動作フロー"), QStringLiteral("ツリー応答"), helptopic::AnsTreeFlow};
    }
}

} // namespace mk::flow
