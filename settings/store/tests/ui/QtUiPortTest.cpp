// The Qt message boxes answer Escape and the close box as the catalogue
// says: a Yes/No box not at all, the others with Cancel or OK.
#include "store/ui/QtUiPort.h"

#include "common/testing/TestApp.h"
#include "common/testing/TestSupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

TEST(QtUiPortBoxes, EscapeAndTheCloseBoxAnswerWhereTheBoxHasAnEscapeAnswer)
{
    mk::test::ensureApp();
    const struct {
        mk::MsgButtons buttons;
        int escape;     // what the request names
        int expected;   // the answer after Escape (then Yes where Escape stays unanswered)
        bool closeBox;  // the window manager's close instead of Escape
    } cases[] = {
        {mk::MsgButtons::YesNo, 0, mk::vbYes, false},
        {mk::MsgButtons::YesNo, 0, mk::vbYes, true},
        {mk::MsgButtons::YesNo, mk::vbNo, mk::vbNo, false},
        {mk::MsgButtons::YesNoCancel, mk::vbCancel, mk::vbCancel, false},
        {mk::MsgButtons::OkCancel, mk::vbCancel, mk::vbCancel, true},
        {mk::MsgButtons::Ok, mk::vbOK, mk::vbOK, false},
        // Boxes built by hand, as the card screen's end and error boxes are,
        // name no Escape answer: they close on Escape all the same.
        {mk::MsgButtons::Ok, 0, mk::vbOK, false},
        {mk::MsgButtons::Ok, 0, mk::vbOK, true},
        {mk::MsgButtons::OkCancel, 0, mk::vbCancel, false},
    };
    mk::QtUiPort port;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.buttons) << " escape " << c.escape << (c.closeBox ? " close box" : ""));
        mk::MsgBoxRequest req;
        req.text = QStringLiteral("すべてのデータの読み込みが終了しました。");
        req.buttons = c.buttons;
        req.defaultButton = c.buttons == mk::MsgButtons::Ok || c.buttons == mk::MsgButtons::OkCancel ? mk::vbOK : mk::vbNo;
        req.escapeButton = c.escape;
        bool stillOpen = false;
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            if (c.closeBox)
                box->windowHandle()->close();
            else
                QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
            QApplication::processEvents();
            stillOpen = box->isVisible();
            if (stillOpen) {
                if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->done(QMessageBox::NoButton);
            }
        });
        EXPECT_EQ(port.messageBox(req), c.expected);
        EXPECT_EQ(stillOpen, c.buttons == mk::MsgButtons::YesNo && c.escape == 0);
    }
}

// A box with a short text is still as wide as its caption needs beside the
// icon and the buttons a window manager puts in its title bar.
TEST(QtUiPortBoxes, AShortBoxIsWideEnoughForItsCaption)
{
    mk::test::ensureApp();
    mk::QtUiPort port;
    mk::MsgBoxRequest req;
    req.text = QStringLiteral("了解");
    req.caption = QStringLiteral("MK-586ENLﾃﾞｰﾀ入力ｿﾌﾄ");
    int width = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        width = box->width();
        box->button(QMessageBox::Ok)->click();
    });
    port.messageBox(req);
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The window's icon and its three buttons take about 100 pixels.
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(req.caption) + 100);
}

TEST(QtUiPortBusy, TheWaitCursorShowsOnlyOverAWindowOnScreen)
{
    mk::test::ensureApp();
    mk::QtUiPort port;
    // Nothing of ours on screen yet, as at the start.
    port.setBusy(true);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        QWidget w;
        w.show();
        ASSERT_TRUE(mk::test::waitFor([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }));
        port.setBusy(true);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        port.setBusy(false);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    // The one put up without a cursor ends without taking another away.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    port.setBusy(false);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QApplication::restoreOverrideCursor();
}

} // namespace
