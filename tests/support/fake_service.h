#pragma once

// A scriptable stand-in for the service's HTTP API, spoken over real loopback
// HTTP/1.1 so that clients run their real network code against it.
//
//   qv::test::FakeService service;                    // listens on 127.0.0.1:<ephemeral>
//   client.setBaseUrl(service.baseUrl());             // "http://127.0.0.1:<port>"
//   service.on("GET", "/api/v1/user", FakeResponse::json({{"id", 7}}));
//   service.on("POST", "/api/v1/notes", [](const RecordedRequest& r) {
//       return FakeResponse::json(201, r.json());    // echo
//   });
//   service.onSequence("POST", "/api/v1/client-events",
//                      {FakeResponse::json({}), FakeResponse::status(500)});
//   service.on("PUT", "/api/v1/x", FakeResponse::json({}).hang());
//   ... run the client ...
//   service.requests("POST", "/api/v1/notes")[0].body   // raw bytes, as sent
//
// Routing: a route is a method ("GET", ..., or "*" for any) and a pattern.
// A pattern without "?" matches the request path whatever its query; a pattern
// with "?" must equal the whole request target (path and query); a pattern
// ending in "*" matches every target that begins with the rest. The newest
// matching route wins, so a test can override what a shared helper installed.
// A request that no route matches is recorded and answered 404 with
// {"message":"no route"}.
//
// Behaviours of a response (FakeResponse modifiers):
//   delay(ms)   answer after ms of real time (keep it small; protocol time-outs
//               are tested with the fake clock, not by waiting)
//   hang()      never answer until releaseHeld() (or the client gives up)
//   later(f)    as hang(), but the answer is f() called at the release: the
//               service takes the request only then (after those it answered
//               meanwhile)
//   holdBody()  send the status line and headers, hold the body until releaseHeld()
//   drop()      close the connection without answering
//   truncate()  send the headers and half the body, then close the connection
//
// Connections are kept alive between requests; request bodies are read by
// Content-Length or chunked transfer coding and recorded raw (multipart bodies
// included; parseMultipart() splits them for assertions).

#include "base/json/json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace qv::test {

// One request as the fake received it.
struct RecordedRequest {
    QByteArray method;
    // Path with query, exactly as on the request line.
    QByteArray target;
    // Header lines in arrival order, names as sent.
    QList<QPair<QByteArray, QByteArray>> headers;
    // Raw body bytes (after undoing a chunked transfer coding).
    QByteArray body;
    // Which connection carried it (numbered from 1), to observe keep-alive.
    int connectionId = 0;

    QByteArray path() const;
    // The query without "?", or empty.
    QByteArray query() const;
    // First header of that name (case-insensitive), or nullopt.
    std::optional<QByteArray> header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const { return header(name).has_value(); }
    // The body parsed as JSON; throws FormatError when it is not JSON.
    Json json() const;
};

// One part of a multipart/form-data body.
struct MultipartPart {
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray name;
    std::optional<QByteArray> fileName;
    QByteArray contentType;
    QByteArray data;
};
// Splits a multipart body by the boundary of its Content-Type header; empty
// when the request is not multipart or the body is malformed.
QList<MultipartPart> parseMultipart(const RecordedRequest& request);

// What the fake answers, and how.
class FakeResponse {
public:
    enum class Mode { Answer, Hang, HoldBody, Drop, Truncate };

    FakeResponse() = default;
    // A JSON reply with "application/json".
    static FakeResponse json(int status, const Json& body);
    static FakeResponse json(const Json& body) { return json(200, body); }
    // Any bytes with the given content type (empty: no Content-Type header).
    static FakeResponse raw(int status, QByteArray body, QByteArray contentType);
    // A reply with an empty body and no content type.
    static FakeResponse status(int status);
    // The service's error answer: {"message": text} with that status.
    static FakeResponse message(int status, const char* text);

    // Held like hang(); released, the answer is what `decide` gives then.
    static FakeResponse later(std::function<FakeResponse()> decide);

    FakeResponse& header(QByteArray name, QByteArray value);
    FakeResponse& delay(int realMs);
    FakeResponse& hang();
    FakeResponse& holdBody();
    FakeResponse& drop();
    FakeResponse& truncate();

    int statusCode = 200;
    QByteArray contentType = "application/json";
    QByteArray body = "{}";
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
    int delayMs = 0;
    Mode mode = Mode::Answer;
    std::function<FakeResponse()> decideAtRelease;
};

using FakeHandler = std::function<FakeResponse(const RecordedRequest&)>;

class FakeService : public QObject {
    Q_OBJECT
public:
    explicit FakeService(QObject* parent = nullptr);
    ~FakeService() override;

    quint16 port() const;
    // Listens on that port of 127.0.0.1 instead (0: any free one); false when
    // it is taken, and then nothing listens. Open connections stay.
    bool listenOn(quint16 port);
    // "http://127.0.0.1:<port>", no trailing slash.
    QString baseUrl() const;

    void on(QByteArray method, QString pattern, FakeResponse response);
    void on(QByteArray method, QString pattern, FakeHandler handler);
    // Each matching request takes the next response; the last one repeats.
    void onSequence(QByteArray method, QString pattern, QList<FakeResponse> responses);
    void clearRoutes();

    // Every request received so far, in arrival order.
    QList<RecordedRequest> requests() const { return requests_; }
    // The requests that a route of this method and pattern would match.
    QList<RecordedRequest> requests(QByteArrayView method, const QString& pattern) const;
    int requestCount() const { return int(requests_.size()); }
    void clearRequests() { requests_.clear(); }
    // Spins the event loop until at least n requests arrived or realMs passed.
    bool waitForRequests(int n, int realMs = 30000) const;

    // Requests held by hang() or holdBody() and not yet released.
    int heldCount() const;
    // Sends the rest of the oldest held response; false when none is held.
    bool releaseHeld();
    // Connections accepted so far.
    int connectionCount() const { return connections_; }
    // Stops listening and closes every connection: the service becomes
    // unreachable (connection refused) from now on.
    void shutdown();

private:
    struct Connection;
    struct Route;
    struct Held;

    using ConnectionPtr = std::shared_ptr<Connection>;

    void onNewConnection();
    void processNext(const ConnectionPtr& connection);
    void act(const ConnectionPtr& connection, const FakeResponse& response);
    void finishAnswer(const ConnectionPtr& connection);
    FakeResponse responseFor(const RecordedRequest& request);
    void removeConnection(const ConnectionPtr& connection);

    QTcpServer* server_;
    std::vector<std::shared_ptr<Route>> routes_;
    std::vector<std::shared_ptr<Connection>> open_;
    std::vector<std::shared_ptr<Held>> held_;
    QList<RecordedRequest> requests_;
    int connections_ = 0;
};

// True when a route of this method and pattern matches the request.
bool routeMatches(QByteArrayView routeMethod, const QString& pattern,
                  const RecordedRequest& request);

} // namespace qv::test
