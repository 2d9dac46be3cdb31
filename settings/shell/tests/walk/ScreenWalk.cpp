/*
 * Walks the running program with synthetic mouse and keyboard events and gathers what goes wrong
 * as text in faults. walkFront hands the front screen to walkScreen, which hovers, tabs and
 * presses; after a press, afterStep looks for a newly opened screen, walks it one level deeper and
 * goes back. Shapes already seen are kept in m_walked, which ends the recursion when screens lead
 * to one another. Modal dialogs block the press that opened them, so timers handle them from
 * inside the dialog's own event loop. Any event may delete the widget being walked, hence the many
 * QPointer guards. WarningTrap separately collects Qt's warnings in a static list.
 */
#include "shell/tests/walk/ScreenWalk.h"

#include "screens/FormBase.h"
#include "screens/HtmlHelp.h"
#include "shell/ui/frmMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>

namespace mk::test {
namespace {

// The handler that was in force before the trap. There is one slot, so only one trap may live at a
// time: a second would store trapWarnings here and make it call itself.
QtMessageHandler g_previous = nullptr;

// Debug and info messages are not collected, but every message is passed on, so the usual log
// output stays complete.
void trapWarnings(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        const QByteArray category(ctx.category ? ctx.category : "");
        // The offscreen platform's own notes are not the program's.
        if (!category.startsWith("qt.qpa") && !msg.startsWith(QLatin1String("This plugin does not support")))
            WarningTrap::caught() << msg;
    }
    if (g_previous)
        g_previous(type, ctx, msg);
}

// The first round runs handlers that may call deleteLater(), the second carries those deletions
// out, and the third handles what the deletions posted in turn, such as changes of focus.
// processEvents() alone does not promise the deletions.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A button Enter would press to delete, erase or initialise: one named so,
// or an execute button while the option chosen beside it erases.
bool destructive(QWidget* w)
{
    // Radio buttons and checkable buttons only change a choice, so they never count. A null widget
    // gives false too.
    auto* b = qobject_cast<QAbstractButton*>(w);
    if (!b || qobject_cast<QRadioButton*>(b) || b->isCheckable())
        return false;
    // Blanks, ideographic spaces and line breaks are removed first, so a caption spaced out as "削
    // 除" still matches "削除".
    const auto erases = [](QString t) {
        t.remove(QLatin1Char(' ')).remove(QChar(0x3000)).remove(QLatin1Char('\n'));
        return t.contains(QStringLiteral("削除")) || t.contains(QStringLiteral("初期化")) || t.contains(QStringLiteral("消去"))
               || t.contains(QStringLiteral("工場出荷"));
    };
    if (erases(b->text()))
        return true;
    // The options are searched in the whole window, not just beside the button. One that is
    // checked but hidden, for example on another page, does not count.
    if (b->objectName().startsWith(QLatin1String("cmdExecute")))
        for (QRadioButton* o : b->window()->findChildren<QRadioButton*>())
            if (o->isChecked() && o->isVisible() && erases(o->text()))
                return true;
    return false;
}

// The window's own help button, when it can be pressed.
QAbstractButton* helpButton(QWidget* root)
{
    // findChildren also descends into child dialogs, which are windows of their own; comparing
    // window() keeps their help buttons out.
    for (auto* b : root->findChildren<QAbstractButton*>(QStringLiteral("cmdHelp")))
        if (b->window() == root->window() && b->isVisible() && b->isEnabled())
            return b;
    return nullptr;
}

// A widget a user can press: not the inner parts of a composite control.
bool pressable(QWidget* w)
{
    // A scroll bar is a QAbstractSlider and would otherwise pass the last test below.
    if (qobject_cast<QScrollBar*>(w))
        return false;
    // A spin box holds a line edit and an item view may hold buttons; these are reached through
    // their owner and not pressed separately.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractItemView*>(p))
            return false;
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QTabBar*>(w)
        || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w)
        || qobject_cast<QAbstractSlider*>(w) || qobject_cast<QMenuBar*>(w);
}

// The tooltip's ending catches back buttons that carry another object name.
bool isBackButton(QWidget* w)
{
    auto* b = qobject_cast<QAbstractButton*>(w);
    return b && (b->objectName() == QLatin1String("cmdBack") || b->toolTip().endsWith(QStringLiteral("へ戻ります。")));
}

