// The card screen offscreen: opening for each action, the tabs and options,
// the picture and the grid, and pictures of it for a look.
#include "card/tests/CardFixture.h"
#include "screens/FormBase.h"
#include "screens/HtmlHelp.h"
#include "store/MessageFolder.h"
#include "common/ModuleLoader.h"
#include "surface/Pld_MkEnl.h"
#include "common/testing/TestApp.h"
#include "common/testing/TestSupport.h"
#include "common/testing/WindowInput.h"
#include "card/ui/frmCard.h"
#include "screens/frmWorking.h"
#include "card/ui/frmDataError.h"

#include "core/CardImage.h"
#include "sound/CardPlayback.h"
#include "store/Clock.h"
#include "surface/ControlState.h"
#include "sound/FakeSink.h"
#include "sound/RiffWriter.h"
#include "card/ui/CardPictures.h"
#include "card/ui/FilePlayer.h"
#include "core/MessageFile.h"
#include "surface/Playback.h"
#include "store/Vocabulary.h"
#include "store/DebugLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>
#include <sys/stat.h>

using namespace mk::card;

namespace {

// Drives the real card screen against a card image file instead of a reader, and checks its
// widgets, its action code, the boxes it shows and the files and tables it leaves. SetUp makes and
// formats the image and points the control at it; a test then opens the screen through the
// registry, acts on its widgets or calls their handlers, and ends with close(). The image path,
// the global flags and the scripted message boxes in ui are shared state, so a test sets them
// before it opens the screen. To see another card, a test blanks, removes or renames the image
// first.
class CardScreen : public mk::test::CardFixture {
protected:
    static void SetUpTestSuite() { mk::test::ensureApp(); }
    void SetUp() override
    {
        CardFixture::SetUp();
        // The guard is a static switch, off here so that a plain test starts none; TearDown sets
        // it back to true. The test of the screen's lifetime turns it on for itself.
        mk::frmCard::useStandbyGuard() = false;
        image = path(QStringLiteral("card.img"));
        blankCard();
        // Order matters: the variable has to name the image before the module is reset and a
        // control is made, or Format() below would not act on this test's card.
        qputenv("PLD740_CARD_IMAGE", QFile::encodeName(image));
        mk::resetControlModule();
        mk::Pld_MkEnl control;
        // Tests therefore start from a formatted card. One that needs an unformatted card calls
        // blankCard() again, which undoes this.
        ASSERT_EQ(control.Format(), 0);
        // The tests that query gdbData do so after open(), when the screen has the database open
        // again.
        gsbCloseDataBase(gdbData);
    }
    void blankCard()
    {
        // The old file goes first, so that nothing written to an earlier card, the format
        // included, is left in the new image.
        QFile::remove(image);
        ASSERT_TRUE(pld::CardImage::create(image.toStdString(), 0x73, 0xFF, {}, 0x0123));
    }
    void TearDown() override
    {
        // The variable goes before the reset, so that a control made later does not find the path
        // of this test's image.
        qunsetenv("PLD740_CARD_IMAGE");
        mk::resetControlModule();
        mk::frmCard::useStandbyGuard() = true;
        CardFixture::TearDown();
    }
    // The screen as the registry opens it, for the opener's action.
    mk::frmCard* open(int action, QWidget* opener = nullptr)
    {
        // Returns null when no card window came up, which the test without the control library
        // expects. With two card windows alive the last one found wins, so close one before
        // opening the next.
        mk::registerCardScreen();
        EXPECT_TRUE(mk::openScreen(QStringLiteral("frmCard"), opener, {action}));
        auto* card = qApp->findChild<mk::frmCard*>();
        // A window without a parent is not a child of the application object, so the search above
        // can miss it; the list of top-level widgets finds it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<mk::frmCard*>(w))
                card = c;
        return card;
    }
    void close(mk::frmCard* card)
    {
        // The click runs the screen's own way out, the removal of its scratch files included. It
        // does not destroy the object, which is why the delete follows.
        card->cmdBack->click();
        delete card;
    }
    // Path of the file that plays the card. Removing or renaming it is how a test takes the card
    // out of the reader.
    QString image;
    mk::test::RuntimeDir runtime;  // the standby guard the screen starts stays ours
};

} // namespace

