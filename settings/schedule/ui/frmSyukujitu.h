#pragma once
// The holiday list editor: a modal dialog over the holiday rules (fixed day,
// n-th weekday, equinox, national-holiday rule), with register, delete and
// the exchange of the list with the defaults in Master.dat.
#include <QDialog>

#include <array>
#include <optional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class UcNumeric;

namespace mk {

class frmSyukujitu : public QDialog {
    Q_OBJECT
public:
    explicit frmSyukujitu(QWidget* parent = nullptr);
    ~frmSyukujitu() override;

    // The current list row (1-based); setting it loads the row into the editor.
    int currentRow() const { return m_row; }
    void setCurrentRow(int r);

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void keyPressEvent(QKeyEvent* ev) override;

private:
    void buildControls();
    void psbReadSyukujituData();
    void lblSyukujituNo_Change();
    void optSyukujitu_Click(int i);
    void unmMonth_Change();
    void txtComment_Edited();
    void cmdSet_Click();
    void cmdDelete_Click();
    void cmdReadMaster_Click();
    void cmdSaveMaster_Click();
    void psbSetSyukujituEnabled(bool fEnabled);
    void setChosen(int option);  // 0 fixed day, 1 n-th weekday, -1 neither
    int chosen() const;
    void writeRow(int r, int month, int code, const QString& name);
    // The holiday listed in row r (1-based), none for an empty row.
    struct Listed {
        int month = 0;
        int code = 0;
        QString name;
    };
    const Listed* listedAt(int r) const;

    QTableWidget* sstSyukujitu = nullptr;
    QGroupBox* fraSet = nullptr;
    QLineEdit* txtComment = nullptr;
    UcNumeric* unmMonth = nullptr;
    UcNumeric* unmDay = nullptr;
    std::array<QRadioButton*, 2> optSyukujitu{};
    QComboBox* cboWeekNo = nullptr;
    QComboBox* cboWeek = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdSet = nullptr;
    QLabel* lblSyukujituNo = nullptr;
    QPushButton* cmdSaveMaster = nullptr;
    QPushButton* cmdReadMaster = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdBack = nullptr;

    int m_row = 0;
    std::vector<std::optional<Listed>> m_listed;  // what each row of the list shows
    int m_fixedMonth = 0;   // the stored month of an equinox or national-holiday row
    bool m_national = false;  // the chosen row is the national holiday
};

} // namespace mk
