/*
 * Builds the small fixed-size About dialog: an icon, three lines of text and an OK button. The
 * widgets are children of the dialog and are destroyed with it, and their object names let other
 * code find them with findChild.
 */
#include "guard/ui/GuardAboutBox.h"

#include "guard/ui/GuardIcon.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace mk {

GuardAboutBox::GuardAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    setWindowIcon(guardIcon());
    QFont face(QStringLiteral("ＭＳ Ｐゴシック"));
    face.setPointSize(9);
    // The font is set before the size is worked out below, because the size hint depends on it.
    setFont(face);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgIcon"));
    icon->setPixmap(guardIcon().pixmap(32, 32));
    auto* name = new QLabel(QStringLiteral("ドーズワード for PLD-740 Ver. 1.01"), this);
    name->setObjectName(QStringLiteral("lblName"));
    auto* maker = new QLabel(QStringLiteral("MK-586ENL 設定ソフトウェア"), this);
    maker->setObjectName(QStringLiteral("lblMaker"));
    auto* state = new QLabel(QStringLiteral("現在スタンバイモードにできません。"), this);
    state->setObjectName(QStringLiteral("lblState"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    // accept() also deletes the dialog if its opener has set WA_DeleteOnClose.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(name, 0, 1);
    grid->addWidget(maker, 1, 1);
    grid->addWidget(state, 2, 1);
    grid->addWidget(ok, 0, 2, Qt::AlignTop);
    grid->setColumnStretch(1, 1);
    // This must come last: the size hint is right only once the layout holds every widget.
    setFixedSize(sizeHint());
}

} // namespace mk