TEST_F(CardScreen, OpensOnTheOpenersActionWithCaptionAndTab)
{
    // With this flag the caption carries the menu number in front, as in 14-1; the end of the test
    // checks the bare caption with the flag off.
    gfShowNumber = true;
    struct Case {
        int action;
        const char* caption;
        int tab;
        int code;
        bool secondStrip;
    };
    // The opener's action is neither the action code nor the menu number: 0 and 12 both give code
    // 2 and 14-1, while 6 and 7 carry 14-7 and 14-6, in crossed order.
    const Case cases[] = {
        {0, "14-1.カード", kTabRegist, 2, false},   {1, "14-2.カード", kTabRegist, 2, false},
        {3, "14-3.カード", kTabRegist, 3, false},   {4, "14-4.カード", kTabMessage, 4, false},
        {5, "14-5.カード", kTabMessage, 5, false},  {6, "14-7.カード", kTabMessage, 6, false},
        {7, "14-6.カード", kTabMessage, 7, false},  {9, "14-8.カード", kTabAllData, 9, false},
        {10, "14-9.カード", kTabAllData, 10, false}, {12, "14-1.カード", kTabRegist, 2, false},
        {13, "14-10.カード", kTabTotal, 13, false}, {15, "14-11.カード", kTabOperation, 15, true},
        {16, "14-12.カード", kTabOperation, 16, true}, {18, "14-13.カード", kTabLine, 18, true},
        {20, "14-14.カード", kTabVerUp, 20, true},   {22, "14-15.カード", kTabAllData, 22, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        mk::frmCard* card = open(c.action);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->caption(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(card->optCard[size_t(c.tab)]->isChecked());
        EXPECT_EQ(int(card->actionCode()), c.code);
        // The tabs stand in two strips that take each other's place, so one check has to be the
        // opposite of the other.
        EXPECT_EQ(card->picCard_1->isVisibleTo(card), c.secondStrip);
        EXPECT_EQ(card->picCard_0->isVisibleTo(card), !c.secondStrip);
        int enabled = 0;
        for (QPushButton* t : card->optCard)
            enabled += t->isEnabled() ? 1 : 0;
        // Actions 0 and 12, the two captioned 14-1, leave four tabs to choose from. The other
        // openings fix the tab and leave just that one enabled.
        EXPECT_EQ(enabled, c.caption == QStringLiteral("14-1.カード") ? 4 : 1);
        close(card);
    }
    gfShowNumber = false;
    mk::frmCard* card = open(0);
    EXPECT_EQ(card->caption(), QStringLiteral("カード"));
    close(card);
}

TEST_F(CardScreen, ChoosingTabsAndOptionsSetsTheActionAndTheGrid)
{
    mk::frmCard* card = open(0);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->chkMsgData->isChecked()) << "ticked by default";
    EXPECT_EQ(int(card->actionCode()), 2);
    // While writing, the message data box picks between two codes: ticked gives 2, cleared gives
    // 1. The reading option gives 3 whatever the box says, as the next steps show.
    card->chkMsgData->click();
    EXPECT_EQ(int(card->actionCode()), 1);
    card->optData[1]->click();
    EXPECT_EQ(int(card->actionCode()), 3);
    // setChecked() emits no clicked signal, so the handler is called by hand to stand for the
    // user's click.
    card->chkMsgData->setChecked(true);
    card->chkMsgData_Click();
    EXPECT_EQ(int(card->actionCode()), 3) << "reading stays reading";

    // The grid shows the rows of the action: 13 both statistics kinds, 12 no counters.
    card->optCard_Click(kTabTotal);
    EXPECT_EQ(int(card->actionCode()), 13);
    EXPECT_EQ(card->shownGridItems().size(), 10);
    card->optCard_Click(kTabAllData);
    card->optAllData[2]->click();
    EXPECT_EQ(int(card->actionCode()), 12);
    EXPECT_FALSE(card->shownGridItems().contains(QStringLiteral("15")));
    EXPECT_TRUE(card->shownGridItems().contains(QStringLiteral("14")));
    // Moves from code 12 to 11, so the rows remembered below belong to 11 and a grid refilled for
    // another action would stand out.
    card->optAllData[3]->click();
    EXPECT_EQ(int(card->actionCode()), 11);

    // Message tab, second page: erase all, and the grid keeps its rows.
    const QStringList before = card->shownGridItems();
    card->optCard_Click(kTabMessage);
    card->tabMessage->setCurrentIndex(1);
    EXPECT_EQ(int(card->actionCode()), 8);
    EXPECT_EQ(card->shownGridItems(), before);
    // Button 0 plays a channel from the card, and it is off while the page that erases all
    // messages is in front.
    EXPECT_FALSE(card->cmdPlay[0]->isEnabled());
    close(card);
}

// A tab whose first option erases or initialises opens with that option
// focused, not 実行; Enter there asks nothing. After 実行 and the boxes it
// shows, the keyboard is back on 実行. F1 opens the screen's help.
TEST_F(CardScreen, KeysMeetNoEraseAtEnterAndComeBackToExecute)
{
    mk::frmCard* card = open(0);
    ASSERT_NE(card, nullptr);
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // checks below need the activation to have arrived.
    card->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(card));

    mk::test::click(card->optCard[size_t(kTabAllData)]);
    EXPECT_EQ(int(card->actionCode()), 9);
    // The focused option is the one for code 9, initialising. With the focus on the execute button
    // instead, Enter could press it and start the erasure.
    EXPECT_EQ(QApplication::focusWidget(), card->optAllData[0]);
    // Boxes from the opening are dropped here, so that what is found after the key comes from
    // Enter alone.
    ui.shown.clear();
    mk::test::key(card, Qt::Key_Return);
    EXPECT_TRUE(ui.shown.empty()) << "Enter asked to initialise the card";

    struct Case {
        const char* what;
        int tab;
        QRadioButton* option;
        int execute;
        std::vector<int> answers;
    };
    // Two ways to end an execution early: reading with nothing registered, which only reports, and
    // initialising answered with No. The execute buttons are counted per tab, so the first case
    // presses 0 and the second 3.
    for (const Case& c : {Case{"登録データがありません。", kTabRegist, card->optData[1], 0, {}},
                          Case{"いいえ on initialising", kTabAllData, card->optAllData[0], 3, {mk::vbNo}}}) {
        SCOPED_TRACE(c.what);
        mk::test::click(card->optCard[size_t(c.tab)]);
        mk::test::click(c.option);
        ui.shown.clear();
        // The answers are replaced for each case, so none left over from the one before can reply
        // to this case's box.
        ui.answers.assign(c.answers.begin(), c.answers.end());
        mk::test::click(card->cmdExecute[size_t(c.execute)]);
        // Without a box the focus would never have left the button, and the check after this one
        // would prove nothing.
        EXPECT_FALSE(ui.shown.empty());
        EXPECT_EQ(QApplication::focusWidget(), card->cmdExecute[size_t(c.execute)]);
    }

    mk::setHelpFolder(QStringLiteral(MK_HELP_SOURCE_DIR));
    mk::test::key(card, Qt::Key_F1);
    EXPECT_NE(mk::helpWindow(), nullptr);
    gsbCloseHelp();
    close(card);
}

// The data check's list closed by Escape or by its close box gives the
// keyboard back to 実行, as the boxes do.
TEST_F(CardScreen, TheDataCheckListClosedGivesTheKeyboardBackToExecute)
{
    mk::frmCard* card = open(0);
    ASSERT_NE(card, nullptr);
    card->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(card));
    mk::test::click(card->optCard[size_t(kTabRegist)]);
    // Chooses writing to the card, the action that runs the data check first.
    mk::test::click(card->optData[0]);
    for (const char* how : {"Escape", "close box"}) {
        SCOPED_TRACE(how);
        bool listed = false;
        // The timer is set before the click because the click does not come back while the list is
        // open. The zero timeout then fires in the list's own event loop, finds the list and
        // closes it.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* list = qobject_cast<mk::frmDataError*>(w); list && list->isVisible()) {
                    listed = true;
                    // The two ways take different paths: Escape arrives as a key press in the
                    // dialog, while the close box is played by closing the native window.
                    if (QByteArray(how) == "Escape")
                        mk::test::key(list, Qt::Key_Escape);
                    else
                        list->windowHandle()->close();
                }
        });
        ui.answers.clear();
        mk::test::click(card->cmdExecute[0]);
        ASSERT_TRUE(listed) << "a new set shows findings before a write";
        // The window system gives the screen back its activation.
        card->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(card));
        // Checked in both rounds, since the second way of closing starts from the focus the first
        // one left.
        EXPECT_EQ(QApplication::focusWidget(), card->cmdExecute[0]);
    }
    close(card);
}

TEST_F(CardScreen, TheInstallationTestWarningBlinks)
{
    mk::frmCard* card = open(15);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->lblHintOperation->isVisibleTo(card));
    EXPECT_TRUE(card->tmrBlink->isActive());
    const QColor a = card->lblHintOperation->palette().color(QPalette::WindowText);
    // One timer step is run by hand, so the test needs no waiting: a single step must already give
    // another colour.
    card->tmrBlink_Timer();
    EXPECT_NE(card->lblHintOperation->palette().color(QPalette::WindowText), a);
    // Leaving the operation tab has to stop the timer as well as hide the label, or it would go on
    // recolouring a label that is out of sight.
    card->optCard_Click(kTabLine);
    EXPECT_FALSE(card->tmrBlink->isActive());
    EXPECT_FALSE(card->lblHintOperation->isVisibleTo(card));
    close(card);
}

