/*
 * Exercises the weekly overview, where one pattern is copied onto another by dragging its chart to
 * a chart or a pattern button. Charts 1 to 8 stand for the patterns of the same number, while
 * chart 0 shows whichever specific-day pattern from 9 to 30 is chosen. Tests either call beginDrag
 * and a drop method directly or send real drop events, then compare the change points in the
 * database and the messages recorded by the fixture. The remaining tests cover holiday use,
 * keyboard handling, the change mark and the layout.
 */
#include "schedule/ui/frmPatternCopy.h"

#include "schedule/DayStepStore.h"
#include "store/DerivedFlags.h"
#include "store/tests/NewSetFixture.h"
#include "store/ui/PatternList.h"
#include "schedule/ui/ScheduleScreens.h"
#include "store/ShiftJis.h"

#include "schedule/tests/ui/FindChild.h"
#include "common/testing/LayoutChecks.h"
#include "common/testing/TestApp.h"
#include "common/testing/WindowInput.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace {

class Menu : public mk::FormBase {
public:
    Menu() : FormBase(QStringLiteral("frmMenu")) { setWindowTitle(QStringLiteral("メインメニュー")); }
    void msbBackForm(const QString& s, int16_t i) override { backs.push_back({s, i}); }
    std::vector<std::pair<QString, int>> backs;
};

// Seeds four patterns so that copies have a valid source (1, 2 and 9) and one with an error (3).
// The others, among them Wednesday and the holiday, stay empty, which the tests for refused copies
// and drops rely on.
class WeeklyOverview : public mk::test::NewSetFixture {
protected:
    // Must stay above menu, a window that can only be constructed once the application object
    // exists.
    bool appReady = (mk::test::ensureApp(), true);
    Menu menu;
    mk::frmPatternCopy* form = nullptr;

    void SetUp() override
    {
        NewSetFixture::SetUp();
        mk::registerScheduleScreens();
        for (int no = 202; no <= 206; ++no)
            gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldSetNo = ?1"), no);
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = 11 WHERE fldGroupNo = 1"));
        addSteps(1, {{480, 17}, {1020, 0}});   // Sunday
        addSteps(2, {{600, 17}, {700, 0}});    // Monday
        addSteps(9, {{0, 17}});                // A
        addSteps(3, {{60, 20}});               // Tuesday: group 4 has nothing, an error
    }
    void TearDown() override
    {
        delete form;
        NewSetFixture::TearDown();
    }
    // Splits the minute of the day into the hour and minute columns: 700 is stored as 11 and 40.
    // The table has to be free of rows for the same pattern and time, as nothing is deleted first.
    static void addSteps(int p, const mk::daystep::ChangePoints& rows)
    {
        for (const auto& r : rows)
            gdbData.exec(QStringLiteral("INSERT INTO tblDayStep VALUES (?1, ?2, ?3, '', ?4)"), p, r.minute / 60,
                         r.minute % 60, r.mode);
    }
    void open(int n = 0)
    {
        form = new mk::frmPatternCopy;
        form->msbShowForm(&menu, n);
    }
    template <typename T>
    T* child(const QString& name)
    {
        return mk::test::findNamed<T>(form, name);
    }
    static QString comment(int n)
    {
        return gdbData.scalarText(QStringLiteral("SELECT fldComment FROM tblDayPattern WHERE fldNo = ?1"), n);
    }
};

TEST_F(WeeklyOverview, ChosenSpecificPattern)
{
    // Numbers from 9 to 30 are taken as given. 0 and 31 are outside that range and fall back to 9,
    // the first specific-day pattern.
    for (auto [given, chosen] : {std::pair{0, 9}, std::pair{15, 15}, std::pair{31, 9}}) {
        SCOPED_TRACE(given);
        open(given);
        EXPECT_EQ(form->yearPattern(), chosen);
        EXPECT_TRUE(child<QPushButton>(QStringLiteral("optPattern_%1").arg(chosen))->isChecked());
        // open() overwrites the pointer, so each form is freed before the next round; null keeps
        // TearDown from deleting it twice.
        delete form;
        form = nullptr;
    }
}

