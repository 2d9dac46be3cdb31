/*
 * Lays nine chart boxes beside the 22 buttons of patterns 9 to 30 and turns mouse drags between
 * them into whole-pattern copies. Boxes 1 to 8 stand for the patterns of the same number, while
 * box 0 follows m_yearPattern, so a chart's pattern is looked up through patternOfBox at the
 * moment of use. The form filters the events of charts and buttons: a press on a chart starts the
 * drag, and the drop handlers copy from miDragPattern and redraw what the copy touched.
 * Construction draws boxes 1 to 8; box 0 waits until msbShowForm has picked a pattern. msbBackForm
 * recomputes and redraws all nine.
 */
#include "schedule/ui/frmPatternCopy.h"

#include "store/Clock.h"
#include "store/Database.h"
#include "store/ui/DayChartPicture.h"
#include "store/DerivedFlags.h"
#include "store/Globals.h"
#include "schedule/HolidayList.h"
#include "screens/HtmlHelp.h"
#include "schedule/PatternButtons.h"
#include "store/PatternCopy.h"
#include "store/ui/PatternList.h"
#include "schedule/ui/ScheduleWidgets.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace mk {
namespace {

// The drag carries the source pattern's number.
const QString kPatternMime = QStringLiteral("application/x-mk586enl-daypattern");

// A chart of the overview: greyed while disabled (holiday use off).
class OverviewChart : public DayChartPicture {
public:
    using DayChartPicture::DayChartPicture;

protected:
    void paintEvent(QPaintEvent* ev) override
    {
        // The chart is painted first and the grey laid over it with alpha 170 of 255, so the steps
        // stay faintly visible underneath.
        DayChartPicture::paintEvent(ev);
        if (!isEnabled()) {
            QPainter p(this);
            p.fillRect(rect(), QColor(0xE0, 0xE0, 0xE0, 170));
        }
    }
};

// The drag icon of a pattern: its short name on its kind's colour.
QPixmap dragIcon(int n)
{
    QPixmap pm(40, 28);
    pm.fill(vbColor(gfnlGetPatternColor(n)));
    QPainter p(&pm);
    p.setPen(Qt::black);
    // A one-pixel outline reaches one pixel past the given width and height, hence 39 x 27 for a
    // 40 x 28 pixmap.
    p.drawRect(0, 0, 39, 27);
    p.drawText(pm.rect(), Qt::AlignCenter, gfnsGetPatternShort(n, 0));
    return pm;
}

// Shown while the pointer is over no drop target.
QPixmap noDropIcon()
{
    QPixmap pm(28, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xC0, 0, 0), 3));
    p.drawEllipse(3, 3, 22, 22);
    p.drawLine(7, 21, 21, 7);
    return pm;
}

// Gives 0 for missing data, another format or text that is no number; no pattern has that number,
// so callers take 0 as "not our drag".
int dragPatternOf(const QMimeData* md)
{
    return md && md->hasFormat(kPatternMime) ? md->data(kPatternMime).toInt() : 0;
}

} // namespace

frmPatternCopy::frmPatternCopy(QWidget* parent)
    : FormBase(QStringLiteral("frmPatternCopy"), parent)
{
    // The controls must exist before formLoad, which sizes the form from cmdBack and fills the
    // charts and buttons.
    buildControls();
    formLoad();
}

frmPatternCopy::~frmPatternCopy() = default;

