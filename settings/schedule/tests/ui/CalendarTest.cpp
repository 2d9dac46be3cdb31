/*
 * Drives the yearly calendar screen much as a user would: cells are selected in a month grid, the
 * mouse-up handler is called, and the tests then read both tblYear and the drawn cells. Position 1
 * is January 2026, and grid i shows the month i places after the current position, so tests pick a
 * date to open on and then address months by grid. The chosen pattern and the register or delete
 * mode decide what a selection does. Questions are answered through the scripted ui of the
 * fixture, and the clock is fixed.
 */
#include "schedule/ui/frmSchedule.h"

#include "store/Clock.h"
#include "store/tests/NewSetFixture.h"
#include "store/ui/PatternList.h"
#include "schedule/ui/ScheduleScreens.h"

#include "common/testing/LayoutChecks.h"
#include "common/testing/TestApp.h"

#include <QHeaderView>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTableWidget>

namespace {

class Calendar : public mk::test::NewSetFixture {
protected:
    // The comma expression exists for its side effect: the application is created while the
    // fixture is constructed, before SetUp or any widget needs it.
    bool appReady = (mk::test::ensureApp(), true);
    mk::frmSchedule* form = nullptr;

    void SetUp() override
    {
        NewSetFixture::SetUp();
        mk::registerScheduleScreens();
        mk::Clock::setFixed(QDateTime(QDate(2026, 1, 10), QTime(9, 0)));
        // Pattern 9 is the one selected when the form opens. Giving it a step keeps the question
        // about an empty pattern out of the tests that register it.
        gdbData.exec(QStringLiteral("INSERT INTO tblDayStep VALUES (9, 8, 0, '', 1), (8, 9, 0, '', 1)"));
    }
    void TearDown() override
    {
        // Tests that delete the form themselves must open another or set the pointer to null, or
        // it would be deleted twice here.
        delete form;
        mk::Clock::setSystem();
        NewSetFixture::TearDown();
    }
    void open(const QDate& d)
    {
        form = new mk::frmSchedule;
        form->msbShowForm(nullptr, QDateTime(d, QTime(12, 0)));
    }
    QTableWidget* grid(int i) { return form->findChild<QTableWidget*>(QStringLiteral("sstMonth_%1").arg(i)); }
    // The pattern cell and the day-number cell of day d in grid i.
    std::pair<QTableWidgetItem*, QTableWidgetItem*> cellsOf(int i, int d)
    {
        // Each week takes two rows, day numbers above and patterns below, so six weeks make 12
        // rows and the search steps by two. A day that is not shown gives two null pointers.
        QTableWidget* g = grid(i);
        for (int r = 0; r < 12; r += 2)
            for (int c = 0; c < 7; ++c)
                if (g->item(r, c)->text() == QString::number(d))
                    return {g->item(r + 1, c), g->item(r, c)};
        return {nullptr, nullptr};
    }
    // Texts read month/day:pattern in date order, so later months follow earlier ones. The year is
    // used for sorting but not shown.
    QStringList registered()
    {
        QStringList out;
        sql::Statement st = gdbData.prepare(
            QStringLiteral("SELECT fldMonth, fldDay, fldPattern FROM tblYear ORDER BY fldYear, fldMonth, fldDay"));
        while (st.step())
            out << QStringLiteral("%1/%2:%3").arg(st.columnInt(0)).arg(st.columnInt(1)).arg(st.columnInt(2));
        return out;
    }
};

TEST_F(Calendar, OpensOnTheMonthOfTheDate)
{
    open(QDate(2026, 1, 10));
    EXPECT_EQ(form->position(), 1);
    EXPECT_EQ(form->findChild<QGroupBox*>(QStringLiteral("fraMonth_0"))->title(), QStringLiteral("２０２６年　１月"));
    EXPECT_EQ(form->findChild<QGroupBox*>(QStringLiteral("fraMonth_3"))->title(), QStringLiteral("２０２６年　４月"));
    EXPECT_EQ(form->patternNo(), 9);
    delete form;
    open(QDate(2028, 3, 3));
    // Two full years and three months: 24 + 3 = 27.
    EXPECT_EQ(form->position(), 27);
    delete form;
    open(QDate(2030, 11, 3));
    // November 2030 would be position 59, but four months are shown, so the last position is 57,
    // with December 2030 (60) in the last grid. Asking for 60 below is held at 57 too.
    EXPECT_EQ(form->position(), 57);
    form->setPosition(60);
    EXPECT_EQ(form->position(), 57);
    EXPECT_GE(ui.beeps, 1);
}

TEST_F(Calendar, DefaultHolidaysOfMayAndSeptember)
{
    open(QDate(2026, 5, 1));
    // These colour numbers are in blue-green-red order, so 0x0000FF is red and the 0xFF0000 used
    // for Saturday is blue.
    const QColor holiday = mk::vbColor(0xC0E0FF);
    const QColor red = mk::vbColor(0x0000FF);
    // 3 May 2026 is a Sunday. The 4th and 5th are holidays already, so its substitute falls on the
    // 6th.
    for (int d : {3, 4, 5, 6}) {
        auto [pat, num] = cellsOf(0, d);
        ASSERT_NE(pat, nullptr);
        EXPECT_EQ(pat->background().color(), holiday) << d;
        EXPECT_EQ(num->foreground().color(), red) << d;
    }
    EXPECT_EQ(cellsOf(0, 6).first->toolTip(), QStringLiteral("振替休日"));
    EXPECT_EQ(cellsOf(0, 7).first->background().color(), mk::vbColor(0xFFC0C0));
    EXPECT_EQ(cellsOf(0, 2).second->foreground().color(), mk::vbColor(0xFF0000));  // Saturday

    // September 2026 is the fifth month shown from position 6.
    form->setPosition(6);
    // Position 6 puts June in grid 0 and so September in grid 3. The 22nd has no holiday of its
    // own; it becomes one because it lies between those of the 21st and the 23rd.
    for (int d : {21, 22, 23}) {
        auto [pat, num] = cellsOf(3, d);
        EXPECT_EQ(pat->background().color(), holiday) << d;
        EXPECT_EQ(num->foreground().color(), red) << d;
    }
    EXPECT_EQ(cellsOf(3, 22).first->toolTip(), QStringLiteral("国民の休日"));
}

TEST_F(Calendar, BlockAndColumnRegistrationWriteRealDatesOnly)
{
    open(QDate(2026, 5, 1));
    QTableWidget* g = grid(0);
    // Tuesday of week 1 to Thursday of week 3 (rows of day numbers and patterns).
    g->setRangeSelected(QTableWidgetSelectionRange(0, 2, 5, 4), true);
    // Rows 0 to 5 are three weeks and columns 2 to 4 are Tuesday to Thursday. May 2026 begins on a
    // Friday, so the first week's three cells are blank and six dates are written, not nine.
    form->sstMonth_MouseUp(0);
    EXPECT_EQ(registered(), (QStringList{QStringLiteral("5/5:9"), QStringLiteral("5/6:9"), QStringLiteral("5/7:9"),
                                         QStringLiteral("5/12:9"), QStringLiteral("5/13:9"), QStringLiteral("5/14:9")}));
    EXPECT_EQ(cellsOf(0, 12).first->text(), QStringLiteral("A"));
    EXPECT_EQ(cellsOf(0, 12).first->background().color(), mk::vbColor(0xC0FFC0));
    EXPECT_TRUE(g->selectedRanges().isEmpty());

    // The stop row, then the heading of Saturday in June.
    form->choosePatternRow(1);
    EXPECT_EQ(form->patternNo(), 0);
    // Selecting a column stands for a click on its heading and covers every Saturday of the month;
    // blank cells in it are skipped.
    grid(1)->selectColumn(6);
    form->sstMonth_MouseUp(1);
    QStringList june;
    for (int d : {6, 13, 20, 27})
        june << QStringLiteral("6/%1:0").arg(d);
    // The first six entries are the May dates registered above.
    EXPECT_EQ(registered().mid(6), june);
    EXPECT_EQ(cellsOf(1, 13).first->text(), QStringLiteral("停止"));

    // The right button writes nothing.
    grid(2)->selectColumn(0);
    form->sstMonth_MouseUp(2, Qt::RightButton);
    // Still the six from May and four from June.
    EXPECT_EQ(registered().size(), 10);
}

TEST_F(Calendar, DeleteModeAndTheQuestionForAnEmptyPattern)
{
    open(QDate(2026, 5, 1));
    form->choosePatternRow(3);  // B has no steps
    ui.answers = {mk::vbNo};
    grid(0)->selectColumn(0);
    form->sstMonth_MouseUp(0);
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.endsWith(QStringLiteral("は内容が登録されていません。今すぐ登録しますか？")));
    // Answering No only declines to fill in the pattern now; the 3rd, 10th, 17th, 24th and 31st
    // are registered all the same.
    EXPECT_EQ(registered().size(), 5);  // Sundays of May stay registered

