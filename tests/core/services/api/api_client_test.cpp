/*
 * Sends ApiClient's calls to a fake service that plays scripted replies and records what it
 * received. A test registers a reply with on(), runs a call through await, or through launch when
 * it must act while the call is open, and then checks the result or exception, the recorded
 * requests and the reports collected by the failure hook. Tests of time limits create a fake clock
 * before the call, wait until the request has arrived and only then move the clock.
 */
#include "base/errors.h"
#include "base/json/json.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_exception.h"
#include "core/services/api/uri_component.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/task_probe.h"

#include <gtest/gtest.h>

namespace {

using qv::ApiClient;
using qv::ApiException;
using qv::ApiFailure;
using qv::Json;
using qv::test::FakeResponse;
using qv::test::FakeService;
using qv::test::launch;
using namespace std::chrono_literals;

class ApiClientTest : public ::testing::Test {
protected:
    ApiClientTest() : api(service.baseUrl()) {
        api.setOnFailure([this](const ApiFailure& f) { failures.push_back(f); });
    }

    // Waits for the task to end and returns its result; get() raises again whatever the task
    // threw, which the EXPECT_THROW checks rely on. The wait uses EXPECT, as gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    template <typename T> T await(QCoro::Task<T> task) {
        auto probe = launch(std::move(task));
        EXPECT_TRUE(probe->wait());
        return probe->get();
    }

    // Runs the call and returns the ApiException it must raise.
    ApiException expectApiException(QCoro::Task<Json> task) {
        // Other exception types, such as TimeoutError, are not caught here and fail the calling
        // test.
        try {
            await(std::move(task));
        } catch (const ApiException& e) {
            return e;
        }
        ADD_FAILURE() << "no ApiException";
        // Status 0 matches none of the expected statuses, so the caller's own checks fail as well
        // and do not pass by accident.
        return ApiException(0, {});
    }

    // Must stay above api: members are built in declaration order, and api needs this service's
    // base address.
    FakeService service;
    ApiClient api;
    std::vector<ApiFailure> failures;
};

TEST_F(ApiClientTest, SuccessfulRepliesBecomeMaps) {
    struct Case {
        const char* name;
        FakeResponse reply;
        QByteArray expected; // the result, dumped
    };
    // An object is returned as it is and an empty 204 gives {}. Other JSON values are wrapped, so
    // [1,2] becomes {"data":[1,2]} and the caller still gets an object. In the charset rows the
    // bytes C3 A9 are one "é" when read as UTF-8. Read as Latin-1 they are two characters, which
    // are dumped in UTF-8 as C3 83 C2 A9. JSON without a charset is read as UTF-8, but a missing
    // content type or an unknown charset means Latin-1.
    const Case cases[] = {
        {"object keeps its key order", FakeResponse::json({{"b", 1}, {"a", {{"z", 1}, {"y", 2}}}}),
         R"({"b":1,"a":{"z":1,"y":2}})"},
        {"204 with an empty body", FakeResponse::status(204), "{}"},
        {"list", FakeResponse::raw(200, "[1,2]", "application/json"), R"({"data":[1,2]})"},
        {"null", FakeResponse::raw(200, "null", "application/json"), R"({"data":null})"},
        {"text", FakeResponse::raw(200, R"("hi")", "application/json"), R"({"data":"hi"})"},
        {"number", FakeResponse::raw(201, "3.5", "application/json"), R"({"data":3.5})"},
        {"JSON read as UTF-8 without charset",
         FakeResponse::raw(200, "{\"w\":\"\xC3\xA9\"}", "application/json"),
         "{\"w\":\"\xC3\xA9\"}"},
        {"declared Latin-1",
         FakeResponse::raw(200, "{\"w\":\"\xE9\"}", "application/json; charset=ISO-8859-1"),
         "{\"w\":\"\xC3\xA9\"}"},
        {"no content type is read as Latin-1", FakeResponse::raw(200, "{\"w\":\"\xC3\xA9\"}", ""),
         "{\"w\":\"\xC3\x83\xC2\xA9\"}"},
        {"unknown charset is read as Latin-1",
         FakeResponse::raw(200, "{\"w\":\"\xC3\xA9\"}", "application/json; charset=x-unknown"),
         "{\"w\":\"\xC3\x83\xC2\xA9\"}"},
    };
    for (const Case& c : cases) {
        // Registering the same method and path again replaces the earlier reply, so one path
        // serves all rows.
        service.on("GET", "/api/v1/r", c.reply);
        EXPECT_EQ(qv::dumpJson(await(api.get("/api/v1/r"))), c.expected) << c.name;
    }
    EXPECT_TRUE(failures.empty());
}

