#pragma once
// Input as the window system delivers it: through the top-level QWindow in
// window coordinates, so that propagation and every application-wide and
// form-wide event filter run as they do for a user.
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace mk::test {

// The window that holds `w` and the point `p` of `w` in its coordinates.
inline QWindow* windowOf(const QWidget* w)
{
    return w->window()->windowHandle();
}

inline QPoint inWindow(const QWidget* w, QPoint p)
{
    return w->mapTo(w->window(), p);
}

inline void hover(const QWidget* w, QPoint p)
{
    QTest::mouseMove(windowOf(w), inWindow(w, p));
}

inline void hover(const QWidget* w) { hover(w, w->rect().center()); }

inline void click(const QWidget* w, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers mods = {},
                  QPoint p = QPoint(-1, -1))
{
    if (p == QPoint(-1, -1))
        p = w->rect().center();
    QTest::mouseClick(windowOf(w), b, mods, inWindow(w, p));
}

inline void key(const QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = {})
{
    QTest::keyClick(windowOf(w), k, mods);
}

} // namespace mk::test
