// The day-pattern editor's chart mouse and keyboard.
#include "schedule/ui/frmPattern.h"

#include "schedule/ChartEdit.h"
#include "store/Globals.h"
#include "schedule/ui/TimeChart.h"
#include "store/ui/UcNumeric.h"
#include "store/ui/WindowHelpers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace mk {

// Chart mouse -----------------------------------------------------------------

void frmPattern::chart_Pressed(Qt::MouseButton button, double x, double y)
{
    if (button != Qt::LeftButton)
        return;
    // The unsnapped minute goes to press(), which picks the drag mode, cursor and times. The mode
    // is kept in miDragMode because the later chart_Moved calls need it.
    const int m = chartedit::pfniGetChartMinute(picTimeChart->measures(), x, y);
    const chartedit::Press p = chartedit::press(m, startMin(), endMin(), picTimeChart->timeSetShown());
    miDragMode = p.dragMode;
    if (p.ordinaryCursor)
        picTimeChart->setCursor(Qt::CrossCursor);
    if (p.times.start) {
        // press() also picks the order, since between the two calls the form holds one new time
        // and one old one. A set start is taken to mean that end is set too.
        if (p.times.startFirst) {
            setStart(*p.times.start);
            setEnd(*p.times.end);
        } else {
            setEnd(*p.times.end);
            setStart(*p.times.start);
        }
    }
    if (p.clearStepNo)
        setStepNo(0);
}

void frmPattern::chart_Moved(Qt::MouseButtons buttons, double x, double y)
{
    const int m = chartedit::pfniGetChartMinute(picTimeChart->measures(), x, y);
    // The snapped minute is for the label alone; drag() and edgeCursor() get the unsnapped m.
    const int p = chartedit::snap(m);
    const QString text = timeText(p);
    if (m_timeText != text) {
        const QPointF px = picTimeChart->toPixels(x, y);
        picTime->setText(text);
        picTime->adjustSize();
        // Chart pixels plus the chart's own position give form coordinates, as the label is a
        // child of the form. With a label 16 high, pixel y 100 and the chart at y 96, the top is
        // 100 + 96 - 24 = 172, leaving 8 pixels between label and pointer. The height is used
        // here, so adjustSize has to come first.
        picTime->move(qRound(px.x()) + picTimeChart->x(), qRound(px.y() + picTimeChart->y() - 1.5 * picTime->height()));
        picTime->raise();
        m_timeText = text;
        picTime->show();
    }
    // An exact match: with a second button held down, the move counts as hovering and changes no
    // time.
    if (buttons == Qt::LeftButton) {
        const chartedit::TimeChange c = chartedit::drag(miDragMode, m, startMin(), endMin());
        if (c.start)
            setStart(*c.start);
        if (c.end)
            setEnd(*c.end);
    } else {
        const bool edge = chartedit::edgeCursor(m, startMin(), endMin(), picTimeChart->timeSetShown());
        picTimeChart->setCursor(edge ? Qt::SizeVerCursor : Qt::CrossCursor);
    }
}

void frmPattern::chart_Released(Qt::MouseButton button, double x, double y)
{
    // Qt sends the double click before its closing release, so the flag set by doubleClicked is
    // still up here and the step is chosen at the release.
    if (mfDblClick && button == Qt::LeftButton) {
        const int m = chartedit::pfniGetChartMinute(picTimeChart->measures(), x, y);
        std::vector<daystep::Segment> rows;
        for (int r = 0; segmentAt(r); ++r)
            rows.push_back(*segmentAt(r));
        const int i = chartedit::rowAtMinute(rows, m);
        if (i > 0) {
            m_listSelectable = true;
            sstDayStep->setSelectionMode(QAbstractItemView::SingleSelection);
            if (stepNo() != i)
                setStepNo(i);
            else
                loadStepRow(i);
            gsbSetFocusNum(unmHour[0]);
        }
    }
    mfDblClick = false;
    hideTimeLabel();
}

void frmPattern::hideTimeLabel()
{
    // The remembered text goes too. chart_Moved shows the label only when the text differs, so a
    // return to the same time would otherwise leave it hidden.
    picTime->hide();
    m_timeText.clear();
}

// Keys and focus --------------------------------------------------------------

void frmPattern::enterKey(QWidget* f)
{
    auto isIn = [f](QWidget* w) { return f == w || w->isAncestorOf(f); };
    QTableWidget* shown = nullptr;
    if (fraAnsMode[1]->isVisible())
        shown = sstAnsTrans;
    else if (fraAnsMode[3]->isVisible())
        shown = sstTransOnly;
    else if (fraAnsMode[4]->isVisible())
        shown = sstMessage;
    // Enter walks comment, start hour, start minute, end hour, end minute, mode, list, cmdSet. End
    // hour 24 skips the minute, and a mode without a visible list goes straight to cmdSet.
    if (isIn(txtComment))
        gsbSetFocusNum(unmHour[0]);
    else if (isIn(unmHour[0]))
        gsbSetFocusNum(unmMinute[0]);
    else if (isIn(unmMinute[0]))
        gsbSetFocusNum(unmHour[1]);
    else if (isIn(unmHour[1]))
        unmHour[1]->Value() == 24 ? gsbSetFocus(cboAnsMode) : gsbSetFocusNum(unmMinute[1]);
    else if (isIn(unmMinute[1]))
        gsbSetFocus(cboAnsMode);
    else if (isIn(cboAnsMode))
        gsbSetFocus(shown ? static_cast<QWidget*>(shown) : cmdSet);
    else if (isIn(sstAnsTrans) || isIn(sstTransOnly) || isIn(sstMessage))
        gsbSetFocus(cmdSet);
}

bool frmPattern::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(ev);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (auto* w = qobject_cast<QWidget*>(obj))
                enterKey(w);
            return true;
        }
    }
    auto released = [ev] { return ev->type() == QEvent::MouseButtonRelease || ev->type() == QEvent::KeyRelease; };
    if (released()) {
        if (obj == sstDayStep || obj == sstDayStep->viewport())
            sstDayStep_Chosen();
        for (QTableWidget* g : {sstAnsTrans, sstTransOnly, sstMessage})
            if (obj == g || obj == g->viewport())
                ansList_Chosen(g);
    }
    if (obj == txtComment) {
        // Run from the event loop, selectAll comes after the mouse press that gave the focus,
        // which would otherwise place the cursor and drop the selection.
        if (ev->type() == QEvent::FocusIn)
            QTimer::singleShot(0, txtComment, &QLineEdit::selectAll);
        else if (ev->type() == QEvent::FocusOut)
            saveComment();
    }
    if ((obj == picTime || obj == this) && ev->type() == QEvent::MouseMove)
        hideTimeLabel();
    return FormBase::eventFilter(obj, ev);
}

} // namespace mk
