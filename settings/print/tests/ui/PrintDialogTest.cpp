// The print dialog and the preview, offscreen, printing to PDF files
// through two stand-in printers.
#include "store/tests/NewSetFixture.h"
#include "print/tests/PdfText.h"
#include "common/testing/TestApp.h"
#include "print/ui/frmPrintPreview.h"
#include "print/ui/frmPrinter.h"

#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "print/PageSinks.h"
#include "store/testing/ScriptedUiPort.h"
#include "store/SettingState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace mk;
using namespace mk::print;

namespace {

// Two printers whose documents are PDF files in one folder.
class PdfPrinters : public PrinterCatalog {
public:
    explicit PdfPrinters(QString dir) : m_dir(std::move(dir)) {}
    // Public so that a test can change the printers between two dialogs; names(), port() and
    // sinkFor() all read it at the time of the call.
    QStringList list{QStringLiteral("PDF-A"), QStringLiteral("PDF-B")};
    QStringList names() const override { return list; }
    // The port text carries the printer's index in the list: PDF-B at index 1 gives "file:1", and
    // a name not in the list gives "file:-1".
    QString port(const QString& printer) const override { return QStringLiteral("file:%1").arg(list.indexOf(printer)); }
    // Fixed, not taken from the list, so a test that replaces the list has to keep PDF-A in it if
    // the current printer is to be found there.
    QString currentName() const override { return QStringLiteral("PDF-A"); }
    // Each sink gets its own file name prefix, and the sink adds the document number: the first
    // sink made, for PDF-B, writes its first document to "PDF-B-1-1.pdf". A name not in the list
    // throws before the counter moves.
    std::unique_ptr<PageSink> sinkFor(const QString& printer, const QPrinter*) override
    {
        if (!list.contains(printer))
            throw PrinterFailure(484, QStringLiteral("no printer named ") + printer);
        // The counter runs across both printers and grows with each sink, so a later run does not
        // write over the files of an earlier one.
        const QString base = m_dir + QStringLiteral("/%1-%2").arg(printer).arg(++m_runs);
        // The prefix is captured by value because the sink calls this function after sinkFor() has
        // returned and its local is gone.
        return std::make_unique<PdfSink>([base](int n) { return base + QStringLiteral("-%1.pdf").arg(n); });
    }

private:
    QString m_dir;
    int m_runs = 0;
};

// The scripted port, with a hook where the run lets window events run.
class HookedUi : public ScriptedUiPort {
public:
    // Empty unless a test sets it. The hooks capture locals of the test by reference, so they must
    // be replaced before a run that outlives those locals.
    std::function<void()> onPump;
    void processEvents() override
    {
        // The scripted port does its own part first; what the hook presses or checks therefore
        // comes after it.
        ScriptedUiPort::processEvents();
        if (onPump)
            onPump();
    }
};

// Each test works on a new set in tmp and prints into out. Globals and the state the dialog keeps
// between openings are process-wide, so they are reset around the tests to keep one test from
// changing the next.
class PrintDialogTest : public ::testing::Test {
protected:
    // Two folders, so that documents() lists what was printed and not the files of the set.
    QTemporaryDir tmp, out;
    HookedUi ui;
    // Dialogs get a plain pointer to this catalog. They are locals of the test body and so are
    // gone before the fixture releases it.
    std::unique_ptr<PdfPrinters> printers;

