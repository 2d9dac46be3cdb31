// The voice message editor offscreen: entry by channel, the listing, the
// text limit, a single assignment rendered like a re-read, and playback
// without a sound device.
#include "store/Clock.h"
#include "surface/ControlState.h"
#include "editors/tests/EditorFixture.h"
#include "editors/ui/EditorScreens.h"
#include "sound/FakeSink.h"
#include "store/ui/Fonts.h"
#include "editors/tests/ui/FormTestSupport.h"
#include "sound/RiffWriter.h"
#include "common/testing/TestApp.h"
#include "common/testing/WindowInput.h"
#include "store/MessageFolder.h"
#include "store/Vocabulary.h"
#include "sound/WavePlayer.h"
#include "card/ui/frmCard.h"
#include "editors/ui/frmMessage.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using mk::test::Opener;
using mk::test::saveShot;

using mk::test::writeVoice;

// Drives the message form through its public widgets and slots, then checks what it shows, what it
// stores in tblMessage and what it reports to the opener. A test prepares the database, the flags
// and the voice files first, calls open() with an answer mode and a channel, and ends by clicking
// cmdBack, which hands a channel back through opener.backs. The player factory is static state of
// the form, so it has to be set before playback starts and is cleared in TearDown. A test that
// opens the form twice flushes deferred deletes in between, so that the second form reads
// everything afresh.
struct MessageFormTest : mk::test::EditorFixture {
    static void SetUpTestSuite()
    {
        mk::test::ensureApp();
        mk::registerFontSubstitutions();
        mk::registerEditorScreens();
    }
    Opener opener{QStringLiteral("frmShowFlow")};
    // The player factories pass this clock to their fake sinks, so playback time moves when a test
    // calls sleepMs and not with real time.
    mk::sound::VirtualClock clock;
    // The factory goes first because the lambdas installed by the tests capture the fixture, and
    // one captures a local of its test. Forms left over from a test that stopped at a failed
    // ASSERT are deleted next, before the base fixture is torn down.
    void TearDown() override
    {
        mk::frmMessage::setPlayerFactory(nullptr);
        // topLevelWidgets() returns a list by value, so deleting a form does not change the list
        // being walked.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<mk::frmMessage*>(w))
                delete w;
        EditorFixture::TearDown();
    }
    // Returns nullptr when the form closed itself while opening, which is not an error here:
    // openScreen still reports true. The isUnloading() test skips a form that has been closed but
    // still waits for its deferred delete. The check is an EXPECT because ASSERT cannot be used in
    // a function that returns a value.
    mk::frmMessage* open(int ansMode, int ch)
    {
        EXPECT_TRUE(mk::openScreen(QStringLiteral("frmMessage"), &opener, {ansMode, ch}));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<mk::frmMessage*>(w); f && !f->isUnloading())
                return f;
        return nullptr;
    }
    // The column name is pasted into the statement, since SQL parameters stand for values and not
    // for identifiers; the channel is bound as ?1. Pass column names as literals.
    static QString field(int ch, const char* column)
    {
        return gdbData.scalarText(QStringLiteral("SELECT %1 FROM tblMessage WHERE fldCh = ?1").arg(QLatin1String(column)), ch);
    }
};

