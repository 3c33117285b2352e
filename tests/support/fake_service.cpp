/*
 * Runs a small HTTP/1.1 server on loopback that records requests and answers them from routes set
 * by a test. Bytes from a socket collect in its connection's buffer; processNext() cuts one
 * request off the front, records it, asks responseFor() for the answer and lets act() carry it
 * out. The connection stays busy until finishAnswer() clears it and looks in the buffer for the
 * next request, so answers leave in request order. Answers that hang or hold their body wait in
 * held_ until releaseHeld() finishes them, oldest first.
 */
#include "support/fake_service.h"

#include "support/test_util.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace qv::test {

// ---------------------------------------------------------------- requests

QByteArray RecordedRequest::path() const {
    const auto q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray RecordedRequest::query() const {
    const auto q = target.indexOf('?');
    // "/a?x=1" gives "x=1"; a target ending in a bare "?" gives the same empty result as one
    // without a query.
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

std::optional<QByteArray> RecordedRequest::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

Json RecordedRequest::json() const {
    return parseJson(body);
}

bool routeMatches(QByteArrayView routeMethod, const QString& pattern,
                  const RecordedRequest& request) {
    // Methods compare case-sensitively, so a route for "get" does not match a "GET" request.
    if (routeMethod != "*" && routeMethod != request.method)
        return false;
    const QByteArray p = pattern.toUtf8();
    // The star is tested before the question mark, so "/a?x=*" is a prefix of path and query
    // together, not an exact target.
    if (p.endsWith('*'))
        return request.target.startsWith(p.chopped(1));
    if (p.contains('?'))
        return request.target == p;
    return request.path() == p;
}

// ---------------------------------------------------------------- multipart

namespace {

// Serves both request heads and the heads of multipart parts. Splitting on LF and dropping one CR
// accepts either line ending.
QList<QPair<QByteArray, QByteArray>> parseHeaderLines(QByteArrayView block) {
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const QByteArray& line : block.toByteArray().split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        const auto colon = l.indexOf(':');
        // Blank lines and lines without a name before the colon are skipped, not reported.
        if (colon <= 0)
            continue;
        headers.append({l.left(colon).trimmed(), l.mid(colon + 1).trimmed()});
    }
    return headers;
}

// The value of a parameter such as name="x" in a header value.
std::optional<QByteArray> headerParam(const QByteArray& value, QByteArrayView param) {
    for (const QByteArray& piece : value.split(';')) {
        const QByteArray p = piece.trimmed();
        const auto eq = p.indexOf('=');
        // Pieces without "=" are passed over: in form-data; name="x" the first piece is skipped
        // and the second yields x.
        if (eq <= 0 || p.left(eq).trimmed().compare(param, Qt::CaseInsensitive) != 0)
            continue;
        QByteArray v = p.mid(eq + 1).trimmed();
        // The size check keeps a lone quote character from counting as both the opening and the
        // closing one.
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return std::nullopt;
}

} // namespace

// At the top of each round pos stands on a delimiter. Any break in the structure returns an empty
// list, dropping the parts already collected, so a test never sees half a result.
QList<MultipartPart> parseMultipart(const RecordedRequest& request) {
    const auto type = request.header("Content-Type");
    if (!type || !type->trimmed().toLower().startsWith("multipart/"))
        return {};
    // Lower-casing above was for the type check only; the boundary is case-sensitive and comes
    // from the untouched value.
    const auto boundary = headerParam(*type, "boundary");
    if (!boundary || boundary->isEmpty())
        return {};
    const QByteArray delimiter = "--" + *boundary;
    const QByteArray& body = request.body;
    QList<MultipartPart> parts;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return {};
    for (;;) {
        pos += delimiter.size();
        // The two bytes after a delimiter decide: "--" ends the body, CRLF starts another part,
        // anything else is malformed.
        if (body.mid(pos, 2) == "--")
            return parts; // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return {};
        pos += 2;
        const auto headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            return {};
        // The CRLF before a delimiter belongs to the delimiter, so it is part of the search and
        // stays out of the data.
        const auto next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            return {};
        MultipartPart part;
        part.headers = parseHeaderLines(QByteArrayView(body).sliced(pos, headersEnd - pos));
        for (const auto& [key, value] : part.headers) {
            if (key.compare("Content-Disposition", Qt::CaseInsensitive) == 0) {
                part.name = headerParam(value, "name").value_or(QByteArray());
                // Stays nullopt without a filename parameter, which tells a plain field from a
                // file with an empty name.
                part.fileName = headerParam(value, "filename");
            } else if (key.compare("Content-Type", Qt::CaseInsensitive) == 0) {
                part.contentType = value;
            }
        }
        // With headersEnd at 50 and next at 60, the data is the 6 bytes from 54 on.
        part.data = body.mid(headersEnd + 4, next - (headersEnd + 4));
        parts.append(part);
        // Steps over the CRLF only, leaving pos on the delimiter as the loop expects.
        pos = next + 2;
    }
}

// ---------------------------------------------------------------- responses

FakeResponse FakeResponse::json(int status, const Json& body) {
    FakeResponse r;
    r.statusCode = status;
    r.contentType = "application/json";
    r.body = dumpJson(body);
    return r;
}

FakeResponse FakeResponse::raw(int status, QByteArray body, QByteArray contentType) {
    FakeResponse r;
    r.statusCode = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

FakeResponse FakeResponse::status(int status) {
    // A default FakeResponse has the body "{}" and a JSON type, so both are emptied explicitly.
    return raw(status, {}, {});
}

FakeResponse FakeResponse::message(int status, const char* text) {
    return json(status, {{"message", text}});
}

// Appends without replacing: a name given twice sends two lines, and these come in addition to the
// ones headBytes() writes itself.
FakeResponse& FakeResponse::header(QByteArray name, QByteArray value) {
    extraHeaders.append({std::move(name), std::move(value)});
    return *this;
}
FakeResponse& FakeResponse::delay(int realMs) {
    delayMs = realMs;
    return *this;
}
// The returned object only marks the place in the queue; releaseHeld() calls decide and sends that
// result in place of this one's status and body.
FakeResponse FakeResponse::later(std::function<FakeResponse()> decide) {
    FakeResponse held;
    held.mode = Mode::Hang;
    held.decideAtRelease = std::move(decide);
    return held;
}

// The mode is one field, so the last mode modifier in a chain wins. The delay is separate and
// combines with every mode.
FakeResponse& FakeResponse::hang() {
    mode = Mode::Hang;
    return *this;
}
FakeResponse& FakeResponse::holdBody() {
    mode = Mode::HoldBody;
    return *this;
}
FakeResponse& FakeResponse::drop() {
    mode = Mode::Drop;
    return *this;
}
FakeResponse& FakeResponse::truncate() {
    mode = Mode::Truncate;
    return *this;
}

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        // Unlisted codes still get a phrase, so a test may send any number, such as "HTTP/1.1 418
        // Status".
        return "Status";
    }
}

// HTTP gives these statuses no body. headBytes() and bodyBytes() both ask here, since stray body
// bytes on a kept connection would be read as the start of the next response.
bool bodyless(int status) {
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

QByteArray headBytes(const FakeResponse& r, bool keepAlive) {
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(r.statusCode) + ' ' + reasonPhrase(r.statusCode) + "\r\n";
    if (!r.contentType.isEmpty())
        out += "Content-Type: " + r.contentType + "\r\n";
    // Always the full body size, even when the body is held or cut short, so the client knows that
    // more bytes are due.
    if (!bodyless(r.statusCode))
        out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    for (const auto& [name, value] : r.extraHeaders)
        out += name + ": " + value + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    return out;
}

QByteArray bodyBytes(const FakeResponse& r) {
    return bodyless(r.statusCode) ? QByteArray() : r.body;
}

} // namespace

// ---------------------------------------------------------------- service

struct FakeService::Connection {
    int id = 0;
    // Becomes null when Qt deletes the socket, while this struct may live on in a held entry.
    QPointer<QTcpSocket> socket;
    // Bytes received but not yet parsed: part of a request, or several requests in a row.
    QByteArray buffer;
    // A request is being answered (or held); later ones wait in the buffer.
    bool busy = false;
    // Taken from the Connection header of the request being answered, and read again when the
    // answer is finished.
    bool closeAfterAnswer = false;
    // Set once by removeConnection(). Held entries and delayed answers check it before touching
    // the socket.
    bool gone = false;
};

struct FakeService::Route {
    QByteArray method;
    QString pattern;
    FakeHandler handler;
};

// Shares ownership of the connection, so the entry stays valid after the client leaves.
// headersSent tells releaseHeld() that only the body is still due.
struct FakeService::Held {
    ConnectionPtr connection;
    FakeResponse response;
    bool headersSent = false;
};

FakeService::FakeService(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
    // Port 0 lets the system pick a free port, so services running side by side do not collide.
    // Failure ends the process, so a constructed service has been listening.
    if (!server_->listen(QHostAddress::LocalHost, 0))
        qFatal("FakeService: cannot listen on 127.0.0.1: %s", qPrintable(server_->errorString()));
    connect(server_, &QTcpServer::newConnection, this, &FakeService::onNewConnection);
}

FakeService::~FakeService() {
    // server_ is a child object and is destroyed after the members of this class, so the
    // connections are closed while open_ and held_ still exist.
    shutdown();
}

quint16 FakeService::port() const {
    return server_->serverPort();
}

bool FakeService::listenOn(quint16 port) {
    // A QTcpServer that is already listening refuses another listen(), so the old port is given up
    // first, even if the new one turns out to be taken.
    server_->close();
    return server_->listen(QHostAddress::LocalHost, port);
}

QString FakeService::baseUrl() const {
    // Reads the current port, so a URL fetched before listenOn() may be out of date afterwards.
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FakeService::on(QByteArray method, QString pattern, FakeResponse response) {
    // A fixed response becomes a handler returning a copy of it, so the routes need to know only
    // one kind of answer.
    on(std::move(method), std::move(pattern),
       FakeHandler([response](const RecordedRequest&) { return response; }));
}

void FakeService::on(QByteArray method, QString pattern, FakeHandler handler) {
    routes_.push_back(
        std::make_shared<Route>(Route{std::move(method), std::move(pattern), std::move(handler)}));
}

void FakeService::onSequence(QByteArray method, QString pattern, QList<FakeResponse> responses) {
    Q_ASSERT(!responses.isEmpty());
    // The counter is shared because std::function may copy the lambda; all copies must advance the
    // same position.
    auto next = std::make_shared<qsizetype>(0);
    on(std::move(method), std::move(pattern),
       FakeHandler([responses, next](const RecordedRequest&) {
           // With three responses the calls get 0, 1, 2, 2 and so on. An empty list would make the
           // index -1, hence the assertion.
           const FakeResponse r = responses.at(qMin(*next, responses.size() - 1));
           ++*next;
           return r;
       }));
}

void FakeService::clearRoutes() {
    routes_.clear();
}

QList<RecordedRequest> FakeService::requests(QByteArrayView method, const QString& pattern) const {
    QList<RecordedRequest> out;
    for (const auto& r : requests_)
        if (routeMatches(method, pattern, r))
            out.append(r);
    return out;
}

bool FakeService::waitForRequests(int n, int realMs) const {
    return waitUntil([&] { return requestCount() >= n; }, realMs);
}

int FakeService::heldCount() const {
    int n = 0;
    for (const auto& h : held_)
        if (!h->connection->gone)
            ++n;
    return n;
}

bool FakeService::releaseHeld() {
    while (!held_.empty()) {
        auto held = held_.front();
        // Removed before anything is sent, because finishAnswer() may start a buffered request
        // that hangs too and is added to held_.
        held_.erase(held_.begin());
        // A client that gave up does not use up the call; the next live entry is released in its
        // place.
        if (held->connection->gone)
            continue;
        auto& socket = held->connection->socket;
        // Whatever is chosen here is written at once: the mode and delay of a response made by
        // decideAtRelease have no effect.
        const FakeResponse response =
            held->response.decideAtRelease ? held->response.decideAtRelease() : held->response;
        if (!held->headersSent)
            socket->write(headBytes(response, !held->connection->closeAfterAnswer));
        socket->write(bodyBytes(response));
        finishAnswer(held->connection);
        return true;
    }
    return false;
}

void FakeService::shutdown() {
    server_->close();
    // Iterates over a copy, since aborting a socket can run removeConnection() through its
    // disconnected signal and shrink open_ in mid-loop. The explicit call below then returns
    // early.
    const auto open = open_;
    for (const auto& c : open) {
        if (c->socket)
            c->socket->abort();
        removeConnection(c);
    }
    held_.clear();
}

void FakeService::onNewConnection() {
    // Drains the queue, as more than one connection may be pending when the signal is handled.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->id = ++connections_;
        connection->socket = socket;
        open_.push_back(connection);
        // The handlers hold the connection weakly, so they do not keep it alive once it has been
        // removed.
        std::weak_ptr<Connection> weak = connection;
        connect(socket, &QTcpSocket::readyRead, this, [this, weak] {
            if (auto c = weak.lock(); c && !c->gone && c->socket) {
                // Bytes are collected even while a request is being answered; processNext() then
                // returns at once and finishAnswer() comes back for them.
                c->buffer += c->socket->readAll();
                processNext(c);
            }
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, weak] {
            if (auto c = weak.lock())
                removeConnection(c);
        });
    }
}

void FakeService::removeConnection(const ConnectionPtr& connection) {
    if (connection->gone)
        return;
    connection->gone = true;
    if (connection->socket) {
        // Cuts the signals to this object first, then defers deletion, because this may be running
        // inside a signal of that very socket.
        connection->socket->disconnect(this);
        connection->socket->deleteLater();
    }
    // Callers pass a pointer of their own, not the element inside open_, since erasing shifts the
    // elements.
    std::erase(open_, connection);
}

namespace {

// Parses one complete request from the front of buffer; returns how many bytes
// it took, 0 when more bytes are needed, -1 when the bytes are not HTTP.
qsizetype parseRequest(const QByteArray& buffer, RecordedRequest& out) {
    // Nothing is consumed until the whole request is there, so each call starts again from the
    // front. On 0 or -1 out may be partly filled.
    const auto headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return 0;
    const auto lineEnd = buffer.indexOf("\r\n");
    const QList<QByteArray> line = buffer.left(lineEnd).split(' ');
    if (line.size() != 3 || !line[2].startsWith("HTTP/1."))
        return -1;
    out.method = line[0];
    out.target = line[1];
    // The block ends after the last header's CRLF. For "GET / HTTP/1.1" with no headers both
    // offsets are 14, giving an empty block at 16.
    out.headers = parseHeaderLines(QByteArrayView(buffer).sliced(lineEnd + 2, headEnd - lineEnd));
    qsizetype pos = headEnd + 4;
    const auto encoding = out.header("Transfer-Encoding");
    // Chunked coding is checked first and returns from within this branch, so a Content-Length
    // sent along with it is ignored.
    if (encoding && encoding->toLower().contains("chunked")) {
        QByteArray body;
        for (;;) {
            const auto sizeEnd = buffer.indexOf("\r\n", pos);
            if (sizeEnd < 0)
                return 0;
            bool ok = false;
            // Sizes are hexadecimal and anything after ";" is dropped: "1a;x=y" is 26 bytes.
            const qsizetype size =
                buffer.mid(pos, sizeEnd - pos).split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok)
                return -1;
            pos = sizeEnd + 2;
            if (size == 0) {
                // Optional trailer lines, then an empty line.
                const auto trailerEnd = buffer.indexOf("\r\n", pos);
                if (trailerEnd < 0)
                    return 0;
                if (trailerEnd == pos) {
                    out.body = body;
                    return pos + 2;
                }
                const auto end = buffer.indexOf("\r\n\r\n", pos);
                if (end < 0)
                    return 0;
                out.body = body;
                return end + 4;
            }
            // The 2 is the CRLF that closes each chunk; it must have arrived too, but is not
            // copied into the body.
            if (buffer.size() < pos + size + 2)
                return 0;
            body += buffer.mid(pos, size);
            pos += size + 2;
        }
    }
    // Without a Content-Length the body is empty and the request ends with its head.
    const qsizetype length = out.header("Content-Length").value_or("0").trimmed().toLongLong();
    if (buffer.size() < pos + length)
        return 0;
    out.body = buffer.mid(pos, length);
    return pos + length;
}

} // namespace