TEST_F(ApiClientTest, ErrorRepliesRaiseApiException) {
    struct Case {
        const char* name;
        FakeResponse reply;
        int status;
        QString message;
        Json body;
    };
    // The page is not JSON, so the exception carries its text as a JSON string. The status does
    // not matter for this: 200 fails in the same way as 502.
    const QByteArray html = "<html><body>Bad gateway</body></html>";
    // The message is taken from the object's "message"; if that is absent or null, or the body is
    // a list, it is "HTTP" and the status. The byte FF cannot occur in UTF-8, so that body is kept
    // as Latin-1 text, where FF is "ÿ", or C3 BF once in UTF-8. A single space is not an empty
    // body and counts as invalid.
    const Case cases[] = {
        {"message of the object", FakeResponse::json(404, {{"message", "nope"}}), 404, "nope",
         Json{{"message", "nope"}}},
        {"no message", FakeResponse::json(422, {{"errors", {{"q", "required"}}}}), 422, "HTTP 422",
         Json{{"errors", {{"q", "required"}}}}},
        {"null message", FakeResponse::json(400, {{"message", nullptr}}), 400, "HTTP 400",
         Json{{"message", nullptr}}},
        {"unauthenticated", FakeResponse::json(401, {{"message", "Unauthenticated."}}), 401,
         "Unauthenticated.", Json{{"message", "Unauthenticated."}}},
        {"a list body", FakeResponse::raw(409, "[1]", "application/json"), 409, "HTTP 409",
         Json::array({1})},
        {"HTML error page", FakeResponse::raw(502, html, "text/html"), 502, "Invalid JSON response",
         Json(html.toStdString())},
        {"HTML with 200", FakeResponse::raw(200, html, "text/html"), 200, "Invalid JSON response",
         Json(html.toStdString())},
        {"malformed UTF-8", FakeResponse::raw(200, "{\"a\":\"\xFF\"}", "application/json"), 200,
         "Invalid JSON response", Json("{\"a\":\"\xC3\xBF\"}")},
        {"blank body", FakeResponse::raw(200, " ", "application/json"), 200,
         "Invalid JSON response", Json(" ")},
    };
    for (const Case& c : cases) {
        service.on("GET", "/api/v1/e", c.reply);
        const ApiException e = expectApiException(api.get("/api/v1/e"));
        EXPECT_EQ(e.statusCode(), c.status) << c.name;
        EXPECT_EQ(e.message(), c.message) << c.name;
        EXPECT_EQ(e.body(), c.body) << c.name;
        // The 404 row, for instance, gives "ApiException(404): nope".
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("ApiException(%1): %2").arg(c.status).arg(c.message));
    }
}

