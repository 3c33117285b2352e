/*
 * Points the notes controller at test doubles through three provider overrides: API client,
 * sign-in and journal. Controller requests travel over loopback to the fake service, so a test
 * moves the clock to make timers due and then runs the event loop until the answers arrive. A
 * restart replaces only the container; service, store, clock and journal carry over, which lets a
 * second run find what the first left behind. Call startLoaded before open, since the first read
 * of the state builds the controller.
 */
#pragma once

// The notes state in a container of its own: the service fake on loopback
// holding the notes store of the development service, the fake clock, and a
// signed-in account the test can change.

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/error/app_error_handler.h"
#include "core/settings/app_settings.h"
#include "core/ui/theme_host.h"
#include "features/notes/notes_controller.h"
#include "features/notes/notes_journal.h"
#include "platform/state/providers.h"
#include "support/dev_notes_data.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::notes::test {

using qv::test::DevNotesData;
using qv::test::FakeResponse;
using qv::test::FakeService;
using qv::test::RecordedRequest;
using qv::test::waitUntil;

class ScriptedAuth : public AuthNotifier {
public:
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
    void put(AuthState next) { setState(std::move(next)); }
};

inline User operatorUser(const char* id = "u1", const char* displaySettings = nullptr) {
    Json json{{"id", id}, {"email", "pastor@example.org"}};
    // Without settings the key is left out altogether, not sent as null.
    if (displaySettings)
        json["display_settings"] = Json::parse(displaySettings);
    return User::fromJson(json);
}

inline Json ops(const char* text) {
    return Json::parse(text);
}

// The program's one ThemeHost keeps the clock it was first made with.
struct ThemeHostFirst {
    ThemeHostFirst() { ui::ThemeHost::instance(); }
};

// Bases are constructed before members, so the ThemeHost exists before this test's clock does and
// cannot hold on to one that ends with the test.
class NotesFixture : public ::testing::Test, private ThemeHostFirst {
protected:
    NotesFixture() : saved_(appSettings()) {
        AppSettings settings = saved_;
        settings.apiBaseUrl = service.baseUrl();
        setAppSettings(settings);
        AppErrorHandler::resetForTests();
        service.on("POST", "/api/v1/client-errors", FakeResponse::json(201, {{"ok", true}}));
        service.on("POST", "/api/v1/client-events", FakeResponse::json({{"ok", true}}));
        api->setToken(QStringLiteral("tok-1"));
        startProgram();
    }
    // The program ends and starts again on the same journal and service.
    void restart() {
        // Emptied first because make_unique runs before the assignment drops the old container;
        // otherwise two runs would briefly share the journal.
        container.reset();
        startProgram();
    }
    void startProgram() {
        container = std::make_unique<state::Container>();
        // The overrides come before signIn, which already reads the auth provider.
        container->overrideWith(apiClientProvider, apiOverride);
        container->overrideWith(authNotifierProvider, scriptedAuth);
        container->overrideWith(notesJournalProvider, journalOverride);
        signIn(operatorUser());
    }
    ~NotesFixture() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        container.reset();
        // A second pass, for objects whose deletion the container's own teardown has just queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        waitUntil([this] { return time.activeTimers() == 0; }, 2000);
        AppErrorHandler::resetForTests();
        setAppSettings(saved_);
    }

    void signIn(User user) {
        // The cast holds because scriptedAuth makes the notifier in every container built here.
        static_cast<ScriptedAuth&>(container->notifier(authNotifierProvider))
            .put(AuthState::signedIn(std::move(user)));
    }
    NotesController& controller() { return container->notifier(notesControllerProvider); }
    const NotesState& state() { return container->read(notesControllerProvider); }
    // Builds the controller and waits for its first list.
    void startLoaded() {
        (void)state();
        // A list that failed also counts as finished, so tests can start with the service down.
        ASSERT_TRUE(waitUntil([&] { return !state().list.isLoading(); }));
    }
    void open(const QString& id) {
        qv::test::run(controller().selectNote(id));
        ASSERT_EQ(state().lifecycle, NoteLifecycle::loaded);
    }
    QList<RecordedRequest> puts() { return service.requests("PUT", "/api/v1/notes/*"); }
    QList<RecordedRequest> reports(const char* code) {
        QList<RecordedRequest> out;
        for (const auto& r : service.requests("POST", "/api/v1/client-errors")) {
            // A report without a code compares as an empty string and is passed over.
            if (r.json().value("error_code", std::string()) == code)
                out << r;
        }
        return out;
    }
    QStringList listIds() {
        QStringList out;
        // No list yet gives an empty result, the same as a list without notes.
        if (const auto* items = state().items())
            for (const auto& item : *items)
                out << item.id;
        return out;
    }
    // Moves the fake clock and lets the loopback traffic that follows run.
    void advance(int ms) {
        time.advance(ms);
        settle();
    }
    static void settle(int rounds = 10) {
        // Ten rounds of up to 5 ms give about 50 ms, so tests still use waitUntil for slower
        // answers.
        for (int i = 0; i < rounds; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Declared first, so it is destroyed after the store that refers to it.
    FakeService service;
    qv::test::FakeTimeSource time;
    DevNotesData store{service, [](const RecordedRequest&) { return true; }};
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(service.baseUrl());
    state::Provider<std::shared_ptr<ApiClient>> apiOverride{"testApi",
                                                            [this](state::Ref&) { return api; }};
    // The notes journal in a folder of this test's own.
    QTemporaryDir journalDir;
    std::shared_ptr<NotesJournal> journal = std::make_shared<NotesJournal>(journalDir.path());
    // The lambda reads the member when the provider is built, so a SetUp can still swap in another
    // journal after the constructor has started the program.
    state::Provider<std::shared_ptr<NotesJournal>> journalOverride{
        "testJournal", [this](state::Ref&) { return journal; }};
    state::NotifierProvider<AuthNotifier> scriptedAuth{
        "scriptedAuth", state::Lifetime::KeepAlive,
        [] { return std::make_unique<ScriptedAuth>(); }};
    std::unique_ptr<state::Container> container;

private:
    AppSettings saved_;
};

} // namespace qv::notes::test
