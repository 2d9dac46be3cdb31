// The settings editor in its frame, offscreen: opened from the main menu,
// edited through the line matrix, the choices and the ten-key, and left
// again; the debug view's save; the welcome road; failing line operations.
#include "shell/ui/frmSetting.h"

#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "shell/ui/ProgramStart.h"
#include "store/ProjectHeader.h"
#include "store/testing/ScriptedUiPort.h"
#include "shell/ui/SettingModels.h"
#include "store/SettingState.h"
#include "common/testing/TestApp.h"
#include "common/testing/WindowInput.h"
#include "common/testing/TestSupport.h"
#include "shell/tests/TestFolder.h"
#include "shell/ui/frmMain.h"
#include "shell/ui/frmMenu.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

using mk::test::DataFolder;

// Sends a press and its release straight to the widget. sendEvent is synchronous, so the handlers
// have run when this returns and a test can check the result on its next line. The release reports
// no button in its held-buttons field, because by then the button is up.
void release(QWidget* w, const QPoint& pos, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
{
    QMouseEvent press(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), b, b, mods);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent rel(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), b, Qt::NoButton, mods);
    QCoreApplication::sendEvent(w, &rel);
}

// Each test gets a fresh fixture: its own data folder, a shown frame and the main menu opened
// inside it. Tests put replies into the port before the action that asks for them, and read back
// what was shown from the same port.
struct SettingEditorTest : ::testing::Test {
    static void SetUpTestSuite() { mk::test::ensureApp(); }
    mk::ScriptedUiPort port;
    DataFolder folder;
    std::unique_ptr<mk::frmMain> frame;
    mk::frmMenu* menu = nullptr;

    // The order counts. The globals are reset before gsAppPath is pointed at the test folder, so
    // that the reset cannot undo the path, and both screens are registered before openScreen looks
    // one up by name. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        gsbResetGlobals();
        gsAppPath = folder.path;
        // Ending the program becomes an exception, so an unexpected termination fails one test
        // instead of taking the whole runner down.
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
        mk::registerSettingScreen();
        mk::registerMainMenu();
        frame = std::make_unique<mk::frmMain>();
        frame->show();
        ASSERT_TRUE(mk::openScreen(QStringLiteral("frmMenu"), frame.get()));
        menu = qobject_cast<mk::frmMenu*>(mk::mainMenu());
        ASSERT_NE(menu, nullptr);
    }
    // The frame goes first, so its screens are destroyed while the database and the globals they
    // use still exist. Then the terminator is cleared, the database closed and the globals reset
    // for the next test.
    void TearDown() override
    {
        frame.reset();
        mk::setTerminator(nullptr);
        gsbCloseDataBase(gdbData);
        gsbResetGlobals();
    }

    // Looks the editor up by object name and gives null when there is none. An editor that has
    // been left but not yet deleted can still be found, which is why tests that open a second one
    // first send the pending DeferredDelete events.
    mk::frmSetting* editor() const { return frame->findChild<mk::frmSetting*>(QStringLiteral("frmSetting")); }
    mk::frmSetting* openLine()
    {
        menu->findChild<QAction*>(QStringLiteral("mnuOptionLine"))->trigger();
        return editor();
    }
    // A matrix cell chosen with the mouse (0-based row and column).
    static void chooseCell(mk::frmSetting* f, int row, int col)
    {
        // The index becomes current before visualRect is read, because that may scroll the view
        // and move the cell. The click then lands in the cell's centre, in viewport coordinates.
        const QModelIndex i = f->sstLine->model()->index(row, col);
        f->sstLine->setCurrentIndex(i);
        release(f->sstLine->viewport(), f->sstLine->visualRect(i).center());
    }
    // gridRow is 1-based, as findSetNo returns it, while the model counts from 0. The key event is
    // a release without a press: a press of Down would move the current row on from the one just
    // set.
    static void chooseRow(mk::frmSetting* f, int gridRow)
    {
        const QModelIndex i = f->sstSetting->model()->index(gridRow - 1, 0);
        f->sstSetting->setCurrentIndex(i);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(f->sstSetting, &up);
    }
    // k serves both as the index into cmdTenKey and as the digit, so 1, 5, 0 types 150. It is not
    // range checked.
    static void tenKey(mk::frmSetting* f, int k) { release(f->cmdTenKey[static_cast<size_t>(k)], {5, 5}); }

    // Reads through a separate read-only connection, so the answer is what has reached the file
    // and not what the editor's grid still holds. Comparing it with grid() tells a pending edit
    // from a saved one.
    static qint64 stored(int setNo)
    {
        sql::Database db;
        db.open(gsAppPath + QStringLiteral("MKENL-PC.dat"), sql::Database::Mode::ReadOnly);
        return db.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = ?1"), setNo);
    }
    // Flattens the table into one string such as "1=3;2=3;3=1;". The ORDER BY makes two dumps
    // comparable with a plain ==, whatever order the rows were written in.
    static QString dump()
    {
        sql::Database db;
        db.open(gsAppPath + QStringLiteral("MKENL-PC.dat"), sql::Database::Mode::ReadOnly);
        QString s;
        sql::Statement st = db.prepare(QStringLiteral("SELECT fldSetNo, fldValue FROM tblSetting ORDER BY fldSetNo"));
        while (st.step())
            s += QStringLiteral("%1=%2;").arg(st.columnInt(0)).arg(st.columnInt64(1));
        return s;
    }
};