// Buttons that end a dialog go last, so the others are reached first.
bool closesDialog(QWidget* w)
{
    // Compared with the start of the caption after the ampersands are removed, so "OK(&O)" becomes
    // "OK(O)" and still matches. The half-width and full-width forms need separate entries.
    static const QStringList words = {QStringLiteral("OK"),   QStringLiteral("ＯＫ"),  QStringLiteral("キャンセル"),
                                      QStringLiteral("閉じる"), QStringLiteral("戻る"), QStringLiteral("終了"),
                                      QStringLiteral("はい"),  QStringLiteral("いいえ"), QStringLiteral("Cancel"),
                                      QStringLiteral("Close")};
    auto* b = qobject_cast<QAbstractButton*>(w);
    if (!b)
        return false;
    const QString t = b->text().remove(QLatin1Char('&')).trimmed();
    return isBackButton(b) || std::any_of(words.begin(), words.end(), [&](const QString& x) { return t.startsWith(x); });
}

// Events are sent to the native window of the top level, since child widgets normally have none.
// The result is null until that window has been created.
QWindow* windowHandleOf(QWidget* w)
{
    QWidget* top = w->window();
    return top->windowHandle();
}

// Converts to the coordinates of the window returned by windowHandleOf; the two must be used
// together.
QPoint at(QWidget* w, QPoint p) { return w->mapTo(w->window(), p); }

// A control of a screen larger than the frame is scrolled into sight, as a
// user drags the frame's scroll bars to reach it.
void scrollIntoView(QWidget* w)
{
    // A widget with no MDI area above it, as in a separate window, is left where it is.
    QMdiArea* area = nullptr;
    for (QWidget* p = w->parentWidget(); p && !area; p = p->parentWidget())
        area = qobject_cast<QMdiArea*>(p);
    if (!area)
        return;
    QWidget* vp = area->viewport();
    // With a viewport 1000 wide and a right edge at 1050, the bar moves by 1050 - 1000 + 8 = 58
    // and the edge lands at 992. A left edge at -30 moves it by -38, to land at 8. The bar itself
    // limits the value to its range.
    const QRect r(w->mapTo(vp, QPoint(0, 0)), w->size());
    if (r.right() >= vp->width())
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->value() + r.right() - vp->width() + 8);
    else if (r.left() < 0)
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->value() + r.left() - 8);
    if (r.bottom() >= vp->height())
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + r.bottom() - vp->height() + 8);
    else if (r.top() < 0)
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + r.top() - 8);
    // The windows must have moved before the caller works out where to click.
    QCoreApplication::processEvents();
}

} // namespace

// A message handler is a plain function and cannot carry an object, so the list is static and
// shared by all traps.
QStringList& WarningTrap::caught()
{
    static QStringList list;
    return list;
}

WarningTrap::WarningTrap()
{
    // Emptied at the start and not at the end, so the messages can still be read after the trap is
    // gone.
    caught().clear();
    g_previous = qInstallMessageHandler(trapWarnings);
}

WarningTrap::~WarningTrap() { qInstallMessageHandler(g_previous); }

ScreenWalk::ScreenWalk(frmMain* frame, Options options)
    : m_frame(frame), m_opt(options)
{
    if (m_opt.walkDialogs)
        armModalWatch();
}

ScreenWalk::~ScreenWalk()
{
    // The timers call back into this walk and must not outlive it.
    for (QTimer* t : m_modalTimers)
        delete t;
}

FormBase* ScreenWalk::front() const
{
    // Stacking order runs from bottom to top, so the list is searched from its end. Windows that
    // hold no FormBase, or one already unloading, are passed over in favour of the next below.
    const auto subs = m_frame->mdiArea()->subWindowList(QMdiArea::StackingOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        QMdiSubWindow* sub = *it;
        if (!sub->isVisible() || sub->isMinimized())
            continue;
        if (auto* f = qobject_cast<FormBase*>(sub->widget()); f && !f->isUnloading())
            return f;
    }
    return nullptr;
}

