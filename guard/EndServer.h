#pragma once
// The guard's local server: accepts connections of the same user only and
// reports the end command. Anything else is dropped.
#include <QHash>
#include <QObject>
#include <QString>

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

signals:
    void endRequested();

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QLocalServer* server_;
    QHash<QLocalSocket*, QByteArray> pending_;
};

} // namespace mk
