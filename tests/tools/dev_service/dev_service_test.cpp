/*
 * Drives the development service, in-process and in one test as a separate program, with the
 * application's own clients and repositories over loopback. Tests that need an account take the
 * same steps: an authorize request grants a code in its redirect, the code and its verifier are
 * exchanged for a token, and the token is set on the ApiClient that the repositories share. The
 * fixture points the process-wide settings at its service and puts the old ones back afterwards.
 * Results are read through the endpoints or directly from the DevService object, and expected
 * refusals arrive as ApiException.
 */
#include "support/dev_service.h"

#include "core/services/realtime/realtime_config.h"
#include "core/services/realtime/reverb_client.h"
#include "features/admin/admin_events_repository.h"
#include "features/admin/admin_repository.h"
#include "features/bibles/bible_verses_repository.h"
#include "features/bibles/bible_versions_repository.h"
#include "features/studio/data/studio_repository.h"
#include "features/speech_reading/sermon_command_classifier.h"
#include "features/verses/data/passage_repository.h"
#include "features/verses/data/strongs_repository.h"
#include "support/dev_admin_data.h"
#include "support/dev_session_log.h"
#include "support/fake_realtime_server.h"
#include "support/fake_service.h"
#include "support/fake_stt_server.h"

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/api/api_exception.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/browser_launcher.h"
#include "core/services/auth/google_auth_service.h"
#include "core/services/auth/google_sign_in_facility.h"
#include "core/services/error/app_error_handler.h"
#include "core/settings/app_settings.h"
#include "platform/state/providers.h"
#include "support/memory_token_store.h"
#include "support/redirect_following_launcher.h"
#include "support/test_util.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebSocket>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// What remains of a reply after it is deleted. Location is empty when the header is absent, and
// the status is 0 when no HTTP answer came.
struct Answer {
    int status = 0;
    QByteArray location;
    QByteArray body;
};

// One GET as a browser sends it, redirects followed or not.
Answer fetch(const QUrl& url, bool followRedirects) {
    // A new manager for each call, so no connection, cookie or cached state carries over from an
    // earlier one.
    QNetworkAccessManager network;
    // Keeps a proxy configured on the machine from getting between the test and the loopback
    // service.
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    // The manual policy leaves the 302 itself as the answer, so its Location can be read; the
    // other follows it to the final page.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                         : QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    EXPECT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                  reply->rawHeader("Location"), reply->readAll()};
    delete reply;
    return answer;
}

// Builds a well-formed authorize request. The challenge is fixed to that of verifier-1, so a code
// granted through it can only be exchanged with this verifier.
QUrl authorizeUrl(const DevService& dev, const QString& redirectUri,
                  const QString& state = QStringLiteral("st-8_Z")) {
    QUrl url(dev.authorizationEndpoint());
    QUrlQuery query;
    query.addQueryItem("response_type", "code");
    query.addQueryItem("client_id", DevService::kClientId);
    // Encoded beforehand because QUrlQuery takes its values as already encoded. The # of a
    // redirect URI with a fragment then reaches the service inside the parameter instead of
    // cutting the query short.
    query.addQueryItem("redirect_uri", QUrl::toPercentEncoding(redirectUri));
    query.addQueryItem("code_challenge", GoogleAuthService::codeChallengeS256("verifier-1"));
    query.addQueryItem("code_challenge_method", "S256");
    query.addQueryItem("state", state);
    url.setQuery(query);
    return url;
}

class DevServiceTest : public ::testing::Test {
protected:
    // dev is declared before saved_ and so is already constructed here, which makes its addresses
    // available. The settings are process-wide: saved_ keeps the values found, so that only the
    // three fields set below differ during a test.
    DevServiceTest() : saved_(appSettings()) {
        AppSettings settings = saved_;
        settings.apiBaseUrl = dev.baseUrl();
        settings.googleClientId = QString::fromLatin1(DevService::kClientId);
        settings.googleAuthorizationEndpoint = dev.authorizationEndpoint();
        setAppSettings(settings);
        AppErrorHandler::resetForTests();
    }
    ~DevServiceTest() override {
        AppErrorHandler::resetForTests();
        setAppSettings(saved_);
    }

    // A code granted for the redirect URI (the challenge of "verifier-1").
    QString grantedCode(const QString& redirectUri) {
        // Redirects are not followed, so nothing has to listen at the redirect URI; the code is
        // taken straight from the Location header.
        const Answer a = fetch(authorizeUrl(dev, redirectUri), false);
        EXPECT_EQ(a.status, 302);
        return QUrlQuery(QUrl::fromEncoded(a.location))
            .queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    }

