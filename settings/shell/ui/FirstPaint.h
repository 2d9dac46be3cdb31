#pragma once
// The first paint of a window, as the start waits for it and as the start-up
// benchmark sees it. Header only: the benchmark's bare reference window
// reports its first paint with the same code as the program, and links
// nothing else of ours.
#include <QByteArray>
#include <QEvent>
#include <QFile>
#include <QList>
#include <QObject>

#include <cstdio>
#include <functional>
#include <utility>

namespace mk {

// Runs an action once the widget it watches has painted for the first time,
// when that paint is over.
class AfterFirstPaint : public QObject {
public:
    explicit AfterFirstPaint(std::function<void()> action) : m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(this, m_action, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

// A field of /proc/self/status in KiB; -1 when it cannot be read.
inline long statusKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The line the start-up benchmark reads on stdout: the resident memory and
// its anonymous part (heap and stacks, no file pages) in KiB.
inline void printFirstPaintLine()
{
    std::printf("first-paint rss-kib %ld anon-kib %ld\n", statusKiB("VmRSS:"), statusKiB("RssAnon:"));
    std::fflush(stdout);
}

} // namespace mk
