/*
 * Drives the holiday editor dialog through its real controls: a test picks a list row, edits the
 * name, month, day or weekday boxes, presses a button, and then checks the list and tblSyukujitu.
 * The kind of row chosen decides which controls are enabled, so a row must be chosen before the
 * editor is filled in. Scripted answers in ui.answers have to be set before the button that raises
 * the question. The last tests look at keyboard order, placement, text widths and when the opener
 * repaints.
 */
#include "schedule/ui/frmSyukujitu.h"

#include "schedule/HolidayList.h"
#include "store/tests/NewSetFixture.h"
#include "store/ui/Fonts.h"
#include "store/ui/UcNumeric.h"

#include "schedule/tests/ui/FindChild.h"
#include "common/testing/TestApp.h"
#include "schedule/tests/ui/PaintCount.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

class HolidayEditor : public mk::test::NewSetFixture {
protected:
    bool appReady = (mk::test::ensureApp(), true);
    std::unique_ptr<mk::frmSyukujitu> dlg;

    void open() { dlg = std::make_unique<mk::frmSyukujitu>(); }
    template <typename T>
    T* child(const QString& name)
    {
        return mk::test::findNamed<T>(dlg.get(), name);
    }
    QTableWidget* list() { return child<QTableWidget>(QStringLiteral("sstSyukujitu")); }
    // Rows and columns count from 1 here, as in currentRow, while the table widget counts from 0.
    QString cell(int row, int col) { return list()->item(row - 1, col - 1)->text(); }
    // 0 means the name is not listed; it must not be passed on to cell or choose, whose rows start
    // at 1.
    int rowOf(const QString& name)
    {
        for (int r = 1; r <= list()->rowCount(); ++r)
            if (cell(r, 2) == name)
                return r;
        return 0;
    }
    // Selecting the cell alone is not the whole click, so a left-button release is sent to the
    // viewport as well. Its point is the same for every row, so the row is conveyed by the current
    // cell set first.
    void choose(int row)
    {
        list()->setCurrentCell(row - 1, 0);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(list()->viewport(), &up);
    }
    UcNumeric* month() { return child<UcNumeric>(QStringLiteral("unmMonth")); }
    UcNumeric* day() { return child<UcNumeric>(QStringLiteral("unmDay")); }
    void registerIt() { child<QPushButton>(QStringLiteral("cmdSet"))->click(); }
    static QString nameOf(int m, int d)
    {
        return gdbData.scalarText(QStringLiteral("SELECT fldName FROM tblSyukujitu WHERE fldMonth = ?1 AND fldDay = ?2"),
                                  m, d);
    }
};

TEST_F(HolidayEditor, ListsTheDefaultHolidays)
{
    open();
    // The list has 25 rows even with fewer holidays; the rest are blank free rows.
    EXPECT_EQ(list()->rowCount(), 25);
    EXPECT_EQ(cell(1, 1), QStringLiteral("　－月　　 　－日"));
    EXPECT_EQ(cell(rowOf(QStringLiteral("成人の日")), 1), QStringLiteral("　１月 第２月曜日"));
    EXPECT_EQ(cell(rowOf(QStringLiteral("春分の日")), 1), QStringLiteral("　３月２０,２１日"));
    EXPECT_TRUE(list()->isColumnHidden(6));
    EXPECT_EQ(dlg->currentRow(), 1);
}

TEST_F(HolidayEditor, EditorModesFollowTheRule)
{
    open();
    choose(rowOf(QStringLiteral("成人の日")));
    EXPECT_TRUE(child<QRadioButton>(QStringLiteral("optSyukujitu_1"))->isChecked());
    // Both boxes count from 0, with Sunday first, so the second Monday is index 1 in each.
    EXPECT_EQ(child<QComboBox>(QStringLiteral("cboWeekNo"))->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(QStringLiteral("cboWeek"))->currentIndex(), 1);
    EXPECT_FALSE(day()->isEnabled());

    choose(rowOf(QStringLiteral("秋分の日")));
    // An equinox row has its month fixed and is neither a fixed day nor an n-th weekday, so just
    // its name can be changed.
    EXPECT_FALSE(month()->isEnabled());
    EXPECT_EQ(month()->Value(), 9);
    EXPECT_FALSE(child<QRadioButton>(QStringLiteral("optSyukujitu_0"))->isChecked());
    EXPECT_FALSE(child<QRadioButton>(QStringLiteral("optSyukujitu_1"))->isEnabled());
    child<QLineEdit>(QStringLiteral("txtComment"))->setText(QStringLiteral("秋の日"));
    ui.answers = {mk::vbYes};
    registerIt();
    // Stored under the same month and special code 35 as before.
    EXPECT_EQ(nameOf(9, 35), QStringLiteral("秋の日"));

    // The national-holiday rule shows month 1 yet keeps its own month.
    choose(1);
    EXPECT_EQ(month()->Value(), 1);
    EXPECT_FALSE(month()->isEnabled());
    child<QLineEdit>(QStringLiteral("txtComment"))->setText(QStringLiteral("国民の祝日"));
    ui.answers = {mk::vbYes};
    registerIt();
    // The row keeps month 0 and code 36; the 1 shown in the month box is not written.
    EXPECT_EQ(nameOf(0, 36), QStringLiteral("国民の祝日"));

    // Months limit the fixed day; a month change resets it.
    const int free = static_cast<int>(mk::holiday::readHolidays().size()) + 1;
    choose(free);
    // The month is set first because it limits the day and resets it: 29 is accepted for February,
    // changing to April puts the day back to 1, and 31 is then held at 30.
    month()->setValue(2);
    day()->setValue(29);
    EXPECT_EQ(day()->Value(), 29);
    month()->setValue(4);
    EXPECT_EQ(day()->Value(), 1);
    day()->setValue(31);
    EXPECT_EQ(day()->Value(), 30);
}

