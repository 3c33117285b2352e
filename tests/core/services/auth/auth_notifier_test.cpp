/*
 * Takes the console's sign-in through start-up, use and sign-out against a scripted service, token
 * store, Google sign-in and clock, and checks what each step leaves behind: the state told, the
 * token in the store, the token in the client and the reports sent. A test sets up the store and
 * the replies, starts the restore by reading the notifier, and then acts through the notifier, the
 * client or the Google service's signals. Network replies and coroutines need the event loop, so
 * their effects are awaited with waitUntil. Time limits and retries follow the test's own clock,
 * which has to be moved only after the operation that sets the timer is under way. The suites with
 * a fixture of their own add a keyring answered by hand, a count of restore tries, or one run per
 * way of failing or signing out.
 */
#include "auth_test_fixture.h"

#include "base/async/deferred.h"
#include "core/services/api/api_exception.h"
#include "core/services/auth/auth_repository.h"
#include "core/services/auth/sign_out_flushes.h"
#include "core/services/auth/sign_out_screens.h"
#include "core/services/auth/signed_in_session.h"
#include "support/task_probe.h"

#include <QTcpSocket>
#include <QUrlQuery>
#include <algorithm>

namespace qv::test {
namespace {

class AuthNotifierTest : public AuthFixture {};

// ------------------------------------------------------------------ restore

TEST_F(AuthNotifierTest, StartsAndRestoresTheStoredSession) {
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    // The restore needs the service's answer, and with it the event loop, so the state read at
    // this point is still the initial one.
    EXPECT_EQ(authState().status, AuthStatus::initial);
    EXPECT_FALSE(authState().initialized);
    ASSERT_TRUE(waitInitialized());
    EXPECT_EQ(authState().status, AuthStatus::authenticated);
    EXPECT_EQ(authState().user->email, QStringLiteral("pastor@example.org"));
    // value(0) on an empty list gives a default record, so a fetch that never came fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(service.requests("GET", "/api/v1/user").value(0).header("Authorization"),
              QByteArray("Bearer tok-stored"));
    EXPECT_EQ(api->token(), QStringLiteral("tok-stored"));
    EXPECT_EQ(google->initializeCalls, 1);
}

// The store is left empty. Without the count of 0 fetches, a signed-out end could just as well
// come from a user fetch that failed.
TEST_F(AuthNotifierTest, WithoutAStoredTokenItIsSignedOutWithoutAsking) {
    ASSERT_TRUE(waitInitialized());
    EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
    EXPECT_EQ(service.requests("GET", "/api/v1/user").size(), 0);
}

// Asks AuthService directly, without the notifier. At 4,999 ms the read is still pending; the
// 5,000th millisecond ends it with no token, although the store below has not answered.
TEST_F(AuthNotifierTest, AStorageReadThatNeverAnswersCountsAsNoTokenAfterFiveSeconds) {
    struct HangingStore final : TokenStore {
        QCoro::Task<std::optional<QString>> read() override {
            // Nothing resolves this, so the read stays suspended here. The co_return after it is
            // still needed: running off the end of a coroutine that has a result is undefined.
            co_await never;
            co_return std::nullopt;
        }
        QCoro::Task<> write(QString) override { co_return; }
        QCoro::Task<> remove() override { co_return; }
        Deferred<void> never;
    };
    AuthService storage(std::make_shared<HangingStore>());
    auto probe = launch(storage.readToken());
    time.advance(4'999);
    EXPECT_FALSE(probe->done);
    time.advance(1);
    ASSERT_TRUE(probe->done);
    EXPECT_EQ(probe->get(), std::nullopt);
}

// A keyring as the operating system gives it: each read waits until the
// test answers it (a locked keyring holds it while its prompt is up), and
// writes fail as the storage is set up to.
struct ScriptedKeyring final : TokenStore {
    // Adds one pending answer to the list and suspends on it until answer() or refuse() settles
    // it.
    QCoro::Task<std::optional<QString>> read() override {
        reads.append(Deferred<std::optional<QString>>());
        // A copy is awaited rather than the list's element, because a later read appends to the
        // list and may move its elements while this one is suspended. Settling the listed element
        // reaches the copy, as both share one answer.
        const Deferred<std::optional<QString>> answer = reads.last();
        co_return co_await answer;
    }
    // Runs in a fixed order: wait if writes are held, then fail if a problem is set, and only then
    // keep the value.
    QCoro::Task<> write(QString value) override {
        if (holdWrites) {
            writes.append(Deferred<void>());
            const Deferred<void> answer = writes.last();
            co_await answer;
        }
        // Looked at after the wait, so that a test can hold a write, decide meanwhile that it
        // fails, and then let it go.
        if (writeProblem)
            throw SecureStorageError(*writeProblem, QStringLiteral("cannot store"));
        stored = std::move(value);
        co_return;
    }
    QCoro::Task<> remove() override { co_return; }
    // Settles the newest read, as refuse() does. A test must first have seen the read arrive,
    // since last() may not be called on an empty list.
    void answer(std::optional<QString> token) { reads.last().resolve(std::move(token)); }
    void refuse(SecureStorageProblem problem) {
        reads.last().reject(std::make_exception_ptr(
            SecureStorageError(problem, QStringLiteral("keyring says no"))));
    }
    // One entry per read, oldest first. Entries are not removed when answered, so the size is the
    // number of times the keyring was asked.
    QList<Deferred<std::optional<QString>>> reads;
    // While this is empty, writes succeed; once set, each write that gets as far as the check
    // throws it.
    std::optional<SecureStorageProblem> writeProblem;
    std::optional<QString> stored;
    // Writes wait for the test (a keyring asking to be created or unlocked).
    bool holdWrites = false;
    // Only held writes are entered here. Its size therefore tells a test that a write has started
    // and is waiting, not how many writes there were.
    QList<Deferred<void>> writes;
};

// Puts an AuthService over a ScriptedKeyring in place of the fixture's own, so that the notifier's
// reads and writes wait for, or fail at, the test's word.
class KeyringTest : public AuthFixture {
protected:
    // The body runs after the base class has made the container and after keyringService below is
    // initialised, and before a test reads the notifier, which therefore gets the scripted
    // keyring.
    KeyringTest() { container.overrideWith(authServiceProvider, keyringService); }
    SessionStorage storage() { return container.read(sessionStorageProvider); }
    // Turns the event loop five times, for about 5 ms each at most. It serves where there is no
    // condition to wait for, such as before checking that nothing more was asked.
    static void drain() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::shared_ptr<ScriptedKeyring> keyring = std::make_shared<ScriptedKeyring>();
    // Shares the test's keyring with the service it makes, so the test can settle the very reads
    // and writes that the service is waiting on.
    state::Provider<std::shared_ptr<AuthService>> keyringService{
        "keyringService", [this](state::Ref&) { return std::make_shared<AuthService>(keyring); }};
};

// No keyring to use: the sign-in page says that a session will last for this
// run only, and signing in works and keeps saying where the session is.
TEST_F(KeyringTest, WithoutAKeyringTheSignInPageSaysTheSessionLastsThisRunOnly) {
    // This one is for the token's write during the sign-in further down. The read at start-up is
    // refused separately, by refuse().
    keyring->writeProblem = SecureStorageProblem::unavailable;
    container.read(authNotifierProvider);
    ASSERT_TRUE(waitUntil([&] { return keyring->reads.size() == 1; }));
    keyring->refuse(SecureStorageProblem::unavailable);
    ASSERT_TRUE(waitInitialized());
    EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
    EXPECT_EQ(authState().errorMessage, AuthNotifier::kNoKeyringNotice);
    EXPECT_EQ(storage(), SessionStorage::thisRunOnly);

    service.on("POST", "/api/v1/auth/google-desktop",
               FakeResponse::json({{"token", "tok-new"}, {"user", userJson()}}));
    auto signingIn = launch(auth().signInWithGoogle());
    ASSERT_TRUE(signingIn->wait());
    EXPECT_EQ(authState().status, AuthStatus::authenticated);
    EXPECT_EQ(api->token(), QStringLiteral("tok-new"));
    EXPECT_EQ(storage(), SessionStorage::thisRunOnly) << "what the console tells after sign-in";

    // With no keyring the next session will not outlast the run either, so the page reached by
    // signing out has to carry the notice again.
    auto signingOut = launch(auth().signOut());
    ASSERT_TRUE(signingOut->wait());
    EXPECT_EQ(authState().errorMessage, AuthNotifier::kNoKeyringNotice) << "and after sign-out";
}

// A keyring that asks first (to be created or unlocked) holds the token's
// write: the sign-in does not wait for it beyond 5 s, and when the operator
// then refuses it, the session is one for this run only, which the console
// says.
TEST_F(KeyringTest, AWriteTheKeyringRefusesLaterMakesTheSessionThisRunOnly) {
    container.read(authNotifierProvider);
    ASSERT_TRUE(waitUntil([&] { return keyring->reads.size() == 1; }));
    keyring->answer(std::nullopt);
    ASSERT_TRUE(waitInitialized());
    // Set after start-up, so that the write it holds is the one of the sign-in.
    keyring->holdWrites = true;
    service.on("POST", "/api/v1/auth/google-desktop",
               FakeResponse::json({{"token", "tok-new"}, {"user", userJson()}}));
    auto signingIn = launch(auth().signInWithGoogle());
    // The write must be waiting before the clock moves. Its time limit would otherwise start after
    // the advance, and the sign-in would not end.
    ASSERT_TRUE(waitUntil([&] { return keyring->writes.size() == 1; }));
    time.advance(AuthService::kWriteTimeoutMs);
    ASSERT_TRUE(signingIn->wait());
    EXPECT_EQ(authState().status, AuthStatus::authenticated);
    // The write is neither done nor refused yet, so the storage counts as locked until the keyring
    // decides.
    EXPECT_EQ(storage(), SessionStorage::locked);

    // Must come before resolve(): the write checks for a problem as soon as its wait is over, and
    // could store the token if none were set by then.
    keyring->writeProblem = SecureStorageProblem::locked;
    keyring->writes.last().resolve();
    // The late refusal changes only where the session is said to be kept. The operator stays
    // signed in.
    ASSERT_TRUE(waitUntil([&] { return storage() == SessionStorage::thisRunOnly; }));
    EXPECT_EQ(authState().status, AuthStatus::authenticated);
}

// A locked keyring holds the read while its prompt is up: after 5 s the
// sign-in page says that it is locked, and once it is unlocked the stored
// session signs in by itself, without a restart.
TEST_F(KeyringTest, ALockedKeyringIsSaidAndTheSessionSignsInOnceUnlocked) {
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    container.read(authNotifierProvider);
    ASSERT_TRUE(waitUntil([&] { return keyring->reads.size() == 1; }));
    // Only ends the start-up's wait for the read. The read itself stays open, and the session
    // depends on that below.
    time.advance(AuthService::kReadTimeoutMs);
    ASSERT_TRUE(waitInitialized());
    EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
    EXPECT_EQ(authState().errorMessage, AuthNotifier::kKeyringLockedNotice);
    EXPECT_EQ(storage(), SessionStorage::locked);

    // Settles the read that ran past its limit above. Its late answer is still taken up: the token
    // goes to the user fetch and the storage turns from locked to kept.
    keyring->answer(QStringLiteral("tok-stored"));
    ASSERT_TRUE(waitUntil([&] { return authState().isAuthenticated(); }));
    EXPECT_EQ(service.requests("GET", "/api/v1/user").value(0).header("Authorization"),
              QByteArray("Bearer tok-stored"));
    EXPECT_EQ(storage(), SessionStorage::kept);
    EXPECT_EQ(keyring->reads.size(), 1) << "the unlock answered the first read";
}

// The keyring refuses to open (its prompt dismissed): it is asked again after
// a while, and the session signs in once it opens.
TEST_F(KeyringTest, AKeyringThatRefusedIsAskedAgainUntilItOpens) {
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    container.read(authNotifierProvider);
    ASSERT_TRUE(waitUntil([&] { return keyring->reads.size() == 1; }));
    // Three reads follow from here: the one at start-up, a second at once, and a third after
    // kUnlockRetryMs. Each refusal has to be given before the next read can come.
    keyring->refuse(SecureStorageProblem::locked);
    ASSERT_TRUE(waitInitialized());
    EXPECT_EQ(authState().errorMessage, AuthNotifier::kKeyringLockedNotice);
    ASSERT_TRUE(waitUntil([&] { return keyring->reads.size() == 2; }))
        << "the wait for the unlock asks once more at once";
    keyring->refuse(SecureStorageProblem::locked);
    // Lets the refusal reach the notifier, so that the message is settled and the wait for the
    // next read has begun before the clock moves.
    drain();
    EXPECT_EQ(authState().errorMessage, AuthNotifier::kKeyringStillLockedNotice)
        << "refused: the page says what to do";
    // One millisecond short of the wait the count must still be 2; the last millisecond brings the
    // third read.
    time.advance(AuthNotifier::kUnlockRetryMs - 1);
    drain();
    EXPECT_EQ(keyring->reads.size(), 2) << "not asked again at once";
    time.advance(1);
    ASSERT_TRUE(waitUntil([&] { return keyring->reads.size() == 3; }));
    // The third read is pending here. The message stays as it was, so the page does not change
    // back and forth with each new attempt.
    EXPECT_EQ(authState().errorMessage, AuthNotifier::kKeyringStillLockedNotice);
    keyring->answer(QStringLiteral("tok-stored"));
    ASSERT_TRUE(waitUntil([&] { return authState().isAuthenticated(); }));
}

// One way for the user fetch to fail, with what must follow. The notice is held by reference, so a
// case has to name a lasting string such as AuthNotifier's own, not a temporary.
struct RestoreCase {
    const char* name;
    // What the user fetch meets.
    std::function<void(FakeService&)> script;
    // Also decides about the retry: a kept token must have a timer for its next try, a forgotten
    // one must not.
    bool tokenKept;
    // What the sign-in page says meanwhile.
    const QString& notice;
};

// Runs the same restore once per RestoreCase, starting with a token in the store each time.
class RestoreFailureTest : public AuthFixture, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreFailureTest, ReportsAndEndsSignedOutKeepingTheTokenUnlessRefused) {
    store->value = QStringLiteral("tok-stored");
    GetParam().script(service);
    ASSERT_TRUE(waitInitialized());
    EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
    EXPECT_TRUE(authState().initialized);
    // Holds for a kept token too. It stays in the store for the next try, but the client does not
    // go on using a session that the service has not confirmed.
    EXPECT_EQ(api->token(), std::nullopt);
    // The sign-in page says why the operator is there: to sign in again, or
    // waiting for the service with the session kept.
    EXPECT_EQ(authState().errorMessage, GetParam().notice);
    if (GetParam().tokenKept) {
        EXPECT_EQ(store->value, QStringLiteral("tok-stored"));
        EXPECT_EQ(store->removes, 0);
        // Looked for before the clock is moved, while the whole first wait still lies ahead.
        EXPECT_TRUE(time.hasTimerDueIn(AuthNotifier::kRestoreRetryMs[0])) << "tried again";
    } else {
        EXPECT_EQ(store->value, std::nullopt);
        EXPECT_FALSE(time.hasTimerDueIn(AuthNotifier::kRestoreRetryMs[0])) << "never tried again";
    }
    ASSERT_TRUE(waitForReport("auth-001"));
    EXPECT_EQ(lastReport("auth-001")["context"], "session restore /user fetch");
}

// The cases fall into three groups. A 401 or 403 forgets the token; an error status or a reply
// without a usable user keeps it and says that the service is failing; a dropped connection keeps
// it and says that the service is unreachable.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreFailureTest,
    ::testing::Values(
        RestoreCase{"Refused401",
                    [](FakeService& s) {
                        s.on("GET", "/api/v1/user",
                             FakeResponse::json(401, {{"message", "Unauthenticated."}}));
                    },
                    false, AuthNotifier::kSessionRefusedNotice},
        RestoreCase{"Refused403",
                    [](FakeService& s) {
                        // At start-up a 403 counts against the token just as a 401 does. Once
                        // signed in it does not, because there it may concern a single action; see
                        // RefusedInUseTest.
                        s.on("GET", "/api/v1/user", FakeResponse::json(403, {{"message", "no"}}));
                    },
                    false, AuthNotifier::kSessionRefusedNotice},
        RestoreCase{"ServiceError500",
                    [](FakeService& s) {
                        s.on("GET", "/api/v1/user", FakeResponse::json(500, {{"message", "x"}}));
                    },
                    true, AuthNotifier::kServiceFailingNotice},
        RestoreCase{"ConnectionDropped",
                    [](FakeService& s) { s.on("GET", "/api/v1/user", FakeResponse().drop()); },
                    true, AuthNotifier::kServiceUnreachableNotice},
        RestoreCase{"ReplyWithoutUser",
                    [](FakeService& s) { s.on("GET", "/api/v1/user", FakeResponse::json({})); },
                    true, AuthNotifier::kServiceFailingNotice},
        // Display settings nested 100,000 deep once overflowed the stack when
        // the record was copied; now the reply is refused as unreadable.
        RestoreCase{"UserNestedTooDeep",
                    [](FakeService& s) {
                        // The three closing braces end display_settings, user and the outer
                        // object, so the text is well-formed and its depth is what is tried.
                        // Sending it raw spares the test from building the nested value itself.
                        const QByteArray deep = R"({"user":{"id":7,"display_settings":{"a":)" +
                                                QByteArray("[").repeated(100'000) +
                                                QByteArray("]").repeated(100'000) + "}}}";
                        s.on("GET", "/api/v1/user",
                             FakeResponse::raw(200, deep, "application/json"));
                    },
                    true, AuthNotifier::kServiceFailingNotice},
        RestoreCase{"UserIdThatWouldWrap",
                    [](FakeService& s) {
                        // The id is 2^64 - 1. Read into a signed 64-bit number it would wrap to
                        // -1, so the reply has to be refused instead of giving a user with a wrong
                        // id.
                        s.on("GET", "/api/v1/user",
                             FakeResponse::raw(200, R"({"user":{"id":18446744073709551615}})",
                                               "application/json"));
                    },
                    true, AuthNotifier::kServiceFailingNotice}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthNotifierTest, AnUnreachableServiceAtStartKeepsTheTokenForTheNextTry) {
    store->value = QStringLiteral("tok-stored");
    // Another fake on a port that is then closed: the connection is refused.
    FakeService gone;
    // The address is taken before the shutdown, and the client is exchanged before the state is
    // first read, so that the restore goes to the closed port.
    api = std::make_shared<ApiClient>(gone.baseUrl());
    gone.shutdown();
    ASSERT_TRUE(waitInitialized());
    EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
    EXPECT_EQ(authState().errorMessage, AuthNotifier::kServiceUnreachableNotice);
    ASSERT_TRUE(waitForReport("auth-001"));
    EXPECT_EQ(store->value, QStringLiteral("tok-stored"));
}

TEST_F(AuthNotifierTest, AServiceThatNeverAnswersTimesOutAndKeepsTheToken) {
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse::json({}).hang());
    // A plain read starts the restore here. Waiting for initialisation would not get far, because
    // the held request ends only when the clock is moved below.
    container.read(authNotifierProvider);
    // The request has to be out before the clock moves, so that the client's time limit is already
    // running.
    ASSERT_TRUE(service.waitForRequests(1));
    time.advance(ApiClient::kDefaultTimeout.count());
    ASSERT_TRUE(waitUntil([this] { return authState().initialized; }));
    EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
    EXPECT_EQ(authState().errorMessage, AuthNotifier::kServiceUnreachableNotice);
    EXPECT_EQ(store->value, QStringLiteral("tok-stored"));
    service.releaseHeld();
}

// Watches the tries of a stored session one by one. A failed try ends in the same status and
// message as the one before it, so its end cannot be read from the state; the class counts the
// states it is told instead.
class RestoreRetryTest : public AuthFixture {
protected:
    RestoreRetryTest() {
        // Every state the sign-in page is told, a failed try's among them.
        states_ = container.listen(authNotifierProvider, [this](const AuthState&) { ++told_; });
    }
    // Counts requests, not tries: a read that gets no answer may be sent again within one try. A
    // count is therefore only steady once the try has ended.
    int userFetches() const { return int(service.requests("GET", "/api/v1/user").size()); }
    // Once the try before has been told, the next one waits waitMs: none
    // comes sooner, one comes then.
    void waitForTheTryToEnd() {
        // Passes once a state has been told since toldBefore_ was last taken. The first call
        // compares with 0, so the failed restore at start-up satisfies it.
        ASSERT_TRUE(waitUntil([&] { return told_ > toldBefore_; }));
    }
    // Moves from the end of one try to the start of the next. For 1000 it advances 999 ms and
    // expects no request, then 1 ms more and waits for one. It returns with the new try under way,
    // not finished.
    void nextTryAfter(int waitMs) {
        waitForTheTryToEnd();
        ASSERT_TRUE(time.hasTimerDueIn(waitMs));
        const int before = userFetches();
        time.advance(waitMs - 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(userFetches(), before) << "no try before the wait is over";
        // Taken before the last millisecond, since the try started by it may fail and be told
        // while its request is still being waited for. Taken later, the count could already
        // include that end, and the next wait would not see it.
        toldBefore_ = told_;
        time.advance(1);
        // Asks for more requests than before rather than exactly one more, because an unanswered
        // read may be sent again.
        ASSERT_TRUE(waitUntil([&] { return userFetches() > before; }));
    }

private:
    // Kept as a member so that the subscription lasts for the whole test.
    state::Subscription states_;
    int told_ = 0;
    int toldBefore_ = 0;
};

// Started while the service is out of reach: the sign-in page says so, the
// stored session is tried again after 1, 2, 4 and 8 s and then every 15 s,
// and the first try the service answers signs the operator in by itself.
TEST_F(RestoreRetryTest, AStoredSessionIsTriedAgainUntilTheServiceAnswersAndThenSignsIn) {
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse().drop());
    ASSERT_TRUE(waitInitialized());
    EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
    EXPECT_EQ(authState().errorMessage, AuthNotifier::kServiceUnreachableNotice);
    // The second 15000 shows that the wait has stopped growing.
    for (int waitMs : {1000, 2000, 4000, 8000, 15000, 15000}) {
        SCOPED_TRACE(waitMs);
        nextTryAfter(waitMs);
        // Checked with the next try just sent: a try in the background must not turn the page to
        // loading or take its message away.
        EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
        EXPECT_EQ(authState().errorMessage, AuthNotifier::kServiceUnreachableNotice);
    }
    // The last try ends unanswered (its reads sent again included) before
    // the service is back.
    waitForTheTryToEnd();
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    // This waits for the end of the try once more, which passes at once because that end has
    // already been counted above.
    nextTryAfter(15000);
    ASSERT_TRUE(waitUntil([&] { return authState().isAuthenticated(); }));
    EXPECT_EQ(authState().user->email, QStringLiteral("pastor@example.org"));
    EXPECT_EQ(service.requests("GET", "/api/v1/user").last().header("Authorization"),
              QByteArray("Bearer tok-stored"));
    EXPECT_EQ(api->token(), QStringLiteral("tok-stored"));
    EXPECT_EQ(store->value, QStringLiteral("tok-stored"));
    // Seven tries have failed by now, the one at start-up and six in the loop, yet only the outage
    // as a whole is reported.
    EXPECT_EQ(reportCodes().count(QStringLiteral("auth-001")), 1) << "one report per outage";
    const int fetches = userFetches();
    // Four times the longest wait of 15 s, so a timer left running would show as a further fetch.
    time.advance(60'000);
    QCoreApplication::processEvents();
    EXPECT_EQ(userFetches(), fetches) << "no more tries once signed in";
}

// Refused on a later try (the session ended elsewhere meanwhile): signed out
// as at start-up, the token forgotten, and no more tries.
TEST_F(RestoreRetryTest, ASessionRefusedOnALaterTryIsSignedOutForGood) {
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse::json(503, {{"message", "maintenance"}}));
    ASSERT_TRUE(waitInitialized());
    EXPECT_EQ(authState().errorMessage, AuthNotifier::kServiceFailingNotice);
    service.on("GET", "/api/v1/user", FakeResponse::json(401, {{"message", "Unauthenticated."}}));
    nextTryAfter(1000);
    ASSERT_TRUE(
        waitUntil([&] { return authState().errorMessage == AuthNotifier::kSessionRefusedNotice; }));
    EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
    ASSERT_TRUE(waitUntil([&] { return !store->value.has_value(); }));
    time.advance(60'000);
    // One fetch at start-up and one after the first wait. These were answered, if only with an
    // error status, and so were not sent again; the count can be exact.
    EXPECT_EQ(userFetches(), 2);
}

// The operator signs in by hand meanwhile: the tries stop, and the stored
// session's late answer changes nothing.
TEST_F(RestoreRetryTest, ASignInByHandEndsTheTries) {
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse().drop());
    ASSERT_TRUE(waitInitialized());
    service.on(
        "POST", "/api/v1/auth/google-desktop",
        FakeResponse::json({{"token", "tok-new"}, {"user", userJson("8", "new@example.org")}}));
    test::run(auth().signInWithGoogle());
    ASSERT_TRUE(authState().isAuthenticated());
    // From here on a try with the stored token would succeed and bring back the first user. One
    // that slipped through would show both in the count and in the account.
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    const int before = userFetches();
    time.advance(60'000);
    QCoreApplication::processEvents();
    EXPECT_EQ(userFetches(), before);
    EXPECT_EQ(authState().user->email, QStringLiteral("new@example.org"));
    EXPECT_EQ(api->token(), QStringLiteral("tok-new"));
}

// A try held by a hanging service is still out when a sign-in by hand is
// cancelled: the next try waits for it rather than running beside it, so
// its late answer cannot take the token off the try that signs in.
TEST_F(RestoreRetryTest, ATryStillWaitingIsNotJoinedByAnotherAfterACancelledSignIn) {
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse().drop());
    ASSERT_TRUE(waitInitialized());
    // Held, the request still reaches the service, which ends the wait in nextTryAfter, but its
    // try stays out until releaseHeld().
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}).hang());
    nextTryAfter(AuthNotifier::kRestoreRetryMs[0]);
    const int held = userFetches();
    // The failed exchange stands for a cancelled sign-in and leaves the operator signed out, the
    // situation in which tries would normally go on.
    service.on("POST", "/api/v1/auth/google-desktop",
               FakeResponse::json(400, {{"message", "USER_CANCELED by the user"}}));
    test::run(auth().signInWithGoogle());
    ASSERT_EQ(authState().status, AuthStatus::unauthenticated);
    EXPECT_FALSE(time.hasTimerDueIn(AuthNotifier::kRestoreRetryMs[0]))
        << "no next try while one is out";
    time.advance(AuthNotifier::kRestoreRetryMs[0]);
    QCoreApplication::processEvents();
    EXPECT_EQ(userFetches(), held) << "one try at a time";
    // The held try answers after the sign-in by hand had started: that
    // answer is not used, and the next try follows it.
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    service.releaseHeld();
    // The wait starts over at the first step after the sign-in by hand, instead of going on to the
    // second.
    ASSERT_TRUE(waitUntil([&] { return time.hasTimerDueIn(AuthNotifier::kRestoreRetryMs[0]); }));
    time.advance(AuthNotifier::kRestoreRetryMs[0]);
    ASSERT_TRUE(waitUntil([&] { return authState().isAuthenticated(); }));
    EXPECT_EQ(api->token(), QStringLiteral("tok-stored"));
    EXPECT_EQ(service.requests("GET", "/api/v1/user").last().header("Authorization"),
              QByteArray("Bearer tok-stored"));
}

