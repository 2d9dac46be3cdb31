#pragma once
// One QApplication for the widget tests of this runner.
#include <QApplication>

namespace mk::test {
inline void ensureApp()
{
    static int argc = 1;
    static char arg0[] = "shell_ui_tests";
    static char* argv[] = {arg0, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
}
} // namespace mk::test
