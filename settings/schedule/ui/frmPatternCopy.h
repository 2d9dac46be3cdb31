#pragma once
// The weekly overview: the charts of the seven weekday patterns, the holiday
// pattern and one chosen specific pattern (A-V) side by side, holiday use on
// or off, whole patterns copied by dragging one chart onto another chart or
// onto an A-V button, and the way to the day-pattern editor and the calendar.
#include "screens/FormBase.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace mk {

class DayChartPicture;

class frmPatternCopy : public FormBase {
    Q_OBJECT
public:
    explicit frmPatternCopy(QWidget* parent = nullptr);
    ~frmPatternCopy() override;

    // Shows the overview; iPatternNo outside 9-30 chooses A.
    void msbShowForm(QWidget* objForm, int iPatternNo);
    void msbBackForm(const QString& sFormName, int16_t iInfo) override;

    // The chosen specific pattern (lblYear shows it in debug mode).
    int yearPattern() const { return m_yearPattern; }
    // The pattern of chart box i (1-8 themselves, 0 the chosen one).
    int patternOfBox(int i) const;

    // Drag and drop by pattern: a drag begins on box i; a drop lands on box j
    // or on A-V button n. The mouse handlers come here.
    void beginDrag(int i);
    void dropOnChart(int j);
    void dropOnButton(int n);

    void optPattern_Click(int n);
    void chkSyukujitu_Click();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void buildControls();
    void formLoad();
    void psbReadYearPatternData();
    void psbReadSyukujituCheck();
    void psbSetCopyEnabled(bool fEnabled);
    void drawBox(int i);
    void startDrag(int i);

    std::array<QPushButton*, 9> cmdPattern{};
    std::array<DayChartPicture*, 9> picPattern{};
    std::array<QPushButton*, 31> optPattern{};
    QGroupBox* fraYear = nullptr;
    QLabel* lblYear = nullptr;
    QLabel* lblHint = nullptr;
    QCheckBox* chkSyukujitu = nullptr;
    std::array<QLabel*, 5> lblAnsMode{};
    QPushButton* cmdYear = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdBack = nullptr;

    int m_yearPattern = 0;
    int miDragPattern = 0;
    bool m_inSyukujitu = false;
};

} // namespace mk
