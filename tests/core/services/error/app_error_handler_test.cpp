/*
 * Sends error reports to a local fake service and checks the request that arrives, the text
 * composed for it, and that a failure on the way does not reach the caller. The handler keeps its
 * version and session token between calls, so the fixture resets it before and after a test and
 * points the settings at the fake. Reports are launched behind a probe, and the time limit is
 * reached by moving the clock by hand. The registry of report codes is checked without the
 * fixture.
 */
#include "base/errors.h"
#include "base/json/json.h"
#include "core/build_info.h"
#include "core/services/api/api_exception.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "core/settings/app_settings.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/task_probe.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

namespace {

using qv::AppErrorHandler;
using qv::Json;
using qv::test::FakeResponse;
using qv::test::FakeService;
using qv::test::launch;

const QString kEllipsis = QStringLiteral("\u2026");

class AppErrorHandlerTest : public ::testing::Test {
protected:
    // The fake service is a member and so already exists here, which makes its address available
    // to the settings. The default answer is 201; tests that need another one register the same
    // route again.
    AppErrorHandlerTest() : saved(qv::appSettings()) {
        qv::AppSettings settings = saved;
        settings.apiBaseUrl = service.baseUrl();
        qv::setAppSettings(settings);
        AppErrorHandler::resetForTests();
        service.on("POST", "/api/v1/client-errors", FakeResponse::json(201, {{"ok", true}}));
    }
    // Settings and handler state outlive the fixture, so both are put back; otherwise a later test
    // would start with the address of a service that is gone.
    ~AppErrorHandlerTest() override {
        AppErrorHandler::resetForTests();
        qv::setAppSettings(saved);
    }

    // Sends one report and returns the request the service received.
    qv::test::RecordedRequest sendOne(QCoro::Task<> report) {
        auto probe = launch(std::move(report));
        EXPECT_TRUE(probe->wait());
        EXPECT_NO_THROW(probe->get());
        // Exactly one request must have arrived. This also holds for a second call in the same
        // test because the list is cleared below.
        EXPECT_EQ(service.requestCount(), 1);
        const auto r = service.requests().value(0);
        service.clearRequests();
        return r;
    }

    qv::AppSettings saved;
    FakeService service;
    qv::test::FakeTimeSource time; // 2023-11-14T22:13:20.000Z
};

TEST_F(AppErrorHandlerTest, PostsTheReportWithItsKeysInOrder) {
    // Without this step app_version would be "unknown", as the next test shows.
    qv::test::run(AppErrorHandler::bootstrap());
    AppErrorHandler::setSessionToken(QStringLiteral("tok-9"));
    const auto request = sendOne(AppErrorHandler::report(
        qv::report_codes::kSttFetchKey, std::make_exception_ptr(qv::NetworkError("no route")),
        QStringLiteral("fetching key"), QStringLiteral("#0 main")));

    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/v1/client-errors");
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(request.header("Accept"), QByteArray("application/json"));
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok-9"));
    const QByteArray expected =
        R"({"error_code":"stt-006","message":"no route\n#0 main","platform":")" +
        AppErrorHandler::platform().toUtf8() +
        R"(","app_version":")" QV_VERSION "+" QV_BUILD_NUMBER
        R"(","client_ts":"2023-11-14T22:13:20.000Z","context":"fetching key"})";
    // The whole body is compared as text, which fixes the key order as well as the values. The
    // stack trace follows the error text after a newline, so "no route" and "#0 main" share one
    // field.
    EXPECT_EQ(request.body.toStdString(), expected.toStdString());
#if defined(Q_OS_LINUX)
    EXPECT_EQ(AppErrorHandler::platform(), "linux");
#elif defined(Q_OS_WIN)
    EXPECT_EQ(AppErrorHandler::platform(), "windows");
#endif
}

TEST_F(AppErrorHandlerTest, VersionIsUnknownUntilBootstrapAndContextOnlyWhenGiven) {
    const auto before =
        sendOne(AppErrorHandler::report("auth-019", QStringLiteral("loopback ended")));
    EXPECT_EQ(before.json()["app_version"], "unknown");
    EXPECT_EQ(before.json()["message"], "loopback ended");
    EXPECT_FALSE(before.json().contains("context"));
    EXPECT_FALSE(before.hasHeader("Authorization"));

    qv::test::run(AppErrorHandler::bootstrap());
    // A second bootstrap must leave the version as it is.
    qv::test::run(AppErrorHandler::bootstrap());
    const auto blank = sendOne(AppErrorHandler::report("auth-020", QStringLiteral("ok"), " "));
    EXPECT_EQ(blank.json()["app_version"], QV_VERSION "+" QV_BUILD_NUMBER);
    // A single space counts as a given context and is sent untrimmed; the key is left out when no
    // context is passed.
    EXPECT_EQ(blank.json()["context"], " ");
}

TEST_F(AppErrorHandlerTest, EmptyOrMissingTokenSendsNoAuthorization) {
    AppErrorHandler::setSessionToken(QString());
    EXPECT_FALSE(sendOne(AppErrorHandler::report("auth-009", QStringLiteral("x")))
                     .hasHeader("Authorization"));
    // An empty token and a missing one are separate inputs with the same result: no header at all,
    // rather than a bare "Bearer".
    AppErrorHandler::setSessionToken(std::nullopt);
    EXPECT_FALSE(sendOne(AppErrorHandler::report("auth-009", QStringLiteral("x")))
                     .hasHeader("Authorization"));
}