void frmPatternCopy::buildControls()
{
    lblHint = makeLabel(this, QStringLiteral("lblHint"),
                        QStringLiteral("各スケジュール内容を変更する場合は、スケジュール欄上のボタンから行ってください。\n"
                                       "祝日を特定のスケジュールで動作させる場合は、祝日欄のチェックボックスをチェックしてから、"
                                       "スケジュールの登録を行ってください。\n"
                                       "コピーしたい場合は、コピーしたいスケジュール表示欄をドラッグして、"
                                       "貼り付けしたいスケジュール表示欄にドロップしてください。"),
                        {16, 6, 990, 54});
    lblHint->setWordWrap(true);

    const QStringList names{QStringLiteral("特定日"), QStringLiteral("日曜日"), QStringLiteral("月曜日"),
                            QStringLiteral("火曜日"), QStringLiteral("水曜日"), QStringLiteral("木曜日"),
                            QStringLiteral("金曜日"), QStringLiteral("土曜日"), QStringLiteral("祝日")};
    for (int i = 0; i <= 8; ++i) {
        // Twips / 15: boxes 1095 x 6855 at top 1440, 1320 apart from 240; box 0 at 11040.
        const int x = i == 0 ? 736 : 16 + (i - 1) * 88;
        auto* pic = new OverviewChart(this);
        pic->setObjectName(QStringLiteral("picPattern_%1").arg(i));
        pic->setGeometry(x, 96, 73, 457);
        pic->setAcceptDrops(true);
        pic->setCursor(Qt::OpenHandCursor);
        // Sends the chart's mouse and drop events through eventFilter, where the box is recognised
        // by its pointer in picPattern.
        pic->installEventFilter(this);
        picPattern[static_cast<size_t>(i)] = pic;
        // The holiday heading starts 16 pixels further right and is 16 narrower, leaving room for
        // the check box: box 8 lies at 16 + 7 * 88 = 632, where chkSyukujitu is placed.
        const QRect head = i == 8 ? QRect(x + 16, 64, 57, 25) : QRect(x, 64, 73, 25);
        QPushButton* b = makeButton(this, QStringLiteral("cmdPattern_%1").arg(i), names[i], head);
        b->setToolTip(QStringLiteral("スケジュールの編集画面を表示します。"));
        const std::int32_t colour = i == 0 ? colour::LightGreen : i == 8 ? colour::LightOrange : colour::LightBlue;
        paintPatternButton(b, colour);
        connect(b, &QPushButton::clicked, this, [this, i] {
            // The pattern is looked up at the click, not when the button is built, so box 0 opens
            // whichever pattern is chosen by then.
            openScreen(QStringLiteral("frmPattern"), this, {patternOfBox(i), QString()});
        });
        b->setEnabled(hasScreen(QStringLiteral("frmPattern")));
        cmdPattern[static_cast<size_t>(i)] = b;
    }
    chkSyukujitu = new QCheckBox(this);
    chkSyukujitu->setObjectName(QStringLiteral("chkSyukujitu"));
    chkSyukujitu->setGeometry(632, 66, 16, 20);
    chkSyukujitu->setToolTip(QStringLiteral("祝日を使用する"));
    // Bound to clicked, which setChecked does not emit; code that sets the box must call the
    // handler itself, as formLoad does.
    connect(chkSyukujitu, &QCheckBox::clicked, this, [this] { chkSyukujitu_Click(); });

    fraYear = new QGroupBox(QStringLiteral("特定日パターン"), this);
    fraYear->setObjectName(QStringLiteral("fraYear"));
    fraYear->setGeometry(816, 90, 190, 463);
    auto* grp = new QButtonGroup(this);
    grp->setExclusive(true);
    // Two columns of eleven. Pattern 9 is A at column 0, row 0; pattern 20 gives 11 / 11 = 1 and
    // 11 % 11 = 0, so L heads the second column; pattern 30 is V at column 1, row 10. Entries 0 to
    // 8 of optPattern stay null.
    for (int n = 9; n <= 30; ++n) {
        const int col = (n - 9) / 11;
        const int row = (n - 9) % 11;
        QPushButton* b = makeButton(fraYear, QStringLiteral("optPattern_%1").arg(n), QString(QChar(u'A' + (n - 9))),
                                    {14 + col * 86, 24 + row * 39, 76, 35});
        b->setCheckable(true);
        b->setAcceptDrops(true);
        b->installEventFilter(this);
        grp->addButton(b, n);
        connect(b, &QPushButton::clicked, this, [this, n] { optPattern_Click(n); });
        optPattern[static_cast<size_t>(n)] = b;
    }
    // Debug mode's pattern number: in the legend's row, clear of the buttons.
    lblYear = makeLabel(this, QStringLiteral("lblYear"), QStringLiteral("0"), {526, 583, 60, 20});
    lblYear->setFrameShape(QFrame::Box);

    makeLabel(this, QStringLiteral("lblTimeChart"), QStringLiteral("表示項目"), {16, 560, 80, 20});
    for (int i = 0; i < 5; ++i)
        lblAnsMode[i] = makeLegendLabel(this, i, {16 + i * 100, 582, 96, 22});

    cmdYear = makeButton(this, QStringLiteral("cmdYear"), QStringLiteral("カレンダーに割り付け"), {600, 574, 160, 34});
    cmdYear->setToolTip(QStringLiteral("特定日スケジュールを登録するカレンダーを表示します。"));
    cmdYear->setEnabled(hasScreen(QStringLiteral("frmSchedule")));
    cmdPrint = makeButton(this, QStringLiteral("cmdPrint"), QStringLiteral("印刷"), {770, 574, 74, 34});
    cmdPrint->setToolTip(QStringLiteral("スケジュール一覧表を印刷します。"));
    cmdHelp = makeButton(this, QStringLiteral("cmdHelp"), QStringLiteral("ヘルプ"), {850, 574, 74, 34});
    cmdHelp->setToolTip(QStringLiteral("この画面に関する説明を表示します。"));
    cmdBack = makeButton(this, QStringLiteral("cmdBack"), QStringLiteral("戻る"), {930, 574, 76, 34});

    connect(cmdYear, &QPushButton::clicked, this, [this] {
        openScreen(QStringLiteral("frmSchedule"), this, {Clock::now()});
    });
    connect(cmdPrint, &QPushButton::clicked, this, [] { gsbPrint(printmode::DayPatterns, 0); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { gsbShowHelp(window(), helptopic::WeeklyOverview); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { unloadForm(); });
}

void frmPatternCopy::formLoad()
{
    // cmdBack is the bottom right control and sets the form's size with a margin of 8.
    // QRect::right() is x + width - 1, hence the extra 1: 930 + 76 + 8 = 1014 wide and 574 + 34 +
    // 8 = 616 high.
    setFixedSize(cmdBack->geometry().right() + 1 + 8, cmdBack->geometry().bottom() + 1 + 8);
    // The database is opened before the recomputation and the reads that follow.
    gsbOpenDataBase(gdbData, gsAppPath + kWorkDbName);
    recompute::weeklyLoad();
    psbReadSyukujituCheck();
    // Applies the state just read to the holiday button and chart, and passes it on to
    // gsbSetSyukujituUse as a click would.
    chkSyukujitu_Click();
    for (int n = 1; n <= 8; ++n)
        drawBox(n);
    psbReadYearPatternData();
    setCaption(gfShowNumber ? QStringLiteral("10.年間タイマー") : QStringLiteral("年間タイマー"));
    lblYear->setVisible(gfDebug);
}

void frmPatternCopy::msbShowForm(QWidget* objForm, int iPatternNo)
{
    beginShow(objForm);
    frameWindow()->move(0, 0);  // top left of the frame
    if (iPatternNo < 9 || iPatternNo > 30)
        iPatternNo = 9;
    // setChecked emits no clicked signal, so the handler is called explicitly to store the number
    // and draw box 0. The exclusive group releases the button checked before.
    optPattern[static_cast<size_t>(iPatternNo)]->setChecked(true);
    optPattern_Click(iPatternNo);
    endShow(cmdBack);
}

// Both arguments are ignored: whatever screen was open, everything is recomputed first and then
// redrawn, including the colours and tooltips of the A-V buttons. The base class gets empty
// values.
void frmPatternCopy::msbBackForm(const QString&, int16_t)
{
    recompute::weeklyAfterCopy();
    for (int i = 0; i <= 8; ++i)
        drawBox(i);
    psbReadYearPatternData();
    FormBase::msbBackForm({}, 0);
}

int frmPatternCopy::patternOfBox(int i) const { return i == 0 ? yearPattern() : i; }

void frmPatternCopy::drawBox(int i) { gsbDrawDayStep(picPattern[static_cast<size_t>(i)], patternOfBox(i)); }

void frmPatternCopy::optPattern_Click(int n)
{
    m_yearPattern = n;
    lblYear->setText(QString::number(n));
    drawBox(0);
}

// Refreshes tooltip and colour from the stored states; needed after each change to patterns 9 to
// 30. p.no indexes optPattern directly, so the range asked for must stay within the buttons that
// were built.
void frmPatternCopy::psbReadYearPatternData()
{
    for (const PatternState& p : readPatternStates(9, 30)) {
        QPushButton* b = optPattern[static_cast<size_t>(p.no)];
        b->setToolTip(p.comment);
        paintPatternButton(b, patternButtonColour(p));
    }
}

void frmPatternCopy::psbReadSyukujituCheck()
{
    const QSignalBlocker block(chkSyukujitu);
    // A stored 255 means holiday use is off; any other value counts as on.
    chkSyukujitu->setChecked(holiday::readSettings().syukujitu != 255);
}

void frmPatternCopy::chkSyukujitu_Click()
{
    // A call arriving while the handler is still running returns at once, so the setting is not
    // applied twice.
    if (m_inSyukujitu)
        return;
    m_inSyukujitu = true;
    const bool on = chkSyukujitu->isChecked();
    cmdPattern[8]->setEnabled(on && hasScreen(QStringLiteral("frmPattern")));
    picPattern[8]->setEnabled(on);
    // The setting is passed on before box 8 is drawn, so the drawing comes after the change.
    gsbSetSyukujituUse(on, 0);
    drawBox(8);
    picPattern[8]->update();
    m_inSyukujitu = false;
}

// Called in pairs around a copy, with false before and true after. The surrounding window, if the
// form sits in one, is disabled first in both directions and enabled again as the last step before
// events are processed, so it takes no input while the controls are half switched.
void frmPatternCopy::psbSetCopyEnabled(bool fEnabled)
{
    QWidget* frame = frameWindow()->window();
    const bool inFrame = frame != frameWindow();
    if (inFrame)
        frame->setEnabled(false);
    if (!fEnabled)
        ui().setBusy(true);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdBack, cmdHelp, cmdPrint})
        w->setEnabled(fEnabled);
    for (int i = 0; i <= 7; ++i)
        picPattern[static_cast<size_t>(i)]->setEnabled(fEnabled);
    // The holiday chart returns to what its check box says, not simply to enabled; otherwise a
    // copy would make it usable with holiday use off.
    picPattern[8]->setEnabled(fEnabled && chkSyukujitu->isChecked());
    if (fEnabled)
        ui().setBusy(false);
    setEnabled(fEnabled);
    if (inFrame)
        frame->setEnabled(fEnabled);
    ui().processEvents();
}