TEST_F(MessageFormTest, OpensOnTheChannelsSection)
{
    // The expected caption starts with the screen number "8-6.", so the flag is set before the
    // form builds its caption.
    gfShowNumber = true;
    mk::frmMessage* f = open(2, 25);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->caption(), QStringLiteral("8-6.メッセージ設定"));
    // Mode 2 leaves just the tree section selectable. Channel 25 belongs to the level starting at
    // 21, so 21 is listed while 20 and 31, on either side of the level, are not.
    for (int t = 0; t < mk::msg::kTabs; ++t)
        EXPECT_EQ(f->optMessage[t]->isEnabled(), t == mk::msg::tabTree) << t;
    EXPECT_EQ(f->currentChannel(), 25);
    EXPECT_TRUE(f->rowListed(21));
    EXPECT_FALSE(f->rowListed(20)) << "only the second level";
    EXPECT_FALSE(f->rowListed(31));
    saveShot(f, QStringLiteral("message_text"));
    // The row that begins the level carries a black line along its top; the next does not.
    const QImage sheet = f->sstMessage->viewport()->grab().toImage();
    // Samples the middle of the cell's top edge in column 2. visualRect() gives viewport
    // coordinates, which is why the viewport was grabbed and not the whole table with its headers.
    // Rows count from 0 and channels from 1, so channel 21 is row 20.
    const auto lineAbove = [&](int row) {
        const QRect r = f->sstMessage->visualRect(f->sstMessage->model()->index(row, 2));
        return sheet.pixelColor(r.center().x(), r.top()) == QColor(Qt::black);
    };
    EXPECT_TRUE(lineAbove(20)) << "channel 21";
    EXPECT_FALSE(lineAbove(21)) << "channel 22";
    // Back reports the form's name and the current channel, so the opener can return to channel
    // 25. The size is asserted before the first element is read.
    f->cmdBack->click();
    ASSERT_EQ(opener.backs.size(), 1u);
    EXPECT_EQ(opener.backs[0], std::make_pair(QStringLiteral("frmMessage"), int16_t(25)));
}

TEST_F(MessageFormTest, UseChecksOfTheCommonSection)
{
    // One nonzero setting among 202 to 205 is enough for mode 0 to open; with all four at 0 the
    // form closes at once, as NoAnswerModeClosesAtOnce shows.
    setting(202, 1);
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldUse = 0 WHERE fldCh = 2"));
    // Channel 0 is no row of the list; the form settles on channel 1.
    mk::frmMessage* f = open(0, 0);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->optMessage[mk::msg::tabCommon]->isChecked());
    EXPECT_EQ(f->currentChannel(), 1);
    // The expected result depends on the row's own fldNecessary, so it is read from the table and
    // not fixed in the test.
    const bool necessary = gdbData.scalarInt(QStringLiteral("SELECT fldNecessary FROM tblMessage WHERE fldCh = 2")) != 0;
    // Row 1 is channel 2. Emitting the view's signal runs the form's handler without needing mouse
    // coordinates.
    emit f->sstMsgUse->clicked(f->sstMsgUse->model()->index(1, 0));
    saveShot(f, QStringLiteral("message_common"));
    f->cmdBack->click();
    EXPECT_EQ(field(2, "fldUse"), QString::number(necessary ? 1 : 0)) << "a toggled check is written on closing";
}

TEST_F(MessageFormTest, NoAnswerModeClosesAtOnce)
{
    // All four settings are cleared because a single one left on would let the form open.
    for (int no = 202; no <= 205; ++no)
        setting(no, 0);
    // The form beeps, reports 0 to its opener and starts unloading before open() looks for it,
    // hence the nullptr.
    mk::frmMessage* f = open(0, 0);
    EXPECT_FALSE(f);
    EXPECT_EQ(ui.beeps, 1);
    ASSERT_EQ(opener.backs.size(), 1u);
    EXPECT_EQ(opener.backs[0].second, 0);
}

TEST_F(MessageFormTest, TextIsCutAt500Bytes)
{
    mk::frmMessage* f = open(1, 12);
    ASSERT_TRUE(f);
    // The limit counts two bytes for each of these characters: 250 of them make exactly 500, and
    // the added "x" would be byte 501. It is dropped with one beep, while the 250 characters
    // before it stay whole.
    f->txtComment->setPlainText(QString(250, QChar(0x3042)) + QStringLiteral("x"));
    EXPECT_EQ(f->txtComment->toPlainText(), QString(250, QChar(0x3042)));
    EXPECT_EQ(ui.beeps, 1);
    // The stored text is blanked behind the form's back, so the last check can pass only if
    // cmdSetText itself writes the box's contents.
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldComment = '' WHERE fldCh = 12"));
    f->cmdSetText->click();
    EXPECT_EQ(field(12, "fldComment"), QString(250, QChar(0x3042)));
}

