#pragma once

#include <QString>

namespace qv {

// The start-up trace: with QV_STARTUP_TRACE set in the environment, each
// marked step prints "[start-up] <ms> <step>" to standard error, the time
// counted from the moment the program's libraries were loaded (before main).
// The first line also gives that moment as seconds since the epoch, so a
// launcher that noted the exec time can tell how long loading took. Without
// the variable a mark costs one test of a flag.
bool startupTraceOn();
void startupTrace(const char* step);
void startupTrace(const QString& step);

// Milliseconds since the libraries were loaded (the trace's origin).
double startupTraceElapsedMs();

// For tests: turns the trace on or off and sends its lines to `sink`
// instead of standard error (none: standard error).
void setStartupTraceForTests(bool on, void (*sink)(const QByteArray& line) = nullptr);

} // namespace qv
