/*
 * Runs the two admin repositories against a fake HTTP service and checks both directions: the
 * target, header and body that go out, and the values or exceptions that come back. The tests
 * register a canned reply for a method and path, drive the repository's task to its end with run,
 * and where the request matters read it back from the service's record. Registering a path again
 * replaces its reply, so one test can walk through several answers.
 */
#include "admin_fixture.h"

#include "core/services/api/api_exception.h"
#include "features/admin/admin_events_repository.h"
#include "features/admin/admin_repository.h"

namespace qv::admin::test {
namespace {

using qv::test::run;

class AdminRepositoryTest : public AdminFixture {
protected:
    AdminRepository repo{api};
    AdminEventsRepository events{api};
};

TEST_F(AdminRepositoryTest, ListKeepsOnlyObjectsInOrder) {
    // The list mixes a number, an object and a null. Entries that are no object are dropped
    // without an error, so one user remains.
    service.on("GET", "/api/v1/admin/users",
               FakeResponse::json({{"users", {1, {{"id", 7}}, nullptr}}}));
    const QList<AdminUser> users = run(repo.listUsers());
    ASSERT_EQ(users.size(), 1);
    // A numeric id is read as the text "7". Missing name fields give an empty name and a missing
    // flag counts as false.
    EXPECT_EQ(users[0].id, "7");
    EXPECT_EQ(users[0].fullName(), "");
    EXPECT_FALSE(users[0].isBlocked);
    const auto sent = service.requests("GET", "/api/v1/admin/users");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].target, "/api/v1/admin/users") << "no query";
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok-staff");

    // A missing, null or non-list "users" gives an empty list, not an exception.
    for (const Json& reply : {Json::object(), Json{{"users", nullptr}}, Json{{"users", "x"}}}) {
        service.on("GET", "/api/v1/admin/users", FakeResponse::json(reply));
        EXPECT_TRUE(run(repo.listUsers()).isEmpty()) << reply.dump();
    }
    // Inside an object the reading is stricter: a number as the email fails the whole list, though
    // a number as the id is accepted.
    service.on("GET", "/api/v1/admin/users",
               FakeResponse::json({{"users", {{{"id", 1}, {"email", 5}}}}}));
    EXPECT_THROW(run(repo.listUsers()), FormatError);
    service.on("GET", "/api/v1/admin/users", FakeResponse::json(500, {{"message", "down"}}));
    EXPECT_THROW(run(repo.listUsers()), ApiException);
}

TEST_F(AdminRepositoryTest, UpdateSendsOnlyTheGivenFlagsBlockedFirst) {
    // The answer is the same whatever was sent, so the cases differ in the request body alone.
    service.on("PATCH", "/api/v1/admin/users/*", [](const RecordedRequest& r) {
        return FakeResponse::json({{"user", {{"id", 42}, {"is_blocked", true}}}});
    });
    const struct {
        std::optional<bool> admin, blocked;
        // Compared as raw bytes, so the key order counts: blocked comes first although admin is
        // the earlier argument. An unset flag is left out, while false is sent.
        QByteArray body;
    } cases[] = {
        {std::nullopt, std::nullopt, "{}"},
        {std::nullopt, true, R"({"is_blocked":true})"},
        {std::nullopt, false, R"({"is_blocked":false})"},
        {true, std::nullopt, R"({"is_admin":true})"},
        {false, true, R"({"is_blocked":true,"is_admin":false})"},
    };
    for (const auto& c : cases) {
        // Without this the second case would find two recorded requests and fail the size check.
        service.clearRequests();
        const AdminUser updated = run(repo.updateUser(QStringLiteral("42"), c.admin, c.blocked));
        EXPECT_EQ(updated.id, "42");
        EXPECT_TRUE(updated.isBlocked);
        const auto sent = service.requests("PATCH", "/api/v1/admin/users/*");
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].target, "/api/v1/admin/users/42");
        EXPECT_EQ(sent[0].body, c.body);
    }
}

TEST_F(AdminRepositoryTest, UpdateEncodesTheIdAndNeedsAUserInTheReply) {
    service.on("PATCH", "/api/v1/admin/users/*", FakeResponse::json({{"ok", true}}));
    // The reply has no "user", so the call throws, but after the request has gone out; its target
    // can still be checked below.
    EXPECT_THROW(run(repo.updateUser(QStringLiteral("a/b c"), std::nullopt, true)), FormatError);
    const auto sent = service.requests("PATCH", "/api/v1/admin/users/*");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].target, "/api/v1/admin/users/a%2Fb%20c") << "one path segment";
}

TEST_F(AdminRepositoryTest, SystemInfoReadsTheWholeReply) {
    service.on(
        "GET", "/api/v1/admin/system",
        FakeResponse::json({{"detection", {{"gemini_model", "gm"}, {"gemini_key_loaded", true}}},
                            {"environment", {{"app_env", "prod"}, {"ssm_path", "/qv"}}}}));
    const SystemInfo info = run(repo.getSystem());
    EXPECT_EQ(info.geminiModel, "gm");
    EXPECT_TRUE(info.geminiKeyLoaded);
    EXPECT_EQ(info.appEnv, "prod");
    EXPECT_EQ(info.ssmPath, "/qv");
    // The reply has no "transcription" group, and its fields stay empty instead of failing the
    // read.
    EXPECT_EQ(info.deepgramModel, "");
}

TEST_F(AdminRepositoryTest, EventEndpointsSendTheirQueries) {
    service.on("GET", "/api/v1/admin/events", FakeResponse::json({{"events", Json::array()}}));
    service.on("GET", "/api/v1/admin/events/stats", FakeResponse::json({{"stats", nullptr}}));
    // One body serves both series endpoints. It carries no list of series or buckets and must
    // still parse.
    const Json series{{"range", "1h"}, {"bucket_seconds", 60}, {"to", "2026-03-01T10:00:00Z"}};
    service.on("GET", "/api/v1/admin/events/timeseries", FakeResponse::json(series));
    service.on("GET", "/api/v1/admin/events/detect-latency", FakeResponse::json(series));

    EXPECT_TRUE(run(events.list()).isEmpty());
    EXPECT_TRUE(run(events.stats(std::nullopt)).isEmpty());
    EXPECT_EQ(run(events.timeseries(QStringLiteral("1h"), QStringLiteral("a b&c"))).range, "1h");
    EXPECT_EQ(run(events.detectLatency(QStringLiteral("all"))).bucketSeconds, 60);
    QStringList targets;
    for (const auto& r : service.requests())
        targets << QString::fromUtf8(r.target);
    // The targets stand in calling order. The list adds its own limit of 200, and an unset user id
    // adds no parameter. In a query a space becomes "+" and "&" becomes "%26", unlike the "%20"
    // used in a path.
    EXPECT_EQ(targets, (QStringList{"/api/v1/admin/events?limit=200", "/api/v1/admin/events/stats",
                                    "/api/v1/admin/events/timeseries?range=1h&user_id=a+b%26c",
                                    "/api/v1/admin/events/detect-latency?range=all"}));

    // A reply that is no object reaches the parsers wrapped under "data".
    service.on("GET", "/api/v1/admin/events/timeseries", FakeResponse::json(Json::array()));
    EXPECT_THROW(run(events.timeseries(QStringLiteral("1h"), std::nullopt)), FormatError);
    service.on("GET", "/api/v1/admin/events", FakeResponse::json(Json::array()));
    // The same kind of reply is harmless here, because a missing event list reads as empty.
    EXPECT_TRUE(run(events.list()).isEmpty());
}

} // namespace
} // namespace qv::admin::test