TEST_F(MessageFormTest, KeyboardMovesTheChannelAndTheTextBoxSelectsItsText)
{
    mk::frmMessage* f = open(1, 11);
    ASSERT_TRUE(f);
    // The event goes straight to the table, so this works without an active window. Row 10 moves
    // to row 11, which makes channel 12 current and loads its text.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(f->sstMessage, &down);
    EXPECT_EQ(f->currentChannel(), 12);
    EXPECT_EQ(f->txtComment->toPlainText(), field(12, "fldComment"));
    // A hand-made focus event with the Tab reason triggers the selection. selectedText() returns a
    // paragraph separator in place of a line break, so the comparison relies on channel 12's text
    // being a single line.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(f->txtComment, &in);
    EXPECT_EQ(f->txtComment->textCursor().selectedText(), field(12, "fldComment"));
    f->cmdBack->click();
}

TEST_F(MessageFormTest, TabPassesTheTextBoxWithoutTouchingItsTextAndReachesEveryButton)
{
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldComment = '（保留音）' WHERE fldCh = 12"));
    mk::frmMessage* f = open(1, 12);
    ASSERT_TRUE(f);
    // focusWidget() is null while no window of the application is active, so the focus walk below
    // cannot start before the window has been activated.
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->sstMessage->setFocus(Qt::MouseFocusReason);
    QList<QWidget*> reached;
    // Each pass presses Tab once and records where the focus landed, so cmdBack is the last entry
    // when the loop ends normally. The bound of 40 stops the test from looping forever if the
    // focus gets stuck.
    for (int i = 0; i < 40 && QApplication::focusWidget() != f->cmdBack; ++i) {
        mk::test::key(f, Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    // A plain text edit may take Tab as input and, with its text selected, replace everything by
    // one tab character. The unchanged text shows that the key moved the focus instead.
    EXPECT_EQ(f->txtComment->toPlainText(), QStringLiteral("（保留音）"));
    for (QWidget* w : std::initializer_list<QWidget*>{f->txtComment, f->cmdDeleteText, f->cmdSetText, f->cmdPrint, f->cmdBack})
        EXPECT_TRUE(reached.contains(w)) << w->objectName().toStdString();
    // And back again past the box with Shift+Tab.
    for (int i = 0; i < 40 && QApplication::focusWidget() != f->sstMessage; ++i)
        mk::test::key(f, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), f->sstMessage);
    EXPECT_EQ(f->txtComment->toPlainText(), QStringLiteral("（保留音）"));
    // Closing must not alter the stored text either, after the box has been entered and left in
    // both directions.
    f->cmdBack->click();
    EXPECT_EQ(field(12, "fldComment"), QStringLiteral("（保留音）"));
}

TEST_F(MessageFormTest, AssignmentAndPlaybackWithoutASoundDevice)
{
    const QString folder = gsAppPath + QStringLiteral("voices/");
    QDir().mkpath(folder);
    writeVoice(folder + QStringLiteral("MSG_11.wav"), 2000);
    // This file carries the RIFF and WAVE marks but no chunks behind them, so the listing has to
    // look further than the marks to leave it out.
    QFile bad(folder + QStringLiteral("bad.wav"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("RIFF....WAVEnothing");
    bad.close();
    // Builds a player whose sink refuses to open, which stands for a machine without a sound
    // device. The sink is configured before its ownership moves into the player.
    mk::frmMessage::setPlayerFactory([this] {
        auto sink = std::make_unique<mk::sound::FakeSink>(clock);
        sink->failOpenWith(mk::sound::kSinkNoDevice);
        return std::make_unique<mk::sound::WavePlayer>(std::move(sink));
    });
    // With all file names blank, a name found in channel 11 later can only come from the
    // assignment.
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldFileName = ''"));
    mk::frmMessage* f = open(1, 11);
    ASSERT_TRUE(f);
    f->chkLinkFile->click();
    f->showFolder(folder);
    ASSERT_EQ(f->lvwFile->topLevelItemCount(), 1) << "only valid files are listed";
    // Makes channel 11 the target of cmdSetFile. The full path is stored, and the total is that
    // file's 2000 ms, shown as 0:02.
    f->selectChannel(11);
    f->cmdSetFile->click();
    EXPECT_EQ(field(11, "fldFileName"), folder + QStringLiteral("MSG_11.wav"));
    EXPECT_EQ(f->lblTotalTime->text().trimmed(), QStringLiteral("0:02"));
    saveShot(f, QStringLiteral("message_file"));

    // Playing locks the buttons, so a failed start has to undo the lock as well as report the
    // error; otherwise the form could not be closed any more.
    f->cmdPlay->click();
    EXPECT_FALSE(f->playing());
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().icon, mk::MsgIcon::Critical);
    EXPECT_TRUE(f->cmdBack->isEnabled()) << "the editor is usable again";
    EXPECT_TRUE(f->cmdPlay->isEnabled());

    f->cmdBack->click();
    // The closed form waits for a deferred delete, which a test without a running event loop has
    // to deliver itself. The pointer f must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // With a device: stop returns to idle at once.
    mk::frmMessage::setPlayerFactory([this] {
        return std::make_unique<mk::sound::WavePlayer>(std::make_unique<mk::sound::FakeSink>(clock));
    });
    mk::frmMessage* g = open(1, 12);
    ASSERT_TRUE(g);
    g->chkLinkFile->click();
    g->showFolder(folder);
    // No file is picked by hand: listing the folder has already chosen one. The clock is not
    // advanced, so the playback cannot reach its end before the stop.
    g->cmdPlay->click();
    EXPECT_TRUE(g->playing());
    EXPECT_FALSE(g->cmdBack->isEnabled());
    EXPECT_FALSE(g->cmdPlay->isEnabled());
    // No events are processed between the click and the checks, so the return to idle has to
    // happen within the click itself.
    g->cmdStop->click();
    EXPECT_FALSE(g->playing());
    EXPECT_TRUE(g->cmdPlay->isEnabled());
    EXPECT_TRUE(g->cmdBack->isEnabled());
    g->cmdBack->click();
}

TEST_F(MessageFormTest, ASingleAssignmentOfAnInvalidFileLooksLikeAReRead)
{
    const QString folder = gsAppPath + QStringLiteral("voices/");
    QDir().mkpath(folder);
    writeVoice(folder + QStringLiteral("MSG_13.wav"), 1000);
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldFileName = ''"));
    mk::frmMessage* f = open(1, 13);
    ASSERT_TRUE(f);
    f->chkLinkFile->click();
    f->showFolder(folder);
    f->selectChannel(13);
    // The file is damaged between listing and assigning.
    QFile(folder + QStringLiteral("MSG_13.wav")).resize(20);
    f->cmdSetFile->click();
    // Channel 13 is row 12. Column 5 holds the length and column 4 is the cell that turns red.
    const int row = 12;
    EXPECT_EQ(f->sstMessage->item(row, 5)->text(), QStringLiteral("--:--"));
    const QColor red = f->sstMessage->item(row, 4)->background().color();
    EXPECT_EQ(red, QColor(255, 192, 192));
    f->cmdBack->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The second form builds the row from the database and the damaged file, with no memory of the
    // assignment. Both paths have to end in the same colour and the same "--:--".
    mk::frmMessage* g = open(1, 13);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->sstMessage->item(row, 4)->background().color(), red);
    EXPECT_EQ(g->sstMessage->item(row, 5)->text(), QStringLiteral("--:--"));
    g->cmdBack->click();
}

TEST_F(MessageFormTest, DebugModeShowsLengthsWithMillisecondsAfterAssigningAndReading)
{
    gfDebug = true;
    const QString folder = gsAppPath + QStringLiteral("voices/");
    QDir().mkpath(folder);
    // A length that is no whole number of seconds makes lost milliseconds visible: 2000 would look
    // right even if they were cut off or rounded.
    writeVoice(folder + QStringLiteral("MSG_11.wav"), 2345);
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldFileName = ''"));
    // The expected text comes from the program's own formatter with milliseconds switched on, so
    // the test checks that both paths use that format and not how it looks.
    const QString shown = gfnsFormatMsec(2345, true);
    mk::frmMessage* f = open(1, 11);
    ASSERT_TRUE(f);
    f->chkLinkFile->click();
    f->showFolder(folder);
    f->selectChannel(11);
    f->cmdSetFile->click();
    const int row = 10;
    EXPECT_EQ(f->sstMessage->item(row, 5)->text(), shown) << "after assigning";
    f->cmdBack->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The first form filled the cell while assigning; this one fills it while reading the table,
    // which is a separate path to the same text.
    mk::frmMessage* g = open(1, 11);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->sstMessage->item(row, 5)->text(), shown) << "after reading";
    g->cmdBack->click();
}