    // A client signed in as the seeded account through the sign-in step.
    std::shared_ptr<ApiClient> signedInApi() {
        // Only a value that must be the same in both steps; no server is started on this port.
        const QString redirect = QStringLiteral("http://127.0.0.1:51239");
        auto api = std::make_shared<ApiClient>(dev.baseUrl());
        const Json body{{"code", toStd(grantedCode(redirect))},
                        {"code_verifier", "verifier-1"},
                        {"redirect_uri", toStd(redirect)}};
        const Json answer =
            test::run(api->post(QStringLiteral("/api/v1/auth/google-desktop"), body));
        api->setToken(fromStd(answer["token"].get<std::string>()));
        return api;
    }

    DevService dev{0, 0};

private:
    AppSettings saved_;
};

TEST_F(DevServiceTest, TheAuthorizeStepRedirectsOnlyToALoopbackUriWithTheSameState) {
    ASSERT_TRUE(dev.isListening());
    struct Case {
        const char* redirectUri;
        bool redirected;
    };
    const Case cases[] = {
        {"http://127.0.0.1:51234", true},
        {"http://localhost:8080/callback", true},
        {"http://[::1]:9000", true},
        {"https://127.0.0.1:51234", false},
        {"http://127.0.0.1", false},
        {"http://evil.example:80", false},
        {"http://127.0.0.1.evil.example:51234", false},
        {"http://me@127.0.0.1:51234", false},
        {"http://127.0.0.1:51234/#frag", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.redirectUri);
        // Slash, plus, space and percent sign all need care in a query string, so the state comes
        // back unchanged only if it is encoded and decoded consistently both ways.
        const QString state = QStringLiteral("s/t+ a%1");
        const Answer a = fetch(authorizeUrl(dev, QString::fromLatin1(c.redirectUri), state), false);
        if (!c.redirected) {
            // A refused URI must not be redirected to even to report the error, so the answer is a
            // plain 400 without a Location.
            EXPECT_EQ(a.status, 400);
            EXPECT_TRUE(a.location.isEmpty());
            continue;
        }
        EXPECT_EQ(a.status, 302);
        // Strict parsing turns a badly encoded Location into an invalid URL, which then fails the
        // comparison.
        const QUrl location = QUrl::fromEncoded(a.location, QUrl::StrictMode);
        const QUrl expected(QString::fromLatin1(c.redirectUri));
        EXPECT_EQ(location.adjusted(QUrl::RemoveQuery), expected);
        const QUrlQuery query(location);
        EXPECT_EQ(query.queryItemValue("state", QUrl::FullyDecoded), state);
        EXPECT_EQ(query.queryItemValue("code", QUrl::FullyDecoded).size(), 32);
        EXPECT_FALSE(query.hasQueryItem("error"));
    }
}

TEST_F(DevServiceTest, ARequestWithoutPkceIsRedirectedWithAnError) {
    QUrl url = authorizeUrl(dev, QStringLiteral("http://127.0.0.1:51234"));
    QUrlQuery query(url);
    // addQueryItem appends and does not replace, so the S256 entry has to be removed first or both
    // would be sent. The challenge itself stays in the request.
    query.removeQueryItem("code_challenge_method");
    query.addQueryItem("code_challenge_method", "plain");
    url.setQuery(query);
    const Answer a = fetch(url, false);
    // The redirect URI is acceptable here, so unlike in the test above the error travels back
    // through the redirect, with the state and without a code.
    EXPECT_EQ(a.status, 302);
    const QUrlQuery back(QUrl::fromEncoded(a.location));
    EXPECT_EQ(back.queryItemValue("error"), QStringLiteral("invalid_request"));
    EXPECT_FALSE(back.hasQueryItem("code"));
    EXPECT_EQ(back.queryItemValue("state"), QStringLiteral("st-8_Z"));
}