TEST_F(SettingEditorTest, EditTheLinesFromTheMenuAndTheMenuFollowsTheNewKinds)
{
    // The same check box is clicked again at the end, after the transfer line has been given a
    // kind, and is then accepted.
    QCheckBox* transOnly = menu->findChild<QCheckBox*>(QStringLiteral("chkAnsMode_3"));
    transOnly->click();  // no transfer line yet: refused
    EXPECT_EQ(port.numbers().back(), 103);
    EXPECT_FALSE(transOnly->isChecked());

    mk::frmSetting* f = openLine();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->caption(), QStringLiteral("回線設定"));
    // isVisibleTo asks whether the widget would show if the editor did, so the answer does not
    // depend on the state of the windows above it.
    EXPECT_TRUE(f->optSetting[0]->isVisibleTo(f));
    EXPECT_FALSE(f->optSetting[0]->isEnabled());
    EXPECT_FALSE(f->optSetting[1]->isVisibleTo(f));
    EXPECT_TRUE(f->sstLine->isVisibleTo(f));
    // The labels count from 1, so the matrix cell at index (0, 0) reads as row 1, column 1.
    EXPECT_EQ(f->lblRow->text(), QStringLiteral("1"));
    EXPECT_EQ(f->lblCol->text(), QStringLiteral("1"));
    EXPECT_EQ(f->cmdBack->toolTip(), QStringLiteral("メニューへ戻ります。"));
    EXPECT_FALSE(menu->frameWindow()->isVisible());

    // A grey cell (answer line 2 follows line 1) is refused.
    const int beeps = port.beeps;
    chooseCell(f, 0, 1);
    // The count is compared with its value just before the click, so earlier beeps do not matter.
    // The column label still at 1 shows that the selection stayed where it was.
    EXPECT_EQ(port.beeps, beeps + 1);
    EXPECT_EQ(f->lblCol->text(), QStringLiteral("1"));

    // The transfer line's kind; No keeps the other transfer settings.
    chooseCell(f, 0, 2);
    ASSERT_TRUE(f->fraSet[1]->isVisibleTo(f));
    EXPECT_EQ(f->optMode[1]->text(), QStringLiteral("外線"));
    // The question is asked and answered inside the click, so the reply has to be queued first.
    port.answers.push_back(mk::vbNo);
    f->optMode[1]->click();
    EXPECT_EQ(port.numbers().back(), 20);
    // The matrix lays the grid's rows out three to a line: grid row = 3 * matrix row + column + 1,
    // with row and column from 0. Cell (0, 2) is therefore grid row 3, and choosing optMode[1]
    // gives it the value 1.
    EXPECT_EQ(f->grid().row(3).value, 1);

    // Answer line 1's kind carries answer line 2.
    chooseCell(f, 0, 0);
    port.answers.push_back(mk::vbNo);
    f->optMode[3]->click();
    EXPECT_EQ(port.numbers().back(), 19);
    EXPECT_EQ(f->sstLine->model()->index(0, 1).data().toString(), QStringLiteral("外線(ｻｰﾋﾞｽなし)"));

    // ＰＢ送出時間 of answer line 2 through the ten-key: 1, 5, 0 over 100.
    const int row = f->grid().findSetNo(8);
    // Turns a 1-based grid row into a 0-based matrix row. Rows 1 to 3 give 0 and rows 4 to 6 give
    // 1; row 5, for example, is (5 + 2) / 3 - 1 = 1 in integer division, and its column is 1.
    chooseCell(f, (row + 2) / 3 - 1, 1);
    ASSERT_TRUE(f->fraSet[0]->isVisibleTo(f));
    EXPECT_EQ(f->txtTenKey->text(), QStringLiteral("100"));
    for (int k : {1, 5, 0})
        tenKey(f, k);
    // The typed digits replace the 100 instead of being appended to it. The grid row takes 150 at
    // once, while the file keeps its old value until the editor is left.
    EXPECT_EQ(f->txtTenKey->text(), QStringLiteral("150"));
    EXPECT_EQ(f->txtTenKey->selectedText(), QStringLiteral("15"));
    EXPECT_EQ(f->grid().row(row).value, 150);
    EXPECT_TRUE(f->changeMarked());

    f->cmdBack->click();
    // Lets the events queued by leaving the editor run before the file, the menu and the database
    // are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(stored(1), 3);
    EXPECT_EQ(stored(2), 3);
    EXPECT_EQ(stored(3), 1);
    EXPECT_EQ(stored(8), 150);
    EXPECT_TRUE(gfDataChange);
    EXPECT_TRUE(menu->frameWindow()->isVisible());
    EXPECT_FALSE(gdbData.isOpen());

    // The menu's refusals follow the saved line kinds.
    EXPECT_EQ(glTransLine, 11);
    // The box count is taken before the click. If it is unchanged afterwards, the check box was
    // accepted without the refusal seen at the start.
    const size_t boxes = port.shown.size();
    transOnly->click();
    EXPECT_TRUE(transOnly->isChecked());
    EXPECT_EQ(port.shown.size(), boxes);
}

