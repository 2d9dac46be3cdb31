#pragma once
// The print preview: one page at a time at full size on white paper in a
// grey view, with scroll bars and page buttons. It draws nothing itself:
// every page change asks the print dialog's run to draw the page.
#include "print/PageSinks.h"

#include <QDialog>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;

namespace mk {

class frmPrintPreview : public QDialog {
    Q_OBJECT
public:
    // drawPage: runs the print for one page into this window's paper.
    explicit frmPrintPreview(std::function<void(int page)> drawPage, QWidget* parent = nullptr);

    print::ImageSink& paper() { return m_paper; }
    // The page labels the run writes: count first, then the page. Writing
    // the number the label already shows is no change and draws nothing.
    void setPageCount(int count);
    void setPageNo(int page);
    int pageNo() const { return m_pageNo; }
    int pageCount() const { return m_pageCount; }
    // Shows the drawn page on the paper (after a run).
    void showPaper();
    // The scroll ranges for the paper's size (on activation).
    void updateScrollRanges();
    // Closes the window (閉じる, or the run on a cancel or failure).
    void unload();

    QFrame* picView = nullptr;
    QLabel* picPaper = nullptr;
    QScrollBar* hsbPage = nullptr;
    QScrollBar* vsbPage = nullptr;
    QPushButton* cmdPageBack = nullptr;
    QPushButton* cmdPageNext = nullptr;
    QPushButton* cmdBack = nullptr;
    QLabel* lblPageNo = nullptr;
    QLabel* lblPageCount = nullptr;
    QFrame* Line1 = nullptr;

protected:
    void showEvent(QShowEvent* ev) override;

private:
    void lblPageNo_Change();
    void lblPageCount_Change();
    void cmdPageBack_Click();
    void cmdPageNext_Click();
    void setBusy(bool busy);

    std::function<void(int)> m_drawPage;
    print::ImageSink m_paper;
    int m_pageNo = 1;     // lblPageNo and lblPageCount show these in debug mode
    int m_pageCount = 0;
    bool m_hEnabled = false;
    bool m_vEnabled = false;
};

} // namespace mk
