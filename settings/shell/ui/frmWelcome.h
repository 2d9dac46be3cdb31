#pragma once
// The welcome window of the first start: leads the user to the line settings.
#include <QDialog>

class QLabel;
class QPushButton;
class QGroupBox;

namespace mk {

class frmWelcome : public QDialog {
    Q_OBJECT
public:
    explicit frmWelcome(QWidget* owner = nullptr);

    QLabel* lblSoftName_0;
    QLabel* lblSoftName_2;
    QLabel* Label1;
    QGroupBox* fraOperation;
    QPushButton* cmdOperation_0;
    QPushButton* cmdOperation_1;
    QLabel* lblHint_0;
    QLabel* lblHint_1;
    QLabel* lblHint_2;
    QPushButton* cmdHelp;

    void cmdOperation_Click(int Index);

protected:
    void showEvent(QShowEvent* ev) override;

private:
    bool m_loaded = false;
};

} // namespace mk
