#pragma once
// Window captions carry the screen number when "/NUMBER" was given.
#include "store/Globals.h"

#include <QString>

// "20.動作中" with screen numbers on, else "動作中".
inline QString gfnsScreenCaption(const QString& sNumber, const QString& sText)
{
    return gfShowNumber ? sNumber + QLatin1Char('.') + sText : sText;
}
