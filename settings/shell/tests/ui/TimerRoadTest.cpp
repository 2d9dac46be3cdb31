// The road from the main menu's timer button through the schedule screens
// and back, inside the real frame.
#include "screens/FormBase.h"
#include "schedule/ui/ScheduleScreens.h"
#include "shell/tests/TestFolder.h"
#include "shell/ui/frmMain.h"
#include "shell/ui/frmMenu.h"
#include "schedule/ui/frmSchedule.h"

#include "store/Clock.h"
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/testing/ScriptedUiPort.h"
#include "common/testing/TestApp.h"

#include <QCheckBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Looks through every widget of the application, since the screens sit deep inside the frame.
// isVisible() also asks about the ancestors, so a screen in a hidden frame window does not count,
// and null means either hidden or gone.
QWidget* shownScreen(const QString& name)
{
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

TEST(TimerRoad, MenuOverviewEditorAndBack)
{
    mk::test::ensureApp();
    // Declared outside the inner block, so the port outlives the frame and its screens.
    mk::ScriptedUiPort port;
    gsbResetGlobals();
    mk::test::DataFolder folder;
    gsAppPath = folder.path;
    mk::setTerminator([] { throw mk::ProgramTerminated(); });
    // The fixed time holds for the whole process until setSystem() near the end.
    mk::Clock::setFixed(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
    // Screens are opened by name below, so both registrations come first.
    mk::registerMainMenu();
    mk::registerScheduleScreens();
    {
        auto frame = std::make_unique<mk::frmMain>();
        frame->show();
        ASSERT_TRUE(mk::openScreen(QStringLiteral("frmMenu"), frame.get()));
        auto* menu = qobject_cast<mk::frmMenu*>(mk::mainMenu());
        ASSERT_NE(menu, nullptr);
        // The timer button is expected to be enabled once both boxes are ticked. A click toggles,
        // so a box already ticked is left alone.
        for (const char* box : {"chkAnsMode_1", "chkTimer"}) {
            auto* c = menu->findChild<QCheckBox*>(QLatin1String(box));
            if (!c->isChecked())
                c->click();
        }
        QPushButton* timer = menu->cmdMenu[mk::btnTimer];
        ASSERT_TRUE(timer->isEnabled());
        timer->click();

        QWidget* overview = shownScreen(QStringLiteral("frmPatternCopy"));
        ASSERT_NE(overview, nullptr);
        EXPECT_FALSE(menu->frameWindow()->isVisible());
        // Pictures are saved only on request. The events are processed first so that the new size
        // is laid out before the grab.
        if (const QString dir = qEnvironmentVariable("MK_SCREENSHOT_DIR"); !dir.isEmpty()) {
            frame->resize(1100, 760);
            QCoreApplication::processEvents();
            frame->grab().save(dir + QStringLiteral("/frame-overview.png"));
        }
        overview->findChild<QPushButton*>(QStringLiteral("cmdPattern_2"))->click();
        QWidget* editor = shownScreen(QStringLiteral("frmPattern"));
        ASSERT_NE(editor, nullptr);
        editor->findChild<QPushButton*>(QStringLiteral("cmdBack"))->click();
        // No event loop runs in the test, so screens closed through deleteLater() are deleted only
        // by this explicit delivery. Without it the old frmPattern would linger while the next one
        // is looked up by the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(overview->isVisible());

        overview->findChild<QPushButton*>(QStringLiteral("cmdYear"))->click();
        auto* calendar = qobject_cast<mk::frmSchedule*>(shownScreen(QStringLiteral("frmSchedule")));
        ASSERT_NE(calendar, nullptr);
        // A pattern without steps put on days asks to edit it; the editor
        // has the screen and the calendar stays out of reach until it returns.
        calendar->choosePatternRow(3);
        // Queued before the mouse handler runs, because the question comes up inside that call.
        port.answers = {mk::vbYes};
        auto* may = calendar->findChild<QTableWidget*>(QStringLiteral("sstMonth_0"));
        // selectColumn() sends no mouse release, so the handler is called directly on the next
        // line.
        may->selectColumn(0);
        calendar->sstMonth_MouseUp(0);
        QWidget* patternEditor = shownScreen(QStringLiteral("frmPattern"));
        ASSERT_NE(patternEditor, nullptr);
        EXPECT_FALSE(calendar->isVisible());
        EXPECT_FALSE(calendar->isEnabled());
        patternEditor->findChild<QPushButton*>(QStringLiteral("cmdBack"))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(calendar->isVisible());
        EXPECT_TRUE(calendar->isEnabled());
        calendar->findChild<QPushButton*>(QStringLiteral("cmdBack"))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        overview->findChild<QPushButton*>(QStringLiteral("cmdBack"))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(menu->frameWindow()->isVisible());
        EXPECT_EQ(shownScreen(QStringLiteral("frmPatternCopy")), nullptr);
        menu->cmdMenu[mk::btnEnd]->click();
    }
    // These settings are global and would leak into the next test. They are put back after the
    // inner block has destroyed the frame, so no screen is left using the clock or the database.
    mk::Clock::setSystem();
    mk::setTerminator(nullptr);
    gsbCloseDataBase(gdbData);
    gsbResetGlobals();
}

} // namespace
