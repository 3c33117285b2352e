#pragma once

// Replays a timed speech script through the running program: the program as
// `main` starts it, signed in against the development service in a scratch
// profile, listening, its speech stand-in sending each line's words one at a
// time as interim results and then the line as a final one. The program's
// clock is a virtual one: each word is sent at its time in the script, and the
// bench waits for the program to have done all it does with it before the
// clock moves on, so a run is as fast as the program and the same every time.

#include "sermon_score.h"

#include <QString>

namespace qv::sermon_bench {

struct ReplayOptions {
    QString sermon;
    QString mode; // "Auto" or "Hybrid"
    QList<ScriptLine> script;
    // Seconds between words; 0 spreads a line's words from the end of the
    // line before to its own (wordTimes).
    double wordSeconds = 0;
    // Virtual seconds the bench waits after the last line.
    double tail = 5.0;
    // The window stays shown during the replay (it is hidden by default).
    bool shown = false;
    // A wait for the program longer than this (real time) is a hang.
    int stuckAfterMs = 60'000;
};

// Replays in a fresh program on the profile under `home` (the built-in
// Bible text is written there once). Throws qv::Error when the program does
// not start, sign in or listen, or stops answering.
Replay replay(const ReplayOptions& options, const QString& home);

} // namespace qv::sermon_bench
