#include "core/startup/quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <semaphore.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace qv::startup {

namespace {

// Written by the handler, read on the event loop: a signal handler may do
// nothing but async-signal-safe calls.
int g_signalPipe[2] = {-1, -1};
// Posted by the handler (sem_post is async-signal-safe), waited for by the
// deadline's thread, which does not depend on the event loop.
sem_t g_quitRequested;
volatile sig_atomic_t g_firstSignal = 0;
// The first signal's time on the steady clock, in nanoseconds (0: none yet);
// the deadline runs from it.
std::atomic<long long> g_signalledAtNs{0};
static_assert(std::atomic<long long>::is_always_lock_free);
int g_deadlineMs = kQuitDeadlineMs;

long long steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

extern "C" void onTerminationSignal(int signal) {
    if (g_firstSignal == 0) {
        g_firstSignal = signal;
        // clock_gettime may be called in a handler; the steady clock is it.
        timespec now = {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        g_signalledAtNs = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
    ::sem_post(&g_quitRequested);
}

void endAfterDeadline(int deadlineMs) {
    while (::sem_wait(&g_quitRequested) != 0) {
    }
    const std::chrono::steady_clock::time_point signalled{
        std::chrono::nanoseconds(g_signalledAtNs.load())};
    std::this_thread::sleep_until(signalled + std::chrono::milliseconds(deadlineMs));
    static const char message[] =
        "QuorVantis: closing did not end in time after the request to quit; ending now\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(128 + g_firstSignal);
}

} // namespace

void quitOnTerminationSignals(int deadlineMs) {
    if (g_signalPipe[0] >= 0)
        return;
    if (::sem_init(&g_quitRequested, 0, 0) != 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    g_deadlineMs = deadlineMs;
    std::thread([deadlineMs] { endAfterDeadline(deadlineMs); }).detach();
    auto* notifier =
        new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[1], &byte, 1);
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

int withinQuitDeadline(int waitMs) {
    const long long signalledNs = g_signalledAtNs.load();
    if (signalledNs == 0)
        return waitMs;
    const long long leftMs =
        (signalledNs + (long long)g_deadlineMs * 1000000 - steadyNowNs()) / 1000000;
    return int(std::clamp<long long>(leftMs - kQuitMarginMs, 0, waitMs));
}

} // namespace qv::startup
