#include "app/program.h"
#include "base/log/startup_trace.h"
#include "core/startup/quit_signals.h"
#include "core/startup/uncaught_errors.h"

int main(int argc, char** argv) {
    qv::startupTrace("main");
    qv::startup::installTerminateHandler();
    qv::startup::GuardedApplication app(argc, argv);
    qv::startupTrace("application object made");
    qv::startup::quitOnTerminationSignals();
    const qv::app::Program program;
    if (program.exitCode() != 0)
        return program.exitCode();
    qv::startupTrace("event loop running");
    return app.exec();
}
