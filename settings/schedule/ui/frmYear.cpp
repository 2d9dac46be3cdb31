/*
 * Lists the registered specific days in a sortable grid and deletes all of them or, in debug mode,
 * the selected ones. mfnfShowForm obtains the rows from yearlist, shows the dialog modally and
 * reports through mfChanged whether anything was deleted. showRows keeps the data in m_rows, but
 * grid cells are written only when they come near the view: fillVisible runs on scrolling,
 * resizing and new data and calls writeRow for rows not yet marked in m_written. The grid can have
 * more rows than m_rows, and the surplus ones are blank, so code that goes from a grid row to its
 * data has to check the index.
 */
#include "schedule/ui/frmYear.h"
#include "screens/FormBase.h"

#include "store/Clock.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "store/MsgBox.h"
#include "store/ui/PatternList.h"
#include "schedule/ui/ScheduleWidgets.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"
#include "store/WidthConvert.h"
#include "schedule/YearList.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

#include <QScrollBar>
#include <QStyleOptionHeader>

#include <algorithm>
#include <utility>

namespace mk {
namespace {

// Row numbers whose width comes from the widest number alone: Qt's own
// header lays out the text of up to 200 sections to find it, which on a
// list of five years is most of the cost of showing it.
class RowNumberHeader : public QHeaderView {
public:
    // A QHeaderView created by hand has neither of these switched on, unlike the header a table
    // makes for itself.
    explicit RowNumberHeader(QWidget* parent)
        : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(true);
        setHighlightSections(true);
    }
    QSize sizeHint() const override
    {
        // Fonts from a style sheet take effect only with polishing; measured earlier, the width
        // could belong to another font.
        ensurePolished();
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.section = 0;
        // A string of zeros as long as the highest row number: 1830 rows give "0000". With no rows
        // the maximum keeps one digit, so the header still has a width.
        opt.text = QString(QString::number(std::max(1, count())).size(), QLatin1Char('0'));
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
    }
};

} // namespace

