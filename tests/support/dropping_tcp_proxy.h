#pragma once

// A TCP relay on 127.0.0.1 in front of another local server, for connections
// that drop and come back: while dropping, every relayed connection is cut
// and new ones are closed as soon as they arrive; afterwards connections are
// relayed again. A websocket is a TCP stream, so the realtime server sits
// behind it unchanged.
//
//   DroppingTcpProxy proxy(realtime.port());
//   ... point one client at proxy.port() ...
//   proxy.setDropping(true);   // the client loses its connection
//   proxy.setDropping(false);  // its next reconnect gets through

#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

namespace qv::test {

class DroppingTcpProxy : public QObject {
    Q_OBJECT
public:
    explicit DroppingTcpProxy(quint16 targetPort, QObject* parent = nullptr);
    ~DroppingTcpProxy() override;

    bool isListening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }

    void setDropping(bool dropping);
    bool isDropping() const { return dropping_; }
    // Relayed connections open now, and relayed since the start.
    int openConnections() const;
    int relayedConnections() const { return relayed_; }
    // Connections closed on arrival while dropping.
    int refusedConnections() const { return refused_; }

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
    };

    void onNewConnection();
    void cut(Pair& pair);

    quint16 targetPort_;
    QTcpServer server_;
    std::vector<Pair> pairs_;
    bool dropping_ = false;
    int relayed_ = 0;
    int refused_ = 0;
};

} // namespace qv::test