// The pattern buttons stand for options: Enter on one chooses nothing, Space does.
TEST_F(WeeklyOverview, EnterOnAPatternButtonChoosesNothing)
{
    open(9);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    auto* other = child<QPushButton>(QStringLiteral("optPattern_12"));
    other->setFocus(Qt::TabFocusReason);
    // Both Enter keys are tried. Qt reports the one on the number pad as a key of its own, with
    // the keypad modifier set.
    for (auto [key, mods] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()}, std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
        mk::test::key(form, key, mods);
        EXPECT_EQ(form->yearPattern(), 9);
        EXPECT_FALSE(other->isChecked());
    }
    mk::test::key(form, Qt::Key_Space);
    EXPECT_EQ(form->yearPattern(), 12);
}

TEST_F(WeeklyOverview, RefusedCopiesChangeNothing)
{
    open();
    const auto before = mk::daystep::readChangePoints(2);
    struct Case {
        int from;       // a chart box
        bool onButton;
        int to;
        int message;
    };
    // The expected message depends on the reason: 111 for a pattern dropped onto itself, 114 for
    // an empty source and 119 for a source with an invalid step.
    const Case cases[] = {
        {1, false, 1, 111},   // a plain click on a chart
        {0, true, 9, 111},    // chart 0 onto the button it shows
        {4, false, 2, 114},   // Wednesday is empty
        {3, false, 2, 119},   // Tuesday has an error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The drop methods take only the target, so the source has to be set by beginDrag first.
        form->beginDrag(c.from);
        c.onButton ? form->dropOnButton(c.to) : form->dropOnChart(c.to);
        EXPECT_EQ(ui.numbers().back(), c.message);
    }
    EXPECT_EQ(mk::daystep::readChangePoints(2), before);
    EXPECT_TRUE(form->isEnabled());  // the busy state is left in every case
}

TEST_F(WeeklyOverview, CopyOntoAChartAsksBeforeOverwriting)
{
    gdbData.exec(QStringLiteral("UPDATE tblDayPattern SET fldComment = '月曜' WHERE fldNo = 2"));
    open();
    ui.answers = {mk::vbNo};
    form->beginDrag(1);
    form->dropOnChart(2);
    EXPECT_EQ(ui.numbers().back(), 3);
    // Message 3 is the question about overwriting, and answering No leaves Monday's own steps in
    // place.
    EXPECT_EQ(mk::daystep::readChangePoints(2), (mk::daystep::ChangePoints{{600, 17}, {700, 0}}));

    ui.answers = {mk::vbYes};
    form->beginDrag(1);
    form->dropOnChart(2);
    EXPECT_EQ(mk::daystep::readChangePoints(2), mk::daystep::readChangePoints(1));
    // Only the steps are copied: the target keeps the comment it had.
    EXPECT_EQ(comment(2), QStringLiteral("月曜"));
    EXPECT_TRUE(gfDataChange);
}

TEST_F(WeeklyOverview, CopyOntoAButtonNamesTheCopy)
{
    open();
    form->beginDrag(1);
    form->dropOnButton(11);
    // No question is answered here, as pattern 11 has no steps to overwrite. The copy gets a
    // comment naming its source and becomes the chosen specific-day pattern.
    EXPECT_EQ(comment(11), QStringLiteral("日曜日ｽｹｼﾞｭｰﾙのｺﾋﾟｰ"));
    // In Shift-JIS a full-width character takes two bytes and a half-width kana one, its voicing
    // mark counting separately: 6 + 7 + 2 + 4 = 19.
    EXPECT_EQ(gfniLenB(comment(11)), 19);
    EXPECT_EQ(form->yearPattern(), 11);
    auto* c = child<QPushButton>(QStringLiteral("optPattern_11"));
    EXPECT_TRUE(c->isChecked());
    EXPECT_EQ(c->toolTip(), comment(11));
    EXPECT_TRUE(c->styleSheet().contains(mk::vbColor(0xC0FFC0).name()));

    // Chart 0 must show pattern 9 again to be the source, since the copy above switched it to 11.
    // The letter A in the new name adds one byte, which makes 20, the most the pattern editor
    // accepts.
    form->optPattern_Click(9);
    form->beginDrag(0);
    form->dropOnButton(10);
    EXPECT_EQ(comment(10), QStringLiteral("特定日ｽｹｼﾞｭｰﾙAのｺﾋﾟｰ"));
    EXPECT_EQ(gfniLenB(comment(10)), 20);

    // Onto chart 0 (showing B now): overwriting asks first.
    ui.answers = {mk::vbYes};
    form->beginDrag(2);
    form->dropOnChart(0);
    // A drop on chart 0 is written to the pattern it shows, here 10, and not to a pattern 0.
    EXPECT_EQ(mk::daystep::readChangePoints(10), mk::daystep::readChangePoints(2));
}