TEST_F(CardScreen, TheCardStatusShowsInItsColourWhileTheScreenIsUsable)
{
    // The expected colour is taken from the active group, the one an enabled widget draws with,
    // and not from the greyed disabled group.
    const QColor buttonText = QApplication::palette().color(QPalette::Active, QPalette::ButtonText);
    struct Case {
        const char* name;
        bool removeCard;
        const char* caption;
        QColor colour;
    };
    const Case cases[] = {
        {"no card", true, "カードなし", buttonText},
        {"unformatted", false, "初期化されていません", QColor(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Run for both cases: it takes away the format made by SetUp, and in the second round it
        // brings back the file the first round removed.
        blankCard();
        if (c.removeCard)
            QFile::remove(image);
        ui.answers = {mk::vbNo};  // no format now
        mk::frmCard* card = open(0);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->lblCardError->text(), QString::fromUtf8(c.caption));
        // Comes before the colour check because a disabled label reads its palette from the
        // disabled group, and the status colour would then not be what the user sees.
        ASSERT_TRUE(card->lblCardError->isEnabled());
        EXPECT_EQ(card->lblCardError->palette().color(QPalette::WindowText), c.colour);
        close(card);
    }
}

TEST_F(CardScreen, EveryHintFitsOnItsLines)
{
    // Both modes are measured because debug mode changes what the screen shows, and a hint could
    // fit in one and not in the other.
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug" : "normal");
        gfDebug = debug;
        mk::frmCard* card = open(0);
        ASSERT_NE(card, nullptr);
        for (QLabel* l : card->findChildren<QLabel*>()) {
            if (!l->objectName().startsWith(QStringLiteral("lblHint")) || l->text().isEmpty())
                continue;
            SCOPED_TRACE(l->objectName().toStdString());
            // Two measures are needed. A wrapping label breaks its own lines, so its height is
            // what can run out; a plain one keeps the line breaks in its text, so the widest line
            // decides.
            if (l->wordWrap()) {
                // Laid out over several lines on purpose: none is cut off below.
                EXPECT_LE(l->heightForWidth(l->contentsRect().width()), l->contentsRect().height());
            } else {
                for (const QString& line : l->text().split(u'\n'))
                    EXPECT_LE(l->fontMetrics().horizontalAdvance(line), l->contentsRect().width()) << line.toStdString();
            }
            // A text can fit its label while the label itself runs past the edge of its frame, so
            // the label's place is checked too.
            EXPECT_LE(l->geometry().right(), l->parentWidget()->rect().right());
        }
        close(card);
    }
}

// Every widget the screen shows in the current tab and action, the card
// information frame excepted, must stay clear of it.
static void expectCardInfoClear(mk::frmCard* card, const std::string& where)
{
    SCOPED_TRACE(where);
    QWidget* info = card->fraCardInfo;
    ASSERT_TRUE(info->isVisibleTo(card));
    EXPECT_TRUE(card->rect().contains(info->geometry())) << "inside the screen";
    // Only direct children are taken: their geometries share the screen's coordinates with the
    // frame's, so the rectangles can be compared as they are. A nested widget's geometry is
    // relative to its own parent.
    for (QWidget* w : card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == info || !w->isVisibleTo(card) || w->isWindow())
            continue;
        EXPECT_FALSE(w->geometry().intersects(info->geometry())) << w->objectName().toStdString();
    }
    // Its headings and values sit below its title, whole, and apart.
    QRect inside = info->rect();
    // The group box draws its title along the top, so the usable area starts one font height down.
    // With a font 15 pixels high, a label at y 10 fails and one at y 15 passes.
    inside.setTop(info->fontMetrics().height());
    const QList<QLabel*> labels = info->findChildren<QLabel*>();
    for (QLabel* a : labels) {
        const std::string text = a->text().toStdString();
        EXPECT_TRUE(inside.contains(a->geometry())) << text;
        // A label narrower than its text would show it cut, even if the label's own rectangle lies
        // well inside the frame.
        EXPECT_GE(a->contentsRect().width(), a->fontMetrics().horizontalAdvance(a->text())) << text;
        for (QLabel* b : labels) {
            if (a != b) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry())) << text << " / " << b->text().toStdString();
            }
        }
    }
}

TEST_F(CardScreen, InServiceModeTheCardInformationCoversNothingOnAnyTab)
{
    for (bool debug : {true, false}) {
        gfDebug = debug;
        gfService = true;
        // The first strip, then the second one.
        for (int action : {0, 15}) {
            mk::frmCard* card = open(action);
            ASSERT_NE(card, nullptr);
            card->show();
            for (int t = 0; t < kCardTabs; ++t) {
                QPushButton* tab = card->optCard[size_t(t)];
                // Tabs of the other strip and tabs the mode leaves disabled cannot be clicked, and
                // the check that follows the click would fail on them.
                if (!tab->isVisibleTo(card) || !tab->isEnabled())
                    continue;
                mk::test::click(tab);
                ASSERT_TRUE(tab->isChecked());
                const std::string where = (debug ? "debug, tab " : "service, tab ") + std::to_string(t);
                expectCardInfoClear(card, where);
                // Each option sets its own grid height.
                for (QRadioButton* o : card->fraAction[size_t(t)]->findChildren<QRadioButton*>()) {
                    if (!o->isVisibleTo(card) || !o->isEnabled())
                        continue;
                    // A radio button takes clicks on its indicator and text, not on the empty
                    // width to the right. The default point is the centre, which can miss on a
                    // wide button; 6 pixels from the left hits the indicator.
                    mk::test::click(o, Qt::LeftButton, {}, QPoint(6, o->height() / 2));
                    expectCardInfoClear(card, where + ", " + o->objectName().toStdString());
                }
                if (t == kTabMessage) {
                    card->tabMessage->setCurrentIndex(1);
                    expectCardInfoClear(card, where + ", all messages");
                    // Goes back to the first page, so that the tabs still to come are measured
                    // with the message tab in its opening state.
                    card->tabMessage->setCurrentIndex(0);
                }
            }
            close(card);
        }
    }
}