frmYear::frmYear(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmYear"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Twips / 15 from the screen's layout.
    sstYear = makeGrid(this, QStringLiteral("sstYear"), 0,
                       {QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日"), QStringLiteral("曜日"),
                        QStringLiteral("ｽｹｼﾞｭｰﾙ"), QStringLiteral("備考")});
    sstYear->setGeometry(16, 8, 358, 466);
    // This replaces the table's header object, so the height set below and the sectionResized
    // connection must come after it, or they would apply to the old one.
    sstYear->setVerticalHeader(new RowNumberHeader(sstYear));
    sstYear->verticalHeader()->show();
    sstYear->verticalHeader()->setDefaultSectionSize(20);
    sstYear->setSelectionMode(QAbstractItemView::NoSelection);
    const int widths[] = {62, 44, 44, 44, 60, 140};
    for (int c = 0; c < 6; ++c)
        sstYear->setColumnWidth(c, widths[c]);
    sstYear->horizontalHeader()->setSectionsClickable(true);
    // Sections count from 0 but sstYear_HeaderClick from 1, because 0 means the unsorted order
    // there, as used by the corner button and cmdResetSort.
    connect(sstYear->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { sstYear_HeaderClick(c + 1); });
    // The table offers no accessor for its corner button, so it is looked up as a child of button
    // type; if none is found, cmdResetSort still does the same.
    if (auto* corner = sstYear->findChild<QAbstractButton*>())
        connect(corner, &QAbstractButton::clicked, this, [this] { sstYear_HeaderClick(0); });
    sstYear->viewport()->installEventFilter(this);
    // Scrolling, and making rows smaller, brings rows into view whose cells have not been written
    // yet.
    connect(sstYear->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fillVisible(); });
    connect(sstYear->verticalHeader(), &QHeaderView::sectionResized, this, [this] { fillVisible(); });

    makeLabel(this, QStringLiteral("lblHint"), QStringLiteral("※タイトル行をクリックすると、その項目で並び替えが出来ます。"),
              {16, 488, 425, 14});
    cmdResetSort = makeButton(this, QStringLiteral("cmdResetSort"), QStringLiteral("並び替えの解除"), {272, 504, 105, 25});
    cmdDelete = makeButton(this, QStringLiteral("cmdDelete"), QStringLiteral("すべて削除"), {16, 544, 73, 41});
    cmdDelete->setToolTip(QStringLiteral("特定日スケジュール登録をすべて削除します。"));
    cmdPrint = makeButton(this, QStringLiteral("cmdPrint"), QStringLiteral("印刷"), {128, 544, 73, 41});
    cmdPrint->setToolTip(QStringLiteral("特定日スケジュール登録一覧表を印刷します。"));
    cmdHelp = makeButton(this, QStringLiteral("cmdHelp"), QStringLiteral("ヘルプ"), {216, 544, 73, 41});
    helpOnF1(this);
    cmdHelp->setToolTip(QStringLiteral("この画面に関する説明を表示します。"));
    cmdBack = makeButton(this, QStringLiteral("cmdBack"), QStringLiteral("戻る"), {304, 544, 73, 41});
    cmdBack->setToolTip(QStringLiteral("特定日スケジュールの登録に戻ります。"));
    for (QPushButton* b : {cmdResetSort, cmdDelete, cmdPrint, cmdHelp, cmdBack})
        b->setAutoDefault(false);
    // The labels start at x = 464, while mfnfShowForm fixes the width at 304 + 73 + 16 = 393.
    lblMode = makeLabel(this, QStringLiteral("lblMode"), QStringLiteral("Mode"), {464, 264, 60, 18});
    lblDay = makeLabel(this, QStringLiteral("lblDay"), QStringLiteral("日付"), {464, 288, 60, 18});
    lblPatternNo = makeLabel(this, QStringLiteral("lblPatternNo"), QStringLiteral("パターン"), {464, 312, 60, 18});

    connect(cmdResetSort, &QPushButton::clicked, this, [this] { sstYear_HeaderClick(0); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdPrint, &QPushButton::clicked, this, [] { gsbPrint(printmode::SpecificDayList, 0); });
    connect(cmdHelp, &QPushButton::clicked, this,
            [this] { gsbShowHelp(parentWidget() ? parentWidget()->window() : this, helptopic::SpecificDayList); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { accept(); });

    setWindowTitle(gfShowNumber ? QStringLiteral("13.特定日スケジュールの確認") : QStringLiteral("特定日スケジュールの確認"));
    for (QLabel* l : {lblMode, lblDay, lblPatternNo})
        l->setVisible(gfDebug);
    mfChanged = false;
}

// psbReadYearShow sorts without being given any rows, so the list made for this dialog is held by
// yearlist and is dropped together with the dialog.
frmYear::~frmYear()
{
    yearlist::dropYearShow();
}

// Returns true only if days were deleted while the dialog was open, so the caller knows that its
// own display is out of date. False also covers a dialog that was not shown. Pattern and date go
// no further than the debug labels.
bool frmYear::mfnfShowForm(std::int16_t iPattern, std::int16_t iMode, const QString& sDate)
{
    if (iMode >= 0)
        return false;  // the repeat-rule confirmation is opened by no screen
    psbSetYearEnabled(false);
    lblMode->setText(QString::number(iMode));
    lblPatternNo->setText(QString::number(iPattern));
    lblDay->setText(sDate);
    std::vector<yearlist::Row> rows;
    if (yearlist::pfniMakeYearShow(Clock::now().date().year(), &rows) == 0) {
        // The dialog is enabled again before the message, which also ends the busy state while the
        // user reads it.
        psbSetYearEnabled(true);
        gfniMsgBox(msgno::NoSpecificDays);
        return false;
    }
    showRows(std::move(rows), true);
    if (m_notice)
        m_notice->hide();
    // The list is as wide as its buttons; the debug labels lie beyond it.
    setFixedSize(cmdBack->geometry().right() + 1 + 16, cmdBack->geometry().bottom() + 1 + 8);
    setWindowTitle(QStringLiteral("特定日スケジュールの確認"));
    psbSetYearEnabled(true);
    if (gfDebug) {
        // cmdDelete_Click depends on this mode: it deletes the selected rows, and selectedRows()
        // finds them because whole rows are selected.
        sstYear->setSelectionMode(QAbstractItemView::ExtendedSelection);
        sstYear->setSelectionBehavior(QAbstractItemView::SelectRows);
        cmdDelete->setText(QStringLiteral("削除"));
    }
    auto* hold = new BehindHold(this, parentWidget() ? parentWidget()->window() : nullptr);
    exec();
    hold->release();
    ui().processEvents();
    // The answer does not depend on how exec() ended, so Escape and cmdBack report the same.
    return mfChanged;
}

// Sorting leaves the number of rows unchanged, so for column numbers from 0 up the grid does not
// have to grow.
void frmYear::psbReadYearShow(int iCol, bool fDescending)
{
    showRows(yearlist::psbReadYearShow(iCol, fDescending), iCol < 0);
}

// Replaces the data behind the grid. The grid grows if necessary but does not shrink: after
// everything is deleted from a list of 40 days the 40 rows remain, without text.
void frmYear::showRows(std::vector<yearlist::Row> rows, bool grow)
{
    m_rows = std::move(rows);
    sstYear->setUpdatesEnabled(false);
    if (grow && sstYear->rowCount() < static_cast<int>(m_rows.size()))
        sstYear->setRowCount(static_cast<int>(m_rows.size()));
    sstYear->setColumnHidden(5, !gfDebug);
    // Rows written before show the old order: out of view they are emptied,
    // in view they are written again.
    std::vector<bool> before(static_cast<size_t>(sstYear->rowCount()), false);
    // After the swap m_written has one false entry per grid row and before holds the old marks.
    // This must precede fillVisible, which skips marked rows and would leave the old order on
    // screen.
    before.swap(m_written);
    for (size_t r = 0; r < before.size(); ++r)
        if (before[r])
            for (int c = 0; c < 6; ++c)
                setCell(sstYear, static_cast<int>(r), c, {});
    fillVisible();
    sstYear->setUpdatesEnabled(true);
}

void frmYear::fillVisible()
{
    // setRowCount can move the scroll bar and so call this before m_written has its new length;
    // the smaller of the two counts keeps the index in range. With m_written still empty there is
    // nothing to do.
    const int count = std::min(sstYear->rowCount(), static_cast<int>(m_written.size()));
    if (count == 0)
        return;
    // Before the first show the viewport has no size yet: the grid's own
    // height bounds what can be in view.
    const int height = std::max(sstYear->viewport()->height(), sstYear->height());
    const int top = std::max(0, sstYear->rowAt(0));
    // rowAt gives -1 below the last row, and then the last row is the limit. With rows of 20
    // pixels, a height of 466 and no scrolling, y = 465 lies in row 23, so 24 rows are written at
    // first.
    int bottom = sstYear->rowAt(height - 1);
    if (bottom < 0 || bottom >= count)
        bottom = count - 1;
    for (int r = top; r <= bottom; ++r)
        if (!m_written[static_cast<size_t>(r)])
            writeRow(r);
}

// Fills one grid row from m_rows and marks it, so it is not written again until showRows clears
// the marks.
void frmYear::writeRow(int r)
{
    m_written[static_cast<size_t>(r)] = true;
    // The six cells of a row are created together, so the first one tells whether the row has any.
    // Later calls reuse them with their alignment.
    if (!sstYear->item(r, 0))
        for (int c = 0; c < 6; ++c) {
            auto* it = new QTableWidgetItem;
            it->setTextAlignment(c <= 2 ? Qt::AlignRight | Qt::AlignVCenter
                                 : c <= 4 ? Qt::AlignCenter
                                          : Qt::AlignLeft | Qt::AlignVCenter);
            it->setBackground(vbColor(colour::White));
            sstYear->setItem(r, c, it);
        }
    if (r >= static_cast<int>(m_rows.size())) {
        for (int c = 0; c < 6; ++c)
            setCell(sstYear, r, c, {});
        return;
    }
    const yearlist::Row& y = m_rows[static_cast<size_t>(r)];
    // Packs both numbers into one code: schedule 2 with pattern 5 gives 2 * 32 + 5 = 69. The two
    // stay distinct as long as the pattern is below 32.
    const int code = y.schedule * 32 + y.pattern;
    setCell(sstYear, r, 0, toFullWidth(QString::number(y.year)));
    setCell(sstYear, r, 1, toFullWidth(QString::number(y.month)));
    setCell(sstYear, r, 2, toFullWidth(QString::number(y.day)));
    // Weekdays 1 and 7 get tints of their own. The others are given white explicitly, since after
    // a sort the same cell may show a different weekday.
    setCell(sstYear, r, 3, weekdayName(y.week, true), y.week == 1 ? 0xC0C0FF : y.week == 7 ? 0xFFC0C0 : colour::White);
    setCell(sstYear, r, 4, gfnsGetPatternShort(code, 1), gfnlGetPatternColor(code));
    setCell(sstYear, r, 5, y.comment);
}

// Clicks on one column alternate. The first sorts ascending and remembers the column; the second
// sorts descending and forgets it, so a third click is ascending again. Another column starts
// ascending.
void frmYear::sstYear_HeaderClick(int iCol)
{
    psbSetYearEnabled(false);
    if (iCol == 0) {
        psbReadYearShow(0, false);
        miSortCol = 0;
    } else if (iCol == miSortCol) {
        psbReadYearShow(iCol, true);
        miSortCol = 0;
    } else {
        psbReadYearShow(iCol, false);
        miSortCol = iCol;
    }
    psbSetYearEnabled(true);
}

// The rows are made anew after a deletion, and an empty result is passed on as well, which blanks
// the grid. The flag fBusy tells whether the dialog is disabled and shown as busy meanwhile.
void frmYear::deleteAll(bool fBusy)
{
    if (fBusy)
        psbSetYearEnabled(false);
    if (yearlist::deleteAllYearDays() > 0) {
        mfChanged = true;
        std::vector<yearlist::Row> rows;
        yearlist::pfniMakeYearShow(Clock::now().date().year(), &rows);
        showRows(std::move(rows), true);
    }
    if (fBusy)
        psbSetYearEnabled(true);
}

void frmYear::cmdDelete_Click()
{
    // In normal use the button deletes everything after a question; the selection below counts in
    // debug mode only.
    if (!gfDebug) {
        if (gfniMsgBox(msgno::DeleteAllSpecificDays) == vbYes)
            deleteAll(true);
        return;
    }
    // The dates come from the rows behind the grid, never from its texts,
    // and rows selected out of view count as well.
    std::vector<QDate> dates;
    for (const QModelIndex& ix : sstYear->selectionModel()->selectedRows()) {
        // Blank rows below the data can be selected too and have no date. If nothing valid
        // remains, the user hears a beep and is not asked.
        if (ix.row() >= static_cast<int>(m_rows.size()))
            continue;
        const QDate d = m_rows[static_cast<size_t>(ix.row())].date();
        if (d.isValid())
            dates.push_back(d);
    }
    if (dates.empty()) {
        ui().beep();
        return;
    }
    if (!askYesNo(QStringLiteral("選択された、登録をすべて削除しますか？")))
        return;
    psbSetYearEnabled(false);
    if (yearlist::deleteYearDays(dates) > 0)
        mfChanged = true;
    sstYear->clearSelection();
    psbSetYearEnabled(true);
}

// Call it with false before longer work and with true after it. cmdPrint is not in the list but is
// covered by disabling the dialog itself. Events are pumped only while the dialog is visible, so
// preparing it in mfnfShowForm is not interrupted here.
void frmYear::psbSetYearEnabled(bool fEnabled)
{
    if (!fEnabled)
        ui().setBusy(true);
    for (QWidget* w : std::initializer_list<QWidget*>{sstYear, cmdBack, cmdHelp, cmdDelete, cmdResetSort})
        w->setEnabled(fEnabled);
    setEnabled(fEnabled);
    if (fEnabled)
        ui().setBusy(false);
    if (isVisible())
        ui().processEvents();
}

void frmYear::keyPressEvent(QKeyEvent* ev)
{
    if (ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter)
        return;  // Enter does nothing here
    // Escape still reaches QDialog and ends exec().
    QDialog::keyPressEvent(ev);
}

bool frmYear::eventFilter(QObject* obj, QEvent* ev)
{
    // The hidden trigger: Shift + Ctrl with the right button deletes everything.
    if (obj == sstYear->viewport() && ev->type() == QEvent::Resize)
        fillVisible();
    if (obj == sstYear->viewport() && ev->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(ev);
        // The modifiers must match exactly, so an additional Alt prevents it. The release is
        // swallowed even if the answer is no.
        if (me->button() == Qt::RightButton && me->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier)) {
            if (askYesNo(QStringLiteral("すべて削除しますか？")))
                deleteAll(false);
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

} // namespace mk