TEST_F(WeeklyOverview, DropEventsCarryThePatternNumber)
{
    open();
    // Sends the enter and drop events directly, without a mouse drag. The source travels as
    // decimal text in the mime data, so beginDrag is not needed. The result tells whether the
    // target accepted the enter event.
    auto drop = [&](const QString& target, int source) {
        QMimeData md;
        md.setData(QStringLiteral("application/x-mk586enl-daypattern"), QByteArray::number(source));
        QWidget* w = child<QWidget>(target);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &dropped);
        return enter.isAccepted();
    };
    ui.answers = {mk::vbYes};
    EXPECT_TRUE(drop(QStringLiteral("picPattern_2"), 1));
    EXPECT_EQ(ui.numbers(), std::vector<int>{3});
    EXPECT_EQ(mk::daystep::readChangePoints(2), mk::daystep::readChangePoints(1));
    EXPECT_TRUE(drop(QStringLiteral("optPattern_12"), 9));
    EXPECT_EQ(form->yearPattern(), 12);

    // With holiday use off the holiday chart takes no drop.
    child<QCheckBox>(QStringLiteral("chkSyukujitu"))->click();
    // The drop is sent even though the enter event was refused, so the check below also proves
    // that the drop itself writes nothing.
    EXPECT_FALSE(drop(QStringLiteral("picPattern_8"), 1));
    EXPECT_EQ(mk::daystep::readChangePoints(8), mk::daystep::ChangePoints{});
}

TEST_F(WeeklyOverview, HolidayUseOffGreysTheHolidayChartAndStaysOff)
{
    open();
    auto* box = child<QCheckBox>(QStringLiteral("chkSyukujitu"));
    // click() toggles the box, so it has to be on beforehand for the next line to switch holiday
    // use off.
    ASSERT_TRUE(box->isChecked());
    box->click();
    EXPECT_FALSE(child<QWidget>(QStringLiteral("picPattern_8"))->isEnabled());
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("cmdPattern_8"))->isEnabled());
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT fldSyukujitu FROM tblSyukujitu WHERE fldDay = 0")), 255);

    // The day-pattern editor opens and closes without switching it back on.
    child<QPushButton>(QStringLiteral("cmdPattern_2"))->click();
    QWidget* pattern = nullptr;
    // The editor is a window of its own and not a child of the overview, so it is searched among
    // all top-level windows. Hidden ones are skipped, as they may be left over.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmPattern") && !w->isHidden())
            pattern = w;
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT fldSyukujitu FROM tblSyukujitu WHERE fldDay = 0")), 255);
    pattern->findChild<QPushButton*>(QStringLiteral("cmdBack"))->click();
    // Closing only posts the deletion of the editor. It is carried out here, so the checks below
    // see the overview after the editor is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(child<QWidget>(QStringLiteral("picPattern_8"))->isEnabled());
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT fldSyukujitu FROM tblSyukujitu WHERE fldDay = 0")), 255);
}

TEST_F(WeeklyOverview, OpeningKeepsTheChangeMarkWhenHolidayUseAgrees)
{
    gsbSetPatternStatus();
    // Makes the stored use of pattern 8 agree with holiday use, which is on, so opening has
    // nothing to correct. The mark is cleared after these writes and can then be raised only by
    // open().
    gdbData.exec(QStringLiteral("UPDATE tblDayPattern SET fldUse = 1 WHERE fldNo = 8"));
    gfDataChange = false;
    open();
    EXPECT_FALSE(gfDataChange);
    child<QPushButton>(QStringLiteral("cmdBack"))->click();
    ASSERT_EQ(menu.backs.size(), 1u);
    EXPECT_EQ(menu.backs[0], (std::pair<QString, int>{QStringLiteral("frmPatternCopy"), 0}));
}

TEST_F(WeeklyOverview, EveryControlShowsWholeInEachMode)
{
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug" : "normal");
        gfDebug = debug;
        open(12);
        // The debug mode is read when the form opens, so it is set before open(). The label is
        // visible in that mode alone, and the layout therefore has to fit both with and without
        // it.
        EXPECT_EQ(child<QLabel>(QStringLiteral("lblYear"))->isVisibleTo(form), debug);
        mk::test::expectLaidOutWithin(form, form);
        delete form;
        form = nullptr;
    }
}

} // namespace
