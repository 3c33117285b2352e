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

// What is left of the deadline when the program has closed and only its
// exit remains.
inline constexpr int kQuitMarginMs = 250;

// A wait of up to waitMs at the end of closing (for the video engines the
// windows released), cut short after a termination signal so that it ends
// kQuitMarginMs before the deadline: waited out, the deadline would end a
// program that had closed and turn its normal quit into a forced one.
int withinQuitDeadline(int waitMs);

} // namespace qv::startup