TEST_F(MessageFormTest, OpeningShowsEachFilesLengthAndTheTotalOfTheRowsThatCount)
{
    const QString folder = gsAppPath + QStringLiteral("voices/");
    QDir().mkpath(folder);
    writeVoice(folder + QStringLiteral("MSG_11.wav"), 2000);
    writeVoice(folder + QStringLiteral("MSG_12.wav"), 1000);
    writeVoice(folder + QStringLiteral("MSG_93.wav"), 5000);
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldFileName = ''"));
    // Lengths are 2, 1 and 5 seconds. The total must be 0:03: counting channel 93 as well would
    // give 0:08, and channel 13, whose file does not exist, adds nothing.
    for (int ch : {11, 12, 93})
        gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldFileName = ?1 WHERE fldCh = ?2"),
                     folder + QStringLiteral("MSG_%1.wav").arg(ch), ch);
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldFileName = ?1 WHERE fldCh = 13"),
                 folder + QStringLiteral("gone.wav"));
    mk::frmMessage* f = open(1, 11);
    ASSERT_TRUE(f);
    f->chkLinkFile->click();
    // Rows are channel numbers less one, so these are channels 11, 12 and 13. The last one shows
    // the placeholder for a file that cannot be read.
    const struct {
        int row;
        const char* length;
    } rows[] = {{10, "0:02"}, {11, "0:01"}, {12, "--:--"}};
    for (const auto& r : rows)
        EXPECT_EQ(f->sstMessage->item(r.row, 5)->text().trimmed(), QLatin1String(r.length)) << r.row;
    EXPECT_EQ(f->lblTotalTime->text().trimmed(), QStringLiteral("0:03")) << "the installation test's row never counts";
    f->cmdBack->click();
}

