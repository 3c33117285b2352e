#include "controller_fixture.h"

#include "core/services/auth/sign_out_flushes.h"
#include "features/transcription/session_repository.h"
#include "features/transcription/transcript_save_buffer.h"
#include "features/transcription/transcription_timer.h"
#include "support/dev_session_log.h"
#include "support/dropping_tcp_proxy.h"
#include "support/task_probe.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace transcription;

// A session service as the real one behaves towards one account: a start
// is refused (409, naming the running session) while a session is open,
// unless it takes over; an end closes it. Ends can be refused meanwhile (an
// outage of that path alone).
class OneSessionPerAccount {
public:
    explicit OneSessionPerAccount(FakeService& service) {
        service.on("POST", "/api/v1/sessions", [this](const RecordedRequest& r) {
            const Json body = r.json();
            if (open_ && !body.value("force_takeover", false))
                return FakeResponse::json(
                    409, {{"message", "busy"},
                          {"conflicting_session",
                           {{"device_label", toStd(label_)}, {"started_at", startedAt(*open_)}}}});
            open_ = ++opened_;
            return FakeResponse::json(201, {{"session",
                                             {{"id", "sess-" + std::to_string(*open_)},
                                              {"started_at", startedAt(*open_)}}}});
        });
        service.on("POST", "/api/v1/sessions/*", [this](const RecordedRequest& r) {
            if (!r.path().endsWith("/end"))
                return FakeResponse::json({{"ok", true}});
            if (refuseEnds)
                return FakeResponse::json(503, {{"message", "unavailable"}});
            if (open_ && r.path() == "/api/v1/sessions/sess-" + QByteArray::number(*open_) + "/end")
                open_.reset();
            return FakeResponse::json({{"ok", true}});
        });
    }

    static std::string startedAt(int n) { return "2026-12-14T09:0" + std::to_string(n) + ":00Z"; }
    bool isOpen() const { return open_.has_value(); }
    // The running session names another device (or this one).
    void setLabel(QString label) { label_ = std::move(label); }

    bool refuseEnds = false;

private:
    std::optional<int> open_;
    int opened_ = 0;
    QString label_ = kSessionDeviceLabel;
};

class SessionResilienceTest : public ControllerFixture {
protected:
    QList<RecordedRequest> sessionCalls() const {
        QList<RecordedRequest> calls;
        for (const auto& r : service.requests())
            if (r.path().startsWith("/api/v1/sessions"))
                calls.push_back(r);
        return calls;
    }
    QList<RecordedRequest> endsOf(const char* id) const {
        return service.requests("POST", QStringLiteral("/api/v1/sessions/%1/end").arg(id));
    }
    // Lets the end's three attempts (500 and 1000 ms apart) run out.
    void stopWhileEndsFail() {
        auto stopping = launch(controller().stop());
        ASSERT_TRUE(waitUntil([&] {
            time.advance(100);
            return stopping->done;
        }));
        stopping->get();
    }
    std::optional<PendingSessionEnd> pendingEnd() {
        return run(container.notifier(sessionUsageProvider).readPendingEnd());
    }
};

// The service does not take the session's end for a while: it goes out by
// itself once the service answers again, without waiting for a restart.
TEST_F(SessionResilienceTest, AnEndThatCouldNotBeSentGoesOutOnceTheServiceAnswersAgain) {
    OneSessionPerAccount sessions(service);
    startListening();
    sessions.refuseEnds = true;
    stopWhileEndsFail();
    EXPECT_EQ(endsOf("sess-1").size(), 3);
    ASSERT_TRUE(pendingEnd());
    EXPECT_EQ(pendingEnd()->owner, QStringLiteral("7"));
    EXPECT_EQ(pendingEnd()->startedAt,
              QDateTime::fromString(QString::fromStdString(OneSessionPerAccount::startedAt(1)),
                                    Qt::ISODate));

    sessions.refuseEnds = false;
    ASSERT_TRUE(waitUntil([&] {
        time.advance(1000);
        return !sessions.isOpen();
    })) << "the kept end is sent again while the program runs";
    ASSERT_TRUE(waitUntil([&] { return !pendingEnd(); }));
    EXPECT_EQ(endsOf("sess-1").size(), 4);
    EXPECT_EQ(endsOf("sess-1").back().json(), Json({{"reason", "manual"}}));
}

struct OwnSessionCase {
    const char* name;
    // The service takes ends again before the start.
    bool endsBack;
    // The running session the service names is this device's.
    bool ownSession;
};

