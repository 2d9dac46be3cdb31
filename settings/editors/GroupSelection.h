#pragma once
// The selection of the group editor as one object: the entry mode, the
// selected pattern, tree dials or installation test, the current group and
// step row, the guidance combos and answer-only boxes, and the rule that a
// group being left is stored first. The form forwards every click here and
// then shows the state; nothing in here knows a widget.
#include "editors/EntryPanel.h"
#include "editors/GroupStepStore.h"
#include "editors/StepGrid.h"

#include <QString>

#include <array>

namespace mk::gs {

enum class Mode { None = -1, AnsTrans = 0, Tree = 1, Operation = 2 };

// The tree shape and captions, help topics and print modes by entry mode.
int iAnsModeOf(Mode m);               // 1, 2, 5 (0 for none)
Mode modeOfAnsMode(int iAnsMode);     // Mode::None for any other value
QString formCaption(Mode m, bool fShowNumber, bool fTwoStep, bool fTreeAnsOnly);
int helpTopic(Mode m);
int printMode(Mode m);
QString delAllCaption(Mode m);
QString delAllToolTip(Mode m);
QString entryFrameCaption(Mode m, bool fTwoStep);

// One channel label of a selection level.
struct ChannelLabel {
    int channel = 0;
    QString text = QStringLiteral("－");
    std::int32_t colour = kButtonFace;
};

class GroupSelection {
public:
    GroupSelection(GroupStepStore& store, StepGrid& grid, EntryPanel& panel);

    // Form load: the grid and every group label.
    void load();
    // Click of optAnsMode(index) (and the entry by msbShowForm).
    void layout(Mode m);
    Mode mode() const { return m_mode; }
    // The delete-all button: asks (tooltip + "よろしいですか？") and clears.
    void cmdDelAllClick();

    // Clicks of the level options.
    void optAnsTransClick(int i) { setAnsTransNo(i + 1); }
    void optTreeInfoClick() { setTreeInfoNo(1); }
    void optGuideAClick(int i) { setGuideANo(i + 1); }
    void optGuideBClick(int i) { setGuideBNo(i + 1); }
    void optOperationClick() { setOperationNo(1); }

    // Click of cboMessage(index) (3-6) by the user: the new combo index.
    void cboMessageClick(int index, int iListIndex);
    // Click of chkAnsOnly(level 1-3) by the user.
    void chkAnsOnlyClick(int level, bool fChecked);
    // Grid row chosen by key or mouse.
    void gridRowClick(int r) { setStepNo(r); }

    // Commands of the form.
    void cmdSetClick();
    void cmdDeleteClick();
    // Stores the current group (print, back).
    void storeForPrint();
    void storeForBack();
    // Return from the message editor with the channel there.
    void messageReturn(int iComboIndex, int iChannel);
    // Return from the destination editor (iInfo negative: data changed).
    void telReturn(int iInfo);

    // Selection labels as the screen shows them (numbers, 0 = none).
    int ansTransNo() const { return m_ansTransNo; }
    int treeInfoNo() const { return m_treeInfoNo; }
    int guideANo() const { return m_guideANo; }
    int guideBNo() const { return m_guideBNo; }
    int operationNo() const { return m_operationNo; }
    int groupNo() const { return m_groupNo; }
    int stepNo() const { return m_panel.stepNo(); }

    // Channel labels: patterns 0-4, tree level 1, level-2 dials 0-8, the
    // level-3 dials 0-8 of the selected level-2 dial, the installation test.
    std::array<ChannelLabel, 5> lblAnsTrans;
    ChannelLabel lblTreeInfo;
    std::array<ChannelLabel, 9> lblGuideA;
    std::array<ChannelLabel, 9> lblGuideB;
    ChannelLabel lblOperation;
    QString lblGroupName;

    // Guidance combos by index (3, 4, 5, 6, 10): their entries and index.
    QStringList comboItems(int index) const;
    int comboIndex(int index) const { return m_combo[static_cast<size_t>(index)]; }
    int comboChannel(int index) const;
    // The channel 参照 of combo `index` (3-8, 10) opens the message list on:
    // the one chosen, else the first the combo offers.
    int referenceChannel(int index) const;
    // Answer-only boxes by level 1-3.
    bool ansOnlyChecked(int level) const { return m_ansOnly[static_cast<size_t>(level)]; }
    bool ansOnlyVisible(int level) const;

    // Debug aid: the group that was current before.
    int groupTag() const { return m_groupTag; }

    // Called whenever the selection reloads the entry panel or wants the
    // focus somewhere (objectName of the control).
    QString focus;

private:
    void setAnsTransNo(int v);
    void setTreeInfoNo(int v);
    void setGuideANo(int v);
    void setGuideBNo(int v);
    void setOperationNo(int v);
    void setGroupNo(int v);
    void setStepNo(int r);
    void ansTransChange();
    void treeInfoChange();
    void guideAChange();
    void guideBChange();
    void operationChange();
    void groupChange();
    enum class Leaving { AnsTrans, TreeInfo, GuideA, GuideB, Operation };
    void storeLeaving(Leaving which);
    void readGroupData(int g);
    void readStepData(int g);
    void ansOnlyLayout(int level, bool fUser);
    ChannelLabel* labelOf(int g);
    int comboIndexFor(int index, int iChannel) const;
    void setComboFromLabel(int index, const ChannelLabel& l);
    bool threeLevel() const;

    GroupStepStore& m_store;
    StepGrid& m_grid;
    EntryPanel& m_panel;
    Mode m_mode = Mode::None;
    int m_ansTransNo = 0, m_treeInfoNo = 0, m_guideANo = 0, m_guideBNo = 0, m_operationNo = 0;
    int m_groupNo = 0, m_groupTag = 0;
    std::array<int, 11> m_combo{};
    std::array<bool, 4> m_ansOnly{};
    std::array<bool, 4> m_ansOnlyTagSet{};  // false while the group reader sets the box
};

} // namespace mk::gs