QString ScreenWalk::keyOf(QWidget* root) const
{
    // The screen's shape: which named widgets show and take input. Values
    // are left out, so a screen is walked again only where it looks different.
    QString shape = root->objectName() + QLatin1Char('|') + root->windowTitle();
    // Visibility and enabling are taken relative to root, so the key stays the same when root
    // itself is hidden or disabled. A visible but disabled cmdBack adds "|cmdBackvd". Unnamed
    // widgets and Qt's own "qt_" parts are left out.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        shape += QLatin1Char('|') + w->objectName() + (w->isVisibleTo(root) ? QLatin1Char('v') : QLatin1Char('h'))
               + (w->isEnabledTo(root) ? QLatin1Char('e') : QLatin1Char('d'));
    }
    return shape;
}

void ScreenWalk::walkFront()
{
    FormBase* s = front();
    if (!s) {
        faults << QStringLiteral("no screen in front");
        return;
    }
    walkScreen(s, 0, s->formName());
}

// The visit is counted even when the screen is not walked again. The key is stored before anything
// is pressed; otherwise a screen that leads back to itself would be walked without end.
void ScreenWalk::walkScreen(FormBase* s, int depth, const QString& via)
{
    reached.insert(s->formName());
    const QString name = s->formName() + QLatin1Char(' ') + s->caption();
    counts[name].visits++;
    const QString key = keyOf(s);
    // A screen met too deep is not marked as walked, so a shorter road can still walk it later.
    if (m_walked.contains(key) || depth > m_opt.maxDepth)
        return;
    m_walked.insert(key);
    QPointer<FormBase> guard(s);
    if (m_opt.checkFits)
        checkFits(s, name);
    // Nested walks add entries to counts while c is in use, so the container must keep references
    // valid when it grows.
    WalkCounts& c = counts[name];
    checkFocusSafe(nullptr, name + QStringLiteral(" opens"));
    walkWindowOf(s, name, c);
    // Hovering, tabbing and F1 must not change the screen. If they did, the presses below would go
    // to the wrong window, so the walk of this screen stops here.
    if (!guard || front() != s) {
        faults << name + QStringLiteral(": the pointer or the keys alone left the screen (from ") + via + QLatin1Char(')');
        return;
    }
    pressAll(s, depth, name, c, false);
    if (!guard || front() != s)
        return;
    // Enter and Escape on whatever has the focus after the walk.
    // Enter presses the focused button, so it is spared a button the walk skips.
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Escape}) {
        QWidget* focus = QApplication::focusWidget();
        if (k == Qt::Key_Return && skip && focus && skip(focus))
            continue;
        QTest::keyClick(windowHandleOf(s), k);
        ++c.keys;
        afterStep(s, depth, name + QStringLiteral(" key"));
        if (!guard || front() != s)
            return;
    }
}

// Catches focus that landed on a dangerous button by itself. The button just pressed is exempt,
// because there the user chose it. The cast below holds because destructive() is true only for a
// QAbstractButton.
void ScreenWalk::checkFocusSafe(QWidget* pressed, const QString& where)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != pressed && destructive(focus))
        faults << where + QStringLiteral(": Enter would press ") + focus->objectName() + QLatin1Char(' ')
                      + static_cast<QAbstractButton*>(focus)->text().simplified();
}

void ScreenWalk::pressF1(QWidget* root, const QString& name, WalkCounts& c)
{
    // A window that is neither a FormBase nor has a usable help button is not expected to answer
    // F1.
    QAbstractButton* button = helpButton(root);
    if (!button && !qobject_cast<FormBase*>(root))
        return;
    QPointer<QWidget> guard(root);
    // Help left open from before would make the check after the key succeed without F1 having done
    // anything.
    gsbCloseHelp();
    settle();
    reactivate();
    // The key goes to whatever has the focus, so focus outside root would test another window.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != root && !root->isAncestorOf(focus))) {
        faults << name + QStringLiteral(": nothing of it has the keyboard for F1");
        return;
    }
    QTest::keyClick(windowHandleOf(focus), Qt::Key_F1);
    ++c.keys;
    settle();
    if (!helpWindow())
        faults << name + QStringLiteral(": F1 opens no help");
    gsbCloseHelp();
    settle();
    reactivate();
    // reactivate() only looks after the frame. A dialog or other separate window has to be made
    // active again here, or the following keys would miss it.
    if (guard && focus && QApplication::activeWindow() != root->window() && root->window()->isVisible()) {
        root->window()->activateWindow();
        (void)QTest::qWaitForWindowActive(root->window(), 500);
    }
}