TEST_F(DevServiceTest, ACodeIsExchangedOnceForItsRedirectUriAndVerifierOnly) {
    const QString redirect = QStringLiteral("http://127.0.0.1:51234");
    ApiClient api(dev.baseUrl());
    auto exchange = [&](const QString& code, const QString& verifier, const QString& uri) {
        const Json body{{"code", toStd(code)},
                        {"code_verifier", toStd(verifier)},
                        {"redirect_uri", toStd(uri)}};
        return test::run(api.post(QStringLiteral("/api/v1/auth/google-desktop"), body));
    };
    struct Case {
        const char* name;
        const char* verifier;
        const char* redirectUri;
        const char* refusal;
    };
    const Case refused[] = {
        {"wrong verifier", "verifier-2", "http://127.0.0.1:51234", "code verifier"},
        {"other redirect URI", "verifier-1", "http://127.0.0.1:51235", "redirect_uri"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh code, because the attempt below uses it up even though it is
        // refused.
        const QString code = grantedCode(redirect);
        try {
            exchange(code, c.verifier, c.redirectUri);
            ADD_FAILURE() << "accepted";
        } catch (const ApiException& e) {
            EXPECT_EQ(e.statusCode(), 422);
            EXPECT_TRUE(e.message().contains(QLatin1String(c.refusal)))
                << e.message().toStdString();
        }
        // A refused attempt spends the code too.
        EXPECT_THROW(exchange(code, "verifier-1", redirect), ApiException);
    }

    const QString code = grantedCode(redirect);
    const Json answer = exchange(code, "verifier-1", redirect);
    EXPECT_EQ(answer["user"]["is_admin"], true);
    ASSERT_TRUE(answer["token"].is_string());
    try {
        exchange(code, "verifier-1", redirect);
        ADD_FAILURE() << "a code was accepted twice";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode(), 422);
    }
    EXPECT_THROW(exchange("never-granted", "verifier-1", redirect), ApiException);
}

// The staff console against the development service: its accounts change,
// its event endpoints parse, and new events come on the admin channel.
TEST_F(DevServiceTest, TheStaffEndpointsAnswerTheSignedInStaffAccountAndEventsStream) {
    const QString redirect = QStringLiteral("http://127.0.0.1:51234");
    auto api = std::make_shared<ApiClient>(dev.baseUrl());
    admin::AdminRepository people(api);
    EXPECT_THROW(test::run(people.listUsers()), ApiException) << "signed out";

    const Json body{{"code", toStd(grantedCode(redirect))},
                    {"code_verifier", "verifier-1"},
                    {"redirect_uri", toStd(redirect)}};
    const Json answer = test::run(api->post(QStringLiteral("/api/v1/auth/google-desktop"), body));
    // people holds the same ApiClient, so setting the token here also signs in the repository made
    // above; no new one is needed.
    api->setToken(fromStd(answer["token"].get<std::string>()));

    const QList<admin::AdminUser> users = test::run(people.listUsers());
    ASSERT_GE(users.size(), 5);
    EXPECT_EQ(users[0].email, "dev@quorvantis.localhost");
    const admin::AdminUser blocked = test::run(people.updateUser(users[1].id, std::nullopt, true));
    EXPECT_TRUE(blocked.isBlocked);
    // The list is fetched anew, so this reads what the service stored and not just what it
    // answered to the update.
    EXPECT_TRUE(test::run(people.listUsers())[1].isBlocked) << "the change is kept";
    EXPECT_FALSE(test::run(people.getSystem()).geminiModel.isEmpty());

    admin::AdminEventsRepository events(api);
    const QList<admin::AdminEvent> recent = test::run(events.list());
    EXPECT_EQ(recent.size(), 120);
    EXPECT_GT(recent.first().id, recent.last().id) << "newest first";
    EXPECT_FALSE(test::run(events.stats(std::nullopt)).isEmpty());
    const admin::AdminEventTimeseries series =
        test::run(events.timeseries(QStringLiteral("6h"), users[1].id));
    EXPECT_EQ(series.range, "6h");
    EXPECT_FALSE(series.series.isEmpty());
    EXPECT_GT(test::run(events.detectLatency(QStringLiteral("1h"))).kpis.total, 0);

    // A subscriber on the admin channel hears what the stream publishes.
    const QString channel = QString::fromLatin1(DevAdminData::kChannel);
    // The client gets the signature of the private channel through this callback, which needs the
    // socket id. The lambda copies the shared pointer, so the ApiClient stays alive as long as the
    // callback.
    ReverbClient client(
        QStringLiteral("127.0.0.1"), dev.realtimePort(), QStringLiteral("http"),
        dev.realtime().appKey(),
        [api](QString socketId, QString name) {
            return authorizeChannel(*api, std::move(socketId), std::move(name));
        },
        [](const QString&) {});
    QList<Json> heard;
    // Declared after heard, so it is destroyed first, while the list that the listener appends to
    // still exists.
    QObject context;
    client.subscribe(channel)->listen(&context,
                                      [&](const RealtimeEvent& e) { heard.append(e.data); });
    // Events published before the subscription is in place would reach nobody, so the stream
    // starts only after the server counts the subscriber.
    ASSERT_TRUE(dev.realtime().waitForSubscriber(channel));
    dev.admin().startEventStream(20);
    ASSERT_TRUE(waitUntil([&] { return heard.size() >= 3; }));
    const admin::AdminEvent first = admin::AdminEvent::fromJson(heard[0]["event"]);
    EXPECT_GT(first.id, recent.first().id);
    // The stream keeps running, so newer events may already stand before the first one heard;
    // hence at least and not equal.
    EXPECT_EQ(test::run(events.list()).first().id >= first.id, true);
}

