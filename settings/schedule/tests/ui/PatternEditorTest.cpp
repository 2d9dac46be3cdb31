/*
 * Drives the day-pattern editor through its own controls and checks three results of each action:
 * what the widgets show, what lands in the database tables, and what is reported back to the
 * opener. The fixture prepares a settings database, opens the editor on a pattern number and
 * offers helpers that read widgets or synthesize key and mouse events. Patterns 1 to 7 are days of
 * the week, 8 is the holiday and 9 to 30 are specific days lettered from A. A test has to seed its
 * rows before calling open(), because the editor loads the pattern at that point.
 */
#include "schedule/ui/frmPattern.h"

#include "schedule/ChartEdit.h"
#include "schedule/DayStepStore.h"
#include "screens/HtmlHelp.h"
#include "store/tests/NewSetFixture.h"
#include "store/ui/PatternList.h"
#include "schedule/ui/ScheduleScreens.h"
#include "schedule/ui/TimeChart.h"
#include "store/ui/UcNumeric.h"

#include "schedule/tests/ui/FindChild.h"
#include "common/testing/TestApp.h"
#include "common/testing/WindowInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

using mk::daystep::ChangePoints;

// An opener that records what the editor hands back.
class Opener : public mk::FormBase {
public:
    Opener() : FormBase(QStringLiteral("frmPatternCopy")) { setWindowTitle(QStringLiteral("週間スケジュール")); }
    void msbBackForm(const QString& sFormName, int16_t iInfo) override
    {
        // The number is kept with the form name: tests read 1 after steps were saved and 0 after a
        // refused pattern number or a change of the holiday ticks alone.
        backs.push_back({sFormName, iInfo});
    }
    std::vector<std::pair<QString, int>> backs;
};

// Owns the editor through the raw pointer form, which stays null until open(). A test that opens
// several editors has to delete the previous one itself, since open() overwrites the pointer.
class PatternEditor : public mk::test::NewSetFixture {
protected:
    // Members are initialized in declaration order, so this one must stay above opener: the opener
    // is a window, and Qt needs the application object before any widget is constructed.
    bool appReady = (mk::test::ensureApp(), true);
    Opener opener;
    mk::frmPattern* form = nullptr;

    void SetUp() override
    {
        mk::test::ensureApp();
        NewSetFixture::SetUp();
        // Enables the kinds of answering mode that settings 202 to 206 control. With 202 at 0 the
        // editor refuses the matching entry, as ADisabledKindIsRefused shows.
        for (int no = 202; no <= 206; ++no)
            gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldSetNo = ?1"), no);
        gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = '0312345678' WHERE fldTelNo = 101"));
        // Gives group 1 something to play. In the last test its mode 17 stays unmarked, while mode
        // 20 of the empty group 4 is marked as invalid.
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = 11 WHERE fldGroupNo = 1"));
    }
    void TearDown() override
    {
        // Goes before the base fixture is torn down. Deleting null is harmless, which covers tests
        // that have already freed the editor and reset the pointer.
        delete form;
        NewSetFixture::TearDown();
    }

    void open(int pattern)
    {
        form = new mk::frmPattern;
        // The size stays the same, but Qt now regards the form as explicitly sized and does not
        // adjust it on the first show.
        form->resize(form->size());
        form->msbShowForm(&opener, pattern);
    }

