#pragma once

#include "core/update/update_engine.h"

#include <QString>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace qv::update {

inline constexpr const char* kFeedPath = "/updates/appcast-windows.xml";

// Turns each engine event into one diagnostic report (codes "update-002" to
// "update-007"); these are not failures.
class UpdaterDiagnostics final : public UpdateListener {
public:
    // Where the reports go: code, error text, context text. By default
    // AppErrorHandler::report, started and not awaited.
    using Reporter = std::function<void(QString code, QString error, QString context)>;
    explicit UpdaterDiagnostics(Reporter reporter = {});

    void onUpdaterError(const std::optional<UpdateError>& error) override;
    void onCheckingForUpdate(const std::optional<Appcast>& appcast) override;
    void onUpdateAvailable(const UpdateItem& item) override;
    void onUpdateNotAvailable(const std::optional<UpdateError>& error) override;
    void onUpdateDownloaded(const UpdateItem& item) override;
    void onBeforeQuitForUpdate(const UpdateItem& item) override;

private:
    Reporter reporter_;
};

// The engine of this platform, for the installed version "1.4.2+57".
std::unique_ptr<UpdateEngine> createPlatformUpdateEngine(const QString& installedVersion);

// Registers the diagnostics with the engine, points it at the appcast feed of
// the product web site, turns scheduled checks off and asks for one
// background check. A failure is reported as "update-001"; the program goes
// on without updates. Never throws.
QCoro::Task<> initAutoUpdater(UpdateEngine& engine, UpdaterDiagnostics& diagnostics,
                              QString productWebsite,
                              UpdaterDiagnostics::Reporter reporter = {});

} // namespace qv::update
