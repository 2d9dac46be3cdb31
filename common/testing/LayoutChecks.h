#pragma once
// Layout faults a user sees: a control cut off at the edge of what shows
// it, or half hidden behind the control beside it.
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace mk::test {

// Every shown named control of the screen lies inside `view` (the program
// window's area, or the screen itself), and no two shown controls side by
// side overlap.
inline void expectLaidOutWithin(const QWidget* view, const QWidget* screen)
{
    std::vector<const QWidget*> shown;
    for (const QWidget* w : screen->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(screen) || w->objectName().isEmpty() || w->objectName().startsWith(u"qt_"))
            continue;
        shown.push_back(w);
        const QRect r(w->mapTo(view, QPoint(0, 0)), w->size());
        EXPECT_TRUE(view->rect().contains(r)) << w->objectName().toStdString() << " at " << r.x() << "," << r.y()
                                              << " " << r.width() << "x" << r.height();
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->parentWidget() == shown[j]->parentWidget()) {
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << shown[i]->objectName().toStdString() << " and " << shown[j]->objectName().toStdString();
            }
}

} // namespace mk::test