TEST_F(CardScreen, OutsideServiceModeTheCardInformationShowsOnlyOnTheFirmwareTab)
{
    gfDebug = true;  // every tab can be chosen
    mk::frmCard* card = open(0);
    ASSERT_NE(card, nullptr);
    for (int t = 0; t < kCardTabs; ++t) {
        // The handler is called directly, so tabs from both strips are reached within one opening.
        card->optCard_Click(t);
        EXPECT_EQ(card->fraCardInfo->isVisibleTo(card), t == kTabVerUp) << t;
    }
    expectCardInfoClear(card, "firmware tab");
    close(card);
}

TEST_F(CardScreen, TheProgressWindowIsGoneWhenTheEndOrTheFailureIsShown)
{
    struct Case {
        const char* name;
        bool pullCard;  // the card leaves the reader once the user said Yes
        bool debug;
        const char* lastBox;
        bool progressShownUnderIt;
    };
    // The end box normally comes after the progress window has gone. In debug mode the window is
    // still on screen under it, so that case expects the opposite.
    const Case cases[] = {
        {"done", false, false, "初期化が終了しました。", false},
        {"failed", true, false, "初期化中にエラーが発生しました。[101]", false},
        {"done, debug", false, true, "初期化が終了しました。", true},
    };
    // The factory image and its sample message, as the program folder holds them.
    QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/CardInitial.dat"), path(QStringLiteral("CardInitial.dat")));
    QDir().mkpath(path(QStringLiteral("音声サンプル")));
    QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/音声サンプル/MSG_89.wav"), path(QStringLiteral("音声サンプル/MSG_89.wav")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gfDebug = c.debug;
        mk::frmCard* card = open(9);
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(card->cmdExecute[3]->isEnabled());
        std::vector<std::pair<QString, bool>> boxes;  // text, progress window on screen
        ui.answers = {mk::vbYes};
        // Runs at the moment a box would appear, which is the only time the state under it can be
        // seen: by the return from the click the progress window has gone in all three cases.
        ui.onBox = [&](const mk::MsgBoxRequest& box) {
            mk::frmWorking* w = mk::activeWorkingWindow();
            boxes.emplace_back(box.text, w && w->isVisible());
            // The card leaves at the question itself, after the screen has found it usable and
            // before the work starts, so the failure comes up during initialising and not at the
            // opening.
            if (c.pullCard && box.text.startsWith(QStringLiteral("このカードを初期化")))
                QFile::rename(image, image + QStringLiteral(".out"));
        };
        QPushButton* run = card->cmdExecute[3];
        // The click is given to the window at the button's position, so it travels as a real mouse
        // event does. Sent straight to the button it would skip that routing.
        QTest::mouseClick(card->windowHandle(), Qt::LeftButton, {}, run->mapTo(card, run->rect().center()));
        // The hook holds references to variables of this loop round, so it is removed before they
        // go out of scope.
        ui.onBox = nullptr;
        ASSERT_GE(boxes.size(), 2u);
        // After a failure further boxes may follow, so the error is looked for right behind the
        // question, at index 1. When the work ends well, its message is the last box.
        const auto& last = c.pullCard ? boxes[1] : boxes.back();
        EXPECT_EQ(last.first, QString::fromUtf8(c.lastBox));
        EXPECT_EQ(last.second, c.progressShownUnderIt);
        EXPECT_EQ(mk::activeWorkingWindow(), nullptr);
        close(card);
        // Puts the pulled card back for the next case. In the rounds where no card was pulled
        // there is no such file, and the rename does nothing.
        QFile::rename(image + QStringLiteral(".out"), image);
    }
}

TEST_F(CardScreen, AnUnformattedCardLeavesOnlyInitialising)
{
    // SetUp has formatted the card, so it is blanked again before the opening.
    blankCard();
    ui.answers = {mk::vbNo};  // no format now
    mk::frmCard* card = open(0);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->lblCardError->text(), QStringLiteral("初期化されていません"));
    EXPECT_EQ(card->cardState(), CardState::InitialiseOnly);
    // The opener asked for action 0, which gives code 2 on a formatted card. The card's state
    // overrides that and leads to code 9, initialising, on the all data tab.
    EXPECT_EQ(int(card->actionCode()), 9);
    EXPECT_TRUE(card->cmdExecute[3]->isEnabled());
    EXPECT_FALSE(card->cmdExecute[0]->isEnabled());
    EXPECT_FALSE(card->optAllData[1]->isEnabled());
    close(card);
}

TEST_F(CardScreen, WithoutTheControlLibraryTheScreenDoesNotOpenAndSaysWhy)
{
    QWidget opener;
    QTemporaryDir empty;
    // An empty folder stands for a program folder without the library. It is set back right after
    // the opening, before the checks, so a failed ASSERT cannot leave it to later tests.
    mk::setModuleFolderForTesting(empty.path().toStdString());
    mk::frmCard* card = open(0, &opener);
    mk::setModuleFolderForTesting({});
    EXPECT_EQ(card, nullptr);
    // Exactly one box: the failed opening is reported once, and it names the library by its file
    // name.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("カード画面を開けません"))) << ui.shown[0].text.toStdString();
    EXPECT_TRUE(ui.shown[0].text.contains(QLatin1String(mk::kPldControlLibrary)));
    EXPECT_EQ(ui.shown[0].icon, mk::MsgIcon::Critical);

    // Found again: the screen opens.
    ui.shown.clear();
    card = open(0, &opener);
    ASSERT_NE(card, nullptr);
    close(card);
}

TEST_F(CardScreen, AReaderFileThatIsAFifoLeavesTheScreenUsableAndTheDebugLogSaysWhy)
{
    // The real reader, configured by a reader file no one writes into.
    struct SavedEnv {
        const char* name;
        std::optional<QByteArray> value;
        // Puts the variable back as it was. A variable that was not set is removed again, since an
        // empty value is not the same as none.
        ~SavedEnv() { value ? qputenv(name, *value) : qunsetenv(name); }
    };
    // Growing this vector copies its elements and destroys the old ones, which runs the destructor
    // early. That does no harm while the environment is still unchanged, so all variables are
    // saved before the first one is altered.
    std::vector<SavedEnv> saved;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "PLD740_USB_ID", "PLD740_CARD_IMAGE"})
        saved.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // Names a folder that does not exist, so a reader file installed for the whole system cannot
    // take part in the test.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(config.filePath(QStringLiteral("none"))));
    qunsetenv("PLD740_USB_ID");
    qunsetenv("PLD740_CARD_IMAGE");
    ASSERT_TRUE(QDir().mkpath(config.filePath(QStringLiteral("MK586ENL"))));
    const QString conf = config.filePath(QStringLiteral("MK586ENL/reader.conf"));
    // Opening a FIFO for reading blocks until someone opens it for writing. A plain open of the
    // reader file would hang the screen here, so reaching the checks at all is part of the result.
    ASSERT_EQ(::mkfifo(QFile::encodeName(conf).constData(), 0644), 0);
    // After the environment is complete, so that the next control looks for its reader with these
    // settings and not with the card image from SetUp.
    mk::resetControlModule();
    gfDebug = true;

    mk::frmCard* card = open(0);
    ASSERT_NE(card, nullptr);
    // What the control answers without a reader, on a screen that can be left.
    EXPECT_EQ(card->lblCardError->text(), QStringLiteral("アダプタが認識できません"));
    EXPECT_TRUE(card->cmdBack->isEnabled());
    // The loading picture must be gone: still showing, it would mean the opening never came to its
    // end.
    EXPECT_FALSE(card->picLoadMessage->isVisible());
    const QString log = QString::fromUtf8(mk::test::readBytes(mk::logFilePath()));
    EXPECT_TRUE(log.contains(QStringLiteral("カードリーダーの設定: ") + conf + QStringLiteral(": not a regular file")))
        << log.toStdString();
    close(card);
}