    // The lookup goes by object name below form, so open() has to come first.
    template <typename T>
    T* child(const QString& name)
    {
        return mk::test::findNamed<T>(form, name);
    }
    // Index 0 is the start entry and 1 the end entry, here and for the minutes.
    UcNumeric* hour(int i) { return child<UcNumeric>(QStringLiteral("unmHour_%1").arg(i)); }
    UcNumeric* minute(int i) { return child<UcNumeric>(QStringLiteral("unmMinute_%1").arg(i)); }
    QTableWidget* steps() { return child<QTableWidget>(QStringLiteral("sstDayStep")); }
    // Takes minutes of the day: 480 becomes 8 and 0, while 1440 becomes 24 and 0, the end of the
    // day. The hour is set before its minute, and an end hour of 24 disables the minute entry.
    void setTimes(int s, int e)
    {
        hour(0)->setValue(s / 60);
        minute(0)->setValue(s % 60);
        hour(1)->setValue(e / 60);
        minute(1)->setValue(e % 60);
    }
    // Returns the four entries padded to two digits, so 480 to 1020 reads "08:00-17:00". It
    // searches the form directly because child() is not const and cannot be called from here.
    QString entries() const
    {
        auto* f = form;
        auto v = [f](const char* n) { return f->findChild<UcNumeric*>(QLatin1String(n))->Value(); };
        return QStringLiteral("%1:%2-%3:%4")
            .arg(v("unmHour_0"), 2, 10, QLatin1Char('0'))
            .arg(v("unmMinute_0"), 2, 10, QLatin1Char('0'))
            .arg(v("unmHour_1"), 2, 10, QLatin1Char('0'))
            .arg(v("unmMinute_1"), 2, 10, QLatin1Char('0'));
    }
    // Joins start, end and mode text of each row and stops at the first row without a start time,
    // so unused rows at the bottom of the grid are left out.
    QStringList listRows()
    {
        QStringList out;
        for (int r = 0; r < steps()->rowCount() && !steps()->item(r, 1)->text().isEmpty(); ++r)
            out << steps()->item(r, 1)->text() + QLatin1Char('-') + steps()->item(r, 2)->text() + QLatin1Char(' ')
                       + steps()->item(r, 3)->text();
        return out;
    }
    // Makes the row current first and then sends only the button release. The release point is
    // fixed at (5, 5) whatever the row, so the choice has to come from the current cell. Row 1
    // gives step number 2, as steps count from 1.
    void clickRow(QTableWidget* g, int row)
    {
        g->setCurrentCell(row, 1);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &up);
    }
    // A mouse event at the pointer minute (five pixels below where it is drawn).
    void mouse(QEvent::Type type, double minute, Qt::MouseButtons held = Qt::LeftButton)
    {
        auto* chart = child<mk::TimeChart>(QStringLiteral("picTimeChart"));
        const auto m = chart->measures();
        // The pixel height is rounded in the chart's own way, so that the position computed here
        // agrees with the chart's reading of it.
        const double py = mk::chart::roundTwips(m.pyExact);
        // Five pixels are taken off the scale so that the lowest position still fits after the
        // same offset is added below: minute 1440 ends up at scaleHeight - textHeight / 2.
        const double H = m.scaleHeight - 5 * py;
        // Linear mapping with half a text line free at both ends: minute 0 gives textHeight / 2,
        // 720 gives H / 2 and 1440 gives H - textHeight / 2, each plus the five pixels.
        const double yTw = minute * (H - m.textHeight) / 1440 + m.textHeight / 2 + 5 * py;
        const QPointF pos = chart->toPixels(300, yTw);
        // Qt reports no causing button for a move; the button held down is only in the held set.
        // For a release the callers pass an empty set, since the button is then up.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent ev(type, pos, chart->mapToGlobal(pos), button, held, Qt::NoModifier);
        QApplication::sendEvent(chart, &ev);
    }
    // Sends the key straight to the widget, so neither an active window nor keyboard focus is
    // needed.
    void enterOn(QWidget* w)
    {
        QKeyEvent ev(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &ev);
    }
    // Asks the form and not the application: the form remembers its focus child even while its
    // window is not the active one.
    QWidget* focused() { return form->focusWidget(); }
};

