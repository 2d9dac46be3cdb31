// The Qt message boxes answer Escape and the close box as the catalogue
// says: a Yes/No box not at all, the others with Cancel or OK.
#include "store/ui/QtUiPort.h"

#include "common/testing/TestApp.h"
#include "common/testing/TestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

TEST(QtUiPortBoxes, EscapeAnswersOnlyWhereTheBoxHasAnEscapeAnswer)
{
    mk::test::ensureApp();
    const struct {
        mk::MsgButtons buttons;
        int escape;     // what the request names
        int expected;   // the answer after Escape (then Yes where Escape stays unanswered)
    } cases[] = {
        {mk::MsgButtons::YesNo, 0, mk::vbYes},
        {mk::MsgButtons::YesNoCancel, mk::vbCancel, mk::vbCancel},
        {mk::MsgButtons::OkCancel, mk::vbCancel, mk::vbCancel},
        {mk::MsgButtons::Ok, mk::vbOK, mk::vbOK},
    };
    mk::QtUiPort port;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.buttons));
        mk::MsgBoxRequest req;
        req.text = QStringLiteral("質問");
        req.buttons = c.buttons;
        req.defaultButton = c.buttons == mk::MsgButtons::Ok || c.buttons == mk::MsgButtons::OkCancel ? mk::vbOK : mk::vbNo;
        req.escapeButton = c.escape;
        bool stillOpen = false;
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &esc);
            box->close();   // the close box
            QApplication::processEvents();
            stillOpen = box->isVisible();
            if (stillOpen)
                box->button(QMessageBox::Yes)->click();
        });
        EXPECT_EQ(port.messageBox(req), c.expected);
        EXPECT_EQ(stillOpen, c.escape == 0);
    }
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
