// Every provider that belongs to the signed-in user, across the features,
// starts afresh at sign-out by either path and at the next sign-in.

#include "core/services/auth/auth_test_fixture.h"
#include "core/services/realtime/realtime_client_provider.h"
#include "core/services/realtime/reverb_client.h"
#include "features/bibles/bible_versions_providers.h"
#include "features/follow/user_prefs_publisher.h"
#include "features/notes/notes_controller.h"
#include "features/presenter/presenter_layout.h"
#include "features/studio/state/studio_controller.h"
#include "features/transcription/session_usage_notifier.h"
#include "features/transcription/transcription_controller.h"
#include "features/verses/verses_controller.h"
#include "support/fake_realtime_server.h"
#include "support/task_probe.h"

#include <set>

namespace qv::test {
namespace {

// The names of the providers that have to be rebuilt when the user changes. The set is compared
// with the names collected by watch(), so a new user-bound provider needs an entry both here and
// in watchAll().
const std::set<std::string> kUserBound{
    "realtimeClientProvider",   "userPrefsPublisherProvider", "transcriptionControllerProvider",
    "sessionUsageProvider",     "versesControllerProvider",   "notesControllerProvider",
    "presenterLayoutProvider",  "cloudBibleVersionsProvider", "mergedBibleVersionsProvider",
    "studioControllerProvider", "studioTranscriptsProvider"};

// The two ways a session can end: a direct call to signOut(), or a sign-out event from Google.
// Every test of the suite runs once with each.
enum class SignOutPath { operatorSignOut, googleEvent };

// A base of its own, so that the server goes after the fixture's container
// and the clients in it.
struct RealtimeServerHolder {
    FakeRealtimeServer realtime;
};

class UserSessionTest : public RealtimeServerHolder,
                        public AuthFixture,
                        public ::testing::WithParamInterface<SignOutPath> {
protected:
    // The container and the service belong to the fixture base, so they exist by now. Overrides
    // and routes go in here, before a test reads a provider that would use them.
    UserSessionTest() {
        // The local Bible list stays out of the way (no database, no seeding).
        container.overrideWith(bibles::kjvSeedProvider, noSeed);
        container.overrideWith(bibles::localBibleVersionsProvider, noLocalVersions);
        service.on("GET", "/api/v1/bible-versions", FakeResponse::json(Json::array()));
        service.on("GET", "/api/v1/studio/transcripts",
                   FakeResponse::json({{"transcripts", Json::array()}}));
        service.on("POST", "/api/v1/auth/logout", FakeResponse::json({}));
        // The notes controller lists the user's notes as it starts.
        service.on("GET", "/api/v1/notes", FakeResponse::json({{"notes", Json::array()}}));
        // The transcription controller fetches the speech key as it starts.
        service.on("GET", "/api/v1/config/stt-key", FakeResponse::json({{"key", "k"}}));
        realtime.serveConfigAndAuth(service);
    }

    // Reads and listens to every user-bound provider; a reset rebuilds it at
    // once, which tells its listener.
    template <typename P> void watch(const P& provider) {
        // The first read builds the provider, so a later notification means a change and not its
        // first creation.
        container.read(provider);
        // The callback keeps its own copy of the name and adds it to a set, so a provider that
        // notifies several times during one reset still counts once.
        watching.push_back(container.listen(
            provider, [this, name = provider.name()](const auto&) { rebuilt.insert(name); }));
    }
    void watchAll() {
        watch(realtimeClientProvider);
        watch(follow::userPrefsPublisherProvider);
        watch(transcription::transcriptionControllerProvider);
        watch(transcription::sessionUsageProvider);
        watch(verses::versesControllerProvider);
        watch(notes::notesControllerProvider);
        watch(presenter::presenterLayoutProvider);
        watch(bibles::cloudBibleVersionsProvider);
        watch(bibles::mergedBibleVersionsProvider);
        watch(studio::studioControllerProvider);
        watch(studio::studioTranscriptsProvider);
        // Waiting here keeps the first loads from completing later, where they could be mistaken
        // for a rebuild.
        ASSERT_TRUE(settled());
    }
    // Polls the four providers read here until none of them is loading. The test calls it before
    // clearing the collected names, so that late results of one session do not count towards the
    // next.
    bool settled() {
        return waitUntil([&] {
            return !container.read(realtimeClientProvider).isLoading() &&
                   !container.read(follow::userPrefsPublisherProvider).isLoading() &&
                   !container.read(bibles::mergedBibleVersionsProvider).isLoading() &&
                   !container.read(studio::studioTranscriptsProvider).isLoading();
        });
    }
    void signOut() {
        if (GetParam() == SignOutPath::operatorSignOut) {
            // Runs the sign-out task to its end, so no further wait is needed on this path.
            test::run(auth().signOut());
            return;
        }
        // The event gives nothing to await, so the auth state is polled until it shows the
        // sign-out.
        Q_EMIT google->authEvent(GoogleAuthEventKind::signOut);
        ASSERT_TRUE(
            waitUntil([this] { return authState().status == AuthStatus::unauthenticated; }));
    }

    // Static: the container, which goes after this fixture's members, refers
    // to its overrides until it goes.
    static inline state::FutureProvider<bool> noSeed{
        "noSeed", [](state::Ref&) -> QCoro::Task<bool> { co_return false; }};
    static inline state::FutureProvider<bibles::BibleVersionList> noLocalVersions{
        "noLocalVersions",
        [](state::Ref&) -> QCoro::Task<bibles::BibleVersionList> { co_return {}; }};
    std::set<std::string> rebuilt;
    // Declared after the set of names, so the subscriptions are destroyed first and no callback
    // can write to a set that is gone.
    std::vector<state::Subscription> watching;
};

TEST_P(UserSessionTest, SignOutAndTheNextSignInLeaveNothingOfThePreviousUser) {
    // The stored token and the user route have to be in place before waitInitialized(), which is
    // expected to end in a signed-in state.
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    ASSERT_TRUE(waitInitialized());
    ASSERT_EQ(authState().status, AuthStatus::authenticated);
    // Watching starts only once the user is signed in, so the providers are built for that user.
    watchAll();

    // What the first user's session holds.
    const std::shared_ptr<ReverbClient> firstClient =
        container.read(realtimeClientProvider).value();
    // The values differ from the defaults, so finding defaults after the sign-out proves a reset.
    // The book goes from "John" to no value, for example.
    verses::VersesState reading;
    reading.loadedBook = QStringLiteral("John");
    reading.loadedChapter = 3;
    reading.selectedVerse = 16;
    container.notifier(verses::versesControllerProvider).setState(reading);
    presenter::PresenterLayoutState layout;
    layout.colFlex = {40, 20, 20, 20};
    container.notifier(presenter::presenterLayoutProvider).setState(layout);
    // Toggling one session makes the studio state differ from a fresh StudioState, which is what
    // it is compared with later.
    container.notifier(studio::studioControllerProvider).toggleSession(QStringLiteral("t1"));
    // Set by the stream's last callback. It shows that the old client really ended its streams and
    // was not merely replaced.
    bool firstClientDone = false;
    auto stream = firstClient->subscribe(QStringLiteral("private-user.7"));
    stream->listen(
        &realtime, [](const RealtimeEvent&) {}, [&] { firstClientDone = true; });

    // Drops the names collected while the first session was set up, so only the sign-out is
    // measured.
    rebuilt.clear();
    signOut();
    EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
    // Compared without a wait: by the time the state reads unauthenticated, every user-bound
    // provider must already have told its listener.
    EXPECT_EQ(rebuilt, kUserBound);
    EXPECT_TRUE(waitUntil([&] { return firstClientDone; })) << "the first user's client is closed";
    EXPECT_EQ(container.read(verses::versesControllerProvider).loadedBook, std::nullopt);
    EXPECT_EQ(container.read(verses::versesControllerProvider).selectedVerse, std::nullopt);
    EXPECT_EQ(container.read(presenter::presenterLayoutProvider),
              presenter::PresenterLayoutState{});
    EXPECT_EQ(container.read(studio::studioControllerProvider), studio::StudioState{});
    // The providers rebuilt for the signed-out state may be loading again, and they have to finish
    // before the names are cleared for the second check.
    ASSERT_TRUE(settled());

    // The next user gets a session of their own.
    rebuilt.clear();
    // Sets the signed-in state directly, without a login request, so the rebuild is caused by the
    // change of state alone.
    auth().setState(AuthState::signedIn(User::fromJson(userJson("8", "next@example.org"))));
    EXPECT_EQ(rebuilt, kUserBound);
    ASSERT_TRUE(settled());
    // The test still holds the first client, so a new one cannot be placed at the same address and
    // the comparison of pointers is reliable.
    EXPECT_NE(container.read(realtimeClientProvider).value(), firstClient);
    // Neither the sign-out nor the new session may have produced an error report on the way.
    EXPECT_EQ(reportCodes(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(BothPaths, UserSessionTest,
                         ::testing::Values(SignOutPath::operatorSignOut, SignOutPath::googleEvent),
                         [](const auto& info) {
                             return info.param == SignOutPath::operatorSignOut
                                        ? std::string("OperatorSignOut")
                                        : std::string("GoogleSignOutEvent");
                         });

} // namespace
} // namespace qv::test
