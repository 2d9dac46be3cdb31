#pragma once
// The flow-chart screen: the chart of one answer mode, whose boxes open the
// editors of that mode, beside its numbered set-up steps and a hint frame.
// What the chart shows is computed by mk::flow::drawFlow; this form applies
// it and wires the clicks.
#include "shell/FlowChart.h"
#include "screens/FormBase.h"

#include <QMap>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPainter;
class QPushButton;
class QTimer;

namespace mk {

// Draws the route pictures of one chart as the view shows them, in twips
// (the painter is scaled to pixels by the caller or not at all).
void paintFlowRoutes(QPainter& p, int chart, const flow::FlowView& v);

class frmShowFlow : public FormBase {
    Q_OBJECT
public:
    explicit frmShowFlow(QWidget* parent = nullptr);
    ~frmShowFlow() override;

    // The Load: opens the working database, sets up and draws every chart.
    void formLoad();
    void msbShowForm(QWidget* objForm, int iAnsMode);
    void msbBackForm(const QString& sFormName, int16_t iInfo) override;

    // Draws the chart of answer mode iMode (other values: every chart).
    void psbDrawFlow(int iMode);

    const flow::FlowView& view() const { return m_view; }
    // A box or step button by its objectName ("cmdSetting_101", "cmdCard");
    // a chart's boxes are there once it has been shown.
    QPushButton* button(const QString& name) const { return m_buttons.value(name); }
    // The chart shown, -1 before any.
    int shownChart() const;

    std::array<QWidget*, flow::kCharts> picFlow{};
    std::array<QGroupBox*, flow::kCharts> fraBase{};
    std::array<QPushButton*, flow::kCharts> optAnsMode{};
    QGroupBox* fraTree = nullptr;
    QCheckBox* chkTwoStep = nullptr;
    QCheckBox* chkAnsOnly = nullptr;
    QGroupBox* fraHint = nullptr;
    QLabel* lblHint = nullptr;
    QLabel* lblHintOperation = nullptr;
    QWidget* picAnsMode = nullptr;
    QLabel* lblAnsMode = nullptr;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdHelp = nullptr;
    QTimer* tmrBlink = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override;

private:
    void buildCharts();
    // Makes the boxes and labels of a chart unless they are there; true
    // when it made them.
    bool ensureChart(int chart);
    void buildPanels();
    void buildSide();
    QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, const QRect& twips);
    void applyView();
    void paintBox(QPushButton* b, std::int32_t colour);
    void setBoxSheets();
    void setBoxSheet(int chart, const QString& sheet);
    void optAnsMode_Click(int i);
    void box_Click(const QString& name);
    void chkTwoStep_Click();
    void chkAnsOnly_Click();
    void tmrBlink_Timer();
    void setHint(const QString& text);
    void fitWidth();
    // The caption of chart `chart` (-1: the screen's own, "動作フロー").
    void setChartCaption(int chart);

    flow::FlowView m_view;
    int m_shownChart = -1;        // the chart shown (lblAnsMode shows it in debug mode), -1 none
    bool m_blinkInverse = false;  // the warning's present colours
    QMap<QString, QPushButton*> m_buttons;
    QMap<QString, QLabel*> m_labels;
    std::array<bool, flow::kCharts> m_built{};  // charts whose boxes are made
    QStringList m_boxColours;  // colours the containers' sheets have a rule for
};

// Registers the screen as "frmShowFlow".
void registerShowFlow();

} // namespace mk
