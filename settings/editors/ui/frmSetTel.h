#pragma once
// The destination number editor: the pool of destinations 1-50 that the
// steps use, or the five transfer-only numbers, with an entry panel beside
// the list. The lists and commands live in the display-free TelEditor.
#include "editors/ui/EntryWidgets.h"
#include "screens/FormBase.h"
#include "editors/TelEditor.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace mk {

class frmSetTel : public FormBase {
    Q_OBJECT
public:
    explicit frmSetTel(QWidget* parent = nullptr);
    ~frmSetTel() override;

    // Opens the screen on destination iTelNo (1-50 or 101-105); any other
    // number closes it at once.
    void msbShowForm(QWidget* objForm, int iTelNo);
    void msbBackForm(const QString& sFormName, int16_t iInfo) override;

    tel::TelEditor& editor() { return m_ed; }

    std::array<QTableWidget*, 2> sstTel{};
    std::array<QGroupBox*, 2> fraSet{};
    EntryWidgets entry;
    QLineEdit* txtComment4 = nullptr;
    QLineEdit* txtTel4 = nullptr;
    QComboBox* cboMessage8 = nullptr;
    QPushButton* cmdShowMessage8 = nullptr;
    std::array<QComboBox*, 2> cboTalkGain{};
    std::array<QLabel*, 2> lblTalkGain{};
    std::array<QLabel*, 2> lblGainHint{};
    std::array<QPushButton*, 2> cmdSet{};
    std::array<QPushButton*, 2> cmdDelete{};
    QCheckBox* chkGain = nullptr;
    QLabel* lblHintTransOnly = nullptr;
    std::array<QRadioButton*, 2> optTelMode{};
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdBack = nullptr;

protected:
    int16_t backValue() const override { return static_cast<int16_t>(m_ed.backValue()); }
    bool eventFilter(QObject* watched, QEvent* ev) override;

private:
    void build();
    void buildList(int m);
    void buildPanel0();
    void buildPanel1();
    void connectEvents();
    void userAction(const std::function<void()>& act);
    void sync();
    void syncList(int m);
    void syncLayout();

    tel::TelEditor m_ed;
    QWidget* picTelMode = nullptr;
    QLabel* lblRow = nullptr;
    QLabel* lblTelMode = nullptr;
    QLabel* lblTelType = nullptr;
    QLabel* lblTelNo = nullptr;
    bool m_syncing = false;
};

} // namespace mk