// Follows set number 8 through an edit that is still pending: the grid has 150 and the file 100,
// and no tab switch or 戻る click comes in between. After the termination call the file must hold
// 150.
TEST_F(SettingEditorTest, AnEndSignalKeepsAValueTheGridHasNotWrittenYet)
{
    mk::frmSetting* f = openLine();
    ASSERT_NE(f, nullptr);
    const int row = f->grid().findSetNo(8);
    chooseCell(f, (row + 2) / 3 - 1, 1);
    for (int k : {1, 5, 0})
        tenKey(f, k);
    ASSERT_TRUE(f->changeMarked());
    ASSERT_EQ(stored(8), 100) << "the grid writes on a tab switch or 戻る";

    // The session ends the program while the editor shows the new value.
    mk::closeOnTermination();
    ASSERT_TRUE(QFile::exists(gsAppPath + QStringLiteral("MKENL-PC.dat"))) << "kept for the restore offer";
    EXPECT_EQ(stored(8), 150);
}

TEST_F(SettingEditorTest, DebugViewLoadsAndSavesEveryRowUnchanged)
{
    // The flag is set before the editor opens, and the dump is taken before it too, so a change
    // made merely by opening the editor would also show up in the comparison at the end.
    gfDebug = true;
    const QString before = dump();
    mk::openScreen(QStringLiteral("frmSetting"), menu, {0, 0});
    mk::frmSetting* f = editor();
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < mk::kTabCount; ++i)
        EXPECT_TRUE(f->optSetting[static_cast<size_t>(i)]->isEnabled());
    EXPECT_LT(f->optSetting[4]->x(), f->optSetting[1]->x());
    // colSetNo counts columns from 1 and the view from 0, hence the subtraction.
    EXPECT_FALSE(f->sstSetting->isColumnHidden(mk::colSetNo - 1));

    // Counts the grid rows visited. Without the check after the loops, a grid with every row
    // hidden would pass having tested nothing.
    int loaded = 0;
    for (int tab = 0; tab < mk::kTabCount; ++tab) {
        f->optSetting[static_cast<size_t>(tab)]->click();
        for (int r = 1; r <= f->grid().rowCount(); ++r) {
            if (f->sstSetting->isRowHidden(r - 1))
                continue;
            // The line tab is chosen through the matrix, where one line covers three grid rows.
            // All three cells are visited for each visible grid row, so a cell may be loaded
            // several times; loading must be harmless however often it happens.
            if (tab == 0) {
                for (int c = 0; c < 3; ++c)
                    chooseCell(f, (r + 2) / 3 - 1, c);
            } else {
                chooseRow(f, r);
            }
            ++loaded;
        }
    }
    EXPECT_GT(loaded, 40);
    // Selecting a row fills the input controls, and that must not be taken for an edit by the
    // user.
    EXPECT_FALSE(f->changeMarked());

    // The debug save writes every row; values that are all as stored leave
    // the set saved.
    port.answers.push_back(mk::vbYes);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(f->lblChange, &dbl);
    EXPECT_EQ(port.shown.back().text, QStringLiteral("設定を保存しますか？"));
    EXPECT_EQ(dump(), before);
    EXPECT_FALSE(gfDataChange);
}

TEST_F(SettingEditorTest, TheWelcomeRoadReturnsToTheMenuWhicheverTabIsShown)
{
    struct Case {
        bool debug;
        int tab;
        bool offersDefaults;
    };
    // The first case opens without debug mode on the line tab and expects message 13 on leaving;
    // the second leaves from another tab in debug mode and expects no such message. Both must end
    // at the visible menu.
    for (const Case c : {Case{false, 0, true}, Case{true, 1, false}}) {
        SCOPED_TRACE(c.tab);
        gfDebug = c.debug;
        port.shown.clear();
        // A plain dialog plays the welcome window; the object name is what identifies it.
        auto welcome = std::make_unique<QDialog>(frame.get());
        welcome->setObjectName(QStringLiteral("frmWelcome"));
        menu->frameWindow()->hide();
        mk::openScreen(QStringLiteral("frmSetting"), welcome.get(), {1, 0});
        // The opener is destroyed while the editor is still open, so going back cannot rely on a
        // pointer to it.
        welcome.reset();  // the welcome window has gone
        mk::frmSetting* f = editor();
        ASSERT_NE(f, nullptr);
        f->optSetting[static_cast<size_t>(c.tab)]->click();
        port.answers.push_back(mk::vbNo);
        f->cmdBack->click();
        // Deletes the closed editor now. Otherwise editor() could find the old one in the next
        // round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const std::vector<int> n = port.numbers();
        EXPECT_EQ(std::find(n.begin(), n.end(), 13) != n.end(), c.offersDefaults);
        EXPECT_TRUE(menu->frameWindow()->isVisible());
    }
}

