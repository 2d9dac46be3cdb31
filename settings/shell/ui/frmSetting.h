#pragma once
// The settings editor: the line settings of the unit and the operating
// settings of the answer modes. Left the settings grid and, on the line tab,
// the line matrix in front of it; right the input panel; along the bottom
// the line-data operations and 印刷, ヘルプ, 戻る. The data lives in a
// SettingGrid; this form only shows it and wires the controls to it.
#include "screens/FormBase.h"
#include "store/SetData.h"
#include "shell/SettingGrid.h"

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTableView;

namespace mk {

class LineMatrixModel;
class SettingTableModel;
struct LineOpResult;

class frmSetting : public FormBase {
    Q_OBJECT
public:
    // The Load: builds the grids from Master.dat and fills them from the
    // working database (opened here).
    explicit frmSetting(QWidget* parent = nullptr);
    ~frmSetting() override;

    // iSetType 1-5 picks the tab, any other value the general entry;
    // iSetNo a setting to make current (0 none).
    void msbShowForm(QWidget* objForm, int iSetType, int iSetNo);
    void msbBackForm(const QString& sFormName, int16_t iInfo) override;
    void psbSetSettingEnabled(bool fEnabled);
    void writePendingEdits() override;

    const SettingGrid& grid() const { return m_grid; }
    const SetData& current() const { return m_rec; }
    // The selected tab, -1 for none.
    int selectedTab() const;
    bool changeMarked() const;

    // Controls, named as the screen names them.
    QWidget* picSetting = nullptr;
    std::array<QPushButton*, kTabCount> optSetting{};
    QTableView* sstSetting = nullptr;
    QTableView* sstLine = nullptr;
    std::array<QGroupBox*, 4> fraSet{};
    QGroupBox* fraHint = nullptr;
    QLabel* lblHint = nullptr;
    QLabel* lblMin = nullptr;
    QLabel* lblMax = nullptr;
    QLabel* lblChange = nullptr;
    QLabel* lblSetNo = nullptr;
    QLabel* lblRow = nullptr;
    QLabel* lblCol = nullptr;
    std::array<QPushButton*, 11> cmdTenKey{};
    QLineEdit* txtTenKey = nullptr;
    std::array<QRadioButton*, 5> optMode{};
    std::array<QPushButton*, 10> optTimes{};
    QSlider* sldValue = nullptr;
    QLabel* lblSliderMin = nullptr;
    QLabel* lblSliderMax = nullptr;
    QPushButton* chkAction = nullptr;
    QGroupBox* fraLine = nullptr;
    QPushButton* cmdReadMaster = nullptr;
    QPushButton* cmdSaveMaster = nullptr;
    QPushButton* cmdReadFile = nullptr;
    QPushButton* cmdReadCard = nullptr;
    std::array<QPushButton*, 2> cmdReset{};
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdBack = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override;
    void saveOnUnload() override;

private:
    // Screen and tabs (frmSetting.cpp).
    void buildScreen();
    void buildGrids();
    void buildBottomRow();
    void formLoad();
    void optSetting_Click(int index);
    void sstLine_Choose();
    void sstSetting_Choose();
    void cmdBack_Click();
    void cmdHelp_Click();
    void cmdPrint_Click();
    void tab_ServiceGesture(int index);
    void layOutTabs();
    int tabAt(const QPoint& posInPic) const;
    bool serviceView(int index) const;
    void setChangeMark(bool fOn);

    // Grids and values.
    void psbMakeSettingGrid();
    void sbReadSettingData();
    void psbShowSettingValue(const SetData& rec);
    void psbSetAllSettingData();

    // Input panel (frmSettingPanel.cpp).
    void buildPanel();
    // Make a row or column current; a change loads the panel.
    void setRowCaption(int iRow);
    void setColCaption(int iCol);
    // Without the load (the caller loads, or wants none).
    void setRow(int iRow);
    void setCol(int iCol);
    void lblRow_Change();
    void lblCol_Change();
    void tenKeyDigit(int k);
    void tenKeyClear();
    void txtTenKey_Change();
    void tenKeyValue();
    void optMode_Click(int k);
    void optTimes_Click(int k);
    void sldValue_Change(int v);
    void lblChange_DblClick();
    bool panelKey(QObject* watched, QEvent* ev);

    // Line-data operations (frmSettingLine.cpp).
    void chkAction_Click();
    void cmdReadCard_Click();
    void cmdReadFile_Click();
    void cmdReadMaster_Click();
    void cmdReset_Click(int index);
    void cmdSaveMaster_Click();
    void setLineDefault(const SetData& rec);
    void saveBeforeLineOp();
    // After an operation: the values from the database, the panel reloaded;
    // a failed one is reported first. endingA: the first row, column 1.
    void afterLineOp(const LineOpResult& r, bool endingA);
    void endingA();
    void endingB();

    SettingGrid m_grid;
    SettingTableModel* m_settingModel = nullptr;
    LineMatrixModel* m_lineModel = nullptr;
    SetData m_rec;
    // The editor's state; lblRow, lblCol, lblMin, lblMax and lblChange only
    // show it (in debug mode).
    int m_row = 0;       // current grid row; on the line tab its triple's first
    int m_col = 0;       // matrix column 1-3 on the line tab, 0 elsewhere
    int m_min = 0;       // the current setting's limits as the ten-key holds them
    int m_max = 0;
    bool m_changed = false;       // the grids hold unsaved edits
    bool m_markHeld = false;      // a load never marks the editor as changed
    int m_firstRow = 0;  // first listed row of the shown tab
    std::array<std::int32_t, 5> m_modeValue{};  // the value each choice stands for
    std::array<bool, kTabCount> m_serviceTag{};
    std::array<QWidget*, 4> m_frameFocus{};
    QWidget* m_focusTarget = nullptr;
    bool m_tenKeyGuard = false;
    bool m_mouseDown = false;
};

// Registers "frmSetting" with the screens: args (iSetType, iSetNo).
void registerSettingScreen();

} // namespace mk