// A stored session needs nothing from Google to be restored, so the failure is only reported and
// the operator still ends up signed in.
TEST_F(AuthNotifierTest, AFailedGoogleInitialisationIsReportedAndTheRestoreGoesOn) {
    google->failInitialize = true;
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    ASSERT_TRUE(waitInitialized());
    EXPECT_EQ(authState().status, AuthStatus::authenticated);
    ASSERT_TRUE(waitForReport("auth-011"));
}

// ------------------------------------------------------------------ sign-in

TEST_F(AuthNotifierTest, TheFullDesktopFlowSignsInStoresTheTokenAndUsesIt) {
    ASSERT_TRUE(waitInitialized());
    Json exchanged;
    // Keeps the body of the exchange, so that it can be compared below with what the browser was
    // sent to.
    service.on("POST", "/api/v1/auth/google-desktop", [&](const RecordedRequest& r) {
        exchanged = r.json();
        return FakeResponse::json({{"token", "tok-new"}, {"user", userJson()}});
    });
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));

    auto signingIn = launch(auth().signInWithGoogle());
    // Checked without turning the event loop, so the sign-in has to set loading before it first
    // waits.
    EXPECT_EQ(authState().status, AuthStatus::loading);
    ASSERT_TRUE(signingIn->wait());
    signingIn->get();

    // What the service received is what the authorization request promised.
    ASSERT_EQ(launcher->opened.size(), 1);
    const QUrl url = launcher->opened[0];
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.host(), QStringLiteral("accounts.google.com"));
    EXPECT_EQ(url.path(), QStringLiteral("/o/oauth2/v2/auth"));
    const QUrlQuery query(url);
    // Fully decoded, because the address sits percent-encoded inside the query and the default
    // form may leave some of that in place.
    const QString redirectUri =
        query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    EXPECT_TRUE(redirectUri.startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_FALSE(redirectUri.endsWith(QLatin1Char('/')));
    const QString verifier = fromStd(exchanged.value("code_verifier", std::string()));
    EXPECT_EQ(verifier.size(), 64);
    // The browser's address carries only the hash of the verifier, and the service receives the
    // verifier itself. Hashing it again shows that both belong to the same sign-in.
    EXPECT_EQ(GoogleAuthService::codeChallengeS256(verifier),
              query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded));
    // The code contains slashes and a space, characters that a redirect's query may carry encoded.
    // It must be decoded on the way to the exchange.
    EXPECT_EQ(exchanged["code"], "4/0AQlEd8x-test code/");
    // The exchange has to repeat the address of the authorization request character for character,
    // port included, or the code is not accepted.
    EXPECT_EQ(fromStd(exchanged["redirect_uri"].get<std::string>()), redirectUri);
    const auto exchange = service.requests("POST", "/api/v1/auth/google-desktop").value(0);
    // The keys must go out as code, code_verifier, redirect_uri. indexOf gives -1 for a missing
    // key, which would pass the comparison below, but the checks above have already found both
    // values.
    EXPECT_TRUE(exchange.body.startsWith("{\"code\":"));
    EXPECT_LT(exchange.body.indexOf("\"code_verifier\""),
              exchange.body.indexOf("\"redirect_uri\""));

    // Signed in, stored, and used by the next call.
    EXPECT_EQ(authState().status, AuthStatus::authenticated);
    EXPECT_EQ(authState().user->id, QStringLiteral("7"));
    EXPECT_EQ(store->value, QStringLiteral("tok-new"));
    test::run(api->get(QStringLiteral("/api/v1/user")));
    EXPECT_EQ(service.requests("GET", "/api/v1/user").value(0).header("Authorization"),
              QByteArray("Bearer tok-new"));

    // The browser got the success page.
    ASSERT_TRUE(waitUntil([this] { return launcher->answered; }));
    EXPECT_EQ(launcher->answerStatus, 200);
    EXPECT_TRUE(launcher->answerContentType.startsWith("text/html"));
    EXPECT_TRUE(launcher->answerBody.contains("Sign-in complete"));

    // The milestones.
    // Each sent without being waited for, and not necessarily alone.
    EXPECT_TRUE(waitForReport("auth-019"));
    EXPECT_TRUE(waitForReport("auth-020"));
    EXPECT_TRUE(waitForReport("auth-021"));
    EXPECT_EQ(lastReport("auth-019")["message"], "desktop OAuth loopback got code");
    EXPECT_EQ(lastReport("auth-020")["context"], "user=pastor@example.org");
    EXPECT_EQ(lastReport("auth-021")["message"], "state → authenticated");
    // The session token goes with the reports, never inside them.
    for (const auto& r : service.requests("POST", QStringLiteral("/api/v1/client-errors")))
        EXPECT_FALSE(r.body.contains("tok-new"));
}

