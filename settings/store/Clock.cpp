#include "store/Clock.h"

#include <optional>

namespace mk {
namespace {
std::optional<QDateTime> g_fixed;
}

QDateTime Clock::now()
{
    return g_fixed ? *g_fixed : QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime& t) { g_fixed = t; }

void Clock::advance(qint64 msecs)
{
    if (g_fixed)
        *g_fixed = g_fixed->addMSecs(msecs);
}

void Clock::setSystem() { g_fixed.reset(); }

} // namespace mk
