/*
 * Two signed-in containers of one account share a fake service and a fake realtime server, so that
 * a forced start on one can be followed to the end of the session on the other. The fixture's
 * container is listening first; the second then starts by force, its kick goes over the realtime
 * channel, and the first container's controller ends its own session with the reason "kicked".
 * Further tests use the fixture's container alone, for lines and detections mirrored from
 * elsewhere and for how setting changes reach the settings writer.
 */
#include "controller_fixture.h"

#include "core/services/auth/auth_service.h"
#include "core/services/auth/google_auth_service.h"
#include "core/services/auth/signed_in_session.h"
#include "core/services/realtime/realtime_client_provider.h"
#include "core/services/realtime/reverb_client.h"
#include "support/fake_realtime_server.h"
#include "support/task_probe.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace transcription;

const QString kChannel = QStringLiteral("private-user.7.session");

// Listed before ControllerFixture among the bases, so the realtime server is built before the
// fixture and destroyed after it.
class RealtimeHolder {
protected:
    FakeRealtimeServer realtime;
};

// Device A is the fixture's container; device B a second one of the same
// account, with preferences of its own.
class SessionTakeoverTest : public RealtimeHolder, public ControllerFixture {
protected:
    SessionTakeoverTest() {
        realtime.serveConfigAndAuth(service);
        api->setToken(QStringLiteral("tok-7"));
        // Overrides are in place before the first read builds anything in this container. Apart
        // from the preferences they are the fixture's own, so both devices use one API client and
        // the token set above serves both.
        other.overrideWith(apiClientProvider, apiOverride);
        other.overrideWith(authServiceProvider, authServiceOverride);
        other.overrideWith(googleAuthServiceProvider, googleOverride);
        other.overrideWith(preferencesProvider, otherPrefsOverride);
        other.overrideWith(transcription::permissionServiceProvider, permissionOverride);
        other.overrideWith(transcription::audioRecorderFactoryProvider, recorderOverride);
        other.overrideWith(bibles::localBibleVersionsProvider, noLocalVersions);
        other.read(authNotifierProvider);
        // The signed-in state is set only once startup reports itself initialized, so that startup
        // cannot finish later and replace it.
        EXPECT_TRUE(waitUntil([&] { return other.read(authNotifierProvider).initialized; }));
        other.notifier(authNotifierProvider)
            .setState(AuthState::signedIn(User::fromJson(userJson())));
    }
    ~SessionTakeoverTest() override {
        // Members are destroyed in reverse order, so other would go before keep. Clearing keep
        // here ends the subscriptions while both containers still exist.
        keep.clear();
        other.invalidate(transcriptionControllerProvider);
    }

    // What the follow components do on each device: the session channel,
    // and on a kick the controller's handler.
    std::shared_ptr<RealtimeStream> follow(state::Container& device) {
        // The follow publisher keeps the client while the presenter is open.
        keep.push_back(device.listen(realtimeClientProvider, [](const auto&) {}));
        // The client provider loads asynchronously, and value() is read only after loading has
        // ended. The second wait below makes sure the channel is joined before a test sends
        // anything on it.
        EXPECT_TRUE(waitUntil([&] { return !device.read(realtimeClientProvider).isLoading(); }));
        auto client = device.read(realtimeClientProvider).value();
        auto stream = client->subscribe(kChannel);
        EXPECT_TRUE(waitUntil([&] { return client->isSubscribed(kChannel); }));
        stream->listen(&listenerContext, [&device](const RealtimeEvent& e) {
            if (e.event == "client-session-kicked")
                spawn(device.notifier(transcriptionControllerProvider).handleKickedFromElsewhere());
        });
        return stream;
    }

    QObject listenerContext;
    std::vector<state::Subscription> keep;
    std::shared_ptr<Preferences> otherPrefs = std::make_shared<MemoryPreferences>();
    // Declared after otherPrefs and before other: the lambda reads otherPrefs through this, and
    // other is destroyed before either of them.
    state::Provider<std::shared_ptr<Preferences>> otherPrefsOverride{
        "otherPrefs", [this](state::Ref&) { return otherPrefs; }};
    state::Container other;
};