// Takes one step through the whole cycle of entering, saving, listing and reporting back, starting
// from a pattern without rows, which is listed as one stop from 0:00 to 24:00.
TEST_F(PatternEditor, RegistersATransferOnlyStepOnPatternTwo)
{
    open(2);
    EXPECT_EQ(form->patternNo(), 2);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("曜日スケジュールの編集"));
    EXPECT_EQ(listRows(), QStringList{QStringLiteral(" 0:00-24:00 -  停止")});

    setTimes(8 * 60, 17 * 60);
    auto* combo = child<QComboBox>(QStringLiteral("cboAnsMode"));
    combo->setCurrentIndex(3);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // signal is emitted by hand.
    emit combo->activated(3);
    EXPECT_EQ(form->stepMode(), 49);
    EXPECT_TRUE(child<QGroupBox>(QStringLiteral("fraAnsMode_3"))->isVisibleTo(form));
    child<QPushButton>(QStringLiteral("cmdSet"))->click();

    // A step is stored as two change points: its mode at 480 (8:00) and the return to stop, mode
    // 0, at 1020 (17:00). The list turns these two rows into three segments: stop, step, stop.
    EXPECT_EQ(mk::daystep::readChangePoints(2), (ChangePoints{{480, 49}, {1020, 0}}));
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblDayStep")), 2);
    EXPECT_EQ(listRows().size(), 3);
    EXPECT_EQ(listRows()[1], QStringLiteral(" 8:00-17:00 c1 転送専用１"));
    // Both entries move to the end of the saved step, ready for the next one to follow on.
    EXPECT_EQ(entries(), QStringLiteral("17:00-17:00"));
    EXPECT_TRUE(form->changed());

    // A step to 24:00 leaves the entries at 00:00-00:00.
    setTimes(20 * 60, 24 * 60);
    // 24:00 is the last possible end, so no minutes can be added to hour 24.
    EXPECT_FALSE(minute(1)->isEnabled());
    child<QPushButton>(QStringLiteral("cmdSet"))->click();
    EXPECT_EQ(entries(), QStringLiteral("00:00-00:00"));

    child<QPushButton>(QStringLiteral("cmdBack"))->click();
    ASSERT_EQ(opener.backs.size(), 1u);
    EXPECT_EQ(opener.backs[0].first, QStringLiteral("frmPattern"));
    EXPECT_EQ(opener.backs[0].second, 1);
}

TEST_F(PatternEditor, AnEndNotAfterTheStartIsRefused)
{
    open(3);
    // Covers both sides of the rule: an end equal to the start (8:00-8:00) and an end before it
    // (9:00-8:00). Neither may write a row or set the changed mark.
    for (auto [s, e] : {std::pair{480, 480}, std::pair{540, 480}}) {
        setTimes(s, e);
        child<QPushButton>(QStringLiteral("cmdSet"))->click();
        EXPECT_EQ(ui.numbers().back(), 110);
    }
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblDayStep")), 0);
    EXPECT_FALSE(form->changed());
}

TEST_F(PatternEditor, ReplacingTheSelectedStep)
{
    // The columns are pattern, hour, minute, a text and mode: mode 17 from 8:00, stop from 17:00.
    gdbData.exec(QStringLiteral("INSERT INTO tblDayStep VALUES (4, 8, 0, '', 17), (4, 17, 0, '', 0)"));
    open(4);
    clickRow(steps(), 1);
    EXPECT_EQ(form->stepNo(), 2);
    EXPECT_EQ(entries(), QStringLiteral("08:00-17:00"));
    EXPECT_EQ(form->stepMode(), 17);
    EXPECT_EQ(child<QPlainTextEdit>(QStringLiteral("txtMsgComment"))->isVisibleTo(form), true);
    hour(0)->setValue(9);
    child<QPushButton>(QStringLiteral("cmdSet"))->click();
    // The old start at 480 is gone. Had the step been added instead of replacing the selected one,
    // 8:00 to 9:00 would still carry mode 17.
    EXPECT_EQ(mk::daystep::readChangePoints(4), (ChangePoints{{540, 17}, {1020, 0}}));
}

TEST_F(PatternEditor, HolidayUseStaysAsStoredWhenTheEditorOpens)
{
    // In these two fields 255 means not ticked. The 8 in fldMonday therefore shows as a ticked
    // chkFurikae, while the 255 in fldSyukujitu leaves chkSyukujitu clear.
    gdbData.exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 255, fldMonday = 8 WHERE fldDay = 0"));
    // Cleared before opening, so that the mark checked below can only come from the editor loading
    // its boxes. Filling a box from the database must not count as a change by the user.
    gfDataChange = false;
    open(8);
    EXPECT_TRUE(child<QCheckBox>(QStringLiteral("chkFurikae"))->isChecked());
    EXPECT_FALSE(child<QCheckBox>(QStringLiteral("chkSyukujitu"))->isChecked());
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT fldSyukujitu FROM tblSyukujitu WHERE fldDay = 0")), 255);
    EXPECT_FALSE(gfDataChange);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("祝日スケジュールの編集"));

    // The user's click does store the choice.
    child<QCheckBox>(QStringLiteral("chkFurikae"))->click();
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT fldMonday FROM tblSyukujitu WHERE fldDay = 0")), 255);
    EXPECT_TRUE(gfDataChange);
    child<QPushButton>(QStringLiteral("cmdBack"))->click();
    // The holiday tick raises gfDataChange but is not reported to the opener as a change of the
    // steps.
    EXPECT_EQ(opener.backs.at(0).second, 0);
}

