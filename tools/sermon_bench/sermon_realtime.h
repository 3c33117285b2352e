#pragma once

// The timed run: a speech script through the running program at the pace it
// is spoken, on the real clock. The program as `main` starts it, its window
// shown, a cast window on the second screen when there is one, signed in
// against the development service, whose stand-ins run in a process of their
// own (as the soak runs them) and say when each word went out. So what it
// measures, from the spoken number to the live screen, holds all of the
// program's own time: the event loop, the database thread, the service's round
// trips, the drawing and the capture for the cast window.

#include "sermon_score.h"

#include <QString>
#include <map>

namespace qv::sermon_bench {

struct RealTimeOptions {
    QString sermon;
    QString mode; // "Auto" or "Hybrid"
    QList<ScriptLine> script;
    // The lines spoken at their own pace: the references and requests of the
    // expect file (R and C) and the line after each. The others go `between`
    // times faster, so a run takes minutes instead of the sermon's length;
    // without an expect file every line is spoken at its pace.
    const std::map<int, Expectation>* expect = nullptr;
    double between = 8;
    // Seconds the run goes on after the last line.
    double tail = 3;
};

// Runs the script in a fresh program on the profile under `home`. The
// replay's times are seconds since the run started, its `saidAt` when each
// word went out, and each Live or Preview change carries the cast window's
// first new frame after it. Throws qv::Error when the program does not start,
// sign in or listen.
Replay replayInRealTime(const RealTimeOptions& options, const QString& home);

} // namespace qv::sermon_bench
