/*
 * Waits on a local TCP port for one HTTP request and sends one page back to it. Callers use
 * listen() first, then port() and waitForFirstRequest(), then answer() and close(). Each socket
 * gathers bytes in onReadable() until one holds a full request head; that socket becomes chosen_,
 * and its target settles the Deferred that the waiter awaits. Connections that arrive afterwards
 * are aborted.
 */
#include "core/services/auth/loopback_redirect_server.h"

#include "base/async/deferred.h"
#include "base/errors.h"
#include "base/time/time_source.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace qv {

struct LoopbackRedirectServer::Pending {
    Deferred<QByteArray> request;
};

namespace {

const char* const kBufferProperty = "qv_request_buffer";

// The target of a request line "METHOD TARGET HTTP/x.y", or empty.
QByteArray targetOf(const QByteArray& head) {
    const qsizetype end = head.indexOf("\r\n");
    const QList<QByteArray> parts = head.left(end).split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || !parts[2].startsWith("HTTP/"))
        return {};
    if (!parts[1].startsWith('/'))
        return {};
    return parts[1];
}

} // namespace

LoopbackRedirectServer::LoopbackRedirectServer(QObject* parent)
    : QObject(parent), server_(new QTcpServer(this)), first_(std::make_shared<Pending>()) {
    connect(server_, &QTcpServer::newConnection, this, &LoopbackRedirectServer::onNewConnection);
    // Without this a failed accept would leave the waiter hanging until its time-out.
    connect(server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        first_->request.reject(std::make_exception_ptr(
            NetworkError(QStringLiteral("loopback server: ") + server_->errorString())));
    });
}

LoopbackRedirectServer::~LoopbackRedirectServer() {
    close();
}

void LoopbackRedirectServer::listen() {
    // The IPv4 loopback only: nothing outside this machine can reach it.
    if (!server_->listen(QHostAddress(QHostAddress::LocalHost), 0))
        throw NetworkError(QStringLiteral("cannot open the loopback server: ") +
                           server_->errorString());
}

// Zero unless the server is listening, so read it after listen() and before close().
quint16 LoopbackRedirectServer::port() const {
    return server_->serverPort();
}

QCoro::Task<QByteArray> LoopbackRedirectServer::waitForFirstRequest(int timeoutMs) {
    // A copy shares the same result. After the await only locals are used, so the wait does not
    // need the server object to stay alive.
    Deferred<QByteArray> first = first_->request;
    // Deleted later: the time-out resumes this coroutine from inside its signal.
    auto* timer = new Timer();
    timer->setSingleShot(true);
    connect(timer, &Timer::timeout, timer, [first, timeoutMs]() mutable {
        first.reject(std::make_exception_ptr(
            TimeoutError(QStringLiteral("no sign-in redirect within %1 s").arg(timeoutMs / 1000))));
    });
    timer->start(timeoutMs);
    // Runs on the normal return and when the await raises, so the timer is released on both paths.
    struct Cleanup {
        Timer* timer;
        ~Cleanup() {
            timer->stop();
            timer->deleteLater();
        }
    } cleanup{timer};
    co_return co_await first;
}

void LoopbackRedirectServer::onNewConnection() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // Both tests are needed: chosen_ turns null once the socket is answered or deleted, while
        // the request stays done.
        if (chosen_ || first_->request.isDone()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connections_.emplace_back(socket);
        // Counted from the accept and not restarted by arriving bytes, so a slow trickle gains no
        // extra time.
        Timer::singleShot(kRequestReadMs, socket, [this, socket] { drop(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackRedirectServer::onReadable(QTcpSocket* socket) {
    if (chosen_ || first_->request.isDone()) {
        drop(socket);
        return;
    }
    QByteArray buffer = socket->property(kBufferProperty).toByteArray();
    // Reads at most one byte past the limit: with 16000 bytes held it asks for 385, reaching
    // 16385, which is enough to detect an oversized head. A stored buffer holds at most 16384, so
    // the count stays at least 1.
    buffer += socket->read(kMaxRequestBytes + 1 - buffer.size());
    // Searched in the whole buffer, since the blank line may be split between two reads.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (buffer.size() > kMaxRequestBytes)
            drop(socket);
        else
            socket->setProperty(kBufferProperty, buffer);
        return;
    }
    const QByteArray target = targetOf(buffer.left(headEnd));
    if (target.isEmpty()) {
        drop(socket);
        return;
    }
    // Set before resolve(), which may resume the waiter at once; answer() called from there needs
    // the socket.
    chosen_ = socket;
    socket->setProperty(kBufferProperty, QVariant());
    first_->request.resolve(target);
}

// Works once for a request: chosen_ is cleared at the end, so a second call raises NetworkError.
void LoopbackRedirectServer::answer(const QByteArray& html) {
    QTcpSocket* socket = chosen_;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        throw NetworkError(QStringLiteral("the browser's connection closed before the answer"));
    QByteArray response = "HTTP/1.1 200 OK\r\n"
                          "Content-Type: text/html; charset=utf-8\r\n"
                          "Cache-Control: no-store\r\n"
                          "Connection: close\r\n"
                          "Content-Length: " +
                          QByteArray::number(html.size()) + "\r\n\r\n" + html;
    // Counts the bytes taken into the socket's buffer, not those the browser has received.
    if (socket->write(response) != response.size())
        throw NetworkError(QStringLiteral("could not answer the browser: ") +
                           socket->errorString());
    // The answered connection leaves the server and ends on its own once the
    // page is written; a browser that never reads it is cut off.
    socket->setParent(nullptr);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    Timer::singleShot(kAnswerDrainMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    // Closes after the buffered bytes are written, whereas abort() would discard them.
    socket->disconnectFromHost();
    chosen_ = nullptr;
}

void LoopbackRedirectServer::close() {
    server_->close();
    for (const auto& socket : connections_) {
        // Skips sockets already deleted, the chosen one handled below, and an answered one, which
        // has lost its parent and is still sending its page.
        if (socket && socket != chosen_.data() && socket->parent() == server_)
            drop(socket);
    }
    connections_.clear();
    if (chosen_) {
        drop(chosen_);
        chosen_ = nullptr;
    }
}

// abort() can emit disconnected at once, but deletion waits for the event loop, so close() can
// drop sockets while iterating.
void LoopbackRedirectServer::drop(QTcpSocket* socket) {
    socket->abort();
    socket->deleteLater();
}

} // namespace qv

#include "moc_loopback_redirect_server.cpp"
