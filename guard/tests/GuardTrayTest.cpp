// The tray's menu and About box, offscreen.
#include "guard/ui/GuardAboutBox.h"
#include "guard/ui/GuardTray.h"

#include <QLabel>
#include <QMenu>
#include <QApplication>

#include <gtest/gtest.h>

using namespace mk;

TEST(GuardTray, MenuOffersAboutAndEnd)
{
    GuardTray tray;
    QStringList items;
    // Separators become "-", so one comparison covers texts, order and grouping.
    for (QAction* a : tray.menu()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{"ﾊﾞｰｼﾞｮﾝ情報(&A)", "-", "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"}));

    int ends = 0;
    QObject::connect(&tray, &GuardTray::endRequested, [&] { ++ends; });
    // Triggering the action takes the same path as a click, without the tray icon being shown.
    tray.menu()->actions().last()->trigger();
    EXPECT_EQ(ends, 1);
}

TEST(GuardTray, AboutOpensOneBoxAtATime)
{
    GuardTray tray;
    tray.menu()->actions().first()->trigger();
    GuardAboutBox* box = tray.aboutBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    EXPECT_EQ(box->findChild<QLabel*>("lblName")->text(), QStringLiteral("ドーズワード for PLD-740 Ver. 1.01"));
    tray.showAbout();
    EXPECT_EQ(tray.aboutBox(), box);
    int boxes = 0;
    // aboutBox() can return only one box. Counting the top-level widgets would also find a second
    // one that the tray had lost track of.
    for (QWidget* w : QApplication::topLevelWidgets())
        boxes += qobject_cast<GuardAboutBox*>(w) != nullptr;
    EXPECT_EQ(boxes, 1);
}