TEST_F(AppErrorHandlerTest, ApiExceptionBodyIsCutTo800Characters) {
    // Of 5000 characters 800 stay and one ellipsis is added; the exception text and the label in
    // front do not count toward the 800.
    const auto longBody =
        sendOne(AppErrorHandler::report("bibles-001",
                                        std::make_exception_ptr(qv::ApiException(
                                            502, "Invalid JSON response", std::string(5000, 'x'))),
                                        "versions"));
    EXPECT_EQ(qv::fromStd(longBody.json()["message"].get<std::string>()),
              "ApiException(502): Invalid JSON response | body=" + QString(800, 'x') + kEllipsis);
    EXPECT_TRUE(longBody.body.contains("\xE2\x80\xA6")); // the one-character ellipsis, UTF-8
}

TEST_F(AppErrorHandlerTest, MessageComposition) {
    using qv::composeErrorMessage;
    struct Case {
        const char* name;
        QString actual;
        QString expected;
    };
    // The limits are inclusive: a body of 800 and a stack of 2400 stay whole, while a stack of
    // 2401 loses one character and gains the ellipsis. An object body is written as JSON, and an
    // exception without a body gets no body part.
    const Case cases[] = {
        {"body of exactly 800 kept whole",
         composeErrorMessage(
             std::make_exception_ptr(qv::ApiException(500, "HTTP 500", std::string(800, 'b'))),
             std::nullopt),
         "ApiException(500): HTTP 500 | body=" + QString(800, 'b')},
        {"object body as JSON text",
         composeErrorMessage(
             std::make_exception_ptr(qv::ApiException(404, "nope", Json{{"message", "nope"}})),
             std::nullopt),
         R"(ApiException(404): nope | body={"message":"nope"})"},
        {"no body",
         composeErrorMessage(std::make_exception_ptr(qv::ApiException(422, "HTTP 422")),
                             std::nullopt),
         "ApiException(422): HTTP 422"},
        {"stack of 2401 cut to 2400",
         composeErrorMessage(QStringLiteral("boom"), QString(2401, 's')),
         "boom\n" + QString(2400, 's') + kEllipsis},
        {"stack of 2400 kept", composeErrorMessage(QStringLiteral("boom"), QString(2400, 's')),
         "boom\n" + QString(2400, 's')},
        {"other errors by their text",
         composeErrorMessage(std::make_exception_ptr(std::runtime_error("bad")),
                             QStringLiteral("at x")),
         "bad\nat x"},
        {"typed errors by their message",
         composeErrorMessage(std::make_exception_ptr(qv::TimeoutError("late")), std::nullopt),
         "late"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST_F(AppErrorHandlerTest, UnreachableServiceNeverThrows) {
    // The settings still hold the address but nothing answers there; the report has to finish
    // normally all the same.
    service.shutdown();
    auto probe = launch(AppErrorHandler::report("ws-001", QStringLiteral("socket")));
    ASSERT_TRUE(probe->wait());
    EXPECT_NO_THROW(probe->get());
}

TEST_F(AppErrorHandlerTest, SilentServiceIsGivenUpAfterFiveSeconds) {
    service.on("POST", "/api/v1/client-errors", FakeResponse::json({}).hang());
    auto probe = launch(AppErrorHandler::report("det-001", QStringLiteral("detect")));
    // The request must have arrived before the clock moves, so that the wait being timed has
    // begun. After 4999 ms the report still runs; one more ends it at 5000.
    ASSERT_TRUE(service.waitForRequests(1));
    time.advance(4'999);
    EXPECT_FALSE(probe->done);
    time.advance(1);
    ASSERT_TRUE(probe->wait());
    EXPECT_NO_THROW(probe->get());
}

TEST_F(AppErrorHandlerTest, ErrorStatusesAreIgnored) {
    service.on("POST", "/api/v1/client-errors", FakeResponse::raw(500, "<html/>", "text/html"));
    auto probe = launch(AppErrorHandler::report("stt-007", QStringLiteral("x")));
    ASSERT_TRUE(probe->wait());
    EXPECT_NO_THROW(probe->get());
    EXPECT_EQ(service.requestCount(), 1);
}

TEST(ReportCodesTest, RegistryHas52CodesAt54Places) {
    const QRegularExpression shape(QStringLiteral("^[a-z]+-([0-9]{3}|[a-z]+)$"));
    std::set<std::string> distinct;
    int places = 0;
    for (const char* code : qv::report_codes::kAllPlaces) {
        ++places;
        EXPECT_TRUE(shape.match(QString::fromLatin1(code)).hasMatch()) << code;
        distinct.insert(code);
    }
    // 54 places with 52 distinct codes leave two repeats, in line with the two pairs of equal
    // constants below.
    EXPECT_EQ(places, 54);
    EXPECT_EQ(distinct.size(), 52u);
    EXPECT_EQ(distinct.count("presenter-004"), 0u);
    // One side is a std::string so that the characters are compared; two const char* values would
    // be compared by address.
    EXPECT_EQ(std::string(qv::report_codes::kPresenterListDisplays),
              qv::report_codes::kPresenterCastVideoStart);
    EXPECT_EQ(std::string(qv::report_codes::kPresenterCastVideoStop),
              qv::report_codes::kPresenterCastCrashTrace);
}

} // namespace
