/*
 * Checks the window helpers on real Qt widgets: moving focus only where it can go, removing a
 * window's close command, and finding the active MDI child, its controls and whether it is still
 * loaded. Each test builds its own small form or frame, and the order of its steps matters because
 * later checks rely on the focus or flags left by earlier ones.
 */
#include "store/ui/UcNumeric.h"
#include "store/ui/WindowHelpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>

#include "common/testing/TestApp.h"

#include <gtest/gtest.h>

namespace {

QApplication& app() { return mk::test::ensureApp(); }

struct WindowHelpersTest : ::testing::Test {
    void SetUp() override { app(); }
};

TEST_F(WindowHelpersTest, FocusOnlyWhereItCanGo)
{
    QWidget form;
    auto* a = new QLineEdit(&form);
    auto* b = new QLineEdit(&form);
    auto* hidden = new QLineEdit(&form);
    hidden->hide();
    form.show();
    form.activateWindow();
    gsbSetFocus(a);
    EXPECT_EQ(form.focusWidget(), a);
    b->setEnabled(false);
    gsbSetFocus(b);
    gsbSetFocus(hidden);
    gsbSetFocus(nullptr);
    // Disabled, hidden and null targets are all passed over, so the focus set earlier stays on a.
    EXPECT_EQ(form.focusWidget(), a);

    QWidget notShown;
    auto* c = new QLineEdit(&notShown);
    gsbSetFocus(c);  // its form is not shown: nothing, no failure
    EXPECT_EQ(notShown.focusWidget(), nullptr);

    auto* num = new UcNumeric(&form);
    // A child added after its parent was shown stays hidden until it is shown itself.
    num->show();
    num->setEnabled(false);
    gsbSetFocusNum(num);
    EXPECT_EQ(form.focusWidget(), a);
    num->setEnabled(true);
    gsbSetFocusNum(num);
    // The focus lands on the text box inside the control, not on the control.
    EXPECT_EQ(form.focusWidget(), num->textBox());
    gsbSetFocusNum(nullptr);
}

TEST_F(WindowHelpersTest, CloseCommandRemovedForGood)
{
    QMainWindow frame;
    frame.show();
    EXPECT_EQ(gfnlSetSysMenu(&frame, smClose, false), 1);
    EXPECT_FALSE(frame.windowFlags() & Qt::WindowCloseButtonHint);
    // Changing window flags hides a Qt window, so the frame has to be shown again afterwards.
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(gfnlSetSysMenu(&frame, smClose, true), 0);  // not put back
    EXPECT_FALSE(frame.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(gfnlSetSysMenu(&frame, 7, false), 0);
}

TEST_F(WindowHelpersTest, FormsControlsAndTheActiveChild)
{
    QMainWindow frame;
    auto* area = new QMdiArea(&frame);
    frame.setCentralWidget(area);
    EXPECT_EQ(gfnsGetActiveForm(&frame), "");

    // QPointer turns null when the widget is destroyed, which makes the checks after the delete
    // possible.
    QPointer<QWidget> card = new QWidget;
    card->setObjectName("frmCard");
    auto* opt = new QRadioButton(card);
    // A control is looked up by base name, underscore and index: "optCard" with 1 finds optCard_1.
    opt->setObjectName("optCard_1");
    QMdiSubWindow* sub = area->addSubWindow(card);
    frame.show();
    sub->show();
    area->setActiveSubWindow(sub);
    EXPECT_EQ(gfnsGetActiveForm(&frame), "frmCard");

    EXPECT_TRUE(gfnfExistControl(card, "optCard", 1));
    EXPECT_FALSE(gfnfExistControl(card, "optCard", 2));
    EXPECT_FALSE(gfnfExistControl(nullptr, "optCard", 1));

    EXPECT_FALSE(gfnfNotLoaded(card));
    // The subwindow owns card, so this destroys both; card is then null and counts as not loaded.
    delete sub;
    EXPECT_TRUE(gfnfNotLoaded(card));
    EXPECT_EQ(gfnsGetActiveForm(&frame), "");
}

} // namespace
