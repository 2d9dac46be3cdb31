#pragma once
// The group and step editor: the five selection patterns, the dial tree or
// the installation test with the steps of the current group and the entry
// panel of the current step. The selection, the grid and the panel live in
// the display-free core; this form builds the widgets, forwards the user's
// events there and shows the result.
#include "editors/EntryPanel.h"
#include "editors/ui/EntryWidgets.h"
#include "screens/FormBase.h"
#include "editors/GroupSelection.h"
#include "editors/GroupStepStore.h"
#include "editors/StepGrid.h"

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTableWidget;

namespace mk {

class frmGroupStep : public FormBase {
    Q_OBJECT
public:
    explicit frmGroupStep(QWidget* parent = nullptr);
    ~frmGroupStep() override;

    // Opens the editor for the opener in entry mode 1, 2 or 5; any other
    // mode beeps and closes at once.
    void msbShowForm(QWidget* objForm, int iAnsMode);
    void msbBackForm(const QString& sFormName, int16_t iInfo) override;

    gs::GroupSelection& selection() { return m_sel; }
    gs::EntryPanel& panel() { return m_panel; }
    const gs::StepGrid& grid() const { return m_grid; }

    // Controls, named as the screen names them (arrays as name_index).
    std::array<QRadioButton*, 3> optAnsMode{};
    std::array<QPushButton*, 5> optAnsTrans{};
    std::array<QLabel*, 5> lblAnsTrans{};
    QPushButton* optTreeInfo = nullptr;
    QLabel* lblTreeInfo = nullptr;
    std::array<QPushButton*, 9> optGuideA{};
    std::array<QLabel*, 9> lblGuideA{};
    std::array<QPushButton*, 9> optGuideB{};
    std::array<QLabel*, 9> lblGuideB{};
    QPushButton* optOperation = nullptr;
    QLabel* lblOperation = nullptr;
    std::array<QCheckBox*, 4> chkAnsOnly{};  // 1-3
    std::array<QComboBox*, 11> cboMessage{};  // 3-8, 10
    std::array<QPushButton*, 9> cmdShowMessage{};  // 3-8
    std::array<QGroupBox*, 6> fraSet{};
    QLabel* lblGroupName = nullptr;
    QTableWidget* sstGroupStep = nullptr;
    QComboBox* cboTalkGain = nullptr;
    QPushButton* cmdSet = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdDelAll = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdBack = nullptr;
    QLabel* lblTelCount = nullptr;
    QLabel* lblTelCountT = nullptr;
    QLabel* lblMsgType = nullptr;

    // The destination entry widgets, shared with the destination editor.
    EntryWidgets entry;

protected:
    void saveOnUnload() override;

private:
    void formLoad();
    void buildSelection();
    void buildRightColumn();
    void buildEntryPanel(QGroupBox* frame);
    void buildButtons();
    void buildDebugLabels();
    void connectEvents();
    // Shows the state of the selection, grid and panel in the widgets.
    void sync();
    void syncGrid();
    void syncPanel();
    void syncLayout();
    void applyFocus(const QString& name);
    void userAction(const std::function<void()>& act);
    void setMsgType(int index);
    void cmdShowMessage_Click(int index);
    void cmdShowTel_Click();
    bool eventFilter(QObject* watched, QEvent* ev) override;

    gs::GroupStepStore m_store;
    gs::StepGrid m_grid;
    gs::EntryPanel m_panel{m_grid};
    gs::GroupSelection m_sel{m_store, m_grid, m_panel};
    QWidget* picAnsTrans = nullptr;
    std::array<QWidget*, 3> picTree{};
    QWidget* picOperation = nullptr;
    QWidget* picSelectNo = nullptr;
    QWidget* picAnsMode = nullptr;
    std::array<QFrame*, 2> linSelectNo{};
    std::array<QLabel*, 9> m_debugLabels{};
    QLabel* lblTelType = nullptr;
    QLabel* lblTelNo = nullptr;
    QLabel* lblStepNo = nullptr;
    // The combo whose message editor is open (lblMsgType shows it), 0 none.
    int m_msgType = 0;
    // The guidance frames' captions before the chosen guidance is appended.
    QString m_guideTitleA;
    QString m_guideTitleB;
    bool m_loaded = false;
    bool m_syncing = false;
};

} // namespace mk
