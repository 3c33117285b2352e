// From a final transcript line naming a verse to that verse in the preview:
// the speech socket's frame, the transcript update, the spoken reference
// detector, the verse read from the built-in King James text on a real
// SQLite file, the detection record and the staging through the verses
// controller, with the service's detection idle. Target: a median under 2 ms.
#include "bench_await.h"

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/auth_service.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/settings/app_settings.h"
#include "features/spoken_actions/console_spoken_actions.h"
#include "features/transcription/audio_providers.h"
#include "features/transcription/transcription_controller.h"
#include "features/verses/verses_controller.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_factory.h"
#include "support/fake_audio_recorder.h"
#include "support/fake_permission_service.h"
#include "support/fake_service.h"
#include "support/fake_stt_server.h"
#include "support/memory_token_store.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

using namespace qv;

// Four references in turn, so each line stages a verse other than the one
// in the preview.
const char* const kLines[] = {
    "and this morning turn with me to John chapter three verse sixteen",
    "so if you have your Bibles open with me to Romans 8:28 and we will read",
    "look at what Jesus says in Matthew 5:3 blessed are the poor in spirit",
    "Philippians 4:13 I can do all things through Christ which strengtheneth me",
};

// A signed-in console with a running transcription session, built on fake network, audio and
// permission services but a real database file. The override lambdas hold this, so the object must
// stay where it was built. The container is the last member because what it creates depends on the
// members above it.
struct Console {
    QTemporaryDir dir;
    test::FakeService service;
    test::FakeSttServer stt;
    test::FakeAudioSystem audio;
    std::shared_ptr<Preferences> prefs = std::make_shared<MemoryPreferences>();
    std::shared_ptr<test::FakePermissionService> permissions =
        std::make_shared<test::FakePermissionService>();
    // Takes its address from the fake service, which therefore has to be declared earlier.
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(service.baseUrl());
    std::shared_ptr<test::MemoryTokenStore> store = std::make_shared<test::MemoryTokenStore>();
    state::Provider<std::shared_ptr<ApiClient>> apiOverride{"benchApi",
                                                            [this](state::Ref&) { return api; }};
    state::Provider<std::shared_ptr<Preferences>> prefsOverride{
        "benchPrefs", [this](state::Ref&) { return prefs; }};
    state::Provider<std::shared_ptr<AuthService>> authOverride{
        "benchAuth", [this](state::Ref&) { return std::make_shared<AuthService>(store); }};
    state::Provider<std::shared_ptr<audio::PermissionService>> permissionOverride{
        "benchPermissions",
        [this](state::Ref&) { return std::shared_ptr<audio::PermissionService>(permissions); }};
    state::Provider<audio::AudioRecorderFactory> recorderOverride{
        "benchRecorders", [this](state::Ref&) { return audio.factory(); }};
    std::unique_ptr<state::Container> container;

