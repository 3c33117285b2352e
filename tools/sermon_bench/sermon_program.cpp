/*
 * Runs the real program inside the bench and brings it to the presenter page, signed in. The
 * constructor keeps the current settings, points the environment at a scratch home and the given
 * service, and loads new settings from it. startSignedIn then builds the program with its keyring,
 * browser and recorders replaced and goes through the sign-in page as a user would. The destructor
 * takes the program down and puts the shared state back, since settings, databases and error
 * handler belong to the whole process.
 */
#include "sermon_program.h"

#include "app/quorvantis_app.h"
#include "base/errors.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/google_auth_service.h"
#include "core/services/auth/google_sign_in_facility.h"
#include "core/services/error/app_error_handler.h"
#include "features/bibles/bibles_db.h"
#include "features/songs/songs_db.h"
#include "features/transcription/audio_providers.h"
#include "features/transcription/transcription_controller.h"
#include "platform/db/database.h"
#include "platform/db/database_factory.h"
#include "platform/router/router.h"
#include "support/memory_token_store.h"
#include "support/redirect_following_launcher.h"
#include "support/test_util.h"

#include <QDir>
#include <QPushButton>

namespace qv::sermon_bench {

namespace {

QCoro::Task<> closeBibleDatabase() {
    const std::shared_ptr<db::Database> database = co_await bibles::BiblesDb::open();
    co_await database->close();
}

} // namespace

// A range that ends on its own first verse becomes a single verse: 16 to 16 has no end, 16 to 18
// keeps 18. A null reference gives no passage.
std::optional<Passage> passageOf(const verses::VerseRefPtr& ref) {
    if (!ref)
        return std::nullopt;
    std::optional<int> end;
    if (ref->verseEnd && *ref->verseEnd != ref->verse)
        end = ref->verseEnd;
    return Passage{ref->book, ref->chapter, ref->verse, end};
}

BenchProgram::BenchProgram(const QString& home, const QList<QPair<QString, QString>>& service)
    : savedSettings_(appSettings()), keyring_(std::make_shared<test::MemoryTokenStore>()),
      browser_(std::make_shared<test::RedirectFollowingLauncher>()),
      keyringOverride_("benchKeyring",
                       [this](state::Ref&) { return std::make_shared<AuthService>(keyring_); }),
      browserOverride_("benchBrowser",
                       [this](state::Ref&) {
                           // The settings are read when the service is made, not when this
                           // override is, so they are the ones loaded in the constructor's body.
                           return std::make_shared<GoogleAuthService>(
                               std::make_shared<DesktopGoogleSignInFacility>(), browser_,
                               appSettings().googleClientId, appSettings().productWebsite,
                               appSettings().googleAuthorizationEndpoint);
                       }),
      recorders_("benchRecorders", [this](state::Ref&) { return audio_.factory(); }) {
    browser_->mode = test::RedirectFollowingLauncher::Mode::Browse;
    environment_.set("HOME", home);
    environment_.set("XDG_CONFIG_HOME", QDir(home).filePath(QStringLiteral(".config")));
    environment_.set("XDG_DATA_HOME", QDir(home).filePath(QStringLiteral(".local/share")));
    environment_.set("XDG_CACHE_HOME", QDir(home).filePath(QStringLiteral(".cache")));
    for (const auto& [name, value] : service)
        environment_.set(name.toUtf8(), value);
    // Has to follow the environment changes above, or the settings would miss the service's
    // values.
    setAppSettings(AppSettings::load());
    AppErrorHandler::resetForTests();
}

BenchProgram::~BenchProgram() {
    // The program goes first, so that it no longer uses the Bible database when that is closed.
    // Errors from closing are dropped: an exception leaving a destructor would end the process,
    // and the resets below must still run.
    if (program_) {
        program_.reset();
        try {
            test::run(closeBibleDatabase());
        } catch (...) {
        }
    }
    bibles::BiblesDb::resetForTests();
    songs::SongsDb::resetForTests();
    db::setDatabaseFactory(nullptr);
    AppErrorHandler::resetForTests();
    setAppSettings(savedSettings_);
}

transcription::TranscriptionController& BenchProgram::controller() {
    return container().notifier(transcription::transcriptionControllerProvider);
}

void BenchProgram::startSignedIn(const WaitFor& waitFor) {
    app::StartupSeams seams;
    seams.prepareContainer = [this](state::Container& c) {
        c.overrideWith(authServiceProvider, keyringOverride_);
        c.overrideWith(googleAuthServiceProvider, browserOverride_);
        c.overrideWith(transcription::audioRecorderFactoryProvider, recorders_);
    };
    // Turns a library that fails to load into an exception, so the run stops with the reason.
    seams.showLoadFailure = [](const QString& library, const QString& detail) {
        throw Error(QStringLiteral("%1: %2").arg(library, detail));
    };
    program_ = std::make_unique<app::Program>(std::move(seams));
    if (program_->exitCode() != 0 || !program_->root())
        throw Error("the program did not start");
    router::Router& router = program_->root()->router();
    waitFor([&] { return router.path() == QLatin1String("/login"); }, "the sign-in page");
    auto* button = program_->root()->findChild<QPushButton*>(QStringLiteral("googleSignIn"));
    if (!button)
        throw Error("no sign-in button");
    button->click();
    waitFor(
        [&] {
            // Waits for both, since being authenticated does not yet mean that the router has
            // reached the presenter page.
            return container().read(authNotifierProvider).isAuthenticated() &&
                   router.path() == QLatin1String("/presenter");
        },
        "signed in");
    // The Bible text is checked only after the start-up is done; asked earlier, a missing version
    // might just mean it was not loaded yet.
    waitFor([&] { return controller().startupDone(); }, "the transcription start-up");
    if (!controller().localKjvVersionId())
        throw Error("the built-in Bible text was not found");
}

} // namespace qv::sermon_bench