TEST_F(SettingEditorTest, AFailedLineOperationIsShownAndTheGridsFollowTheDatabase)
{
    // The column is dropped before the editor opens, so choosing ＰＢＸ and answering yes leads to a
    // read that fails.
    folder.master(QStringLiteral("ALTER TABLE tblSetting DROP COLUMN fldL3PBX"));
    mk::frmSetting* f = openLine();
    ASSERT_NE(f, nullptr);
    chooseCell(f, 0, 2);
    port.answers.push_back(mk::vbYes);
    f->optMode[3]->click();  // ＰＢＸ: its initial values cannot be read
    // The whole list is searched because the error number need not belong to the last message
    // shown.
    const std::vector<int> n = port.numbers();
    EXPECT_NE(std::find(n.begin(), n.end(), 1000), n.end());
    EXPECT_TRUE(gdbData.isOpen());
    EXPECT_EQ(f->grid().row(3).value, 3);  // saved before the operation
    EXPECT_EQ(stored(3), 3);
    EXPECT_TRUE(f->isEnabled());
    EXPECT_FALSE(f->changeMarked());

    // A file with a bad header: message 118 with its code; nothing changes.
    folder.touch(QStringLiteral("bad.mkp"), QByteArray(200, 'x'));
    const QString before = dump();
    f->findChild<QPushButton*>(QStringLiteral("chkAction"))->click();
    EXPECT_TRUE(f->fraLine->isVisibleTo(f));
    port.answers.push_back(mk::vbYes);
    // Two queues feed one click: the yes answers the question, and the path answers the file
    // dialog.
    port.fileAnswers.push_back(folder.file(QStringLiteral("bad.mkp")));
    f->cmdReadFile->click();
    EXPECT_EQ(port.numbers().back(), 118);
    // The expected code comes from calling gfniCheckFile on the same file, so the test does not
    // fix its number.
    EXPECT_TRUE(port.shown.back().text.contains(QStringLiteral("(%1)").arg(gfniCheckFile(folder.file(QStringLiteral("bad.mkp"))))));
    EXPECT_EQ(dump(), before);
    EXPECT_TRUE(f->isEnabled());

    // A good header over a database without the settings: a read error.
    const QString payload = folder.file(QStringLiteral("nosettings.db"));
    // VACUUM INTO writes a complete copy of the open database to a new file. The settings table is
    // then dropped from the copy, and the editor's own database stays intact.
    gdbData.exec(QStringLiteral("VACUUM INTO ?1"), payload);
    {
        // The scope ends this connection before the file's bytes are read further down.
        sql::Database p;
        p.open(payload);
        p.exec(QStringLiteral("DROP TABLE tblSetting"));
    }
    const QString noSettings = folder.file(QStringLiteral("nosettings.mkp"));
    {
        QFile out(noSettings);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(gsbWriteFileHeader(out));
        // The header writer may leave the position anywhere, so writing resumes at the end. Zeros
        // then fill the file up to kHeaderSize, which puts the database at exactly that offset. A
        // header longer than kHeaderSize would make the fill length negative.
        out.seek(out.size());
        out.write(QByteArray(mk::kHeaderSize - out.size(), '\0'));
        out.write(mk::test::readAll(payload));
    }
    // Runs once the block above has closed the file, so the code is set on complete contents. With
    // it the file gets past the header check that stopped bad.mkp, and the failure comes from
    // reading the settings.
    ASSERT_TRUE(gsbSetFileCode(noSettings));
    port.answers.push_back(mk::vbYes);
    port.fileAnswers.push_back(noSettings);
    f->cmdReadFile->click();
    EXPECT_EQ(port.shown.back().text, QStringLiteral("ファイルの読み込み中にエラーが発生しました。(1)"));
    EXPECT_EQ(dump(), before);
    EXPECT_TRUE(f->isEnabled());
}

