/*
 * Shows one drawn page in a fixed window and moves it under the scroll bars. A page button ends in
 * setPageNo, which stores the number and calls lblPageNo_Change; that locks the controls, calls
 * m_drawPage to paint into m_paper, copies the image to the label and unlocks them again. The page
 * number starts at 1, so the first page gets no draw from setPageNo(1) and has to be painted by
 * the run and put up with showPaper. The paper's size must be known before the window is shown,
 * because the scroll ranges are worked out then.
 */
#include "print/ui/frmPrintPreview.h"

#include "store/Globals.h"
#include "store/UiPort.h"
#include "store/ui/WindowHelpers.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>

namespace mk {

namespace {
// Positions are given in twips; a pixel is 15 twips.
QRect twips(int x, int y, int w, int h) { return QRect(x / 15, y / 15, w / 15, h / 15); }
} // namespace

// The page buttons start disabled and stay so until a page count arrives. An empty drawPage is
// allowed: a page change then shows the paper as it is.
frmPrintPreview::frmPrintPreview(std::function<void(int)> drawPage, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_drawPage(std::move(drawPage))
{
    setObjectName(QStringLiteral("frmPrintPreview"));
    setWindowTitle(QStringLiteral("プレビュー"));
    setModal(true);

    picView = new QFrame(this);
    picView->setObjectName(QStringLiteral("picView"));
    picView->setGeometry(twips(120, 480, 12255, 9255));
    picView->setFrameShape(QFrame::StyledPanel);
    picView->setAutoFillBackground(true);
    QPalette pal = picView->palette();
    pal.setColor(QPalette::Window, QColor(0xAB, 0xAB, 0xAB));   // the application-workspace grey
    picView->setPalette(pal);

    // The paper is a child of the grey view, so its positions count from the view's corner and the
    // part that is scrolled out is clipped.
    picPaper = new QLabel(picView);
    picPaper->setObjectName(QStringLiteral("picPaper"));
    picPaper->move(120 / 15, 120 / 15);
    picPaper->setAutoFillBackground(true);
    QPalette white = picPaper->palette();
    white.setColor(QPalette::Window, Qt::white);
    picPaper->setPalette(white);

    hsbPage = new QScrollBar(Qt::Horizontal, this);
    hsbPage->setObjectName(QStringLiteral("hsbPage"));
    hsbPage->setGeometry(twips(120, 9735, 12255, 255));
    vsbPage = new QScrollBar(Qt::Vertical, this);
    vsbPage->setObjectName(QStringLiteral("vsbPage"));
    vsbPage->setGeometry(twips(12375, 480, 255, 9255));
    // At value 0 the paper lies 120 / 15 = 8 pixels from the top; at 1500 it lies at (120 - 1500)
    // / 15 = -92. Only y changes, so the horizontal position is kept.
    connect(vsbPage, &QScrollBar::valueChanged, this, [this](int v) { picPaper->move(picPaper->x(), (120 - v) / 15); });
    connect(hsbPage, &QScrollBar::valueChanged, this, [this](int v) { picPaper->move((120 - v) / 15, picPaper->y()); });

    cmdPageBack = new QPushButton(QStringLiteral("前のページ"), this);
    cmdPageBack->setObjectName(QStringLiteral("cmdPageBack"));
    cmdPageBack->setGeometry(twips(120, 60, 1500, 360));
    cmdPageNext = new QPushButton(QStringLiteral("次のページ"), this);
    cmdPageNext->setObjectName(QStringLiteral("cmdPageNext"));
    cmdPageNext->setGeometry(twips(1680, 60, 1500, 360));
    cmdBack = new QPushButton(QStringLiteral("閉じる"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdBack->setGeometry(twips(11130, 60, 1500, 360));
    cmdBack->setDefault(true);

    lblPageNo = new QLabel(QStringLiteral("1"), this);
    lblPageNo->setObjectName(QStringLiteral("lblPageNo"));
    lblPageNo->setGeometry(twips(3480, 90, 600, 300));
    lblPageNo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setGeometry(twips(4110, 90, 150, 300));
    Line1->setFrameShape(QFrame::VLine);
    lblPageCount = new QLabel(QStringLiteral("0"), this);
    lblPageCount->setObjectName(QStringLiteral("lblPageCount"));
    lblPageCount->setGeometry(twips(4290, 90, 600, 300));

    // The window is 849 by 676 pixels. updateScrollRanges has the view's size built in, so a
    // window that could be resized would get wrong ranges.
    setFixedSize(12735 / 15, 10140 / 15);

    connect(cmdPageBack, &QPushButton::clicked, this, &frmPrintPreview::cmdPageBack_Click);
    connect(cmdPageNext, &QPushButton::clicked, this, &frmPrintPreview::cmdPageNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmPrintPreview::unload);
    // Not while a page is drawn, when 閉じる cannot be pressed either.
    closeThroughButton(this, cmdBack);

    // Form_Load
    cmdPageBack->setEnabled(false);
    cmdPageNext->setEnabled(false);
    // The labels only display the numbers. The logic reads m_pageNo and m_pageCount, so paging
    // works the same with the labels hidden.
    lblPageNo->setVisible(gfDebug);
    lblPageCount->setVisible(gfDebug);
    Line1->setVisible(gfDebug);
}


void frmPrintPreview::setPageCount(int count)
{
    if (m_pageCount == count)
        return;
    m_pageCount = count;
    lblPageCount->setText(QString::number(count));
    lblPageCount_Change();
}

void frmPrintPreview::setPageNo(int page)
{
    if (m_pageNo == page)
        return;
    // Stored before the drawing starts: when the run writes this same number during the draw, the
    // test above returns at once and no second draw begins.
    m_pageNo = page;
    lblPageNo->setText(QString::number(page));
    lblPageNo_Change();
}

void frmPrintPreview::showPaper()
{
    const QImage& img = m_paper.image();
    // The label takes the image's own size, so a pixel of the page is a pixel on the screen. The
    // pixmap is a copy, and later drawing shows only after another call.
    picPaper->resize(img.size());
    picPaper->setPixmap(QPixmap::fromImage(img));
}

void frmPrintPreview::updateScrollRanges()
{
    const int paperW = m_paper.paperTwips().width(), paperH = m_paper.paperTwips().height();
    const int viewW = 12255, viewH = 9255;
    auto range = [](QScrollBar* bar, int paper, int view, bool& enabled) {
        // The 240 twips are the 120-twip border on both sides of the paper. A4 upright is about
        // 11906 by 16838 twips: 11906 + 240 is below 12255, so the horizontal bar is off, while
        // the vertical one runs to 16838 - 9255 + 240 = 7823. At that end about 8 pixels of grey
        // remain below the paper.
        enabled = paper + 240 > view;
        if (enabled) {
            const int max = paper - view + 240;
            bar->setRange(0, max);
            // A page step covers the whole range, so one click beside the slider goes to the other
            // end; an arrow click moves a tenth of it.
            bar->setPageStep(max);
            bar->setSingleStep(max / 10);
        }
        bar->setEnabled(enabled);
    };
    range(hsbPage, paperW, viewW, m_hEnabled);
    range(vsbPage, paperH, viewH, m_vEnabled);
    // unload() disables the whole window, so it has to be enabled again for the next showing.
    setEnabled(true);
}

void frmPrintPreview::showEvent(QShowEvent* ev)
{
    QDialog::showEvent(ev);
    updateScrollRanges();
}

void frmPrintPreview::setBusy(bool busy)
{
    ui().setBusy(busy);
    // The page buttons go off in both directions. Whether they may come back depends on the page
    // number, which the caller tests after the draw. The scroll bars return only if the paper is
    // larger than the view.
    cmdPageBack->setEnabled(false);
    cmdPageNext->setEnabled(false);
    cmdBack->setEnabled(!busy);
    vsbPage->setEnabled(!busy && m_vEnabled);
    hsbPage->setEnabled(!busy && m_hEnabled);
}

void frmPrintPreview::lblPageNo_Change()
{
    setBusy(true);
    // Lets the new number and the disabled buttons be painted before the drawing occupies the
    // thread.
    ui().processEvents();
    const int page = pageNo();
    if (m_drawPage)
        m_drawPage(page);
    // Both tests are needed: a window not yet shown is hidden too, but its result is still 0,
    // while unload() leaves Accepted.
    if (!isVisible() && result() != 0)
        return;   // the run closed the window
    showPaper();
    setBusy(false);
    // Read after the draw, since the run may have written a new count.
    const int count = pageCount();
    cmdPageNext->setEnabled(pageNo() < count);
    cmdPageBack->setEnabled(pageNo() > 1);
}

void frmPrintPreview::lblPageCount_Change()
{
    // On page 1 of 3 only the next button is enabled; with a count of 1 neither is.
    cmdPageNext->setEnabled(pageNo() < pageCount());
    cmdPageBack->setEnabled(pageNo() > 1);
}

void frmPrintPreview::cmdPageBack_Click()
{
    if (pageNo() <= 1) {
        ui().beep();
        return;
    }
    setPageNo(pageNo() - 1);
}

void frmPrintPreview::cmdPageNext_Click()
{
    // Keeps the page within the count even if a click arrives while the button's state is out of
    // date.
    if (pageNo() >= pageCount()) {
        ui().beep();
        return;
    }
    setPageNo(pageNo() + 1);
}

void frmPrintPreview::unload()
{
    setEnabled(false);
    hide();
    ui().processEvents();
    // Ends a running exec() and sets the non-zero result by which lblPageNo_Change recognises a
    // window closed during its draw.
    done(QDialog::Accepted);
}

} // namespace mk