// Copy by drag and drop -------------------------------------------------------

void frmPatternCopy::beginDrag(int i) { miDragPattern = patternOfBox(i); }

// Controls are locked during the copy and released whether or not it succeeds; a failed copy
// redraws nothing. Only box 0 can give a target above 8, and then the A-V buttons need their
// status and colours renewed as well.
void frmPatternCopy::dropOnChart(int j)
{
    const int target = patternOfBox(j);
    psbSetCopyEnabled(false);
    if (mfnfCopyPatternData(miDragPattern, target)) {
        if (target > 8) {
            gsbSetPatternStatus();
            psbReadYearPatternData();
            drawBox(0);
        } else {
            drawBox(j);
        }
    }
    psbSetCopyEnabled(true);
}

void frmPatternCopy::dropOnButton(int n)
{
    if (!mfnfCopyPatternData(miDragPattern, n))
        return;
    gsbSetPatternStatus();
    psbReadYearPatternData();
    // After a copy the target becomes the chosen pattern. With A chosen, dragging box 2 onto C
    // copies pattern 2 to 11, checks C and draws 11 in box 0. If the target was already chosen, a
    // redraw is enough.
    if (n != yearPattern()) {
        optPattern[static_cast<size_t>(n)]->setChecked(true);
        optPattern_Click(n);
    } else {
        drawBox(0);
    }
}