TEST_F(CardScreen, ScratchFilesAndTheCardTableLiveWithTheScreen)
{
    // Turned on for this test, because the check further down wants the guard running while the
    // screen is open.
    mk::frmCard::useStandbyGuard() = true;
    mk::frmCard* card = open(0);
    ASSERT_NE(card, nullptr);
    // A whole card data file: the card name and the firmware erasure start from it.
    EXPECT_EQ(QFileInfo(path(QStringLiteral("WriteCard.dat"))).size(), qint64(pld::kCardDataFileSize));
    EXPECT_TRUE(card->pldMK586ENL->Dozeward());
    // The files must be gone after the click alone. The delete comes later, so the removal cannot
    // be left to the destructor.
    card->cmdBack->click();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("WriteCard.dat"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ReadCard.dat"))));
    delete card;
    // A connection of its own, opened once the screen is gone, shows what the file on disk holds
    // and not what the screen's connection still saw.
    sql::Database db;
    db.open(path(mk::kWorkDbName));
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'tblCard'")), 0);
}

TEST_F(CardScreen, TheControlsEventsNoLongerReachAClosedScreen)
{
    mk::frmCard* card = open(0);
    ASSERT_NE(card, nullptr);
    // The control kept beyond the screen, as an event still under way would.
    std::unique_ptr<QObject> control(card->pldMK586ENL->qobject());
    // Without this the control would be destroyed along with the screen, its parent, and the
    // unique_ptr would then free it a second time.
    control->setParent(nullptr);
    close(card);
    // The signals are raised by name, after the screen is gone. The call returns true if the
    // signal exists; a slot still connected to the deleted screen would be the failure looked for.
    EXPECT_TRUE(QMetaObject::invokeMethod(control.get(), "StatusChange", Q_ARG(qint32, 111)));
    EXPECT_TRUE(QMetaObject::invokeMethod(control.get(), "PositionChange", Q_ARG(qint32, 1), Q_ARG(qint32, 2)));
}

TEST_F(CardScreen, OpeningTheScreenAndRefreshingNeverWriteTheWorkingFile)
{
    // A first opening may write, so the bytes to compare are taken after it. The second opening
    // and the refresh must then change nothing.
    close(open(0));  // the set's derived flags are stored once
    auto bytes = [this] {
        QFile f(path(mk::kWorkDbName));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    // An empty array means the file could not be read. Two failed reads would compare equal and
    // let the test pass for nothing.
    ASSERT_FALSE(before.isEmpty());
    mk::frmCard* card = open(0);
    ASSERT_NE(card, nullptr);
    card->cmdRefresh->click();
    // The rows can be read through gdbData, so together with the unchanged bytes below this shows
    // that the card table is kept outside the working file.
    EXPECT_GT(gdbData.scalarInt(QStringLiteral("SELECT count(*) FROM tblCard WHERE fldData <> ''")), 0)
        << "the card information is there";
    EXPECT_TRUE(bytes() == before) << "the card table went into the working file";
    close(card);
}

TEST_F(CardScreen, TheLastMessageFolderAndTheGuardSwitchGoBackWithTheGlobals)
{
    mk::frmCard* card = open(4);
    ASSERT_NE(card, nullptr);
    const QString shown = card->lblPath->text();
    close(card);
    EXPECT_EQ(mk::lastMessageFolder(), shown) << "the screen keeps its folder for the next visit";
    // Makes sure the switch stands at false first; otherwise finding it true after the reset would
    // not show that the reset did it.
    ASSERT_FALSE(mk::frmCard::useStandbyGuard());

    // The program folder is carried over the reset, which is meant to clear the globals under test
    // and not the place where this test's files are.
    const QString appPath = gsAppPath;
    gsbResetGlobals();
    gsAppPath = appPath;
    EXPECT_TRUE(mk::lastMessageFolder().isEmpty());
    EXPECT_TRUE(mk::frmCard::useStandbyGuard());
    // Off again, as SetUp left it, for whatever this test still runs.
    mk::frmCard::useStandbyGuard() = false;
}

TEST_F(CardScreen, TheSingleMessagePageShowsTheChannelsText)
{
    mk::frmCard* card = open(4);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->fraMsgComment->isVisibleTo(card));
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldComment = ?1 WHERE fldCh = 3"),
                 QStringLiteral("お電話ありがとうございます。"));
    // The comment was changed in the table behind the screen's back, so the grid has to be filled
    // again before channel 3 is chosen.
    card->psbSetMessageGrid();
    card->selectChannel(3);
    EXPECT_EQ(card->txtComment->toPlainText(), QStringLiteral("お電話ありがとうございます。"));
    // Channels count from 1 and grid rows from 0, so channel 3 is row 2. The erase option names
    // the channel by the text in column 1 of that row.
    EXPECT_EQ(card->optSingle[1]->text(), u'[' + card->sstCardMsg->item(2, 1)->text() + QStringLiteral("]を消去する"));
    // The text is replaced by program, which even a read-only box would accept; the screen has to
    // put the channel's own text back.
    card->txtComment->setPlainText(QStringLiteral("書き換え"));
    EXPECT_EQ(card->txtComment->toPlainText(), QStringLiteral("お電話ありがとうございます。")) << "the box cannot be edited";

    // The keyboard chooses a channel as the mouse does.
    card->sstCardMsg->setCurrentCell(4, 0);
    // Row 4 is made current first and then only the release of the key is sent, so the choice has
    // to follow from the release. Row 4 gives channel 5.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(card->sstCardMsg, &up);
    EXPECT_EQ(card->lblMsgNo->text(), QStringLiteral("5"));

    card->tabMessage->setCurrentIndex(1);
    EXPECT_FALSE(card->fraMsgComment->isVisibleTo(card));
    card->tabMessage->setCurrentIndex(0);
    EXPECT_TRUE(card->fraMsgComment->isVisibleTo(card));
    // The debug playback elements stay hidden outside debug mode.
    for (QWidget* w : std::initializer_list<QWidget*>{card->fraPlayDebug, card->lblFileName, card->lblMsgNo})
        EXPECT_FALSE(w->isVisibleTo(card)) << w->objectName().toStdString();
    close(card);

    gfDebug = true;
    // Opened afresh once the debug flag is set. The elements checked as hidden a moment ago must
    // now show.
    card = open(4);
    for (QWidget* w : std::initializer_list<QWidget*>{card->chkSequential, card->lblMsgPlay, card->lblMsgLength,
                                                      card->cboSpeed, card->lblFileName, card->lblMsgNo})
        EXPECT_TRUE(w->isVisibleTo(card)) << w->objectName().toStdString();
    EXPECT_EQ(card->cboSpeed->count(), 6);
    EXPECT_EQ(card->cboSpeed->currentText(), QStringLiteral("100"));
    EXPECT_EQ(card->cboSpeed->itemText(5), QStringLiteral("300"));
    close(card);
}