TEST_F(AuthNotifierTest, AWrongStateEndsSignedOutAndTheLoopbackPortIsClosed) {
    ASSERT_TRUE(waitInitialized());
    // Returns a code as a real redirect would, but with a state that this sign-in did not hand
    // out. The code must then not be exchanged, which the count of 0 below confirms.
    launcher->redirectQuery = [](const QUrlQuery&) {
        return QByteArray("code=abc&state=forged-state-value");
    };
    auto signingIn = launch(auth().signInWithGoogle());
    ASSERT_TRUE(signingIn->wait());
    signingIn->get();
    EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
    EXPECT_EQ(authState().errorMessage, std::nullopt);
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/google-desktop").size(), 0);
    ASSERT_TRUE(waitForReport("auth-016"));
    EXPECT_EQ(lastReport("auth-016")["context"], "desktop OAuth CSRF guard");
    ASSERT_TRUE(waitForReport("auth-019"));
    EXPECT_EQ(lastReport("auth-019")["message"], "desktop OAuth loopback cancelled/failed");

    const QUrl redirect(QUrlQuery(launcher->opened[0])
                            .queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(redirect.port()));
    EXPECT_FALSE(probe.waitForConnected(2000));
    // A failed connection could also be a timeout. Only a refusal shows that nothing listens on
    // the port any more.
    EXPECT_EQ(probe.error(), QAbstractSocket::ConnectionRefusedError);
}

