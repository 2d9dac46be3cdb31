/*
 * Builds the progress window, shows it inside the MDI area when there is one, and keeps a global
 * pointer to the latest instance for activeWorkingWindow(). With no parent given, the constructor
 * hands the widget to the MDI host, and sizing, centring and unloading then act on the sub-window
 * that frameWindow() finds. Confirming the cancel question only sets the shared flag gfCancel;
 * nothing here stops the work itself.
 */
#include "screens/frmWorking.h"

#include "store/Caption.h"
#include "store/ui/Fonts.h"
#include "screens/FormBase.h"
#include "store/Globals.h"
#include "store/UiPort.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace mk {
namespace {
// QPointer turns null when the widget is destroyed, so the destructor has nothing to reset. After
// unload() the pointer stays set until the deferred deletion runs.
QPointer<frmWorking> g_working;
}

frmWorking* activeWorkingWindow() { return g_working.data(); }

frmWorking::frmWorking(QWidget* cardScreen, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmWorking"));
    g_working = this;

    lblWorking = new QLabel(QStringLiteral("データ書き込み中"), this);
    lblWorking->setObjectName(QStringLiteral("lblWorking"));
    lblWorking->setAlignment(Qt::AlignCenter);
    // It names channels and patterns in full-width forms.
    QFont bold = fixedPitchFont();
    bold.setBold(true);
    lblWorking->setFont(bold);

    pgbWorking = new QProgressBar(this);
    pgbWorking->setObjectName(QStringLiteral("pgbWorking"));
    pgbWorking->setTextVisible(false);
    pgbWorking->setMinimumWidth(360);

    lblCaution = new QLabel(QStringLiteral("データが壊れる恐れがある為、カードを抜かないでください。"), this);
    lblCaution->setObjectName(QStringLiteral("lblCaution"));
    lblCaution->setAlignment(Qt::AlignCenter);
    lblCaution->setStyleSheet(QStringLiteral("color: red;"));

    auto numberLabel = [this](const char* name, const char* tip) {
        auto* l = new QLabel(QStringLiteral("0"), this);
        l->setObjectName(QLatin1String(name));
        l->setToolTip(QLatin1String(tip));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        return l;
    };
    lblLength = numberLabel("lblLength", "LenBlock");
    lblOffset = numberLabel("lblOffset", "Offset");
    lblValue = numberLabel("lblValue", "Value");
    lblMax = numberLabel("lblMax", "Max");

    cmdCancel = new QPushButton(QStringLiteral("中止"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdCancel, &QPushButton::clicked, this, &frmWorking::cmdCancel_Click);

    auto* col = new QVBoxLayout(this);
    col->addWidget(lblWorking);
    col->addWidget(pgbWorking);
    col->addWidget(lblCaution);
    auto* numbers = new QHBoxLayout;
    for (QLabel* l : {lblLength, lblOffset, lblValue, lblMax})
        numbers->addWidget(l);
    col->addLayout(numbers);
    col->addWidget(cmdCancel, 0, Qt::AlignHCenter);
    col->addSpacing(16);  // 240 twips below the last control

    // Hidden widgets take no room in the layout, so this has to come before adjustSize() for the
    // window to shrink outside debug mode.
    for (QWidget* w : std::initializer_list<QWidget*>{lblLength, lblOffset, lblValue, lblMax, cmdCancel})
        w->setVisible(gfDebug);
    setWindowTitle(gfnsScreenCaption(QStringLiteral("20"), QStringLiteral("動作中")));

    if (QMdiAreaHost* host = screenHost(); host && !parent) {
        QMdiSubWindow* sub = host->addScreen(this);
        // A fixed dialog border without a control box.
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    adjustSize();
    // The frame is sized after its content, and centring comes last because it needs the final
    // size.
    frameWindow()->adjustSize();
    if (cardScreen)
        centreOn(cardScreen);
}

frmWorking::~frmWorking() = default;

QWidget* frmWorking::frameWindow()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

void frmWorking::centreOn(QWidget* cardScreen)
{
    QWidget* win = frameWindow();
    QWidget* area = cardScreen;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(cardScreen->parentWidget()))
        area = sub;
    const QRect inner = area->contentsRect();
    QPoint topLeft((inner.width() - win->width()) / 2, (inner.height() - win->height()) / 2);
    // The offset is relative to the card screen, but move() expects coordinates of the window's
    // own parent. For an 800x600 area and a 400x200 window the offset is (200, 200) before this
    // mapping.
    if (win->parentWidget() && area != win->parentWidget())
        topLeft = area->mapTo(win->parentWidget(), topLeft);
    win->move(topLeft);
}

void frmWorking::unload()
{
    ui().setBusy(false);
    // Pending events run while the window still exists; deleteLater() then leaves the deletion to
    // the event loop, so a handler still on the stack keeps a valid object.
    ui().processEvents();
    frameWindow()->hide();
    frameWindow()->deleteLater();
}

void frmWorking::keyPressEvent(QKeyEvent* ev)
{
    if (!pressFocusedButton(this, ev))
        QWidget::keyPressEvent(ev);
}

void frmWorking::cmdCancel_Click()
{
    MsgBoxRequest box;
    box.text = QStringLiteral("中止するとカードが壊れる恐れがあります。\n中止しますか？");
    box.caption = kAppTitle;
    box.icon = MsgIcon::Critical;
    box.buttons = MsgButtons::YesNo;
    // Return accepts the stop, while Escape counts as No and lets the work go on.
    box.defaultButton = vbYes;
    box.escapeButton = vbNo;
    box.systemModal = true;
    if (ui().messageBox(box) == vbYes)
        gfCancel = true;
}

} // namespace mk