TEST_F(MessageFormTest, TheFileViewListsItsFolderWhenItFirstShowsWithTheChannelsFileChosen)
{
    const QString folder = gsAppPath + QStringLiteral("voices/");
    QDir().mkpath(folder);
    writeVoice(folder + QStringLiteral("MSG_11.wav"), 1000);
    writeVoice(folder + QStringLiteral("MSG_12.wav"), 2000);
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldFileName = ''"));
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldFileName = ?1 WHERE fldCh = 11"), folder + QStringLiteral("MSG_11.wav"));
    // The remembered folder lives outside the form and is read on opening, so it is set
    // beforehand. The path label shows it at once, while the list is checked after the file view
    // appears.
    mk::lastMessageFolder() = folder;
    mk::frmMessage* f = open(1, 12);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->lblPath->text(), folder);
    f->chkLinkFile->click();
    ASSERT_EQ(f->lvwFile->topLevelItemCount(), 2);
    ASSERT_TRUE(f->lvwFile->currentItem());
    // The form was opened on channel 12, which has no file of its own; the choice falls on channel
    // 11's file instead.
    EXPECT_EQ(f->lvwFile->currentItem()->text(0), QStringLiteral("MSG_11.wav")) << "the first listed channel's file";
    EXPECT_EQ(f->lvwFile->topLevelItem(1)->text(1).trimmed(), QStringLiteral("0:02"));
    f->cmdBack->click();
    // The reference outlives the form, so the folder is emptied for whatever runs next in this
    // process.
    mk::lastMessageFolder().clear();
}