// F1 and the resting on hints are tried once per object name, not once per shape, as they are
// slow. Hovering and tabbing run for every new shape.
void ScreenWalk::walkWindowOf(QWidget* root, const QString& name, WalkCounts& c)
{
    if (!m_f1Tried.contains(root->objectName())) {
        m_f1Tried.insert(root->objectName());
        pressF1(root, name, c);
    }
    hoverGrid(root->window(), c);
    hoverWidgets(root, c);
    if (m_opt.restOnHints && !m_rested.contains(root->objectName())) {
        m_rested.insert(root->objectName());
        restOnHints(root, c);
    }
    tabRound(root, c);
    Q_UNUSED(name);
}

// Covers the window from its top left corner: a step of 40 over a width of 100 visits x = 0, 40
// and 80. gridStep must be above zero or the loops do not end.
void ScreenWalk::hoverGrid(QWidget* top, WalkCounts& c)
{
    QPointer<QWidget> guard(top);
    QWindow* win = top->windowHandle();
    const QSize size = top->size();
    for (int y = 0; y < size.height() && guard; y += m_opt.gridStep)
        for (int x = 0; x < size.width() && guard && win->isVisible(); x += m_opt.gridStep) {
            QTest::mouseMove(win, QPoint(x, y));
            ++c.moves;
        }
}

void ScreenWalk::hoverWidgets(QWidget* root, WalkCounts& c)
{
    // Collected up front as weak pointers, because a hover handler may delete widgets or create
    // new ones during the loop.
    QList<QPointer<QWidget>> all{root};
    for (QWidget* w : root->findChildren<QWidget*>())
        all << w;
    for (const QPointer<QWidget>& w : all) {
        if (!w || !w->isVisible() || w->width() <= 0 || w->height() <= 0)
            continue;
        const QRect r = w->rect();
        // The centre and the four corners. Each point is mapped anew, since the previous move may
        // have shifted or hidden the widget.
        for (QPoint p : {r.center(), r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
            if (!w || !w->isVisible())
                break;
            const QPoint in = at(w, p);
            if (!w->window()->rect().contains(in))
                break;  // out of reach until scrolled to
            QTest::mouseMove(windowHandleOf(w), in);
            ++c.moves;
        }
    }
}

void ScreenWalk::restOnHints(QWidget* root, WalkCounts& c)
{
    // A screen's own hint timer: rest on each control as long as it runs.
    int hintWait = 0;
    // The longest hint timer sets the wait, with 200 ms to spare: an interval of 500 gives 700.
    // Without such a timer the wait stays 0 and no control counts as hinted.
    for (QTimer* t : root->findChildren<QTimer*>())
        if (t->objectName().startsWith(QLatin1String("tmrHint")))
            hintWait = std::max(hintWait, t->interval() + 200);
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        const QPoint centre = at(w, w->rect().center());
        // Only where the pointer really rests on this control (or a part of it
        // without a tip of its own).
        QWidget* hit = w->window()->childAt(centre);
        // The tip shown is that of the innermost widget having one, so the search climbs from the
        // widget under the pointer and stops at w at the latest.
        QWidget* tipper = hit;
        while (tipper && tipper->toolTip().isEmpty() && tipper != w)
            tipper = tipper->parentWidget();
        const bool tip = !w->toolTip().isEmpty() && w->isEnabled() && tipper == w;
        const bool hinted = hintWait > 0 && qobject_cast<QAbstractButton*>(w) && (hit == w || w->isAncestorOf(hit));
        if (!tip && !hinted)
            continue;
        QPointer<QWidget> g(w);
        QTest::mouseMove(windowHandleOf(w), centre);
        ++c.moves;
        if (hinted) {
            QTest::qWait(hintWait);
            // The hint timer has run out and shown its hint by now.
            for (QTimer* t : root->findChildren<QTimer*>())
                if (t->objectName().startsWith(QLatin1String("tmrHint")) && t->isActive())
                    faults << root->objectName() + QStringLiteral(": the hint of ") + w->objectName()
                              + QStringLiteral(" does not come");
        }
        // This only gives the tip time to appear; one that does not come within 300 ms is not a
        // fault.
        if (tip)
            (void)QTest::qWaitFor([&] { return QToolTip::isVisible(); }, 300);
        // Otherwise the wait for the next control would be satisfied by this tip.
        QToolTip::hideText();
    }
}