TEST_F(SettingEditorTest, LineOperationsKeepUnsavedEditsOfOtherTabs)
{
    mk::openScreen(QStringLiteral("frmSetting"), menu, {0, 0});
    mk::frmSetting* f = editor();
    ASSERT_NE(f, nullptr);
    f->optSetting[1]->click();
    chooseRow(f, f->grid().findSetNo(101));  // 着信ベル回数, a repeat count
    ASSERT_TRUE(f->fraSet[2]->isVisibleTo(f));
    f->optTimes[5]->click();
    EXPECT_TRUE(f->changeMarked());

    // Leaving the tab writes the pending 5 to the database. The line operation that follows can
    // then refresh the grid without losing it.
    f->optSetting[0]->click();
    port.answers.push_back(mk::vbYes);
    f->cmdReadMaster->click();  // the line settings from the defaults
    EXPECT_EQ(port.numbers().back(), 14);
    EXPECT_EQ(stored(101), 5);
    EXPECT_EQ(f->grid().row(f->grid().findSetNo(101)).value, 5);
}

TEST_F(SettingEditorTest, TheHiddenGestureShowsOneTabsServiceRows)
{
    mk::openScreen(QStringLiteral("frmSetting"), menu, {2, 0});
    mk::frmSetting* f = editor();
    ASSERT_NE(f, nullptr);
    // A hidden row is still part of the grid and can be found by its number. The ASSERT guards the
    // subtraction below, which would give a negative row for a number not found.
    const int service = f->grid().findSetNo(106);  // order 101
    ASSERT_GT(service, 0);
    EXPECT_TRUE(f->sstSetting->isRowHidden(service - 1));
    QPushButton* tab = f->optSetting[1];

    // Ctrl alone, or the left button, does nothing.
    release(tab, {5, 5}, Qt::RightButton, Qt::ControlModifier);
    // The earlier attempt used the right button but lacked Shift; this one has both modifiers but
    // the wrong button.
    release(tab, {5, 5}, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(port.shown.empty());

    port.answers.push_back(mk::vbYes);
    release(tab, {5, 5}, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_TRUE(port.shown.back().text.startsWith(QStringLiteral("サービスモードにしますか？")));
    EXPECT_EQ(port.shown.back().defaultButton, mk::vbNo);
    EXPECT_FALSE(f->sstSetting->isRowHidden(service - 1));
    EXPECT_FALSE(gfService);  // only this tab
}

TEST_F(SettingEditorTest, TheCardRoadRereadsTheValuesItBrings)
{
    // The replacement card screen just records who opened it and with what. The test then plays
    // the card's part itself: it changes the table behind the grid's back and calls msbBackForm.
    QVariantList cardArgs;
    QWidget* cardOpener = nullptr;
    mk::ScopedScreen card(QStringLiteral("frmCard"), [&](QWidget* opener, const QVariantList& a) {
        cardOpener = opener;
        cardArgs = a;
    });
    mk::frmSetting* f = openLine();
    ASSERT_NE(f, nullptr);
    f->chkAction->click();
    ASSERT_TRUE(f->cmdReadCard->isEnabled());
    f->cmdReadCard->click();
    EXPECT_EQ(cardArgs, QVariantList{18});
    ASSERT_EQ(cardOpener, f);

    // The card screen has written the card's line settings and returns.
    gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 2 WHERE fldSetNo IN (1, 2, 3)"));
    f->msbBackForm(QStringLiteral("frmCard"), 0);
    EXPECT_EQ(f->sstLine->model()->index(0, 2).data().toString(), QStringLiteral("ＶｏＩＰ"));
    // The transfer line's stored kind 2 appears here as 12, just as kind 1 gives 11 in the menu
    // test.
    EXPECT_EQ(glTransLine, 12);
    EXPECT_TRUE(f->isEnabled());
}

TEST_F(SettingEditorTest, AFlowChartBoxOpensOnItsSetting)
{
    struct Case {
        int setNo;
        int expectSetNo;  // a number the tab does not list leaves its first row
        int frame;
        const char* caption;
    };
    // The third number picks the input frame: 0 is the ten-key, 1 the choices and 2 the repeat
    // count. Number 99 is not on this tab, so the editor stays on the first row, 101.
    for (const Case c : {Case{105, 105, 0, "入力待ち時間"}, Case{104, 104, 1, "選択番号の受付"}, Case{99, 101, 2, "着信ベル回数"}}) {
        SCOPED_TRACE(c.setNo);
        mk::openScreen(QStringLiteral("frmSetting"), menu, {2, c.setNo});
        mk::frmSetting* f = editor();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->caption(), QStringLiteral("選択転送設定"));
        EXPECT_EQ(f->current().SetNo, c.expectSetNo);
        EXPECT_EQ(f->lblRow->text().toInt(), f->grid().findSetNo(c.expectSetNo));
        EXPECT_TRUE(f->fraSet[static_cast<size_t>(c.frame)]->isVisibleTo(f));
        EXPECT_EQ(f->fraSet[static_cast<size_t>(c.frame)]->title(), QString::fromUtf8(c.caption));
        EXPECT_FALSE(f->changeMarked());
        f->cmdBack->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SettingEditorTest, LoadingARowKeepsAValueTheDisplayRoundsAndClampsOneOutOfRange)
{
    {
        sql::Database db;
        db.open(gsAppPath + QStringLiteral("MKENL-PC.dat"));
        db.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 5500 WHERE fldSetNo = 142"));  // shown as ５秒
    }
    mk::openScreen(QStringLiteral("frmSetting"), menu, {4, 0});
    mk::frmSetting* f = editor();
    ASSERT_NE(f, nullptr);
    const int beeps = port.beeps;
    chooseRow(f, f->grid().findSetNo(142));
    // The value is in thousandths of a second: 5500 shows as 5, but the grid must keep 5500.
    // Writing the rounded display back would turn it into 5000 just by selecting the row.
    EXPECT_EQ(f->txtTenKey->text(), QStringLiteral("5"));
    EXPECT_EQ(f->grid().row(f->grid().findSetNo(142)).value, 5500);
    EXPECT_EQ(port.beeps, beeps);
    EXPECT_FALSE(f->changeMarked());

    // Beyond the limits: clamped with a beep, but still no change mark.
    f->cmdBack->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    {
        sql::Database db;
        db.open(gsAppPath + QStringLiteral("MKENL-PC.dat"));
        db.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 25000 WHERE fldSetNo = 142"));
    }
    mk::openScreen(QStringLiteral("frmSetting"), menu, {4, 0});
    f = editor();
    chooseRow(f, f->grid().findSetNo(142));
    EXPECT_EQ(f->txtTenKey->text(), QStringLiteral("20"));
    // 25000 is 25 seconds, over the limit of 20, so here the grid does change, to 20000. The beep
    // count still starts from before the first load, so exactly one beep belongs to this one.
    EXPECT_EQ(f->grid().row(f->grid().findSetNo(142)).value, 20000);
    EXPECT_EQ(port.beeps, beeps + 1);
    EXPECT_FALSE(f->changeMarked());
}

// Whether `w` draws its focus now: its picture with the focus and without
// differ.
bool showsFocus(QWidget* w)
{
    // Needs a widget that has the focus now. It is drawn with and without it, and the focus is
    // given back so the caller's next keys reach the same widget.
    const QImage focused = w->grab().toImage();
    w->clearFocus();
    const QImage plain = w->grab().toImage();
    w->setFocus(Qt::OtherFocusReason);
    return focused != plain;
}

// The arrows move through the list; they never change a value and never ask
// to reset a line, whichever road opened the editor; what has the focus shows it.
TEST_F(SettingEditorTest, ArrowsMoveThroughTheListAndChangeNoValue)
{
    // focusWidget() and typed keys depend on an active window, so the test waits until the frame
    // really is the active one.
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(mk::test::waitFor([&] { return QApplication::activeWindow() == frame.get(); }));
    for (const bool welcomeRoad : {false, true}) {
        SCOPED_TRACE(welcomeRoad ? "welcome" : "menu");
        // Qt sets this attribute on a window when the focus moves by Tab, and a style may draw the
        // focus only then. Clearing it keeps the first round's Tab keys from helping the second.
        frame->setAttribute(Qt::WA_KeyboardFocusChange, false);
        port.shown.clear();
        std::unique_ptr<QDialog> welcome;
        mk::frmSetting* f = nullptr;
        if (welcomeRoad) {
            welcome = std::make_unique<QDialog>(frame.get());
            welcome->setObjectName(QStringLiteral("frmWelcome"));
            menu->frameWindow()->hide();
            mk::openScreen(QStringLiteral("frmSetting"), welcome.get(), {1, 0});
            welcome.reset();
            f = editor();
        } else {
            f = openLine();
        }
        ASSERT_NE(f, nullptr);
        QApplication::setActiveWindow(frame.get());
        QWidget* first = QApplication::focusWidget();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(f->isAncestorOf(first));
        EXPECT_TRUE(showsFocus(first)) << first->objectName().toStdString();
        // Every grid row is recorded, hidden ones included, so a change outside the visible list
        // would be caught too.
        std::vector<std::int32_t> values;
        for (int r = 1; r <= f->grid().rowCount(); ++r)
            values.push_back(f->grid().row(r).value);
        const QModelIndex start = f->sstLine->currentIndex();
        // Five steps down and one up, a net of four down, so the current cell cannot end where it
        // began just because the moves cancel out.
        for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down, Qt::Key_Down})
            mk::test::key(frame.get(), k);
        EXPECT_NE(f->sstLine->currentIndex(), start) << "the arrows moved through the list";
        EXPECT_TRUE(port.shown.empty()) << "no question";
        std::vector<std::int32_t> after;
        for (int r = 1; r <= f->grid().rowCount(); ++r)
            after.push_back(f->grid().row(r).value);
        EXPECT_EQ(after, values);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(focus == f->sstLine || f->sstLine->isAncestorOf(focus)) << focus->objectName().toStdString();
        // Tab goes on to the input, as the help says.
        const auto inInput = [f] {
            QWidget* w = QApplication::focusWidget();
            return std::any_of(f->fraSet.begin(), f->fraSet.end(), [w](QWidget* fra) { return w && fra->isAncestorOf(w); });
        };
        // Stops at the first widget inside an input frame and gives up after four Tabs, so a focus
        // chain that never gets there fails the check instead of looping.
        for (int i = 0; i < 4 && !inInput(); ++i)
            mk::test::key(frame.get(), Qt::Key_Tab);
        EXPECT_TRUE(inInput()) << QApplication::focusWidget()->objectName().toStdString();
        // assign replaces anything left over from earlier, so both roads leave the editor with the
        // same two replies waiting.
        port.answers.assign({mk::vbNo, mk::vbNo});
        f->cmdBack->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        menu->frameWindow()->show();
    }
}

