#include "core/startup/startup.h"
#include "core/startup/uncaught_errors.h"

int main(int argc, char** argv) {
    qv::startup::installTerminateHandler();
    qv::startup::GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QuorVantis"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorVantis"));
    qv::startup::StartupResult started = qv::startup::runStartup();
    if (started.exitCode != 0)
        return started.exitCode;
    return 0;
}