// A start after an outage meets the session this device could not end: it
// ends it first (the service answers again) or takes it over (the end is
// still refused), without asking; a session of another device still asks.
TEST_F(SessionResilienceTest, AStartAfterAnOutageEndsOrTakesOverItsOwnEarlierSession) {
    const std::vector<OwnSessionCase> cases = {
        {"the end goes through first", true, true},
        {"the end is still refused", false, true},
        {"another device's session", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearRequests();
        OneSessionPerAccount sessions(service);
        startListening();
        sessions.refuseEnds = true;
        stopWhileEndsFail();
        ASSERT_TRUE(sessions.isOpen());
        sessions.refuseEnds = !c.endsBack;
        if (!c.ownSession)
            sessions.setLabel(QStringLiteral("QuorVantis · windows"));

        auto starting = launch(controller().start());
        ASSERT_TRUE(waitUntil([&] {
            time.advance(100);
            return starting->done;
        }));
        if (!c.ownSession) {
            EXPECT_THROW(starting->get(), MultiDeviceConflict);
            EXPECT_FALSE(txState().isListening);
            run(container.notifier(sessionUsageProvider).clearPendingEnd());
            continue;
        }
        EXPECT_NO_THROW(starting->get());
        EXPECT_TRUE(txState().isListening);
        EXPECT_EQ(container.read(sessionUsageProvider).sessionId, "sess-2");
        const auto calls = sessionCalls();
        QList<QByteArray> starts;
        for (const auto& r : calls)
            if (r.path() == "/api/v1/sessions")
                starts << (r.json().value("force_takeover", false) ? "takeover" : "start");
        if (c.endsBack) {
            EXPECT_EQ(starts, (QList<QByteArray>{"start", "start"}));
            ASSERT_EQ(endsOf("sess-1").size(), 4);
            qsizetype end = -1, secondStart = -1;
            for (qsizetype i = 0; i < calls.size(); ++i) {
                if (calls[i].path().endsWith("sess-1/end"))
                    end = i;
                if (calls[i].path() == "/api/v1/sessions")
                    secondStart = i;
            }
            EXPECT_LT(end, secondStart) << "its own session ends before the new start";
            EXPECT_FALSE(pendingEnd());
        } else {
            EXPECT_EQ(starts, (QList<QByteArray>{"start", "start", "takeover"}));
        }
        sessions.refuseEnds = false;
        run(controller().stop());
        run(container.notifier(sessionUsageProvider).clearPendingEnd());
    }
}

// The program was closed (or killed) while a session ran: the next start (here
// the one that resumes it at start-up) ends that session first instead of
// meeting it as "Already streaming elsewhere".
TEST_F(SessionResilienceTest, ASessionLeftRunningByAClosedProgramEndsBeforeTheNextStart) {
    OneSessionPerAccount sessions(service);
    startListening();
    const QString startedAt = *prefs->getString(SessionUsageNotifier::kSessionStartedAtKey);
    // Closed while listening: nothing ends the session, the keys stay.
    container.invalidate(transcriptionControllerProvider);
    ASSERT_TRUE(sessions.isOpen());
    prefs->setString(SessionUsageNotifier::kSessionIdKey, "sess-1");
    prefs->setString(SessionUsageNotifier::kSessionStartedAtKey, startedAt);
    ASSERT_TRUE(prefs->getString(TranscriptionTimer::kStartedAtKey));
    container.invalidate(sessionUsageProvider);
    container.read(sessionUsageProvider);
    QCoreApplication::processEvents();

    settleStartup();
    ASSERT_TRUE(waitUntil([&] { return txState().isListening; }));
    EXPECT_EQ(endsOf("sess-1").size(), 1);
    EXPECT_EQ(container.read(sessionUsageProvider).sessionId, "sess-2");
    EXPECT_EQ(reportCodes(), QStringList());
    run(controller().stop());
}

// The speech service and the service API are both out of reach for ten
// seconds in the middle of a session: the session goes on, and every final
// line said before the outage is stored on the service once, in order, with
// the lines said after it.
TEST_F(SessionResilienceTest, TenSecondsWithoutSpeechOrServiceLoseNoLine) {
    DevSessionLog log(service);
    DroppingTcpProxy speech(stt.port());
    AppSettings settings = appSettings();
    settings.speechToTextUrl = QStringLiteral("ws://127.0.0.1:%1").arg(speech.port());
    setAppSettings(settings);
    Json user = userJson();
    user["display_settings"]["saveTranscript"] = true;
    auth().setState(AuthState::signedIn(User::fromJson(user)));
    startListening();
    const QStringList before = {"Turn with me to the gospel of John.", "Chapter three.",
                                "Verse sixteen.", "For God so loved the world."};
    for (const QString& line : before)
        stt.sendResult(line, true);
    ASSERT_TRUE(waitUntil([&] { return txState().transcriptLines.size() == before.size(); }));
    time.advance(TranscriptionController::kShortLivedConnectionMs + 1000);

    const quint16 apiPort = service.port();
    service.shutdown();
    speech.setDropping(true);
    ASSERT_TRUE(waitUntil([&] { return txState().reconnecting; }));
    // Ten seconds of tries: at once, then after 1, 2 and 4 s (at 7 s).
    for (int step = 0; step < 10; ++step) {
        time.advance(1000);
        QCoreApplication::processEvents();
        EXPECT_TRUE(txState().isListening);
    }
    ASSERT_TRUE(service.listenOn(apiPort));
    speech.setDropping(false);
    ASSERT_TRUE(waitUntil([&] {
        time.advance(250);
        return !txState().reconnecting;
    })) << "the try after 8 s (at 15 s) gets through";
    EXPECT_TRUE(txState().isListening);

    const QStringList after = {"He gave his only Son.", "Amen."};
    for (const QString& line : after)
        stt.sendResult(line, true);
    ASSERT_TRUE(waitUntil(
        [&] { return txState().transcriptLines.size() == before.size() + after.size(); }));
    run(controller().stop());

    ASSERT_EQ(log.sessions().size(), 1u);
    const auto& stored = log.sessions()[0];
    EXPECT_TRUE(stored.endedAt) << "the session's end reached the service";
    QStringList lines;
    qint64 expected = 0;
    for (const auto& [index, content] : stored.lines) {
        EXPECT_EQ(index, expected++) << "every line once, numbered in order";
        lines << content;
    }
    EXPECT_EQ(lines, before + after);
}

// Unsent lines and the session's end outlive the program: stopped while the
// service was out of reach, the next run (a new buffer over the same kept
// lines and preferences) sends the lines to their session and then its end.
TEST_F(SessionResilienceTest, LinesAndTheEndNotSentBeforeARestartGoOutAfterIt) {
    DevSessionLog log(service);
    Json user = userJson();
    user["display_settings"]["saveTranscript"] = true;
    auth().setState(AuthState::signedIn(User::fromJson(user)));
    startListening();
    stt.sendResult("Grace and peace to you.", true);
    stt.sendResult("Let us pray.", true);
    ASSERT_TRUE(waitUntil([&] { return txState().transcriptLines.size() == 2; }));
    const quint16 apiPort = service.port();
    service.shutdown();
    stopWhileEndsFail();
    ASSERT_TRUE(pendingEnd());
    ASSERT_TRUE(outbox->load().is_object()) << "the lines are kept on this computer";

    // The next run: a new container over the same preferences and kept lines.
    ASSERT_TRUE(service.listenOn(apiPort));
    container.invalidate(transcriptionControllerProvider);
    container.invalidate(transcriptSaveBufferProvider);
    settleStartup();
    ASSERT_TRUE(waitUntil([&] { return !pendingEnd(); }));
    ASSERT_EQ(log.sessions().size(), 1u);
    const auto& stored = log.sessions()[0];
    EXPECT_TRUE(stored.endedAt);
    ASSERT_EQ(stored.lines.size(), 2u);
    EXPECT_EQ(stored.lines.at(0), "Grace and peace to you.");
    EXPECT_EQ(stored.lines.at(1), "Let us pray.");
    // The lines went before the end.
    qsizetype batch = -1, end = -1;
    const auto requests = service.requests();
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (requests[i].path().endsWith("/transcript-batch") &&
            requests[i].json()["chunks"].size() == 2)
            batch = i;
        if (requests[i].path().endsWith("/end"))
            end = i;
    }
    EXPECT_LT(batch, end);
    EXPECT_TRUE(outbox->load().is_null());
}

