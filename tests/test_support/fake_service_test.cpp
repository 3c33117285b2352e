/*
 * Checks the scripted HTTP fake from the client's side: routes are registered on the service, real
 * requests are sent to it through Qt's network classes, and the replies and recorded requests are
 * compared. The fixture splits a request into start, which returns at once, and finish, which runs
 * the event loop until the reply is done. fetch joins the two, while tests of held or partial
 * answers act between them. One test uses a bare TCP socket to control the exact bytes sent.
 */
#include "support/fake_service.h"
#include "support/test_util.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

using qv::Json;
using qv::test::FakeResponse;
using qv::test::FakeService;
using qv::test::RecordedRequest;

// A copy of what a reply held, usable after the reply is gone. The status stays 0 when no HTTP
// answer arrived, as after a dropped connection.
struct Result {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

class FakeServiceTest : public ::testing::Test {
protected:
    // Returns before anything has been answered. The reply has to be passed to finish, which also
    // schedules its deletion.
    QNetworkReply* start(const QByteArray& method, const QString& target,
                         const QByteArray& body = {}) {
        QNetworkRequest request(QUrl(service.baseUrl() + target));
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // A marker that is looked up later in lower case, to show that header names match
        // regardless of case.
        request.setRawHeader("X-Probe", "yes");
        return nam.sendCustomRequest(request, method, body);
    }

    static Result finish(QNetworkReply* reply) {
        EXPECT_TRUE(qv::test::waitUntil([&] { return reply->isFinished(); }));
        Result r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = reply->readAll();
        r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        r.error = reply->error();
        reply->deleteLater();
        return r;
    }

    Result fetch(const QByteArray& method, const QString& target, const QByteArray& body = {}) {
        return finish(start(method, target, body));
    }

    FakeService service;
    QNetworkAccessManager nam;
};

TEST_F(FakeServiceTest, RoutesByMethodAndPathAndAnswersAsScripted) {
    service.on("GET", "/api/v1/x", FakeResponse::json({{"b", 1}, {"a", 2}}));
    service.on("POST", "/api/v1/x", FakeResponse::raw(502, "<html>bad</html>", "text/html"));

    const Result get = fetch("GET", "/api/v1/x?q=1");
    EXPECT_EQ(get.status, 200);
    // The keys keep the order they were written in, b before a, so bodies can be compared as text.
    EXPECT_EQ(get.body, R"({"b":1,"a":2})");
    EXPECT_EQ(get.contentType, "application/json");

    const Result post = fetch("POST", "/api/v1/x", R"({"z":1,"y":2})");
    EXPECT_EQ(post.status, 502);
    EXPECT_EQ(post.body, "<html>bad</html>");
    EXPECT_EQ(post.contentType, "text/html");

    // The path has routes for GET and POST only, so the method alone makes this a miss. The
    // request is still recorded, which is why three are counted below.
    const Result none = fetch("DELETE", "/api/v1/x");
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(none.body, R"({"message":"no route"})");

    ASSERT_EQ(service.requestCount(), 3);
    const RecordedRequest first = service.requests()[0];
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.target, "/api/v1/x?q=1");
    EXPECT_EQ(first.path(), "/api/v1/x");
    EXPECT_EQ(first.query(), "q=1");
    EXPECT_EQ(first.header("x-probe"), QByteArray("yes"));
    EXPECT_FALSE(first.hasHeader("Authorization"));
    EXPECT_EQ(service.requests("POST", "/api/v1/x")[0].body, R"({"z":1,"y":2})");
    EXPECT_EQ(service.requests("*", "/api/v1/x").size(), 3);
}

