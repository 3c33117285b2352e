#include "app/program.h"
#include "core/startup/quit_signals.h"
#include "core/startup/uncaught_errors.h"

int main(int argc, char** argv) {
    qv::startup::installTerminateHandler();
    qv::startup::GuardedApplication app(argc, argv);
    qv::startup::quitOnTerminationSignals();
    const qv::app::Program program;
    if (program.exitCode() != 0)
        return program.exitCode();
    return app.exec();
}