// A digit typed on the ten-key moves the focus to its key, which shows it at once.
TEST_F(SettingEditorTest, TheTenKeyDigitTypedShowsItsFocus)
{
    mk::openScreen(QStringLiteral("frmSetting"), menu, {4, 0});
    mk::frmSetting* f = editor();
    ASSERT_NE(f, nullptr);
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(mk::test::waitFor([&] { return QApplication::activeWindow() == frame.get(); }));
    chooseRow(f, f->grid().findSetNo(142));
    // The focus starts on key 0 by way of the mouse and the attribute is cleared, so only the
    // typed digit can bring the focus, and its visible mark, to key 5.
    f->cmdTenKey[0]->setFocus(Qt::MouseFocusReason);
    frame->setAttribute(Qt::WA_KeyboardFocusChange, false);
    mk::test::key(frame.get(), Qt::Key_5);
    ASSERT_EQ(QApplication::focusWidget(), f->cmdTenKey[5]);
    EXPECT_EQ(f->txtTenKey->text(), QStringLiteral("5"));
    EXPECT_TRUE(showsFocus(f->cmdTenKey[5]));
}

// The tabs and the repeat-count keys stand for options: Enter on one chooses
// nothing.
TEST_F(SettingEditorTest, EnterOnAnOptionButtonChoosesNothing)
{
    gfService = true;
    mk::openScreen(QStringLiteral("frmSetting"), menu, {0, 0});
    mk::frmSetting* f = editor();
    ASSERT_NE(f, nullptr);
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(mk::test::waitFor([&] { return QApplication::activeWindow() == frame.get(); }));
    ASSERT_TRUE(f->optSetting[0]->isChecked());
    f->optSetting[1]->setFocus(Qt::TabFocusReason);
    mk::test::key(frame.get(), Qt::Key_Return);
    EXPECT_TRUE(f->optSetting[0]->isChecked()) << "Enter switched the tab";
    EXPECT_FALSE(f->optSetting[1]->isChecked());

    f->cmdBack->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    mk::openScreen(QStringLiteral("frmSetting"), menu, {4, 0});
    f = editor();
    ASSERT_NE(f, nullptr);
    const int times = f->grid().findSetNo(141);
    chooseRow(f, times);
    ASSERT_TRUE(f->fraSet[2]->isVisibleTo(f));
    const std::int32_t before = f->grid().row(times).value;
    // Picks a key that differs from the stored count, 6 when it is 5 and otherwise 5, so that a
    // wrongly accepted Enter would show as a changed value.
    QPushButton* key = f->optTimes[before == 5 ? 6 : 5];
    key->setFocus(Qt::TabFocusReason);
    mk::test::key(frame.get(), Qt::Key_Return);
    EXPECT_FALSE(key->isChecked());
    EXPECT_EQ(f->grid().row(times).value, before);
}

