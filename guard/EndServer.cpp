#include "EndServer.h"

#include "GuardProtocol.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace mk {

namespace {

// Longer than any end command; a peer that sends more without a zero is
// not speaking our protocol.
constexpr qsizetype kMaxMessage = 256;

bool peerIsSameUser(const QLocalSocket* socket)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

} // namespace

EndServer::EndServer(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &EndServer::onNewConnection);
}

EndServer::~EndServer() { close(); }

bool EndServer::listen(const QString& path)
{
    QLocalServer::removeServer(path);
    return server_->listen(path);
}

void EndServer::close()
{
    server_->close();
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        it.key()->disconnect(this);
        it.key()->abort();
        it.key()->deleteLater();
    }
    pending_.clear();
}

bool EndServer::isListening() const { return server_->isListening(); }

void EndServer::onNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        pending_.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void EndServer::onReadyRead(QLocalSocket* socket)
{
    auto it = pending_.find(socket);
    if (it == pending_.end())
        return;
    QByteArray& buffer = it.value();
    buffer += socket->readAll();
    const qsizetype zero = buffer.indexOf('\0');
    if (zero < 0) {
        // A message without its terminating zero is not a command (yet).
        if (buffer.size() > kMaxMessage)
            socket->disconnectFromServer();
        return;
    }
    const bool end = isGuardEndCommand(QByteArrayView(buffer).first(zero));
    buffer.clear();
    if (end) {
        emit endRequested();
        return;
    }
    socket->disconnectFromServer();
}

} // namespace mk