// Strong's mode and the passage search against the development service: the
// tags of a sample verse, the entries they name, and phrase look-ups.
TEST_F(DevServiceTest, StrongsTagsEntriesAndPassageSearchAnswerSamples) {
    const QString redirect = QStringLiteral("http://127.0.0.1:51235");
    auto api = std::make_shared<ApiClient>(dev.baseUrl());
    verses::StrongsRepository strongs(api);
    EXPECT_THROW(test::run(strongs.fetchChapterTags("John", 3)), ApiException) << "signed out";
    const Json body{{"code", toStd(grantedCode(redirect))},
                    {"code_verifier", "verifier-1"},
                    {"redirect_uri", toStd(redirect)}};
    const Json answer = test::run(api->post(QStringLiteral("/api/v1/auth/google-desktop"), body));
    api->setToken(fromStd(answer["token"].get<std::string>()));

    struct Tagged {
        const char* book;
        int chapter;
        int verse;
    };
    for (const auto& [book, chapter, verse] :
         {Tagged{"John", 3, 16}, Tagged{"Genesis", 1, 1}, Tagged{"Psalms", 23, 1}}) {
        SCOPED_TRACE(book);
        const verses::ChapterTags tags = test::run(strongs.fetchChapterTags(book, chapter));
        // Checked with ASSERT because at() would throw on a verse that has no tags.
        ASSERT_TRUE(tags.count(verse));
        ASSERT_GE(tags.at(verse).size(), 3);
        for (const verses::VerseWordTag& tag : tags.at(verse)) {
            // The loop relies on the tags of the sample verses having a Strong's number, and each
            // number has to lead to an entry with a definition.
            const auto entry = test::run(strongs.fetchEntry(*tag.strongsId));
            ASSERT_TRUE(entry) << tag.strongsId->toStdString();
            EXPECT_FALSE(entry->definition.isEmpty());
        }
    }
    EXPECT_TRUE(test::run(strongs.fetchChapterTags("Mark", 1)).empty());
    EXPECT_FALSE(test::run(strongs.fetchEntry("G99999")));

    verses::PassageRepository passages(api);
    const verses::PassageMatches loved = test::run(passages.lookupFts("so loved"));
    ASSERT_EQ(loved.size(), 1);
    EXPECT_EQ(loved[0].displayRef(), "John 3:16");
    const verses::PassageMatches god = test::run(passages.lookup("God"));
    EXPECT_GE(god.size(), 3);
    EXPECT_TRUE(test::run(passages.lookupFts("no such words here")).isEmpty());
}

// A second version besides the device's King James text: listed by the
// service, its chapters served by their version id, and the name a preacher
// says for it ("the World English Bible") names its abbreviation.
TEST_F(DevServiceTest, ASecondBibleVersionIsListedAndServedAndItsSpokenNameSwitchesToIt) {
    auto api = signedInApi();
    bibles::BibleVersionsRepository list(api);
    const std::vector<bibles::BibleVersion> versions = test::run(list.fetchCloudVersions());
    ASSERT_EQ(versions.size(), 1u);
    const bibles::BibleVersion& web = versions[0];
    EXPECT_EQ(web.abbreviation, "WEB");
    EXPECT_EQ(web.name, "World English Bible");
    EXPECT_EQ(web.source, bibles::BibleVersionSource::cloud);
    ASSERT_TRUE(web.id);

    // web is a cloud version, so its chapters come from the service and not from the local Bibles
    // passed in here.
    bibles::BibleVersesRepository verses(api, bibles::LocalBiblesRepository());
    const bibles::ChapterVerses john3 = test::run(verses.fetchChapter("John", 3, web));
    // The service holds only a part of this chapter, 21 of its 36 verses. The result is keyed by
    // verse number, so at(16) is verse 16 itself.
    ASSERT_EQ(john3.size(), 21u);
    EXPECT_EQ(john3.at(16), "For God so loved the world, that he gave his one and only Son, that "
                            "whoever believes in him should not perish, but have eternal life.");
    EXPECT_EQ(test::run(verses.fetchChapter("Psalms", 23, web)).size(), 6u);
    EXPECT_EQ(test::run(verses.fetchChapter("Romans", 8, web)).count(28), 1u);
    EXPECT_TRUE(test::run(verses.fetchChapter("1 Corinthians", 13, web)).empty())
        << "a chapter it does not hold";
    // The empty chapter must be the service's answer: the recorded requests show that it was
    // asked, with the space in the book name sent as a plus.
    const auto asked = dev.service().requests("GET", "/api/v1/verses");
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked.last().target.contains("book=1+Corinthians")) << asked.last().target.data();

    const speech_reading::SermonCommandClassifier classifier;
    const auto command = classifier.classify(
        speech_reading::SermonCommandClassifier::normalize("Switch to the World English Bible."),
        QList<bibles::BibleVersion>(versions.begin(), versions.end()));
    ASSERT_TRUE(command);
    ASSERT_TRUE(std::holds_alternative<speech_reading::TranslationCommand>(*command));
    EXPECT_EQ(std::get<speech_reading::TranslationCommand>(*command).abbreviation, web.abbreviation);

    // A client without a token, separate from the signed-in one, so the 401 is due to the missing
    // sign-in alone.
    ApiClient signedOut(dev.baseUrl());
    try {
        test::run(signedOut.getList(QStringLiteral("/api/v1/bible-versions")));
        ADD_FAILURE() << "listed to nobody";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode(), 401);
    }
}

