/*
 * Drives the studio controller against a fake HTTP service and watches its state through the
 * container. Generations and requests in flight are filed under a signature made of the panel and
 * the sorted session ids, so many checks ask what is found under which selection. Held replies are
 * a main tool: a test starts a request, waits until the service has it, changes or inspects
 * something, and only then releases the answer. Other tests cover tab and length changes, a change
 * of user and the reloading of transcripts.
 */
#include "core/services/auth/signed_in_session.h"
#include "features/studio/data/studio_repository.h"
#include "features/studio/state/studio_controller.h"
#include "studio_fixture.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace qv::studio {
namespace {

using qv::test::FakeResponse;
using qv::test::RecordedRequest;

// Wraps the generation in an object under the key generation, the shape in which the reply to a
// POST is read.
Json generationJson(const char* id, const char* panel, const char* status) {
    Json g = Json::object();
    g["id"] = id;
    g["panel"] = panel;
    g["status"] = status;
    Json reply = Json::object();
    reply["generation"] = g;
    return reply;
}

class StudioControllerTest : public ::testing::Test, public test::StudioServiceFixture {
protected:
    StudioController& controller() { return container.notifier(studioControllerProvider); }
    const StudioState& current() { return container.read(studioControllerProvider); }
    int posts() { return int(service.requests("POST", StudioRepository::kGenerationsPath).size()); }
    // Sets the reply for later POSTs; a test calls it again before a request that needs a
    // different answer.
    void answer(FakeResponse response) {
        service.on("POST", StudioRepository::kGenerationsPath, std::move(response));
    }
    // Runs to completion, so it does not suit a request whose own reply is held; those go through
    // launch.
    void generate(StudioPanel panel) { qv::test::run(controller().generate(panel)); }
};

TEST(StudioStateTest, SignaturesSortByUtf16CodeUnits) {
    EXPECT_EQ(StudioState::signatureFor(StudioPanel::summary, {"b7", "a1"}), "summary|a1,b7");
    // By code unit B is 0x42, _ is 0x5F and a is 0x61, so capitals come before small letters.
    EXPECT_EQ(StudioState::signatureFor(StudioPanel::bibleStudy, {"a", "B", "_"}),
              "bible_study|B,_,a");
    // U+FF21 sorts after a surrogate pair's high half by code unit (0xD83D < 0xFF21).
    EXPECT_EQ(
        StudioState::signatureFor(StudioPanel::quotes, {QString::fromUtf8("\xEF\xBC\xA1"),
                                                        QString::fromUtf8("\xF0\x9F\x98\x80")}),
        QString::fromUtf8("quotes|\xF0\x9F\x98\x80,\xEF\xBC\xA1"));
}

TEST_F(StudioControllerTest, SelectionTabAndDevotionalLength) {
    controller().toggleSession("b7");
    controller().toggleSession("a1");
    controller().toggleSession("c3");
    controller().toggleSession("b7");
    EXPECT_EQ(current().selectedSessionIds, (QStringList{"a1", "c3"}));

    int changes = 0;
    auto sub = container.listen(studioControllerProvider, [&](const StudioState&) { ++changes; });
    // Quotes is the tab a new state starts on.
    controller().setActiveTab(StudioPanel::quotes);
    EXPECT_EQ(changes, 0) << "same tab changes nothing";
    controller().setActiveTab(StudioPanel::summary);
    EXPECT_EQ(current().activeTab, StudioPanel::summary);

    // Lengths are held to 1 to 7 days: 0 is raised to 1, 12 is lowered to 7 and 3 is kept.
    const std::pair<int, int> days[] = {{0, 1}, {12, 7}, {3, 3}};
    for (auto [asked, stored] : days) {
        controller().setDevoDays(asked);
        EXPECT_EQ(current().devoDays, stored) << asked;
    }
    const int before = changes;
    controller().setDevoDays(3);
    EXPECT_EQ(changes, before) << "the current length changes nothing";
}

TEST_F(StudioControllerTest, NothingSelectedSendsNothingAndChangesNothing) {
    const StudioState before = current();
    generate(StudioPanel::summary);
    EXPECT_EQ(posts(), 0);
    EXPECT_EQ(current(), before);
    EXPECT_FALSE(controller().generationFor(StudioPanel::summary));
    EXPECT_FALSE(controller().isInFlight(StudioPanel::summary));
    EXPECT_FALSE(controller().errorFor(StudioPanel::summary));
}

TEST_F(StudioControllerTest, DevotionalRequestLifeCycle) {
    controller().toggleSession("b7");
    controller().toggleSession("a1");
    controller().setDevoDays(3);
    // The reply is held, which keeps the request in flight while the test looks at the state.
    answer(FakeResponse::json(generationJson("g1", "devotional", "running")).hang());

    auto first = qv::test::launch(controller().generate(StudioPanel::devotional));
    ASSERT_TRUE(service.waitForRequests(1));
    EXPECT_TRUE(controller().isInFlight(StudioPanel::devotional));
    // The ids are sorted in the signature, though b7 was picked first.
    EXPECT_TRUE(current().inFlight.contains("devotional|a1,b7"));
    // Returns without a request because the same signature is already in flight; otherwise it
    // would wait on the held reply.
    generate(StudioPanel::devotional);
    service.releaseHeld();
    ASSERT_TRUE(first->wait());
    EXPECT_EQ(posts(), 1) << "a second call while one is in flight sends nothing";
    // The request lists the sessions in the order they were picked, unlike the signature, and days
    // comes from the devotional length.
    EXPECT_EQ(service.requests()[0].body,
              R"({"session_ids":["b7","a1"],"panel":"devotional","params":{"days":3}})");
    EXPECT_TRUE(current().inFlight.isEmpty());
    ASSERT_TRUE(current().generationsBySignature.contains("devotional|a1,b7"));
    EXPECT_EQ(controller().generationFor(StudioPanel::devotional)->status, "running");

    // Not complete: asked again.
    answer(FakeResponse::json(generationJson("g2", "devotional", "complete")));
    generate(StudioPanel::devotional);
    EXPECT_EQ(posts(), 2);
    EXPECT_EQ(controller().generationFor(StudioPanel::devotional)->id, "g2");

    // Complete: never asked again, whatever the length now is.
    controller().setDevoDays(5);
    generate(StudioPanel::devotional);
    EXPECT_EQ(posts(), 2);
}

TEST_F(StudioControllerTest, AFailureIsFiledAndKeepsTheEarlierGeneration) {
    controller().toggleSession("a1");
    // A reply with status failed is still filed as a generation; as it is not complete, the panel
    // can be asked for again.
    answer(FakeResponse::json(generationJson("g1", "summary", "failed")));
    generate(StudioPanel::summary);
    answer(FakeResponse::json(500, Json::parse(R"({"message": "boom"})")));
    generate(StudioPanel::summary);
    EXPECT_EQ(controller().errorFor(StudioPanel::summary), QString("ApiException(500): boom"));
    EXPECT_EQ(controller().generationFor(StudioPanel::summary)->id, "g1");
    EXPECT_TRUE(current().inFlight.isEmpty());

    // The next request clears the old error while it runs.
    answer(FakeResponse::json(generationJson("g2", "summary", "complete")).hang());
    auto probe = qv::test::launch(controller().generate(StudioPanel::summary));
    ASSERT_TRUE(service.waitForRequests(3));
    EXPECT_FALSE(controller().errorFor(StudioPanel::summary));
    service.releaseHeld();
    ASSERT_TRUE(probe->wait());
    EXPECT_EQ(controller().generationFor(StudioPanel::summary)->id, "g2");

    // A time-out is filed too, and nothing escapes to the caller.
    controller().toggleSession("b2");
    answer(FakeResponse::json({}).hang());
    auto timed = qv::test::launch(controller().generate(StudioPanel::quotes));
    ASSERT_TRUE(service.waitForRequests(4));
    // The request must have arrived first, so that the time-out is already running when the fake
    // clock jumps.
    time.advance(StudioRepository::kGenerateTimeout.count());
    ASSERT_TRUE(timed->wait());
    EXPECT_NO_THROW(timed->get());
    EXPECT_TRUE(controller().errorFor(StudioPanel::quotes).has_value());
    // The reply is still held by the service and is let go once the caller has given up.
    service.releaseHeld();
}

TEST_F(StudioControllerTest, AnswersAreFiledUnderTheAskingSelectionAndDoNotOverwriteEachOther) {
    // The reply is named after the panel in the request, and summary is delayed longer, so the
    // answers arrive in the opposite order to the asking.
    service.on("POST", StudioRepository::kGenerationsPath, [](const RecordedRequest& r) {
        const Json body = r.json();
        const QString panel = fromStd(body["panel"].get<std::string>());
        return FakeResponse::json(
                   generationJson(toStd(panel + "-gen").c_str(), toStd(panel).c_str(), "complete"))
            .delay(panel == "summary" ? 150 : 20);
    });
    controller().toggleSession("a1");
    auto summary = qv::test::launch(controller().generate(StudioPanel::summary));
    auto quotes = qv::test::launch(controller().generate(StudioPanel::quotes));
    ASSERT_TRUE(service.waitForRequests(2));
    controller().toggleSession("b2"); // the selection changes while both run
    ASSERT_TRUE(summary->wait());
    ASSERT_TRUE(quotes->wait());
    // The selection is now a1 and b2, which is another signature; the answers wait under
    // summary|a1 and quotes|a1 until b2 is taken out again.
    EXPECT_FALSE(controller().generationFor(StudioPanel::summary));
    controller().toggleSession("b2");
    EXPECT_EQ(controller().generationFor(StudioPanel::summary)->id, "summary-gen");
    EXPECT_EQ(controller().generationFor(StudioPanel::quotes)->id, "quotes-gen");
    EXPECT_TRUE(current().inFlight.isEmpty());
}

TEST_F(StudioControllerTest, AnotherUserStartsWithNothingOfThePrevious) {
    container.notifier(signedInSessionProvider).update(QString("u1"));
    controller().toggleSession("a1");
    answer(FakeResponse::json(generationJson("g1", "summary", "complete")));
    generate(StudioPanel::summary);
    answer(FakeResponse::json(generationJson("g2", "quotes", "complete")).hang());
    auto late = qv::test::launch(controller().generate(StudioPanel::quotes));
    ASSERT_TRUE(service.waitForRequests(2));

    // Signing out alone already resets the state, while the quotes request is still held.
    container.notifier(signedInSessionProvider).update(std::nullopt);
    EXPECT_EQ(current(), StudioState{});
    container.notifier(signedInSessionProvider).update(QString("u2"));
    // The same session as before gives the same signature, so the missing summary is due to the
    // fresh state and not to a different key.
    controller().toggleSession("a1");
    EXPECT_FALSE(controller().generationFor(StudioPanel::summary));
    service.releaseHeld();
    ASSERT_TRUE(late->wait());
    EXPECT_FALSE(controller().generationFor(StudioPanel::quotes))
        << "an answer asked for by the previous user is dropped";
    EXPECT_TRUE(current().inFlight.isEmpty());
}

TEST_F(StudioControllerTest, TranscriptsLoadAgainAfterInvalidate) {
    service.onSequence("GET", StudioRepository::kTranscriptsPath,
                       {FakeResponse::status(500),
                        FakeResponse::json(Json::parse(R"({"transcripts": [{"id": "a1"}]})"))});
    // Keeps a listener on the provider for the whole test, through the error and the reload.
    auto sub = container.listen(studioTranscriptsProvider,
                                [](const state::AsyncValue<QList<StudioTranscript>>&) {});
    ASSERT_TRUE(
        qv::test::waitUntil([&] { return container.read(studioTranscriptsProvider).hasError(); }));
    // Starts the load afresh, which takes the second reply in the sequence.
    container.invalidate(studioTranscriptsProvider);
    ASSERT_TRUE(
        qv::test::waitUntil([&] { return container.read(studioTranscriptsProvider).hasValue(); }));
    EXPECT_EQ(container.read(studioTranscriptsProvider).value()[0].id, "a1");
}

} // namespace
} // namespace qv::studio