TEST_F(ApiClientTest, OnlyStatusesOf500AndAboveAreReportedOnce) {
    service.on("GET", "/api/v1/x", FakeResponse::raw(502, "<html>oops</html>", "text/html"));
    service.on("GET", "/api/v1/y", FakeResponse::json(404, {{"message", "nope"}}));
    service.on("GET", "/api/v1/z", FakeResponse::json(503, {{"message", "down"}}));

    const ApiException bad = expectApiException(api.get("/api/v1/x?q=1"));
    EXPECT_EQ(bad.statusCode(), 502);
    EXPECT_EQ(bad.message(), "Invalid JSON response");
    // This reply has two faults, a status of 502 and a body that is not JSON, yet it makes one
    // report, named after the status.
    ASSERT_EQ(failures.size(), 1u);
    // The endpoint is reported as the caller gave it, with its query.
    EXPECT_EQ(failures[0].endpoint, "/api/v1/x?q=1");
    EXPECT_EQ(failures[0].method, "GET");
    EXPECT_EQ(failures[0].failureName, "http_5xx");
    EXPECT_EQ(failures[0].httpStatus, 502);
    // A limit is reported only when it was what ended the call; here an answer arrived.
    EXPECT_EQ(failures[0].timeoutMs, std::nullopt);

    EXPECT_EQ(expectApiException(api.get("/api/v1/y")).message(), "nope");
    // The 404 reached its caller as an exception but added no report.
    EXPECT_EQ(failures.size(), 1u);

    EXPECT_EQ(expectApiException(api.get("/api/v1/z")).message(), "down");
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[1].httpStatus, 503);
}

TEST_F(ApiClientTest, SendsJsonWithHeadersAndKeyOrder) {
    // The stars match any method and any rest of the path, so one reply serves all six calls.
    service.on("*", "/api/v1/*", FakeResponse::json({}));
    api.setToken(QStringLiteral("tok-123"));
    await(api.post("/api/v1/p", Json{{"zeta", 1}, {"alpha", {{"y", true}, {"b", nullptr}}}}));
    await(api.put("/api/v1/u", Json{{"verses", 1}, {"theme", "dark"}}));
    await(api.patch("/api/v1/m", Json{{"display_name", "é"}}));
    await(api.del("/api/v1/d/7"));
    await(api.post("/api/v1/logout"));
    await(api.get("/api/v1/g?a=1&b=2"));

    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 6);
    // Each call was awaited before the next began, so the recorded order is the order of the
    // calls.
    const char* methods[] = {"POST", "PUT", "PATCH", "DELETE", "POST", "GET"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(requests[i].method, methods[i]);
        EXPECT_EQ(requests[i].header("Content-Type"), QByteArray("application/json"));
        EXPECT_EQ(requests[i].header("Accept"), QByteArray("application/json"));
        EXPECT_EQ(requests[i].header("Authorization"), QByteArray("Bearer tok-123"));
    }
    // Neither level is sorted by key: "zeta" stays before "alpha", and "y" before "b".
    EXPECT_EQ(requests[0].body, R"({"zeta":1,"alpha":{"y":true,"b":null}})");
    EXPECT_EQ(requests[1].body, R"({"verses":1,"theme":"dark"})");
    EXPECT_EQ(requests[2].body, "{\"display_name\":\"\xC3\xA9\"}");
    // The DELETE and the POST without a body send no bytes, although the loop above found the JSON
    // content type on them too.
    EXPECT_TRUE(requests[3].body.isEmpty());
    EXPECT_TRUE(requests[4].body.isEmpty());
    EXPECT_EQ(requests[5].target, "/api/v1/g?a=1&b=2");
    EXPECT_EQ(requests[3].target, "/api/v1/d/7");
}

TEST_F(ApiClientTest, SigningOutDropsTheAuthorizationHeader) {
    // The held reply keeps the first request open while the token is taken away.
    service.on("GET", "/api/v1/user", FakeResponse::json({}).hang());
    api.setToken(QStringLiteral("first"));
    auto inFlight = launch(api.get("/api/v1/user"));
    ASSERT_TRUE(service.waitForRequests(1));
    // Affects requests made from now on. The open one has already been sent with its header.
    api.setToken(std::nullopt);
    // Replaces the held reply; otherwise the second call would hang like the first.
    service.on("GET", "/api/v1/user", FakeResponse::json({}));
    await(api.get("/api/v1/user"));
    // The first call can end only after its reply is let go, so this comes before the wait.
    service.releaseHeld();
    ASSERT_TRUE(inFlight->wait());

    ASSERT_EQ(service.requestCount(), 2);
    EXPECT_EQ(service.requests()[0].header("Authorization"), QByteArray("Bearer first"));
    EXPECT_FALSE(service.requests()[1].hasHeader("Authorization"));
}

