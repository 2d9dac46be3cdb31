/*
 * Builds a fixed-size dialog that shows what the control reports about itself and its driver, and
 * hands the control class a function that opens it. The registration runs while the static objects
 * of this file are initialised, so it has to happen before the handler can be used. Each opening
 * builds a new box on the stack, whose labels are filled once in the constructor.
 */
#include "surface/ui/PldAboutBox.h"

#include "surface/ui/PldIcon.h"
#include "surface/Pld_MkEnl.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace mk {

namespace {

// The parent owns the label, and the object name is the key by which findChild gets it back.
QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// The control's AboutBox() shows this box modally.
void showAboutBox(Pld_MkEnl& control)
{
    PldAboutBox box(control);
    box.exec();
}

// The variable exists only so that its initialiser runs; the value is not used afterwards.
[[maybe_unused]] const bool aboutBoxInstalled = [] {
    Pld_MkEnl::setAboutBoxHandler(&showAboutBox);
    return true;
}();

} // namespace

PldAboutBox::PldAboutBox(Pld_MkEnl& control, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgAbout"));
    setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    QFont face(QStringLiteral("ＭＳ Ｐゴシック"));
    face.setPointSize(9);
    setFont(face);

    auto* icon = new QLabel(this);
    icon->setPixmap(pldIcon().pixmap(32, 32));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    // The icon spans the first two rows, the name and version span columns 1 to 3, and the driver
    // row uses those three columns singly.
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(label(this, "lblName", control.MyName()), 0, 1, 1, 3);
    grid->addWidget(label(this, "lblVersion", QStringLiteral("Version ") + control.MyVersion()), 1, 1, 1, 3);
    grid->addWidget(label(this, "lblUsb", QStringLiteral("USB Driver ")), 2, 1);
    grid->addWidget(label(this, "lblDriverName", control.DriverName()), 2, 2);
    grid->addWidget(label(this, "lblDriverVersion", QStringLiteral("Version ") + control.DriverVersion()), 2, 3);
    grid->addWidget(label(this, "lblLegal", QStringLiteral("MK-586ENL 設定ソフトウェア")), 3, 1, 1, 3);
    grid->addWidget(ok, 0, 4, Qt::AlignTop);
    // The size is fixed last, as the hint counts only the widgets already in the grid.
    setFixedSize(sizeHint());
}

} // namespace mk
