// The reference of the start-up benchmark: a bare Qt Widgets main window,
// built with the program's flags, that reports its first paint the way the
// program reports its main menu's.
#include "shell/ui/FirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto* label = new QLabel(QStringLiteral("MK-586ENL"));
    window.setCentralWidget(label);
    // --frame: the size the program's frame asks for, where no window
    // manager maximises (a bare X server), so both paint the same area.
    if (app.arguments().contains(QStringLiteral("--frame")))
        window.resize(1024, 768);
    mk::AfterFirstPaint report(mk::printFirstPaintLine);
    label->installEventFilter(&report);
    window.showMaximized();
    return app.exec();
}