// The sessions the program opens are recorded with the transcript lines it
// saves; the studio lists those with a saved transcript, newest first, before
// its samples.
// One running session per account, as on the service: a start while one
// runs is refused with the running session's device and start time; a
// take-over ends it; once it has ended a start goes through.
TEST_F(DevServiceTest, OneSessionRunsAtATimeAndATakeOverEndsTheOneRunning) {
    auto api = signedInApi();
    const QString path = QStringLiteral("/api/v1/sessions");
    const Json first = test::run(api->post(path, Json{{"device_label", "Pulpit"}}));
    const QString firstId = fromStd(first["session"]["id"].get<std::string>());
    try {
        test::run(api->post(path, Json{{"device_label", "Laptop"}}));
        ADD_FAILURE() << "a second start went through";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode(), 409);
        EXPECT_EQ(e.body()["conflicting_session"]["device_label"], "Pulpit");
        EXPECT_EQ(e.body()["conflicting_session"]["started_at"], first["session"]["started_at"]);
    }
    const Json taken =
        test::run(api->post(path, Json{{"device_label", "Laptop"}, {"force_takeover", true}}));
    ASSERT_EQ(dev.sessions().sessions().size(), 2u);
    // The log keeps the sessions in the order they were started: index 0 is Pulpit, now ended, and
    // index 1 is Laptop.
    EXPECT_TRUE(dev.sessions().sessions()[0].endedAt) << "taken over";
    EXPECT_FALSE(dev.sessions().sessions()[1].endedAt);
    test::run(api->post(path + "/" + fromStd(taken["session"]["id"].get<std::string>()) + "/end",
                        Json{{"reason", "manual"}}));
    // No take-over is asked for this time; the start goes through because the session before it
    // has been ended.
    const Json next = test::run(api->post(path, Json{{"device_label", "Pulpit"}}));
    EXPECT_NE(fromStd(next["session"]["id"].get<std::string>()), firstId);
}

