/*
 * Shows the findings of a data check in a modal list and turns the user's answer into a return
 * value. gfnlShowDataErrors creates the dialog, has psbSetFindings fill it and then runs it.
 * Filling comes before showing, because the number of warnings decides whether cmdNext is enabled,
 * and showEvent picks the focus from that. The answer travels through the shared flag gfCancel,
 * not through the result of exec.
 */
#include "card/ui/frmDataError.h"
#include "screens/FormBase.h"

#include "store/ui/Fonts.h"

#include "store/Caption.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "store/ui/WindowHelpers.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

namespace mk {
namespace {

// Draws a 16 by 16 icon in code: a red disc with a white cross for kWarning, and a yellow triangle
// with an exclamation mark for any other level.
QIcon levelIcon(int level)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (level == card::kWarning) {
        p.setBrush(QColor(220, 0, 0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(1, 1, 14, 14);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(5, 5, 11, 11);
        p.drawLine(11, 5, 5, 11);
    } else {
        p.setBrush(QColor(255, 200, 0));
        p.setPen(QColor(120, 90, 0));
        p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(15, 14), QPoint(1, 14)}));
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(8, 5, 8, 9);
        p.drawPoint(8, 12);
    }
    return QIcon(pm);
}

// Twips to pixels.
constexpr int tw(int twips) { return twips / 15; }

} // namespace

// The window flags ask for a title but no close button, which leaves the buttons and Esc as the
// ways out. Positions are given in twips, 15 to the pixel: the width is 9495 / 15 - 6 = 627.
frmDataError::frmDataError(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmDataError"));
    setWindowTitle(gfShowNumber ? QStringLiteral("18.エラー一覧ー") : QStringLiteral("エラー一覧"));
    setFixedSize(tw(9495) - 6, tw(6345) - 26);

    lblHint = new QLabel(this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setGeometry(tw(240), tw(120), tw(9015), tw(480));

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(tw(120), tw(660), tw(9135), 2);

    lvwError = new QTreeWidget(this);
    lvwError->setObjectName(QStringLiteral("lvwError"));
    lvwError->setGeometry(tw(240), tw(780), tw(9015), tw(4455));
    lvwError->setRootIsDecorated(false);
    // The findings name patterns and channels in full-width forms.
    lvwError->setFont(fixedPitchFont());
    lvwError->setHeaderLabels({QStringLiteral("登録の種類"), QStringLiteral("エラー情報"), QStringLiteral("種類")});
    lvwError->setColumnWidth(0, tw(2000));
    lvwError->setColumnWidth(1, tw(6000));
    lvwError->setColumnWidth(2, tw(700));
    lvwError->header()->setSectionsClickable(true);
    lvwError->header()->setSortIndicatorShown(true);
    // The tree's own sorting is not switched on. A click sorts the present rows once through
    // columnClick, and rows added later go in at the end.
    connect(lvwError->header(), &QHeaderView::sectionClicked, this, &frmDataError::columnClick);

    lblWorning = new QLabel(QStringLiteral("0"), this);
    lblWorning->setObjectName(QStringLiteral("lblWorning"));
    lblWorning->setGeometry(tw(240), tw(5400), tw(1000), tw(300));
    lblWorning->setVisible(gfDebug);

    auto button = [this](const char* name, const QString& text, const QString& tip, int x) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setGeometry(tw(x), tw(5340), tw(1095), tw(615));
        // Without this a focused button would take over Enter in a QDialog. Enter is meant for
        // cmdNext, the default button.
        b->setAutoDefault(false);
        return b;
    };
    cmdHelp = button("cmdHelp", QStringLiteral("ヘルプ"), QStringLiteral("この画面に関する説明を表示します。"), 5520);
    helpOnF1(this);
    cmdBack = button("cmdBack", QStringLiteral("戻る"), QStringLiteral("カード画面に戻ります。"), 6780);
    cmdNext = button("cmdNext", QStringLiteral("続行"), QStringLiteral("登録データの作成を続けます。"), 8040);
    cmdNext->setDefault(true);

    connect(cmdNext, &QPushButton::clicked, this, [this] {
        if (!cmdNext->isEnabled())
            return;
        // Must be set before the dialog closes, because gfnlShowDataErrors reads this flag
        // afterwards.
        gfCancel = false;
        accept();
    });
    connect(cmdBack, &QPushButton::clicked, this, [this] {
        gfCancel = true;
        reject();
    });
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        // The help topic follows the mode that psbSetFindings stored.
        gsbShowHelp(window(), m_mode == int(card::CheckMode::Operation) ? helptopic::DataCheckTest : helptopic::DataCheck);
    });
}

// Replaces the whole list, in the order of the findings, and sets the hint for the mode. Two
// cautions and one warning give a count of 1 and a disabled cmdNext; an empty list gives 0 and
// leaves it enabled.
void frmDataError::psbSetFindings(const std::vector<card::Finding>& findings, card::CheckMode mode)
{
    m_mode = int(mode);
    const QString what = mode == card::CheckMode::Operation
                             ? QStringLiteral("工事試験設定データをカードに書き込めません｡")
                             : QStringLiteral("登録データをカードに書き込めません。");
    lblHint->setText(QStringLiteral("以下のエラーが見つかりました。\nエラーの種類に警告がある場合は警告エラーを解決するまで")
                     + what);
    lvwError->clear();
    int warnings = 0;
    for (const card::Finding& f : findings) {
        auto* item = new QTreeWidgetItem(lvwError);
        item->setText(0, f.kind);
        item->setText(1, f.text);
        item->setText(2, f.level == card::kWarning ? QStringLiteral("警告") : QStringLiteral("注意"));
        item->setIcon(0, levelIcon(f.level));
        if (f.level == card::kWarning)
            ++warnings;
    }
    lblWorning->setText(QString::number(warnings));
    cmdNext->setEnabled(warnings == 0);
}

// A click on the current column turns the order round, and another column starts ascending. As the
// sort starts as column 0 ascending, a first click on column 0 sorts descending.
void frmDataError::columnClick(int column)
{
    if (column == m_sortColumn)
        m_order = m_order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else {
        m_sortColumn = column;
        m_order = Qt::AscendingOrder;
    }
    lvwError->sortItems(m_sortColumn, m_order);
    // The header can turn its arrow by itself on a click, so the arrow is set here to the order
    // really used.
    lvwError->header()->setSortIndicator(m_sortColumn, m_order);
}

void frmDataError::showEvent(QShowEvent* ev)
{
    QDialog::showEvent(ev);
    // A disabled button cannot take the focus, so cmdBack gets it when there are warnings.
    gsbSetFocus(cmdNext->isEnabled() ? cmdNext : cmdBack);
}

// Returns 1 to stop and 0 to go on.
int gfnlShowDataErrors(const std::vector<card::Finding>& findings, card::CheckMode mode, QWidget* owner)
{
    frmDataError list(owner);
    list.psbSetFindings(findings, mode);
    // Esc rejects the dialog without running cmdBack's handler, so the flag must already say
    // cancel before exec.
    gfCancel = true;  // Esc is 戻る
    list.exec();
    return gfCancel ? 1 : 0;
}

} // namespace mk
