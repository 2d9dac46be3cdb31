#pragma once
// The entry panel of the group editor without widgets: the destination of
// the current step row (kind, tabs, name and number boxes, talk gain) and
// its two guidance lists. The form mirrors this state into its widgets and
// forwards the user's clicks and typing here.
#include "editors/DestinationRules.h"
#include "editors/StepGrid.h"

#include <QString>
#include <QStringList>

#include <array>

namespace mk::gs {

class EntryPanel {
public:
    enum class Frame { None, InBusy, Internal, External };
    // Kind option indices in index order; 21 is disconnect (tab 2).
    static constexpr std::array<int, 6> kKinds{0, 1, 2, 3, 4, 21};

    explicit EntryPanel(const StepGrid& grid) : m_grid(grid) {}

    // The form's load: the kinds the line settings allow, the first tab.
    void setAllowedKinds(const dest::AllowedKinds& a);
    // The installation test: one fixed guidance each, both disabled, no
    // disconnect tab.
    void setTestMode(bool fTest);
    bool testMode() const { return m_test; }

    // Change of lblStepNo: loads grid row r (0 or beyond the grid: nothing).
    void setStepNo(int r);
    // Forces a reload of row r ("0" then r).
    void reloadRow(int r);
    int stepNo() const { return m_stepNo; }
    // Change of lblTelNo: "" clears the boxes, "0" leaves them, a number
    // loads that destination row.
    void setTelNo(const QString& sCaption);
    QString telNo() const { return m_telNo; }
    // Change of lblTelType: applies kind v - 1 (refusing kinds not allowed).
    void setTelType(int v);
    int telType() const { return m_telType; }
    int appliedKind() const { return m_kindTag; }
    // Click of optKind(k) and of tab t.
    void optKindClick(int k) { setTelType(k + 1); }
    void tabClick(int t);
    // Change of a name or number box: the text to keep (with a beep when
    // something was refused).
    QString nameChanged(int iBox, const QString& sText);
    QString numberChanged(int iBox, const QString& sText);

    // What the panel shows.
    bool allowed(int k) const;
    bool kindChecked(int k) const { return m_checkedKind == k; }
    bool tabEnabled(int t) const { return m_tabEnabled[static_cast<size_t>(t)]; }
    bool tabFrameEnabled(int t) const { return m_currentTab == t; }
    bool disconnectTabVisible() const { return !m_test && hasDisconnectTab; }
    // The destination number editor's panel has no disconnect tab.
    bool hasDisconnectTab = true;
    int currentTab() const { return m_currentTab; }
    Frame frame() const { return m_frame; }
    std::array<QString, 4> comment;
    std::array<QString, 4> tel;
    int talkGain = 2;
    static constexpr int kDefaultTalkGain = 2;
    QStringList callList, arrivalList;
    int callIndex = -1, arrivalIndex = -1;
    bool guidanceEnabled = true;
    // objectName of the control that takes the focus next ("" none).
    QString focus;

    // The guidance channel chosen in a list (0 for "OFF").
    int callChannel() const;
    int arrivalChannel() const;
    // The destination as typed, for the register command.
    TelData destination() const;

    // The name box of the kind's entry frame ("" for disconnect).
    static QString firstBoxOf(int iKind);

private:
    void fillLists(int r);
    void finishLoad();
    void clearBoxes();
    int firstAllowed() const;
    void applyKind(int k);

    const StepGrid& m_grid;
    std::array<bool, 22> m_allowed{};
    std::array<bool, 3> m_tabEnabled{};
    bool m_test = false;
    int m_currentTab = 0;
    int m_stepNo = 0;
    QString m_telNo = QStringLiteral("0");
    int m_telType = 0;
    int m_kindTag = -1;
    int m_checkedKind = -1;
    Frame m_frame = Frame::None;
};

// A guidance list: "OFF" and the channels first..last ("ﾒｯｾｰｼﾞ 61ch" ...).
QStringList guidanceEntries(int iFirst, int iLast);

// The tblTelephone row of a destination number; false when there is none.
bool readTelRow(int iTelNo, TelData& tel);

} // namespace mk::gs
