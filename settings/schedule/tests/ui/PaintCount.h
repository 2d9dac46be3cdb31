#pragma once
// Counts the paint events of the widget it is installed on.
#include <QEvent>
#include <QObject>

namespace mk::test {

struct PaintCount : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        n += e->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

} // namespace mk::test
