#pragma once
// The screens were laid out for the Windows Japanese fonts; the IPA fonts
// have the same metrics. Call once before the first window is built.
#include <QFont>

namespace mk {
void registerFontSubstitutions();

// "ＭＳ ゴシック": the fixed-pitch face, in which full-width letters and
// digits ("５ｃｈ", "Ａ３") are full width; the screens' proportional face
// draws them narrow.
QFont fixedPitchFont(int pointSize = 9);
} // namespace mk
