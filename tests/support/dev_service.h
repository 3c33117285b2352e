#pragma once

// The service fakes run as one local development service: the service API
// with a seeded staff account, the realtime server, and an identity provider's
// authorization step, so that the whole application can be signed in and used
// on a developer's machine without the real service or Google.
//
//   qv::test::DevService dev;                  // 127.0.0.1:47800 and :47801
//   dev.environment();                         // what the application needs
//
// Everything it is told is kept in memory for the run (notes, collections and
// images, sessions and their transcripts, preferences, staff changes), except
// the sign-in tokens when keepTokensIn() names a file: a restarted service
// then still knows the program that was signed in.
//
// Sign-in: the browser is sent to GET "/o/oauth2/v2/auth" with the usual
// authorization-code and PKCE (S256) parameters; the answer is a 302 to the
// redirect_uri, which must be a loopback http URL with a port, carrying a new
// code and the same state. The application then posts the code, its verifier
// and the redirect URI to "/api/v1/auth/google-desktop"; the code is good once,
// for that redirect URI and verifier, and gives a session token for the seeded
// account.

#include "base/json/json.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace qv::test {

class DevAdminData;
class DevBackgroundData;
class DevNotesData;
class DevSessionLog;
class DevStudioData;
class FakeRealtimeServer;
class FakeResponse;
class FakeService;
class FakeSttServer;
struct RecordedRequest;

class DevService : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 47800;
    static constexpr quint16 kDefaultRealtimePort = 47801;
    // The speech stand-in's port of the standalone service (tools/dev_service).
    static constexpr quint16 kDefaultSpeechPort = 47802;
    static constexpr const char* kAuthorizePath = "/o/oauth2/v2/auth";
    // Shaped like a desktop client identifier; it identifies nothing.
    static constexpr const char* kClientId =
        "000000000000-localdevelopmentservice000000000.apps.googleusercontent.com";

    // Port 0 takes any free one (the speech stand-in's by default). Check
    // isListening() afterwards.
    explicit DevService(quint16 port = kDefaultPort, quint16 realtimePort = kDefaultRealtimePort,
                        quint16 sttPort = 0, QObject* parent = nullptr);
    ~DevService() override;

    bool isListening() const { return listening_; }
    quint16 port() const;
    quint16 realtimePort() const;
    // The speech stand-in: any audio is accepted and a sermon replayed, a word
    // per 0.3 s of audio received.
    FakeSttServer& speech() { return *stt_; }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    QString authorizationEndpoint() const;
    // The seeded account, as "/api/v1/user" answers it.
    const Json& user() const { return user_; }
    // Renames the seeded account (here and in the staff people list).
    void renameUser(const QString& firstName, const QString& lastName);
    // The account's preference bundle as another device left it.
    void setDisplaySettings(Json bundle);

    // The variables that point the application at this service, in order.
    QList<QPair<QString, QString>> environment() const;

    // The redirect URI when it is a loopback http URL with a port and nothing
    // else (no user, no fragment); nothing otherwise.
    static std::optional<QUrl> loopbackRedirectUri(const QString& text);

    FakeService& service() { return *service_; }
    FakeRealtimeServer& realtime() { return *realtime_; }
    // The staff console's accounts and telemetry (startEventStream() sends
    // new events on the admin channel).
    DevAdminData& admin() { return *admin_; }
    // The signed-in account's notes (a few samples to start with).
    DevNotesData& notes() { return *notes_; }
    // The sermon sessions opened, with their saved transcripts.
    const DevSessionLog& sessions() const { return *sessions_; }

    // Ends every sign-in session, as a service that lost its tokens would:
    // the tokens handed out so far are refused from now on.
    void forgetTokens();
    // Keeps the sign-in tokens in this file (read now, written on every
    // sign-in and sign-out, readable by the owner alone). False when the
    // file exists and cannot be read.
    bool keepTokensIn(const QString& path);

private:
    struct Grant {
        QString challenge;
        QString redirectUri;
    };

    void installRoutes();
    FakeResponse authorize(const RecordedRequest& request);
    FakeResponse exchange(const RecordedRequest& request);
    FakeResponse currentUser(const RecordedRequest& request);
    // Keeps the preference bundle in the user record and answers with it.
    FakeResponse saveDisplaySettings(const RecordedRequest& request);
    FakeResponse saveTranscriptionEngine(const RecordedRequest& request);
    FakeResponse logout(const RecordedRequest& request);
    std::optional<QString> bearer(const RecordedRequest& request) const;
    void saveTokens() const;

    std::unique_ptr<FakeService> service_;
    std::unique_ptr<FakeRealtimeServer> realtime_;
    std::unique_ptr<FakeSttServer> stt_;
    std::unique_ptr<DevSessionLog> sessions_;
    std::unique_ptr<DevAdminData> admin_;
    std::unique_ptr<DevStudioData> studio_;
    std::unique_ptr<DevBackgroundData> backgrounds_;
    std::unique_ptr<DevNotesData> notes_;
    bool listening_ = false;
    Json user_;
    QHash<QString, Grant> grants_;
    QSet<QString> tokens_;
    QString tokenFile_;
};

} // namespace qv::test