    static void SetUpTestSuite() { mk::test::ensureApp(); }
    void SetUp() override
    {
        gsbResetGlobals();
        // Typed margins outlive a dialog; without this reset a test could start with the margins
        // of the one before.
        frmPrinter::resetKeptState();
        // Throwing in place of ending the process lets a test expect the program's end with
        // EXPECT_THROW.
        setTerminator([] { throw ProgramTerminated(); });
        mk::test::openNewSetIn(tmp.path());
        // A fatal assertion in a helper leaves only the helper, so its failure has to be asked for
        // here to stop the set-up as well.
        if (HasFatalFailure())
            return;
        printers = std::make_unique<PdfPrinters>(out.path());
    }
    void TearDown() override
    {
        // Closed here while tmp still exists: the fixture's members, and with them the folder, are
        // destroyed only after TearDown().
        gdbData.close();
        setTerminator(nullptr);
        gsbResetGlobals();
    }
    // Prepares the dialog but does not show it. Tests that send input through the window must call
    // show() and wait for exposure themselves; the others work on the hidden widgets. If prepare()
    // throws, the unique_ptr frees the dialog.
    std::unique_ptr<frmPrinter> open(std::int16_t mode, int no = 0)
    {
        auto dlg = std::make_unique<frmPrinter>(printers.get());
        dlg->prepare(mode, no);
        return dlg;
    }
    // Bare file names without the folder; callers that open one put it through out.filePath().
    QStringList documents() const { return QDir(out.path()).entryList(QDir::Files); }
    // Delivers the key press straight to the widget and returns once it is handled, so neither
    // focus nor a shown window is needed.
    static void sendText(QWidget* w, const QString& text, int key = 0)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
    }
    // One event per character, so the entry's checks run after each digit as they do for a person
    // typing.
    static void typeInto(QWidget* w, const QString& text)
    {
        // A digit also gets its key code, '4' giving Qt::Key_4; other characters carry only their
        // text, with key 0.
        for (QChar c : text)
            sendText(w, QString(c), c.isDigit() ? Qt::Key_0 + c.digitValue() : 0);
    }
    static void backspace(QWidget* w) { sendText(w, QStringLiteral("\b"), Qt::Key_Backspace); }
    // Reads the option through a second, read-only connection, so the tests see what the dialog
    // stored in the master database and not a value it holds in memory.
    static QString option(const char* item)
    {
        sql::Database db;
        db.open(gsAppPath + kMasterDbName, sql::Database::Mode::ReadOnly);
        sql::Statement st = db.prepare(QStringLiteral("SELECT fldOptionValue FROM tblOption WHERE fldOptionItem = ?1"));
        st.bind(1, QString::fromUtf8(item));
        // The marker keeps a missing row apart from a row with an empty value.
        return st.step() ? st.columnText(0) : QStringLiteral("<none>");
    }
    // Writes a screenshot when MK_SHOT_DIR names a folder (for looking at).
    static void shot(QWidget* w, const char* name)
    {
        const QString dir = qEnvironmentVariable("MK_SHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(dir + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
    }
};

} // namespace

TEST_F(PrintDialogTest, CaptionAndTargetTextsPerMode)
{
    // The flag "enabled" is for the first of the two choices and "range" for the year lists. The
    // last three modes share the same pair of texts and have the first choice disabled.
    struct Case {
        std::int16_t mode;
        int no;
        const char* caption;
        const char* first;
        const char* second;
        bool enabled, range;
        const char* orientation;
    } cases[] = {
        {3, 0, "印刷 - 回線設定", "回線設定のみ", "すべての設定", true, false, "縦方向"},
        {12, 3, "印刷 - 選択転送", "登録パターンＡ３のみ", "すべての選択転送", true, false, "縦方向"},
        {13, 123, "印刷 - ツリー転送", "ツリー転送　２→３のみ", "すべてのツリー転送", true, false, "縦方向"},
        {23, 2, "印刷 - 曜日スケジュール", "月曜日スケジュールのみ", "すべての曜日スケジュール", true, false, "縦方向"},
        {26, 7, "印刷 - メッセージ", "呼出案内のみ", "すべてのメッセージ", true, false, "横方向"},
        {19, 0, "印刷 - 年間スケジュール", "日曜日スケジュールのみ", "曜日スケジュール", false, true, "横方向"},
        {18, 0, "印刷 - 特定日スケジュール登録", "日曜日スケジュールのみ", "曜日スケジュール", false, true, "縦方向"},
        {1, 0, "印刷 - すべての登録", "日曜日スケジュールのみ", "曜日スケジュール", false, false, "縦方向"},
    };
    // A new dialog for each case, so nothing set by one mode can show up in the next.
    for (const Case& c : cases) {
        auto dlg = open(c.mode, c.no);
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(dlg->optObject[0]->text(), QString::fromUtf8(c.first));
        EXPECT_EQ(dlg->optObject[1]->text(), QString::fromUtf8(c.second));
        EXPECT_EQ(dlg->optObject[0]->isEnabled(), c.enabled);
        // Holds for the disabled choice too: it stays checked although it cannot be pressed.
        EXPECT_TRUE(dlg->optObject[0]->isChecked());
        EXPECT_EQ(dlg->cboYear[0]->isEnabled(), c.range);
        EXPECT_EQ(dlg->lblOrientation->text(), QString::fromUtf8(c.orientation));
        if (c.mode == 3)
            shot(dlg.get(), "frmPrinter-mode3");
        if (c.mode == 19)
            shot(dlg.get(), "frmPrinter-mode19");
    }
    // Set only after the loop, since it puts a number before the caption and the table expects
    // captions without one.
    gfShowNumber = true;
    EXPECT_EQ(open(21)->windowTitle(), QStringLiteral("17.印刷 - 転送先"));
    // These two modes are not accepted: opening the dialog ends the program, which arrives here as
    // the exception set in SetUp().
    EXPECT_THROW(open(2), ProgramTerminated);
    EXPECT_THROW(open(29), ProgramTerminated);
}

