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
    // that stands in for it (installed with the program): a name the system
    // does not have costs a search of every installed font before its
    // stand-in is tried. One family alone: a list of them makes every script
    // look up its fallback fonts at once, not when a character is missing.
    QFont f;
    f.setFamily(QStringLiteral("IPAPGothic"));
    f.setPointSize(9);
    QApplication::setFont(f);
}

QFont fixedPitchFont(int pointSize) { return QFont(QStringLiteral("ＭＳ ゴシック"), pointSize); }

} // namespace mk
