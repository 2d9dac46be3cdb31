/*
 * Paints a small panel from the control's current figures and two marks that flash on its signals.
 * A lit signal sets a flag and starts a one-shot timer that clears it again, and both steps ask
 * for a repaint. The figures are not stored here but fetched from the control at each paint, so
 * the pointer to it is dropped as soon as the control is destroyed.
 */
#include "surface/ui/PldIndicator.h"

#include "surface/Pld_MkEnl.h"
#include "surface/ui/PldIcon.h"

#include <QPainter>
#include <QTimer>

namespace mk {

namespace {
// A mark stays lit this long so that a tick can be seen at all.
constexpr int kMarkMs = 20;
}

PldIndicator::PldIndicator(Pld_MkEnl* control, QWidget* parent) : QWidget(parent), control_(control)
{
    setObjectName(QStringLiteral("pldIndicator"));
    setFixedSize(112, 42);  // the control keeps its size whatever the container asks
    connect(control, &Pld_MkEnl::modeMarkChanged, this, [this](bool lit) { light(modeLit_, lit); });
    connect(control, &Pld_MkEnl::statusMarkChanged, this, [this](bool lit) { light(statusLit_, lit); });
    // The control is not owned and may go first; texts() then returns no lines instead of calling
    // through a dead pointer.
    connect(control, &QObject::destroyed, this, [this] { control_ = nullptr; });
}

// A signal with false only repaints; the mark goes dark through the timer alone.
void PldIndicator::light(bool& mark, bool lit)
{
    if (lit) {
        mark = true;
        // With the widget as context the timer call is dropped if the widget is destroyed, so the
        // reference to its member cannot outlive it.
        QTimer::singleShot(kMarkMs, this, [this, &mark] {
            mark = false;
            update();
        });
    }
    update();
}

QStringList PldIndicator::texts() const
{
    if (!control_)
        return {};
    return {QString::asprintf("mlStatus =%3d ", control_->CardStatus()),
            QString::asprintf("mlMode   =%3d ", control_->reportedMode()),
            QString::asprintf("%6d/%6d ", control_->Position(), control_->Length())};
}

void PldIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawPixmap(0, 0, pldIcon().pixmap(32, 32));
    // The dark edges are drawn last and so win the two corners they share with the white ones.
    auto mark = [&p](const QRect& r, bool lit, const QColor& colour) {
        p.fillRect(r, lit ? colour : QColor(Qt::white));
        p.setPen(QColor(255, 255, 255));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(QColor(64, 64, 64));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    };
    mark(QRect(0, 32, 10, 10), modeLit_, QColor(0, 0, 255));
    mark(QRect(22, 32, 10, 10), statusLit_, QColor(255, 0, 0));
    QFont face(QStringLiteral("ＭＳ ゴシック"));
    // The size is in pixels, not points, so that the text fits its 14-pixel rows at any screen
    // resolution.
    face.setPixelSize(12);
    p.setFont(face);
    p.setPen(Qt::black);
    const QStringList lines = texts();
    // Three rows of 14 fill the height of 42; texts() must not return more lines than there are
    // entries here.
    const int ys[] = {0, 14, 28};
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QRect(35, ys[i], width() - 35, 14), Qt::AlignLeft | Qt::AlignTop, lines[i]);
}

} // namespace mk
