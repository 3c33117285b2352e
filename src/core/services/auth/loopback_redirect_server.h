#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

class QTcpServer;
class QTcpSocket;

namespace qv {

// The one-shot HTTP server that receives the browser's sign-in redirect. It
// listens on 127.0.0.1 only, takes the first complete request of any
// connection and nothing after it. Each connection gets a bounded read (size
// and time), so a silent or oversized connection is dropped without holding up
// the real redirect.
class LoopbackRedirectServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxRequestBytes = 16 * 1024;
    static constexpr int kRequestReadMs = 10'000;
    static constexpr int kAnswerDrainMs = 5'000;

    explicit LoopbackRedirectServer(QObject* parent = nullptr);
    ~LoopbackRedirectServer() override;

    // Listens on a free port; raises NetworkError when it cannot.
    void listen();
    quint16 port() const;

    // The target (path and query) of the first complete request. Raises
    // TimeoutError when none came within timeoutMs, NetworkError when the
    // server failed.
    QCoro::Task<QByteArray> waitForFirstRequest(int timeoutMs);
    // Answers that request with a 200 HTML page and ends its connection.
    void answer(const QByteArray& html);
    // Stops listening and drops every other connection at once.
    void close();

private:
    void onNewConnection();
    void onReadable(QTcpSocket* socket);
    void drop(QTcpSocket* socket);

    QTcpServer* server_;
    std::vector<QPointer<QTcpSocket>> connections_;
    QPointer<QTcpSocket> chosen_;
    struct Pending;
    std::shared_ptr<Pending> first_;
};

} // namespace qv
