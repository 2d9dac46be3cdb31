#pragma once
// The day-pattern editor: one pattern at a time, its steps as a list and a
// 24-hour chart, the start/end/answer-mode entry with 登録, the comment of a
// specific-day pattern and the holiday page's substitute-holiday box.
#include "schedule/AnsModeChooser.h"
#include "schedule/DayStepStore.h"
#include "screens/FormBase.h"

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTableWidget;
class UcNumeric;

namespace mk {

class TimeChart;

class frmPattern : public FormBase {
    Q_OBJECT
public:
    explicit frmPattern(QWidget* parent = nullptr);
    ~frmPattern() override;

    // Opens the editor on pattern iPatternNo (1-30) for the opener; sDate is unused.
    void msbShowForm(QWidget* objForm, int iPatternNo, const QString& sDate = {});

    int patternNo() const { return m_patternNo; }
    int stepNo() const { return m_stepNo; }
    int stepMode() const { return m_stepMode; }
    bool changed() const { return mfChanged; }

    // Selects a pattern as its button does.
    void optPattern_Click(int n);

protected:
    int16_t backValue() const override { return mfChanged ? 1 : 0; }
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    static constexpr int kStepRows = daystep::kMaxEntries;
    // Step list columns (the grid's 1-5): number, start, end, mode name, mode code.
    enum StepCol { colNo = 0, colStart = 1, colEnd = 2, colName = 3, colMode = 4 };
    static QString timeText(int minute);
    // The stored segment behind step row r (0-based), none for an empty row.
    const daystep::Segment* segmentAt(int r) const;

    void buildControls();
    void formLoad();

    // The editor's numbers; a change does its work, the debug labels show them.
    void setPatternNo(int n);
    void setStepNo(int k);
    void setStepMode(int m);
    void lblPatternNo_Change();
    void loadPattern(int n);
    void lblStepNo_Change();
    void lblStepMode_Change();

    void optPatternType_Click(int i);
    void updChangeYear_Change();
    void psbReadDayPatternData();
    void psbReadDayStepData(int iPatternNo);
    void psbReadSyukujituSetting();
    void psbSetEnabled(bool f);

    // Answer-mode chooser.
    void psbReadAnsModeData();
    void cboAnsMode_Click(int index);
    void ansList_Chosen(QTableWidget* sst);

    // Step list and entries.
    void sstDayStep_Chosen();
    void loadStepRow(int row);
    void setStart(int minute);
    void setEnd(int minute);
    int startMin() const;
    int endMin() const;
    void unm_Change(int index);
    void psbShowTimeSet();
    void cmdSet_Click();

    // Chart mouse.
    void chart_Pressed(Qt::MouseButton button, double x, double y);
    void chart_Moved(Qt::MouseButtons buttons, double x, double y);
    void chart_Released(Qt::MouseButton button, double x, double y);
    void hideTimeLabel();

    // Comment and holiday boxes.
    void txtComment_Edited();
    void saveComment();
    void chkFurikae_Click();
    void chkSyukujitu_Click();

    void cmdPrint_Click();
    void cmdHelp_Click();
    void enterKey(QWidget* f);

    std::array<QWidget*, 3> picPattern{};
    std::array<QPushButton*, 31> optPattern{};
    QButtonGroup* grpPattern = nullptr;
    QWidget* picPatternType = nullptr;
    std::array<QPushButton*, 3> optPatternType{};
    QPushButton* cmdSyukujitu = nullptr;
    QCheckBox* chkFurikae = nullptr;
    QCheckBox* chkSyukujitu = nullptr;
    QScrollBar* updChangeYear = nullptr;
    QLabel* lblPattern = nullptr;
    QLabel* lblComment = nullptr;
    QLineEdit* txtComment = nullptr;
    QTableWidget* sstDayStep = nullptr;
    TimeChart* picTimeChart = nullptr;
    QLabel* picTime = nullptr;
    std::array<QLabel*, 5> lblAnsMode{};
    std::array<UcNumeric*, 2> unmHour{};
    std::array<UcNumeric*, 2> unmMinute{};
    QComboBox* cboAnsMode = nullptr;
    std::array<QGroupBox*, 5> fraAnsMode{};
    QTableWidget* sstAnsTrans = nullptr;
    QTableWidget* sstTransOnly = nullptr;
    QTableWidget* sstMessage = nullptr;
    QGroupBox* fraMsgComment = nullptr;
    QPlainTextEdit* txtMsgComment = nullptr;
    QPushButton* cmdSet = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdBack = nullptr;
    QLabel* lblPatternNo = nullptr;
    QLabel* lblStepNo = nullptr;
    QLabel* lblStepMode = nullptr;

    int m_patternNo = 0;  // selected day pattern, 0 none
    int m_stepNo = 0;     // selected row of the step list, 0 none
    int m_stepMode = 0;   // the step mode 登録 stores
    std::array<QString, 31> m_patternNames{};  // fldName of each pattern
    QString m_timeText;   // what the chart's time label shows, empty when hidden
    bool mfChanged = false;
    ValidModes mfValidMode{};
    ansmode::Lists m_lists;
    std::vector<daystep::Segment> m_segments;
    bool m_listSelectable = false;   // single-row selection (a row chosen)
    QString m_comboTag;              // "Read" while the combo follows lblStepMode
    QString m_commentTag;            // "1" once the comment was typed
    bool m_inSyukujitu = false;
    bool m_opening = false;          // msbShowForm loads its pattern once, at the end
    int miDragMode = 3;
    bool mfDblClick = false;
};

} // namespace mk
