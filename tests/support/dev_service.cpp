/*
 * Joins the HTTP, realtime and speech fakes in one object and answers the application's sign-in,
 * account and start-up requests. The constructor opens the listeners, fills the account record and
 * then installs the routes, whose handlers read the shared members when a request comes in. In a
 * sign-in, authorize() stores a grant under a new code, exchange() spends that code and adds a
 * session token, and bearer() looks the token up for handlers that need a signed-in caller. There
 * is one account record, whichever token asks, and token changes also go to a file once one is
 * named.
 */
#include "support/dev_service.h"

#include "core/services/auth/google_auth_service.h"
#include "support/dev_admin_data.h"
#include "support/dev_background_data.h"
#include "support/dev_bible_versions.h"
#include "support/dev_dictionary_data.h"
#include "support/dev_notes_data.h"
#include "support/dev_scripture_data.h"
#include "support/dev_session_log.h"
#include "support/dev_studio_data.h"
#include "support/fake_realtime_server.h"
#include "support/fake_service.h"
#include "support/fake_stt_server.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrlQuery>
#include <cstdio>

namespace qv::test {

namespace {

// One line per answered request, without its query or body: they carry codes
// and tokens.
FakeResponse logged(const RecordedRequest& request, FakeResponse response) {
    std::fprintf(stderr, "[dev-service] %s %s -> %d\n", request.method.constData(),
                 request.path().constData(), response.statusCode);
    return response;
}

QUrlQuery parsedQuery(const RecordedRequest& request) {
    return QUrlQuery(QString::fromUtf8(request.query()));
}

// A missing key gives an empty string, which is why callers test isEmpty() instead of asking
// whether the key was there. Percent sequences are decoded, but a '+' stays a '+'.
QString queryValue(const QUrlQuery& query, const char* key) {
    return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

// The redirect to the application with the parameters of the answer, encoded
// here so that the state travels back byte for byte.
FakeResponse redirectTo(QUrl target, const QList<QPair<QString, QString>>& parameters) {
    // A query that the redirect URI already has stays in front. With "?x=1" on the target, the
    // code "abc" and the state "a b", the result is "?x=1&code=abc&state=a%20b". Only the values
    // are encoded, so the keys must be plain words, as those of authorize() are.
    QStringList pairs;
    if (target.hasQuery())
        pairs << target.query(QUrl::FullyEncoded);
    for (const auto& [key, value] : parameters)
        pairs << key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    target.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    return FakeResponse::raw(302, "Redirecting to the application.\n", "text/plain; charset=utf-8")
        .header("Location", target.toEncoded())
        .header("Cache-Control", "no-store");
}

// A feed whose channel has no item, so it offers no release to install.
QByteArray emptyAppcast() {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/"
           "sparkle\">\n<channel>\n<title>QuorVantis (development)</title>\n</channel>\n</rss>\n";
}

} // namespace

DevService::DevService(quint16 port, quint16 realtimePort, quint16 sttPort, QObject* parent)
    : QObject(parent), service_(std::make_unique<FakeService>()),
      realtime_(std::make_unique<FakeRealtimeServer>()),
      stt_(std::make_unique<FakeSttServer>(sttPort)) {
    // The && stops at the first failure: if the service port is taken, the realtime server is not
    // asked to listen at all. The routes are still installed in that case, so isListening() is the
    // only sign that something went wrong.
    listening_ =
        service_->listenOn(port) && realtime_->listenOn(realtimePort) && stt_->isListening();
    stt_->setSermonScript(
        {QStringLiteral("Good morning church, please open your Bibles with me."),
         QStringLiteral("Today we are reading from John chapter 3 verse 16."),
         QStringLiteral("For God so loved the world that he gave his only begotten Son."),
         QStringLiteral("Now turn with me to Romans 8 verse 28."),
         QStringLiteral("And we know that all things work together for good.")},
        9600);
    // Staff rights, so that every page of the application can be reached.
    user_ = Json{{"id", 1},
                 {"first_name", "Dev"},
                 {"last_name", "Operator"},
                 {"email", "dev@quorvantis.localhost"},
                 {"avatar", nullptr},
                 {"is_admin", true},
                 {"display_settings", nullptr},
                 {"transcription_engine", "cloud1"}};
    // Comes after user_ is filled, since the handlers installed here capture this object and
    // answer from that record. They read it on each request, so later changes to the account show
    // at once.
    installRoutes();
}

// Defined here and not in the header, where the types held by the unique_ptr members are only
// declared; deleting them needs the full types. Members go in reverse order of declaration, so
// studio_ is gone before sessions_, to which it was given a plain pointer.
DevService::~DevService() = default;

// The account's name lives in two places: this record, which "/api/v1/user" answers, and the staff
// list, which is told by the account's id. Changing only one would make the two disagree.
void DevService::renameUser(const QString& firstName, const QString& lastName) {
    user_["first_name"] = firstName.toStdString();
    user_["last_name"] = lastName.toStdString();
    admin_->renameUser(user_["id"].get<int>(), firstName, lastName);
}

// Replaces the whole bundle and merges nothing. Unlike the PUT route it does not insist on an
// object, so null can put back the state of a fresh account.
void DevService::setDisplaySettings(Json bundle) {
    user_["display_settings"] = std::move(bundle);
}

// Asks the listener instead of remembering the constructor's argument, which may have been 0 for
// any free port.
quint16 DevService::port() const {
    return service_->port();
}

quint16 DevService::realtimePort() const {
    return realtime_->port();
}

QString DevService::baseUrl() const {
    return service_->baseUrl();
}

QString DevService::authorizationEndpoint() const {
    return baseUrl() + QLatin1String(kAuthorizePath);
}

// The API, the website and the dictionary share one base URL because the same listener answers for
// them; speech has a URL of its own. The values hold the ports in use, so read them from the
// running object.
QList<QPair<QString, QString>> DevService::environment() const {
    return {
        {QStringLiteral("QUORVANTIS_API_BASE_URL"), baseUrl()},
        {QStringLiteral("QUORVANTIS_GOOGLE_AUTH_ENDPOINT"), authorizationEndpoint()},
        {QStringLiteral("QUORVANTIS_GOOGLE_CLIENT_ID"), QString::fromLatin1(kClientId)},
        {QStringLiteral("QUORVANTIS_WEBSITE"), baseUrl()},
        {QStringLiteral("QUORVANTIS_STT_URL"), stt_->url()},
        // The public dictionary's entries are served here too.
        {QStringLiteral("QUORVANTIS_DICTIONARY_HOST"), baseUrl()},
    };
}

std::optional<QUrl> DevService::loopbackRedirectUri(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http"))
        return std::nullopt;
    const QString host = url.host();
    const bool loopback = host == QLatin1String("127.0.0.1") ||
                          host == QLatin1String("localhost") || host == QLatin1String("::1");
    if (!loopback || url.port() <= 0 || !url.userInfo().isEmpty() || url.hasFragment())
        return std::nullopt;
    return url;
}

void DevService::installRoutes() {
    FakeService& s = *service_;
    realtime_->serveConfigAndAuth(s);
    // Must exist before studio_ is made below, which takes a plain pointer to it for its list of
    // transcripts.
    sessions_ = std::make_unique<DevSessionLog>(s);
    // Staff endpoints answer only the signed-in staff account.
    admin_ = std::make_unique<DevAdminData>(s, *realtime_, [this](const RecordedRequest& r) {
        // Both halves are looked up on each request: the token must still be known, and the
        // account must have staff rights at that moment.
        return bearer(r).has_value() && user_.value("is_admin", false);
    });
    studio_ = std::make_unique<DevStudioData>(
        s, [this](const RecordedRequest& r) { return bearer(r).has_value(); }, sessions_.get());
    // The base URL is passed as a function, so it can be asked for when it is needed and not fixed
    // at this point.
    backgrounds_ = std::make_unique<DevBackgroundData>(
        s, [this] { return baseUrl(); },
        [this](const RecordedRequest& r) { return bearer(r).has_value(); });
    notes_ = std::make_unique<DevNotesData>(
        s, [this](const RecordedRequest& r) { return bearer(r).has_value(); });
    notes_->seed();
    // Notes requests do not pass through logged(), so this callback prints a line of the same
    // shape for them, again without query or body.
    notes_->logWith([](const RecordedRequest& r, int status) {
        std::fprintf(stderr, "[dev-service] %s %s -> %d\n", r.method.constData(),
                     r.path().constData(), status);
    });
    serveDevDictionary(s, [this](const RecordedRequest& r) { return bearer(r).has_value(); });
    serveDevScripture(s, [this](const RecordedRequest& r) { return bearer(r).has_value(); });
    // The path comes from the constant that authorizationEndpoint() also uses, so the address
    // given to the application and the route cannot drift apart.
    s.on("GET", QString::fromLatin1(kAuthorizePath),
         [this](const RecordedRequest& r) { return logged(r, authorize(r)); });
    s.on("POST", "/api/v1/auth/google-desktop",
         [this](const RecordedRequest& r) { return logged(r, exchange(r)); });
    s.on("GET", "/api/v1/user",
         [this](const RecordedRequest& r) { return logged(r, currentUser(r)); });
    s.on("PUT", "/api/v1/user/display-settings",
         [this](const RecordedRequest& r) { return logged(r, saveDisplaySettings(r)); });
    s.on("PUT", "/api/v1/user/transcription-engine",
         [this](const RecordedRequest& r) { return logged(r, saveTranscriptionEngine(r)); });
    s.on("POST", "/api/v1/auth/logout",
         [this](const RecordedRequest& r) { return logged(r, logout(r)); });
    serveDevBibleVersions(s, [this](const RecordedRequest& r) { return bearer(r).has_value(); });
    // A fixed answer without a handler: the events are accepted, and this route neither keeps nor
    // logs them.
    s.on("POST", "/api/v1/client-events", FakeResponse::json({{"ok", true}}));
    // Live transcription: a key the speech stand-in takes, sessions that
    // open and end, uploads that are kept by nobody.
    s.on("GET", "/api/v1/config/stt-key", [](const RecordedRequest& r) {
        return logged(r, FakeResponse::json({{"key", "dev-speech-key"}, {"model", "nova-2"}}));
    });
    // Scripture detection of the service: it finds nothing here; the built-in
    // text on the device finds what is said.
    s.on("POST", "/api/v1/detect-gemini", [](const RecordedRequest& r) {
        return logged(r, FakeResponse::json({{"detections", Json::array()}}));
    });
    // Song detection of the service: it takes the words it got for the line
    // it recognised, so the device finds the song in its own library.
    s.on("POST", "/api/v1/detect-song-gemini", [](const RecordedRequest& r) {
        std::string heard;
        // A body that cannot be read, or a transcript that is not a string, leaves the text empty.
        // The answer is then still a 200, with an empty anchor line.
        try {
            heard = r.json().value("transcript", std::string());
        } catch (...) {
        }
        return logged(r, FakeResponse::json({{"confidence", 0.9}, {"anchor_line", heard}}));
    });
    s.on("POST", "/api/v1/client-errors", [](const RecordedRequest& r) {
        Json report;
        try {
            report = r.json();
        } catch (...) {
        }
        std::fprintf(stderr, "[dev-service] error report %s\n",
                     report.value("error_code", std::string("?")).c_str());
        return FakeResponse::json(201, {{"ok", true}});
    });
    s.on("GET", "/updates/appcast-windows.xml",
         FakeResponse::raw(200, emptyAppcast(), "application/xml"));
    // environment() names this service as the website too, so opening the website from the
    // application lands on this page.
    s.on("GET", "/", [](const RecordedRequest& r) {
        return logged(r, FakeResponse::raw(200,
                                           "<!DOCTYPE html><title>QuorVantis</title>"
                                           "<p>QuorVantis development service.</p>\n",
                                           "text/html; charset=utf-8"));
    });
}

FakeResponse DevService::authorize(const RecordedRequest& request) {
    const QUrlQuery query = parsedQuery(request);
    // Until the redirect URI is known to lead back to this machine, failures
    // are shown here and never redirected.
    const std::optional<QUrl> redirect = loopbackRedirectUri(queryValue(query, "redirect_uri"));
    if (!redirect)
        return FakeResponse::raw(400, "redirect_uri must be a loopback http URL with a port\n",
                                 "text/plain; charset=utf-8");
    // Any client identifier will do as long as there is one; it is not compared with kClientId.
    // This failure is also shown here, although the redirect URI is already known to be good.
    if (queryValue(query, "client_id").isEmpty())
        return FakeResponse::raw(400, "client_id is missing\n", "text/plain; charset=utf-8");

    QList<QPair<QString, QString>> answer;
    const QString challenge = queryValue(query, "code_challenge");
    // From here on a failure travels to the application as an "error" parameter of the redirect,
    // in the place where the code would be.
    if (queryValue(query, "response_type") != QLatin1String("code")) {
        answer = {{QStringLiteral("error"), QStringLiteral("unsupported_response_type")}};
    } else if (challenge.isEmpty() ||
               queryValue(query, "code_challenge_method") != QLatin1String("S256")) {
        answer = {{QStringLiteral("error"), QStringLiteral("invalid_request")}};
    } else {
        const QString code = GoogleAuthService::randomUrlSafe(32);
        grants_.insert(code, Grant{challenge, queryValue(query, "redirect_uri")});
        answer = {{QStringLiteral("code"), code}};
    }
    // Tests for presence, not for content, so an empty state goes back as well. It is added to
    // errors and codes alike, which lets the application match either answer to its request.
    if (query.hasQueryItem(QStringLiteral("state")))
        answer.append({QStringLiteral("state"), queryValue(query, "state")});
    return redirectTo(*redirect, answer);
}

FakeResponse DevService::exchange(const RecordedRequest& request) {
    Json body;
    try {
        body = request.json();
    } catch (...) {
        return FakeResponse::message(400, "The body is not JSON.");
    }
    // The object test comes first because value() throws on any other kind of JSON. Empty strings
    // get through here and fail at the checks below.
    if (!body.is_object() || !body.value("code", Json()).is_string() ||
        !body.value("code_verifier", Json()).is_string() ||
        !body.value("redirect_uri", Json()).is_string())
        return FakeResponse::message(422, "code, code_verifier and redirect_uri are required.");
    const QString code = fromStd(body["code"].get<std::string>());
    // A code is good once, whatever the outcome.
    const auto grant = grants_.find(code);
    if (grant == grants_.end())
        return FakeResponse::message(422, "Invalid authorization code");
    // Copied before the erase, which invalidates the iterator. Erasing ahead of the two checks
    // below is what makes a wrong redirect URI or verifier cost the code too: the application must
    // then start over at authorize().
    const Grant granted = *grant;
    grants_.erase(grant);
    if (fromStd(body["redirect_uri"].get<std::string>()) != granted.redirectUri)
        return FakeResponse::message(422, "redirect_uri does not match the authorization request");
    // The application sent only the hash at the start and shows the verifier itself now. Hashing
    // the verifier must give the stored challenge, which ties both requests to the same program.
    if (GoogleAuthService::codeChallengeS256(fromStd(body["code_verifier"].get<std::string>())) !=
        granted.challenge)
        return FakeResponse::message(422, "The code verifier does not match the code challenge");
    // The "dev-" prefix matters beyond its looks: keepTokensIn() takes only lines that begin with
    // it, so a token without it would be lost at a restart.
    const QString token = QStringLiteral("dev-") + GoogleAuthService::randomUrlSafe(40);
    tokens_.insert(token);
    saveTokens();
    return FakeResponse::json({{"token", toStd(token)}, {"user", user_}});
}

// Gives the token itself and not just a yes, because logout() needs to know which one to remove.
// No header, another scheme and an unknown token all give nothing. The scheme is matched with its
// case and one space, seven characters in all, so "Bearer dev-abc" yields "dev-abc".
std::optional<QString> DevService::bearer(const RecordedRequest& request) const {
    const std::optional<QByteArray> header = request.header("Authorization");
    if (!header || !header->startsWith("Bearer "))
        return std::nullopt;
    const QString token = QString::fromUtf8(header->mid(7));
    if (!tokens_.contains(token))
        return std::nullopt;
    return token;
}

FakeResponse DevService::currentUser(const RecordedRequest& request) {
    if (!bearer(request))
        return FakeResponse::message(401, "Unauthenticated.");
    return FakeResponse::json({{"user", user_}});
}

FakeResponse DevService::saveTranscriptionEngine(const RecordedRequest& request) {
    if (!bearer(request))
        return FakeResponse::message(401, "Unauthenticated.");
    // A body that fails to parse leaves this null, which the object test below refuses. Broken
    // JSON therefore gets the same 422 as a missing engine, whereas exchange() answers it with a
    // 400.
    Json body;
    try {
        body = request.json();
    } catch (...) {
    }
    if (!body.is_object() || !body.value("engine", Json()).is_string())
        return FakeResponse::message(422, "The engine must be a text.");
    // Any string is stored; there is no list of known engines to check it against.
    user_["transcription_engine"] = body["engine"];
    return FakeResponse::json({{"user", user_}});
}

FakeResponse DevService::saveDisplaySettings(const RecordedRequest& request) {
    if (!bearer(request))
        return FakeResponse::message(401, "Unauthenticated.");
    Json bundle;
    try {
        bundle = request.json();
    } catch (...) {
    }
    if (!bundle.is_object())
        return FakeResponse::message(422, "The display settings must be an object.");
    // The body is the bundle itself, without a wrapping key, and it replaces the earlier one
    // completely. Keys left out of the request are gone afterwards.
    user_["display_settings"] = bundle;
    return FakeResponse::json({{"user", user_}});
}

// Answers with success even when the token is missing or already unknown, so signing out twice
// does no harm. Only the caller's own token is dropped; other sign-ins go on.
FakeResponse DevService::logout(const RecordedRequest& request) {
    if (const auto token = bearer(request)) {
        tokens_.remove(*token);
        saveTokens();
    }
    return FakeResponse::json({{"message", "Logged out"}});
}

void DevService::forgetTokens() {
    tokens_.clear();
    // Written out at once, or a restart would read the forgotten tokens back. Codes not yet
    // exchanged are left alone and can still give a new token.
    saveTokens();
}

bool DevService::keepTokensIn(const QString& path) {
    tokenFile_ = path;
    QFile file(path);
    // No file yet is the normal first run, not a failure: saveTokens() creates it at the first
    // sign-in.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Adds to the tokens already in memory. The prefix test passes over the empty piece after the
    // last line break, and trimmed() removes a carriage return.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("dev-"))
            tokens_.insert(QString::fromUtf8(line.trimmed()));
    return true;
}

void DevService::saveTokens() const {
    if (tokenFile_.isEmpty())
        return;
    QDir().mkpath(QFileInfo(tokenFile_).absolutePath());
    // The tokens go to a temporary file that takes the place of the old one only at commit(), so
    // an interrupted write leaves the earlier list whole. Failures are only logged: sign-in then
    // goes on from memory.
    QSaveFile file(tokenFile_);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "[dev-service] cannot write %s\n", qPrintable(tokenFile_));
        return;
    }
    // Sessions of a stand-in, yet bearer tokens all the same.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The whole set is written each time, which is how a removed token leaves the file. The order
    // of the lines is that of the hash and means nothing.
    for (const QString& token : tokens_)
        file.write(token.toUtf8() + '\n');
    if (!file.commit())
        std::fprintf(stderr, "[dev-service] cannot write %s\n", qPrintable(tokenFile_));
}

} // namespace qv::test

#include "moc_dev_service.cpp"