TEST_F(ApiClientTest, UnsafePathsAreRefusedBeforeAnyRequest) {
    api.setToken(QStringLiteral("secret"));
    service.on("*", "*", FakeResponse::json({}));
    const char* refused[] = {"@127.0.0.2/x", "//evil/x", "//127.0.0.2/x",  "api/v1/x", "",
                             "\\\\evil/x",   ":8080/x",  ".evil.example/x"};
    for (const char* path : refused) {
        // All four kinds of call are tried, since a check missing from one of them would let its
        // path through.
        EXPECT_THROW(await(api.get(path)), qv::ArgumentError) << path;
        EXPECT_THROW(await(api.post(path, Json::object())), qv::ArgumentError) << path;
        EXPECT_THROW(await(api.getList(path)), qv::ArgumentError) << path;
        EXPECT_THROW(await(api.uploadFile(path, "x", "a.png")), qv::ArgumentError) << path;
    }
    // The condition is never true, so this simply waits out its limit. A request sent by mistake
    // gets time to arrive before the count is checked.
    qv::test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(service.requestCount(), 0);
    EXPECT_TRUE(failures.empty());

    // An "@" or a colon inside the path stays a path.
    await(api.get("/api/v1/users/a@b.example:1"));
    ASSERT_EQ(service.requestCount(), 1);
    EXPECT_EQ(service.requests()[0].path(), "/api/v1/users/a@b.example:1");
}

TEST_F(ApiClientTest, EncodedValuesStayInsideTheirSegment) {
    // A space becomes %20 and not a plus sign. The next lines show that separators such as / ? & #
    // are escaped, that ' ( ) ! ~ * stay as they are, and that "é" is escaped as its two UTF-8
    // bytes.
    EXPECT_EQ(qv::encodeUriComponent("1 John"), "1%20John");
    EXPECT_EQ(qv::encodeUriComponent("a/b?c=d&e#f@g"), "a%2Fb%3Fc%3Dd%26e%23f%40g");
    EXPECT_EQ(qv::encodeUriComponent("Song of Solomon's (x)!~*"), "Song%20of%20Solomon's%20(x)!~*");
    EXPECT_EQ(qv::encodeUriComponent(QString::fromUtf8("é")), "%C3%A9");

    service.on("GET", "/api/v1/strongs/verses/*", FakeResponse::json({}));
    // Only the value is encoded; the slashes around it must stay separators. The target below
    // shows %20 arriving unchanged, not escaped a second time as %2520.
    await(api.get("/api/v1/strongs/verses/" + qv::encodeUriComponent("1 John") + "/3"));
    EXPECT_EQ(service.requests()[0].target, "/api/v1/strongs/verses/1%20John/3");
}

