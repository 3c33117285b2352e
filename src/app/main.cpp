#include "app/program.h"
#include "base/log/startup_trace.h"
#include "core/startup/quit_signals.h"
#include "core/startup/uncaught_errors.h"
#include "platform/video/mpv_release.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The video engines the closing windows released end on threads of their
// own; one that hangs does not keep the program from ending.
constexpr int kEnginesEndMs = 1000;

} // namespace

int main(int argc, char** argv) {
    qv::startupTrace("main");
    qv::startup::installTerminateHandler();
    qv::startup::GuardedApplication app(argc, argv);
    qv::startupTrace("application object made");
    qv::startup::quitOnTerminationSignals();
    int status = 0;
    {
        const qv::app::Program program;
        status = program.exitCode();
        if (status == 0) {
            qv::startupTrace("event loop running");
            status = app.exec();
        }
    }
    if (!qv::video::waitForReleasedEngines(qv::startup::withinQuitDeadline(kEnginesEndMs))) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
