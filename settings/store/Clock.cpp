#include "store/Clock.h"

#include "store/ProgramState.h"

#include <optional>

namespace mk {
namespace {
// A test's frozen "now"; none is the system clock.
ProgramState<std::optional<QDateTime>> g_fixed;
}

QDateTime Clock::now()
{
    const std::optional<QDateTime>& fixed = *g_fixed;
    return fixed ? *fixed : QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime& t) { *g_fixed = t; }

void Clock::advance(qint64 msecs)
{
    if (std::optional<QDateTime>& fixed = *g_fixed)
        *fixed = fixed->addMSecs(msecs);
}

void Clock::setSystem() { g_fixed->reset(); }

} // namespace mk
