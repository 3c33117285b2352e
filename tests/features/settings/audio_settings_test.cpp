/*
 * Checks how the choice of transcription engine travels between the user record and the server.
 * The user record sets it, setEngine changes it locally and starts a 500 ms delay, and the PUT
 * that follows may bring back a user record that updates the auth state. The fixture answers a PUT
 * by echoing the engine sent, and tests replace that answer to play a failure or an odd reply. The
 * clock is moved by hand with time.advance, so the delay costs no real waiting.
 */
#include "core/services/api/api_exception.h"
#include "core/services/auth/auth_test_fixture.h"
#include "features/settings/audio_settings.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace qv::settings {
namespace {

using test::FakeResponse;

// qInstallMessageHandler takes a plain function pointer, which cannot carry a fixture along, so
// the captured lines live in a global.
QStringList g_lines;
void captureLine(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_lines << message;
}

Json userWithEngine(const char* engine) {
    Json user = test::userJson();
    user["transcription_engine"] = engine;
    return user;
}

class AudioSettingsTest : public test::AuthFixture {
protected:
    AudioSettingsTest() {
        // EXPECT and not ASSERT, because googletest's ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(waitInitialized());
        service.on("PUT", AudioSettingsWriter::kPath, [](const test::RecordedRequest& r) {
            Json user = test::userJson();
            user["transcription_engine"] = r.json().value("engine", std::string());
            return FakeResponse::json(200, {{"user", user}});
        });
    }
    AudioSettingsNotifier& audio() { return container.notifier(audioSettingsNotifierProvider); }
    const AudioSettings& current() { return container.read(audioSettingsNotifierProvider); }
    QList<test::RecordedRequest> puts() const {
        return service.requests("PUT", QString::fromLatin1(AudioSettingsWriter::kPath));
    }
    void signIn(Json user) { auth().setState(AuthState::signedIn(User::fromJson(user))); }
};

TEST_F(AudioSettingsTest, TheEngineFollowsTheUserRecord) {
    EXPECT_EQ(current().engine, "cloud1");
    signIn(userWithEngine("cloud9"));
    EXPECT_EQ(current().engine, "cloud9");
    signIn(test::userJson());
    EXPECT_EQ(current().engine, "cloud1");
    auth().setState(AuthState::signedOut());
    EXPECT_EQ(current().engine, "cloud1");
    EXPECT_EQ(AudioSettings{"cloud1"}.toJson().dump(), R"({"engine":"cloud1"})");
}

TEST_F(AudioSettingsTest, TwoChangesWithinTheDelaySendOneRequestWithTheSecond) {
    signIn(userWithEngine("cloud9"));
    audio().setEngine(QStringLiteral("cloud2"));
    // The second change restarts the delay: made at 300 ms, it is due at 800 ms. At 300 + 499 =
    // 799 ms nothing may have gone out, and one more millisecond sends it.
    time.advance(300);
    audio().setEngine(QStringLiteral("cloud1"));
    time.advance(499);
    EXPECT_TRUE(puts().isEmpty());
    time.advance(1);
    ASSERT_TRUE(service.waitForRequests(1));
    // The user signed in with cloud9, so cloud1 in the record can only come from the server's
    // answer.
    ASSERT_TRUE(test::waitUntil([&] { return authState().user->transcriptionEngine == "cloud1"; }));
    ASSERT_EQ(puts().size(), 1);
    EXPECT_EQ(puts()[0].json().dump(), R"({"engine":"cloud1"})");
}

TEST_F(AudioSettingsTest, FlushNowSendsAtOnceAndLetsAFailureThrough) {
    signIn(test::userJson());
    audio().setEngine(QStringLiteral("cloud2"));
    test::run(audio().flushNow());
    ASSERT_EQ(puts().size(), 1);
    EXPECT_EQ(authState().user->transcriptionEngine, "cloud2");
    // The pending timer was cancelled: nothing more goes out.
    time.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(puts().size(), 1);

    service.on("PUT", AudioSettingsWriter::kPath, FakeResponse::json(500, {{"message", "down"}}));
    audio().setEngine(QStringLiteral("cloud3"));
    EXPECT_THROW(test::run(audio().flushNow()), ApiException);
    // The local choice stays until the user record changes.
    EXPECT_EQ(current().engine, "cloud3");
}

TEST_F(AudioSettingsTest, AFailedTimedSaveIsLoggedAndNotRetried) {
    signIn(test::userJson());
    service.on("PUT", AudioSettingsWriter::kPath, FakeResponse::json(500, {{"message", "down"}}));
    g_lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureLine);
    audio().setEngine(QStringLiteral("cloud2"));
    time.advance(500);
    const bool logged =
        test::waitUntil([] { return g_lines.join('\n').contains("Audio settings save failed: "); });
    // The handler is process-wide, so it is put back before the result is checked and later tests
    // log as usual.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(logged);
    // Ten times the delay, long enough for a retry on the same timer to show up as a second PUT.
    time.advance(5000);
    QCoreApplication::processEvents();
    EXPECT_EQ(puts().size(), 1);
    EXPECT_EQ(current().engine, "cloud2");
}

TEST_F(AudioSettingsTest, AnAnswerWithoutAUserChangesNothing) {
    signIn(test::userJson());
    service.on("PUT", AudioSettingsWriter::kPath, FakeResponse::json(200, {{"ok", true}}));
    audio().setEngine(QStringLiteral("cloud2"));
    test::run(audio().flushNow());
    // The save succeeded, so flushNow does not throw, but without a user in the answer the record
    // keeps cloud1 while the local choice stays at cloud2.
    EXPECT_EQ(authState().user->transcriptionEngine, "cloud1");
    EXPECT_EQ(current().engine, "cloud2");
}

} // namespace
} // namespace qv::settings
