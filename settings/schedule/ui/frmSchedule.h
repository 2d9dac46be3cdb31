#pragma once
// The specific-day calendar: four month grids of a 60-month range coloured
// with the resolved day schedule; days are registered with a chosen pattern
// (or deleted) by selecting blocks of weeks x weekdays.
#include "screens/FormBase.h"

#include <QDateTime>

#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTableWidget;

namespace mk {

class DayChartPicture;

class frmSchedule : public FormBase {
    Q_OBJECT
public:
    explicit frmSchedule(QWidget* parent = nullptr);
    ~frmSchedule() override;

    void msbShowForm(QWidget* objForm, const QDateTime& dtDate);
    void msbBackForm(const QString& sFormName, int16_t iInfo) override;

    int position() const;
    void setPosition(int v);
    int patternNo() const { return m_patternNo; }
    int mode() const { return miMode; }
    void optMode_Click(int index);
    // Chooses list row r (1-based) as a mouse release does (bKeyboard: a key).
    void choosePatternRow(int r, bool bKeyboard = false);
    // The user's selection on month grid i ends (the left button unless told).
    void sstMonth_MouseUp(int i, Qt::MouseButton button = Qt::LeftButton);

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void buildControls();
    void formLoad();
    void psbShowMonthFrame();
    void psbShowMonthSchedule();
    void paintDay(int grid, int day, std::uint8_t code, const QString& name, bool withName);
    void readPatternList();
    void setPatternNo(int n);
    void psbAskEditPattern(int iPatternNo);
    // fPump: let pending events run (and the screen paint) at the end.
    void psbSetScheduleEnabled(bool fEnabled, bool fPump = true);
    void showNotice(const QString& text, bool fPump = true);
    void vscJump_Change();

    std::array<QGroupBox*, 4> fraMonth{};
    std::array<QTableWidget*, 4> sstMonth{};
    std::array<QDate, 4> m_months{};
    QScrollBar* vscJump = nullptr;
    QLabel* picJump = nullptr;
    std::array<QRadioButton*, 2> optMode{};
    QGroupBox* fraPattern = nullptr;
    QTableWidget* sstDayPattern = nullptr;
    DayChartPicture* picTimeChart = nullptr;
    QLabel* lblPatternNo = nullptr;
    QLabel* lblLoadMessage = nullptr;
    QPushButton* cmdYear = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdBack = nullptr;

    int miMode = 1;
    int m_patternNo = 9;  // the chosen pattern; lblPatternNo shows it in debug mode
    int m_thisYear = 0;
    bool m_inMouseUp = false;
    bool m_settingPosition = false;
};

} // namespace mk