    Console() {
        // Points the data and configuration directories into the temporary one before anything
        // below looks them up, so the run starts from a fresh profile and leaves the user's own
        // files alone.
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        db::setDatabaseFactory(db::createSqliteFactory());
        // Starts from the current settings and changes just the two addresses, so the rest keep
        // their values.
        AppSettings settings = appSettings();
        settings.apiBaseUrl = service.baseUrl();
        settings.speechToTextUrl = stt.url();
        setAppSettings(settings);
        permissions->status = audio::PermissionStatus::granted;
        permissions->requestAnswer = audio::PermissionStatus::granted;
        service.on("GET", "/api/v1/config/stt-key", test::FakeResponse::json({{"key", "k1"}}));
        service.on("GET", "/api/v1/bible-versions", test::FakeResponse::json(Json::array()));
        // The newest matching route wins: the catch-all first.
        service.on("POST", "/api/v1/*", test::FakeResponse::json({{"ok", true}}));
        service.on("POST", "/api/v1/sessions",
                   test::FakeResponse::json(
                       201, {{"session", {{"id", "s1"}, {"started_at", "2026-12-14T09:00:00Z"}}}}));
        // An empty list of detections means that the service's answer names no verse, which leaves
        // the staging to the local detector.
        service.on("POST", "/api/v1/detect-gemini",
                   test::FakeResponse::json({{"detections", Json::array()}}));

        // The overrides go in before the first provider is used below, so nothing is built on the
        // real services.
        container = std::make_unique<state::Container>();
        container->overrideWith(apiClientProvider, apiOverride);
        container->overrideWith(preferencesProvider, prefsOverride);
        container->overrideWith(authServiceProvider, authOverride);
        container->overrideWith(transcription::permissionServiceProvider, permissionOverride);
        container->overrideWith(transcription::audioRecorderFactoryProvider, recorderOverride);
        container->notifier(transcription::spokenActionsProvider)
            .set(spoken_actions::consoleSpokenActions());
        // Reading the provider starts the sign-in state, and the wait lets its own start-up
        // finish. A signed-in state set earlier could be overwritten by that start-up.
        container->read(authNotifierProvider);
        test::waitUntil([&] { return container->read(authNotifierProvider).initialized; });
        container->notifier(authNotifierProvider)
            .setState(AuthState::signedIn(User::fromJson(Json{{"id", "7"},
                                                              {"first_name", "Ada"},
                                                              {"last_name", "Obi"},
                                                              {"email", "ada@example.org"},
                                                              {"avatar", nullptr},
                                                              {"is_admin", false}})));
        auto& controller = container->notifier(transcription::transcriptionControllerProvider);
        // Seeding the built-in text on the fresh profile takes a while.
        test::waitUntil([&] { return controller.startupDone(); }, 120000);
        // Runs the start to its end; a failure is rethrown here and leaves the constructor.
        bench::await(controller.start());
        // A result sent before the speech socket is connected would have no receiver, so the
        // constructor returns only after the connection is made.
        stt.waitForConnections(1);
    }
    ~Console() {
        // The container goes first, while the services, the overrides and the database factory it
        // relies on still exist.
        container.reset();
        db::setDatabaseFactory(nullptr);
    }
    // Reads the container again on every call, so a caller that polls sees the latest state.
    const verses::VersesState& verses() {
        return container->read(verses::versesControllerProvider);
    }
};

// Spins the event loop without sleeping, so the measure is not rounded up.
bool spinUntil(const std::function<bool()>& done, int realMs) {
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // limit of zero. The price of not sleeping is a fully busy core while waiting; a sleep of 1 ms
    // would be large against a target of 2 ms.
    QDeadlineTimer deadline(realMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

void BM_FinalLineToStagedPreview(benchmark::State& state) {
    Console console;
    // Without a local text no verse could be read, and every pass would run into its time limit,
    // so the benchmark is skipped at once.
    if (!console.container->notifier(transcription::transcriptionControllerProvider)
             .localKjvVersionId()) {
        state.SkipWithError("the built-in text was not found");
        return;
    }
    std::vector<double> latencies;
    size_t line = 0;
    for (auto _ : state) {
        // The pass ends when the preview differs from this value, which is why consecutive lines
        // must name different verses.
        const verses::VerseRefPtr before = console.verses().previewVerse;
        QElapsedTimer clock;
        clock.start();
        // The lines are taken in the order 0, 1, 2, 3, 0 and so on, so 200 passes send each one 50
        // times. The last argument marks the result as final.
        console.stt.sendResult(QString::fromLatin1(kLines[line++ % std::size(kLines)]), true);
        // The condition is checked between rounds of events, so the time includes whatever else
        // ran in the round that staged the verse.
        if (!spinUntil([&] { return console.verses().previewVerse != before; }, 5000)) {
            state.SkipWithError("no verse was staged");
            return;
        }
        // The library wants seconds and the list holds milliseconds: 1,500,000 ns is reported as
        // 0.0015 s and stored as 1.5.
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000);
    }
    std::sort(latencies.begin(), latencies.end());
    // With 200 sorted samples this is index 100, the upper of the two middle values, and the next
    // counter takes index 180. A failed pass returns earlier, so the list is full here.
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["p90_ms"] = latencies[latencies.size() * 9 / 10];
}
// Manual time makes the library use the values passed to SetIterationTime, which leaves out the
// work between passes. The time column is in microseconds, while the counters are in milliseconds.
BENCHMARK(BM_FinalLineToStagedPreview)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

} // namespace