TEST_F(PrintDialogTest, OptionsAreCreatedWithDefaultsAndTypedMarginsLastTheRun)
{
    {
        // Starts from a set without print and paper options, except for a paper size that is no
        // number. The block closes this connection before the dialog opens the same options.
        sql::Database db;
        db.open(gsAppPath + kMasterDbName);
        db.exec(QStringLiteral("DELETE FROM tblOption WHERE fldOptionItem LIKE '印刷%' OR fldOptionItem LIKE '用紙%'"));
        db.exec(QStringLiteral("INSERT INTO tblOption VALUES ('用紙サイズ', 'abc')"));
    }
    // Opening alone is enough to create the missing rows; the checks below read them back before
    // anything is typed or printed.
    auto dlg = open(3);
    EXPECT_EQ(option("印刷の左余白"), QStringLiteral("25"));
    EXPECT_EQ(option("印刷の罫線幅"), QStringLiteral("4"));
    EXPECT_EQ(option("用紙高さ"), QStringLiteral("297"));
    EXPECT_EQ(option("用紙サイズ"), QStringLiteral("9"));   // no number: the default, written back
    // Index 0 is the left margin, 25 like its stored option; the last of the five texts is the
    // line width.
    const QStringList shown{dlg->txtMargin[0]->text(), dlg->txtMargin[1]->text(), dlg->txtMargin[2]->text(),
                            dlg->txtMargin[3]->text(), dlg->txtWidthLine->text()};
    EXPECT_EQ(shown, (QStringList{"25", "15", "15", "15", "4"}));
    EXPECT_EQ(dlg->lblPaperSize->text(), QStringLiteral("Ａ４（210×297mm）"));

    // A margin typed in the dialog stays in force until the program ends.
    dlg->txtMargin[0]->setText(QStringLiteral("20"));
    // Leaving through this button does not drop the typed margin: the next dialog shows 20 again.
    dlg->cmdBack->click();
    EXPECT_TRUE(dlg->isUnloaded());
    EXPECT_EQ(open(3)->txtMargin[0]->text(), QStringLiteral("20"));
    // The typed value lives only in the kept state. The stored option is still 25, which is why
    // the reset below brings 25 back.
    EXPECT_EQ(option("印刷の左余白"), QStringLiteral("25"));
    frmPrinter::resetKeptState();   // a new program run
    EXPECT_EQ(open(3)->txtMargin[0]->text(), QStringLiteral("25"));
}

TEST_F(PrintDialogTest, EntriesTakeDigitsAndAreClampedWithABeep)
{
    auto dlg = open(3);
    QLineEdit* left = dlg->txtMargin[0];
    // With everything selected, the first key replaces the old text where it would otherwise be
    // added to it.
    left->selectAll();
    typeInto(left, QStringLiteral("45"));
    // The 4 is accepted as it stands; the 5 makes 45, above the maximum of 30, so the entry
    // becomes 30 with the one beep counted next.
    EXPECT_EQ(left->text(), QStringLiteral("30"));
    EXPECT_EQ(ui.beeps, 1);

    left->selectAll();
    backspace(left);
    EXPECT_EQ(left->text(), QStringLiteral("1"));   // empty becomes the minimum at once
    EXPECT_EQ(ui.beeps, 2);

    dlg->txtWidthLine->selectAll();
    typeInto(dlg->txtWidthLine, QStringLiteral("9"));
    // The line width has its own limit: 9 is cut to 5.
    EXPECT_EQ(dlg->txtWidthLine->text(), QStringLiteral("5"));

    QLineEdit* top = dlg->txtMargin[1];
    top->selectAll();
    sendText(top, QStringLiteral("２"));   // full width becomes the ASCII digit
    sendText(top, QStringLiteral("a"));    // anything else is dropped
    EXPECT_EQ(top->text(), QStringLiteral("2"));
}

