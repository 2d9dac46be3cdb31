#pragma once
// The program's widget style: the platform's own, except that the icons a
// menu bar and an MDI window make for their buttons and system menu are read
// only when one is first drawn. Qt reads them from image files, and the
// first image file read loads and probes every image format plugin on the
// system; the main menu has both, so that would be paid at every start for
// icons that are seldom seen.
class QStyle;

namespace mk {

// A new style over the application's default one, for QApplication::setStyle.
QStyle* createProgramStyle();

} // namespace mk