TEST_F(HolidayEditor, AFreeRowNamingAnExistingDateRenamesThatRow)
{
    open();
    // Holidays fill the list from row 1, so the first free row is their number plus one.
    const int free = static_cast<int>(mk::holiday::readHolidays().size()) + 1;
    choose(free);
    child<QLineEdit>(QStringLiteral("txtComment"))->setText(QStringLiteral("憲法の日"));
    month()->setValue(5);
    day()->setValue(3);
    ui.answers = {mk::vbYes};
    registerIt();
    EXPECT_EQ(ui.numbers().back(), 4);
    EXPECT_EQ(nameOf(5, 3), QStringLiteral("憲法の日"));
    // The new name appears on the existing row of 3 May, and the free row stays blank.
    EXPECT_NE(rowOf(QStringLiteral("憲法の日")), free);
    EXPECT_TRUE(cell(free, 1).isEmpty());

    // A new n-th weekday on the free row.
    choose(free);
    child<QLineEdit>(QStringLiteral("txtComment"))->setText(QStringLiteral("秋祭り"));
    month()->setValue(10);
    child<QRadioButton>(QStringLiteral("optSyukujitu_1"))->click();
    // Index 4 is the fifth week and index 6 is Saturday, which gives code 30 + 50 + 7 = 87.
    child<QComboBox>(QStringLiteral("cboWeekNo"))->setCurrentIndex(4);
    child<QComboBox>(QStringLiteral("cboWeek"))->setCurrentIndex(6);
    registerIt();
    EXPECT_EQ(nameOf(10, 87), QStringLiteral("秋祭り"));
    EXPECT_EQ(cell(free, 1), QStringLiteral("１０月 第５土曜日"));
    // After a new holiday is registered, the selection moves on to the next row.
    EXPECT_EQ(dlg->currentRow(), free + 1);
}

TEST_F(HolidayEditor, NamesAreCutAndCleanedAtEntry)
{
    open();
    auto* txt = child<QLineEdit>(QStringLiteral("txtComment"));
    txt->setText({});
    // Ten kana take 20 bytes in Shift-JIS, so the final letter is the one that goes over the limit
    // and is cut.
    txt->insert(QStringLiteral("あいうえおかきくけこa"));  // 21 bytes
    EXPECT_EQ(txt->text(), QStringLiteral("あいうえおかきくけこ"));
    txt->setText({});
    txt->insert(QStringLiteral("休😀日"));
    EXPECT_EQ(txt->text(), QStringLiteral("休日"));
    // One beep for the cut and one for the removed character.
    EXPECT_EQ(ui.beeps, 2);
}

TEST_F(HolidayEditor, MoreThanTwentyFiveHolidaysAreAllListed)
{
    // Inserted straight into the table before the dialog opens, because registering through the
    // editor would be refused once the list is full.
    for (int d = 1; d <= 12; ++d)
        gdbData.exec(QStringLiteral("INSERT INTO tblSyukujitu VALUES (12, ?1, '年末', '', 8, 8)"), d);
    open();
    // 17 default holidays and 12 more make 29, so the list grows beyond its usual 25 rows.
    EXPECT_EQ(list()->rowCount(), 29);
    EXPECT_EQ(cell(29, 2), QStringLiteral("年末"));

    // Deleting one leaves a free row, but the list is still over full.
    choose(29);
    ui.answers = {mk::vbYes};
    child<QPushButton>(QStringLiteral("cmdDelete"))->click();
    EXPECT_TRUE(cell(29, 1).isEmpty());
    child<QLineEdit>(QStringLiteral("txtComment"))->setText(QStringLiteral("新"));
    month()->setValue(12);
    day()->setValue(30);
    registerIt();
    // 28 holidays are left after the deletion, still above 25, so the blank row does not make room
    // and nothing is stored.
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblSyukujitu WHERE fldMonth = 12 AND fldDay = 30")),
              0);
}