TEST_F(FakeServiceTest, PatternKindsAndNewestRouteWins) {
    struct Case {
        const char* pattern;
        const char* target;
        bool matches;
    };
    const Case cases[] = {
        {"/a/b", "/a/b", true},          {"/a/b", "/a/b?x=1", true},
        {"/a/b", "/a/bc", false},        {"/a/b?x=1", "/a/b?x=1", true},
        {"/a/b?x=1", "/a/b?x=2", false}, {"/a/b?x=1", "/a/b", false},
        {"/a/*", "/a/b/c?d=1", true},    {"/a/*", "/ab", false},
    };
    for (const Case& c : cases) {
        RecordedRequest r;
        r.method = "GET";
        r.target = c.target;
        EXPECT_EQ(qv::test::routeMatches("GET", c.pattern, r), c.matches)
            << c.pattern << " vs " << c.target;
        EXPECT_FALSE(qv::test::routeMatches("POST", c.pattern, r));
    }

    // The catch-all is registered first, so the GET routes win over it. For GET the newest of
    // three matching routes answers; PUT matches only the catch-all.
    service.on("*", "/api/*", FakeResponse::json({{"route", "any"}}));
    service.on("GET", "/api/v1/y", FakeResponse::json({{"route", "old"}}));
    service.on("GET", "/api/v1/y", FakeResponse::json({{"route", "new"}}));
    EXPECT_EQ(fetch("GET", "/api/v1/y").body, R"({"route":"new"})");
    EXPECT_EQ(fetch("PUT", "/api/v1/y").body, R"({"route":"any"})");
}

TEST_F(FakeServiceTest, SequenceAndHandlerAnswers) {
    service.onSequence("POST", "/e", {FakeResponse::json({{"n", 1}}), FakeResponse::status(500)});
    EXPECT_EQ(fetch("POST", "/e", "{}").status, 200);
    EXPECT_EQ(fetch("POST", "/e", "{}").status, 500);
    EXPECT_EQ(fetch("POST", "/e", "{}").status, 500); // the last one repeats

    service.on("PUT", "/echo", [](const RecordedRequest& r) {
        return FakeResponse::json(201, Json{{"got", r.json()}});
    });
    const Result echo = fetch("PUT", "/echo", R"({"k":[1,2]})");
    EXPECT_EQ(echo.status, 201);
    EXPECT_EQ(echo.body, R"({"got":{"k":[1,2]}})");

    service.on("GET", "/empty", FakeResponse::status(204));
    const Result empty = fetch("GET", "/empty");
    EXPECT_EQ(empty.status, 204);
    EXPECT_TRUE(empty.body.isEmpty());
    // An answer without a body carries no content type either.
    EXPECT_TRUE(empty.contentType.isEmpty());
}

TEST_F(FakeServiceTest, KeepsConnectionsAlive) {
    service.on("GET", "/k", FakeResponse::json({}));
    fetch("GET", "/k");
    fetch("GET", "/k");
    fetch("GET", "/k");
    ASSERT_EQ(service.requestCount(), 3);
    // Each fetch reads its reply to the end before the next begins, so the client can reuse the
    // connection, provided the fake leaves it open.
    EXPECT_EQ(service.connectionCount(), 1);
    EXPECT_EQ(service.requests()[2].connectionId, service.requests()[0].connectionId);
}

TEST_F(FakeServiceTest, HangHoldsUntilReleased) {
    service.on("GET", "/slow", FakeResponse::json({{"late", true}}).hang());
    QNetworkReply* reply = start("GET", "/slow");
    ASSERT_TRUE(service.waitForRequests(1));
    // The check never succeeds, so this just runs the event loop for 50 ms to give a wrongly sent
    // answer time to arrive.
    qv::test::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(reply->isFinished());
    EXPECT_EQ(service.heldCount(), 1);
    EXPECT_TRUE(service.releaseHeld());
    const Result r = finish(reply);
    EXPECT_EQ(r.body, R"({"late":true})");
    EXPECT_EQ(service.heldCount(), 0);
    EXPECT_FALSE(service.releaseHeld());
}