void FakeService::processNext(const ConnectionPtr& connection) {
    if (connection->busy || connection->gone)
        return;
    RecordedRequest request;
    const qsizetype used = parseRequest(connection->buffer, request);
    if (used == 0)
        return;
    // Such input is neither recorded nor routed; the connection just gets a 400 and is closed.
    if (used < 0) {
        connection->socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n"
                                  "Connection: close\r\n\r\n");
        connection->socket->disconnectFromHost();
        return;
    }
    connection->buffer.remove(0, used);
    // Set before the handler runs, so bytes arriving if it spins the event loop wait in the
    // buffer.
    connection->busy = true;
    connection->closeAfterAnswer =
        request.header("Connection").value_or("").toLower().contains("close");
    request.connectionId = connection->id;
    // Recorded before the answer is chosen or delayed, so waitForRequests() can see a request that
    // is still unanswered.
    requests_.append(request);
    const FakeResponse response = responseFor(request);
    if (response.delayMs > 0) {
        // The client may leave during the delay; the weak pointer and the gone flag then make the
        // timer do nothing.
        std::weak_ptr<Connection> weak = connection;
        QTimer::singleShot(response.delayMs, this, [this, weak, response] {
            if (auto c = weak.lock(); c && !c->gone)
                act(c, response);
        });
    } else {
        act(connection, response);
    }
}

