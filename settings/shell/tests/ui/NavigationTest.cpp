#include "screens/FormBase.h"

#include "store/Globals.h"
#include "store/testing/ScriptedUiPort.h"
#include "shell/ui/frmMain.h"
#include "common/testing/TestApp.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// A protocol screen as the editors build them.
class Screen : public mk::FormBase {
public:
    Screen(const QString& name, int16_t value = 0)
        : FormBase(name), value(value)
    {
        // The tooltip test expects this caption, "frmMenu" plus "画面", inside the text of the next
        // screen's back button.
        setCaption(name + QStringLiteral("画面"));
        cmdBack = new QPushButton(QStringLiteral("戻る"), this);
    }
    void msbShowForm(QWidget* objForm)
    {
        beginShow(objForm);
        endShow(cmdBack);
    }
    // Notes the call, then passes it on so that the base class's own handling still runs under
    // test.
    void msbBackForm(const QString& sFormName, int16_t iInfo) override
    {
        backs.emplace_back(sFormName, iInfo);
        FormBase::msbBackForm(sFormName, iInfo);
    }
    QPushButton* cmdBack;
    int16_t value;
    std::vector<std::pair<QString, int16_t>> backs;
    bool saved = false;

protected:
    // What the opener receives as iInfo when this screen unloads.
    int16_t backValue() const override { return value; }
    void saveOnUnload() override { saved = true; }
};

