#pragma once
// A box outside the message catalogue, under the program's title.
#include "store/UiPort.h"

#include <QString>

namespace mk {

// Escape gives OK in an OK box, Cancel where there is one, and does nothing
// in a Yes/No box.
MsgBoxRequest plainBox(const QString& text, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok,
                       int defaultButton = vbOK);

} // namespace mk
