/*
 * Turns the events of an update engine into diagnostic reports and starts the one update check
 * made at program start. initAutoUpdater registers an UpdaterDiagnostics as the engine's listener,
 * sets the feed and requests the check; what the engine then finds comes back through the on...
 * methods, each of which makes one call to the reporter. Exceptions from the setup itself take
 * another path, straight to the reporter given to initAutoUpdater.
 */
#include "core/update/auto_updater.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "core/update/appcast_update_engine.h"

namespace qv::update {

namespace {
// An empty std::function would throw when called, so it is replaced once here and the callers need
// no test of their own.
UpdaterDiagnostics::Reporter orDefault(UpdaterDiagnostics::Reporter reporter) {
    if (reporter)
        return reporter;
    return [](QString code, QString error, QString context) {
        // The listener methods are plain functions and cannot await, so the report runs on by
        // itself and its outcome is not seen here.
        spawn(AppErrorHandler::report(std::move(code), std::move(error), std::move(context)));
    };
}

QString orQuestionMark(const std::optional<QString>& text) {
    return text ? *text : QStringLiteral("?");
}
QString orNull(const std::optional<QString>& text) {
    return text ? *text : QStringLiteral("null");
}
} // namespace

UpdaterDiagnostics::UpdaterDiagnostics(Reporter reporter)
    : reporter_(orDefault(std::move(reporter))) {}

void UpdaterDiagnostics::onUpdaterError(const std::optional<UpdateError>& error) {
    // A missing error and one with an empty message both read "unknown", so the report never has
    // an empty error text.
    reporter_(QLatin1String(report_codes::kUpdateError),
              error && !error->message.isEmpty() ? error->message : QStringLiteral("unknown"),
              QStringLiteral("Sparkle/WinSparkle internal error"));
}

void UpdaterDiagnostics::onCheckingForUpdate(const std::optional<Appcast>& appcast) {
    // A missing appcast and one without items both count as 0.
    const qsizetype count = appcast ? qsizetype(appcast->items.size()) : 0;
    reporter_(QLatin1String(report_codes::kUpdateChecking), QStringLiteral("checking for update"),
              QStringLiteral("feed has %1 items").arg(count));
}

void UpdaterDiagnostics::onUpdateAvailable(const UpdateItem& item) {
    reporter_(QLatin1String(report_codes::kUpdateAvailable),
              QStringLiteral("update available: ") + orQuestionMark(item.versionString),
              QStringLiteral("displayVersion=") + orNull(item.displayVersionString) +
                  QStringLiteral(" fileURL=") + orNull(item.fileUrl));
}

void UpdaterDiagnostics::onUpdateNotAvailable(const std::optional<UpdateError>& error) {
    // The same report code serves "up to date" and "check failed"; only the message added in
    // brackets tells them apart.
    QString text = QStringLiteral("no update available");
    if (error)
        text += QStringLiteral(" (") + error->message + QLatin1Char(')');
    reporter_(QLatin1String(report_codes::kUpdateUpToDateOrFailed), text,
              QStringLiteral("up to date or check failed"));
}

void UpdaterDiagnostics::onUpdateDownloaded(const UpdateItem& item) {
    reporter_(QLatin1String(report_codes::kUpdateDownloaded),
              QStringLiteral("update downloaded: ") + orQuestionMark(item.versionString),
              QStringLiteral("pre-install, fileURL=") + orNull(item.fileUrl));
}

void UpdaterDiagnostics::onBeforeQuitForUpdate(const UpdateItem& item) {
    reporter_(QLatin1String(report_codes::kUpdateAboutToRestart),
              QStringLiteral("about to quit for update to ") + orQuestionMark(item.versionString),
              QStringLiteral("last event before restart"));
}

std::unique_ptr<UpdateEngine> createPlatformUpdateEngine(const QString& installedVersion) {
    // The Windows installer engine is not part of this build; every platform
    // checks the feed with our own engine.
    return std::make_unique<AppcastUpdateEngine>(installedVersion);
}

QCoro::Task<> initAutoUpdater(UpdateEngine& engine, UpdaterDiagnostics& diagnostics,
                              QString productWebsite, UpdaterDiagnostics::Reporter reporter) {
    reporter = orDefault(std::move(reporter));
    try {
        // The listener comes first so that no event of the check below is lost.
        engine.setListener(&diagnostics);
        QString site = productWebsite;
        // kFeedPath begins with a slash, so those at the end of the site are cut: "site//" gives
        // "site/updates/appcast-windows.xml".
        while (site.endsWith(QLatin1Char('/')))
            site.chop(1);
        co_await engine.setFeedUrl(site + QLatin1String(kFeedPath));
        co_await engine.setScheduledCheckInterval(0);
        co_await engine.checkForUpdates(true);
    } catch (...) {
        // A reporter that throws must not break the promise that this coroutine lets no exception
        // out. The reporter is a plain call because C++ allows no co_await inside a handler.
        try {
            reporter(
                QLatin1String(report_codes::kUpdateStart),
                describeException(std::current_exception()),
                QStringLiteral("auto-updater init and feed fetch failed (appcast-windows.xml)"));
        } catch (...) {
        }
    }
}

} // namespace qv::update
