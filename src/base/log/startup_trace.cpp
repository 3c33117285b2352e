/*
 * Times start-up steps against g_origin, which is fixed while static objects are initialised. Both
 * startupTrace overloads test g_on and hand the text to mark, which computes the elapsed time and
 * passes finished lines to emitLine, for the sink if one is set, else for standard error.
 */
#include "base/log/startup_trace.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;

// Two clocks read together: steady measures the steps, wall only places the origin on the
// calendar.
struct Origin {
    Clock::time_point steady = Clock::now();
    std::chrono::system_clock::time_point wall = std::chrono::system_clock::now();
};

// Made while the dynamic loader initialises this library, before main.
const Origin g_origin;
// Only the variable's presence counts, so even "0" turns the trace on.
std::atomic<bool> g_on{std::getenv("QV_STARTUP_TRACE") != nullptr};
std::atomic<bool> g_firstLine{true};
void (*g_sink)(const QByteArray&) = nullptr;

void emitLine(const QByteArray& line) {
    if (g_sink) {
        g_sink(line);
        return;
    }
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void mark(const QByteArray& step) {
    // Taken first, so that writing the origin line adds nothing to this step's time.
    const double ms = startupTraceElapsedMs();
    // exchange hands true to one caller only, so threads marking together still print a single
    // origin line.
    if (g_firstLine.exchange(false)) {
        const double epoch =
            std::chrono::duration<double>(g_origin.wall.time_since_epoch()).count();
        emitLine(QByteArrayLiteral("[start-up] origin ") + QByteArray::number(epoch, 'f', 6) +
                 QByteArrayLiteral(" s since the epoch (libraries loaded)"));
    }
    emitLine(QByteArrayLiteral("[start-up] ") + QByteArray::number(ms, 'f', 1).rightJustified(7) +
             QByteArrayLiteral(" ms  ") + step);
}

} // namespace

bool startupTraceOn() {
    return g_on.load(std::memory_order_relaxed);
}

double startupTraceElapsedMs() {
    return std::chrono::duration<double, std::milli>(Clock::now() - g_origin.steady).count();
}

void startupTrace(const char* step) {
    if (startupTraceOn())
        mark(QByteArray(step));
}

void startupTrace(const QString& step) {
    if (startupTraceOn())
        mark(step.toUtf8());
}

void setStartupTraceForTests(bool on, void (*sink)(const QByteArray&)) {
    g_sink = sink;
    g_firstLine = true;
    g_on = on;
}

} // namespace qv
