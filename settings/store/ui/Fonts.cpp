#include "store/ui/Fonts.h"

#include <QApplication>
#include <QFont>

namespace mk {

void registerFontSubstitutions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ 明朝"), QStringLiteral("IPAMincho"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    // The screens' own font: "ＭＳ Ｐゴシック" 9 pt, asked for by the face
    // that stands in for it first: a name the system does not have costs a
    // search of every installed font before its stand-in is tried.
    QFont f;
    f.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("ＭＳ Ｐゴシック")});
    f.setPointSize(9);
    QApplication::setFont(f);
}

QFont fixedPitchFont(int pointSize) { return QFont(QStringLiteral("ＭＳ ゴシック"), pointSize); }

} // namespace mk
