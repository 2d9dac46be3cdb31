/*
 * Ties a tray icon to a menu: the About entry is handled here, while the end entry is only passed
 * on as endRequested for the receiver to act on. Nothing appears in the tray until show() is
 * called.
 */
#include "guard/ui/GuardTray.h"

#include "guard/ui/GuardAboutBox.h"
#include "guard/ui/GuardIcon.h"
#include "guard/GuardProtocol.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace mk {

GuardTray::GuardTray(QObject* parent)
    : QObject(parent), icon_(new QSystemTrayIcon(this)), menu_(new QMenu)
{
    menu_->setObjectName(QStringLiteral("mnuFile"));
    menu_->setTitle(QStringLiteral("ﾌｧｲﾙ(&F)"));
    QAction* about = menu_->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)"));
    about->setObjectName(QStringLiteral("mnuAbout"));
    menu_->addSeparator();
    QAction* end = menu_->addAction(QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"));
    end->setObjectName(QStringLiteral("mnuExit"));
    connect(about, &QAction::triggered, this, &GuardTray::showAbout);
    connect(end, &QAction::triggered, this, &GuardTray::endRequested);

    icon_->setIcon(guardIcon());
    icon_->setToolTip(QString::fromLatin1(szTrayTip));
    // Only a left click opens the menu.
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        if (why == QSystemTrayIcon::Trigger)
            menu_->popup(QCursor::pos());
    });
}

GuardTray::~GuardTray()
{
    icon_->hide();
    // The box and the menu have no parent, so they are deleted by hand. If the box is already
    // closed the pointer is null and the delete does nothing.
    delete about_.data();
    delete menu_;
}

void GuardTray::show() { icon_->show(); }

void GuardTray::showAbout()
{
    if (about_) {
        about_->raise();
        about_->activateWindow();
        return;
    }
    // Not modal-blocking: end requests and the socket keep working while it is open.
    about_ = new GuardAboutBox;
    // Closing the box deletes it, which clears the QPointer, so the next call builds a new one.
    about_->setAttribute(Qt::WA_DeleteOnClose);
    about_->show();
}

} // namespace mk
