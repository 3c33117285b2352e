/*
 * Takes a thread's call stack by making that thread run backtrace() in a signal handler, while the
 * asking thread waits. The two sides share static storage guarded by stackSampleState, which goes
 * from idle (0) through asked, being taken and taken, then back to 0. sample() returns raw
 * addresses only; describe() turns them into text afterwards by running addr2line, so the slow
 * part does not hold up the sampled thread.
 */
#include "support/thread_stack_sampler.h"

#include <QHash>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <execinfo.h>
#include <thread>

namespace qv::test {

namespace {

constexpr int kStackSampleFrames = 64;

// The handler's hand-over: asked (1), being taken (2), taken (3).
std::atomic<int> stackSampleState{0};
// Fixed storage, because a signal handler must not allocate. The asker reads it only after the
// state has become 3.
void* stackSampleFrames[kStackSampleFrames];
int stackSampleCount = 0;
struct sigaction stackSamplePrevious {};

void takeStackSample(int) {
    int asked = 1;
    // A signal that arrives after sample() has given up finds 0 here and leaves the buffer alone.
    if (!stackSampleState.compare_exchange_strong(asked, 2))
        return;
    stackSampleCount = backtrace(stackSampleFrames, kStackSampleFrames);
    stackSampleState = 3;
}

} // namespace

ThreadStackSampler::ThreadStackSampler() : thread_(pthread_self()), signal_(SIGRTMIN + 7) {
    // The unwinder loads on first use, which a signal handler must not do.
    void* warm[2];
    backtrace(warm, 2);
    struct sigaction action {};
    action.sa_handler = &takeStackSample;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal_, &action, &stackSamplePrevious);
}

ThreadStackSampler::~ThreadStackSampler() {
    sigaction(signal_, &stackSamplePrevious, nullptr);
}

std::vector<void*> ThreadStackSampler::sample(int timeoutMs) {
    int idle = 0;
    // Anything but idle means another sample is under way, and this call returns empty.
    if (!stackSampleState.compare_exchange_strong(idle, 1))
        return {};
    pthread_kill(thread_, signal_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // When the time is up but the handler has already moved the state to 2, the withdrawal fails
    // and the loop waits for 3, so the buffer is not given up while it is being written.
    while (stackSampleState != 3) {
        int asked = 1;
        // Not delivered in time: withdrawn, unless the handler has begun.
        if (std::chrono::steady_clock::now() > deadline &&
            stackSampleState.compare_exchange_strong(asked, 0))
            return {};
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The handler's own frame and the signal trampoline go first.
    std::vector<void*> frames;
    for (int i = 2; i < stackSampleCount; ++i)
        frames.push_back(stackSampleFrames[i]);
    // Released only after the copy, since the next request may overwrite the frames.
    stackSampleState = 0;
    return frames;
}

QStringList ThreadStackSampler::describe(const std::vector<void*>& frames) {
    // Per loaded object, the offsets to read (a return address less one
    // points into the call).
    struct Place {
        QString object;
        quintptr offset = 0;
    };
    std::vector<Place> places;
    QHash<QString, QStringList> offsetsOf;
    for (void* frame : frames) {
        const auto address = reinterpret_cast<quintptr>(frame) - 1;
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_fname) {
            places.push_back({});
            continue;
        }
        // addr2line wants offsets within the object: address 0x7f0000001234 in an object loaded at
        // 0x7f0000000000 gives 0x1234.
        const Place place{QString::fromLocal8Bit(info.dli_fname),
                          address - reinterpret_cast<quintptr>(info.dli_fbase)};
        places.push_back(place);
        offsetsOf[place.object].append(QStringLiteral("0x%1").arg(place.offset, 0, 16));
    }
    QHash<QString, QStringList> namesOf;
    for (auto it = offsetsOf.cbegin(); it != offsetsOf.cend(); ++it) {
        QProcess addr2line;
        // With -p each address gets a single output line, so line n answers the nth offset of this
        // object.
        addr2line.start(QStringLiteral("addr2line"),
                        QStringList{"-f", "-C", "-p", "-e", it.key()} + it.value());
        if (addr2line.waitForFinished(30000))
            namesOf[it.key()] =
                QString::fromLocal8Bit(addr2line.readAllStandardOutput()).split(QLatin1Char('\n'));
    }
    QHash<QString, int> next;
    QStringList lines;
    for (const Place& place : places) {
        if (place.object.isEmpty()) {
            lines.append(QStringLiteral("??"));
            continue;
        }
        const int index = next[place.object]++;
        const QStringList& names = namesOf[place.object];
        QString name = index < names.size() ? names[index] : QString();
        if (name.isEmpty() || name.startsWith(QLatin1String("??")))
            name = QStringLiteral("%1+0x%2").arg(place.object).arg(place.offset, 0, 16);
        lines.append(name);
    }
    return lines;
}

} // namespace qv::test