TEST_F(PatternEditor, TheHolidayButtonOpensTheHolidayListModally)
{
    mk::registerScheduleScreens();
    open(8);
    auto* cmd = child<QPushButton>(QStringLiteral("cmdSyukujitu"));
    ASSERT_TRUE(cmd->isEnabled());
    QString seen;
    // The click below does not return until the modal list closes, so the checks are queued
    // beforehand and run inside the list's own event loop.
    QTimer::singleShot(0, form, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        // A failed ASSERT leaves only this lambda, not the test.
        ASSERT_NE(dlg, nullptr);
        seen = dlg->objectName();
        EXPECT_FALSE(form->isEnabled());
        dlg->findChild<QPushButton*>(QStringLiteral("cmdBack"))->click();
    });
    cmd->click();
    EXPECT_EQ(seen, QStringLiteral("frmSyukujitu"));
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(PatternEditor, EscapeInTheHolidayListGivesTheKeyboardBackToItsButton)
{
    mk::registerScheduleScreens();
    open(8);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    auto* cmd = child<QPushButton>(QStringLiteral("cmdSyukujitu"));
    cmd->setFocus(Qt::TabFocusReason);
    bool escaped = false;
    // A repeating timer waits for the list to come up, because the key press that opens it blocks
    // until the list is closed again.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, form, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg)
            return;
        // Stopped before the wait below, which processes events and would otherwise let the timer
        // enter this lambda a second time.
        poll.stop();
        dlg->activateWindow();
        (void)QTest::qWaitForWindowActive(dlg, 2000);
        mk::test::key(dlg, Qt::Key_Escape);
        escaped = !dlg->isVisible();
        // If Escape did not close the list, the button does. The modal loop then ends and the test
        // fails at its check instead of hanging.
        if (!escaped)
            dlg->findChild<QPushButton*>(QStringLiteral("cmdBack"))->click();
    });
    poll.start();
    mk::test::key(form, Qt::Key_Space);
    poll.stop();
    EXPECT_TRUE(escaped);
    // QApplication::focusWidget() reports a widget only in the active window, so the editor is
    // made active again before the focus is compared.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    EXPECT_EQ(QApplication::focusWidget(), cmd);
}

TEST_F(PatternEditor, AMissingHoldingRowIsCreatedUnticked)
{
    gdbData.exec(QStringLiteral("DELETE FROM tblSyukujitu WHERE fldDay = 0"));
    open(8);
    // Both fields of the new row hold 255, the value for not ticked: 255 + 255 = 510.
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT fldSyukujitu + fldMonday FROM tblSyukujitu WHERE fldDay = 0")),
              510);
    EXPECT_FALSE(child<QCheckBox>(QStringLiteral("chkFurikae"))->isChecked());
}

TEST_F(PatternEditor, SpecificDayPagesAndComment)
{
    // Puts the menu number "11-3." in front of the window title.
    gfShowNumber = true;
    open(25);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("11-3.特定日スケジュールの編集"));
    EXPECT_EQ(form->patternNo(), 25);
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("optPattern_25"))->isChecked());
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("optPattern_20"))->isVisibleTo(form));
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("optPattern_9"))->isVisibleTo(form));

    auto* txt = child<QLineEdit>(QStringLiteral("txtComment"));
    txt->setText({});
    // Eleven full-width characters of two bytes each exceed the limit of 20 bytes. The eleventh is
    // dropped with a beep and ten stay.
    txt->insert(QStringLiteral("あいうえおかきくけこさ"));  // 22 bytes
    EXPECT_EQ(txt->text(), QStringLiteral("あいうえおかきくけこ"));
    EXPECT_GE(ui.beeps, 1);
    form->optPattern_Click(26);  // leaving the pattern is no save; focus-out and page switch are
    form->optPattern_Click(25);
    // Only this character is stored in the end, so the ten unsaved ones were discarded when
    // pattern 25 was loaded again.
    txt->insert(QStringLiteral("休"));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(txt, &out);
    EXPECT_EQ(gdbData.scalarText(QStringLiteral("SELECT fldComment FROM tblDayPattern WHERE fldNo = 25")),
              QStringLiteral("休"));
    EXPECT_TRUE(form->changed());

    // A single change point without a closing one: the list shows stop until 8:00 and mode 1 from
    // there to 24:00, two rows.
    gdbData.exec(QStringLiteral("INSERT INTO tblDayStep VALUES (9, 8, 0, '', 1)"));
    form->optPattern_Click(9);
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("optPattern_9"))->isVisibleTo(form));
    EXPECT_EQ(form->patternNo(), 9);
    EXPECT_TRUE(child<QLabel>(QStringLiteral("lblPattern"))->text().endsWith(QStringLiteral("Ａ")));
    EXPECT_EQ(listRows().size(), 2);

    // The first pattern of the other page is loaded as well.
    form->optPattern_Click(20);
    // The letter follows from the distance to pattern 9: 9 is A, and 20 is eleven further, L.
    // Pattern 20 has no rows, so the single all-day stop is listed.
    EXPECT_TRUE(child<QLabel>(QStringLiteral("lblPattern"))->text().endsWith(QStringLiteral("Ｌ")));
    EXPECT_EQ(listRows().size(), 1);
}

