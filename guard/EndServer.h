#pragma once
// The guard's local server: accepts connections of the same user only and
// reports the end command and the owners handed over. Anything else is
// dropped. It holds a few
// connections at a time, each for a short while, and listens again should
// the server close itself (out of file descriptors), so that a flood of
// idle connections can neither starve an end request nor silence the guard.
#include "guard/GuardProtocol.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

class QLocalServer;
class QLocalSocket;

namespace mk {

class EndServer : public QObject {
    Q_OBJECT
public:
    explicit EndServer(QObject* parent = nullptr);
    ~EndServer() override;

    // Listens on `path`, replacing a socket file a crashed guard left. The
    // caller holds the guard's lock, so no live guard owns that file.
    bool listen(const QString& path);
    void close();
    bool isListening() const;

    // Connections held at a time; the oldest goes for a new one beyond it.
    static constexpr int kMaxConnections = 8;
    // How long a connection may stay without completing a command (ms).
    static constexpr int kConnectionTimeoutMs = 2000;
    int connectionCount() const { return int(pending_.size()); }

signals:
    void endRequested();
    // Answered with a zero byte once the receivers have it.
    void ownerOffered(const mk::ProcessIdentity& owner);

private:
    struct Pending {
        QByteArray buffer;
        QDeadlineTimer deadline;
        quint64 order = 0;
    };
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);
    void drop(QLocalSocket* socket);
    void sweep();

    QLocalServer* server_;
    QHash<QLocalSocket*, Pending> pending_;
    QString path_;        // while it is meant to listen
    QTimer watch_;        // time-outs and the server's health
    quint64 accepted_ = 0;
};

} // namespace mk
