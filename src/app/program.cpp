#include "app/program.h"

#include "app/first_frame.h"
#include "app/quorvantis_app.h"
#include "base/log/startup_trace.h"
#include "core/startup/quit_signals.h"
#include "core/services/auth/auth_notifier.h"
#include "features/bibles/bible_versions_providers.h"
#include "features/spoken_actions/console_spoken_actions.h"
#include "features/transcription/spoken_actions.h"
#include "features/transcription/transcription_controller.h"
#include "platform/db/sqlite_worker.h"
#include "platform/state/providers.h"
#include "platform/video/media_library.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWindow>

namespace qv::app {

Program::Program(StartupSeams seams) {
    QCoreApplication::setOrganizationName(QString::fromLatin1(kName));
    QCoreApplication::setApplicationName(QString::fromLatin1(kName));
    seams.runRoot = [this](state::Container& container) {
        root_ = std::make_unique<QuorvantisApp>(container);
        startupTrace("root window made");
        root_->show();
        startupTrace("root window shown");
        afterFirstFrame(root_->windowHandle(), [this] {
            startupTrace("first frame drawn");
            firstFrameDrawn_ = true;
            // A sign-in check that hangs (a keyring waiting to be unlocked)
            // holds nothing up for long.
            QTimer::singleShot(kFirstScreenPatienceMs, root_.get(),
                               [this] { settleFirstScreen(); });
            if (signInKnown_)
                settleFirstScreen();
        });
    };
    started_ = runStartup(std::move(seams));
    if (started_.exitCode == 0) {
        // Detections and spoken commands act on the console's verses.
        started_.container->notifier(transcription::spokenActionsProvider)
            .set(spoken_actions::consoleSpokenActions());
        prepareSignedInConsole(*started_.container);
        watchSignInCheck(*started_.container);
    }
}

Program::~Program() {
    // The loop has ended: database answers still on their way would be
    // dropped with their workers, and whoever awaits them left suspended.
    // A call may wait behind a long job (a first seeding of the Bible text),
    // which the workers' own end waits for all the same; a quit on a
    // termination signal waits only what its deadline leaves.
    db::SqliteWorker::settleCalls(startup::withinQuitDeadline(kDatabaseSettleMs));
    // The opening of libmpv posts its answer to the application object,
    // which goes soon after the program.
    if (video::mediaLibrary().started())
        video::mediaLibrary().wait();
    signInChecked_ = {};
    signedIn_ = {};
    root_.reset();
    state::setAppContainer(nullptr);
    started_.container.reset();
}

// The console finds the Bible versions, the built-in text among them,
// already on the device once an operator is signed in; the transcription
// controller is made for the operator, so a session that ran when the program
// last closed resumes, a session end that could not be sent goes out, and the
// window's lifecycle flushes the session's uploads.
void Program::prepareSignedInConsole(state::Container& container) {
    auto load = [this, &container](const AuthState& auth) {
        if (!auth.isAuthenticated())
            return;
        // Not from inside the sign-in state's own notification.
        QTimer::singleShot(0, root_.get(), [&container] {
            container.read(bibles::mergedBibleVersionsProvider);
            container.read(transcription::transcriptionControllerProvider);
        });
    };
    signedIn_ = container.listen(authNotifierProvider, load, true);
}

// The first screen is settled once its first frame is drawn and the sign-in
// check has ended (its page, or the console, built).
void Program::watchSignInCheck(state::Container& container) {
    signInChecked_ = container.listen(
        authNotifierProvider,
        [this](const AuthState& auth) {
            if (!auth.initialized || signInKnown_)
                return;
            signInKnown_ = true;
            startupTrace(auth.isAuthenticated() ? "sign-in check done: signed in"
                                                : "sign-in check done: signed out");
            if (firstFrameDrawn_)
                settleFirstScreen();
        },
        true);
}

void Program::settleFirstScreen() {
    if (settled_)
        return;
    settled_ = true;
    startupTrace("first screen settled");
    for (const auto& step : started_.afterFirstScreen)
        step();
}

} // namespace qv::app