TEST_F(DevServiceTest, TheStudioListsTheRecordedSessionsWithASavedTranscriptFirst) {
    auto api = signedInApi();
    // One session runs at a time: each next one takes over the one before.
    const auto open = [&](bool takeOver) {
        const Json answer =
            test::run(api->post(QStringLiteral("/api/v1/sessions"),
                                Json{{"device_label", "Pulpit"}, {"force_takeover", takeOver}}));
        return fromStd(answer["session"]["id"].get<std::string>());
    };
    // Lines are two seconds apart and 1.5 seconds long: index 1 runs from 2.0 to 3.5. The index
    // serves as both client_idx and sequence_order, so a line sent twice is the same in both.
    const auto chunk = [](int index, const char* text) {
        return Json{{"client_idx", index},       {"content", text},
                    {"start_time", index * 2.0}, {"end_time", index * 2.0 + 1.5},
                    {"sequence_order", index},   {"detections", Json::array()}};
    };
    const QString batch = QStringLiteral("/api/v1/sessions/%1/transcript-batch");
    const QString first = open(false);
    test::run(api->post(batch.arg(first),
                        Json{{"chunks", Json::array({chunk(0, "Good morning church."),
                                                     chunk(1, "Turn to John 3:16.")})}}));
    // A batch sent again after a failed answer keeps each line once.
    test::run(api->post(batch.arg(first),
                        Json{{"chunks", Json::array({chunk(1, "Turn to John 3:16.")})}}));
    test::run(api->post(QStringLiteral("/api/v1/sessions/%1/end").arg(first),
                        Json{{"reason", "manual"}}));
    // The first session has ended, so this needs no take-over. No transcript is ever sent for it,
    // which keeps it out of the studio's list below.
    const QString unsaved = open(false);
    const QString second = open(true);
    EXPECT_EQ(QSet<QString>({first, unsaved, second}).size(), 3);
    test::run(
        api->post(batch.arg(second), Json{{"chunks", Json::array({chunk(0, "Let us pray.")})}}));

    ASSERT_EQ(dev.sessions().sessions().size(), 3u);
    // Three chunks were sent for the first session, but the repeated one is kept once.
    EXPECT_EQ(dev.sessions().sessions()[0].lines.size(), 2u);
    EXPECT_TRUE(dev.sessions().sessions()[0].endedAt.has_value());
    EXPECT_FALSE(dev.sessions().sessions()[2].endedAt.has_value());

    studio::StudioRepository studio(api);
    const auto listed = test::run(studio.listTranscripts());
    // Three sessions were recorded, but the one without transcript lines is left out.
    ASSERT_EQ(listed.size(), 5) << "two recorded, three samples";
    EXPECT_EQ(listed[0].id, second) << "newest first";
    EXPECT_EQ(listed[1].id, first);
    EXPECT_TRUE(listed[0].startedAt.has_value());
    EXPECT_FALSE(listed[0].endedAt.has_value()) << "still running";
    EXPECT_TRUE(listed[1].endedAt.has_value());
    EXPECT_GE(listed[1].durationSeconds, 0);
    EXPECT_EQ(listed[2].id, "7f3c9a21-5b1e-4c2a-9d1f-2a6b8e4c1d01") << "then the samples";

    // A session opened before a restart of the service goes on being recorded.
    test::run(api->post(batch.arg("dev-session-from-before"),
                        Json{{"chunks", Json::array({chunk(7, "Amen.")})}}));
    // The unknown id is accepted and becomes a session of its own, listed first as the newest.
    EXPECT_EQ(test::run(studio.listTranscripts())[0].id, "dev-session-from-before");
}

// The standalone service as a developer runs it: its speech stand-in keeps
// the port it is given across a restart, so a program started against it goes
// on transcribing, and the sign-in sessions outlive the restart in the token
// file (the owner's alone) unless told to stay in memory.
TEST_F(DevServiceTest, TheStandaloneServiceKeepsItsSpeechPortAndSessionsAcrossARestart) {
    QTemporaryDir dir;
    // The state directory does not exist yet; the service has to create it along with the file.
    const QString tokens = dir.filePath(QStringLiteral("state/tokens"));
    // A free port, taken and let go.
    quint16 speechPort = 0;
    {
        // The probe is closed at the end of this block, which frees the port before the service
        // binds it.
        FakeSttServer probe(0);
        speechPort = probe.port();
    }
    const auto start = [&](QProcess& service, const QString& envFile, QStringList extra) {
        service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        service.start(QStringLiteral(QV_DEV_SERVICE),
                      QStringList{"--port", "0", "--realtime-port", "0", "--speech-port",
                                  QString::number(speechPort), "--env-file", envFile} +
                          extra);
        // A non-empty environment file is the sign that the service is up and has chosen its
        // ports. Each run gets a file name of its own, since a file left by an earlier run would
        // end the wait at once with old addresses.
        EXPECT_TRUE(waitUntil([&] { return QFileInfo(envFile).size() > 0; }, 20000));
        QFile file(envFile);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QHash<QString, QString> env;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const auto at = line.indexOf('=');
            // Reads lines of the form export A='b': the name starts at 7 and ends at the equals
            // sign, here 8, and the value starts two further on at 10, past the opening quote,
            // with the closing one cut off. Other lines are skipped.
            if (line.startsWith("export ") && at > 0)
                env.insert(QString::fromUtf8(line.mid(7, at - 7)),
                           QString::fromUtf8(line.mid(at + 2).chopped(1)));
        }
        return env;
    };
    const auto stop = [](QProcess& service) {
        // The exit is waited for because the next run needs the same speech port.
        service.terminate();
        EXPECT_TRUE(service.waitForFinished(10000));
    };

    QProcess firstRun;
    const auto firstEnv = start(firstRun, dir.filePath("first.env"), {"--token-file", tokens});
    const QString sttUrl = firstEnv.value("QUORVANTIS_STT_URL");
    EXPECT_EQ(sttUrl, QStringLiteral("ws://127.0.0.1:%1").arg(speechPort));
    ApiClient api(firstEnv.value("QUORVANTIS_API_BASE_URL"));
    // The authorize step and the exchange, as the program makes them.
    const QString redirect = QStringLiteral("http://127.0.0.1:51240");
    // authorizeUrl needs a DevService object, and this service runs in another process, so the
    // request is built from the endpoint it announced.
    QUrl authorize(firstEnv.value("QUORVANTIS_GOOGLE_AUTH_ENDPOINT"));
    QUrlQuery query;
    query.addQueryItem("response_type", "code");
    query.addQueryItem("client_id", DevService::kClientId);
    query.addQueryItem("redirect_uri", QUrl::toPercentEncoding(redirect));
    query.addQueryItem("code_challenge", GoogleAuthService::codeChallengeS256("verifier-1"));
    query.addQueryItem("code_challenge_method", "S256");
    authorize.setQuery(query);
    const Answer granted = fetch(authorize, false);
    const QString code = QUrlQuery(QUrl::fromEncoded(granted.location))
                             .queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    const Json answer = test::run(api.post(QStringLiteral("/api/v1/auth/google-desktop"),
                                           Json{{"code", toStd(code)},
                                                {"code_verifier", "verifier-1"},
                                                {"redirect_uri", toStd(redirect)}}));
    api.setToken(fromStd(answer["token"].get<std::string>()));
    EXPECT_EQ(test::run(api.get(QStringLiteral("/api/v1/user")))["user"]["id"], 1);
    // Masking with the group and other bits must leave nothing, whatever the owner's bits are.
    EXPECT_EQ(QFileInfo(tokens).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFileDevice::Permissions())
        << "the owner's alone";
    stop(firstRun);

    QProcess secondRun;
    const auto secondEnv = start(secondRun, dir.filePath("second.env"), {"--token-file", tokens});
    EXPECT_EQ(secondEnv.value("QUORVANTIS_STT_URL"), sttUrl) << "the same speech port";
    // The API port may differ in this run, so a new client takes the new address; only the token
    // is carried over.
    ApiClient again(secondEnv.value("QUORVANTIS_API_BASE_URL"));
    again.setToken(api.token());
    EXPECT_EQ(test::run(again.get(QStringLiteral("/api/v1/user")))["user"]["id"], 1)
        << "the session outlived the restart";
    stop(secondRun);

    QProcess inMemory;
    // This run is not pointed at the token file, so it knows nothing of the token issued by the
    // first.
    const auto thirdEnv = start(inMemory, dir.filePath("third.env"), {"--token-file", ""});
    ApiClient forgotten(thirdEnv.value("QUORVANTIS_API_BASE_URL"));
    forgotten.setToken(api.token());
    try {
        test::run(forgotten.get(QStringLiteral("/api/v1/user")));
        ADD_FAILURE() << "a session of another run was accepted";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode(), 401);
    }
    stop(inMemory);
}