// A sign-out while the service is slow to take the session's end (more than
// three seconds) waits for it, showing that it is signing out, and only then
// logs out: the end carries the operator's token.
TEST_F(SessionResilienceTest, SignOutWaitsForASlowSessionEnd) {
    service.on("POST", "/api/v1/sessions/sess-1/end", FakeResponse::json({{"ok", true}}).hang());
    service.on("POST", "/api/v1/auth/logout", FakeResponse::json({}));
    api->setToken(QStringLiteral("tok-7"));
    startListening();

    auto signingOut = launch(auth().signOut());
    ASSERT_TRUE(waitUntil([&] { return ends().size() == 1; }));
    EXPECT_TRUE(container.read(signOutProgressProvider)) << "the shell shows it is signing out";
    time.advance(10'000);
    EXPECT_FALSE(
        waitUntil([&] { return !service.requests("POST", "/api/v1/auth/logout").isEmpty(); }, 1500))
        << "no logout while the end is on its way";
    EXPECT_TRUE(authState().isAuthenticated());

    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(signingOut->wait());
    signingOut->get();
    ASSERT_EQ(service.requests("POST", "/api/v1/auth/logout").size(), 1);
    qsizetype end = -1, logout = -1;
    const auto requests = service.requests();
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (requests[i].path() == "/api/v1/sessions/sess-1/end")
            end = i;
        if (requests[i].path() == "/api/v1/auth/logout")
            logout = i;
    }
    EXPECT_LT(end, logout);
    EXPECT_EQ(requests[end].header("Authorization"), QByteArray("Bearer tok-7"));
    EXPECT_FALSE(authState().isAuthenticated());
    EXPECT_FALSE(container.read(signOutProgressProvider));
    EXPECT_FALSE(pendingEnd());
}

} // namespace
} // namespace qv::test