TEST_F(PrintDialogTest, YearListsDragEachOther)
{
    auto dlg = open(18);
    QComboBox* from = dlg->cboYear[0];
    QComboBox* to = dlg->cboYear[1];
    EXPECT_TRUE(from->itemText(0).endsWith(QStringLiteral("年")));
    // Setting the index from code does not emit activated(), which Qt keeps for a choice by the
    // user, so the test emits it by hand.
    from->setCurrentIndex(3);
    emit from->activated(3);
    // Choosing a year also selects the second mode button, so the user need not press it first.
    EXPECT_TRUE(dlg->optMode[1]->isChecked());
    // The start year may not pass the end year: a start at index 3 takes the end to 3, and an end
    // moved back to 1 then takes the start to 1.
    EXPECT_EQ(to->currentIndex(), 3);
    to->setCurrentIndex(1);
    emit to->activated(1);
    EXPECT_EQ(from->currentIndex(), 1);
}

TEST_F(PrintDialogTest, PrintingEndsWithItsBoxAndRemembersThePrinter)
{
    auto dlg = open(3);
    EXPECT_EQ(dlg->cboPrinter->currentText(), QStringLiteral("PDF-A"));
    dlg->cboPrinter->setCurrentIndex(1);
    EXPECT_EQ(dlg->lblPrinterInfo->text(), QStringLiteral("file:1"));
    dlg->cmdPrint->click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("印刷が終了しました。"));
    EXPECT_TRUE(dlg->isUnloaded());
    // The name shows both that the second printer was used and that this was its catalog's first
    // sink and first document.
    ASSERT_EQ(documents(), QStringList{QStringLiteral("PDF-B-1-1.pdf")});
    EXPECT_TRUE(mk::test::pdfText(out.filePath(documents()[0])).contains(QStringLiteral("回線設定")));

    // The choice survives the dialog in its kept state, so a newly built dialog starts on PDF-B
    // and not on the catalog's current printer.
    EXPECT_EQ(open(3)->cboPrinter->currentText(), QStringLiteral("PDF-B"));
    // Remembered by name: a printer added before it does not change the choice.
    printers->list = {QStringLiteral("PDF-0"), QStringLiteral("PDF-A"), QStringLiteral("PDF-B")};
    EXPECT_EQ(open(3)->cboPrinter->currentText(), QStringLiteral("PDF-B"));
    // Gone from the list: the program's current printer.
    printers->list = {QStringLiteral("PDF-A")};
    EXPECT_EQ(open(3)->cboPrinter->currentText(), QStringLiteral("PDF-A"));
}

TEST_F(PrintDialogTest, CancelDuringARunLeavesNoDocumentAndClosesTheDialog)
{
    auto dlg = open(26, 0);   // every message: nine pages
    // With number 0 no single message is named; the second choice asks for all of them.
    dlg->optObject[1]->setChecked(true);
    int pumps = 0;
    // The disabled print button marks a run in progress, so pumps outside a run are not counted.
    // Comparing with exactly 3 presses the cancel button once, when some pages have already been
    // drawn.
    ui.onPump = [&] {
        // 中止 pressed during the run: the dialog stays until the
        // run stops at its next page.
        if (!dlg->cmdPrint->isEnabled() && ++pumps == 3) {
            // The press only asks for the end: the run is still on the stack below this hook, so
            // the dialog must not be unloaded yet.
            dlg->cmdBack->click();
            EXPECT_FALSE(dlg->isUnloaded());
            EXPECT_TRUE(dlg->lblPrint->text().endsWith(QStringLiteral("/  9 ﾍﾟｰｼﾞを印刷中です。")));
        }
    };
    dlg->cmdPrint->click();
    EXPECT_TRUE(dlg->isUnloaded());
    // The document was still open when the run stopped, so no file of it may remain, not even one
    // with the finished pages.
    EXPECT_TRUE(documents().isEmpty());
    EXPECT_TRUE(ui.shown.empty());   // no message

    // The batch: the lists already ended have gone to the printer.
    gfAnsTrans = true;
    auto batch = open(1);
    pumps = 0;
    // Replaces the first hook, which watches the other dialog, and counts from zero again for this
    // run.
    ui.onPump = [&] {
        if (!batch->cmdPrint->isEnabled() && ++pumps == 3)
            batch->cmdBack->click();
    };
    batch->cmdPrint->click();
    EXPECT_TRUE(batch->isUnloaded());
    // By the third pump at least one list has ended. Cancelling drops the open document but not
    // those finished before it.
    EXPECT_FALSE(documents().isEmpty());
}

