/*
 * Runs the program in a temporary home folder against a development service, and puts the process
 * back as it was afterwards. The constructor sets the environment first and loads the settings
 * from it; startProgram then builds the program with the keyring and browser replaced. signIn and
 * restartProgram both end once the user is authenticated and the router is at "/presenter". The
 * destructor takes the program down before the databases, settings and environment it relies on.
 */
#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/google_auth_service.h"
#include "core/services/auth/google_sign_in_facility.h"
#include "core/services/error/app_error_handler.h"
#include "features/bibles/bibles_db.h"
#include "features/presenter/presenter_page.h"
#include "features/songs/songs_db.h"
#include "features/studio/page/studio_widgets.h"
#include "platform/db/database.h"
#include "platform/db/database_factory.h"
#include "platform/router/router.h"
#include "support/test_util.h"

#include <QDir>
#include <QPushButton>
#include <QStandardPaths>

namespace qv::test {

namespace {

// A coroutine, so the caller has to run it to its end for the close to have happened.
QCoro::Task<> closeBiblesDb() {
    const std::shared_ptr<db::Database> database = co_await bibles::BiblesDb::open();
    co_await database->close();
}

} // namespace

// The settings are saved here, before the body changes the environment. The two lambdas read
// `keyring`, `browser` and appSettings() when they are called, which is why `browser` can be
// filled in below and useService can still change the settings.
ProgramFixture::ProgramFixture()
    : savedSettings_(appSettings()),
      keyringOverride_("programKeyring",
                       [this](state::Ref&) { return std::make_shared<AuthService>(keyring); }),
      browserOverride_("programBrowser", [this](state::Ref&) {
          return std::make_shared<GoogleAuthService>(
              std::make_shared<DesktopGoogleSignInFacility>(), browser,
              appSettings().googleClientId, appSettings().productWebsite,
              appSettings().googleAuthorizationEndpoint);
      }) {
    browser = std::make_shared<RedirectFollowingLauncher>();
    browser->mode = RedirectFollowingLauncher::Mode::Browse;
    // A fresh profile where the program looks for one, not the test mode's.
    QStandardPaths::setTestModeEnabled(false);
    useProfile(homePath());
    // The service is a member and already built, so its variables are known; they must be set
    // before the load below reads them.
    for (const auto& [name, value] : dev.environment())
        setEnvironment(name.toUtf8(), value);
    // As on the program's first read of its settings.
    setAppSettings(AppSettings::load());
    AppErrorHandler::resetForTests();
}

ProgramFixture::~ProgramFixture() {
    // Goes first, while its databases, settings and profile are still in place.
    program_.reset();
    // The Bible database stays open for the run; this run ends here.
    try {
        // An exception leaving a destructor would end the process; swallowing it also lets the
        // rest of the clean-up run.
        run(closeBiblesDb());
    } catch (...) {
    }
    bibles::BiblesDb::resetForTests();
    // The song library of this run's profile goes with it (closed with the factory).
    songs::SongsDb::resetForTests();
    db::setDatabaseFactory(nullptr);
    AppErrorHandler::resetForTests();
    setAppSettings(savedSettings_);
    environment_.restore();
    // Undoes the constructor's switch, for later tests in the same process.
    QStandardPaths::setTestModeEnabled(true);
}

// An empty argument gives the home folder itself. The result is under the temporary folder even
// after useProfile has chosen another home.
QString ProgramFixture::homePath(const QString& relative) const {
    return relative.isEmpty() ? home_.path() : QDir(home_.path()).filePath(relative);
}

// The XDG variables take precedence over paths derived from HOME, so one inherited from the user's
// session would lead out of the profile. With "/tmp/p" the settings folder becomes
// "/tmp/p/.config".
void ProgramFixture::useProfile(const QString& home) {
    setEnvironment("HOME", home);
    setEnvironment("XDG_CONFIG_HOME", QDir(home).filePath(QStringLiteral(".config")));
    setEnvironment("XDG_DATA_HOME", QDir(home).filePath(QStringLiteral(".local/share")));
    setEnvironment("XDG_CACHE_HOME", QDir(home).filePath(QStringLiteral(".cache")));
}

// Changes go through environment_, so that restore() can undo them.
void ProgramFixture::setEnvironment(const QByteArray& name, const QString& value) {
    environment_.set(name, value);
}

void ProgramFixture::useService(const QList<QPair<QString, QString>>& environment) {
    for (const auto& [name, value] : environment)
        setEnvironment(name.toUtf8(), value);
    // Loaded again because the settings were read from the earlier variables in the constructor.
    setAppSettings(AppSettings::load());
}

void ProgramFixture::overrideSeams(state::Container& container) {
    container.overrideWith(authServiceProvider, keyringOverride_);
    container.overrideWith(googleAuthServiceProvider, browserOverride_);
    // Calling an empty std::function throws, so a test that sets none is skipped here.
    if (extraSeams)
        extraSeams(container);
}

presenter::PresenterPage* shownConsole(QWidget& root) {
    presenter::PresenterPage* page = nullptr;
    const bool shown = waitUntil(
        [&] {
            page = root.findChild<presenter::PresenterPage*>();
            return page && page->isVisible() && page->console();
        },
        20000);
    // `page` may point to a page that was found but never became visible, so the outcome of the
    // wait decides.
    return shown ? page : nullptr;
}

void generateStudioSummary(QWidget& studioPage) {
    auto* summaryTab = studioPage.findChild<QPushButton*>(QStringLiteral("summary"));
    // A failed ASSERT returns from this function only; the caller has to look at HasFatalFailure()
    // before going on.
    ASSERT_NE(summaryTab, nullptr);
    summaryTab->click();
    QPushButton* generate = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // More than one button can carry this name, so only a visible one is taken.
        for (auto* b : studioPage.findChildren<QPushButton*>(QStringLiteral("generate")))
            if (b->isVisible())
                generate = b;
        return generate != nullptr;
    }));
    generate->click();
    ASSERT_TRUE(waitUntil(
        [&] {
            for (auto* c : studioPage.findChildren<studio::StudioCard*>())
                if (c->isVisible())
                    return true;
            return false;
        },
        20000));
}

