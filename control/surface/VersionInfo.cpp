/*
 * Normalises a version string by removing spaces and turning commas into dots.
 */
#include "surface/VersionInfo.h"

namespace mk {

QString versionText(const QString& raw)
{
    QString out = raw;
    out.remove(QLatin1Char(' '));
    out.replace(QLatin1Char(','), QLatin1Char('.'));
    return out;
}

} // namespace mk
