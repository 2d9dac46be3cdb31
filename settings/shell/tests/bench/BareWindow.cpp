// The reference of the start-up benchmark: a bare Qt Widgets main window,
// built with the program's flags, that reports its first paint the way the
// program reports its main menu's.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMainWindow>

#include <cstdio>

namespace {

long statusKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

class Report : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::printf("first-paint rss-kib %ld anon-kib %ld\n", statusKiB("VmRSS:"), statusKiB("RssAnon:"));
                    std::fflush(stdout);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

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
    Report report;
    label->installEventFilter(&report);
    window.showMaximized();
    return app.exec();
}