// The application's own sign-in against the development service: the real
// notifier, Google flow, loopback server and API client; only the browser is
// a stand-in that follows the redirect as a real one does.
TEST_F(DevServiceTest, TheApplicationSignsInAsTheSeededStaffAccountAndOut) {
    auto api = std::make_shared<ApiClient>(dev.baseUrl());
    auto store = std::make_shared<MemoryTokenStore>();
    auto browser = std::make_shared<RedirectFollowingLauncher>();
    browser->mode = RedirectFollowingLauncher::Mode::Browse;
    auto google = std::make_shared<GoogleAuthService>(
        std::make_shared<DesktopGoogleSignInFacility>(), browser,
        QString::fromLatin1(DevService::kClientId), dev.baseUrl(), dev.authorizationEndpoint());
    state::Provider<std::shared_ptr<ApiClient>> apiOverride{"devApi",
                                                            [&](state::Ref&) { return api; }};
    state::Provider<std::shared_ptr<AuthService>> storeOverride{
        "devStore", [&](state::Ref&) { return std::make_shared<AuthService>(store); }};
    state::Provider<std::shared_ptr<GoogleAuthService>> googleOverride{
        "devGoogle", [&](state::Ref&) { return google; }};
    state::Container container;
    // The overrides go in before anything is read, so that the notifier is built on the test's
    // client, token store and sign-in service from the start.
    container.overrideWith(apiClientProvider, apiOverride);
    container.overrideWith(authServiceProvider, storeOverride);
    container.overrideWith(googleAuthServiceProvider, googleOverride);

    // The first read creates the notifier, which initialises asynchronously; signing in waits
    // until it reports that it is done.
    container.read(authNotifierProvider);
    ASSERT_TRUE(waitUntil([&] { return container.read(authNotifierProvider).initialized; }));
    test::run(container.notifier(authNotifierProvider).signInWithGoogle());

    const AuthState& signedIn = container.read(authNotifierProvider);
    ASSERT_EQ(signedIn.status, AuthStatus::authenticated)
        << signedIn.errorMessage.value_or("").toStdString();
    EXPECT_TRUE(signedIn.user->isAdmin);
    EXPECT_EQ(signedIn.user->email, QStringLiteral("dev@quorvantis.localhost"));
    ASSERT_EQ(browser->opened.size(), 1);
    EXPECT_TRUE(browser->opened[0].toString().startsWith(dev.authorizationEndpoint() + "?"));
    // The sign-in can complete before the browser has its page, so the page is waited for
    // separately.
    ASSERT_TRUE(waitUntil([&] { return browser->answered; }));
    EXPECT_EQ(browser->answerStatus, 200);
    EXPECT_EQ(browser->answerUrl.host(), QStringLiteral("127.0.0.1"));
    // The final page comes from the application's own loopback server: the host is the same as the
    // service's, but the port is not.
    EXPECT_NE(browser->answerUrl.port(), int(dev.port()));
    EXPECT_TRUE(browser->answerBody.contains("Sign-in complete"));
    ASSERT_TRUE(store->value.has_value());

    // The stored token is the session: the user is fetched with it, and
    // signing out ends it on the service.
    const Json user = test::run(api->get(QStringLiteral("/api/v1/user")));
    EXPECT_EQ(user["user"]["id"], 1);
    // Copied now, while the store still holds it, to be tried again after the sign-out.
    const QString token = *store->value;
    test::run(container.notifier(authNotifierProvider).signOut());
    EXPECT_EQ(container.read(authNotifierProvider).status, AuthStatus::unauthenticated);
    // The old token is put back on the client, so the 401 shows that the service ended it and not
    // merely that none was sent.
    api->setToken(token);
    try {
        test::run(api->get(QStringLiteral("/api/v1/user")));
        ADD_FAILURE() << "the token outlived the sign-out";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode(), 401);
    }
}

