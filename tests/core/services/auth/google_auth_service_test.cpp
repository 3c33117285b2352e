/*
 * Checks the desktop Google sign-in from its building blocks up to the whole flow, then the
 * loopback HTTP server that catches the redirect. The flow tests script how the fake browser
 * answers the authorization URL, run the sign-in, and compare three outcomes: the returned value,
 * the page the browser got, and the error report the fake service received. Several of them also
 * connect to the redirect port afterwards, to prove that the server has stopped listening.
 * Timeouts are reached by advancing the fake clock, so no test sits through the real delay.
 */
#include "auth_test_fixture.h"

#include "core/services/auth/loopback_redirect_server.h"
#include "support/task_probe.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrlQuery>

namespace qv::test {
namespace {

class GoogleAuthServiceTest : public AuthFixture {
protected:
    // Reads the loopback port back from the redirect_uri of the first URL the launcher was given.
    // Call it after the flow has reached the launcher: with nothing opened the URL is empty,
    // port() gives -1, and the cast turns that into 65535.
    quint16 redirectPort() const {
        const QUrl redirect(
            QUrlQuery(launcher->opened.value(0))
                .queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        return quint16(redirect.port());
    }
};

TEST(Pkce, TheChallengeIsTheS256OfTheVerifierWithoutPadding) {
    // The worked example of RFC 7636, appendix B.
    EXPECT_EQ(GoogleAuthService::codeChallengeS256(
                  QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    // A SHA-256 digest has 256 bits, and at 6 bits a character that takes 43 characters; padding
    // would make it 44. One digest may happen to contain neither + nor /, so many random verifiers
    // are tried.
    for (int i = 0; i < 50; ++i) {
        const QString challenge =
            GoogleAuthService::codeChallengeS256(GoogleAuthService::randomUrlSafe(64));
        EXPECT_EQ(challenge.size(), 43);
        EXPECT_FALSE(challenge.contains(QLatin1Char('=')) || challenge.contains(QLatin1Char('+')) ||
                     challenge.contains(QLatin1Char('/')));
    }
}

TEST(Pkce, VerifierAndStateUseOnlyTheUrlSafeAlphabet) {
    // The pattern also matches an empty string, so the size checks below are needed beside it.
    const QRegularExpression urlSafe(QStringLiteral("^[A-Za-z0-9_-]*$"));
    QSet<QChar> seen;
    for (int i = 0; i < 40; ++i) {
        const QString verifier = GoogleAuthService::randomUrlSafe(64);
        const QString state = GoogleAuthService::randomUrlSafe(32);
        EXPECT_EQ(verifier.size(), 64);
        EXPECT_EQ(state.size(), 32);
        EXPECT_TRUE(urlSafe.match(verifier).hasMatch());
        EXPECT_TRUE(urlSafe.match(state).hasMatch());
        for (QChar c : verifier)
            seen.insert(c);
    }
    // 2560 draws reach every one of the 64 characters.
    EXPECT_EQ(seen.size(), 64);
    // Two calls in a row must differ, which a generator that restarts from the same seed would
    // fail.
    EXPECT_NE(GoogleAuthService::randomUrlSafe(64), GoogleAuthService::randomUrlSafe(64));
}

TEST_F(GoogleAuthServiceTest, TheAuthorizationUrlCarriesItsParametersInOrder) {
    const QUrl url =
        googleAuth->authorizationUrl(QStringLiteral("http://127.0.0.1:51234"),
                                     QStringLiteral("CH-al_lenge"), QStringLiteral("st-ate"));
    // Comparing the whole encoded string fixes the order of the parameters as well as their
    // escaping: the spaces in scope become %20, and the colons and slashes of redirect_uri become
    // %3A and %2F.
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth?response_type=code"
                             "&client_id=123456789012-abcdefghijklmnopqrstuvwxyz012345"
                             "&redirect_uri=http%3A%2F%2F127.0.0.1%3A51234"
                             "&scope=openid%20email%20profile&code_challenge=CH-al_lenge"
                             "&code_challenge_method=S256&state=st-ate&prompt=select_account"));
}

TEST_F(GoogleAuthServiceTest, TheBrowserIsSentToTheConfiguredAuthorizationEndpoint) {
    // The run's provider takes the endpoint from the settings, so a local
    // identity provider can stand in for Google's.
    AppSettings settings = appSettings();
    settings.googleAuthorizationEndpoint =
        QStringLiteral("http://127.0.0.1:47800/o/oauth2/v2/auth");
    setAppSettings(settings);
    // A container without the fixture's overrides, so the real provider runs. It is created after
    // setAppSettings, and the fixture's destructor undoes that change of the settings.
    state::Container own;
    const QUrl url = own.read(googleAuthServiceProvider)
                         ->authorizationUrl(QStringLiteral("http://127.0.0.1:51234"),
                                            QStringLiteral("ch"), QStringLiteral("st"));
    EXPECT_EQ(url.toString(QUrl::FullyEncoded | QUrl::RemoveQuery),
              QStringLiteral("http://127.0.0.1:47800/o/oauth2/v2/auth"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
              QStringLiteral("http://127.0.0.1:51234"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("state")), QStringLiteral("st"));
}

TEST_F(GoogleAuthServiceTest, AProviderErrorAnswersTheFailurePageAndReports) {
    // Echoes the state of the authorization request, so the provider's error is the only thing
    // wrong with this redirect.
    launcher->redirectQuery = [](const QUrlQuery& q) {
        return "error=access_denied&state=" + q.queryItemValue(QStringLiteral("state")).toUtf8();
    };
    auto result = test::run(googleAuth->triggerSignInDesktop());
    EXPECT_EQ(result, std::nullopt);
    // The sign-in's result and the page's arrival in the browser are separate events, so the page
    // is waited for before its body is read.
    ASSERT_TRUE(waitUntil([this] { return launcher->answered; }));
    EXPECT_TRUE(launcher->answerBody.contains("Sign-in failed"));
    EXPECT_FALSE(launcher->answerBody.contains("<script"));
    ASSERT_TRUE(waitForReport("auth-014"));
    EXPECT_EQ(lastReport("auth-014")["message"], "OAuth provider error=access_denied");
    EXPECT_EQ(fromStd(lastReport("auth-014")["context"].get<std::string>()),
              QStringLiteral("desktop OAuth callback, redirect_uri=http://127.0.0.1:%1")
                  .arg(redirectPort()));
}

TEST_F(GoogleAuthServiceTest, AMissingCodeAnswersTheFailurePageAndReports) {
    // The state is right and there is no error parameter; only the code is absent, which has its
    // own report code.
    launcher->redirectQuery = [](const QUrlQuery& q) {
        return "state=" + q.queryItemValue(QStringLiteral("state")).toUtf8();
    };
    EXPECT_EQ(test::run(googleAuth->triggerSignInDesktop()), std::nullopt);
    ASSERT_TRUE(waitUntil([this] { return launcher->answered; }));
    EXPECT_TRUE(launcher->answerBody.contains("Sign-in failed"));
    ASSERT_TRUE(waitForReport("auth-015"));
}

TEST_F(GoogleAuthServiceTest, AStateMismatchStillAnswersTheSuccessPageButReturnsNothing) {
    // A code is present, so the browser gets the success page, yet the foreign state makes the
    // sign-in return nothing. The mismatch is visible only in the result and the report.
    launcher->redirectQuery = [](const QUrlQuery&) { return QByteArray("code=c&state=other"); };
    EXPECT_EQ(test::run(googleAuth->triggerSignInDesktop()), std::nullopt);
    ASSERT_TRUE(waitUntil([this] { return launcher->answered; }));
    EXPECT_TRUE(launcher->answerBody.contains("Sign-in complete"));
    ASSERT_TRUE(waitForReport("auth-016"));
    EXPECT_EQ(lastReport("auth-016")["message"], "OAuth state mismatch — possible CSRF, aborting");
}

TEST_F(GoogleAuthServiceTest, ThePageEchoesNothingOfTheRequest) {
    launcher->redirectQuery = [](const QUrlQuery&) {
        return QByteArray("code=%3Cscript%3Ealert(1)%3C%2Fscript%3E&state=x&error_description="
                          "%3Cb%3Ehi%3C%2Fb%3E");
    };
    test::run(googleAuth->triggerSignInDesktop());
    ASSERT_TRUE(waitUntil([this] { return launcher->answered; }));
    EXPECT_FALSE(launcher->answerBody.contains("alert"));
    EXPECT_FALSE(launcher->answerBody.contains("<b>"));
    // Equality with the fixed page is the strongest check: no part of the request, escaped or not,
    // can be in the body. The state x doesn't match here either, and the page is still the success
    // one.
    EXPECT_EQ(launcher->answerBody, googleAuth->callbackHtml(true));
}

TEST_F(GoogleAuthServiceTest, ARefusedBrowserReportsAndReleasesThePort) {
    launcher->mode = RedirectFollowingLauncher::Mode::Refuse;
    EXPECT_EQ(test::run(googleAuth->triggerSignInDesktop()), std::nullopt);
    ASSERT_TRUE(waitForReport("auth-012"));
    EXPECT_EQ(lastReport("auth-012")["context"], "desktop OAuth browser launch");
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), redirectPort());
    EXPECT_FALSE(probe.waitForConnected(2000));
}

TEST_F(GoogleAuthServiceTest, NoRedirectWithinFiveMinutesReportsAndReleasesThePort) {
    launcher->mode = RedirectFollowingLauncher::Mode::NeverReturn;
    // launch leaves the flow pending, so the test can move the clock while it waits; run would
    // block until the flow ended.
    auto flow = launch(googleAuth->triggerSignInDesktop());
    // A connection that says nothing does not end the wait early either.
    QTcpSocket silent;
    silent.connectToHost(QStringLiteral("127.0.0.1"), redirectPort());
    ASSERT_TRUE(silent.waitForConnected(2000));
    // One millisecond short of the limit the flow must still be waiting, and the next millisecond
    // ends it. Together the two steps pin the exact boundary.
    time.advance(GoogleAuthService::kRedirectTimeoutMs - 1);
    EXPECT_FALSE(flow->done);
    time.advance(1);
    ASSERT_TRUE(flow->wait());
    EXPECT_EQ(flow->get(), std::nullopt);
    ASSERT_TRUE(waitForReport("auth-013"));
    EXPECT_EQ(lastReport("auth-013")["context"], "desktop OAuth callback wait (5 min)");
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), redirectPort());
    EXPECT_FALSE(probe.waitForConnected(2000));
}