TEST_F(ApiClientTest, TimeoutsRunOnTheInjectedClock) {
    // Exists before the call starts, so that the call's timer and its start time are taken from
    // this clock.
    qv::test::FakeTimeSource time;
    service.on("PUT", "/api/v1/x", FakeResponse::json({}).hang());
    auto put = launch(api.put("/api/v1/x", Json{{"a", 1}}));
    // Moving the clock before the request is under way could miss the timer, so the test first
    // waits for it to arrive.
    ASSERT_TRUE(service.waitForRequests(1));
    // The limit without an argument is 15 seconds: at 14,999 ms the call is still open, and one
    // more millisecond ends it.
    time.advance(14'999);
    EXPECT_FALSE(put->done);
    time.advance(1);
    ASSERT_TRUE(put->wait());
    EXPECT_THROW(put->get(), qv::TimeoutError);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].failureName, "http_timeout");
    EXPECT_EQ(failures[0].method, "PUT");
    EXPECT_EQ(failures[0].endpoint, "/api/v1/x");
    // The duration is exact because it is measured on the fake clock, which moved by 14,999 + 1.
    EXPECT_EQ(failures[0].durationMs, 15'000);
    EXPECT_EQ(failures[0].timeoutMs, 15'000);
    EXPECT_EQ(failures[0].httpStatus, std::nullopt);

    // A caller's own limit, and the body counts: headers alone do not end it.
    service.on("GET", "/api/v1/key", FakeResponse::json({{"k", 1}}).holdBody());
    auto get = launch(api.get("/api/v1/key", 5s));
    // The service counts all requests since it started, so the second call is waited for as number
    // 2.
    ASSERT_TRUE(service.waitForRequests(2));
    time.advance(4'999);
    EXPECT_FALSE(get->done);
    time.advance(1);
    ASSERT_TRUE(get->wait());
    EXPECT_THROW(get->get(), qv::TimeoutError);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[1].durationMs, 5'000);
    EXPECT_EQ(failures[1].timeoutMs, 5'000);
}

TEST_F(ApiClientTest, TransportFailuresAreReportedWithElapsedTime) {
    qv::test::FakeTimeSource time;
    service.on("POST", "/api/v1/drop", [&](const qv::test::RecordedRequest&) {
        // The clock moves while the request is being handled, before the connection drops, so the
        // reported duration must include these 1234 ms.
        time.setNowMs(time.nowMs() + 1234);
        return FakeResponse::json({}).drop();
    });
    auto call = launch(api.post("/api/v1/drop", Json::object()));
    ASSERT_TRUE(call->wait());
    EXPECT_THROW(call->get(), qv::NetworkError);
    ASSERT_GE(failures.size(), 1u);
    EXPECT_EQ(failures.back().failureName, "http_network_error");
    EXPECT_EQ(failures.back().method, "POST");
    EXPECT_GE(failures.back().durationMs, 1234);
    EXPECT_EQ(failures.back().httpStatus, std::nullopt);
    // No status and no limit: the call ended without an answer and not because time ran out.
    EXPECT_EQ(failures.back().timeoutMs, std::nullopt);

    failures.clear();
    // A reply that breaks off partway is a network error, not invalid JSON, though its headers had
    // arrived.
    service.on("GET", "/api/v1/cut", FakeResponse::json({{"x", std::string(64, 'x')}}).truncate());
    EXPECT_THROW(await(api.get("/api/v1/cut")), qv::NetworkError);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].failureName, "http_network_error");

    failures.clear();
    // From here on there is no service to connect to, and that failure is raised and reported like
    // a dropped connection.
    service.shutdown();
    EXPECT_THROW(await(api.del("/api/v1/notes/1")), qv::NetworkError);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].method, "DELETE");
}

// More requests at once than the client keeps connections to the service:
// the last waits for a free one. The service closes the others' connections
// without an answer, and the network layer then fails the waiting request
// with them though it never went out. A read is asked again and answered.
TEST_F(ApiClientTest, AReadWaitingForAConnectionOutlivesOthersClosedConnections) {
    service.on("GET", "/api/v1/dropped", FakeResponse().drop());
    service.on("GET", "/api/v1/notes", FakeResponse::json({{"n", 1}}));
    // Which connection closes first depends on timing, so one good round would prove little.
    for (int round = 1; round <= 5; ++round) {
        std::vector<std::shared_ptr<qv::test::TaskProbe<Json>>> dropped;
        // These six are launched first and take the connections, which leaves the read after them
        // waiting.
        for (int i = 0; i < 6; ++i)
            dropped.push_back(launch(api.get("/api/v1/dropped")));
        auto list = launch(api.get("/api/v1/notes"));
        ASSERT_TRUE(list->wait());
        // get() throws if the read failed, so the guard turns that into a failure that names the
        // round, and the loop goes on.
        EXPECT_NO_THROW(EXPECT_EQ(list->get()["n"], 1)) << "round " << round;
        for (const auto& probe : dropped) {
            ASSERT_TRUE(probe->wait());
            // Asking again does not hide a service that keeps closing the connection: these reads
            // still end in a NetworkError.
            EXPECT_THROW(probe->get(), qv::NetworkError);
        }
    }
}

