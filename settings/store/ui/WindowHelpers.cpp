#include "store/ui/WindowHelpers.h"

#include "store/ui/UcNumeric.h"

#include <QAbstractButton>
#include <QColor>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPalette>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace {

// The window that carries the title bar of a form: its MDI child frame when
// it sits in the frame's MDI area, else its top-level window.
QWidget* titleWindow(QWidget* frm)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frm->parentWidget()))
        return sub;
    return frm->window();
}

const char* const kRemoved = "mkRemovedCommands";

class CloseThroughButton : public QObject {
public:
    CloseThroughButton(QWidget* window, QAbstractButton* button)
        : QObject(window), m_button(button)
    {
    }

    bool eventFilter(QObject* watched, QEvent* ev) override
    {
        // The program closes these windows by their buttons, never by a
        // close event: every one comes from the window manager.
        const bool windowClose = ev->type() == QEvent::Close;
        const bool escape = ev->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(ev)->key() == Qt::Key_Escape
                            && static_cast<QKeyEvent*>(ev)->modifiers() == Qt::NoModifier;
        if (watched != parent() || !(windowClose || escape))
            return false;
        ev->ignore();
        // After the event: the button may close and end the window.
        if (m_button)
            QTimer::singleShot(0, m_button, [b = m_button] {
                if (b)
                    b->click();
            });
        return true;
    }

private:
    QPointer<QAbstractButton> m_button;
};

} // namespace

void closeThroughButton(QWidget* window, QAbstractButton* button)
{
    window->installEventFilter(new CloseThroughButton(window, button));
}

void gsbSetFocus(QWidget* ctl)
{
    // Qt raises no error for a control in a hidden or disabled form; what
    // the callers must not see is a focus move there, so test the same.
    if (!ctl || !ctl->isEnabled() || !ctl->isVisible())
        return;
    showFocusMoves(ctl);
    ctl->setFocus(Qt::OtherFocusReason);
}

void showFocusMoves(QWidget* ctl)
{
    // The styles draw a focus rectangle only once the keyboard has moved the
    // focus in that window; a focus the program moves must show as well.
    QWidget* win = ctl->window();
    if (!win->testAttribute(Qt::WA_KeyboardFocusChange)) {
        win->setAttribute(Qt::WA_KeyboardFocusChange);
        win->update();
    }
}

void gsbSetFocusNum(UcNumeric* ctl)
{
    if (!ctl || !ctl->isEnabled())
        return;
    ctl->SetFocus();
}

long gfnlSetSysMenu(QWidget* frm, int iItem, bool fEnable)
{
    if (!frm)
        return 0;
    Qt::WindowFlags hint;
    switch (iItem) {
    case smMinimize: hint = Qt::WindowMinimizeButtonHint; break;
    case smMaximize:
    case smRestore: hint = Qt::WindowMaximizeButtonHint; break;
    case smClose: hint = Qt::WindowCloseButtonHint; break;
    default: return 0;
    }
    QWidget* w = titleWindow(frm);
    const int removed = w->property(kRemoved).toInt();
    Qt::WindowFlags flags = w->windowFlags();
    if (fEnable) {
        if ((removed & hint) || (flags & hint))
            return 0;
        flags |= hint;
    } else {
        if (removed & hint)
            return 0;
        w->setProperty(kRemoved, removed | static_cast<int>(hint));
        // Without the customise hint the window system shows every button.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
        flags &= ~hint;
    }
    const bool shown = w->isVisible();
    w->setWindowFlags(flags);
    if (shown)
        w->show();  // changing the flags hides a shown window
    return 1;
}

bool gfnfNotLoaded(const QObject* obj)
{
    return obj == nullptr;
}

bool gfnfExistControl(const QWidget* frm, const QString& name, int iIndex)
{
    return frm && frm->findChild<QWidget*>(name + QLatin1Char('_') + QString::number(iIndex)) != nullptr;
}

QString gfnsGetActiveForm(const QWidget* frame)
{
    if (!frame)
        return {};
    const QMdiArea* area = qobject_cast<const QMdiArea*>(frame);
    if (!area)
        area = frame->findChild<QMdiArea*>();
    if (!area)
        return {};
    // currentSubWindow: the active child also while the frame itself is not
    // the active window (a modal box over it).
    const QMdiSubWindow* sub = area->currentSubWindow();
    if (!sub || !sub->widget())
        return {};
    return sub->widget()->objectName();
}

void setTextColour(QWidget* w, const QColor& colour)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    w->setPalette(pal);
}