// A press on a button of the shown dialog, delivered through its window.
static void press(QWidget* dlg, QWidget* button)
{
    // The position is turned into window coordinates, and the click goes through the window as a
    // real one would. The dialog must have been shown, since it has no window handle before that.
    QTest::mouseClick(dlg->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(dlg, button->rect().center()));
}

TEST_F(PrintDialogTest, CancelCountsFromThePressOfPrint)
{
    // 中止 pressed during a preview is never taken up there; the next
    // printout still comes out whole.
    {
        auto dlg = open(3);
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        // Leaves a cancel request behind while no run is active. The printout below must still
        // finish, so starting a run has to drop old requests.
        frmPrinter::engine().psbCancelPrint();
        press(dlg.get(), dlg->cmdPrint);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, QStringLiteral("印刷が終了しました。"));
        EXPECT_EQ(documents().size(), 1);
    }
    // 中止 waiting in the queue right behind 印刷: the run takes it up at its
    // first page and nothing is printed.
    ui.shown.clear();
    auto dlg = open(3);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    bool pressed = false;
    // The flag limits this to one press, made at the first pump after the run has disabled the
    // print button.
    ui.onPump = [&] {
        if (!pressed && !dlg->cmdPrint->isEnabled()) {
            pressed = true;
            press(dlg.get(), dlg->cmdBack);
        }
    };
    press(dlg.get(), dlg->cmdPrint);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(dlg->isUnloaded());
    EXPECT_TRUE(ui.shown.empty());   // no "印刷が終了しました。"
    // Still the one document of the first half: the cancelled run added none.
    EXPECT_EQ(documents().size(), 1);
}

TEST_F(PrintDialogTest, DebugCodeTypedOnTheCancelButtonShowsThePreview)
{
    auto dlg = open(3);
    // The dialog is not shown in this test, so isVisible() would be false for every button;
    // isVisibleTo() tells whether the button would appear with the dialog.
    EXPECT_FALSE(dlg->cmdPreview->isVisibleTo(dlg.get()));
    const QString code = QStringLiteral("TBJLWFP-Qniuy");
    sendText(dlg->cmdBack, QStringLiteral("x"));
    for (QChar c : code)
        sendText(dlg->cmdBack, QString(c));
    EXPECT_TRUE(ui.shown.empty());   // a wrong start is only cleared once too long

    // After this key the same code is accepted from its first character, so the wrong start no
    // longer counts.
    backspace(dlg->cmdBack);
    // The answer must be waiting before the code is typed, because the question comes up while its
    // last key is being handled.
    ui.answers = {vbYes};
    for (QChar c : code)
        sendText(dlg->cmdBack, QString(c));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("デバッグモードにしますか？")));
    EXPECT_TRUE(dlg->cmdPreview->isVisibleTo(dlg.get()));
    EXPECT_TRUE(dlg->cmdProperty->isVisibleTo(dlg.get()));
    EXPECT_FALSE(dlg->cmdSave->isVisibleTo(dlg.get()));
    EXPECT_FALSE(gfDebug);   // the program's mode is not changed
}