void ScreenWalk::tabRound(QWidget* root, WalkCounts& c)
{
    QPointer<QWidget> guard(root);
    int n = 0;
    for (QWidget* w : root->findChildren<QWidget*>())
        n += w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) ? 1 : 0;
    // Two presses more than there are tab stops carry the focus round and past its start: 5 stops
    // give 7 presses each way. The cap of 80 bounds the time on large screens.
    n = std::min(n + 2, 80);
    // Tab never types into a text and never stays in a list.
    QList<std::pair<QPointer<QPlainTextEdit>, QString>> texts;
    // A plain text edit takes Tab as a character unless told otherwise, so its text is kept for
    // comparison afterwards.
    for (QPlainTextEdit* e : root->findChildren<QPlainTextEdit*>())
        texts.append({e, e->toPlainText()});
    // The focus may be on a cell editor inside the view, so the parents are searched as well.
    auto listOf = [](QWidget* w) -> QAbstractItemView* {
        for (; w; w = w->parentWidget())
            if (auto* v = qobject_cast<QAbstractItemView*>(w))
                return v;
        return nullptr;
    };
    for (auto [k, mods] : {std::pair{Qt::Key_Tab, Qt::KeyboardModifiers()}, std::pair{Qt::Key_Backtab, Qt::KeyboardModifiers(Qt::ShiftModifier)}})
        for (int i = 0; i < n && guard && root->isVisible(); ++i) {
            QAbstractItemView* before = listOf(QApplication::focusWidget());
            QTest::keyClick(windowHandleOf(root), k, mods);
            ++c.keys;
            // One key must take the focus out of the view, not just to its next cell. m_trapped
            // keeps the same view from being reported at every further press.
            if (before && before == listOf(QApplication::focusWidget()) && !m_trapped.contains(before)) {
                m_trapped.insert(before);
                faults << root->objectName() + QStringLiteral(": ") + (k == Qt::Key_Tab ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab"))
                              + QStringLiteral(" stays in ") + before->objectName();
            }
        }
    for (const auto& [edit, text] : texts)
        if (edit && edit->toPlainText() != text)
            faults << root->objectName() + QStringLiteral(": Tab changed the text of ") + edit->objectName();
}

// A tab bar is clicked on each usable tab, an item view in the middle of its viewport, which
// leaves its headers alone, and anything else in its centre. Scrolling comes first because the
// click points depend on it.
bool ScreenWalk::press(QWidget* w, WalkCounts& c)
{
    scrollIntoView(w);
    QPointer<QWidget> g(w);
    QWindow* win = windowHandleOf(w);
    if (auto* bar = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; g && i < bar->count(); ++i)
            if (bar->isTabEnabled(i) && bar->isTabVisible(i)) {
                QTest::mouseClick(win, Qt::LeftButton, {}, at(bar, bar->tabRect(i).center()));
                ++c.presses;
            }
        return true;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        QTest::mouseClick(win, Qt::LeftButton, {}, at(view->viewport(), view->viewport()->rect().center()));
        ++c.presses;
        return true;
    }
    QTest::mouseClick(win, Qt::LeftButton, {}, at(w, w->rect().center()));
    ++c.presses;
    // A switch is switched back, as a user trying it would.
    auto* b = qobject_cast<QAbstractButton*>(w);
    // A second click cannot switch off a radio or auto-exclusive button, so these stay as pressed.
    // While a modal dialog is up the click would be blocked.
    if (g && b && b->isCheckable() && !qobject_cast<QRadioButton*>(b) && !b->autoExclusive() && b->isVisible()
        && b->isEnabled() && QApplication::activeModalWidget() == nullptr) {
        QTest::mouseClick(win, Qt::LeftButton, {}, at(w, w->rect().center()));
        ++c.presses;
    }
    return true;
}