void frmPatternCopy::startDrag(int i)
{
    beginDrag(i);
    auto* md = new QMimeData;
    // The number travels as decimal text, which dragPatternOf reads back. The drag object takes
    // ownership of the mime data.
    md->setData(kPatternMime, QByteArray::number(miDragPattern));
    auto* drag = new QDrag(picPattern[static_cast<size_t>(i)]);
    drag->setMimeData(md);
    const QPixmap icon = dragIcon(miDragPattern);
    drag->setPixmap(icon);
    drag->setHotSpot(QPoint(icon.width() / 2, icon.height() / 2));
    drag->setDragCursor(noDropIcon(), Qt::IgnoreAction);
    // Does not return until the drag ends; the drop reaches eventFilter, and the copy runs, inside
    // this call.
    drag->exec(Qt::CopyAction);
}

// Finds which chart or button the event belongs to. Objects that are neither, and events not
// consumed here, go on to the base class.
bool frmPatternCopy::eventFilter(QObject* obj, QEvent* ev)
{
    int box = -1;
    for (int i = 0; i <= 8; ++i)
        if (obj == picPattern[static_cast<size_t>(i)])
            box = i;
    int button = 0;
    for (int n = 9; n <= 30; ++n)
        if (obj == optPattern[static_cast<size_t>(n)])
            button = n;
    if (box < 0 && button == 0)
        return FormBase::eventFilter(obj, ev);

    switch (ev->type()) {
    case QEvent::MouseButtonPress:
        // Presses on A-V buttons are left alone so that they still click; a press on an enabled
        // chart is consumed by the drag.
        if (box >= 0 && picPattern[static_cast<size_t>(box)]->isEnabled()) {
            startDrag(box);
            return true;
        }
        break;
    case QEvent::DragEnter: {
        auto* de = static_cast<QDragEnterEvent*>(ev);
        // Buttons are always possible targets, a chart only while enabled. Qt delivers the later
        // drop only to a widget that accepted the enter event.
        const bool target = box < 0 || picPattern[static_cast<size_t>(box)]->isEnabled();
        if (target && dragPatternOf(de->mimeData()) > 0) {
            de->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* de = static_cast<QDropEvent*>(ev);
        const int source = dragPatternOf(de->mimeData());
        if (source <= 0 || (box >= 0 && !picPattern[static_cast<size_t>(box)]->isEnabled()))
            break;
        de->acceptProposedAction();
        // The source is taken from the dropped data, replacing what beginDrag stored, so the copy
        // uses the number the drag carried.
        miDragPattern = source;
        if (box >= 0)
            dropOnChart(box);
        else
            dropOnButton(button);
        return true;
    }
    default: break;
    }
    return FormBase::eventFilter(obj, ev);
}

} // namespace mk