void ProgramFixture::startProgram() {
    ASSERT_TRUE(dev.isListening());
    app::StartupSeams seams;
    seams.prepareContainer = [this](state::Container& c) { overrideSeams(c); };
    // Turns a library that fails to load into a test failure with its name and detail.
    seams.showLoadFailure = [](const QString& library, const QString& detail) {
        ADD_FAILURE() << library.toStdString() << ": " << detail.toStdString();
    };
    program_ = std::make_unique<app::Program>(std::move(seams));
    ASSERT_EQ(program_->exitCode(), 0);
    ASSERT_NE(program_->root(), nullptr);
}

void ProgramFixture::restartProgram() {
    // The old program must be gone before the new one is built; assigning over it would construct
    // the second while the first still ran.
    program_.reset();
    startProgram();
    router::Router& router = program_->root()->router();
    ASSERT_TRUE(waitUntil(
        [&] {
            // Nothing is clicked here, so this succeeds only if the keyring still holds a session
            // from an earlier signIn.
            return container().read(authNotifierProvider).isAuthenticated() &&
                   router.path() == QLatin1String("/presenter");
        },
        20000))
        << router.path().toStdString();
}

void ProgramFixture::signIn() {
    router::Router& router = program_->root()->router();
    // The start-up check has to reach the sign-in page before its button is looked up.
    ASSERT_TRUE(waitUntil([&] { return router.path() == QLatin1String("/login"); }, 20000))
        << router.path().toStdString();
    auto* button = program_->root()->findChild<QPushButton*>(QStringLiteral("googleSignIn"));
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_TRUE(waitUntil(
        [&] {
            return container().read(authNotifierProvider).isAuthenticated() &&
                   router.path() == QLatin1String("/presenter");
        },
        20000))
        << router.path().toStdString() << " "
        << container().read(authNotifierProvider).errorMessage.value_or("").toStdString();
    // The token must have been stored, since restartProgram relies on it.
    EXPECT_TRUE(keyring->value.has_value());
}

} // namespace qv::test
