#pragma once
// The guard's face where a tray exists: an icon whose left click opens the
// menu with the About box and the end command.
#include <QObject>
#include <QPointer>

#include "guard/ui/GuardAboutBox.h"

class QMenu;
class QSystemTrayIcon;

namespace mk {



class GuardTray : public QObject {
    Q_OBJECT
public:
    explicit GuardTray(QObject* parent = nullptr);
    ~GuardTray() override;

    void show();
    QMenu* menu() const { return menu_; }
    // Shows the About box, or brings the one already open to the front.
    void showAbout();
    GuardAboutBox* aboutBox() const { return about_; }

signals:
    void endRequested();

private:
    QSystemTrayIcon* icon_;
    QMenu* menu_;
    QPointer<GuardAboutBox> about_;
};

} // namespace mk