struct NavigationTest : ::testing::Test {
    static void SetUpTestSuite() { mk::test::ensureApp(); }
    mk::ScriptedUiPort port;
    std::unique_ptr<mk::frmMain> frame;
    Screen* menu = nullptr;
    void SetUp() override
    {
        // Some tests end with gfDebug still true, so the globals are reset before the next one
        // starts.
        gsbResetGlobals();
        frame = std::make_unique<mk::frmMain>();
        frame->show();
        menu = new Screen(QStringLiteral("frmMenu"));
        frame->addScreen(menu)->show();
        mk::setMainMenu(menu);
    }
    void TearDown() override
    {
        // The menu goes away with the frame, so the global pointer to it is cleared first.
        mk::setMainMenu(nullptr);
        frame.reset();
        // No event loop runs between tests, so pending deferred deletions are carried out here by
        // hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Needs no addScreen call, unlike the menu in SetUp: showing the screen gives it its frame
    // window.
    Screen* open(QWidget* opener, const QString& name, int16_t value = 0)
    {
        auto* s = new Screen(name, value);
        s->msbShowForm(opener);
        return s;
    }
};

TEST_F(NavigationTest, MenuIsHiddenAndShownAgain)
{
    for (bool debug : {false, true}) {
        gfDebug = debug;
        Screen* flow = open(menu, QStringLiteral("frmShowFlow"));
        EXPECT_FALSE(menu->frameWindow()->isVisible());
        EXPECT_TRUE(flow->frameWindow()->isVisible());
        EXPECT_TRUE(flow->isEnabled() && flow->frameWindow()->isEnabled());
        EXPECT_EQ(flow->Tag, QStringLiteral("frmMenu"));
        EXPECT_EQ(flow->cmdBack->toolTip(), QStringLiteral("frmMenu画面へ戻ります。"));
        flow->unloadForm();
        // The screen can still be read after unloadForm because its deletion is deferred.
        EXPECT_TRUE(flow->saved);
        EXPECT_TRUE(menu->frameWindow()->isVisible());
        EXPECT_TRUE(menu->frameWindow()->isEnabled());
    }
    // One return per pass of the loop, so two in all.
    ASSERT_EQ(menu->backs.size(), 2u);
    EXPECT_EQ(menu->backs[0].first, QStringLiteral("frmShowFlow"));
}

TEST_F(NavigationTest, FocusComesBackToTheControlThatOpenedAScreen)
{
    for (bool debug : {false, true}) {
        gfDebug = debug;
        // Qt reports a focus widget only within the active window, so the frame is made active
        // first.
        QApplication::setActiveWindow(frame.get());
        Screen* flow = open(menu, QStringLiteral("frmShowFlow"));
        auto* box = new QPushButton(QStringLiteral("箱"), flow);
        box->show();
        box->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), box);
        Screen* group = open(flow, QStringLiteral("frmGroupStep"));
        // Focus must really have left the box, or the check after unloading would prove nothing.
        EXPECT_NE(QApplication::focusWidget(), box);
        group->unloadForm();
        EXPECT_EQ(QApplication::focusWidget(), box) << "debug " << debug;
        flow->unloadForm();
        // Removes this pass's screens before the next pass opens others under the same names.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(NavigationTest, OpenerInChainHiddenOrMinimisedByMode)
{
    Screen* flow = open(menu, QStringLiteral("frmShowFlow"));
    Screen* group = open(flow, QStringLiteral("frmGroupStep"));
    EXPECT_FALSE(flow->frameWindow()->isVisible());
    group->unloadForm();
    EXPECT_TRUE(flow->frameWindow()->isVisible());
    EXPECT_TRUE(flow->frameWindow()->isEnabled());
    EXPECT_FALSE(flow->frameWindow()->isMinimized());

    // flow was opened in normal mode; the flag at the time group opens decides how flow is put
    // aside. In debug mode it stays visible but minimised and disabled.
    gfDebug = true;
    group = open(flow, QStringLiteral("frmGroupStep"));
    EXPECT_TRUE(flow->frameWindow()->isVisible());
    EXPECT_TRUE(flow->frameWindow()->isMinimized());
    EXPECT_FALSE(flow->frameWindow()->isEnabled());
    group->unloadForm();
    EXPECT_TRUE(flow->frameWindow()->isEnabled());
    EXPECT_FALSE(flow->frameWindow()->isMinimized());
}

TEST_F(NavigationTest, TheScreenInFrontIsTheAreasActiveWindow)
{
    QMdiArea* area = frame->mdiArea();
    Screen* flow = open(menu, QStringLiteral("frmShowFlow"));
    EXPECT_EQ(area->activeSubWindow(), flow->frameWindow());
    Screen* group = open(flow, QStringLiteral("frmGroupStep"));
    EXPECT_EQ(area->activeSubWindow(), group->frameWindow());
    group->unloadForm();
    EXPECT_EQ(area->activeSubWindow(), flow->frameWindow());
}

TEST_F(NavigationTest, EveryScreenOfAChainOpensAtTheFramesTopLeft)
{
    frame->resize(1024, 768);
    // The size is fixed before showing, so the position is worked out for the final size. All
    // three sizes fit the 1024 by 768 frame.
    auto sized = [](const char* name, int w, int h) {
        auto* s = new Screen(QString::fromLatin1(name));
        s->setFixedSize(w, h);
        return s;
    };
    for (bool debug : {false, true}) {
        gfDebug = debug;
        auto atTopLeft = [debug](Screen* s) {
            EXPECT_EQ(s->frameWindow()->pos(), QPoint(0, 0)) << qPrintable(s->formName()) << " debug " << debug;
        };
        Screen* flow = sized("frmShowFlow", 881, 676);
        flow->msbShowForm(menu);
        atTopLeft(flow);
        Screen* group = sized("frmGroupStep", 620, 600);
        group->msbShowForm(flow);
        atTopLeft(group);
        Screen* message = sized("frmMessage", 884, 468);
        message->msbShowForm(group);
        atTopLeft(message);
        message->unloadForm();
        // An opener that was put aside must reappear at the same corner, not merely open there.
        atTopLeft(group);
        group->unloadForm();
        atTopLeft(flow);
        flow->unloadForm();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(NavigationTest, ValueGoesBackAndAGoneOpenerIsReplacedByTheMenu)
{
    Screen* flow = open(menu, QStringLiteral("frmShowFlow"));
    // The -7 travels from the constructor through backValue to flow's msbBackForm, sign intact.
    Screen* tel = open(flow, QStringLiteral("frmSetTel"), -7);
    tel->unloadForm();
    ASSERT_EQ(flow->backs.size(), 1u);
    EXPECT_EQ(flow->backs[0], std::make_pair(QStringLiteral("frmSetTel"), int16_t(-7)));

    // Opened by a window that has no protocol (the welcome window) and is gone.
    auto* welcome = new QWidget;
    // For a plain widget the object name serves as the opener's name in Tag.
    welcome->setObjectName(QStringLiteral("frmWelcome"));
    Screen* setting = open(welcome, QStringLiteral("frmSetting"));
    EXPECT_EQ(setting->Tag, QStringLiteral("frmWelcome"));
    delete welcome;
    // flow is still open, so the one call added after this count can come only from setting.
    const size_t before = menu->backs.size();
    setting->unloadForm();
    ASSERT_EQ(menu->backs.size(), before + 1);
    EXPECT_EQ(menu->backs.back().first, QStringLiteral("frmSetting"));
}

TEST_F(NavigationTest, ScreensOpenOnlyWhenBuiltIn)
{
    EXPECT_FALSE(mk::hasScreen(QStringLiteral("frmTestOnly")));
    EXPECT_FALSE(mk::openScreen(QStringLiteral("frmTestOnly"), menu, {}));
    // Declared outside the block because the registered opener writes to it by reference.
    QVariantList got;
    {
        mk::ScopedScreen testOnly(QStringLiteral("frmTestOnly"), [&](QWidget*, const QVariantList& a) { got = a; });
        EXPECT_TRUE(mk::openScreen(QStringLiteral("frmTestOnly"), menu, {1, 0}));
        EXPECT_EQ(got, (QVariantList{1, 0}));
        {
            // A stand-in gives the screen back to the opener that was there.
            mk::ScopedScreen standIn(QStringLiteral("frmTestOnly"), [](QWidget*, const QVariantList&) {});
            EXPECT_TRUE(mk::openScreen(QStringLiteral("frmTestOnly"), menu, {2}));
            EXPECT_EQ(got, (QVariantList{1, 0}));
        }
        EXPECT_TRUE(mk::openScreen(QStringLiteral("frmTestOnly"), menu, {3}));
        EXPECT_EQ(got, QVariantList{3});
    }
    // Nothing is left behind that writes to locals of a finished test.
    EXPECT_FALSE(mk::hasScreen(QStringLiteral("frmTestOnly")));
}

TEST_F(NavigationTest, FrameRefusesOutsideCloseWhileAScreenIsInFront)
{
    Screen* flow = open(menu, QStringLiteral("frmShowFlow"));
    // Judging only gives the verdict; the single message counted below comes from close().
    EXPECT_EQ(frame->judgeCloseRequest(), mk::frmMain::CloseVerdict::RefusedWithMessage);
    frame->close();
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, QStringLiteral("メニュー画面に戻ってから終了してください。"));
    EXPECT_TRUE(port.shown[0].systemModal);
    flow->unloadForm();
    EXPECT_EQ(frame->judgeCloseRequest(), mk::frmMain::CloseVerdict::Pass);
}

TEST_F(NavigationTest, AScreenLargerThanTheFrameScrollsItsBackButtonIntoReach)
{
    frame->resize(1024, 768);
    // The calendar's size and the place of its 戻る button.
    auto* wide = new Screen(QStringLiteral("frmSchedule"));
    wide->setFixedSize(1093, 548);
    // The button's right edge lies at 1010 + 74 = 1084, beyond the frame's 1024, so it is out of
    // reach until scrolled.
    wide->cmdBack->setGeometry(1010, 500, 74, 34);
    wide->msbShowForm(menu);
    // Lets the area lay itself out, so that the scroll bar's visibility and range are current.
    QCoreApplication::processEvents();
    QScrollBar* bar = frame->mdiArea()->horizontalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    // Maps the button into viewport coordinates, which include the scroll offset, so contains()
    // tests the whole button.
    const QRect back(wide->cmdBack->mapTo(frame->mdiArea()->viewport(), QPoint(0, 0)), wide->cmdBack->size());
    EXPECT_TRUE(frame->mdiArea()->viewport()->rect().contains(back));
}

} // namespace