TEST_F(HolidayEditor, EnterMovesThroughTheEditor)
{
    open();
    dlg->show();
    // Sends Return straight to the given widget and reports where the focus is afterwards. The
    // dialog is shown first so that focus can really move.
    auto enter = [&](QWidget* w) {
        QKeyEvent ev(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &ev);
        return dlg->focusWidget();
    };
    const int free = static_cast<int>(mk::holiday::readHolidays().size()) + 1;
    choose(free);
    EXPECT_EQ(enter(child<QLineEdit>(QStringLiteral("txtComment"))), month()->textBox());
    EXPECT_EQ(enter(month()->textBox()), child<QRadioButton>(QStringLiteral("optSyukujitu_0")));
    // The checked option decides the path: a fixed day leads to the day box, an n-th weekday to
    // the two combo boxes below.
    EXPECT_EQ(enter(child<QRadioButton>(QStringLiteral("optSyukujitu_0"))), day()->textBox());
    EXPECT_EQ(enter(day()->textBox()), child<QPushButton>(QStringLiteral("cmdSet")));
    child<QRadioButton>(QStringLiteral("optSyukujitu_1"))->click();
    EXPECT_EQ(enter(child<QRadioButton>(QStringLiteral("optSyukujitu_1"))), child<QComboBox>(QStringLiteral("cboWeekNo")));
    EXPECT_EQ(enter(child<QComboBox>(QStringLiteral("cboWeekNo"))), child<QComboBox>(QStringLiteral("cboWeek")));
    EXPECT_EQ(enter(child<QComboBox>(QStringLiteral("cboWeek"))), child<QPushButton>(QStringLiteral("cmdSet")));
    // An equinox row: its month cannot change, Enter goes to 登録.
    choose(rowOf(QStringLiteral("春分の日")));
    // With no month, day or weekday to edit, the steps between the name and the button are
    // skipped.
    EXPECT_EQ(enter(child<QLineEdit>(QStringLiteral("txtComment"))), child<QPushButton>(QStringLiteral("cmdSet")));
    EXPECT_TRUE(dlg->isVisible());  // Enter never closes the dialog
    dlg->hide();
}

TEST_F(HolidayEditor, OpensAtTheScreensTopLeftWithItsDatesLinedUp)
{
    mk::registerFontSubstitutions();  // the program's proportional face for the screens
    QWidget program;
    // Placed away from the corner, so a dialog positioned relative to its opener would fail the
    // check below.
    program.setGeometry(200, 150, 800, 600);
    program.show();
    dlg = std::make_unique<mk::frmSyukujitu>(&program);
    dlg->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->frameGeometry().topLeft(), dlg->screen()->availableGeometry().topLeft());
    // Every date text is as wide as the others in the face the list draws it in.
    QSet<int> widths;
    // Blank free rows are skipped, since their width of 0 would count as a second width.
    for (int r = 1; r <= list()->rowCount(); ++r) {
        const QTableWidgetItem* item = list()->item(r - 1, 0);
        // An item's font may set just some attributes; resolving it against the list's font fills
        // in the rest, giving the face actually drawn.
        if (!item->text().isEmpty())
            widths.insert(QFontMetrics(item->font().resolve(list()->font())).horizontalAdvance(item->text()));
    }
    EXPECT_EQ(widths.size(), 1) << "dates of unequal widths";
    // The dialog is a child of the local window, which would delete it at the end of this scope
    // and leave dlg with a dangling pointer, so it goes first.
    dlg.reset();
}

// The opener greys as it opens the dialog; the dialog's own filling lets
// pending events run, yet the opener's repaint waits for the dialog's first
// paint, and then comes: it never stays frozen.
TEST_F(HolidayEditor, TheOpenerRepaintsOnlyOnceTheDialogHasPainted)
{
    // Pending events really run here, as in the program; the fixture's port
    // comes back after this one has gone.
    struct Restore {
        mk::UiPort* port;
        // Locals are destroyed in reverse order, so declaring this before the port makes it run
        // after the port's destructor.
        ~Restore() { mk::setUiPort(port); }
    } restore{&ui};
    struct PumpingPort : mk::ScriptedUiPort {
        void processEvents() override { QCoreApplication::processEvents(); }
    } port;
    QWidget opener;
    opener.resize(300, 200);
    opener.show();
    // Waits for the opener to be on screen so that its own first paint is not counted below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&opener));
    mk::test::PaintCount paints;
    opener.installEventFilter(&paints);
    // Disabling the opener requests a repaint, which is the one the dialog has to hold back.
    opener.setEnabled(false);
    mk::frmSyukujitu editor(&opener);
    EXPECT_EQ(paints.n, 0) << "the opener repainted before the dialog showed";
    bool paintedAgain = false;
    // Runs once exec has started its event loop. It waits at most two seconds and then clicks
    // cmdBack whatever the outcome, so that a failure does not leave exec running.
    QTimer::singleShot(0, &editor, [&] {
        paintedAgain = QTest::qWaitFor([&] { return opener.updatesEnabled() && paints.n > 0; }, 2000);
        editor.findChild<QPushButton*>(QStringLiteral("cmdBack"))->click();
    });
    editor.exec();
    EXPECT_TRUE(paintedAgain);
    EXPECT_TRUE(opener.updatesEnabled());
}

} // namespace
