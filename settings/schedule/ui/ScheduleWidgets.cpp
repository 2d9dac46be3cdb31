/*
 * Builds and colours the small controls of the schedule screens. The factory functions hand each
 * widget to its parent, which owns and deletes it, and give it an object name by which it can be
 * found. setCell relies on the items makeGrid created, and BehindHold ties the repainting of a
 * background window to the life of a dialog.
 */
#include "schedule/ui/ScheduleWidgets.h"

#include "store/ui/Fonts.h"
#include "store/ui/PatternList.h"
#include "store/Globals.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QEvent>
#include <QTimer>

namespace mk {

QTableWidget* makeGrid(QWidget* parent, const QString& name, int rows, const QStringList& headers)
{
    auto* g = new QTableWidget(rows, static_cast<int>(headers.size()), parent);
    g->setObjectName(name);
    // Tab leaves a list: the arrows move inside it.
    g->setTabKeyNavigation(false);
    g->setHorizontalHeaderLabels(headers);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setWordWrap(true);
    // QTableWidget starts with null items, and setCell uses item() without a check, so each cell
    // needs one.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < headers.size(); ++c)
            g->setItem(r, c, new QTableWidgetItem);
    return g;
}

// Row and column must lie inside a grid made by makeGrid.
void setCell(QTableWidget* g, int row, int col, const QString& text, std::int32_t bgr)
{
    QTableWidgetItem* it = g->item(row, col);
    it->setText(text);
    it->setBackground(vbColor(bgr));
}

BehindHold::BehindHold(QWidget* dialog, QWidget* behind)
    : QObject(dialog)
{
    // A window whose updates are already off is left alone, so release() does not switch on what
    // another holder switched off.
    if (behind && behind->updatesEnabled()) {
        m_behind = behind;
        behind->setUpdatesEnabled(false);
        dialog->installEventFilter(this);
    }
}

// Covers a dialog that is destroyed before it ever painted; otherwise the window behind would stay
// frozen.
BehindHold::~BehindHold() { release(); }

void BehindHold::release()
{
    // The QPointer is null if the window was deleted meanwhile. It is also cleared below, so a
    // second call does nothing.
    if (m_behind) {
        m_behind->setUpdatesEnabled(true);
        // At once: the update that re-enabling asks for does not reach the
        // screen while the dialog is open.
        m_behind->repaint();
    }
    m_behind = nullptr;
}

bool BehindHold::eventFilter(QObject* obj, QEvent* ev)
{
    // The filter sees the event before the dialog handles it. The zero timer puts the release off
    // until this paint is through, and further timers from later paints find nothing to release.
    if (ev->type() == QEvent::Paint && m_behind)
        QTimer::singleShot(0, this, [this] { release(); });
    return QObject::eventFilter(obj, ev);
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, const QRect& r)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(r);
    return b;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& r)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(r);
    return l;
}

QLabel* makeLegendLabel(QWidget* parent, int i, const QRect& r)
{
    static const char* const texts[] = {"- 停止", "A 選択転送", "b ツリー転送", "c 転送専用", "d 応答専用"};
    static const std::int32_t colours[] = {colour::White, colour::LightGreen, colour::LightYellow, colour::LightPink,
                                           colour::LightCyan};
    // The index is not checked and must be 0 to 4, the size of both tables.
    QLabel* l = makeLabel(parent, QStringLiteral("lblAnsMode_%1").arg(i), QString::fromUtf8(texts[i]), r);
    l->setFrameShape(QFrame::Box);
    l->setFont(fixedPitchFont());
    l->setIndent(4);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, vbColor(colours[i]));
    l->setPalette(pal);
    return l;
}

bool askYesNo(const QString& text)
{
    MsgBoxRequest box;
    box.text = text;
    box.caption = kAppTitle;
    box.icon = MsgIcon::Question;
    box.buttons = MsgButtons::YesNo;
    box.defaultButton = vbYes;
    // Any answer other than Yes counts as No.
    return ui().messageBox(box) == vbYes;
}

QLabel* makeTipLabel(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setAutoFillBackground(true);
    QPalette tip = l->palette();
    // A label draws with Window and WindowText, so the tool-tip colours are copied onto those
    // roles.
    tip.setColor(QPalette::Window, tip.color(QPalette::ToolTipBase));
    tip.setColor(QPalette::WindowText, tip.color(QPalette::ToolTipText));
    l->setPalette(tip);
    l->setFrameShape(QFrame::Box);
    l->hide();
    return l;
}

void paintPatternButton(QPushButton* b, std::optional<std::int32_t> bgr)
{
    // The checked rule sets no background, so a pressed button keeps its pattern colour. Without a
    // colour it is the whole sheet, which leaves the normal button face.
    const QString pressed = QStringLiteral("QPushButton:checked { font-weight: bold; border: 2px inset #404040; }");
    const QString sheet = bgr ? QStringLiteral("QPushButton { background-color: %1; border: 1px outset #808080; }")
                                        .arg(vbColor(*bgr).name())
                                    + pressed
                              : pressed;
    // A new sheet restyles the button: only a colour that changed pays for it.
    if (b->styleSheet() != sheet)
        b->setStyleSheet(sheet);
}

} // namespace mk
