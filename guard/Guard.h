#pragma once
// The standby guard without its display: one instance per user, the sleep
// inhibitor held while it runs, and the end command on its local socket.
#include "guard/EndServer.h"
#include "guard/SleepInhibitor.h"

#include <QLockFile>
#include <QObject>
#include <memory>

namespace mk {

// What logind shows as the reason when someone tries to suspend.
extern const char* const kGuardWhy;

class Guard : public QObject {
    Q_OBJECT
public:
    enum class Start { Running, AlreadyRunning, Failed };

    explicit Guard(QObject* parent = nullptr);
    ~Guard() override;

    // Takes the lock, listens for the end command, then asks logind for the
    // inhibitor (a missing logind is not an error).
    Start start(const QDBusConnection& bus);
    void stop();

    bool inhibiting() const { return inhibitor_.held(); }
    QString inhibitorError() const { return inhibitor_.lastError(); }

signals:
    void endRequested();

private:
    std::unique_ptr<QLockFile> lock_;
    EndServer server_;
    SleepInhibitor inhibitor_;
};

} // namespace mk
