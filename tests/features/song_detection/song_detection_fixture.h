/*
 * Scripted scores and service answers go in, and detection runs through the real controller. A
 * test prepares them with score() and answer(), feeds text with hear(), which returns once the
 * chunk is processed, and then looks at state() or at the calls recorded by the service and the
 * library. Time moves when a test calls advance(). The application settings and the error handler
 * are shared by the whole process, so the constructor sets them up and the destructor puts them
 * back.
 */
#pragma once

// Song detection in a container of its own: a library that answers with
// scripted scores, the service fake on loopback answering
// "/api/v1/detect-song-gemini", the fake clock and the detection mode.

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/error/app_error_handler.h"
#include "core/settings/app_settings.h"
#include "core/ui/theme_host.h"
#include "features/presenter/bottom_tabs.h"
#include "features/song_detection/song_detection_library.h"
#include "features/song_detection/songs_detection_controller.h"
#include "platform/state/providers.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QHash>
#include <gtest/gtest.h>

namespace qv::song_detection::test {

using qv::test::FakeResponse;
using qv::test::FakeService;
using qv::test::RecordedRequest;

// Answers lyric queries from a table: text -> (song id, score) best first.
class ScriptedLibrary : public SongDetectionLibrary {
public:
    QCoro::Task<std::vector<songs::LyricMatch>> lyricMatchesWithScore(QString text,
                                                                      int limit) override {
        // Logged before the lookup, so text with no entry in the table is recorded too; it then
        // yields an empty result.
        queries << text;
        std::vector<songs::LyricMatch> out;
        for (const auto& [id, score] : scores.value(text)) {
            // Checked before a match is built: a limit of 2 on three entries returns the first
            // two, and a limit of 0 returns none.
            if (int(out.size()) == limit)
                break;
            songs::LyricMatch m;
            m.score = score;
            // The query itself serves as the matched line, and the title is made from the id, so
            // id 4 becomes "Song 4". Tests rely on both texts.
            m.matchedLine = text;
            m.song.id = id;
            m.song.title = QStringLiteral("Song %1").arg(id);
            out.push_back(m);
        }
        co_return out;
    }
    QCoro::Task<qint64> count() override {
        ++counts;
        co_return songCount;
    }

    // Entries are returned in the order given here and are not sorted, so whoever fills the table
    // must put the best first.
    QHash<QString, QList<std::pair<qint64, double>>> scores;
    qint64 songCount = 5;
    QStringList queries;
    int counts = 0;
};

class ScriptedMode : public presenter::DetectionModeNotifier {
public:
    presenter::DetectionMode build(state::Ref&) override { return presenter::DetectionMode::song; }
};

struct ThemeHostFirst {
    // Base classes are built before members, so the host exists before the fake clock `time` does
    // and cannot take hold of a clock that lasts for a single test.
    ThemeHostFirst() { ui::ThemeHost::instance(); }
};

class SongDetectionFixture : public ::testing::Test, private ThemeHostFirst {
protected:
    // The current settings are copied before the body changes them. The service is an earlier
    // member and already running, so its address can go into the settings here.
    SongDetectionFixture() : saved_(appSettings()) {
        AppSettings settings = saved_;
        settings.apiBaseUrl = service.baseUrl();
        setAppSettings(settings);
        AppErrorHandler::resetForTests();
        service.on("POST", "/api/v1/client-errors", FakeResponse::json(201, {{"ok", true}}));
        service.on("POST", "/api/v1/client-events", FakeResponse::json({{"ok", true}}));
        // The starting answer is confidence 0 without a title, so a guess from the service appears
        // after a test has scripted one.
        answer(0.0);
        api->setToken(QStringLiteral("tok-1"));
        container = std::make_unique<state::Container>();
        // Overrides go in before the first read, so the controller is never built on the real
        // client, library or mode.
        container->overrideWith(apiClientProvider, apiOverride);
        container->overrideWith(songDetectionLibraryProvider, libraryOverride);
        container->overrideWith(presenter::detectionModeProvider, modeOverride);
    }
    ~SongDetectionFixture() override {
        // Objects waiting for deletion are destroyed while the container they may still refer to
        // exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        container.reset();
        // The second pass takes care of deletions that were posted while the container was going
        // down. Restoring the shared state comes last, when nothing of the test is left to use it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppErrorHandler::resetForTests();
        setAppSettings(saved_);
    }

    // The service's answer from now on.
    void answer(double confidence, const char* title = nullptr, const char* anchor = nullptr) {
        Json body{{"confidence", confidence}};
        // A missing title or anchor is left out of the body altogether instead of being sent as
        // null.
        if (title)
            body["song_title"] = title;
        if (anchor)
            body["anchor_line"] = anchor;
        service.on("POST", "/api/v1/detect-song-gemini", FakeResponse::json(body));
    }
    QList<RecordedRequest> detectCalls() {
        return service.requests("POST", "/api/v1/detect-song-gemini");
    }
    QString transcriptOf(const RecordedRequest& r) {
        return QString::fromStdString(r.json().value("transcript", std::string()));
    }
    SongsDetectionController& controller() {
        return container->notifier(songsDetectionControllerProvider);
    }
    const SongsDetectionState& state() { return container->read(songsDetectionControllerProvider); }
    // One transcript chunk, processed to the end.
    void hear(const QString& text) { qv::test::run(controller().onTranscript(text)); }
    void score(const QString& text, qint64 songId, double value) {
        // Replaces the whole entry for this text with a single match. To script several
        // candidates, assign to library->scores directly.
        library->scores[text] = {{songId, value}};
    }
    void advance(qint64 ms) { time.advance(ms); }
    void setMode(presenter::DetectionMode mode) {
        container->notifier(presenter::detectionModeProvider).setState(mode);
    }

    qv::test::FakeTimeSource time;
    FakeService service;
    // Built from the service's address, so it has to stay declared after `service`.
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(service.baseUrl());
    std::shared_ptr<ScriptedLibrary> library = std::make_shared<ScriptedLibrary>();
    state::Provider<std::shared_ptr<ApiClient>> apiOverride{"testApi",
                                                            [this](state::Ref&) { return api; }};
    // The lambda converts to a pointer to the base class because that is the provider's type,
    // while tests keep the scripted type for its counters.
    state::Provider<std::shared_ptr<SongDetectionLibrary>> libraryOverride{
        "testDetectionLibrary",
        [this](state::Ref&) { return std::shared_ptr<SongDetectionLibrary>(library); }};
    state::NotifierProvider<presenter::DetectionModeNotifier> modeOverride{
        "testDetectionMode", state::Lifetime::KeepAlive,
        [] { return std::make_unique<ScriptedMode>(); }};
    // Held by pointer so that the destructor can end it at a chosen moment, between the two rounds
    // of deferred deletion.
    std::unique_ptr<state::Container> container;

private:
    AppSettings saved_;
};

} // namespace qv::song_detection::test