TEST_F(ApiClientTest, TelemetryUploadPathIsNeverReported) {
    qv::test::FakeTimeSource time;
    service.on("POST", "/api/v1/client-events", FakeResponse::json({}).hang());
    // The limit is 5 seconds here, passed by the caller as the last argument.
    auto upload = launch(api.post("/api/v1/client-events", Json{{"events", Json::array()}}, 5s));
    ASSERT_TRUE(service.waitForRequests(1));
    time.advance(5'000);
    ASSERT_TRUE(upload->wait());
    EXPECT_THROW(upload->get(), qv::TimeoutError);
    service.on("POST", "/api/v1/client-events", FakeResponse::status(500));
    EXPECT_THROW(await(api.post("/api/v1/client-events", Json::object())), ApiException);
    // A timeout and a 500 are both reported for other paths. Here the caller still gets each as an
    // exception, but the hook hears of neither.
    EXPECT_TRUE(failures.empty());
}

TEST_F(ApiClientTest, NoHookOrAThrowingHookLeavesTheCallAlone) {
    service.on("GET", "/api/v1/x", FakeResponse::json(500, {{"message", "boom"}}));
    // An empty function removes the hook, so the client has to test for one before calling it.
    api.setOnFailure({});
    EXPECT_EQ(expectApiException(api.get("/api/v1/x")).message(), "boom");
    int calls = 0;
    api.setOnFailure([&](const ApiFailure&) {
        ++calls;
        // The client must swallow this, or the caller would get the hook's error in place of the
        // ApiException for the 500.
        throw std::runtime_error("hook failed");
    });
    EXPECT_EQ(expectApiException(api.get("/api/v1/x")).message(), "boom");
    EXPECT_EQ(calls, 1);
}

TEST_F(ApiClientTest, GetListReturnsTheListOrRaises) {
    service.on("GET", "/api/v1/bible-versions",
               FakeResponse::raw(200, R"([{"id":1,"abbr":"KJV"}])", "application/json"));
    // The list comes back bare, whereas get() would wrap it under "data".
    EXPECT_EQ(qv::dumpJson(await(api.getList("/api/v1/bible-versions"))),
              R"([{"id":1,"abbr":"KJV"}])");

    // An object is refused even though it holds a list under "data". The exception keeps status
    // 200, since the request itself succeeded, and its body is the reply's text, not the parsed
    // object.
    service.on("GET", "/api/v1/bible-versions", FakeResponse::json({{"data", Json::array()}}));
    ApiException wrong = expectApiException(api.getList("/api/v1/bible-versions"));
    EXPECT_EQ(wrong.statusCode(), 200);
    EXPECT_TRUE(wrong.message().startsWith("Expected JSON array, got "));
    EXPECT_EQ(wrong.body(), Json(R"({"data":[]})"));

    service.on("GET", "/api/v1/bible-versions",
               FakeResponse::raw(503, R"({"message":"down"})", "application/json"));
    ApiException down = expectApiException(api.getList("/api/v1/bible-versions"));
    // getList does not look for a message inside an error body, so "down" stays in the body and
    // the message is made from the status. For get() the same reply gives "down".
    EXPECT_EQ(down.message(), "HTTP 503");
    EXPECT_EQ(down.body(), Json(R"({"message":"down"})"));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].failureName, "http_5xx");
    EXPECT_EQ(failures[0].endpoint, "/api/v1/bible-versions");

    service.on("GET", "/api/v1/bible-versions", FakeResponse::raw(200, "<html/>", "text/html"));
    // Text that is not JSON raises a FormatError here, while get() turns it into an ApiException
    // with the message "Invalid JSON response".
    EXPECT_THROW(await(api.getList("/api/v1/bible-versions")), qv::FormatError);
}

