#include "schedule/ui/frmYear.h"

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
#include <QTimer>

namespace mk {
namespace {

constexpr int kDateRole = Qt::UserRole + 1;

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
    sstYear->verticalHeader()->show();
    sstYear->verticalHeader()->setDefaultSectionSize(20);
    sstYear->setSelectionMode(QAbstractItemView::NoSelection);
    const int widths[] = {62, 44, 44, 44, 60, 140};
    for (int c = 0; c < 6; ++c)
        sstYear->setColumnWidth(c, widths[c]);
    sstYear->horizontalHeader()->setSectionsClickable(true);
    connect(sstYear->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { sstYear_HeaderClick(c + 1); });
    if (auto* corner = sstYear->findChild<QAbstractButton*>())
        connect(corner, &QAbstractButton::clicked, this, [this] { sstYear_HeaderClick(0); });
    sstYear->viewport()->installEventFilter(this);

    makeLabel(this, QStringLiteral("lblHint"), QStringLiteral("※タイトル行をクリックすると、その項目で並び替えが出来ます。"),
              {16, 488, 425, 14});
    cmdResetSort = makeButton(this, QStringLiteral("cmdResetSort"), QStringLiteral("並び替えの解除"), {272, 504, 105, 25});
    cmdDelete = makeButton(this, QStringLiteral("cmdDelete"), QStringLiteral("すべて削除"), {16, 544, 73, 41});
    cmdDelete->setToolTip(QStringLiteral("特定日スケジュール登録をすべて削除します。"));
    cmdPrint = makeButton(this, QStringLiteral("cmdPrint"), QStringLiteral("印刷"), {128, 544, 73, 41});
    cmdPrint->setToolTip(QStringLiteral("特定日スケジュール登録一覧表を印刷します。"));
    cmdHelp = makeButton(this, QStringLiteral("cmdHelp"), QStringLiteral("ヘルプ"), {216, 544, 73, 41});
    cmdHelp->setToolTip(QStringLiteral("この画面に関する説明を表示します。"));
    cmdBack = makeButton(this, QStringLiteral("cmdBack"), QStringLiteral("戻る"), {304, 544, 73, 41});
    cmdBack->setToolTip(QStringLiteral("特定日スケジュールの登録に戻ります。"));
    for (QPushButton* b : {cmdResetSort, cmdDelete, cmdPrint, cmdHelp, cmdBack})
        b->setAutoDefault(false);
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

frmYear::~frmYear()
{
    showBehind();
    yearlist::dropYearShow();
}

void frmYear::showBehind()
{
    if (m_behind) {
        m_behind->setUpdatesEnabled(true);
        // At once: the update that re-enabling asks for does not reach the
        // screen while the list is open.
        m_behind->repaint();
    }
    m_behind = nullptr;
}

void frmYear::paintEvent(QPaintEvent* ev)
{
    QDialog::paintEvent(ev);
    if (m_behind)
        QTimer::singleShot(0, this, [this] { showBehind(); });
}

bool frmYear::mfnfShowForm(std::int16_t iPattern, std::int16_t iMode, const QString& sDate)
{
    if (iMode >= 0)
        return false;  // the repeat-rule confirmation is opened by no screen
    psbSetYearEnabled(false);
    lblMode->setText(QString::number(iMode));
    lblPatternNo->setText(QString::number(iPattern));
    lblDay->setText(sDate);
    if (yearlist::pfniMakeYearShow(Clock::now().date().year()) == 0) {
        psbSetYearEnabled(true);
        gfniMsgBox(msgno::NoSpecificDays);
        return false;
    }
    psbReadYearShow(-1, false);
    if (m_notice)
        m_notice->hide();
    // The list is as wide as its buttons; the debug labels lie beyond it.
    setFixedSize(cmdBack->geometry().right() + 1 + 16, cmdBack->geometry().bottom() + 1 + 8);
    setWindowTitle(QStringLiteral("特定日スケジュールの確認"));
    psbSetYearEnabled(true);
    if (gfDebug) {
        sstYear->setSelectionMode(QAbstractItemView::ExtendedSelection);
        sstYear->setSelectionBehavior(QAbstractItemView::SelectRows);
        cmdDelete->setText(QStringLiteral("削除"));
    }
    // The user waits for the list, not for the screen behind it to grey.
    if (QWidget* behind = parentWidget() ? parentWidget()->window() : nullptr; behind && behind->updatesEnabled()) {
        m_behind = behind;
        behind->setUpdatesEnabled(false);
    }
    exec();
    showBehind();
    ui().processEvents();
    return mfChanged;
}

void frmYear::psbReadYearShow(int iCol, bool fDescending)
{
    const std::vector<yearlist::Row> rows = yearlist::psbReadYearShow(iCol, fDescending);
    sstYear->setUpdatesEnabled(false);
    if (iCol < 0 && sstYear->rowCount() < static_cast<int>(rows.size())) {
        const int from = sstYear->rowCount();
        sstYear->setRowCount(static_cast<int>(rows.size()));
        for (int r = from; r < sstYear->rowCount(); ++r)
            for (int c = 0; c < 6; ++c) {
                auto* it = new QTableWidgetItem;
                it->setTextAlignment(c <= 2 ? Qt::AlignRight | Qt::AlignVCenter
                                     : c <= 4 ? Qt::AlignCenter
                                              : Qt::AlignLeft | Qt::AlignVCenter);
                sstYear->setItem(r, c, it);
            }
    }
    sstYear->setColumnHidden(5, !gfDebug);
    for (int r = 0; r < sstYear->rowCount(); ++r) {
        for (int c = 0; c < 6; ++c)
            setCell(sstYear, r, c, {});
        sstYear->item(r, 0)->setData(kDateRole, QVariant());
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const yearlist::Row& y = rows[i];
        const int r = static_cast<int>(i);
        const int code = y.schedule * 32 + y.pattern;
        setCell(sstYear, r, 0, toFullWidth(QString::number(y.year)));
        setCell(sstYear, r, 1, toFullWidth(QString::number(y.month)));
        setCell(sstYear, r, 2, toFullWidth(QString::number(y.day)));
        setCell(sstYear, r, 3, weekdayName(y.week, true),
                y.week == 1 ? 0xC0C0FF : y.week == 7 ? 0xFFC0C0 : colour::White);
        setCell(sstYear, r, 4, gfnsGetPatternShort(code, 1), gfnlGetPatternColor(code));
        setCell(sstYear, r, 5, y.comment);
        // The row's date travels with it; deleting never reads it back from the text.
        sstYear->item(r, 0)->setData(kDateRole, y.date());
    }
    sstYear->setUpdatesEnabled(true);
}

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

void frmYear::deleteAll(bool fBusy)
{
    if (fBusy)
        psbSetYearEnabled(false);
    if (yearlist::deleteAllYearDays() > 0) {
        mfChanged = true;
        yearlist::pfniMakeYearShow(Clock::now().date().year());
        psbReadYearShow(-1, false);
    }
    if (fBusy)
        psbSetYearEnabled(true);
}

void frmYear::cmdDelete_Click()
{
    if (!gfDebug) {
        if (gfniMsgBox(msgno::DeleteAllSpecificDays) == vbYes)
            deleteAll(true);
        return;
    }
    std::vector<QDate> dates;
    for (const QModelIndex& ix : sstYear->selectionModel()->selectedRows()) {
        const QDate d = sstYear->item(ix.row(), 0)->data(kDateRole).toDate();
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
    QDialog::keyPressEvent(ev);
}

bool frmYear::eventFilter(QObject* obj, QEvent* ev)
{
    // The hidden trigger: Shift + Ctrl with the right button deletes everything.
    if (obj == sstYear->viewport() && ev->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(ev);
        if (me->button() == Qt::RightButton && me->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier)) {
            if (askYesNo(QStringLiteral("すべて削除しますか？")))
                deleteAll(false);
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

} // namespace mk
