#pragma once
// The one clock every "now" of the settings program asks. Tests fix it.
#include <QDateTime>

namespace mk {

class Clock {
public:
    static QDateTime now();                 // local time
    static void setFixed(const QDateTime& t);  // tests: freeze "now" at t
    static void advance(qint64 msecs);       // tests: move a fixed clock on
    static void setSystem();                 // back to the system clock
};

} // namespace mk
