/*
 * Fills a box request under kAppTitle and derives the Escape answer from the button set, 0 meaning
 * that Escape answers nothing.
 */
#include "store/PlainBox.h"

#include "store/Globals.h"

namespace mk {

MsgBoxRequest plainBox(const QString& text, MsgIcon icon, MsgButtons buttons, int defaultButton)
{
    MsgBoxRequest b;
    b.text = text;
    b.caption = kAppTitle;
    b.icon = icon;
    b.buttons = buttons;
    b.defaultButton = defaultButton;
    b.escapeButton = buttons == MsgButtons::YesNo ? 0 : (buttons == MsgButtons::Ok ? vbOK : vbCancel);
    return b;
}

} // namespace mk
