/*
 * Supplies the test doubles and the fixture that songs panel tests derive from. Each double takes
 * the place of a real service through a provider override, and the overrides read the fixture's
 * members when the container builds them. A test prepares songs, files or picker answers, acts on
 * the panel, and then calls settle or advance so that queued work can run. The order of the
 * members is part of the design, since some are built from others.
 */
#pragma once

// The songs panel's world in a container of its own: a scratch song library
// on a real SQLite file, the service fake on loopback for the preference
// bundle, the fake clock, a signed-in account, a scratch import environment
// and a scripted folder picker.

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/error/app_error_handler.h"
#include "core/settings/app_settings.h"
#include "core/ui/theme_host.h"
#include "features/songs/import/song_import_notifier.h"
#include "features/songs/song.h"
#include "features/songs/songs_repository.h"
#include "features/songs_panel/song_folder_picker.h"
#include "platform/db/database_factory.h"
#include "platform/state/providers.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::songs_panel::test {

using qv::test::FakeResponse;
using qv::test::FakeService;
using qv::test::waitUntil;

// Starts signed out and lets a test set any state through put, which passes it to setState as a
// real change would.
class ScriptedAuth : public AuthNotifier {
public:
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
    void put(AuthState next) { setState(std::move(next)); }
};

// Answers at once, without a dialog, from values the test sets beforehand, and records each offer
// for later checks. With folder left empty, pickFolder returns no folder.
class ScriptedFolderPicker : public SongFolderPicker {
public:
    bool offerManualPick(songs::SongSource source, const songs::SourceNotFoundReport& report,
                         QWidget*) override {
        offered.push_back(source);
        reports.push_back(report);
        return acceptOffer;
    }
    std::optional<QString> pickFolder(songs::SongSource, QWidget*) override {
        ++picks;
        return folder;
    }

    bool acceptOffer = true;
    std::optional<QString> folder;
    std::vector<songs::SongSource> offered;
    std::vector<songs::SourceNotFoundReport> reports;
    int picks = 0;
};

// Nothing on the drives but the scratch tree.
class ScratchEnvironment : public songs::SongImportEnvironment {
public:
    explicit ScratchEnvironment(QString root) : root_(std::move(root)) {}
    // HOME leads into the scratch tree and other names read as unset, so an import does not pick
    // up the machine's own folders from the environment.
    std::optional<QString> variable(const QString& name) const override {
        if (name == QLatin1String("HOME"))
            return root_ + QStringLiteral("/home");
        return std::nullopt;
    }
    QStringList driveRoots() const override { return {root_ + QStringLiteral("/drive")}; }
    // Import time stands still at 0 and does not follow the fixture's fake clock.
    qint64 nowMs() const override { return 0; }

private:
    QString root_;
};

// As a base class this is built before any member of the fixture, so the theme host exists before
// the fake clock and the service.
struct ThemeHostFirst {
    ThemeHostFirst() { ui::ThemeHost::instance(); }
};

class SongsPanelFixture : public ::testing::Test, private ThemeHostFirst {
protected:
    SongsPanelFixture();
    ~SongsPanelFixture() override;

    qint64 insert(const QString& title, songs::SongSource source,
                  const std::vector<songs::SongSection>& sections,
                  const std::optional<QString>& author = std::nullopt);
    // Writes a FreeShow ".show" file of one song with these slides.
    void writeShow(const QString& folder, const QString& title, const QStringList& slides);
    // Ten rounds of up to 5 ms handle events that are themselves queued by earlier events. Work
    // that takes longer than about 50 ms needs a real wait, such as waitUntil.
    static void settle(int rounds = 10) {
        for (int i = 0; i < rounds; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Moves the fake clock first and then lets the event loop run, so work that has just become
    // due can take effect before the test goes on.
    void advance(int ms) {
        time.advance(ms);
        settle();
    }

    // Members are built in this order and destroyed in reverse. service must stay above api, whose
    // initializer asks it for the base URL.
    QTemporaryDir dir;
    qv::test::FakeTimeSource time;
    FakeService service;
    std::shared_ptr<db::DatabaseFactory> factory;
    std::shared_ptr<songs::SongsRepository> repository;
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(service.baseUrl());
    std::shared_ptr<ScriptedFolderPicker> picker = std::make_shared<ScriptedFolderPicker>();
    // The overrides capture this and read the member when the provider is built. A test that swaps
    // api or repository must do so before that moment.
    state::Provider<std::shared_ptr<ApiClient>> apiOverride{"testApi",
                                                            [this](state::Ref&) { return api; }};
    // Must create a ScriptedAuth, because the constructor casts the notifier to that type.
    state::NotifierProvider<AuthNotifier> scriptedAuth{
        "scriptedAuth", state::Lifetime::KeepAlive,
        [] { return std::make_unique<ScriptedAuth>(); }};
    state::Provider<std::shared_ptr<songs::SongsRepository>> repositoryOverride{
        "testSongsRepository", [this](state::Ref&) { return repository; }};
    state::Provider<std::shared_ptr<const songs::SongImportEnvironment>> environmentOverride{
        "testSongEnvironment", [this](state::Ref&) {
            return std::shared_ptr<const songs::SongImportEnvironment>(
                std::make_shared<ScratchEnvironment>(dir.path()));
        }};
    state::Provider<std::shared_ptr<SongFolderPicker>> pickerOverride{
        "testFolderPicker",
        [this](state::Ref&) { return std::shared_ptr<SongFolderPicker>(picker); }};
    std::unique_ptr<state::Container> container;

private:
    // App settings belong to the whole process, so later tests would see the fake service's
    // address if this copy were not put back.
    AppSettings saved_;
};

} // namespace qv::songs_panel::test
