/*
 * Shows four months of a calendar and sets or deletes day patterns on the block of days the user
 * selects. The scroll bar position gives the first month; a change runs psbShowMonthFrame, which
 * fills m_months and the day numbers, and then psbShowMonthSchedule, which reads the codes and
 * colours the days through paintDay. The pattern list and the mode buttons meet in setPatternNo,
 * and sstMonth_MouseUp applies that number to the selected block. paintDay finds its cell from
 * m_months, so the frames have to be drawn first. Longer work is bracketed by
 * psbSetScheduleEnabled, which locks and unlocks the screen.
 */
#include "schedule/ui/frmSchedule.h"

#include "schedule/CalendarCells.h"
#include "store/Clock.h"
#include "store/Database.h"
#include "store/ui/DayChartPicture.h"
#include "store/DayPatternList.h"
#include "store/DerivedFlags.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "store/ui/PatternList.h"
#include "store/Schedule.h"
#include "schedule/ui/ScheduleWidgets.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"
#include "store/WidthConvert.h"
#include "store/ui/WindowHelpers.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>

namespace mk {
namespace {

// The sizes are twips at 15 to the pixel: 555 / 15 = 37, 255 / 15 = 17 and 225 / 15 = 15.
constexpr int kColWidth = 37;     // 555 twips
constexpr int kNumberRow = 17;    // 255 twips
constexpr int kPatternRow = 15;   // 225 twips

} // namespace

frmSchedule::frmSchedule(QWidget* parent)
    : FormBase(QStringLiteral("frmSchedule"), parent)
{
    // The controls have to exist before formLoad, which fills, measures and moves them.
    buildControls();
    formLoad();
}

frmSchedule::~frmSchedule() = default;

void frmSchedule::buildControls()
{
    const QStringList days{QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
                           QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土")};
    for (int i = 0; i < 4; ++i) {
        fraMonth[i] = new QGroupBox(this);
        fraMonth[i]->setObjectName(QStringLiteral("fraMonth_%1").arg(i));
        // Months run across and then down: index 1 is at (292, 8), index 2 at (8, 254).
        fraMonth[i]->setGeometry(8 + (i % 2) * 284, 8 + (i / 2) * 246, 276, 238);
        // Twelve rows are six weeks of two rows: the even row holds the day number, the odd row
        // below it the pattern. A month can touch six weeks, for example 31 days starting on a
        // Saturday.
        QTableWidget* g = makeGrid(fraMonth[i], QStringLiteral("sstMonth_%1").arg(i), 12, days);
        // The height is 6 * 32 = 192 for the rows plus 22, which is the 18 of the header and 4 to
        // spare. The vertical scroll bar is off, so the rows have to fit.
        g->setGeometry(6, 20, 7 * kColWidth + 4, 6 * (kNumberRow + kPatternRow) + 22);
        g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g->setSelectionBehavior(QAbstractItemView::SelectItems);
        // Contiguous selection yields a single rectangle, which is why sstMonth_MouseUp can work
        // with the first range alone.
        g->setSelectionMode(QAbstractItemView::ContiguousSelection);
        g->horizontalHeader()->setFixedHeight(18);
        g->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Set before the row heights: Qt does not make a row smaller than the minimum section
        // size, and the style's own minimum may be above 15.
        g->verticalHeader()->setMinimumSectionSize(kPatternRow);
        // Without focus the calendar leaves the keyboard with the control that had it, such as the
        // pattern list.
        g->setFocusPolicy(Qt::NoFocus);
        for (int c = 0; c < 7; ++c)
            g->setColumnWidth(c, kColWidth);
        for (int r = 0; r < 12; ++r) {
            g->setRowHeight(r, r % 2 == 0 ? kNumberRow : kPatternRow);
            for (int c = 0; c < 7; ++c)
                g->item(r, c)->setTextAlignment(Qt::AlignCenter);
        }
        QFont small = g->font();
        small.setPixelSize(11);
        g->setFont(small);
        // Clicks on the weekday header select whole columns and arrive at the header's own
        // viewport, so that one is watched as well.
        g->viewport()->installEventFilter(this);
        g->horizontalHeader()->viewport()->installEventFilter(this);
        g->setCursor(Qt::PointingHandCursor);
        sstMonth[i] = g;
    }
    vscJump = new QScrollBar(Qt::Vertical, this);
    vscJump->setObjectName(QStringLiteral("vscJump"));
    vscJump->setGeometry(576, 8, 18, 484);
    // Positions count from 1, one for each month. A page step of 4 moves on by the number of
    // months in sight.
    vscJump->setRange(1, calendar::kMonths);
    vscJump->setPageStep(4);
    // Dragging the thumb only shows the month beside it; the months are
    // drawn when it is let go.
    vscJump->setTracking(false);
    // msbShowForm raises m_settingPosition while it sets the bar, because it draws the months
    // itself afterwards.
    connect(vscJump, &QScrollBar::valueChanged, this, [this] {
        if (!m_settingPosition)
            vscJump_Change();
    });
    connect(vscJump, &QScrollBar::sliderMoved, this, [this](int v) {
        const QDate m = calendar::monthAt(v, m_thisYear);
        picJump->setText(m.toString(QStringLiteral("yyyy/MM")));
        picJump->adjustSize();
        // Multiplied before dividing, as v / kMonths in integers would be 0 up to the last month.
        // The travel is 484 - 40 = 444, so the last position gives 444 + 8 + 20 = 472.
        const int y = (vscJump->height() - 40) * v / calendar::kMonths + vscJump->y() + 20;
        picJump->move(vscJump->x() - picJump->width() - 2, y);
        picJump->raise();
        picJump->show();
    });
    connect(vscJump, &QScrollBar::sliderReleased, this, [this] { picJump->hide(); });
    picJump = makeTipLabel(this, QStringLiteral("picJump"));

    makeLabel(this, QStringLiteral("lblMode"), QStringLiteral("モード切替"), {606, 8, 90, 20});
    // The button index is the value kept in miMode: 1 registers, 0 deletes.
    optMode[1] = new QRadioButton(QStringLiteral("登録"), this);
    optMode[1]->setToolTip(QStringLiteral("特定日スケジュールを登録します。"));
    optMode[1]->setGeometry(606, 30, 70, 24);
    optMode[0] = new QRadioButton(QStringLiteral("削除"), this);
    optMode[0]->setToolTip(QStringLiteral("特定日スケジュールを削除します。"));
    optMode[0]->setGeometry(680, 30, 70, 24);
    for (int i = 0; i < 2; ++i) {
        optMode[i]->setObjectName(QStringLiteral("optMode_%1").arg(i));
        connect(optMode[i], &QRadioButton::clicked, this, [this, i] { optMode_Click(i); });
    }

    makeLabel(this, QStringLiteral("lblPattern"), QStringLiteral("特定日スケジュール"), {606, 62, 160, 20});
    fraPattern = new QGroupBox(this);
    fraPattern->setObjectName(QStringLiteral("fraPattern"));
    fraPattern->setGeometry(606, 82, 250, 410);
    sstDayPattern = makeGrid(fraPattern, QStringLiteral("sstDayPattern"), 23,
                             {QStringLiteral(""), QStringLiteral("コメント"), QStringLiteral("スケジュール名")});
    sstDayPattern->setGeometry(6, 6, 238, 398);
    sstDayPattern->setToolTip(QStringLiteral("登録するスケジュールを選択してください。"));
    sstDayPattern->setColumnWidth(0, 40);
    // 40 + 176 leaves 22 of the 238 pixels, so the name column starts near the right edge. In
    // debug mode formLoad divides the widths anew.
    sstDayPattern->setColumnWidth(1, 176);
    sstDayPattern->horizontalHeader()->setFixedHeight(20);
    sstDayPattern->verticalHeader()->setMinimumSectionSize(16);
    for (int r = 0; r < 23; ++r) {
        sstDayPattern->setRowHeight(r, 16);
        // Row 0 is the stop pattern, row 1 is A and row 22 is V. As pattern numbers these are 0, 9
        // and 30.
        sstDayPattern->item(r, 0)->setText(r == 0 ? QStringLiteral("停止") : QString(QChar(u'A' + r - 1)));
        sstDayPattern->item(r, 0)->setTextAlignment(Qt::AlignCenter);
    }
    sstDayPattern->viewport()->installEventFilter(this);
    sstDayPattern->installEventFilter(this);

    picTimeChart = new DayChartPicture(this);
    picTimeChart->setObjectName(QStringLiteral("picTimeChart"));
    picTimeChart->setGeometry(866, 82, 110, 410);
    // The chart's legend in a row under the pattern list and the chart.
    const int legendWidth[] = {48, 76, 84, 76, 76};
    // Each label starts 2 pixels after the one before: x = 606, 656, 734, 820, 898. The last one
    // ends at 974, just inside the chart's right edge at 976.
    for (int i = 0, x = 606; i < 5; x += legendWidth[i] + 2, ++i)
        makeLegendLabel(this, i, {x, 500, legendWidth[i], 22});

    makeLabel(this, QStringLiteral("lblTimeChart"), QStringLiteral("表示項目"), {8, 500, 70, 20});
    // The three arrays run in step, one entry for each label. The legends are decoded as UTF-8, so
    // the source has to be stored that way.
    const char* const legend[] = {"曜日スケジュール", "祝日スケジュール", "特定日スケジュール"};
    const char* const names[] = {"lblWeek", "lblSyukujitu", "lblYear"};
    const std::int32_t colours[] = {colour::LightBlue, colour::LightOrange, colour::LightGreen};
    for (int i = 0; i < 3; ++i) {
        QLabel* l = makeLabel(this, QString::fromLatin1(names[i]), QString::fromUtf8(legend[i]),
                              {80 + i * 130, 500, 124, 22});
        l->setFrameShape(QFrame::Box);
        l->setAlignment(Qt::AlignCenter);
        // A label does not paint its Window colour by itself; without this the legend colours
        // would not show.
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, vbColor(colours[i]));
        l->setPalette(pal);
    }

    cmdYear = makeButton(this, QStringLiteral("cmdYear"), QStringLiteral("確認"), {662, 540, 74, 34});
    cmdYear->setToolTip(QStringLiteral("特定日スケジュールの確認をします。"));
    cmdPrint = makeButton(this, QStringLiteral("cmdPrint"), QStringLiteral("印刷"), {742, 540, 74, 34});
    cmdPrint->setToolTip(QStringLiteral("スケジュール一覧を印刷します。"));
    cmdHelp = makeButton(this, QStringLiteral("cmdHelp"), QStringLiteral("ヘルプ"), {822, 540, 74, 34});
    cmdHelp->setToolTip(QStringLiteral("この画面に関する説明を表示します。"));
    cmdBack = makeButton(this, QStringLiteral("cmdBack"), QStringLiteral("戻る"), {902, 540, 74, 34});

    lblPatternNo = makeLabel(this, QStringLiteral("lblPatternNo"), QStringLiteral("9"), {936, 58, 40, 20});
    lblPatternNo->setFrameShape(QFrame::Box);
    lblLoadMessage = makeLabel(this, QStringLiteral("lblLoadMessage"), {}, {190, 220, 200, 40});
    lblLoadMessage->setAlignment(Qt::AlignCenter);
    lblLoadMessage->setFrameShape(QFrame::Panel);
    lblLoadMessage->setAutoFillBackground(true);
    lblLoadMessage->hide();

    connect(cmdYear, &QPushButton::clicked, this, [this] {
        showNotice(QStringLiteral("スケジュール検索中"));
        psbSetScheduleEnabled(false, false);
        // currentRow is -1 with nothing chosen, and max turns that into row 1, the stop pattern.
        // Otherwise r + 7 gives the number: C is in row 3, so r = 4 and the pattern is 11.
        const int r = std::max(1, sstDayPattern->currentRow() + 1);
        openScreen(QStringLiteral("frmYear"), this, {r == 1 ? 0 : r + 7, -1, QString()});
        lblLoadMessage->hide();
        psbSetScheduleEnabled(true);
    });
    connect(cmdPrint, &QPushButton::clicked, this, [] { gsbPrint(printmode::AnnualSchedule, 0); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { gsbShowHelp(window(), helptopic::SpecificDayCalendar); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { unloadForm(); });
}

void frmSchedule::formLoad()
{
    gsbOpenDataBase(gdbData, gsAppPath + kWorkDbName);
    // The year is read once, at load. monthAt and startPosition both count from it, so a position
    // keeps its month even if the year turns while the screen is open.
    m_thisYear = Clock::now().date().year();
    recompute::calendarLoad();
    readPatternList();
    if (gfDebug) {
        // Debug mode's name column scrolls in beside the comments; the list
        // grows by the scroll bar, and the rows below it move down, so that
        // every pattern stays in sight.
        sstDayPattern->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Needs the names already read, as the width is taken from the cell contents.
        sstDayPattern->resizeColumnToContents(2);
        // The names are what this mode shows them for: whole and in sight,
        // the comments giving way to them.
        const int room = sstDayPattern->width() - 2 * sstDayPattern->frameWidth() - sstDayPattern->columnWidth(0)
                         - sstDayPattern->columnWidth(2);
        // The comment column gets what the other two leave, but at least 48 pixels, so a long name
        // cannot squeeze it to nothing.
        sstDayPattern->setColumnWidth(1, std::max(room, 48));
        const int bar = sstDayPattern->horizontalScrollBar()->sizeHint().height();
        // Taken before the frame grows: 82 + 410 - 1 = 491. The legend row at 500 and the buttons
        // at 540 move down, while the months and the chart start higher up and stay.
        const int below = fraPattern->geometry().bottom();
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->y() > below)
                w->move(w->x(), w->y() + bar);
        fraPattern->resize(fraPattern->width(), fraPattern->height() + bar);
        sstDayPattern->resize(sstDayPattern->width(), sstDayPattern->height() + bar);
    }
    // QRect::right() is x + width - 1, hence the + 1. Without debug mode this gives 902 + 74 + 8 =
    // 984 by 540 + 34 + 8 = 582. It has to follow the shift above, which moves cmdBack.
    setFixedSize(cmdBack->geometry().right() + 1 + 8, cmdBack->geometry().bottom() + 1 + 8);
    // Row 1 is A. The row is set first because optMode_Click reads it to work out the pattern
    // number, here 9.
    sstDayPattern->setCurrentCell(1, 0);
    optMode[1]->setChecked(true);
    // setChecked sends no clicked signal, so the handler is called by hand to set miMode, the
    // cursors and the pattern number.
    optMode_Click(1);
    lblPatternNo->setVisible(gfDebug);
    cmdYear->setEnabled(hasScreen(QStringLiteral("frmYear")));
}

void frmSchedule::msbShowForm(QWidget* objForm, const QDateTime& dtDate)
{
    beginShow(objForm);
    frameWindow()->move(0, 0);  // top left of the frame
    setCaption(gfShowNumber ? QStringLiteral("12.特定日スケジュールの登録") : QStringLiteral("特定日スケジュールの登録"));
    const int start = calendar::startPosition(dtDate.date(), m_thisYear);
    // setValue signals only when the value changes. Blocking the signal and calling vscJump_Change
    // afterwards draws the months exactly once in both cases.
    m_settingPosition = true;
    vscJump->setValue(start);
    m_settingPosition = false;
    vscJump_Change();
    gsbSetFocus(sstDayPattern);
    endShow(cmdBack);
}

void frmSchedule::msbBackForm(const QString& sFormName, int16_t iInfo)
{
    FormBase::msbBackForm(sFormName, iInfo);
    // An iInfo of 1 brings the pattern list up to date. Coming from frmYear, the months are
    // redrawn; from another screen, just the chart, and not for the 255 of delete mode.
    if (iInfo == 1) {
        recompute::calendarReturn();
        readPatternList();
        if (sFormName == QLatin1String("frmYear"))
            psbShowMonthFrame();
        else if (patternNo() <= 30)
            gsbDrawDayStep(picTimeChart, patternNo());
    }
    // Done for any iInfo: sstMonth_MouseUp can leave the screen locked while the pattern editor is
    // open, and this call unlocks it.
    psbSetScheduleEnabled(true);
}

int frmSchedule::position() const { return vscJump->value(); }

void frmSchedule::setPosition(int v)
{
    // Setting the value it already has would send no signal, so the redraw is started directly.
    if (vscJump->value() == v)
        vscJump_Change();
    else
        vscJump->setValue(v);
}

void frmSchedule::vscJump_Change()
{
    // The bar reaches to kMonths, beyond the last allowed start. Setting it back signals again,
    // and that nested call draws the months, so this one returns.
    if (vscJump->value() > calendar::kLastPosition) {
        ui().beep();
        vscJump->setValue(calendar::kLastPosition);  // runs this again
        return;
    }
    psbShowMonthFrame();
    picJump->hide();
}

void frmSchedule::showNotice(const QString& text, bool fPump)
{
    lblLoadMessage->setText(text);
    lblLoadMessage->raise();
    lblLoadMessage->show();
    // While the screen opens nothing of it is in sight yet to repaint.
    if (fPump && frameWindow()->isVisible())
        ui().processEvents();
}

void frmSchedule::psbShowMonthFrame()
{
    showNotice(QStringLiteral("スケジュール表示中"));
    const QDate first = calendar::monthAt(vscJump->value(), m_thisYear);
    for (int i = 0; i < 4; ++i) {
        // m_months is what paintDay and sstMonth_MouseUp use to turn a grid index into a month, so
        // it is renewed together with the title.
        const QDate m = first.addMonths(i);
        m_months[i] = m;
        fraMonth[i]->setTitle(toFullWidth(QStringLiteral("%1年　%2月").arg(m.year()).arg(m.month())));
        fraMonth[i]->setProperty("Tag", QStringLiteral("%1/%2/").arg(m.year()).arg(m.month()));
        QTableWidget* g = sstMonth[i];
        // Updates are held back so that the grid repaints once and not for each changed cell.
        g->setUpdatesEnabled(false);
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 7; ++c) {
                // All 84 cells are reset first, since the new month may start on another weekday
                // and would leave old numbers, tips and colours behind.
                QTableWidgetItem* it = g->item(r, c);
                it->setText({});
                it->setToolTip({});
                it->setBackground(Qt::white);
                it->setForeground(Qt::black);
            }
        // Weekdays run from 1 for Sunday to 7 for Saturday, so W - 1 is the column.
        const int F = calendar::weekdayOf(m);
        for (int d = 1; d <= m.daysInMonth(); ++d) {
            const int W = calendar::weekdayOf(m.addDays(d - 1));
            // psbGetDayRow counts grid rows from 1 and names the pattern row, so - 2 is the number
            // row above it. A day in the first week gives 2: number in row 0, pattern in row 1.
            QTableWidgetItem* it = g->item(calendar::psbGetDayRow(d, F, W) - 2, W - 1);
            it->setText(QString::number(d));
            if (W == 1)
                it->setForeground(vbColor(0x0000FF));
            else if (W == 7)
                it->setForeground(vbColor(0xFF0000));
        }
        g->setUpdatesEnabled(true);
    }
    psbShowMonthSchedule();
}

void frmSchedule::paintDay(int grid, int day, std::uint8_t code, const QString& name, bool withName)
{
    const QDate m = m_months[grid];
    const int F = calendar::weekdayOf(m);
    const int W = calendar::weekdayOf(m.addDays(day - 1));
    // Here - 1 gives the pattern row, and row - 1 below is the number row filled by
    // psbShowMonthFrame.
    const int row = calendar::psbGetDayRow(day, F, W) - 1;
    const calendar::DayLook look = calendar::dayLook(code, W);
    QTableWidgetItem* pat = sstMonth[grid]->item(row, W - 1);
    pat->setBackground(vbColor(look.patternBack));
    pat->setText(look.patternText);
    QTableWidgetItem* num = sstMonth[grid]->item(row - 1, W - 1);
    num->setForeground(vbColor(look.numberColour));
    // Without withName the tips of both cells stay as they were.
    if (withName) {
        pat->setToolTip(name);
        num->setToolTip(name);
    }
}

void frmSchedule::psbShowMonthSchedule()
{
    // The notice is up from the month frames. Painting the whole screen
    // greyed here would only be painted over by the filled months: the
    // screen paints once, when the busy state ends.
    psbSetScheduleEnabled(false, false);
    showNotice(QStringLiteral("スケジュール表示中"), false);
    // The reads for the four months share one open and close of the schedule data.
    gsbOpenScheduleData(true);
    for (int i = 0; i < 4; ++i) {
        sstMonth[i]->setUpdatesEnabled(false);
        std::vector<std::uint8_t> codes;
        QStringList names;
        gsbGetScheduleData(m_months[i].year(), m_months[i].month(), codes, names, true);
        // The lists are indexed by the day itself, so element 0 is skipped. names.value(d) yields
        // an empty string should the name list be shorter than the codes.
        for (int d = 1; d < static_cast<int>(codes.size()); ++d)
            paintDay(i, d, codes[static_cast<size_t>(d)], names.value(d), true);
        sstMonth[i]->setUpdatesEnabled(true);
    }
    gsbOpenScheduleData(false);
    lblLoadMessage->hide();
    psbSetScheduleEnabled(true);
}

void frmSchedule::readPatternList() { gsbReadPatternList(sstDayPattern, true); }

void frmSchedule::setPatternNo(int n)
{
    m_patternNo = n;
    lblPatternNo->setText(QString::number(n));
    // Delete mode passes 255, which has no chart to draw; the picture then keeps the pattern drawn
    // last.
    if (n <= 30)
        gsbDrawDayStep(picTimeChart, n);
}

void frmSchedule::optMode_Click(int index)
{
    miMode = index;
    optMode[index]->setChecked(true);
    // 255 stands for no pattern while deleting. In register mode the number comes from the current
    // list row, with the stop pattern if there is none.
    int n = 255;
    if (index == 1) {
        const int r = std::max(1, sstDayPattern->currentRow() + 1);
        n = r == 1 ? 0 : r + 7;
    }
    for (QTableWidget* g : sstMonth) {
        g->clearSelection();
        g->setCursor(index == 1 ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    }
    setPatternNo(n);
}

void frmSchedule::choosePatternRow(int r, bool bKeyboard)
{
    // r counts from 1. The row is set before the mode switch below, because optMode_Click reads it
    // back.
    sstDayPattern->setCurrentCell(r - 1, 0);
    // A click on a pattern leaves delete mode for register mode. With the keyboard the row just
    // moves and delete mode stays, so arrow keys do not switch it by accident.
    if (!bKeyboard && miMode == 0) {
        optMode_Click(1);
        return;
    }
    if (miMode == 1)
        setPatternNo(r == 1 ? 0 : r + 7);
}

void frmSchedule::sstMonth_MouseUp(int i, Qt::MouseButton button)
{
    // The work below handles pending events and may ask a question, so another release can arrive
    // before it is done. The flag drops that one.
    if (m_inMouseUp)
        return;
    m_inMouseUp = true;
    QTableWidget* g = sstMonth[i];
    const QList<QTableWidgetSelectionRange> ranges = g->selectedRanges();
    if (!ranges.isEmpty() && button == Qt::LeftButton) {
        const QTableWidgetSelectionRange s = ranges.first();
        calendar::YearBlockData b;
        b.Year = m_months[i].year();
        b.Month = m_months[i].month();
        b.ColFrom = s.leftColumn() + 1;
        b.ColTo = s.rightColumn() + 1;
        const bool wholeColumns = s.topRow() == 0 && s.bottomRow() == g->rowCount() - 1;
        // Either row of a week counts for the whole week: rows 0 and 1 give 1, rows 2 and 3 give
        // 2, row 11 gives 6.
        b.WeekFrom = wholeColumns ? 1 : (s.topRow() + 2) / 2;
        b.WeekTo = wholeColumns ? 6 : (s.bottomRow() + 2) / 2;
        b.PatternNo = patternNo();
        // The mode decides between writing and deleting. Nothing is repainted unless the call
        // reports a change.
        const bool changed = miMode == 1 ? pfnfSetYearDays(b) : pfnfDelYearDays(b);
        if (changed) {
            psbSetScheduleEnabled(false);
            std::vector<std::uint8_t> codes;
            QStringList names;
            // Only the month concerned is read again, and only the days of the block are
            // repainted. Each of those days has to lie within codes, which is indexed here without
            // a check.
            gsbOpenScheduleData(true);
            gsbGetScheduleData(b.Year, b.Month, codes, names, true);
            gsbOpenScheduleData(false);
            for (int d : calendar::blockDays(b))
                paintDay(i, d, codes[static_cast<size_t>(d)], names.value(d), miMode == 0);
            // Asked after the repaint, so the new days are already marked when the question comes
            // up.
            if (miMode == 1)
                psbAskEditPattern(b.PatternNo);
            // Not while the pattern editor it opened has the screen.
            if (frameWindow()->isVisible() && !frameWindow()->isMinimized())
                psbSetScheduleEnabled(true);
        }
    }
    // The range was copied above, so the selection can go. This part also runs for other buttons
    // and for a block without changes.
    g->clearSelection();
    recompute::calendarLoad();
    readPatternList();
    m_inMouseUp = false;
}

void frmSchedule::psbAskEditPattern(int iPatternNo)
{
    // Only the letter patterns A to V are offered for editing; the stop pattern 0 is left out.
    if (iPatternNo < 9 || iPatternNo > 30)
        return;
    // The namespace is spelled out because the member readPatternList, which takes no argument,
    // would hide this function.
    for (const PatternListRow& p : mk::readPatternList(gdbData))
        if (p.no == iPatternNo && !p.hasSteps && !p.error) {
            if (askYesNo(p.name + QStringLiteral("は内容が登録されていません。今すぐ登録しますか？")))
                openScreen(QStringLiteral("frmPattern"), this, {iPatternNo, QString()});
        }
}

void frmSchedule::psbSetScheduleEnabled(bool fEnabled, bool fPump)
{
    QWidget* frame = frameWindow()->window();
    // window() returns the form's own frame when that is top level. Otherwise the screen sits
    // inside another window, which has to be locked along with it.
    const bool inFrame = frame != frameWindow();
    if (!fEnabled)
        ui().setBusy(true);
    // The outer window is disabled when unlocking too, and gets its final state last, after the
    // parts inside have theirs.
    if (inFrame)
        frame->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdBack, cmdHelp, cmdPrint, vscJump, optMode[0], optMode[1],
                                                      fraPattern})
        w->setEnabled(fEnabled);
    // The button needs both an unlocked screen and a frmYear to open, so it is not in the list
    // above.
    cmdYear->setEnabled(fEnabled && hasScreen(QStringLiteral("frmYear")));
    if (fEnabled)
        ui().setBusy(false);
    setEnabled(fEnabled);
    if (inFrame)
        frame->setEnabled(fEnabled);
    if (fPump && frameWindow()->isVisible())
        ui().processEvents();
}

bool frmSchedule::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() == QEvent::MouseButtonRelease) {
        // The filter runs before the table handles the release. The selection was already made by
        // the press and the drag, so it can be read here.
        auto* me = static_cast<QMouseEvent*>(ev);
        for (int i = 0; i < 4; ++i)
            if (obj == sstMonth[i]->viewport() || obj == sstMonth[i]->horizontalHeader()->viewport())
                sstMonth_MouseUp(i, me->button());
        if (obj == sstDayPattern->viewport() && sstDayPattern->currentRow() >= 0)
            choosePatternRow(sstDayPattern->currentRow() + 1);
    } else if (ev->type() == QEvent::KeyRelease && obj == sstDayPattern && sstDayPattern->currentRow() >= 0) {
        // The true marks the keyboard, so choosePatternRow does not leave delete mode. Rows count
        // from 0 in the table and from 1 there, hence the + 1.
        choosePatternRow(sstDayPattern->currentRow() + 1, true);
    }
    return FormBase::eventFilter(obj, ev);
}

} // namespace mk
