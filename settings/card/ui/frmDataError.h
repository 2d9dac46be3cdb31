#pragma once
// The list of findings of the pre-write data check ("エラー一覧"): 続行 only
// without warnings, 戻る always; a click on a column header sorts.
#include "card/DataCheck.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace mk {

class frmDataError : public QDialog {
    Q_OBJECT
public:
    explicit frmDataError(QWidget* owner = nullptr);

    // Fills the list and the hint for the mode.
    void psbSetFindings(const std::vector<card::Finding>& findings, card::CheckMode mode);

    QLabel* lblHint;
    QTreeWidget* lvwError;
    QLabel* lblWorning;
    QPushButton* cmdHelp;
    QPushButton* cmdBack;
    QPushButton* cmdNext;

    // The sort: column and order, as the header clicks left them.
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_order; }
    void columnClick(int column);

protected:
    void showEvent(QShowEvent* ev) override;

private:
    int m_sortColumn = 0;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    int m_mode = 0;
};

// gfnlCheckDataError's window: 0 when the write may go on (続行), 1 when it
// must stop (戻る or Esc). Sets gfCancel like the window's buttons.
int gfnlShowDataErrors(const std::vector<card::Finding>& findings, card::CheckMode mode, QWidget* owner);

} // namespace mk