TEST_F(GoogleAuthServiceTest, AFailingLauncherRaisesAfterClosingTheServer) {
    struct ThrowingLauncher final : BrowserLauncher {
        QCoro::Task<bool> openExternal(QUrl url) override {
            // Stored before the throw, because the test needs the redirect port from this URL
            // after the flow has failed.
            this->url = url;
            throw Error("launcher crashed");
            // Never reached, but its presence makes this function a coroutine, so the error
            // travels through the task to whoever awaits it instead of leaving the call directly.
            co_return false;
        }
        QUrl url;
    };
    auto throwing = std::make_shared<ThrowingLauncher>();
    // This local service hides the fixture's fake one of the same name; it is built by hand
    // because the fixture's googleAuth holds a different launcher.
    GoogleAuthService service(google, throwing, QStringLiteral("id"), QStringLiteral("https://x"),
                              AppSettings{}.googleAuthorizationEndpoint);
    EXPECT_THROW(test::run(service.triggerSignInDesktop()), Error);
    const QUrl redirect(QUrlQuery(throwing->url)
                            .queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(redirect.port()));
    EXPECT_FALSE(probe.waitForConnected(2000));
}

// ------------------------------------------------------------------ loopback server

class LoopbackServerTest : public ::testing::Test {
protected:
    FakeTimeSource time;
    LoopbackRedirectServer server;