// Opened on another page, the screen fills the message page after its first
// paint; the card's recordings still reach the message grid, which must be
// there before the card is read.
TEST_F(CardScreen, OpenedOnAnotherPageTheMessagePageIsCompleteWhenTheScreenIsUsable)
{
    const QString folder = path(QStringLiteral("voices/"));
    QDir().mkpath(folder);
    // One byte is one sample and 8 samples make a millisecond, so 8 * 2000 = 16000 bytes last 2000
    // ms. The checks at the end expect that length as 2000 and as 0:02.
    const std::vector<std::uint8_t> samples(8 * 2000, 0xFF);
    const auto bytes = mk::sound::makeMuLawWave(samples);
    for (const char* name : {"a.wav", "b.wav"}) {
        QFile f(folder + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    {
        // The control lives in a block of its own, so it is gone before the screen makes its own.
        // It leaves the card with a recording in channel 2.
        mk::Pld_MkEnl control;
        ASSERT_EQ(control.WriteMessage(2, folder + QStringLiteral("a.wav")), 0);
    }
    // Set before the opening, so the file list can be counted without the test choosing a folder:
    // two files were written, two must be listed.
    mk::lastMessageFolder() = folder;
    mk::frmCard* card = open(0);
    ASSERT_NE(card, nullptr);
    // The message tab has not been chosen yet, so these two entries show that the page was filled
    // on its own.
    EXPECT_EQ(card->lvwFile->topLevelItemCount(), 2);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("WriteCard.dat"))));
    card->optCard_Click(kTabMessage);
    card->selectChannel(2);
    EXPECT_EQ(card->selectedRecordedMs(), 2000);
    EXPECT_EQ(card->sstCardMsg->item(1, 3)->text().trimmed(), QStringLiteral("0:02"));
    close(card);
}

TEST_F(CardScreen, TheCardNameEditEndsByEnterOrIsCancelledByLeavingIt)
{
    mk::frmCard* card = open(0);
    ASSERT_NE(card, nullptr);
    card->show();
    // The edit is ended by a change of focus, and focus moves only inside a shown, active window.
    QApplication::setActiveWindow(card);
    const QString before = card->lblCardName->text();
    // Ticks the edit box and types a name. An ASSERT in this lambda leaves only the lambda, not
    // the test.
    auto startEdit = [&](const QString& typed) {
        card->chkCardName->click();
        ASSERT_TRUE(card->txtCardName->isVisible());
        ASSERT_TRUE(card->txtCardName->hasFocus());
        card->txtCardName->setText(typed);
    };

    // Going on to 編集 keeps the edit; leaving for anything else drops the typed name.
    startEdit(QStringLiteral("捨てる名前"));
    // The check box belongs to the edit, so moving there is no cancel. Moving on to the back
    // button is, and the next lines check it.
    card->chkCardName->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(card->txtCardName->isVisible());
    EXPECT_TRUE(card->chkCardName->isChecked());
    card->cmdBack->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(card->txtCardName->isVisible());
    EXPECT_FALSE(card->chkCardName->isChecked());
    // The hidden edit box gets the old name back as well, so a later edit does not begin with the
    // dropped text.
    EXPECT_EQ(card->txtCardName->text(), before);
    EXPECT_EQ(card->lblCardName->text(), before) << "nothing was written";

    startEdit(QStringLiteral("別の名前"));
    card->sstCardMsg->setFocusPolicy(Qt::StrongFocus);
    card->cmdRefresh_Click();  // a refresh ends an open edit the same way
    EXPECT_FALSE(card->chkCardName->isChecked());
    EXPECT_EQ(card->lblCardName->text(), before);

    // Enter writes: hiding the box on the way must not lose the name.
    startEdit(QStringLiteral("営業部"));
    // The signal is emitted by hand in place of the key. Hiding the box takes its focus away,
    // which is also the cancel path, so the name has to be kept before that happens.
    emit card->txtCardName->returnPressed();
    EXPECT_FALSE(card->chkCardName->isChecked());
    EXPECT_EQ(card->lblCardName->text(), QStringLiteral("営業部"));
    close(card);
}

