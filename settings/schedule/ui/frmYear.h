#pragma once
// The list of specific-day registrations of the five years: sorted by any
// column, all deleted at once (or, in debug mode, the selected rows), printed.
#include "schedule/YearList.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace mk {

class frmYear : public QDialog {
    Q_OBJECT
public:
    explicit frmYear(QWidget* parent = nullptr);
    ~frmYear() override;

    // Builds the list and shows it modally. iMode below 0 is the list (the
    // only mode any screen opens). True when registrations were deleted;
    // False also when there was nothing to list (message 121).
    bool mfnfShowForm(std::int16_t iPattern, std::int16_t iMode, const QString& sDate);

    // Fills the list (iCol 1-6 a column, else date order) and a header click.
    void psbReadYearShow(int iCol, bool fDescending);
    void sstYear_HeaderClick(int iCol);
    int sortColumn() const { return miSortCol; }
    // The opener's wait notice, hidden once the list is filled.
    void setLoadNotice(QWidget* notice) { m_notice = notice; }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void keyPressEvent(QKeyEvent* ev) override;

private:
    void cmdDelete_Click();
    void deleteAll(bool fBusy);
    void psbSetYearEnabled(bool fEnabled);
    // Shows these rows from the top; `grow` lets the list grow to them.
    void showRows(std::vector<yearlist::Row> rows, bool grow);
    // Rows are written as they come into view; the rest wait for a scroll.
    void fillVisible();
    void writeRow(int r);

    QTableWidget* sstYear = nullptr;
    QPushButton* cmdResetSort = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdBack = nullptr;
    QLabel* lblMode = nullptr;
    QLabel* lblDay = nullptr;
    QLabel* lblPatternNo = nullptr;

    QWidget* m_notice = nullptr;
    // The list's rows in the order shown, and which grid rows show them
    // (or, beyond the last, show empty) already.
    std::vector<yearlist::Row> m_rows;
    std::vector<bool> m_written;
    bool mfChanged = false;
    int miSortCol = 0;
};

} // namespace mk
