// Entry of the settings program.
#include "QtUiPort.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

#include "Globals.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    mk::QtUiPort port;
    mk::setUiPort(&port);

    QMainWindow frame;
    frame.setObjectName(QStringLiteral("frmMain"));
    frame.setWindowTitle(kAppTitle);
    frame.setCentralWidget(new QMdiArea(&frame));
    frame.resize(1024, 768);
    frame.show();
    return app.exec();
}