// With dialog set, root is a separate window: its back and closing buttons are pressed too, and
// the front screen is not compared. Every control is tested again just before its turn, since
// earlier presses may have hidden, disabled or deleted it.
void ScreenWalk::pressAll(QWidget* root, int depth, const QString& name, WalkCounts& c, bool dialog)
{
    QPointer<QWidget> guard(root);
    QList<QPointer<QWidget>> controls;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (pressable(w))
            controls << w;
    // Stable, so both groups keep the order in which the controls were found.
    std::stable_partition(controls.begin(), controls.end(), [](const QPointer<QWidget>& w) { return !closesDialog(w); });
    FormBase* screen = dialog ? nullptr : qobject_cast<FormBase*>(root);
    for (const QPointer<QWidget>& w : controls) {
        if (!guard || !root->isVisible() || !m_frame->isVisible())
            return;
        if (screen && front() != screen)
            return;
        if (!w || !w->isVisible() || !w->isEnabled())
            continue;
        // Leaving the screen is goBack's task; pressing this here would end the walk before the
        // other controls had their turn.
        if (screen && isBackButton(w))
            continue;
        if (skip && skip(w))
            continue;
        if (auto* bar = qobject_cast<QMenuBar*>(w.data())) {
            // Every command of every menu, each opened from the bar.
            for (QAction* top : bar->actions()) {
                QMenu* m = top->menu();
                if (!m || !top->isEnabled() || !top->isVisible())
                    continue;
                for (QAction* a : m->actions()) {
                    if (!guard || !bar->isVisible() || (screen && front() != screen))
                        return;
                    if (a->isSeparator() || !a->isEnabled() || !a->isVisible() || !top->isEnabled())
                        continue;
                    // Choosing a command closes the menu, so it is opened again for each one.
                    QTest::mouseClick(windowHandleOf(bar), Qt::LeftButton, {}, at(bar, bar->actionGeometry(top).center()));
                    ++c.presses;
                    if (!QTest::qWaitFor([&] { return m->isVisible(); }, 1000)) {
                        faults << name + QStringLiteral(": the menu does not open: ") + m->title();
                        break;
                    }
                    QTest::mouseClick(m->windowHandle(), Qt::LeftButton, {}, m->actionGeometry(a).center());
                    ++c.presses;
                    afterStep(root, depth, name + QStringLiteral(" > ") + a->objectName());
                }
            }
            continue;
        }
        FormBase* before = front();
        press(w, c);
        if (w && guard)
            checkFocusSafe(w, name + QStringLiteral(" > ") + w->objectName());
        // Must be taken before afterStep, which walks the opened screen and returns from it;
        // afterwards the front screen would look unchanged.
        const bool opened = front() != before && front() != nullptr;
        afterStep(root, depth, name + QStringLiteral(" > ") + (w ? w->objectName() : QStringLiteral("?")));
        // Back from a screen it opened: the keyboard is where it was.
        if (opened && w && guard && front() == before && w->isVisible() && w->isEnabled()
            && (w->focusPolicy() & Qt::ClickFocus) && QApplication::focusWidget() != w)
            faults << name + QStringLiteral(": the focus did not come back to ") + w->objectName() + QStringLiteral(" (on ")
                      + (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("nothing"))
                      + QLatin1Char(')');
    }
}