TEST_F(SettingEditorTest, KeysOnTheTenKeyAndTheRepeatCount)
{
    mk::openScreen(QStringLiteral("frmSetting"), menu, {4, 0});
    mk::frmSetting* f = editor();
    ASSERT_NE(f, nullptr);
    // Sends the key to the named widget directly, so these checks need neither an active window
    // nor the focus.
    auto press = [](QWidget* w, Qt::Key key, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &up);
    };
    // 繰り返し間隔: 1-20 s, shown 3.
    const int row = f->grid().findSetNo(142);
    chooseRow(f, row);
    EXPECT_EQ(f->txtTenKey->text(), QStringLiteral("3"));
    press(f->cmdTenKey[0], Qt::Key_1, QStringLiteral("1"));
    press(f->cmdTenKey[1], Qt::Key_2, QStringLiteral("2"));
    EXPECT_EQ(f->txtTenKey->text(), QStringLiteral("12"));
    // Seconds on the display, thousandths in the grid: 12 is stored as 12000. Delete then takes
    // off the last digit, leaving 1 and 1000.
    EXPECT_EQ(f->grid().row(row).value, 12000);
    press(f->cmdTenKey[2], Qt::Key_A, QStringLiteral("a"));  // dropped
    EXPECT_EQ(f->txtTenKey->text(), QStringLiteral("12"));
    press(f->cmdTenKey[2], Qt::Key_Delete, QString());
    EXPECT_EQ(f->txtTenKey->text(), QStringLiteral("1"));
    EXPECT_EQ(f->txtTenKey->selectedText(), QStringLiteral("1"));
    EXPECT_EQ(f->grid().row(row).value, 1000);

    // メッセージの繰り返し回数: 0-9; 着信ベル回数: 1-9, so its "0" is hidden and ignored.
    const int times = f->grid().findSetNo(141);
    chooseRow(f, times);
    ASSERT_TRUE(f->fraSet[2]->isVisibleTo(f));
    EXPECT_FALSE(f->optTimes[0]->isVisibleTo(f));
    press(f->optTimes[2], Qt::Key_0, QStringLiteral("0"));
    EXPECT_EQ(f->grid().row(times).value, 2);
    press(f->optTimes[2], Qt::Key_7, QStringLiteral("7"));
    EXPECT_EQ(f->grid().row(times).value, 7);
    EXPECT_TRUE(f->optTimes[7]->isChecked());
}

