/*
 * A sign-out must reset the session state of the previous user and leave the timer, the detection
 * switch and the transcript stream as they were. The test brings all of them into a recognisable
 * state as one user, signs that user out through the signed-in session provider, and compares.
 */
#include "core/services/auth/signed_in_session.h"
#include "features/transcription/session_usage_notifier.h"
#include "features/transcription/transcript_stream.h"
#include "features/transcription/transcription_timer.h"
#include "preferences_fixture.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

using qv::test::run;
using namespace qv::transcription;

class TranscriptionSignOutTest : public ::testing::Test, protected qv::test::PreferencesFixture {
protected:
    // An empty id stands for nobody being signed in.
    void signedInAs(std::optional<QString> userId) {
        container->notifier(qv::signedInSessionProvider).update(std::move(userId));
    }

    // The test never advances this clock, so the timer state compared at the end does not depend
    // on how long the test takes.
    qv::test::FakeTimeSource time;
};

TEST_F(TranscriptionSignOutTest, OnlyTheSessionBookkeepingStartsOverForAnotherUser) {
    signedInAs("user-1");
    const QDateTime startedAt(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
    run(container->notifier(sessionUsageProvider).hydrateFromStart("sess-1", startedAt));
    // This clears the id and the start time and raises sessionEndedElsewhere. The flag is then
    // what is left for the sign-out to reset.
    run(container->notifier(sessionUsageProvider).clearLocal(true));
    run(container->notifier(transcriptionTimerProvider).start());
    // A copy, not a reference, so it still holds the old timer state when it is compared after the
    // sign-out.
    const auto timerStart = container->read(transcriptionTimerProvider);
    container->notifier(scriptureDetectionEnabledProvider).set(false);
    std::vector<TranscriptChunk> heard;
    auto listening = container->notifier(transcriptStreamProvider)
                         .stream()
                         .listen([&](const TranscriptChunk& c) { heard.push_back(c); });

    signedInAs(std::nullopt);
    // Checked before settle(): the flag has to be down as soon as the user changes, not only after
    // the preferences have been read again.
    EXPECT_FALSE(container->read(sessionUsageProvider).sessionEndedElsewhere)
        << "the takeover message belonged to the previous user";
    settle();
    EXPECT_EQ(container->read(sessionUsageProvider), SessionUsageState{});

    EXPECT_EQ(container->read(transcriptionTimerProvider), timerStart);
    EXPECT_FALSE(container->read(scriptureDetectionEnabledProvider));
    // The listener was attached before the sign-out. Hearing this chunk shows that the stream it
    // listens to is still the one the sink feeds.
    container->read(transcriptSinkProvider).add({"still heard"});
    settle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].text, "still heard");
}

} // namespace

#include "controller_fixture.h"
#include "core/services/auth/google_sign_in_facility.h"
#include "features/transcription/detect_metrics_buffer.h"
#include "features/transcription/transcript_save_buffer.h"