TEST_F(ApiClientTest, UploadSendsOneFilePartAndIsNeverReported) {
    api.setToken(QStringLiteral("tok"));
    service.on("POST", "/api/v1/image-collections/4/images",
               FakeResponse::json(201, {{"id", 9}, {"url", "u"}}));
    // The length is given because the data holds zero bytes, and the first of them would otherwise
    // end it. The 14 counts the literal's closing zero as well. The "--" looks like the start of a
    // multipart boundary, yet the data must arrive unchanged.
    const QByteArray bytes("\x89PNG\r\n\x1A\n\x00\x00--x", 14);
    const Json reply =
        await(api.uploadFile("/api/v1/image-collections/4/images", bytes, "cross \"1\".png"));
    EXPECT_EQ(qv::dumpJson(reply), R"({"id":9,"url":"u"})");

    ASSERT_EQ(service.requestCount(), 1);
    const auto request = service.requests()[0];
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok"));
    EXPECT_EQ(request.header("Accept"), QByteArray("application/json"));
    // The boundary is chosen by the sender, so only the text before it can be compared.
    EXPECT_TRUE(request.header("Content-Type")->startsWith("multipart/form-data; boundary="));
    const auto parts = qv::test::parseMultipart(request);
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].name, "image");
    // A bare quote would end the quoted file name in the part's header, so each one is sent as
    // %22.
    EXPECT_EQ(parts[0].fileName, QByteArray("cross %221%22.png"));
    // The type is the general one for bytes; it is not worked out from the ".png" ending.
    EXPECT_EQ(parts[0].contentType, "application/octet-stream");
    EXPECT_EQ(parts[0].data, bytes);

    service.on("POST", "/api/v1/up", FakeResponse::json(500, {{"message", "x"}}));
    EXPECT_EQ(expectApiException(api.uploadFile("/api/v1/up", "b", "b.jpg")).statusCode(), 500);
    // The 500 reached the caller but not the hook: uploads make no reports, unlike the calls that
    // send JSON.
    EXPECT_TRUE(failures.empty());
}

TEST_F(ApiClientTest, UploadTimeLimitEndsWhenTheReplyStarts) {
    qv::test::FakeTimeSource time;
    service.on("POST", "/api/v1/up", FakeResponse::json({}).hang());
    auto silent = launch(api.uploadFile("/api/v1/up", "bytes", "a.png"));
    ASSERT_TRUE(service.waitForRequests(1));
    // An upload has 60 seconds by default, four times the limit of the PUT tested above.
    time.advance(59'999);
    EXPECT_FALSE(silent->done);
    time.advance(1);
    ASSERT_TRUE(silent->wait());
    EXPECT_THROW(silent->get(), qv::TimeoutError);

    // This reply sends its headers and holds back the body, the case in which a get() still runs
    // into its limit.
    service.on("POST", "/api/v1/up", FakeResponse::json({{"ok", true}}).holdBody());
    auto slowBody = launch(api.uploadFile("/api/v1/up", "bytes", "a.png"));
    ASSERT_TRUE(service.waitForRequests(2));
    // The limit ends once the headers reached the client: its timer stops.
    ASSERT_TRUE(qv::test::waitUntil([&] { return time.activeTimers() == 0; }));
    // Twice the limit passes without ending the call, because no timer is left to fire.
    time.advance(120'000);
    EXPECT_FALSE(slowBody->done);
    // True means that a held reply was there to let go, so the call really was waiting for its
    // body.
    EXPECT_TRUE(service.releaseHeld());
    ASSERT_TRUE(slowBody->wait());
    EXPECT_EQ(qv::dumpJson(slowBody->get()), R"({"ok":true})");
    // Covers the first upload as well: its timeout was raised but not reported.
    EXPECT_TRUE(failures.empty());
}

} // namespace