    form->optMode_Click(0);
    // In delete mode the form reports 255 in place of a pattern.
    EXPECT_EQ(form->patternNo(), 255);
    gfDataChange = false;
    grid(0)->selectColumn(1);  // Mondays: nothing registered
    form->sstMonth_MouseUp(0);
    // Deleting where nothing is registered must not count as a change.
    EXPECT_FALSE(gfDataChange);
    grid(0)->selectColumn(0);
    form->sstMonth_MouseUp(0);
    EXPECT_TRUE(registered().isEmpty());
    // With the registration gone, the cell shows its holiday again.
    EXPECT_EQ(cellsOf(0, 3).first->toolTip(), QStringLiteral("憲法記念日"));

    // A keyboard choice keeps delete mode; the mouse returns to register mode.
    form->choosePatternRow(4, true);
    EXPECT_EQ(form->mode(), 0);
    form->choosePatternRow(4);
    EXPECT_EQ(form->mode(), 1);
    EXPECT_EQ(form->patternNo(), 11);
}

TEST_F(Calendar, TheListDeletesAllAndTheMonthsAreDrawnAgain)
{
    gdbData.exec(QStringLiteral("INSERT INTO tblYear VALUES (2026, 5, 20, 9, '')"));
    open(QDate(2026, 5, 1));
    ASSERT_EQ(cellsOf(0, 20).first->text(), QStringLiteral("A"));
    ui.answers = {mk::vbYes};
    // Queued before the click, because the click opens a modal list and does not return until that
    // closes. The lambda runs inside the list's event loop, and its click on cmdBack is what lets
    // the test go on.
    QTimer::singleShot(0, form, [] {
        QWidget* list = QApplication::activeModalWidget();
        ASSERT_NE(list, nullptr);
        list->findChild<QPushButton*>(QStringLiteral("cmdDelete"))->click();
        list->findChild<QPushButton*>(QStringLiteral("cmdBack"))->click();
    });
    form->findChild<QPushButton*>(QStringLiteral("cmdYear"))->click();
    EXPECT_EQ(ui.numbers(), std::vector<int>{5});
    EXPECT_TRUE(registered().isEmpty());
    EXPECT_EQ(cellsOf(0, 20).first->background().color(), mk::vbColor(0xFFC0C0));  // its weekday again
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(Calendar, DraggingTheThumbShowsTheMonthBesideItAndDrawsOnRelease)
{
    open(QDate(2026, 1, 10));
    // The native window has to exist before windowHandle can return it.
    form->show();
    QWindow* window = form->windowHandle();
    ASSERT_TRUE(window);
    auto* bar = form->findChild<QScrollBar*>(QStringLiteral("vscJump"));
    auto* tip = form->findChild<QLabel*>(QStringLiteral("picJump"));
    ASSERT_TRUE(bar && tip);
    // The thumb sits just below the top arrow at position 1.
    const int arrow = bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    // Mouse events go to the window, so the point is given in the form's coordinates. Four pixels
    // past the arrow lands on the thumb.
    QPoint at = bar->mapTo(form, QPoint(bar->width() / 2, arrow + 4));
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    QStringList seen;
    for (int step = 0; step < 6; ++step) {
        at.ry() += 12;
        QTest::mouseMove(window, at);
        EXPECT_TRUE(tip->isVisible()) << step;
        seen << tip->text();
        // Moving the thumb changes the label alone; the months are drawn on release.
        EXPECT_EQ(form->position(), 1) << "nothing is drawn while the thumb moves";
    }
    EXPECT_TRUE(seen.last().startsWith(QStringLiteral("2026/"))) << seen.join(u' ').toStdString();
    // The label must have left January, or the comparison after the release would prove nothing.
    EXPECT_NE(seen.last(), QStringLiteral("2026/01"));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    EXPECT_FALSE(tip->isVisible());
    // Turns the position back into the label's text: 27 gives 2026 + 26 / 12 = 2028 and 26 % 12 +
    // 1 = 3, so 2028/03.
    EXPECT_EQ(QStringLiteral("%1/%2").arg(2026 + (form->position() - 1) / 12).arg((form->position() - 1) % 12 + 1, 2, 10, QLatin1Char('0')),
              seen.last())
        << "the months of the label are drawn";
}

TEST_F(Calendar, FitsTheProgramWindowInNormalAndDebugMode)
{
    // The program window is 1024 x 768; its frame leaves about 1000 x 680.
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug" : "normal");
        // Set before open so that the form is built under this mode; it decides whether the name
        // column is shown.
        gfDebug = debug;
        open(QDate(2026, 5, 1));
        EXPECT_LE(form->width(), 1000);
        EXPECT_LE(form->height(), 680);
        mk::test::expectLaidOutWithin(form, form);
        // Every pattern in sight, and in debug mode its name and the name
        // column's heading whole and in sight as the list opens, unscrolled.
        auto* list = form->findChild<QTableWidget*>(QStringLiteral("sstDayPattern"));
        ASSERT_NE(list, nullptr);
        const int last = list->rowCount() - 1;
        // The bottom edge of the last row has to lie inside the viewport, so the list needs no
        // vertical scrolling.
        EXPECT_LE(list->rowViewportPosition(last) + list->rowHeight(last), list->viewport()->height());
        EXPECT_EQ(list->isColumnHidden(2), !debug);
        if (debug) {
            form->show();
            // Lets the pending layout and resize events run before column positions are measured.
            QCoreApplication::processEvents();
            EXPECT_EQ(list->horizontalScrollBar()->value(), 0);
            EXPECT_LE(list->columnViewportPosition(2) + list->columnWidth(2), list->viewport()->width());
            EXPECT_GE(list->columnWidth(1), 48) << "the comments keep a column";
            const QFontMetrics fm(list->font());
            EXPECT_LE(QFontMetrics(list->horizontalHeader()->font()).horizontalAdvance(QStringLiteral("スケジュール名")),
                      list->columnWidth(2));
            for (int r = 1; r <= last; ++r)
                EXPECT_LE(fm.horizontalAdvance(list->item(r, 2)->text()), list->columnWidth(2)) << r;
        }
        delete form;
        // Keeps TearDown from deleting the form a second time.
        form = nullptr;
    }
    // The flag is global and would otherwise carry over into later tests.
    gfDebug = false;
}

} // namespace