namespace qv::test {
namespace {

// The first way calls signOut() on the auth notifier; the second is an event from the Google
// sign-in facility, which the app has to react to by itself.
enum class SignOutWay { operatorSignOut, googleEvent };

// A session running when the operator signs out, by either way: it ends with
// its last transcript and metrics batches while the service still takes the
// user's token, and on the operator's sign-out before the logout revokes it.
// The service refuses every session call without the token, as the real one
// does.
class SessionAtSignOutTest : public ControllerFixture,
                             public ::testing::WithParamInterface<SignOutWay> {
protected:
    SessionAtSignOutTest() {
        // The answer depends on the token each request carries. A batch or an end sent after the
        // token is dropped gets 401, as it would if the session were ended too late.
        service.on("POST", "/api/v1/sessions/*", [](const RecordedRequest& request) {
            if (request.header("Authorization") != QByteArray("Bearer tok-7"))
                return FakeResponse::json(401, {{"message", "Unauthenticated."}});
            return FakeResponse::json({{"ok", true}});
        });
        service.on("POST", "/api/v1/auth/logout", FakeResponse::json({}));
        service.on("POST", "/api/v1/detect-gemini",
                   FakeResponse::json({{"detections", Json::array()}}));
        // The operator saves the transcript.
        Json user = userJson();
        user["display_settings"]["saveTranscript"] = true;
        auth().setState(AuthState::signedIn(User::fromJson(user)));
        // This has to be the token the handler above compares with, or the session calls would be
        // refused from the beginning.
        api->setToken(QStringLiteral("tok-7"));
    }

    void signOutTheOperator() {
        if (GetParam() == SignOutWay::operatorSignOut) {
            run(auth().signOut());
            return;
        }
        // The event gives the test no task to wait for, so the helper polls the auth state until
        // the sign-out has taken effect.
        Q_EMIT google->authEvent(GoogleAuthEventKind::signOut);
        ASSERT_TRUE(
            waitUntil([this] { return authState().status == AuthStatus::unauthenticated; }));
    }
};

TEST_P(SessionAtSignOutTest, TheSessionEndsWithItsLastBatchesBeforeTheTokenIsGone) {
    startListening();
    ASSERT_TRUE(txState().saveTranscript);
    stt.sendResult("Turn with me to the letter to the Romans", true);
    // Both buffers must hold something before the sign-out. Otherwise there would be no last
    // batches, and the checks on them would have nothing to look at.
    ASSERT_TRUE(waitUntil([&] {
        return !container.read(transcriptSaveBufferProvider)->queued().empty() &&
               !container.read(detectMetricsBufferProvider)->queued().empty();
    }));

    signOutTheOperator();
    const QString session = QStringLiteral("/api/v1/sessions/sess-1");
    ASSERT_TRUE(waitUntil([&] { return ends().size() == 1; }));
    const auto requests = service.requests();
    // Each variable takes the position of its request in the service's log, and -1 means that it
    // was not sent. Comparing positions compares the order of arrival.
    qsizetype transcript = -1, metrics = -1, end = -1, logout = -1;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const QString path = requests[i].path();
        if (path == session + "/transcript-batch")
            transcript = i;
        else if (path == session + "/detect-metrics-batch")
            metrics = i;
        else if (path == session + "/end")
            end = i;
        else if (path == "/api/v1/auth/logout")
            logout = i;
        // The prefix covers the batches and the end alike, so each call made for this session is
        // checked for the user's token.
        if (path.startsWith(session))
            EXPECT_EQ(requests[i].header("Authorization"), QByteArray("Bearer tok-7"))
                << path.toStdString();
    }
    ASSERT_GE(transcript, 0) << "the last transcript batch went out";
    ASSERT_GE(metrics, 0) << "the last metrics batch went out";
    ASSERT_GE(end, 0);
    EXPECT_EQ(requests[end].json(), Json({{"reason", "manual"}}));
    if (GetParam() == SignOutWay::operatorSignOut) {
        ASSERT_GE(logout, 0);
        // The three session calls must each come before the logout. Their order among themselves
        // is not checked here.
        EXPECT_LT(transcript, logout);
        EXPECT_LT(metrics, logout);
        EXPECT_LT(end, logout);
    } else {
        EXPECT_EQ(logout, -1) << "Google's sign-out sends no logout";
    }
    EXPECT_EQ(ends().size(), 1) << "ended once, not refused and retried";
    // A pending end would be stored for an end that did not get through; its absence shows that
    // the service accepted this one.
    EXPECT_FALSE(prefs->getString(SessionUsageNotifier::kPendingEndIdKey).has_value())
        << "nothing left for the next sign-in to end";
    // Releasing the wakelock and closing the speech connection may come after the end request, so
    // both are waited for.
    EXPECT_TRUE(waitUntil([&] { return WakelockManager::holders() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return stt.connection(0).closedByPeer; }));
}

INSTANTIATE_TEST_SUITE_P(BothWays, SessionAtSignOutTest,
                         ::testing::Values(SignOutWay::operatorSignOut, SignOutWay::googleEvent),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names. Without this function the tests would be told apart by index
                             // alone.
                             return info.param == SignOutWay::operatorSignOut
                                        ? std::string("OperatorSignOut")
                                        : std::string("GoogleSignOutEvent");
                         });

} // namespace
} // namespace qv::test