// Tidies up after one press or key: pending deletions, then popups, then loose windows, so that
// the comparison of screens below sees a settled state. For a root that is not a FormBase the
// screen checks are skipped.
void ScreenWalk::afterStep(QWidget* root, int depth, const QString& where)
{
    QPointer<QWidget> guard(root);
    settle();
    closePopups();
    walkStrayWindows(depth);
    reactivate();
    if (!m_frame->isVisible()) {
        faults << where + QStringLiteral(": the program ended");
        return;
    }
    FormBase* screen = qobject_cast<FormBase*>(root);
    FormBase* f = front();
    if (screen && guard && f && f != screen && !screen->isUnloading() && screen->frameWindow()->isVisible() == false) {
        // A screen opened from this one: walk it and come back.
        walkScreen(f, depth + 1, where);
        // A screen may have handed over to another, so several steps back can be needed. The limit
        // of four keeps a screen that refuses to close from holding the walk for ever.
        for (int i = 0; i < 4; ++i) {
            FormBase* now = front();
            if (!now || now == screen || !guard)
                break;
            goBack(now, where);
        }
        if (guard && front() != screen)
            faults << where + QStringLiteral(": control did not come back to ") + screen->formName();
    } else if (screen && guard && f && f != screen && !screen->isUnloading() && screen->frameWindow()->isVisible()) {
        // In debug mode the opener stays in sight, minimised and disabled.
        if (!screen->frameWindow()->isEnabled() || screen->frameWindow()->isMinimized()) {
            walkScreen(f, depth + 1, where);
            for (int i = 0; i < 4; ++i) {
                FormBase* now = front();
                if (!now || now == screen || !guard)
                    break;
                goBack(now, where);
            }
            if (guard && front() != screen)
                faults << where + QStringLiteral(": control did not come back to ") + screen->formName();
        }
    }
    // Checked only once the screen is in front again; while another is open over it, being
    // disabled is expected.
    if (guard && screen && !screen->isUnloading() && front() == screen && !screen->frameWindow()->isEnabled())
        faults << where + QStringLiteral(": ") + screen->formName() + QStringLiteral(" is left disabled");
}

void ScreenWalk::reactivate()
{
    // The window manager gives the frame back the keyboard when a window of
    // its own closes; the offscreen platform leaves that to us.
    if (!QApplication::activeWindow() && !QApplication::activeModalWidget() && m_frame->isVisible()) {
        m_frame->activateWindow();
        (void)QTest::qWaitForWindowActive(m_frame, 500);
    }
}

void ScreenWalk::closePopups()
{
    // Submenus are popups on top of popups, and Escape closes the innermost first. Five rounds
    // bound the loop if one refuses to go.
    for (int i = 0; i < 5; ++i) {
        QWidget* p = QApplication::activePopupWidget();
        if (!p)
            return;
        QTest::keyClick(p->windowHandle(), Qt::Key_Escape);
        settle();
        // p is compared by address first and used only if it is still the active popup, as
        // settle() may have deleted it.
        if (QApplication::activePopupWidget() == p)
            p->close();
    }
}

void ScreenWalk::walkStrayWindows(int depth)
{
    QList<QPointer<QWidget>> tops;
    for (QWidget* w : QApplication::topLevelWidgets())
        tops << w;
    // Qt::Popup consists of several bits, one shared with ordinary windows, so the whole value is
    // compared; a plain bit test would leave out every window. Menus and tooltips are handled
    // elsewhere.
    for (const QPointer<QWidget>& w : tops) {
        if (!w || w == m_frame || !w->isVisible() || w->isModal() || qobject_cast<QMenu*>(w.data())
            || w->inherits("QTipLabel") || (w->windowFlags() & Qt::Popup) == Qt::Popup)
            continue;
        // A modal dialog blocks input to the other windows, so their walk waits for a later step.
        if (QApplication::activeModalWidget())
            continue;
        const QString name = w->objectName() + QLatin1Char(' ') + w->windowTitle();
        reached.insert(w->objectName());
        WalkCounts& c = counts[name];
        ++c.visits;
        const QString key = keyOf(w);
        QPointer<QWidget> g(w);
        if (!m_walked.contains(key) && depth <= m_opt.maxDepth) {
            m_walked.insert(key);
            walkWindowOf(w, name, c);
            if (g && w->isVisible())
                pressAll(w, depth + 1, name, c, true);
        }
        // Closed even when it was walked before, so it cannot take the keyboard from the next
        // step.
        if (g && w->isVisible())
            w->close();
        settle();
    }
}