TEST_F(CardScreen, AFileFromDiskPlaysWithItsLengthAndPosition)
{
    // Time moves only when the test advances it, so the positions below are exact and nothing is
    // really played.
    mk::sound::VirtualClock clock;
    mk::card::fileSoundOutput() = [&] { return std::make_unique<mk::sound::FakeSink>(clock); };
    const QString folder = path(QStringLiteral("voices/"));
    QDir().mkpath(folder);
    // 12000 samples at 8 per millisecond are 1500 ms, the length expected on the label after play
    // is pressed.
    std::vector<std::uint8_t> voice(12000, 0x55);  // 1.5 s
    const auto wav = pld::makeMessageWav(voice.data(), 12000);
    // Written in the order b, a on purpose: the list must come up sorted, with a.wav first and
    // already chosen.
    for (const char* name : {"b.wav", "a.wav"})
        mk::test::writeBytes(folder + QLatin1String(name),
                             QByteArray(reinterpret_cast<const char*>(wav.data()), int(wav.size())));
    gfDebug = true;
    mk::frmCard* card = open(4);
    ASSERT_NE(card, nullptr);
    card->lblPath->setText(folder);
    // Changing the label's text tells the screen nothing, so the handler for a new folder is
    // called by hand.
    card->fleFile_PathChange();
    ASSERT_EQ(card->lvwFile->topLevelItemCount(), 2);
    EXPECT_EQ(card->lblFileName->text(), folder + QStringLiteral("a.wav"));
    // A folder that cannot be listed is refused and the one shown before stays.
    ui.shown.clear();
    card->lblPath->setText(path(QStringLiteral("gone/")));
    card->fleFile_PathChange();
    // Checks the refusal from three sides: one box, the old path back on the label, and the old
    // two files still listed.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].icon, mk::MsgIcon::Critical);
    EXPECT_EQ(card->lblPath->text(), folder);
    EXPECT_EQ(card->lvwFile->topLevelItemCount(), 2);
    emit card->lvwFile->itemClicked(card->lvwFile->topLevelItem(1), 0);
    EXPECT_EQ(card->lblFileName->text(), folder + QStringLiteral("b.wav"));
    card->lvwFile->setCurrentItem(card->lvwFile->topLevelItem(1));

    card->cmdPlay_Click(1);
    EXPECT_EQ(card->cardState(), CardState::Busy);
    EXPECT_EQ(card->lblMsgLength->text(), gfnsFormatMsec(1500, true));
    EXPECT_TRUE(card->cmdStop[2]->isVisible());
    auto* player = card->findChild<mk::sound::WavePlayer*>();
    ASSERT_NE(player, nullptr);
    clock.advance(500);
    // A tick makes the player look at the clock. 500 ms have passed, so the position shown is 500
    // of 1500.
    player->tick();
    EXPECT_EQ(card->lblMsgPlay->text(), gfnsFormatMsec(500, true));
    // Brings the clock to 500 + 1500 = 2000 ms, past the 1500 ms of the file, so this tick is the
    // one that finds the end.
    clock.advance(1500);
    player->tick();  // the end: the player stops and the screen is usable again
    // Lets events that are still queued reach the screen before its state is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(card->cmdStop[2]->isVisible());
    EXPECT_EQ(card->cardState(), CardState::Usable);
    // The factory refers to the local clock, so it is taken away before the clock goes out of
    // scope.
    mk::card::fileSoundOutput() = nullptr;
    close(card);
}

namespace {
// Every channel of the card holds 100 ms; records which channels were played.
struct ChannelSource : mk::sound::MessageBlockSource {
    std::vector<int> played;
    std::int32_t blockSize(std::uint32_t& b) override
    {
        b = 16384;
        return 0;
    }
    std::int32_t messageLength(int ch, std::uint32_t& ms) override
    {
        // The length is asked for when a channel's playback begins, so noting the channel here
        // gives the order of play.
        played.push_back(ch);
        ms = 100;
        return 0;
    }
    std::int32_t readBlock(int, std::uint32_t k, std::span<std::uint8_t> buffer, std::uint32_t& got) override
    {
        got = 0;
        // The recording has a single block, number 1; any other is answered with an error code and
        // no bytes.
        if (k != 1)
            return 500;
        std::memset(buffer.data(), 0x55, buffer.size());
        // 800 of the 16384 bytes count: at 8 bytes per millisecond that is the 100 ms reported as
        // the length.
        got = 800;
        return 0;
    }
};
} // namespace

TEST_F(CardScreen, DebugSequentialPlayGoesOnThroughTheRecordedChannels)
{
    gfDebug = true;
    mk::frmCard* card = open(4);
    ASSERT_NE(card, nullptr);
    // Channels 1, 3 and 5 hold a recording (as the card information lists them).
    gdbData.exec(QStringLiteral("UPDATE tblCard SET fldData = CASE WHEN fldNo IN (101, 103, 105) THEN '100' ELSE '0' END "
                                "WHERE fldType = 4"));
    // The table was changed directly, so the screen has to take the card data in again before it
    // knows which channels hold a recording. Item 101 stands for channel 1, 103 for 3 and 105 for
    // 5.
    card->psbShowCardData();
    struct Case {
        bool sequential;
        int stopDuring;  // channel during which 停止 is pressed, 0 none
        std::vector<int> played;
    };
    // Without the sequential box, play ends after channel 1. With it, play goes on to 3 and 5 and
    // skips the empty 2 and 4, and a stop during 3 ends the whole run, not just that channel.
    for (const Case& c : {Case{false, 0, {1}}, Case{true, 0, {1, 3, 5}}, Case{true, 3, {1, 3}}}) {
        SCOPED_TRACE(c.sequential);
        auto clock = std::make_unique<mk::sound::VirtualClock>();
        auto sink = std::make_unique<mk::sound::FakeSink>(*clock);
        auto source = std::make_unique<ChannelSource>();
        // The source is handed over below, so a plain pointer is kept for reading its list. It is
        // good until the devices are replaced at the end of the round.
        ChannelSource* played = source.get();
        mk::usePlaybackDevices(std::move(sink), std::move(clock), std::move(source));
        // The play handler does not return until playing is over, so the stop has to come from
        // inside it. The pump is called while it waits and presses stop once the chosen channel is
        // really playing.
        mk::controlModule().pump = [&] {
            if (c.stopDuring && !played->played.empty() && played->played.back() == c.stopDuring
                && card->cardPlaying())
                card->cmdStop_Click(0);
        };
        card->chkSequential->setChecked(c.sequential);
        card->selectChannel(1);
        card->cmdPlay_Click(0);
        EXPECT_EQ(played->played, c.played);
        EXPECT_EQ(card->lblMsgNo->text().toInt(), c.played.back()) << "the channel playing is the one selected";
        EXPECT_EQ(card->cardState(), CardState::Usable);
        // The pump uses the source through the pointer, so it is removed before the devices are
        // given up.
        mk::controlModule().pump = nullptr;
        mk::usePlaybackDevices(nullptr, nullptr, nullptr);
    }
    close(card);
}

TEST_F(CardScreen, Pictures)
{
    // Pictures are saved only if this variable names a folder. Without it the test still draws the
    // screen for six actions and checks that an image came out.
    const QByteArray dir = qgetenv("MK_CARD_SHOTS");
    for (int action : {0, 2, 4, 6, 12, 15}) {
        mk::frmCard* card = open(action);
        ASSERT_NE(card, nullptr);
        // This action is moved to the message tab by hand before the picture is taken.
        if (action == 2)
            card->optCard_Click(kTabMessage);
        if (action == 12) {
            card->optCard_Click(kTabAllData);
            card->optAllData[2]->click();
        }
        const QPixmap shot = card->grab();
        EXPECT_FALSE(shot.isNull());
        if (!dir.isEmpty())
            shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/card-%1.png").arg(action));
        close(card);
    }
    // The message tab in debug mode: playback speed, 連続, position and length.
    gfDebug = true;
    mk::frmCard* card = open(4);
    ASSERT_NE(card, nullptr);
    if (!dir.isEmpty())
        card->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/card-4-debug.png"));
    close(card);
}