TEST_F(AuthNotifierTest, ABrowserThatNeverReturnsEndsSignedOutAfterFiveMinutes) {
    ASSERT_TRUE(waitInitialized());
    launcher->mode = RedirectFollowingLauncher::Mode::NeverReturn;
    auto signingIn = launch(auth().signInWithGoogle());
    // The clock moves straight after the launch, so the limit must already be running by then. At
    // one millisecond short of it the sign-in is still loading.
    time.advance(GoogleAuthService::kRedirectTimeoutMs - 1);
    EXPECT_FALSE(signingIn->done);
    EXPECT_EQ(authState().status, AuthStatus::loading);
    time.advance(1);
    ASSERT_TRUE(signingIn->wait());
    EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
    ASSERT_TRUE(waitForReport("auth-013"));
}

// A sign-in that the service turns down ends in the error state with the service's words, unlike a
// cancelled one, which goes quietly back to signed out.
TEST_F(AuthNotifierTest, AFailedExchangeShowsTheServiceErrorAndReportsIt) {
    ASSERT_TRUE(waitInitialized());
    service.on("POST", "/api/v1/auth/google-desktop",
               FakeResponse::json(422, {{"message", "Invalid authorization code"}}));
    auto signingIn = launch(auth().signInWithGoogle());
    ASSERT_TRUE(signingIn->wait());
    EXPECT_EQ(authState().status, AuthStatus::error);
    ASSERT_TRUE(authState().errorMessage.has_value());
    EXPECT_TRUE(authState().errorMessage->contains(QStringLiteral("Invalid authorization code")));
    EXPECT_EQ(store->value, std::nullopt);
    ASSERT_TRUE(waitForReport("auth-003"));
}

