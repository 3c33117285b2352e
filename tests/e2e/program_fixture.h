#pragma once

// The real program's start-up against the development service, in a fresh
// profile: what `main` runs, with two stand-ins only, the user's browser (it
// fetches the sign-in page and follows its redirect back to the program) and
// the keyring (kept in memory). Each path of the program that a later change
// wires in gets its own test on this fixture.

#include "app/program.h"
#include "core/settings/app_settings.h"
#include "platform/state/providers.h"
#include "support/dev_service.h"
#include "support/memory_token_store.h"
#include "support/redirect_following_launcher.h"
#include "support/scoped_environment.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace qv::presenter {
class PresenterPage;
} // namespace qv::presenter

namespace qv {
class AuthService;
class GoogleAuthService;
} // namespace qv

namespace qv::test {

// The presenter page once it shows its console (within 20 s), or null.
presenter::PresenterPage* shownConsole(QWidget& root);
// On the studio page with a transcript ticked: the summary tab, "generate",
// until its cards show.
void generateStudioSummary(QWidget& studioPage);

class ProgramFixture : public ::testing::Test {
protected:
    ProgramFixture();
    ~ProgramFixture() override;

    // Start-up as `main` runs it; the root window is shown (off screen).
    void startProgram();
    // "Continue with Google" on the sign-in page, through the loopback flow,
    // until the signed-in shell shows the presenter.
    void signIn();
    // Closes the program and starts it again on the same profile and keyring:
    // the stored session signs the operator in by itself.
    void restartProgram();
    // Closes the program; its profile and keyring stay for the next start.
    void closeProgram() { program_.reset(); }

    app::Program& program() { return *program_; }
    state::Container& container() { return *program_->container(); }
    // Points the program at another development service (the variables of its
    // environment()), before startProgram: a second program of one test, in a
    // process of its own, joins the first one's service.
    void useService(const QList<QPair<QString, QString>>& environment);
    // A path inside the fresh profile's home folder.
    QString homePath(const QString& relative = {}) const;
    // Runs the program on the profile in this home folder instead, before
    // startProgram: two programs of one test, one after the other, share it.
    void useProfile(const QString& home);

    // More stand-ins a test puts in before start-up (overrideWith calls).
    std::function<void(state::Container&)> extraSeams;

    DevService dev{0, 0};
    std::shared_ptr<RedirectFollowingLauncher> browser;
    std::shared_ptr<MemoryTokenStore> keyring = std::make_shared<MemoryTokenStore>();

private:
    void setEnvironment(const QByteArray& name, const QString& value);
    void overrideSeams(state::Container& container);

    QTemporaryDir home_;
    ScopedEnvironment environment_;
    AppSettings savedSettings_;
    state::Provider<std::shared_ptr<AuthService>> keyringOverride_;
    state::Provider<std::shared_ptr<GoogleAuthService>> browserOverride_;
    std::unique_ptr<app::Program> program_;
};

} // namespace qv::test