void ScreenWalk::goBack(FormBase* s, const QString& where)
{
    QPointer<FormBase> g(s);
    WalkCounts& c = counts[s->formName() + QLatin1Char(' ') + s->caption()];
    QAbstractButton* back = nullptr;
    for (QAbstractButton* b : s->findChildren<QAbstractButton*>())
        if (isBackButton(b) && b->isVisible() && b->isEnabled())
            back = b;
    if (back) {
        scrollIntoView(back);
        QTest::mouseClick(windowHandleOf(back), Qt::LeftButton, {}, at(back, back->rect().center()));
        ++c.presses;
    } else {
        // The form is unloaded directly, so one missing button costs a fault and not the rest of
        // the walk.
        faults << where + QStringLiteral(": ") + s->formName() + QStringLiteral(" has no back button to press");
        s->unloadForm();
        ++c.presses;
    }
    settle();
    // Tested after settle(), when a closed screen has been deleted or hidden. Another screen
    // coming to the front also counts as having left.
    if (g && !g->isUnloading() && g->frameWindow()->isVisible() && front() == g)
        faults << where + QStringLiteral(": ") + g->formName() + QStringLiteral(" does not close from its back button");
}

// Measured in the frame's coordinates and before any scrolling, because scrollIntoView would hide
// the problem. The whole rectangle must fit; a control that is only partly outside is reported.
void ScreenWalk::checkFits(FormBase* s, const QString& where)
{
    const QRect window(QPoint(0, 0), m_opt.programWindow);
    for (QWidget* w : s->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(s) || !pressable(w) || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QRect r(w->mapTo(m_frame, QPoint(0, 0)), w->size());
        if (!window.contains(r))
            faults << where + QStringLiteral(": ") + w->objectName()
                      + QStringLiteral(" lies outside the 1024 x 768 program window at %1,%2 %3x%4")
                            .arg(r.x())
                            .arg(r.y())
                            .arg(r.width())
                            .arg(r.height());
    }
}

// Lets a caller watch for dialogs when walkDialogs is off. The watch stays armed for further
// dialogs until the walk is destroyed.
void ScreenWalk::expectDialog() { armModalWatch(); }

// Polls every 20 ms. An open modal dialog runs its own event loop, in which the timer still fires
// although the press that opened the dialog has not returned.
void ScreenWalk::armModalWatch()
{
    auto* t = new QTimer;
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, t, [this] { onModalTick(); });
    t->start();
    m_modalTimers.push_back(t);
}

void ScreenWalk::onModalTick()
{
    QWidget* m = QApplication::activeModalWidget();
    // The timer armed below fires while this dialog is still being walked and finds it here again;
    // the set keeps it from being handled twice.
    if (!m || m_handledModals.contains(m) || !m->isVisible())
        return;
    m_handledModals.insert(m);
    // A later dialog may be given the same address, so the entry must go when this one is
    // destroyed.
    QObject::connect(m, &QObject::destroyed, [this, m] { m_handledModals.remove(m); });
    // A timer does not fire again while its own slot runs: boxes this one
    // opens are the next timer's.
    armModalWatch();
    // Taken after arming, so it counts the new timer. With one timer before, mine is 2, and the
    // loop at the end cuts the list back to 1, leaving the timer now running.
    const size_t mine = m_modalTimers.size();
    QPointer<QWidget> g(m);
    const QString name = m->objectName() + QLatin1Char(' ') + m->windowTitle();
    reached.insert(m->objectName());
    WalkCounts& c = counts[name];
    ++c.visits;
    const QString key = keyOf(m);
    if (!m_walked.contains(key)) {
        m_walked.insert(key);
        walkWindowOf(m, name, c);
        if (g && m->isVisible())
            pressAll(m, m_depthNow + 1, name, c, true);
    }
    // A dialog seen before gets only this Escape. If it ignores the key it is rejected or closed
    // below, since the press that opened it waits until it ends.
    if (g && m->isVisible()) {
        QTest::keyClick(m->windowHandle(), Qt::Key_Escape);
        ++c.keys;
        settle();
    }
    if (g && m->isVisible()) {
        if (auto* d = qobject_cast<QDialog*>(m))
            d->reject();
        else
            m->close();
    }
    while (m_modalTimers.size() >= mine) {
        // deleteLater() because this runs inside a timer's slot, where deleting a timer at once
        // could pull it away from under its own call.
        m_modalTimers.back()->deleteLater();
        m_modalTimers.pop_back();
    }
}

} // namespace mk::test