TEST_F(AuthNotifierTest, ACancelledFlowEndsSignedOutWithoutAReport) {
    ASSERT_TRUE(waitInitialized());
    // This exchange fails with a message too, but the message speaks of a cancellation, so it is
    // not treated as an error to show or report.
    service.on("POST", "/api/v1/auth/google-desktop",
               FakeResponse::json(400, {{"message", "USER_CANCELED by the user"}}));
    auto signingIn = launch(auth().signInWithGoogle());
    ASSERT_TRUE(signingIn->wait());
    EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
    // A report that must come is awaited first, so that the absence of auth-003 is not checked
    // before anything has arrived.
    ASSERT_TRUE(waitForReport("auth-019"));
    EXPECT_FALSE(reportCodes().contains("auth-003"));
}

// The client's token and the stored one are separate: a failed write leaves the store empty, while
// the client goes on with the new token until the program ends.
TEST_F(AuthNotifierTest, AFailedTokenWriteLeavesTheSessionWorkingForThisRun) {
    ASSERT_TRUE(waitInitialized());
    store->failWrites = true;
    service.on("POST", "/api/v1/auth/google-desktop",
               FakeResponse::json({{"token", "tok-new"}, {"user", userJson()}}));
    auto signingIn = launch(auth().signInWithGoogle());
    ASSERT_TRUE(signingIn->wait());
    EXPECT_EQ(authState().status, AuthStatus::authenticated);
    EXPECT_EQ(api->token(), QStringLiteral("tok-new"));
    EXPECT_EQ(store->value, std::nullopt);
}

