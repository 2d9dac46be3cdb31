#pragma once
// The standby guard without its display: one instance per user, the sleep
// inhibitor held while it runs, the end command on its local socket, and
// the owners it ends without.
#include "guard/EndServer.h"
#include "guard/GuardProtocol.h"
#include "guard/SleepInhibitor.h"

#include <QLockFile>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

namespace mk {

// What logind shows as the reason when someone tries to suspend.
extern const char* const kGuardWhy;

class Guard : public QObject {
    Q_OBJECT
public:
    enum class Start { Running, AlreadyRunning, OwnerGone, Failed };

    // How often the owners are looked at (ms).
    static constexpr int kOwnerCheckMs = 500;

    explicit Guard(QObject* parent = nullptr);
    ~Guard() override;

    // Takes the lock, listens for the end command, then asks logind for the
    // inhibitor (a missing logind is not an error). A guard given an owner
    // runs only while an owner lives; one started without (by hand) runs
    // until it is told to end.
    Start start(const QDBusConnection& bus, std::optional<ProcessIdentity> owner = std::nullopt);
    void stop();

    // Another program that starts the guard while this one runs shares it.
    void addOwner(const ProcessIdentity& owner);
    // Drops the owners that have gone; emits ownersGone when none is left.
    void checkOwners();
    int ownerCount() const { return int(owners_.size()); }

    bool inhibiting() const { return inhibitor_.held(); }
    QString inhibitorError() const { return inhibitor_.lastError(); }

signals:
    void endRequested();
    void ownersGone();

private:
    std::unique_ptr<QLockFile> lock_;
    bool owned_ = false;
    std::vector<ProcessIdentity> owners_;
    QTimer ownerWatch_;
    EndServer server_;
    SleepInhibitor inhibitor_;
};

} // namespace mk
