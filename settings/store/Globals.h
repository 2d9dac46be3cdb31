#pragma once
// The shared globals of the settings program. Every subsystem reads them;
// the shell sets the modes at start-up. Tests call gsbResetGlobals().
#include <QString>

extern bool gfDebug;       // debug mode
extern bool gfService;     // service mode (set with debug mode)
extern bool gfShowNumber;  // screen numbers in window captions ("/NUMBER")
extern bool gfDataChange;  // the open settings set has unsaved changes
extern bool gfCancel;      // stop the running card operation
extern QString gsAppPath;  // data folder, absolute, with a trailing "/"

// The program's title: caption of the frame and of every catalogue box.
inline const QString kAppTitle = QStringLiteral("MK-586ENLﾃﾞｰﾀ入力ｿﾌﾄ");

// Puts every global back to its start value, and with them every
// ProgramState of the program (ProgramState.h): what a new run finds.
void gsbResetGlobals();
