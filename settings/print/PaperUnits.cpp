// Paper sizes and the twips arithmetic: shared by the print engine and the
// system printer module, which is built from this file too.
#include "print/PageSinks.h"
#include "print/PrintEngine.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace mk::print {

int roundEven(float x)
{
    // lrint rounds in the current mode, which is to-nearest-even unless
    // someone changed it; make sure of it.
    const int old = std::fegetround();
    if (old != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    const long r = std::lrint(x);
    if (old != FE_TONEAREST)
        std::fesetround(old);
    return static_cast<int>(r);
}

int mmToTwips(int mm)
{
    const float product = static_cast<float>(mm) * 56.7f;
    return roundEven(product);
}

QPageSize pageSizeFor(int paperCode, int widthTw, int heightTw)
{
    switch (paperCode) {
    case 9: return QPageSize(QPageSize::A4);
    case 11: return QPageSize(QPageSize::A5);
    case 13: return QPageSize(QPageSize::B5);
    default: break;
    }
    // B4 of this table (250 x 354 mm) and every user size: the size itself,
    // always given upright; the orientation turns it.
    const double w = std::min(widthTw, heightTw) / 56.7;
    const double h = std::max(widthTw, heightTw) / 56.7;
    return QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

} // namespace mk::print