TEST_F(MessageFormTest, InTheTextViewTheFileNameIsTheChannelsOwnWhateverTheUnreadListHolds)
{
    // Both folders hold a MSG_12.wav; channel 12's file is the second one's.
    const QString first = gsAppPath + QStringLiteral("first/");
    const QString second = gsAppPath + QStringLiteral("second/");
    // Both folders get the same two file names, so a name alone cannot tell which folder a label
    // was taken from.
    for (const QString& folder : {first, second}) {
        QDir().mkpath(folder);
        writeVoice(folder + QStringLiteral("MSG_11.wav"), 1000);
        writeVoice(folder + QStringLiteral("MSG_12.wav"), 1000);
    }
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldFileName = ''"));
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldFileName = ?1 WHERE fldCh = 11"), first + QStringLiteral("MSG_11.wav"));
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldFileName = ?1 WHERE fldCh = 12"), second + QStringLiteral("MSG_12.wav"));
    mk::frmMessage* f = open(1, 11);
    ASSERT_TRUE(f);
    // The first click fills the list from the first folder and the second hides it again with its
    // entries still in place. Moving to channel 12 must then show the path from the table,
    // second/MSG_12.wav, and not the list's first/MSG_12.wav.
    mk::test::click(f->chkLinkFile);  // the file view reads the first folder
    ASSERT_EQ(f->lvwFile->topLevelItemCount(), 2);
    mk::test::click(f->chkLinkFile);  // back to the text view
    f->sstMessage->setFocus();
    mk::test::key(f->sstMessage, Qt::Key_Down);
    ASSERT_EQ(f->currentChannel(), 12);
    EXPECT_EQ(f->lblFileName->text(), second + QStringLiteral("MSG_12.wav"));
    f->cmdBack->click();
}