// The card information grid shows each of its columns whole, the type
// column of debug mode too, and each text in it uncut.
TEST_F(CardScreen, TheCardInformationReadsWholeInEachMode)
{
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug" : "normal");
        // Debug and service mode are switched together, so the second round has the additional
        // type column, number 3.
        gfDebug = gfService = debug;
        mk::frmCard* card = open(0);
        ASSERT_NE(card, nullptr);
        for (const int tab : {kTabRegist, kTabAllData, kTabTotal, kTabOperation, kTabLine, kTabVerUp}) {
        SCOPED_TRACE(tab);
        card->optCard_Click(tab);
        QTableWidget* grid = card->sstCardData;
        ASSERT_TRUE(grid->isVisibleTo(card));
        ASSERT_GT(grid->rowCount(), 0);
        EXPECT_EQ(grid->isColumnHidden(3), !debug);
        // The kind, item and data columns side by side; the type column of
        // debug mode once the grid is scrolled to its right edge.
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(grid->columnViewportPosition(c) + grid->columnWidth(c), grid->viewport()->width()) << c;
        // The type column may start outside the view, so the grid is scrolled as far right as it
        // goes before that column's edge is measured.
        if (debug) {
            grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
            EXPECT_LE(grid->columnViewportPosition(3) + grid->columnWidth(3), grid->viewport()->width());
            EXPECT_GE(grid->height(), grid->horizontalScrollBar()->height() + grid->rowHeight(0))
                << "the scroll bar covers no row";
        }
        for (int c = 0; c < grid->columnCount(); ++c) {
            if (grid->isColumnHidden(c))
                continue;
            for (int r = 0; r < grid->rowCount(); ++r) {
                const QTableWidgetItem* item = grid->item(r, c);
                if (!item)
                    continue;
                // Item views keep a margin on both sides of a text: the style's focus margin plus
                // one pixel. With a margin of 2, a column 60 pixels wide leaves 60 - 2 * 3 = 54
                // for the text.
                const int room = grid->columnWidth(c) - 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
                // An item may carry a font of its own that sets only some attributes, such as
                // bold. Resolving it against the grid's font fills in the rest, which gives the
                // font the text is measured in.
                const QFont font = item->data(Qt::FontRole).isValid() ? item->font().resolve(grid->font()) : grid->font();
                EXPECT_LE(QFontMetrics(font).horizontalAdvance(item->text()), room) << item->text().toStdString();
            }
        }
        if (const QByteArray dir = qgetenv("MK_CARD_SHOTS"); !dir.isEmpty())
            card->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/card-info-%1-%2.png").arg(debug).arg(tab));
        }
        close(card);
    }
}

TEST(CardPictures, EachPictureIsItsOwnAndIsDrawnOnce)
{
    // This test has no fixture, and a QPixmap needs the application object to exist.
    mk::test::ensureApp();
    using namespace mk::card;
    std::vector<QPixmap> all{cardPicture(), computerPicture(), trashPicture()};
    for (Arrow a : {Arrow::ToCard, Arrow::ToComputer, Arrow::CardToCard, Arrow::Erase})
        all.push_back(arrowPicture(a));
    for (int kind = dkLine; kind <= dkFirmware; ++kind)
        for (bool lit : {false, true})
            all.push_back(dataIcon(DataKind(kind), lit));
    // Compares each pair once. The pixels are compared as images, since two different pixmaps
    // could still show the same drawing.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_NE(all[i].toImage(), all[j].toImage()) << i << " and " << j;
    // Two pixmaps have the same cache key when they share the same data, so equal keys mean that
    // the second call drew nothing.
    EXPECT_EQ(dataIcon(dkMessage, true).cacheKey(), dataIcon(dkMessage, true).cacheKey()) << "the same pixmap, not a new drawing";
    EXPECT_EQ(arrowPicture(Arrow::Erase).cacheKey(), arrowPicture(Arrow::Erase).cacheKey());
    // The pixmap cache lets its oldest drawings go once it is full.
    const qint64 card = cardPicture().cacheKey();
    // Keeping the drawings in Qt's pixmap cache alone would not pass: after this call they would
    // be drawn again under a new key.
    QPixmapCache::clear();
    EXPECT_EQ(cardPicture().cacheKey(), card) << "drawn again after the pixmap cache was emptied";
}

namespace {
// The main menu as the root of every chain: records the returns.
struct MenuStub : mk::FormBase {
    MenuStub() : FormBase(QStringLiteral("frmMenu")) {}
    QStringList backs;
    void msbBackForm(const QString& sFormName, int16_t) override { backs << sFormName; }
};
} // namespace

TEST_F(CardScreen, TheWelcomeRoadLeadsToTheLineSettings)
{
    MenuStub menu;
    // The menu has to be in place before the card screen is left, because a return that does not
    // go to the line settings ends here.
    mk::setMainMenu(&menu);
    QStringList opened;
    // Takes the place of the settings screen while this object lives. It notes the opener's name
    // and the first two arguments, so the card screen's call reads "frmCard 1,0".
    mk::ScopedScreen setting(QStringLiteral("frmSetting"), [&](QWidget* opener, const QVariantList& a) {
        opened << opener->objectName() + QStringLiteral(" %1,%2").arg(a.value(0).toInt()).arg(a.value(1).toInt());
    });
    {
        auto* welcome = new QWidget;
        // The object name is what marks the opener as the welcome window; a plain widget with that
        // name is enough to start this road.
        welcome->setObjectName(QStringLiteral("frmWelcome"));
        mk::frmCard* card = open(18, welcome);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(ui.numbers(), std::vector<int>{303});
        EXPECT_EQ(card->cmdBack->toolTip(), QStringLiteral("回線設定へ戻ります。"));
        // The card screen must survive its opener and still know where to go back to, so it cannot
        // depend on the widget itself after the opening.
        delete welcome;  // the welcome window is gone once it opened the card screen
        card->cmdBack->click();
        delete card;
        EXPECT_EQ(opened, QStringList{"frmCard 1,0"});
        EXPECT_TRUE(menu.backs.isEmpty());
    }
    // Another tab on the same road (debug mode), or another opener: back to the menu.
    gfDebug = true;
    {
        auto* welcome = new QWidget;
        welcome->setObjectName(QStringLiteral("frmWelcome"));
        mk::frmCard* card = open(18, welcome);
        // A double click on the strip moves to the registration tab in debug mode, which leaves
        // the road begun by the welcome window.
        card->picCard_DblClick(1);
        EXPECT_TRUE(card->optCard[kTabRegist]->isChecked());
        delete welcome;
        card->cmdBack->click();
        delete card;
    }
    // Still one entry, from the first block: this time the settings were not opened, and the menu
    // got the return instead.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(menu.backs, QStringList{"frmCard"});
    // The stub is a local object, so the program must let go of it before the test ends.
    mk::setMainMenu(nullptr);
}
