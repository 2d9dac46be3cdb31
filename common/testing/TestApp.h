#pragma once
// One QApplication per widget test runner, made by whichever test needs it first.
#include <QApplication>

namespace mk::test {
inline QApplication& ensureApp()
{
    static int argc = 1;
    static char arg0[] = "widget_tests";
    static char* argv[] = {arg0, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}
} // namespace mk::test