TEST_F(FakeServiceTest, HoldBodySendsHeadersFirst) {
    service.on("GET", "/half", FakeResponse::json({{"v", 1}}).holdBody());
    QNetworkReply* reply = start("GET", "/half");
    bool headers = false;
    // Connected before the event loop runs again, so the arrival of the headers cannot be missed.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, [&] { headers = true; });
    ASSERT_TRUE(qv::test::waitUntil([&] { return headers; }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_FALSE(reply->isFinished());
    service.releaseHeld();
    EXPECT_EQ(finish(reply).body, R"({"v":1})");
}

TEST_F(FakeServiceTest, DropAndTruncateBreakTheTransfer) {
    service.on("GET", "/drop", FakeResponse::json({}).drop());
    service.on("GET", "/cut", FakeResponse::json({{"long", std::string(100, 'x')}}).truncate());
    const Result dropped = fetch("GET", "/drop");
    EXPECT_NE(dropped.error, QNetworkReply::NoError);
    // Qt leaves the status attribute unset when no response line arrived, and it converts to 0.
    EXPECT_EQ(dropped.status, 0);
    const Result cut = fetch("GET", "/cut");
    EXPECT_NE(cut.error, QNetworkReply::NoError);
}

TEST_F(FakeServiceTest, DelayAnswersLaterOnTheRealClock) {
    service.on("GET", "/d", FakeResponse::json({}).delay(80));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(fetch("GET", "/d").status, 200);
    // The bound lies 10 ms below the scripted delay, so a timer that fires slightly early does not
    // fail the test.
    EXPECT_GE(clock.elapsed(), 70);
}

TEST_F(FakeServiceTest, ShutdownMakesItUnreachable) {
    service.shutdown();
    const Result r = fetch("GET", "/x");
    EXPECT_EQ(r.error, QNetworkReply::ConnectionRefusedError);
}

TEST_F(FakeServiceTest, ReadsChunkedBodiesAndPipelinedRequestsOnOneConnection) {
    service.on("POST", "/c", [](const RecordedRequest& r) { return FakeResponse::json({}); });
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, service.port());
    ASSERT_TRUE(qv::test::waitUntil([&] { return socket.state() == QTcpSocket::ConnectedState; }));
    // One write holds two requests. The chunks of 3 and 4 bytes join to abcdefg and the zero chunk
    // ends the body; what follows belongs to the second request, so the fake has to keep the bytes
    // it has not yet used.
    socket.write("POST /c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                 "3\r\nabc\r\n4\r\ndefg\r\n0\r\n\r\n"
                 "POST /c?second=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nhi");
    ASSERT_TRUE(service.waitForRequests(2));
    EXPECT_EQ(service.requests()[0].body, "abcdefg");
    EXPECT_EQ(service.requests()[1].target, "/c?second=1");
    EXPECT_EQ(service.requests()[1].body, "hi");
    QByteArray answers;
    qv::test::waitUntil([&] {
        // Answers may arrive in pieces, so each poll appends to what came before and counts over
        // the whole.
        answers += socket.readAll();
        return answers.count("HTTP/1.1 200 OK") == 2;
    });
    EXPECT_EQ(answers.count("HTTP/1.1 200 OK"), 2);
}

TEST_F(FakeServiceTest, RecordsMultipartBodiesRaw) {
    service.on("POST", "/up", FakeResponse::json({}));
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   R"(form-data; name="image"; filename="a.png")");
    part.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    // The length is given because the data holds a zero byte; without it QByteArray would stop
    // after the first six bytes.
    const QByteArray bytes("\x89PNG\r\n\x00\x01--", 11);
    part.setBody(bytes);
    multi->append(part);
    QNetworkReply* reply = nam.post(QNetworkRequest(QUrl(service.baseUrl() + "/up")), multi);
    // The multipart is read while the request is sent, so it must live as long as the reply; as
    // its child it is deleted with it.
    multi->setParent(reply);
    EXPECT_EQ(finish(reply).status, 200);
    ASSERT_EQ(service.requestCount(), 1);
    const auto parts = qv::test::parseMultipart(service.requests()[0]);
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].name, "image");
    EXPECT_EQ(parts[0].fileName, QByteArray("a.png"));
    EXPECT_EQ(parts[0].contentType, "application/octet-stream");
    EXPECT_EQ(parts[0].data, bytes);
    EXPECT_TRUE(service.requests()[0].body.contains(bytes));
}

} // namespace