TEST_F(PrintDialogTest, PreviewChangesPagesThroughTheRun)
{
    // Set before the dialog is opened, so that it is built with the preview button and the service
    // items.
    gfDebug = gfService = true;
    auto dlg = open(4, 1);   // every setting with the service items: two pages
    dlg->optObject[1]->setChecked(true);
    dlg->show();
    shot(dlg.get(), "frmPrinter-debug");
    std::vector<QString> seen;
    // The click on the preview button returns only after the preview is closed. The timer is
    // therefore set beforehand and fires in the event loop that runs while the preview is open.
    QTimer::singleShot(0, [&] {
        frmPrintPreview* p = dlg->preview();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->lblPageCount->text(), QStringLiteral("2"));
        EXPECT_TRUE(p->cmdPageNext->isEnabled());
        EXPECT_FALSE(p->cmdPageBack->isEnabled());
        // A4 portrait: no horizontal scrolling, 0-7825 vertically.
        EXPECT_FALSE(p->hsbPage->isEnabled());
        EXPECT_EQ(p->vsbPage->maximum(), 7825);
        // A step is a tenth of the range, rounded down: 7825 gives 782.
        EXPECT_EQ(p->vsbPage->singleStep(), 782);
        shot(p, "frmPrintPreview-1");
        p->cmdPageNext->click();
        EXPECT_EQ(p->lblPageNo->text(), QStringLiteral("2"));
        EXPECT_FALSE(p->cmdPageNext->isEnabled());
        EXPECT_TRUE(p->cmdPageBack->isEnabled());
        EXPECT_FALSE(p->hsbPage->isEnabled());
        shot(p, "frmPrintPreview-2");
        p->vsbPage->setValue(p->vsbPage->maximum());
        shot(p, "frmPrintPreview-2-bottom");
        const int beeps = ui.beeps;
        QMetaObject::invokeMethod(p->cmdPageNext, "click");   // refused at the end, with a beep
        // Qt ignores a click on a disabled button. Enabling it by hand lets the click reach the
        // page change, which itself refuses to go past page 2; the two clicks together give one
        // beep.
        p->cmdPageNext->setEnabled(true);
        p->cmdPageNext->click();
        EXPECT_EQ(ui.beeps, beeps + 1);
        seen.push_back(p->lblPageNo->text());
        // Closes the preview and so lets the click that opened it return.
        p->cmdBack->click();
    });
    dlg->cmdPreview->click();
    // Also proves that the timer's function ran to its end; a failed ASSERT inside it leaves only
    // the function and keeps this list empty.
    EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("2")});
    EXPECT_EQ(dlg->preview(), nullptr);
    EXPECT_FALSE(dlg->isUnloaded());       // the dialog stays for a print
    EXPECT_TRUE(dlg->cmdPrint->isEnabled());
    // The preview takes the run through its pages without asking a printer for a document.
    EXPECT_TRUE(documents().isEmpty());
}

TEST_F(PrintDialogTest, LandscapePreviewScrollsBothWays)
{
    gfDebug = true;
    auto dlg = open(26, 0);
    dlg->show();
    bool checked = false;
    QTimer::singleShot(0, [&] {
        frmPrintPreview* p = dlg->preview();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->lblPageCount->text(), QStringLiteral("9"));   // no section chosen: every message
        EXPECT_TRUE(p->hsbPage->isEnabled());
        // In landscape the page is wider than the view as well, so both bars have a range; the
        // steps are again a tenth, 4825 giving 482 and 2892 giving 289.
        EXPECT_EQ(p->hsbPage->maximum(), 4825);
        EXPECT_EQ(p->hsbPage->singleStep(), 482);
        EXPECT_EQ(p->vsbPage->maximum(), 2892);
        EXPECT_EQ(p->vsbPage->singleStep(), 289);
        EXPECT_TRUE(p->cmdPageNext->isEnabled());
        EXPECT_FALSE(p->cmdPageBack->isEnabled());
        shot(p, "frmPrintPreview-landscape");
        checked = true;
        p->cmdBack->click();
    });
    dlg->cmdPreview->click();
    // Without this flag the test would pass even if the function with all its checks had not run.
    EXPECT_TRUE(checked);
}