TEST_F(MessageFormTest, DebugOnlyControlsAndTheFrozenUseColumn)
{
    // The flag is set before each opening, and a new form is made for each value.
    for (const bool debug : {false, true}) {
        gfDebug = debug;
        mk::frmMessage* f = open(1, 11);
        ASSERT_TRUE(f);
        // isVisibleTo() asks whether the widget would show if the form did, so the answer does not
        // depend on the form being on screen.
        EXPECT_FALSE(f->cmdCard->isVisibleTo(f)) << "never in the text view";
        // The program window is 1024 x 768; its frame leaves about 1000 x 680.
        EXPECT_LE(f->width(), 1000) << "text view";
        f->chkLinkFile->click();
        EXPECT_LE(f->width(), 1000) << "file view";
        EXPECT_EQ(f->cmdCard->isVisibleTo(f), debug) << "file view, debug mode only";
        for (QWidget* w : std::initializer_list<QWidget*>{f->lblMsgPlay, f->lblMsgLength, f->lblMsgNo, f->lblAnsMode,
                                                          f->lblFileName})
            EXPECT_EQ(w->isVisibleTo(f), debug) << w->objectName().toStdString();
        if (debug) {
            // The raw columns scroll sideways; the use column stays in front.
            f->sstMessage->horizontalScrollBar()->setValue(f->sstMessage->horizontalScrollBar()->maximum());
            // Proves that there was something to scroll. Without it the next two checks would pass
            // even if the columns all fitted.
            EXPECT_GT(f->sstMessage->horizontalScrollBar()->value(), 0);
            EXPECT_TRUE(f->sstMsgUse->isVisibleTo(f));
            EXPECT_EQ(f->sstMsgUse->visualRect(f->sstMsgUse->model()->index(0, 0)).left(), 0);
            EXPECT_EQ(f->cmdCard->text(), QStringLiteral("カードに\n書き込み"));
            EXPECT_EQ(f->lblMsgPlay->text(), QStringLiteral(" 0:00.000"));
            saveShot(f, QStringLiteral("message_file_debug"));
        }
        f->cmdBack->click();
        // Removes the closed form before the next pass opens another one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MessageFormTest, TheCardScreenOpensOnTheOneMessageWriteAndComesBack)
{
    // The real card screen over the emulated reader, no card inserted.
    qputenv("PLD740_CARD_IMAGE", QFile::encodeName(gsAppPath + QStringLiteral("no-card.img")));
    // The module is reset after the environment variable has been set, and Restore repeats that
    // order: it unsets the variable first and resets afterwards.
    mk::resetControlModule();
    mk::frmCard::useStandbyGuard() = false;
    mk::registerCardScreen();
    // A destructor does the cleaning up because a failed ASSERT returns from the test early.
    // Without it, the card screen, the guard setting and the variable would carry over into later
    // tests.
    struct Restore {
        ~Restore()
        {
            mk::registerScreen(QStringLiteral("frmCard"), {});
            mk::frmCard::useStandbyGuard() = true;
            qunsetenv("PLD740_CARD_IMAGE");
            mk::resetControlModule();
        }
    } restore;
    gfDebug = true;
    gfShowNumber = true;
    mk::frmMessage* f = open(1, 11);
    ASSERT_TRUE(f);
    // The card button shows in the file view in debug mode, so both are needed before it can be
    // clicked.
    f->chkLinkFile->click();
    ASSERT_TRUE(f->cmdCard->isEnabled());
    f->cmdCard->click();
    mk::frmCard* card = nullptr;
    // The card screen is a top-level window of its own and is found in the same way as the editor
    // in open().
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<mk::frmCard*>(w); c && !c->isUnloading())
            card = c;
    ASSERT_TRUE(card);
    EXPECT_EQ(card->caption(), QStringLiteral("14-4.カード"));
    // Tag names the screen that opened the card screen.
    EXPECT_EQ(card->Tag, QStringLiteral("frmMessage"));
    EXPECT_FALSE(f->isEnabled()) << "the editor waits behind the card screen";
    card->cmdBack->click();
    // Delivers the card screen's deferred delete; the editor must be enabled and visible again
    // afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f->isEnabled());
    EXPECT_TRUE(f->isVisible());
    f->cmdBack->click();
    ASSERT_EQ(opener.backs.size(), 1u);
    EXPECT_EQ(opener.backs[0].second, 11) << "the channel goes back, not the card screen's 0";
}

TEST_F(MessageFormTest, DebugModeShowsTheStateAndThePlaybackPositionAndLength)
{
    gfDebug = true;
    const QString folder = gsAppPath + QStringLiteral("voices/");
    QDir().mkpath(folder);
    writeVoice(folder + QStringLiteral("MSG_11.wav"), 2000);
    // The form owns the player; this pointer merely lets the test call tick(). It is taken before
    // the player is handed over and is valid only as long as the form keeps that player.
    mk::sound::WavePlayer* player = nullptr;
    mk::frmMessage::setPlayerFactory([this, &player] {
        auto p = std::make_unique<mk::sound::WavePlayer>(std::make_unique<mk::sound::FakeSink>(clock));
        player = p.get();
        return p;
    });
    mk::frmMessage* f = open(1, 11);
    ASSERT_TRUE(f);
    f->chkLinkFile->click();
    f->showFolder(folder);
    EXPECT_EQ(f->lblAnsMode->text(), QStringLiteral("1"));
    EXPECT_EQ(f->lblMsgNo->text(), QStringLiteral("11"));
    EXPECT_EQ(f->lblFileName->text(), folder + QStringLiteral("MSG_11.wav")) << "the chosen file";
    // Changing the channel updates the number label but keeps the chosen file, so the playback
    // below still uses the 2-second MSG_11.wav.
    f->selectChannel(12);
    EXPECT_EQ(f->lblMsgNo->text(), QStringLiteral("12"));
    f->cmdPlay->click();
    ASSERT_TRUE(f->playing());
    EXPECT_EQ(f->lblMsgLength->text(), QStringLiteral(" 0:02.000"));
    EXPECT_FALSE(f->cmdCard->isEnabled()) << "locked with the rest while playing";
    // Moving the clock does not update the form by itself; the tick lets the player notice the new
    // time and report 750 ms.
    clock.sleepMs(750);
    player->tick();
    EXPECT_EQ(f->lblMsgPlay->text(), QStringLiteral(" 0:00.750"));
    // 750 + 1500 = 2250 ms lies past the 2000 ms end. The position has to stop at 2.000 and not
    // run on to 2.250.
    clock.sleepMs(1500);
    player->tick();
    // Delivers events still queued after the last tick before the idle state is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(f->playing()) << "the end of the file stops it";
    EXPECT_EQ(f->lblMsgPlay->text(), QStringLiteral(" 0:02.000"));
    EXPECT_TRUE(f->cmdBack->isEnabled());
    f->cmdBack->click();
}

TEST_F(MessageFormTest, AFolderThatCannotBeOpenedIsNamedWithItsCause)
{
    const QString good = gsAppPath + QStringLiteral("voices/");
    QDir().mkpath(good);
    writeVoice(good + QStringLiteral("MSG_11.wav"), 1000);
    QFile file(gsAppPath + QStringLiteral("plain.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    mk::frmMessage* f = open(1, 11);
    ASSERT_TRUE(f);
    f->chkLinkFile->click();
    // A good folder is shown first, so that each failure below has a path and a list to leave
    // unchanged.
    f->showFolder(good);
    struct Case {
        QString folder, cause;
    };
    // A plain file given as a folder gets the same cause as a missing one. This is a vector
    // because the third case is added only when it can fail.
    std::vector<Case> cases = {
        {gsAppPath + QStringLiteral("gone/"), QStringLiteral("ファイルまたはフォルダが見つかりません。")},
        {gsAppPath + QStringLiteral("plain.txt"), QStringLiteral("ファイルまたはフォルダが見つかりません。")},
    };
    // A folder that exists but may not be read (root reads everything).
    const QString locked = gsAppPath + QStringLiteral("locked");
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFileDevice::Permissions{});
    // Permission bits do not stop root from reading, so the case would open normally there and is
    // left out.
    if (::geteuid() != 0)
        cases.push_back({locked, QStringLiteral("アクセスする権限がありません。")});
    for (const Case& c : cases) {
        // Cleared on each pass, so that the size of 1 counts the message of this attempt alone.
        ui.shown.clear();
        f->showFolder(c.folder);
        ASSERT_EQ(ui.shown.size(), 1u) << c.folder.toStdString();
        EXPECT_EQ(ui.shown[0].icon, mk::MsgIcon::Critical);
        EXPECT_TRUE(ui.shown[0].text.contains(QDir::toNativeSeparators(c.folder))) << ui.shown[0].text.toStdString();
        EXPECT_TRUE(ui.shown[0].text.endsWith(c.cause)) << ui.shown[0].text.toStdString();
        EXPECT_EQ(f->lblPath->text(), good) << "the folder shown stays";
        EXPECT_EQ(f->lvwFile->topLevelItemCount(), 1);
    }
    // Gives the owner access again; without it the directory could be neither listed nor entered
    // later.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    f->cmdBack->click();
}

} // namespace