TEST_F(PatternEditor, PatternsOutsideOneToThirtyUnloadAtOnce)
{
    for (int n : {0, 31}) {
        SCOPED_TRACE(n);
        opener.backs.clear();
        const int beeps = ui.beeps;
        form = new mk::frmPattern;
        form->msbShowForm(&opener, n);
        EXPECT_EQ(ui.beeps, beeps + 1);
        ASSERT_EQ(opener.backs.size(), 1u);
        EXPECT_EQ(opener.backs[0].second, 0);
        // The refused form has asked for its own deletion, which waits for an event loop. It is
        // carried out here, and the pointer is then cleared so that TearDown does not delete the
        // form again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        form = nullptr;
    }
}

TEST_F(PatternEditor, ADisabledKindIsRefused)
{
    // With this kind off, a new step starts with mode 33. Choosing the disabled entry brings
    // message 109 and puts the box back to index 0, mode 0.
    gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldSetNo = 202"));
    open(1);
    EXPECT_EQ(form->stepMode(), 33);  // the first enabled kind
    auto* combo = child<QComboBox>(QStringLiteral("cboAnsMode"));
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(ui.numbers().back(), 109);
    EXPECT_EQ(ui.shown.back().text, QStringLiteral("選択転送の使用が設定されていません。"));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(form->stepMode(), 0);
}

TEST_F(PatternEditor, ChartMouseEditing)
{
    gdbData.exec(QStringLiteral("INSERT INTO tblDayStep VALUES (5, 8, 0, '', 17), (5, 17, 0, '', 0)"));
    open(5);
    auto* shape = child<mk::TimeChart>(QStringLiteral("picTimeChart"))->timeSetShape();
    // Pressing exactly on the 24:00 end sets 23:00 and starts no drag.
    mouse(QEvent::MouseButtonPress, 1440);
    mouse(QEvent::MouseMove, 600);
    EXPECT_EQ(entries(), QStringLiteral("23:00-23:00"));
    mouse(QEvent::MouseButtonRelease, 600, Qt::NoButton);
    // Times snap downwards: 8:07 becomes 8:00 here and 11:34 becomes 11:30 below. A press sets
    // both entries to the same time, so there is no span to draw until the pointer moves.
    mouse(QEvent::MouseButtonPress, 8 * 60 + 7);
    EXPECT_EQ(entries(), QStringLiteral("08:00-08:00"));
    EXPECT_FALSE(shape->isVisibleTo(form));
    mouse(QEvent::MouseMove, 11 * 60 + 34);
    EXPECT_EQ(entries(), QStringLiteral("08:00-11:30"));
    EXPECT_TRUE(shape->isVisibleTo(form));
    EXPECT_TRUE(child<QLabel>(QStringLiteral("picTime"))->isVisibleTo(form));
    mouse(QEvent::MouseButtonRelease, 11 * 60 + 34, Qt::NoButton);
    EXPECT_FALSE(child<QLabel>(QStringLiteral("picTime"))->isVisibleTo(form));

    // The end edge dragged to the bottom gives 24:00; a press on it keeps the drag.
    mouse(QEvent::MouseButtonPress, 11 * 60 + 35);
    mouse(QEvent::MouseMove, 1440);
    mouse(QEvent::MouseButtonRelease, 1440, Qt::NoButton);
    EXPECT_EQ(entries(), QStringLiteral("08:00-24:00"));
    EXPECT_FALSE(minute(1)->isEnabled());


    // A double-click selects the segment under the pointer.
    mouse(QEvent::MouseButtonPress, 600);
    mouse(QEvent::MouseButtonRelease, 600, Qt::NoButton);
    mouse(QEvent::MouseButtonDblClick, 600);
    mouse(QEvent::MouseButtonRelease, 600, Qt::NoButton);
    EXPECT_EQ(form->stepNo(), 2);
    EXPECT_EQ(entries(), QStringLiteral("08:00-17:00"));
    EXPECT_EQ(form->stepMode(), 17);
}

