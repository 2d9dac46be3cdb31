/*
 * Drives the group editor's selection: which pattern, tree dial or test group is current, and what
 * its combos, labels and step grid show. When a pattern or dial number changes, its handler first
 * stores the group being left through storeLeaving, then loads the guidance combo and sets the new
 * group number; groupChange then reads the group, its steps and the first visible row. Storing
 * reads m_groupNo and the combos, so it has to come before either is changed. The store, grid and
 * panel are passed in by the caller, and focus names the control that comes next.
 */
#include "editors/GroupSelection.h"

#include "store/DerivedFlags.h"
#include "store/Globals.h"
#include "store/Numbers.h"
#include "store/SettingState.h"
#include "store/TelData.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"

#include <cstdlib>

namespace mk::gs {
namespace {

// Indexed by the value of Mode, so the words must stay in the order of the enum; callers test for
// Mode::None first because it has no word here.
const QString kModeWord[3] = {QStringLiteral("選択転送"), QStringLiteral("ツリー転送"), QStringLiteral("工事試験")};

} // namespace

int iAnsModeOf(Mode m)
{
    switch (m) {
    case Mode::AnsTrans: return 1;
    case Mode::Tree: return 2;
    case Mode::Operation: return 5;
    default: return 0;
    }
}

Mode modeOfAnsMode(int iAnsMode)
{
    switch (iAnsMode) {
    case 1: return Mode::AnsTrans;
    case 2: return Mode::Tree;
    case 5: return Mode::Operation;
    default: return Mode::None;
    }
}

QString formCaption(Mode m, bool fShowNumber, bool fTwoStep, bool fTreeAnsOnly)
{
    QString number, text;
    switch (m) {
    case Mode::AnsTrans:
        number = QStringLiteral("5-1");
        text = QStringLiteral("選択転送　基本設定");
        break;
    case Mode::Tree:
        // Two-step adds 1 and answer-only adds 2 to the base 2, so three levels without
        // answer-only is 5-2 and two-step with it is 5-5.
        number = QStringLiteral("5-%1").arg(fTreeAnsOnly ? (fTwoStep ? 5 : 4) : (fTwoStep ? 3 : 2));
        text = QStringLiteral("ツリー転送　基本設定");
        break;
    case Mode::Operation:
        number = QStringLiteral("5-6");
        text = QStringLiteral("工事試験設定");
        break;
    default:
        number = QStringLiteral("5");
        text = QStringLiteral("選択番号の設定");
        break;
    }
    return fShowNumber ? number + QLatin1Char('.') + text : text;
}

int helpTopic(Mode m)
{
    switch (m) {
    case Mode::AnsTrans: return helptopic::AnsTransGroups;
    case Mode::Tree: return helptopic::AnsTreeGroups;
    case Mode::Operation: return helptopic::TestGroups;
    default: return helptopic::Program;
    }
}

int printMode(Mode m)
{
    switch (m) {
    case Mode::AnsTrans: return printmode::AnsTransGroups;
    case Mode::Tree: return printmode::AnsTreeGroups;
    case Mode::Operation: return printmode::TestGroup;
    default: return printmode::Nothing;
    }
}

QString delAllCaption(Mode m)
{
    return m == Mode::None ? QString() : kModeWord[static_cast<int>(m)] + QStringLiteral("の削除");
}

QString delAllToolTip(Mode m)
{
    if (m == Mode::AnsTrans)
        return QStringLiteral("選択されている登録パターンの内容をすべて削除します。");
    return m == Mode::None ? QString() : kModeWord[static_cast<int>(m)] + QStringLiteral("の登録内容をすべて削除します。");
}

QString entryFrameCaption(Mode m, bool fTwoStep)
{
    if (m == Mode::Tree)
        return fTwoStep ? QStringLiteral("３．転送先") : QStringLiteral("４．転送先");
    return QStringLiteral("２．転送先");
}

GroupSelection::GroupSelection(GroupStepStore& store, StepGrid& grid, EntryPanel& panel)
    : m_store(store), m_grid(grid), m_panel(panel)
{
}

bool GroupSelection::threeLevel() const { return !gfTwoStep; }

void GroupSelection::load()
{
    recompute::groupEditorLoad();
    m_grid.setup();
    m_panel.setAllowedKinds(dest::allowedKinds(glAnsLine, glTransLine));
    m_panel.talkGain = EntryPanel::kDefaultTalkGain;
    readGroupData(0);
}

bool GroupSelection::ansOnlyVisible(int level) const
{
    if (m_mode != Mode::Tree)
        return false;
    // Level 1 has its box only in debug mode; of levels 2 and 3 only the deepest one in the
    // current layout can have one.
    switch (level) {
    case 1: return gfDebug;
    case 2: return gfTwoStep && !gfTreeAnsOnly;
    case 3: return !gfTwoStep && !gfTreeAnsOnly;
    default: return false;
    }
}

QStringList GroupSelection::comboItems(int index) const
{
    switch (index) {
    case 3: return guidanceEntries(11, 15);
    case 4: return guidanceEntries(20, 20);
    case 5: return guidanceEntries(21, 29);
    case 6: return guidanceEntries(31, 60);
    case 10: return guidanceEntries(93, 93);
    case 7: return m_panel.callList;
    case 8: return m_panel.arrivalList;
    default: return {};
    }
}

int GroupSelection::comboChannel(int index) const
{
    return gfniGetNumber(comboItems(index).value(m_combo[static_cast<size_t>(index)]));
}

int GroupSelection::referenceChannel(int index) const
{
    const QStringList items = comboItems(index);
    const int chosen = index == 7 ? m_panel.callIndex : index == 8 ? m_panel.arrivalIndex : comboIndex(index);
    const int ch = gfniGetNumber(items.value(chosen));
    // With OFF chosen the first real channel of the list stands in: combo 3 at OFF gives 11.
    return ch == 0 && items.size() > 1 ? gfniGetNumber(items.value(1)) : ch;
}

int GroupSelection::comboIndexFor(int index, int iChannel) const
{
    const QString text = gfnsGetMessageName(iChannel, -1);
    return text.isEmpty() ? -1 : static_cast<int>(comboItems(index).indexOf(text));
}

void GroupSelection::setComboFromLabel(int index, const ChannelLabel& l)
{
    const int i = comboIndexFor(index, l.channel);
    m_combo[static_cast<size_t>(index)] = i > 0 ? i : 0;
}

ChannelLabel* GroupSelection::labelOf(int g)
{
    if (isPattern(g))
        return &lblAnsTrans[static_cast<size_t>(g - 1)];
    if (g == kTreeTop)
        return &lblTreeInfo;
    if (isTreeLevel2(g))
        return &lblGuideA[static_cast<size_t>(g - 101)];
    // Only the last digit counts: 113 and 123 share lblGuideB[2], so these labels show the
    // children of one level-2 dial at a time.
    if (isTreeLevel3(g))
        return &lblGuideB[static_cast<size_t>(g % 10 - 1)];
    if (g == kTestGroup)
        return &lblOperation;
    return nullptr;
}

// Layout --------------------------------------------------------------------

void GroupSelection::layout(Mode m)
{
    // Clearing every selection first stores the edits of the one being left, and makes the 1 set
    // below count as a change.
    setAnsTransNo(0);
    setTreeInfoNo(0);
    setGuideANo(0);
    setGuideBNo(0);
    setOperationNo(0);
    m_mode = m;
    // Test mode must be set before a group is selected, because loading its first row builds the
    // guidance lists and allowed kinds by it.
    m_panel.setTestMode(m == Mode::Operation);
    switch (m) {
    case Mode::AnsTrans:
        // The visible rows come first too: selecting the group loads the first visible row.
        m_grid.showOnly(1, kRows);
        setAnsTransNo(1);
        break;
    case Mode::Tree:
        setTreeInfoNo(1);
        break;
    case Mode::Operation:
        m_grid.showOnly(1, 2);
        setOperationNo(1);
        break;
    default: break;
    }
}

// Selection labels ------------------------------------------------------------

void GroupSelection::setAnsTransNo(int v)
{
    if (v == m_ansTransNo)
        return;
    m_ansTransNo = v;
    ansTransChange();
}

void GroupSelection::setTreeInfoNo(int v)
{
    if (v == m_treeInfoNo)
        return;
    m_treeInfoNo = v;
    treeInfoChange();
}

void GroupSelection::setGuideANo(int v)
{
    if (v == m_guideANo)
        return;
    m_guideANo = v;
    guideAChange();
}

void GroupSelection::setGuideBNo(int v)
{
    if (v == m_guideBNo)
        return;
    m_guideBNo = v;
    guideBChange();
}

void GroupSelection::setOperationNo(int v)
{
    if (v == m_operationNo)
        return;
    m_operationNo = v;
    operationChange();
}

void GroupSelection::setGroupNo(int v)
{
    if (v == m_groupNo)
        return;
    m_groupNo = v;
    groupChange();
}

void GroupSelection::setStepNo(int r)
{
    m_panel.setStepNo(r);
    focus = m_panel.focus;
}

void GroupSelection::ansTransChange()
{
    // Combo 3 still shows the old pattern's channel here; a new number of 0 stores it and selects
    // nothing else.
    storeLeaving(Leaving::AnsTrans);
    const int p = m_ansTransNo;
    if (p == 0)
        return;
    setComboFromLabel(3, lblAnsTrans[static_cast<size_t>(p - 1)]);
    setGroupNo(p);
    focus = QStringLiteral("cboMessage_3");
}

void GroupSelection::operationChange()
{
    if (m_operationNo == 0)
        return;
    m_combo[10] = lblOperation.channel == 93 ? 1 : 0;
    setGroupNo(kTestGroup);
}

void GroupSelection::treeInfoChange()
{
    if (m_treeInfoNo == 0)
        return;
    m_combo[4] = lblTreeInfo.channel == 20 ? 1 : 0;
    setGroupNo(kTreeTop);
    // Going through 0 runs guideAChange even when dial 1 was already selected. The selection ends
    // on group 101, or on 111 with three levels.
    setGuideANo(0);
    setGuideANo(1);
    if (threeLevel()) {
        setGuideBNo(0);
        setGuideBNo(1);
    }
}

void GroupSelection::guideAChange()
{
    storeLeaving(Leaving::GuideA);
    const int a = m_guideANo;
    if (a == 0)
        return;
    setComboFromLabel(5, lblGuideA[static_cast<size_t>(a - 1)]);
    setGroupNo(kTreeTop + a);
    // With dials 2 and 3 chosen, group 102 is loaded first and guideBChange then moves on to 123.
    // The store step in that call finds a level-2 group and does nothing.
    if (threeLevel())
        guideBChange();  // the level-3 dial stays selected under the new level-2 dial
    else
        setGuideBNo(0);
    focus = QStringLiteral("cboMessage_5");
}

void GroupSelection::guideBChange()
{
    storeLeaving(Leaving::GuideB);
    const int b = m_guideBNo;
    if (b == 0)
        return;
    setComboFromLabel(6, lblGuideB[static_cast<size_t>(b - 1)]);
    setGroupNo(kTreeTop + 10 * m_guideANo + b);
    focus = QStringLiteral("cboMessage_6");
}

void GroupSelection::storeLeaving(Leaving which)
{
    const int g = m_groupNo;
    switch (which) {
    case Leaving::AnsTrans:
        if (isPattern(g))
            m_store.pfnfSetGroupData(g, comboChannel(3), false);
        break;
    case Leaving::GuideA:
        if (isTreeLevel2(g)) {
            m_store.pfnfSetGroupData(g, comboChannel(5), m_ansOnly[2]);
        } else if (isTreeLevel3(g)) {
            // A level-3 group is current while its level-2 dial changes, so both are stored, the
            // parent from combo 5: leaving 123 writes 102 and 123.
            m_store.pfnfSetGroupData(level2Of(g), comboChannel(5), m_ansOnly[2]);
            if (threeLevel())
                m_store.pfnfSetGroupData(g, comboChannel(6), m_ansOnly[3]);
            m_store.setGroupStatus();
            readGroupData(level2Of(g));
        }
        break;
    case Leaving::GuideB:
        if (isTreeLevel3(g)) {
            m_store.pfnfSetGroupData(g, comboChannel(6), m_ansOnly[3]);
            m_store.pfnfSetGroupData(level2Of(g), comboChannel(5), m_ansOnly[2]);
            m_store.setGroupStatus();
            readGroupData(level2Of(g));
        }
        break;
    default: break;  // the level-1 and test combos are never edited
    }
}

void GroupSelection::groupChange()
{
    const int g = m_groupNo;
    if (m_store.mfDataChange) {
        m_store.setGroupStatus();
        // On a real change m_groupNo already holds the new group, so reading the old one back
        // refreshes labels but not combos or tick boxes.
        readGroupData(m_groupTag);
    }
    readGroupData(g);
    const bool tree2 = isTreeLevel2(g) && gfTwoStep;
    const bool tree3 = isTreeLevel3(g) && !gfTwoStep;
    // Below the tree top, only the deepest level of the layout has its steps read, and none when
    // gfTreeAnsOnly is set; the grid then keeps the steps it had.
    if (isPattern(g) || g == kTestGroup || g == kTreeTop || (!gfTreeAnsOnly && (tree2 || tree3)))
        readStepData(g);
    // Row 0 first, so that the same row number is loaded again with the new group's data.
    m_panel.setStepNo(0);
    setStepNo(m_grid.firstVisibleRow());
    m_store.mfDataChange = false;
    m_groupTag = g;
}

void GroupSelection::readStepData(int g) { m_grid.fill(g, m_store.readSteps(g)); }

void GroupSelection::readGroupData(int g)
{
    // Each returned row that has a label refreshes it, but name, combo and tick box follow only
    // the row of g itself, the last two only when g is the current group.
    for (const GroupLabel& row : m_store.readGroups(g)) {
        ChannelLabel* label = labelOf(row.group);
        if (!label)
            continue;
        label->channel = row.message;
        label->text = row.text;
        label->colour = row.colour;
        if (row.group != g)
            continue;
        lblGroupName = row.name;
        if (m_groupNo != g)
            continue;
        const int combo = isPattern(g) ? 3 : g == kTreeTop ? 4 : isTreeLevel2(g) ? 5 : isTreeLevel3(g) ? 6 : 10;
        // A channel the list lacks leaves the combo as it is, unlike setComboFromLabel.
        if (const int i = comboIndexFor(combo, row.message); i >= 0)
            m_combo[static_cast<size_t>(combo)] = i;

        int level = 0;
        if (g == kTreeTop)
            level = 1;
        else if (isTreeLevel2(g) && gfTwoStep && !gfTreeAnsOnly)
            level = 2;
        else if (isTreeLevel3(g) && !gfTwoStep && !gfTreeAnsOnly)
            level = 3;
        if (level == 0)
            continue;
        const size_t lv = static_cast<size_t>(level);
        // While this is false chkAnsOnlyClick treats a change of the box as loading and stores
        // nothing.
        m_ansOnlyTagSet[lv] = false;
        if (row.ansOnly || level != 1) {
            // The box's click runs only when its state really changes.
            if (m_ansOnly[lv] != row.ansOnly) {
                m_ansOnly[lv] = row.ansOnly;
                ansOnlyLayout(level, false);
            }
        } else {
            ansOnlyLayout(level, false);
        }
        m_ansOnlyTagSet[lv] = true;
    }
}

// Answer-only boxes and guidance combos --------------------------------------

void GroupSelection::chkAnsOnlyClick(int level, bool fChecked)
{
    const size_t lv = static_cast<size_t>(level);
    if (m_ansOnly[lv] == fChecked)
        return;
    m_ansOnly[lv] = fChecked;
    ansOnlyLayout(level, m_ansOnlyTagSet[lv]);
}

void GroupSelection::ansOnlyLayout(int level, bool fUser)
{
    const bool ticked = m_ansOnly[static_cast<size_t>(level)];
    int row = 1;
    // An answer-only group shows just the time-out row; otherwise rows 1 to kRowTimeOut show,
    // except kRowMisSelect.
    if (ticked) {
        m_grid.showOnly(kRowTimeOut, kRowTimeOut);
        row = kRowTimeOut;
    } else {
        m_grid.showOnly(1, kRowTimeOut);
        m_grid.setRowHidden(kRowMisSelect, true);
    }
    // Loading stops here, since groupChange picks the row itself and there is nothing to store.
    if (!fUser)
        return;
    setStepNo(row);
    const int combo = level == 1 ? 4 : level == 2 ? 5 : 6;
    if (m_store.pfnfSetGroupData(m_groupNo, comboChannel(combo), ticked))
        readGroupData(m_groupNo);
}

void GroupSelection::cboMessageClick(int index, int iListIndex)
{
    // The step's own two lists only change in the panel; cmdSetClick stores them with the step.
    if (index == 7 || index == 8) {
        (index == 7 ? m_panel.callIndex : m_panel.arrivalIndex) = iListIndex;
        return;
    }
    m_combo[static_cast<size_t>(index)] = iListIndex;
    const int c = comboChannel(index);
    if (index == 4) {
        lblTreeInfo.channel = c;
        lblTreeInfo.text = gfnsGetMessageName(c, 4);
        return;
    }
    ChannelLabel* label = nullptr;
    int group = 0;
    if (index == 3 && m_ansTransNo > 0) {
        group = m_ansTransNo;
    } else if (index == 5 && m_guideANo > 0) {
        group = kTreeTop + m_guideANo;
    } else if (index == 6 && m_guideANo > 0 && m_guideBNo > 0) {
        group = kTreeTop + 10 * m_guideANo + m_guideBNo;
    }
    // With no pattern or dial selected for this combo, group stays 0 and no label is found.
    label = labelOf(group);
    if (!label)
        return;
    if (c == 0 && label->channel != 0) {
        // OFF clears the whole group (asking when it has steps).
        if (!m_store.pfnvDelGroupData(group).value_or(false)) {
            // An empty result counts as false too, and the combo then goes back to the channel
            // still held by the label.
            setComboFromLabel(index, *label);
            return;
        }
        readGroupData(group);
        // With three levels the grid belongs to the level-3 group, so clearing its level-2 parent
        // reloads the current group's steps and not the parent's.
        if (index == 5 && threeLevel()) {
            readGroupData(m_groupNo);
            readStepData(m_groupNo);
        } else {
            readStepData(group);
        }
    }
    // Only the label changes here; storeLeaving takes the channel from the combo and stores it
    // when the selection moves on.
    label->channel = c;
    label->text = gfnsGetMessageName(c, index);
}

// Commands ----------------------------------------------------------------------

void GroupSelection::cmdSetClick()
{
    const int row = m_panel.stepNo();
    if (row < 1 || row > kRows)
        return;
    const RegisterResult r = m_store.registerStep(m_groupNo, row, m_mode == Mode::Tree, m_mode == Mode::Operation,
                                                  m_panel.destination(), m_panel.callChannel(), m_panel.arrivalChannel());
    if (r.stored) {
        m_grid.writeStep(row, StoredStep{r.step, r.tel}, false);
        // Entry moves on to the next row if it is shown; the range test must come first so that
        // the row past the last is never asked for.
        if (row < kRows && !m_grid.rowHidden(row + 1))
            m_panel.reloadRow(row + 1);
    }
    // Back to the first name box; a disconnect has none and keeps the focus
    // where the row load put it.
    if (const QString box = EntryPanel::firstBoxOf(m_panel.appliedKind()); !box.isEmpty())
        focus = box;
    else if (r.stored)
        focus = m_panel.focus;
}

void GroupSelection::cmdDeleteClick()
{
    const int row = m_panel.stepNo();
    if (row < 1 || row > kRows)
        return;
    if (m_grid.noStep(row)) {
        ui().beep();
    } else if (m_store.deleteStep(m_groupNo, row, m_mode == Mode::Tree)) {
        m_grid.clearRow(row);
        // The row number has not changed, so a plain setStepNo would return at once and leave the
        // deleted destination in the boxes.
        m_panel.reloadRow(row);
    }
    focus = QStringLiteral("optKind_%1").arg(m_panel.telType() - 1);
}

void GroupSelection::cmdDelAllClick()
{
    MsgBoxRequest box;
    box.text = delAllToolTip(m_mode) + QStringLiteral("\nよろしいですか？");
    box.caption = kAppTitle;
    box.icon = MsgIcon::Question;
    box.buttons = MsgButtons::YesNo;
    box.defaultButton = vbYes;
    box.escapeButton = vbNo;
    if (ui().messageBox(box) != vbYes)
        return;
    m_store.mfDataChange = false;
    if (!m_store.deleteAll(m_groupNo))
        return;
    m_store.setGroupStatus();
    if (m_mode == Mode::Tree) {
        readGroupData(0);
        readStepData(kTreeTop);
    }
    // Called directly because the group number stays the same and setGroupNo would do nothing.
    groupChange();
    if (m_mode == Mode::AnsTrans) {
        m_combo[3] = 0;
    } else if (m_mode == Mode::Tree) {
        // readGroupData sets only the combo of the current group; with group 123 current, combo 5
        // would keep its old channel.
        m_combo[5] = 0;
        if (threeLevel())
            m_combo[6] = 0;
    }
}

void GroupSelection::storeForPrint()
{
    // The change handler is called with the number unchanged, so it stores the edits and comes
    // back to the same group.
    if (m_mode == Mode::AnsTrans)
        ansTransChange();
    else if (m_mode == Mode::Tree)
        guideAChange();
    m_store.setGroupStatus();
}

void GroupSelection::storeForBack()
{
    setAnsTransNo(0);
    setGuideANo(0);
    setGuideBNo(0);
    m_store.setGroupStatus();
}

void GroupSelection::messageReturn(int iComboIndex, int iChannel)
{
    if (iComboIndex == 0 || gfnsGetMessageName(iChannel, -1).isEmpty())
        return;
    const int i = static_cast<int>(comboItems(iComboIndex).indexOf(gfnsGetMessageName(iChannel, -1)));
    // The returned channel runs the same path as a choice in the list, so the label follows and,
    // for channel 0, the clearing of the group.
    if (i >= 0)
        cboMessageClick(iComboIndex, i);
}

void GroupSelection::telReturn(int iInfo)
{
    // A negative number asks for the group and its steps to be read again before it is used: -5
    // reloads them and then shows destination 5.
    if (iInfo < 0) {
        if (isTreeLevel2(m_groupNo) || isTreeLevel3(m_groupNo))
            readStepData(kTreeTop);
        m_store.setGroupStatus();
        readGroupData(m_groupNo);
        readStepData(m_groupNo);
        m_panel.reloadRow(m_panel.stepNo());
        iInfo = std::abs(iInfo);
    }
    // Runs after the reload, which would otherwise overwrite the chosen destination with the row's
    // own.
    m_panel.setTelNo(QString::number(iInfo));
    giTelCount = static_cast<std::int16_t>(gfniCountTelData());
    focus = m_panel.focus;
}

} // namespace mk::gs