TEST_F(PrintDialogTest, TestPageButtonsPrintInTheirOrientation)
{
    gfDebug = true;
    auto dlg = open(3);
    EXPECT_TRUE(dlg->cmdTest[1]->isVisibleTo(dlg.get()));
    dlg->cmdTest[1]->click();
    EXPECT_TRUE(dlg->isUnloaded());
    ASSERT_EQ(documents().size(), 1);
    const QString pdf = out.filePath(documents()[0]);
    const QString t = mk::test::pdfText(pdf);
    EXPECT_TRUE(t.contains(QStringLiteral("DeviceName")));
    EXPECT_FALSE(t.contains(QStringLiteral("DriverName")));   // landscape: the device name only
    // Page size in points, 72 to the inch: A4 lying on its side is 297 mm or 842 points wide and
    // 210 mm or 595 points high. The pdfinfo tool has to be installed.
    EXPECT_TRUE(mk::test::runTool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("842 x 595")));
}

TEST_F(PrintDialogTest, HiddenToggleBetweenTheCalendarAndTheReducedOne)
{
    auto release = [](QWidget* w, Qt::KeyboardModifiers mods) {
        // A release names the button let go, while the set of buttons still held is empty.
        QMouseEvent ev(QEvent::MouseButtonRelease, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                       Qt::NoButton, mods);
        QApplication::sendEvent(w, &ev);
    };
    // The calendar text on the first choice belongs to this mode; without it mode 19 shows the
    // weekday text expected in the caption test.
    gfDebug = true;
    auto dlg = open(19);
    EXPECT_EQ(dlg->optObject[0]->text(), QStringLiteral("カレンダー形式"));
    release(dlg->optObject[0], Qt::ControlModifier);   // Ctrl alone does nothing
    EXPECT_EQ(dlg->printMode(), 19);
    release(dlg->optObject[0], Qt::ShiftModifier | Qt::ControlModifier);
    // The reduced calendar is the mode number plus 100, and the same release takes it back to 19.
    EXPECT_EQ(dlg->printMode(), 119);
    EXPECT_EQ(dlg->optObject[0]->text(), QStringLiteral("カレンダー形式（縮小）"));
    release(dlg->optObject[0], Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(dlg->printMode(), 19);
    EXPECT_EQ(dlg->optObject[0]->text(), QStringLiteral("カレンダー形式"));
}

// The window manager's close and Escape are 中止: they close the idle
// dialog and cancel a run, which then ends it. The buttons stay where they
// were when the run starts and shows its progress line.
TEST_F(PrintDialogTest, WindowCloseAndEscapeAreTheCancelButtonAndTheButtonsStayPut)
{
    for (const bool viaEscape : {false, true}) {
        SCOPED_TRACE(viaEscape ? "Escape" : "close box");
        auto dlg = open(3);
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        if (viaEscape)
            QTest::keyClick(dlg->windowHandle(), Qt::Key_Escape);
        else
            dlg->windowHandle()->close();
        // Lets events still queued by the key or the close be handled before the result is
        // checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(dlg->isUnloaded());
        EXPECT_TRUE(documents().isEmpty());
    }

    auto dlg = open(26, 0);   // every message: nine pages
    dlg->optObject[1]->setChecked(true);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    // Taken before the run, to be compared once the progress line is showing.
    const QSize size = dlg->size();
    const QPoint cancelAt = dlg->cmdBack->mapTo(dlg.get(), QPoint(0, 0));
    bool closed = false;
    ui.onPump = [&] {
        // Waits for a pump inside the run with the progress line on screen, and acts only once.
        if (closed || dlg->cmdPrint->isEnabled() || !dlg->lblPrint->isVisible())
            return;
        // Set before events are handled below, so a pump reached from there would return at once
        // and not close the window again.
        closed = true;
        QCoreApplication::processEvents();   // the progress line laid out
        EXPECT_EQ(dlg->size(), size);
        EXPECT_EQ(dlg->cmdBack->mapTo(dlg.get(), QPoint(0, 0)), cancelAt);
        dlg->windowHandle()->close();
        QCoreApplication::processEvents();
        EXPECT_FALSE(dlg->isUnloaded());   // until the run stops at its next page
    };
    press(dlg.get(), dlg->cmdPrint);
    // Shows that the hook got as far as closing the window; otherwise its size and position checks
    // could have been skipped unnoticed.
    EXPECT_TRUE(closed);
    EXPECT_TRUE(dlg->isUnloaded());
    EXPECT_TRUE(ui.shown.empty());   // no "印刷が終了しました。"
}