TEST_F(PatternEditor, EnterMovesThroughTheEntries)
{
    open(6);
    form->show();
    enterOn(hour(0)->textBox());
    EXPECT_EQ(focused(), minute(0)->textBox());
    enterOn(minute(0)->textBox());
    EXPECT_EQ(focused(), hour(1)->textBox());
    enterOn(hour(1)->textBox());
    EXPECT_EQ(focused(), minute(1)->textBox());
    // With hour 24 the end minute is disabled, so Enter must skip it and go on to the mode box.
    hour(1)->setValue(24);
    enterOn(hour(1)->textBox());
    auto* combo = child<QComboBox>(QStringLiteral("cboAnsMode"));
    EXPECT_EQ(focused(), combo);
    enterOn(combo);
    EXPECT_EQ(focused(), child<QTableWidget>(QStringLiteral("sstAnsTrans")));
    enterOn(child<QTableWidget>(QStringLiteral("sstAnsTrans")));
    EXPECT_EQ(focused(), child<QPushButton>(QStringLiteral("cmdSet")));
    form->hide();
}

TEST_F(PatternEditor, PrintModeAndHelpTopicFollowThePage)
{
    std::vector<std::pair<int, int>> printed;
    // Replaces the printer check and the print dialog, so the test needs no printer and opens no
    // window. The opener just notes its arguments.
    mk::setPrinterProbe([] { return true; });
    mk::setPrintDialogOpener([&](int16_t mode, int no) { printed.push_back({mode, no}); });
    for (int n : {2, 8, 25}) {
        open(n);
        child<QPushButton>(QStringLiteral("cmdPrint"))->click();
        delete form;
        form = nullptr;
    }
    // The opener refers to the local vector, so it must be removed before that vector goes out of
    // scope.
    mk::setPrintDialogOpener(nullptr);
    mk::setPrinterProbe(nullptr);
    // The print mode depends on the kind of pattern: 23 for a day of the week, 24 for the holiday
    // and 25 for a specific day. The pattern number is passed along unchanged.
    EXPECT_EQ(printed, (std::vector<std::pair<int, int>>{{23, 2}, {24, 8}, {25, 25}}));
}

TEST_F(PatternEditor, InvalidModesAndEmptyPatternsAreMarked)
{
    // Group 4 has neither steps nor guidance: its mode is not valid.
    gdbData.exec(QStringLiteral("INSERT INTO tblDayStep VALUES (7, 9, 0, '', 20), (7, 10, 0, '', 17), "
                                "(7, 11, 0, '', 0)"));
    open(7);
    // Row 0 is the stop before 9:00, row 1 the step with mode 20 and row 2 the one with mode 17,
    // so only row 1 takes the error colour.
    EXPECT_EQ(steps()->item(1, 3)->background().color(), mk::vbColor(0xC0C0FF));
    EXPECT_EQ(steps()->item(2, 3)->background().color(), mk::vbColor(0xFFFFFF));
    EXPECT_EQ(steps()->item(0, 3)->background().color(), mk::vbColor(0xFFFFFF));  // stop is never marked
    // One invalid step is enough to colour the button of the whole pattern. Pattern 6 has no steps
    // and keeps its button without a background.
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("optPattern_7"))->styleSheet().contains(mk::vbColor(0xC0C0FF).name()));
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("optPattern_6"))->styleSheet().contains(QStringLiteral("background")));
}

} // namespace
