/*
 * Accepts local connections, gathers the bytes of each until a zero arrives, and turns the message
 * into a signal. Both the pending table and the server's health are looked after by one timer,
 * which drops connections past their deadline and reopens a server that stopped by itself. A
 * non-empty path_ means the server is meant to be up; close() clears it, so the timer cannot bring
 * the server back. Signals are emitted in the middle of reading, and a receiver may close the
 * server from within them.
 */
#include "guard/EndServer.h"

#include "guard/GuardProtocol.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>

#include <sys/socket.h>
#include <unistd.h>

namespace mk {

namespace {

// Longer than any end command; a peer that sends more without a zero is
// not speaking our protocol.
constexpr qsizetype kMaxMessage = 256;

bool peerIsSameUser(const QLocalSocket* socket)
{
    // The kernel supplies these credentials, so the peer cannot choose them. If they cannot be
    // read, the peer counts as a stranger.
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
    // The access option takes effect when the socket is created, so it has to be set before
    // listen().
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(kMaxConnections);
    connect(server_, &QLocalServer::newConnection, this, &EndServer::onNewConnection);
    watch_.setInterval(250);
    connect(&watch_, &QTimer::timeout, this, &EndServer::sweep);
}

EndServer::~EndServer() { close(); }

bool EndServer::listen(const QString& path)
{
    // Path and timer are set whatever the result, so after a false return sweep() keeps trying
    // until close() is called.
    QLocalServer::removeServer(path);
    path_ = path;
    watch_.start();
    return server_->listen(path);
}

void EndServer::close()
{
    path_.clear();
    watch_.stop();
    server_->close();
    // The keys are copied because drop() changes the table during the loop.
    const QList<QLocalSocket*> sockets = pending_.keys();
    for (QLocalSocket* socket : sockets)
        drop(socket);
}

void EndServer::drop(QLocalSocket* socket)
{
    // The entry and our signal connections go before abort(), which can emit disconnected and
    // would run the cleanup a second time. Deletion is deferred because the socket may be the one
    // whose signal is being handled.
    pending_.remove(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void EndServer::sweep()
{
    const QList<QLocalSocket*> sockets = pending_.keys();
    for (QLocalSocket* socket : sockets)
        if (pending_.value(socket).deadline.hasExpired())
            drop(socket);
    // The server closes itself when accepting fails (no file descriptors
    // left): free ours and listen again on the same path.
    if (!path_.isEmpty() && !server_->isListening()) {
        const QList<QLocalSocket*> all = pending_.keys();
        for (QLocalSocket* socket : all)
            drop(socket);
        QLocalServer::removeServer(path_);
        server_->listen(path_);
    }
}

bool EndServer::isListening() const { return server_->isListening(); }

void EndServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied until it
    // yields null.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A hash has no useful order, so age comes from the running number. With numbers 1 to 8
        // held, the ninth connection pushes out number 1.
        if (pending_.size() >= kMaxConnections) {
            auto oldest = std::min_element(pending_.begin(), pending_.end(),
                                           [](const Pending& a, const Pending& b) { return a.order < b.order; });
            drop(oldest.key());
        }
        // The deadline counts from acceptance and is not renewed by data, so a peer sending one
        // byte at a time still goes at the first sweep after 2000 ms.
        pending_.insert(socket, Pending{QByteArray(), QDeadlineTimer(kConnectionTimeoutMs), ++accepted_});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
        // Bytes that came with the connection.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void EndServer::onReadyRead(QLocalSocket* socket)
{
    // The socket may have been dropped before this call, and then there is no buffer to fill.
    auto it = pending_.find(socket);
    if (it == pending_.end())
        return;
    QByteArray& buffer = it.value().buffer;
    buffer += socket->readAll();
    const qsizetype zero = buffer.indexOf('\0');
    if (zero < 0) {
        // A message without its terminating zero is not a command (yet).
        if (buffer.size() > kMaxMessage)
            socket->disconnectFromServer();
        return;
    }
    // The view points into the buffer, so both parsers must run before the buffer is cleared. The
    // parsed owner is a copy and outlives it.
    const QByteArrayView message = QByteArrayView(buffer).first(zero);
    const bool end = isGuardEndCommand(message);
    const std::optional<ProcessIdentity> owner = parseGuardOwnerCommand(message);
    buffer.clear();
    if (end) {
        // Neither the socket nor the buffer is touched after this signal, as a receiver may have
        // dropped them. The connection is left open because endGuard() takes its closing as the
        // sign that the guard is going.
        emit endRequested();
        return;
    }
    if (owner) {
        // With directly connected receivers the owner has been handled before the answer is
        // written. The write sends the literal's own zero byte, and disconnectFromServer() lets it
        // go out before closing.
        emit ownerOffered(*owner);
        socket->write("", 1);
    }
    socket->disconnectFromServer();
}

} // namespace mk