TEST_F(SessionTakeoverTest, AForcedStartKicksTheOtherDeviceAfterItsSessionWasGranted) {
    auto streamA = follow(container);
    auto streamB = follow(other);
    startListening();

    // The service holds device B's forced start.
    service.on("POST", "/api/v1/sessions",
               FakeResponse::json(
                   201, {{"session", {{"id", "sess-2"}, {"started_at", "2026-12-14T10:00:00Z"}}}})
                   .hang());
    auto& b = other.notifier(transcriptionControllerProvider);
    // The read builds device B's controller. The forced start waits for its startup to be done, so
    // the two do not overlap.
    other.read(transcriptionControllerProvider);
    ASSERT_TRUE(waitUntil([&] { return b.startupDone(); }));
    // Launched rather than run to its end, because the start cannot finish while the service holds
    // its answer.
    const auto starting = launch(b.start(true));
    ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 1; }));
    const auto starts = service.requests("POST", "/api/v1/sessions");
    // Request 0 is device A's ordinary start from startListening(), request 1 is device B's forced
    // one.
    ASSERT_EQ(starts.size(), 2);
    EXPECT_EQ(starts[1].json().value("force_takeover", false), true);

    // A frame B sends now travels the socket a kick would take, behind it.
    other.read(realtimeClientProvider)
        .value()
        ->emitEvent(kChannel, "client-marker", Json::object());
    // Frames on one socket arrive in the order they were sent. Once the marker is here, a kick
    // sent before it would be here too, so finding none proves that none was sent, without waiting
    // for some length of time.
    ASSERT_TRUE(waitUntil([&] { return !realtime.frames("client-marker").isEmpty(); }));
    EXPECT_TRUE(realtime.frames("client-session-kicked").isEmpty())
        << "no kick before the session was granted";
    EXPECT_TRUE(txState().isListening);

    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(starting->wait());
    // Device A has to do two things after the kick, stop listening and report its end, and they
    // need not happen in the same turn of the event loop. The wait therefore covers both.
    ASSERT_TRUE(waitUntil([&] { return !txState().isListening && ends().size() == 1; }))
        << realtime.frames("client-session-kicked").size() << " kicks; reports "
        << reportCodes().join(",").toStdString() << " listening " << txState().isListening;
    EXPECT_EQ(ends()[0].json(), Json({{"reason", "kicked"}}));
    ASSERT_TRUE(
        waitUntil([&] { return container.read(sessionUsageProvider).sessionEndedElsewhere; }));
    const auto frames = realtime.frames();
    QStringList order;
    for (const RealtimeFrame& frame : frames)
        if (frame.event() == "client-marker" || frame.event() == "client-session-kicked")
            order << frame.event();
    // Comparing the whole list checks the order and also that exactly one kick was sent.
    EXPECT_EQ(order, QStringList({"client-marker", "client-session-kicked"}));
    EXPECT_TRUE(other.read(transcriptionControllerProvider).isListening);
    EXPECT_EQ(other.read(sessionUsageProvider).sessionId, "sess-2");
    run(b.stop());
}

// The listener records applyingRemote at each state change, which is the moment when code reacting
// to the change would look at it. The flag must be up then and down again once the call has
// returned.
TEST_F(SessionTakeoverTest, FollowModeMirrorsAreAppliedWithTheFlagRaised) {
    settleStartup();
    std::vector<bool> flags;
    auto sub = container.listen(transcriptionControllerProvider, [&](const TranscriptionState&) {
        flags.push_back(controller().applyingRemote);
    });
    controller().receiveRemoteTranscriptLine("grace and peace to you");
    const Json detection = {{"book", "John"}, {"chapter", 3}, {"verse_start", 16}};
    controller().receiveRemoteDetection(detection);
    controller().receiveRemoteDetection(detection);
    // One state change for each of the three receive calls, the repeated detection included.
    EXPECT_EQ(flags, (std::vector{true, true, true}));
    EXPECT_FALSE(controller().applyingRemote);
    EXPECT_EQ(txState().transcriptLines, QStringList{"grace and peace to you"});
    EXPECT_EQ(txState().detections.size(), 2u) << "no merging of remote records";
    EXPECT_EQ(controller().currentWordCount(), 5);
    EXPECT_TRUE(service.requests("POST", "/api/v1/detect-gemini").empty());
}

// The scheduled counter of the settings writer shows which calls led to a write. Setting the mode
// that is already current adds nothing to it.
TEST_F(SessionTakeoverTest, SettersPersistThroughTheSettingsWriterOnlyOnAChange) {
    settleStartup();
    auto scheduled = [&] { return container.read(displaySettingsWriterProvider).scheduled; };
    EXPECT_EQ(txState().detectionMode, AutoFireMode::hybrid);
    controller().setAutoFireMode(AutoFireMode::hybrid);
    EXPECT_EQ(scheduled(), 0);
    // Three steps lead from hybrid back to hybrid. Each step is a change of its own, so the
    // counter goes from 0 to 3 although the mode ends where it began.
    controller().cycleAutoFireMode();
    controller().cycleAutoFireMode();
    controller().cycleAutoFireMode();
    EXPECT_EQ(txState().detectionMode, AutoFireMode::hybrid);
    EXPECT_EQ(scheduled(), 3);
    controller().setSaveTranscript(true);
    EXPECT_EQ(scheduled(), 4);

    Json settings = {{"detection", {{"autoFire", true}}}, {"saveTranscript", false}};
    Json user = userJson();
    user["display_settings"] = settings;
    // Settings that arrive with the user replace the ones in the state: autoFire true turns hybrid
    // into auto_, and saveTranscript goes back to false after being set to true above.
    auth().setState(AuthState::signedIn(User::fromJson(user)));
    EXPECT_EQ(txState().detectionMode, AutoFireMode::auto_);
    EXPECT_FALSE(txState().saveTranscript);
}

} // namespace
} // namespace qv::test
