/*
 * Relays bytes between each accepted client and a socket of its own to the target port on
 * localhost, driven by Qt signals. The two sockets are kept as a pair: data read from one is
 * written to the other, and a disconnect on either side closes both. Turning dropping on aborts
 * the stored pairs, and clients that arrive while it is on are aborted without an upstream.
 */
#include "support/dropping_tcp_proxy.h"

#include <QHostAddress>

namespace qv::test {

DroppingTcpProxy::DroppingTcpProxy(quint16 targetPort, QObject* parent)
    : QObject(parent), targetPort_(targetPort) {
    connect(&server_, &QTcpServer::newConnection, this, &DroppingTcpProxy::onNewConnection);
    // Port 0 lets the system pick a free port, which port() then reports.
    server_.listen(QHostAddress::LocalHost, 0);
}

DroppingTcpProxy::~DroppingTcpProxy() {
    for (Pair& pair : pairs_)
        cut(pair);
}

void DroppingTcpProxy::setDropping(bool dropping) {
    dropping_ = dropping;
    if (!dropping)
        return;
    for (Pair& pair : pairs_)
        cut(pair);
    pairs_.clear();
}

int DroppingTcpProxy::openConnections() const {
    int open = 0;
    for (const Pair& pair : pairs_)
        open += pair.client && pair.upstream ? 1 : 0;
    return open;
}

void DroppingTcpProxy::cut(Pair& pair) {
    // An abort, as a network that goes away: no close handshake reaches either side.
    if (pair.client) {
        // Disconnecting first keeps abort() from reaching the relay's own handlers, and
        // deleteLater() leaves the socket alive until control is back in the event loop.
        pair.client->disconnect(this);
        pair.client->abort();
        pair.client->deleteLater();
    }
    if (pair.upstream) {
        pair.upstream->disconnect(this);
        pair.upstream->abort();
        pair.upstream->deleteLater();
    }
}

void DroppingTcpProxy::onNewConnection() {
    // One signal may stand for several waiting clients, so the queue is emptied.
    while (QTcpSocket* client = server_.nextPendingConnection()) {
        if (dropping_) {
            ++refused_;
            client->abort();
            client->deleteLater();
            continue;
        }
        ++relayed_;
        auto* upstream = new QTcpSocket(this);
        client->setParent(this);
        pairs_.push_back({client, upstream});
        // The handlers hold weak pointers, because cut() can have either socket deleted.
        QPointer<QTcpSocket> c = client;
        QPointer<QTcpSocket> u = upstream;
        // What the client sends before the upstream is connected waits in
        // its own buffer: it is read once the upstream is there.
        auto toUpstream = [c, u] {
            if (c && u && u->state() == QAbstractSocket::ConnectedState)
                u->write(c->readAll());
        };
        connect(client, &QTcpSocket::readyRead, this, toUpstream);
        connect(upstream, &QTcpSocket::connected, this, toUpstream);
        connect(upstream, &QTcpSocket::readyRead, this, [c, u] {
            if (c && u)
                c->write(u->readAll());
        });
        auto closeBoth = [c, u] {
            if (c)
                c->disconnectFromHost();
            if (u)
                u->disconnectFromHost();
        };
        connect(client, &QTcpSocket::disconnected, this, closeBoth);
        connect(upstream, &QTcpSocket::disconnected, this, closeBoth);
        // An upstream that cannot connect never emits disconnected, so its error is what ends the
        // client.
        connect(upstream, &QTcpSocket::errorOccurred, this, [c](QAbstractSocket::SocketError) {
            if (c)
                c->abort();
        });
        upstream->connectToHost(QHostAddress::LocalHost, targetPort_);
    }
}

} // namespace qv::test

#include "moc_dropping_tcp_proxy.cpp"
