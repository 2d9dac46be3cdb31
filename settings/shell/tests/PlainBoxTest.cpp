/*
 * Checks that plainBox passes text, icon, buttons and default button through unchanged, fills in
 * the application title, and derives the escape button from the set of buttons alone.
 */
#include "store/PlainBox.h"

#include "store/Globals.h"

#include <gtest/gtest.h>

TEST(PlainBox, CarriesTheProgramTitleAndEscapeFollowsTheButtons)
{
    struct Case {
        mk::MsgButtons buttons;
        int defaultButton, escape;
    };
    // Yes and No without Cancel leave Escape with no button, given as 0, although No is the
    // default there.
    const Case cases[] = {
        {mk::MsgButtons::Ok, mk::vbOK, mk::vbOK},
        {mk::MsgButtons::OkCancel, mk::vbOK, mk::vbCancel},
        {mk::MsgButtons::YesNo, mk::vbNo, 0},
        {mk::MsgButtons::YesNoCancel, mk::vbYes, mk::vbCancel},
    };
    for (const Case& c : cases) {
        const mk::MsgBoxRequest b = mk::plainBox(QStringLiteral("本文"), mk::MsgIcon::Exclamation, c.buttons, c.defaultButton);
        SCOPED_TRACE(int(c.buttons));
        EXPECT_EQ(b.text, QStringLiteral("本文"));
        EXPECT_EQ(b.caption, kAppTitle);
        EXPECT_EQ(b.icon, mk::MsgIcon::Exclamation);
        EXPECT_EQ(b.buttons, c.buttons);
        EXPECT_EQ(b.defaultButton, c.defaultButton);
        EXPECT_EQ(b.escapeButton, c.escape);
        EXPECT_EQ(b.number, 0);
        EXPECT_FALSE(b.systemModal);
    }
}