// A chosen script, spoken commands included, is said as its times say: its
// words arrive one by one as the audio comes in, each line in full at its time.
TEST_F(DevServiceTest, TheSpeechStandInSaysAChosenScriptAtItsTimes) {
    QString why;
    const auto parsed = FakeSttServer::parseTimedScript(
        "# opening\n\n1 turn to John three sixteen\n1:02.5   next verse \n", &why);
    ASSERT_TRUE(parsed) << why.toStdString();
    // 1:02.5 is one minute and 2.5 seconds, so 62.5; the comment and the blank line are dropped
    // and the spaces around the text trimmed.
    EXPECT_EQ(*parsed, (QList<FakeSttServer::TimedLine>{{1.0, "turn to John three sixteen"},
                                                        {62.5, "next verse"}}));
    // In turn: no time, times that go backwards, 75 seconds after a minute mark, and a script with
    // no spoken lines.
    for (const char* faulty : {"turn to John", "5 first\n3 second", "1:75 late", "# only\n"})
        EXPECT_FALSE(FakeSttServer::parseTimedScript(QString::fromLatin1(faulty))) << faulty;

    dev.speech().setTimedScript({{1.0, "turn to John three sixteen"}, {3.0, "next verse"}});
    QWebSocket socket;
    QStringList heard;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& text) {
        const Json frame = parseJson(text.toUtf8());
        heard << QString::fromLatin1(frame["is_final"].get<bool>() ? "final: " : "interim: ") +
                     fromStd(frame["channel"]["alternatives"][0]["transcript"].get<std::string>());
    });
    socket.open(QUrl(dev.speech().url() + QStringLiteral("/v1/listen")));
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    // 16 kHz mono 16-bit: 3200 bytes are a tenth of a second.
    const auto say = [&](int tenths, int frames) {
        socket.sendBinaryMessage(QByteArray(3200 * tenths, '\0'));
        // The count has to match exactly, so a surplus frame fails as well as a missing one.
        EXPECT_TRUE(waitUntil([&] { return heard.size() == frames; }))
            << heard.join(" | ").toStdString();
    };
    // At 0.6 s three of the five words due by 1.0 s are out, and at 1.0 s the whole line. At 2.0
    // s, halfway from 1.0 to 3.0, one of the next two words is out, and at 3.0 s both.
    say(6, 1);
    say(4, 2);
    say(10, 3);
    say(10, 4);
    EXPECT_EQ(heard, QStringList({"interim: turn to John", "final: turn to John three sixteen",
                                  "interim: next", "final: next verse"}));
    // More audio, then the end of the stream: the server reads them in order.
    socket.sendBinaryMessage(QByteArray(32000, '\0'));
    // The second of audio sent just before takes the script to 4.0 s, past its last line. As the
    // messages are read in order, the close shows that this audio was handled without another
    // frame.
    socket.sendTextMessage(QStringLiteral("{\"type\":\"CloseStream\"}"));
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(heard.size(), 4) << "said once";
}

} // namespace
} // namespace qv::test