FakeResponse FakeService::responseFor(const RecordedRequest& request) {
    // Goes backwards because on() appends, which is what lets the newest route win.
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
        if (routeMatches((*it)->method, (*it)->pattern, request)) {
            // Hold the route alive in case the handler replaces the routes.
            const auto route = *it;
            return route->handler(request);
        }
    }
    return FakeResponse::json(404, Json{{"message", "no route"}});
}

void FakeService::act(const ConnectionPtr& connection, const FakeResponse& response) {
    QTcpSocket* socket = connection->socket;
    const bool keepAlive = !connection->closeAfterAnswer;
    switch (response.mode) {
    case FakeResponse::Mode::Answer:
        socket->write(headBytes(response, keepAlive) + bodyBytes(response));
        finishAnswer(connection);
        return;
    case FakeResponse::Mode::Hang:
        // The connection stays busy while held, so later requests on it wait until the release.
        held_.push_back(std::make_shared<Held>(Held{connection, response, false}));
        return;
    case FakeResponse::Mode::HoldBody:
        socket->write(headBytes(response, keepAlive));
        // Pushes the head out now, so the client can see status and headers while the body is
        // held.
        socket->flush();
        held_.push_back(std::make_shared<Held>(Held{connection, response, true}));
        return;
    case FakeResponse::Mode::Drop:
        socket->disconnectFromHost();
        return;
    case FakeResponse::Mode::Truncate: {
        const QByteArray body = bodyBytes(response);
        // Integer division: of a 7-byte body 3 bytes go out, under a Content-Length of 7.
        socket->write(headBytes(response, keepAlive) + body.left(body.size() / 2));
        socket->disconnectFromHost();
        return;
    }
    }
}

void FakeService::finishAnswer(const ConnectionPtr& connection) {
    connection->busy = false;
    if (connection->closeAfterAnswer) {
        connection->socket->disconnectFromHost();
        return;
    }
    // A request already in the buffer causes no further readyRead, so it has to be picked up here.
    processNext(connection);
}

} // namespace qv::test

#include "moc_fake_service.cpp"
