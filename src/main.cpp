/*
 * Starts the application in a fixed order: terminate handler, application object, organization and
 * application names, then runStartup(), whose runRoot seam fills `root` with a QuorvantisApp on
 * the container and shows it. A non-zero exit code from startup ends the process before the event
 * loop is entered.
 */
#include "core/startup/quorvantis_app.h"
#include "core/startup/startup.h"
#include "core/startup/uncaught_errors.h"

#include <memory>

int main(int argc, char** argv) {
    qv::startup::installTerminateHandler();
    qv::startup::GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QuorVantis"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorVantis"));

    std::unique_ptr<qv::startup::QuorvantisApp> root;
    qv::startup::StartupSeams seams;
    seams.runRoot = [&root](qv::state::Container& container) {
        root = std::make_unique<qv::startup::QuorvantisApp>(container);
        root->show();
    };
    qv::startup::StartupResult started = qv::startup::runStartup(std::move(seams));
    if (started.exitCode != 0)
        return started.exitCode;
    const int code = app.exec();
    // The window's pages read the container, which goes with `started`.
    root.reset();
    return code;
}
