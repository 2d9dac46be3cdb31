// Reading the line settings from an emulated card on the real screens, with
// input through the window: from the settings editor the card screen closes
// and gives the editor back; on the welcome window's road the line settings
// editor opens next.
#include "card/ui/frmCard.h"
#include "shell/ui/frmMain.h"
#include "shell/ui/frmMenu.h"
#include "shell/ui/frmSetting.h"
#include "shell/ui/frmWelcome.h"

#include "core/CardImage.h"
#include "card/CardImageWriter.h"
#include "surface/ControlState.h"
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "surface/Pld_MkEnl.h"
#include "store/testing/ScriptedUiPort.h"
#include "store/SettingData.h"
#include "store/SettingState.h"
#include "common/testing/TestApp.h"
#include "shell/tests/TestFolder.h"
#include "common/testing/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using mk::test::DataFolder;

// A click where the user would make it: on the top-level window, at the
// widget's centre.
void clickOn(QWidget* w)
{
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
}

struct LineFromCardTest : ::testing::Test {
    static void SetUpTestSuite() { mk::test::ensureApp(); }
    mk::ScriptedUiPort port;
    DataFolder folder;
    mk::test::RuntimeDir runtime;
    std::unique_ptr<mk::frmMain> frame;
    mk::frmMenu* menu = nullptr;
    QString image;

    void SetUp() override
    {
        gsbResetGlobals();
        gsAppPath = folder.path;
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
        mk::frmCard::useStandbyGuard() = false;
        mk::registerSettingScreen();
        mk::registerCardScreen();
        mk::registerMainMenu();
        frame = std::make_unique<mk::frmMain>();
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        ASSERT_TRUE(mk::openScreen(QStringLiteral("frmMenu"), frame.get()));
        menu = qobject_cast<mk::frmMenu*>(mk::mainMenu());
        ASSERT_NE(menu, nullptr);
        cardWithLineSettings();
    }
    void TearDown() override
    {
        frame.reset();
        qunsetenv("PLD740_CARD_IMAGE");
        mk::resetControlModule();
        mk::frmCard::useStandbyGuard() = true;
        mk::setTerminator(nullptr);
        gsbCloseDataBase(gdbData);
        gsbResetGlobals();
    }

    // A formatted card whose line settings say VoIP on the first three
    // lines; the open set keeps its own values.
    void cardWithLineSettings()
    {
        image = folder.file(QStringLiteral("card.img"));
        ASSERT_TRUE(pld::CardImage::create(image.toStdString(), 0x73, 0xFF, {}, 0x0123));
        qputenv("PLD740_CARD_IMAGE", QFile::encodeName(image));
        mk::resetControlModule();
        gsbOpenDataBase(gdbData, gsAppPath + mk::kWorkDbName);
        ASSERT_NE(stored(1), 2);
        const qint64 before = stored(1);
        gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 2 WHERE fldSetNo IN (1, 2, 3)"));
        const QString data = folder.file(QStringLiteral("line.dat"));
        ASSERT_EQ(pfnlMakeCardData(data, true, false, false, false), 0);
        gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = ?1 WHERE fldSetNo IN (1, 2, 3)"), before);
        gsbGetSettingData();
        gsbCloseDataBase(gdbData);
        mk::Pld_MkEnl control;
        ASSERT_EQ(control.Format(), 0);
        pld::CardBlockFlags flags{};
        flags[pld::cbfDataVersion] = flags[pld::cbfLine] = 1;
        ASSERT_EQ(control.WriteCardData(data, flags.data(), true), 0);
    }
    static qint64 stored(int setNo)
    {
        return gdbData.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = ?1"), setNo);
    }
    mk::frmCard* cardScreen() const { return frame->findChild<mk::frmCard*>(); }
    mk::frmSetting* editor() const { return frame->findChild<mk::frmSetting*>(); }
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // On the card screen opened for action 18: 実行, Yes to the question,
    // OK to the end message.
    void readLineSettings(mk::frmCard* card)
    {
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(card->optCard[mk::card::kTabLine]->isChecked());
        ASSERT_TRUE(card->cmdExecute[6]->isEnabled());
        port.shown.clear();
        port.answers = {mk::vbYes, mk::vbOK};
        clickOn(card->cmdExecute[6]);
        settle();
        ASSERT_GE(port.shown.size(), 2u);
        EXPECT_EQ(port.shown[0].number, 22);
        EXPECT_EQ(port.shown[1].text, QStringLiteral("回線設定データの読み込みが終了しました。"));
    }
    // The screens a user can reach: the frame enabled, the pointer normal.
    void expectUsable(mk::frmSetting* f)
    {
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(cardScreen(), nullptr) << "the card screen has closed";
        EXPECT_TRUE(frame->isEnabled());
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(f->isEnabled());
        EXPECT_TRUE(f->cmdBack->isEnabled());
        ASSERT_FALSE(port.busyChanges.empty());
        EXPECT_FALSE(port.busyChanges.back()) << "the pointer is normal again";
        EXPECT_EQ(f->sstLine->model()->index(0, 2).data().toString(), QStringLiteral("ＶｏＩＰ"));
        EXPECT_EQ(stored(1), 2);
        EXPECT_TRUE(gfDataChange);
    }
};

} // namespace

TEST_F(LineFromCardTest, FromTheSettingsEditorTheCardScreenClosesAndTheEditorComesBack)
{
    QTest::keyClick(frame->windowHandle(), Qt::Key_L, Qt::ControlModifier);  // 設定 → 回線設定
    mk::frmSetting* f = editor();
    ASSERT_NE(f, nullptr);
    clickOn(f->chkAction);
    ASSERT_TRUE(f->cmdReadCard->isEnabled());
    clickOn(f->cmdReadCard);
    readLineSettings(cardScreen());
    expectUsable(editor());
    // The editor goes on as before: 戻る takes the user to the main menu.
    port.answers = {mk::vbNo};
    clickOn(editor()->cmdBack);
    settle();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_TRUE(menu->frameWindow()->isVisible());
}

TEST_F(LineFromCardTest, OnTheWelcomeRoadTheLineSettingsEditorOpensNext)
{
    auto welcome = std::make_unique<mk::frmWelcome>(frame.get());
    welcome->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(welcome.get()));
    port.answers = {mk::vbOK};  // 303: insert the card
    clickOn(welcome->cmdOperation_1);
    welcome.reset();  // the start-up's modal run of it returns
    settle();
    mk::frmCard* card = cardScreen();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(port.numbers(), std::vector<int>{303});
    EXPECT_EQ(card->cmdBack->toolTip(), QStringLiteral("回線設定へ戻ります。"));
    readLineSettings(card);
    expectUsable(editor());
}