    // Needs server.listen() first, since the port is read from the server. The caller must keep
    // the returned socket, as destroying it closes the connection. The check is an EXPECT because
    // ASSERT only works in functions returning void.
    std::unique_ptr<QTcpSocket> connectAndSend(const QByteArray& bytes) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), server.port());
        EXPECT_TRUE(socket->waitForConnected(2000));
        socket->write(bytes);
        socket->flush();
        return socket;
    }
};

TEST_F(LoopbackServerTest, ListensOnTheIpv4LoopbackOnly) {
    server.listen();
    EXPECT_NE(server.port(), 0);
    QTcpSocket other;
    // The same port on the IPv6 loopback must refuse, which shows the server isn't bound to both
    // address families.
    other.connectToHost(QStringLiteral("::1"), server.port());
    EXPECT_FALSE(other.waitForConnected(1000));
}

TEST_F(LoopbackServerTest, OversizedOrSilentConnectionsAreDroppedAndTheRealRedirectWins) {
    server.listen();
    auto waiting = launch(server.waitForFirstRequest(300'000));
    // Sends 20,011 bytes without a line end, so the request never completes and its size alone
    // gets it dropped.
    auto oversized = connectAndSend("GET /?code=" + QByteArray(20'000, 'a'));
    auto silent = connectAndSend("");
    ASSERT_TRUE(waitUntil([&] { return oversized->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(waiting->done);
    // The silent connection is dropped by the read limit on the fake clock, while the wait for a
    // redirect goes on.
    time.advance(LoopbackRedirectServer::kRequestReadMs);
    ASSERT_TRUE(waitUntil([&] { return silent->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(waiting->done);

    auto browser = connectAndSend("GET /?code=abc&state=s HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(waiting->wait());
    // The result is the bare request target, the part between the method and the HTTP version,
    // with its query still undecoded.
    EXPECT_EQ(waiting->get(), QByteArray("/?code=abc&state=s"));

    // Only one request is ever read: the next connection is turned away.
    auto second = connectAndSend("GET /?code=zzz HTTP/1.1\r\n\r\n");
    bool ok = waitUntil([&] { return second->state() == QAbstractSocket::UnconnectedState; });
    ASSERT_TRUE(ok);

    // The answer goes to the browser connection whose request was accepted, not to the later one
    // that was turned away.
    server.answer("<p>done</p>");
    server.close();
    QByteArray received;
    waitUntil([&] {
        // Each pass takes whatever has arrived and appends it, as the reply may come in pieces.
        // Reading before the state check means that bytes still buffered when the connection
        // closes are not lost.
        received += browser->readAll();
        return browser->state() == QAbstractSocket::UnconnectedState;
    });
    EXPECT_TRUE(received.startsWith("HTTP/1.1 200 OK\r\n"));
    // The body directly follows the blank line that ends the headers, and nothing comes after it.
    EXPECT_TRUE(received.endsWith("\r\n\r\n<p>done</p>"));
}

} // namespace
} // namespace qv::test