TEST_F(SettingEditorTest, PrintAndHelpFollowTheSelectedTab)
{
    std::vector<std::pair<int, int>> printed;
    // Both hooks are global and the opener captures a local vector by reference, so they are
    // cleared before the test returns.
    mk::setPrinterProbe([] { return true; });
    mk::setPrintDialogOpener([&](int16_t mode, int no) { printed.emplace_back(mode, no); });
    gfService = true;
    mk::openScreen(QStringLiteral("frmSetting"), menu, {0, 0});
    mk::frmSetting* f = editor();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->caption(), QStringLiteral("設定"));
    EXPECT_TRUE(f->optSetting[0]->isChecked());
    EXPECT_FALSE(f->optSetting[3]->isEnabled());
    f->cmdPrint->click();  // the line tab lists its service rows in service mode
    f->optSetting[2]->click();
    f->cmdPrint->click();  // 応答専用 follows debug mode
    // Each pair is the mode and the number passed to the print dialog. The line tab gives 1 in
    // service mode; the other tab gives 0, because debug mode is off.
    EXPECT_EQ(printed, (std::vector<std::pair<int, int>>{{3, 1}, {6, 0}}));
    mk::setPrintDialogOpener(nullptr);
    mk::setPrinterProbe(nullptr);
}

TEST_F(SettingEditorTest, TheLineTabsLastRowShowsItsNameBesideItsValuesInEveryMode)
{
    const struct {
        bool debug, service;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.debug ? "debug " : "") + (c.service ? "service" : ""));
        gfDebug = c.debug;
        gfService = c.service;
        mk::frmSetting* f = openLine();
        ASSERT_NE(f, nullptr);
        // Makes sure the lookup returned the newly opened editor and not the previous round's,
        // still on its way out.
        ASSERT_FALSE(f->isUnloading());
        // Keeps the last row that is not hidden, which differs from the model's last row when the
        // mode hides rows at the end.
        int last = -1;
        for (int r = 0; r < f->sstLine->model()->rowCount(); ++r)
            last = f->sstLine->isRowHidden(r) ? last : r;
        ASSERT_GE(last, 0);
        // Down to the matrix's end, paging with its scroll bar.
        QScrollBar* bar = f->sstLine->verticalScrollBar();
        // Clicks the bar's page area, one bar width plus 4 pixels above its lower end, to clear an
        // arrow button about as tall as the bar is wide. With a bar 16 wide and 200 high that is y
        // = 180. A hidden bar skips the loop.
        for (int i = 0; i < 10 && bar->isVisible() && bar->value() < bar->maximum(); ++i)
            mk::test::click(bar, Qt::LeftButton, {}, {bar->width() / 2, bar->height() - bar->width() - 4});
        EXPECT_EQ(bar->value(), bar->maximum());
        const QModelIndex values = f->sstLine->model()->index(last, 0);
        // Matrix row `last` starts at grid row 3 * last counted from 0, or 3 * last + 1 counted
        // from 1: for 4, that is model row 12 and grid row 13.
        const QModelIndex name = f->sstSetting->model()->index(3 * last, 1);
        EXPECT_EQ(name.data().toString(), f->grid().row(3 * last + 1).kind);
        EXPECT_TRUE(f->sstLine->viewport()->rect().contains(f->sstLine->visualRect(values)));
        EXPECT_TRUE(f->sstSetting->viewport()->rect().contains(f->sstSetting->visualRect(name)))
            << "the name's cell lies under the grid's own scroll bar";
        // Equal tops mean that the two views have scrolled together, so the name stands beside its
        // own values.
        EXPECT_EQ(f->sstSetting->visualRect(name).top(), f->sstLine->visualRect(values).top());
        f->cmdBack->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
