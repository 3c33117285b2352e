/*
 * Takes the program from a bare application object to a running root, one ordered step at a time,
 * and returns what must live on after start-up. A step stops the sequence by throwing:
 * NativeLibraryError leads to a message naming the library and exit code 2, other exceptions to a
 * logged error and exit code 1. libmpv reports late instead, through a callback, because its
 * opening waits until afterFirstScreen is run.
 */
#include "app/startup.h"

#include "app/feature_list.h"
#include "core/registry/feature_registry.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/log/debug_print.h"
#include "base/log/startup_trace.h"
#include "core/build_info.h"
#include "core/providers/app_version_provider.h"
#include "core/services/error/app_error_handler.h"
#include "core/settings/app_settings.h"
#include "core/startup/uncaught_errors.h"
#include "core/update/auto_updater.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_check.h"
#include "platform/db/sqlite_factory.h"
#include "platform/state/providers.h"
#include "platform/video/media_library.h"
#include "platform/video/safe_mpv.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace qv::app {

void startMediaPlayer(video::MediaLibrary& library, LateLoadFailure failed) {
    // libmpv refuses to create a player unless LC_NUMERIC is "C", so the locale is set before the
    // opening can begin.
    video::useNumericCLocale();
    library.whenLoaded(QCoreApplication::instance(),
                       [failed = std::move(failed)](std::optional<QString> error) {
                           if (error)
                               failed(*error);
                       });
}

void ensureDatabaseReady() {
    try {
        db::ensureSqliteReady();
    } catch (const std::exception& e) {
        // Rewrapped so that runStartup can name SQLite to the user and end with code 2; a plain
        // exception would reach its catch-all, with code 1 and no message box.
        throw NativeLibraryError(QStringLiteral("SQLite"), QString::fromUtf8(e.what()));
    }
}

namespace {
void messageBox(const QString& library, const QString& detail) {
    // The two-argument arg() fills both places in one pass, so a %1 inside the detail text stays
    // as it is. The box is modal: the call returns once the user closes it.
    QMessageBox::critical(nullptr, QStringLiteral("QuorVantis"),
                          QStringLiteral("QuorVantis cannot start: the %1 library could not be "
                                         "loaded.\n\n%2")
                              .arg(library, detail));
}
} // namespace

// These four are defined here, where the container and updater types are complete, as unique_ptr
// needs in order to delete them; the header only declares those types.
StartupResult::StartupResult() = default;
StartupResult::StartupResult(StartupResult&&) noexcept = default;
StartupResult& StartupResult::operator=(StartupResult&&) noexcept = default;
StartupResult::~StartupResult() = default;

StartupResult runStartup(StartupSeams seams) {
    StartupResult result;
    // Filled in before the libmpv callback below copies both functions; calling an empty one would
    // throw.
    if (!seams.showLoadFailure)
        seams.showLoadFailure = messageBox;
    if (!seams.quit)
        seams.quit = [](int status) { QCoreApplication::exit(status); };
    try {
        // 1. The UI binding is the application object, made by the caller.
        // 2. The media player library: readied here, opened once the first
        // screen is settled.
        const QString mpv = QStringLiteral("libmpv");
        video::MediaLibrary& media =
            seams.mediaLibrary ? *seams.mediaLibrary : video::mediaLibrary();
        // The callback holds its own copies of show and quit, since it can run after this function
        // has returned and seams is gone. The returned exitCode is then out of its reach, so it
        // ends the run itself with the same status 2.
        startMediaPlayer(
            media, [show = seams.showLoadFailure, quit = seams.quit, mpv](const QString& detail) {
                const QString text = mpv + QStringLiteral(": ") + detail;
                debugPrint(QStringLiteral("Start-up failed: ") + text);
                show(mpv, text);
                quit(2);
            });
        result.afterFirstScreen.push_back([&media] {
            startupTrace("media player library opening");
            media.start();
        });
        startupTrace("media player library readied");
        // 3. Time-stamped debug print.
        installDebugPrint();
        // 4. The version for error reports.
        spawn(AppErrorHandler::bootstrap());
        startupTrace("error reports started");
        // 5. The features' own start-up steps (the cast-window crash trace).
        for (const registry::StartupStep& step : app::programFeatures().startupSteps()) {
            step.run();
            startupTrace(QStringLiteral("feature step: ") + step.name);
        }
        // 6. The auto-updater, not awaited.
        result.updateEngine = update::createPlatformUpdateEngine(
            installedVersionText(QStringLiteral(QV_VERSION), QStringLiteral(QV_BUILD_NUMBER)));
        result.diagnostics = std::make_unique<update::UpdaterDiagnostics>();
        // Both objects are on the heap, so their addresses hold for the running task when the
        // result is moved to the caller.
        spawn(update::initAutoUpdater(*result.updateEngine, *result.diagnostics,
                                      appSettings().productWebsite));
        startupTrace("auto-updater started");
        // 7. SQLite.
        seams.loadSqlite();
        startupTrace("SQLite ready");
        // 8. Every database opens through the worker-backed layer.
        db::setDatabaseFactory(db::createSqliteFactory());
        // 9. The framework hook lives in startup::GuardedApplication::notify.
        // 10. The platform hook.
        startup::installPlatformErrorHook();
        startupTrace("database factory and error hooks installed");
        // 11. The one container of the run.
        result.container = std::make_unique<state::Container>();
        state::setAppContainer(result.container.get());
        if (seams.prepareContainer)
            seams.prepareContainer(*result.container);
        startupTrace("container made");
        // 12. The root.
        if (seams.runRoot)
            seams.runRoot(*result.container);
    } catch (const NativeLibraryError& e) {
        debugPrint(QStringLiteral("Start-up failed: ") + QString::fromUtf8(e.what()));
        seams.showLoadFailure(e.library(), QString::fromUtf8(e.what()));
        result.exitCode = 2;
    } catch (...) {
        const QString text = describeException(std::current_exception());
        debugPrint(QStringLiteral("Start-up failed: ") + text);
        startup::safeLogUncaught(QLatin1String(startup::kZoneSource), text,
                                 startup::currentStackTrace());
        result.exitCode = 1;
    }
    // Parts made before a failing step stay in the result, so a non-null container does not mean
    // success; an exitCode of 0 does.
    return result;
}

} // namespace qv::app
