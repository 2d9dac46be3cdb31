// The title bar of every window of the program: the screens that open one
// another inside the frame, and the progress window, have neither a close
// box nor minimise and maximise buttons (the screens close through 戻る);
// the modal windows drawn without a control box have none either.
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "editors/ui/EditorScreens.h"
#include "screens/FormBase.h"
#include "store/Globals.h"
#include "schedule/ui/ScheduleScreens.h"
#include "store/testing/ScriptedUiPort.h"
#include "common/testing/TestApp.h"
#include "shell/tests/TestFolder.h"
#include "card/ui/frmCard.h"
#include "card/ui/frmDataError.h"
#include "card/ui/frmGetFolder.h"
#include "shell/ui/frmMain.h"
#include "shell/ui/frmMenu.h"
#include "shell/ui/frmSetting.h"
#include "shell/ui/frmShowFlow.h"
#include "schedule/ui/frmSyukujitu.h"
#include "screens/frmWorking.h"
#include "schedule/ui/frmYear.h"

#include <QDateTime>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr Qt::WindowFlags kButtons = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                                     | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint
                                     | Qt::WindowContextHelpButtonHint;

// The buttons a window's title bar offers.
Qt::WindowFlags buttonsOf(const QWidget* w)
{
    const Qt::WindowFlags f = w->windowFlags();
    // Without CustomizeWindowHint the window system decides, and gives them all.
    return f.testFlag(Qt::CustomizeWindowHint) ? (f & kButtons) : kButtons;
}

struct TitleBarTest : ::testing::Test {
    static void SetUpTestSuite() { mk::test::ensureApp(); }
    mk::ScriptedUiPort port;
    mk::test::DataFolder folder;
    std::unique_ptr<mk::frmMain> frame;

    void SetUp() override
    {
        gsbResetGlobals();
        gsAppPath = folder.path;
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
        ASSERT_TRUE(gfnfCreateDataBase(folder.file(QStringLiteral("MKENL-PC.dat"))));
        // No card in the reader, and no standby guard of our own.
        qputenv("PLD740_CARD_IMAGE", QFile::encodeName(folder.file(QStringLiteral("none.img"))));
        mk::frmCard::useStandbyGuard() = false;
    }
    void TearDown() override
    {
        frame.reset();
        qunsetenv("PLD740_CARD_IMAGE");
        mk::frmCard::useStandbyGuard() = true;
        mk::setTerminator(nullptr);
        gsbCloseDataBase(gdbData);
        gsbResetGlobals();
    }
};

} // namespace

TEST_F(TitleBarTest, ScreensInTheFrameCloseOnlyThroughTheirBackButton)
{
    mk::registerMainMenu();
    mk::registerCardScreen();
    mk::registerSettingScreen();
    mk::registerEditorScreens();
    mk::registerScheduleScreens();
    mk::registerShowFlow();
    frame = std::make_unique<mk::frmMain>();
    frame->resize(1280, 1024);
    frame->show();
    ASSERT_TRUE(mk::openScreen(QStringLiteral("frmMenu"), frame.get()));
    mk::FormBase* menu = mk::mainMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(buttonsOf(menu->frameWindow()), Qt::WindowFlags());

    struct Case {
        const char* form;
        QVariantList args;
    };
    const Case cases[] = {
        {"frmShowFlow", {1}},
        {"frmGroupStep", {1}},
        {"frmSetTel", {101}},
        {"frmSetting", {1, 0}},
        {"frmMessage", {0, 0}},
        {"frmPatternCopy", {0}},
        {"frmPattern", {1, QString()}},
        {"frmSchedule", {QDateTime(QDate(2026, 4, 1), QTime(9, 0))}},
        {"frmCard", {0}},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.form);
        SCOPED_TRACE(c.form);
        ASSERT_TRUE(mk::openScreen(name, menu, c.args));
        QMdiSubWindow* sub = nullptr;
        for (QMdiSubWindow* s : frame->mdiArea()->subWindowList())
            if (s->widget() && s->widget()->objectName() == name && s->isVisible())
                sub = s;
        ASSERT_NE(sub, nullptr);
        EXPECT_TRUE(sub->windowFlags().testFlag(Qt::WindowTitleHint));
        EXPECT_EQ(buttonsOf(sub), Qt::WindowFlags());

        // 戻る, as the user presses it, is the way back to the menu.
        auto* back = sub->widget()->findChild<QPushButton*>(QStringLiteral("cmdBack"));
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(back->isVisible() && back->isEnabled());
        QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, back->mapTo(frame.get(), back->rect().center()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(menu->frameWindow()->isVisible());
    }

    // The progress window the card screen shows in the frame.
    mk::frmWorking working;
    ASSERT_NE(working.frameWindow(), &working);
    EXPECT_EQ(buttonsOf(working.frameWindow()), Qt::WindowFlags());
}

TEST_F(TitleBarTest, ModalWindowsWithoutAControlBox)
{
    gsbOpenDataBase(gdbData, folder.file(QStringLiteral("MKENL-PC.dat")));
    mk::frmYear year;
    mk::frmSyukujitu holidays;
    mk::frmDataError dataErrors;
    for (QWidget* w : std::initializer_list<QWidget*>{&year, &holidays, &dataErrors}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_EQ(buttonsOf(w), Qt::WindowFlags());
    }
    // The folder picker keeps its close box (closing by it returns no folder).
    mk::frmGetFolder picker;
    EXPECT_TRUE(buttonsOf(&picker).testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(buttonsOf(&picker) & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}
