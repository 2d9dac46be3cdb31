// The Qt message boxes answer Escape and the close box as the catalogue
// says: a Yes/No box not at all, the others with Cancel or OK.
#include "store/ui/QtUiPort.h"

#include "common/testing/TestApp.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>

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

} // namespace
