#pragma once
// The screens were laid out for the Windows Japanese fonts; the IPA fonts
// have the same metrics. Call once before the first window is built.
namespace mk {
void registerFontSubstitutions();
} // namespace mk
