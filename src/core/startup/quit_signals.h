#pragma once

namespace qv::startup {

// How long the program has to close after the first termination signal;
// then it ends at once (the session expects it gone within two seconds).
inline constexpr int kQuitDeadlineMs = 1500;

// Ends the event loop when the session asks the program to stop (SIGTERM at
// logout or shutdown, SIGINT and SIGHUP from a terminal), so that it closes
// as after a normal quit: windows, then the container, exit status 0. When
// closing has not ended deadlineMs after the signal (an event loop that no
// longer turns, a video engine that does not end), a thread of its own says
// so on standard error and ends the process with status 128 + the signal.
void quitOnTerminationSignals(int deadlineMs = kQuitDeadlineMs);

} // namespace qv::startup