// ------------------------------------------------------- refused while in use

struct InUseCase {
    const char* name;
    FakeResponse answer;
    bool signedOut;
};

class RefusedInUseTest : public AuthFixture, public ::testing::WithParamInterface<InUseCase> {};

// Any call of the signed-in console that the service answers 401 ends the
// session with a notice; failures that say nothing about the token (a 403 of
// one action, a service error, a dropped connection) leave it signed in.
TEST_P(RefusedInUseTest, OnlyA401EndsTheSessionWithANotice) {
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    ASSERT_TRUE(waitInitialized());
    ASSERT_EQ(authState().status, AuthStatus::authenticated);
    service.on("GET", "/api/v1/notes", GetParam().answer);
    // The caller gets the failure in each case. Ending the session comes in addition and does not
    // hide the error from the call that met it.
    EXPECT_ANY_THROW(test::run(api->get(QStringLiteral("/api/v1/notes"))));
    // Time for a sign-out to run its course.
    waitUntil([this] { return authState().status != AuthStatus::authenticated; }, 300);

    if (GetParam().signedOut) {
        EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
        EXPECT_EQ(authState().errorMessage, AuthNotifier::kSessionRefusedNotice);
        EXPECT_EQ(store->value, std::nullopt) << "a refused token is never tried again";
        EXPECT_EQ(api->token(), std::nullopt);
        EXPECT_TRUE(service.requests("POST", "/api/v1/auth/logout").isEmpty())
            << "nothing to end on the service";
    } else {
        // The token has to survive in both places: in the store for the next start, and in the
        // client for the next call.
        EXPECT_EQ(authState().status, AuthStatus::authenticated);
        EXPECT_EQ(store->value, QStringLiteral("tok-stored"));
        EXPECT_EQ(api->token(), QStringLiteral("tok-stored"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedInUseTest,
    ::testing::Values(
        InUseCase{"Refused401", FakeResponse::json(401, {{"message", "Unauthenticated."}}), true},
        InUseCase{"Forbidden403", FakeResponse::json(403, {{"message", "Forbidden."}}), false},
        InUseCase{"ServiceError500", FakeResponse::json(500, {{"message", "x"}}), false},
        InUseCase{"ConnectionDropped", FakeResponse().drop(), false}),
    [](const auto& info) { return std::string(info.param.name); });

// A refusal of a token that is no longer the one in force (the answer to a
// call of an earlier session) leaves the current session alone.
TEST_F(AuthNotifierTest, ARefusalOfAnEarlierTokenChangesNothing) {
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    ASSERT_TRUE(waitInitialized());
    service.on("GET", "/api/v1/notes",
               FakeResponse::json(401, {{"message", "Unauthenticated."}}).hang());
    auto call = launch(api->get(QStringLiteral("/api/v1/notes")));
    // The request has to have reached the service before the token is exchanged, as only then does
    // it carry the earlier one.
    ASSERT_TRUE(waitUntil([this] { return service.heldCount() == 1; }));
    api->setToken(QStringLiteral("tok-newer"));
    service.releaseHeld();
    ASSERT_TRUE(call->wait());
    // This wait is expected to run out, and its result is not used. It gives a mistaken sign-out
    // 300 ms in which to show.
    waitUntil([this] { return authState().status != AuthStatus::authenticated; }, 300);
    EXPECT_EQ(authState().status, AuthStatus::authenticated);
    EXPECT_EQ(store->value, QStringLiteral("tok-stored"));
}

// ------------------------------------------------------------------ sign-out

TEST_F(AuthNotifierTest, SignOutWhileOfflineClearsTheToken) {
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    ASSERT_TRUE(waitInitialized());
    ASSERT_EQ(authState().status, AuthStatus::authenticated);

    // The logout can no longer reach the service. The local part, with the store, the client and
    // Google, has to be done all the same.
    service.shutdown();
    auto signingOut = launch(auth().signOut());
    ASSERT_TRUE(signingOut->wait());
    signingOut->get();

    EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
    EXPECT_EQ(store->value, std::nullopt);
    EXPECT_EQ(api->token(), std::nullopt);
    EXPECT_EQ(google->disconnectCalls, 1);
}

// Work registered to go out with the user's token (unsaved notes) runs
// before the logout revokes it, still signed in.
TEST_F(AuthNotifierTest, SignOutRunsTheFlushesBeforeTheLogout) {
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    service.on("POST", "/api/v1/auth/logout", FakeResponse::json({}));
    ASSERT_TRUE(waitInitialized());
    // The -1 tells a flush that never ran from one that ran and saw no logout, which gives 0.
    int logoutsSeenByFlush = -1;
    std::optional<QString> tokenSeenByFlush;
    // The outer lambda is no coroutine: it notes what it sees when called and returns an empty
    // task. The inner one captures nothing, so its frame does not depend on a closure that may be
    // gone.
    container.read(signOutFlushesProvider)->add([&]() -> QCoro::Task<> {
        logoutsSeenByFlush = int(service.requests("POST", "/api/v1/auth/logout").size());
        tokenSeenByFlush = api->token();
        return []() -> QCoro::Task<> { co_return; }();
    });
    test::run(auth().signOut());
    EXPECT_EQ(logoutsSeenByFlush, 0);
    EXPECT_EQ(tokenSeenByFlush, QStringLiteral("tok-stored"));
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/logout").size(), 1);
    EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
}

// ------------------------------------------------------- off the screens

enum class SignOutPath { byHand, refusedToken, googleEvent };

class SignOutScreensTest : public AuthFixture, public ::testing::WithParamInterface<SignOutPath> {
protected:
    // Starts the sign-out by the given path and returns once it has taken effect. Signing out by
    // hand is run to its end; the other two only set it off, so they rely on the wait after the
    // switch.
    void signOutBy(SignOutPath path) {
        switch (path) {
        case SignOutPath::byHand:
            test::run(auth().signOut());
            break;
        case SignOutPath::refusedToken:
            service.on("GET", "/api/v1/notes",
                       FakeResponse::json(401, {{"message", "Unauthenticated."}}));
            // The failure goes to this call, while the sign-out that it causes carries on by
            // itself.
            EXPECT_ANY_THROW(test::run(api->get(QStringLiteral("/api/v1/notes"))));
            break;
        case SignOutPath::googleEvent:
            Q_EMIT google->authEvent(GoogleAuthEventKind::signOut);
            break;
        }
        ASSERT_TRUE(
            waitUntil([this] { return authState().status == AuthStatus::unauthenticated; }));
    }
};

// Every way of signing out first takes the session off the room's screens:
// the outputs' steps run in their order while still signed in, before the
// flushes and the logout; then the sign-out goes on.
TEST_P(SignOutScreensTest, EverySignOutClearsTheScreensFirst) {
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    service.on("POST", "/api/v1/auth/logout", FakeResponse::json({}));
    ASSERT_TRUE(waitInitialized());
    QStringList order;
    auto screens = container.read(signOutScreensProvider);
    using Step = SignOutScreens::Step;
    // Registered in the reverse of the order expected below, so that the order seen can only come
    // from the steps and not from when each was added.
    for (const auto& [step, name] :
         {std::pair{Step::deliver, "deliver"}, std::pair{Step::clear, "clear"},
          std::pair{Step::prepare, "prepare"}}) {
        // The name is copied into the closure, because the loop's own variables are gone when the
        // step runs.
        screens->add(step, [&, name = QString::fromLatin1(name)]() -> QCoro::Task<> {
            // A step that runs too late adds " signed out" to its name, so the comparison below
            // checks both the order and that the session was still in force.
            order << name + (authState().isAuthenticated() ? "" : " signed out");
            return []() -> QCoro::Task<> { co_return; }();
        });
    }
    container.read(signOutFlushesProvider)->add([&]() -> QCoro::Task<> {
        order << QStringLiteral("flush");
        return []() -> QCoro::Task<> { co_return; }();
    });
    signOutBy(GetParam());
    QStringList expected{"prepare", "clear", "deliver"};
    // Flushes go out with the user's token. Once the service has refused that token they could not
    // be sent, so they are left out on this path.
    if (GetParam() != SignOutPath::refusedToken)
        expected << "flush";
    EXPECT_EQ(order, expected);
    EXPECT_EQ(store->value, std::nullopt);
}

// An output that never finishes its part holds the sign-out for a second at
// most.
TEST_P(SignOutScreensTest, AnOutputThatNeverAnswersHoldsTheSignOutASecondAtMost) {
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    service.on("POST", "/api/v1/auth/logout", FakeResponse::json({}));
    ASSERT_TRUE(waitInitialized());
    Deferred<bool> never;
    container.read(signOutScreensProvider)
        ->add(SignOutScreens::Step::deliver, [never]() -> QCoro::Task<> {
            // The Deferred is passed as a parameter, which the coroutine's frame copies. A capture
            // would live in the temporary lambda, which is gone while the task still waits.
            return [](Deferred<bool> d) -> QCoro::Task<> { co_await d; }(never);
        });
    // Does not use signOutBy(), which waits for the end of the sign-out; here the clock has to be
    // moved before that end can come.
    if (GetParam() == SignOutPath::byHand) {
        auto signingOut = launch(auth().signOut());
        // A condition that never holds turns the event loop for 100 ms. That brings the sign-out
        // up to the waiting output, so that its limit is running before the clock moves.
        waitUntil([] { return false; }, 100);
        EXPECT_EQ(authState().status, AuthStatus::authenticated) << "waits for the screens";
        time.advance(SignOutScreens::kLimitMs);
        ASSERT_TRUE(signingOut->wait());
    } else {
        if (GetParam() == SignOutPath::refusedToken) {
            service.on("GET", "/api/v1/notes",
                       FakeResponse::json(401, {{"message", "Unauthenticated."}}));
            EXPECT_ANY_THROW(test::run(api->get(QStringLiteral("/api/v1/notes"))));
        } else {
            Q_EMIT google->authEvent(GoogleAuthEventKind::signOut);
        }
        // The refusal and the event only set the sign-out off, so it needs this turn of the loop
        // to get as far as the screens.
        waitUntil([] { return false; }, 100);
        EXPECT_EQ(authState().status, AuthStatus::authenticated) << "waits for the screens";
        time.advance(SignOutScreens::kLimitMs);
    }
    ASSERT_TRUE(waitUntil([this] { return authState().status == AuthStatus::unauthenticated; }));
}

INSTANTIATE_TEST_SUITE_P(Paths, SignOutScreensTest,
                         ::testing::Values(SignOutPath::byHand, SignOutPath::refusedToken,
                                           SignOutPath::googleEvent),
                         [](const auto& info) {
                             switch (info.param) {
                             case SignOutPath::byHand:
                                 return std::string("ByHand");
                             case SignOutPath::refusedToken:
                                 return std::string("RefusedToken");
                             default:
                                 return std::string("GoogleEvent");
                             }
                         });

// Each path that changes the signed-in user starts a new session, before the
// new sign-in state is heard; a change within one user's session does not.
TEST_F(AuthNotifierTest, EveryChangeOfUserStartsANewSignedInSession) {
    std::vector<std::pair<SignedInSession, AuthStatus>> heard;
    auto sub = container.listen(signedInSessionProvider, [&](const SignedInSession& s) {
        // The state read here is still the one before the change, because the session is told
        // first. The statuses expected below therefore lag one step behind the sessions.
        heard.push_back({s, authState().status});
    });
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    service.on("POST", "/api/v1/auth/logout", FakeResponse::json({}));
    ASSERT_TRUE(waitInitialized());
    // Both this and the refresh keep user 7. The new address alone must not start a session, so
    // neither has an entry in the expected list.
    auth().replaceUser(User::fromJson(userJson("7", "new@example.org")));
    test::run(auth().refreshUser());
    test::run(auth().signOut());
    auth().setState(AuthState::signedIn(User::fromJson(userJson("8"))));
    Q_EMIT google->authEvent(GoogleAuthEventKind::signOut);
    ASSERT_TRUE(waitUntil([this] { return authState().status == AuthStatus::unauthenticated; }));

    using S = SignedInSession;
    // In order: the restore of user 7, the sign-out by hand, the state set for user 8 and Google's
    // sign-out. The number goes up by one each time, also when the session ends and leaves no
    // user.
    const std::vector<std::pair<SignedInSession, AuthStatus>> expected{
        {S{QStringLiteral("7"), 1}, AuthStatus::initial},
        {S{std::nullopt, 2}, AuthStatus::authenticated},
        {S{QStringLiteral("8"), 3}, AuthStatus::unauthenticated},
        {S{std::nullopt, 4}, AuthStatus::authenticated},
    };
    // Ends the test on a wrong count, since the loop below uses the expected size to index what
    // was heard.
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(heard[i].first, expected[i].first) << i;
        EXPECT_EQ(heard[i].second, expected[i].second) << i;
    }
}

TEST_F(AuthNotifierTest, SignOutTellsTheServiceFirstWithTheTokenStillSet) {
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    service.on("POST", "/api/v1/auth/logout", FakeResponse::json({}));
    ASSERT_TRUE(waitInitialized());
    // The sign-out also has to reach its end when disconnecting from Google fails.
    google->failDisconnect = true;
    test::run(auth().signOut());
    const auto logout = service.requests("POST", "/api/v1/auth/logout");
    ASSERT_EQ(logout.size(), 1);
    // The logout needs the token to name the session it ends, so the client may drop it only after
    // this request has gone out.
    EXPECT_EQ(logout[0].header("Authorization"), QByteArray("Bearer tok-stored"));
    EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
}

// ------------------------------------------------------------------ later changes

TEST_F(AuthNotifierTest, ReplaceUserOnlyTakesARecordOfTheSignedInAccount) {
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    ASSERT_TRUE(waitInitialized());
    // The signed-in account has id 7. A record with id 8 is ignored, while the one with id 7 below
    // replaces the user.
    auth().replaceUser(User::fromJson(userJson("8", "other@example.org")));
    EXPECT_EQ(authState().user->email, QStringLiteral("pastor@example.org"));
    auth().replaceUser(User::fromJson(userJson("7", "new@example.org")));
    EXPECT_EQ(authState().user->email, QStringLiteral("new@example.org"));
}

TEST_F(AuthNotifierTest, ARefreshFailureIsReportedAndChangesNothing) {
    store->value = QStringLiteral("tok-stored");
    // The first reply serves the restore and the second meets the refresh.
    service.onSequence("GET", "/api/v1/user",
                       {FakeResponse::json({{"user", userJson()}}), FakeResponse::status(502)});
    ASSERT_TRUE(waitInitialized());
    // The refresh deals with the failure itself: it returns normally, and the report is the only
    // trace.
    test::run(auth().refreshUser());
    EXPECT_EQ(authState().status, AuthStatus::authenticated);
    ASSERT_TRUE(waitForReport("auth-009"));
    EXPECT_EQ(lastReport("auth-009")["context"], "manual user refresh");
}

TEST_F(AuthNotifierTest, AGoogleSignOutEventEndsTheSession) {
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    ASSERT_TRUE(waitInitialized());
    // A sign-in event by itself leaves the session as it is. Only the sign-out event below ends
    // it.
    Q_EMIT google->authEvent(GoogleAuthEventKind::signIn);
    EXPECT_EQ(authState().status, AuthStatus::authenticated);
    Q_EMIT google->authEvent(GoogleAuthEventKind::signOut);
    ASSERT_TRUE(waitUntil([this] { return authState().status == AuthStatus::unauthenticated; }));
    EXPECT_EQ(store->value, std::nullopt);
}

TEST_F(AuthNotifierTest, StreamErrorsWhileSignedInChangeNothing) {
    store->value = QStringLiteral("tok-stored");
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", userJson()}}));
    ASSERT_TRUE(waitInitialized());
    // One failure and one cancellation. While signed in, neither may touch the session, though the
    // failure is still reported.
    Q_EMIT google->streamError(QStringLiteral("sign_in_failed"));
    Q_EMIT google->streamError(QStringLiteral("popup cancelled"));
    EXPECT_EQ(authState().status, AuthStatus::authenticated);
    ASSERT_TRUE(waitForReport("auth-010"));
}

TEST_F(AuthNotifierTest, AStreamCancellationWhileSignedOutIsSilent) {
    ASSERT_TRUE(waitInitialized());
    Q_EMIT google->streamError(QStringLiteral("The user cancelled the sign-in"));
    EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
    Q_EMIT google->streamError(QStringLiteral("network_error"));
    EXPECT_EQ(authState().status, AuthStatus::error);
    EXPECT_EQ(authState().errorMessage, QStringLiteral("network_error"));
    ASSERT_TRUE(waitForReport("auth-010"));
    // The cancellation came first, so a report for it would make the count 2. The single one
    // belongs to network_error.
    EXPECT_EQ(reportCodes().count("auth-010"), 1);
}

} // namespace
} // namespace qv::test
