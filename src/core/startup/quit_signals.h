#pragma once

namespace qv::startup {

// Ends the event loop when the session asks the program to stop (SIGTERM at
// logout or shutdown, SIGINT and SIGHUP from a terminal), so that it closes
// as after a normal quit: windows, then the container, exit status 0.
void quitOnTerminationSignals();

} // namespace qv::startup
