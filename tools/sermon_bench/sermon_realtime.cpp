#include "sermon_realtime.h"

#include "app/quorvantis_app.h"
#include "base/errors.h"
#include "e2e/soak_stand_ins.h"
#include "features/casting/casting_notifier.h"
#include "features/transcription/transcription_controller.h"
#include "features/verses/verses_controller.h"
#include "platform/cast_host/cast_window.h"
#include "sermon_program.h"
#include "support/event_watch.h"
#include "support/test_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace qv::sermon_bench {

namespace {

using transcription::AutoFireMode;
using transcription::transcriptionControllerProvider;

// Audio bytes that stand for one second of the script: 10 ms at the spoken pace is 320 bytes.
constexpr double kBytesPerSecond = 32000;

QList<test::FakeSttServer::TimedLine> timedLines(const QList<ScriptLine>& script) {
    QList<test::FakeSttServer::TimedLine> lines;
    for (const ScriptLine& line : script)
        lines.append({line.at, line.text});
    return lines;
}

class TimedRun {
public:
    TimedRun(const RealTimeOptions& options, const QString& home)
        : options_(options), standIns_(timedLines(options.script), true),
          program_(home, standIns_.environment()) {
        if (!standIns_.ready())
            throw Error("the development service's stand-ins did not start");
        // One slot for each word, split at spaces as the scoring splits a line, so a word index
        // means the same in both. -1 marks a word not said yet.
        for (const ScriptLine& line : options_.script)
            saidAt_.emplace_back(size_t(line.text.split(u' ', Qt::SkipEmptyParts).size()), -1.0);
    }

    ~TimedRun() {
        // The callbacks write into vectors declared after watch_ and paints_. Members are
        // destroyed in reverse order, so those vectors would go first, and a paint or state change
        // during the program's shutdown would write into dead memory.
        paints_.reset();
        watch_ = {};
        standIns_.onWords = nullptr;
        standIns_.onFinal = nullptr;
    }

    Replay run() {
        start();
        speak();
        Replay result{options_.sermon, options_.mode, options_.script, {}, 0};
        result.saidAt = saidAt_;
        // The last word said before a change: the line it belongs to.
        for (Change& c : changes_) {
            int line = 0;
            for (size_t i = 0; i < saidAt_.size(); ++i)
                if (saidAt_[i].front() >= 0 && saidAt_[i].front() <= c.at)
                    line = int(i);
            std::optional<double> framed;
            if (castWindow_) {
                // frames_ is filled in time order, which the binary search needs. A change after
                // the last recorded frame keeps no frame time.
                const auto after = std::lower_bound(frames_.begin(), frames_.end(), c.at);
                if (after != frames_.end())
                    framed = *after;
            }
            result.events.push_back({line, c.at, c.side, c.passage, framed});
        }
        result.framesMeasured = castWindow_ != nullptr;
        test::run(controller().stop());
        return result;
    }

private:
    struct Change {
        double at = 0;
        Side side = Side::live;
        std::optional<Passage> passage;
    };

    state::Container& container() { return program_.container(); }
    transcription::TranscriptionController& controller() { return program_.controller(); }
    double seconds() const { return double(clock_.nsecsElapsed()) / 1e9; }
    double secondsAt(double steadyMs) const { return (steadyMs - startedAtMs_) / 1000.0; }

    void waitFor(const std::function<bool()>& done, const char* what, int ms = 60'000) {
        if (!test::waitUntil(done, ms))
            throw TimeoutError(QStringLiteral("%1 %2: the program did not come to this: %3")
                                   .arg(options_.sermon, options_.mode, QString::fromUtf8(what)));
    }

    void start() {
        program_.startSignedIn(
            [this](const std::function<bool()>& done, const char* what) { waitFor(done, what); });
        openCastWindow();
        test::run(controller().start());
        if (!container().read(transcriptionControllerProvider).isListening)
            throw Error("the session did not start listening");
        waitFor(
            [&] {
                return standIns_.ask({{"ask", "live"}}).value("speechConnections", 0) >= 1;
            },
            "the speech connection");
        controller().setAutoFireMode(
            options_.mode == QLatin1String("Hybrid") ? AutoFireMode::hybrid : AutoFireMode::auto_);
        // Whatever start-up still had to do, before the clock starts.
        test::waitUntil([] { return false; }, 1000);

        clock_.start();
        startedAtMs_ = test::steadyMs();
        standIns_.onWords = [this](int line, int words, double atMs) {
            if (line < 0 || size_t(line) >= saidAt_.size())
                return;
            auto& said = saidAt_[size_t(line)];
            // `words` counts from the start of the line, so a report of 3 after one of 2 stamps
            // only the third word; the first time a word is reported is kept.
            for (int k = 0; k < words && size_t(k) < said.size(); ++k)
                if (said[size_t(k)] < 0)
                    said[size_t(k)] = secondsAt(atMs);
        };
        standIns_.onFinal = [this](int line, double atMs) {
            if (line < 0 || size_t(line) >= saidAt_.size())
                return;
            // Words that no interim report covered take the time of the final line, so a finished
            // line has no -1 left.
            for (double& at : saidAt_[size_t(line)])
                if (at < 0)
                    at = secondsAt(atMs);
            finals_ = std::max(finals_, line + 1);
        };
        const verses::VersesState& now = container().read(verses::versesControllerProvider);
        // What stands before the first word is the baseline for note(). Without it the first state
        // update would record an old passage as a change.
        live_ = passageOf(now.liveVerse);
        preview_ = passageOf(now.previewVerse);
        watch_ = container().listen(verses::versesControllerProvider,
                                    [this](const verses::VersesState& s) {
                                        note(Side::live, passageOf(s.liveVerse), live_);
                                        note(Side::preview, passageOf(s.previewVerse), preview_);
                                    });
    }

    // The projector: a cast window on the first screen that is not the
    // console's, whose frames are the live screen as the program captures it.
    void openCastWindow() {
        auto& casting = container().notifier(casting::castingProvider);
        test::waitUntil(
            [&] { return !container().read(casting::castingProvider).displays.empty(); }, 3000);
        const auto& displays = container().read(casting::castingProvider).displays;
        // With no second display the run goes on without a cast window: castWindow_ stays null and
        // the result says that no frames were measured.
        if (displays.empty())
            return;
        test::run(casting.toggleDisplay(displays.front()));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* cast = qobject_cast<cast_host::CastWindow*>(w))
                castWindow_ = cast;
        if (!castWindow_ ||
            !test::waitUntil([&] { return !castWindow_->frame().isEmpty(); }, 20000))
            throw Error("the cast window shows no frame");
        lastFrame_ = castWindow_->frame().constData();
        paints_.emplace(castWindow_, QEvent::Paint, [this] {
            const char* frame = castWindow_->frame().constData();
            // A new frame is told by the address of its data, so repainting the same frame adds
            // nothing. Before the clock starts there is no time to give a frame.
            if (frame == lastFrame_ || !clock_.isValid())
                return;
            lastFrame_ = frame;
            frames_.push_back(seconds());
        });
    }

    void note(Side side, std::optional<Passage> passage, std::optional<Passage>& standing) {
        if (passage == standing)
            return;
        standing = passage;
        changes_.push_back({seconds(), side, passage});
    }

    bool counts(int line) const {
        // Script lines are counted from 0 here, the expect file's from 1. The caller must have
        // checked that there is an expect file.
        const auto found = options_.expect->find(line + 1);
        return found != options_.expect->end() &&
               (found->second.kind == u'R' || found->second.kind == u'C');
    }
    // The line after one that counts too: what the program does after a
    // line's end belongs to that line until the next word is said, which a
    // faster line would say within a few milliseconds.
    bool atOwnPace(int line) const {
        return !options_.expect || counts(line) || (line > 0 && counts(line - 1));
    }

    // Hands the program audio as a microphone would, the lines that count at
    // their own pace, so the stand-in says each word at its time.
    void speak() {
        const QList<ScriptLine>& script = options_.script;
        // The script must hold at least one line, here and for the time-out below.
        const double end = script.back().at + options_.tail;
        double heard = 0;
        qint64 pushed = 0;
        double lastTick = seconds();
        QEventLoop loop;
        QTimer pace;
        pace.setTimerType(Qt::PreciseTimer);
        pace.setInterval(10);
        QObject::connect(&pace, &QTimer::timeout, [&] {
            const double now = seconds();
            double real = now - lastTick;
            lastTick = now;
            while (real > 0 && heard < end) {
                // A line's time is when it ends, so the line being spoken is the first whose time
                // lies after `heard`.
                const auto next =
                    std::upper_bound(script.begin(), script.end(), heard,
                                     [](double t, const ScriptLine& l) { return t < l.at; });
                const int line = int(next - script.begin());
                const double speed =
                    line < script.size() && !atOwnPace(line) ? options_.between : 1.0;
                const double until = line < script.size() ? next->at : end;
                // One tick may cross a line's end, where the pace can change. At 8 times the pace
                // 10 ms are worth 0.08 s of script; if the line has 0.04 s left, that takes 5 ms,
                // and the other 5 ms go at the next line's speed.
                const double step = std::min(real * speed, until - heard);
                // A `between` of 0 gives a step of 0, and the loop would never end.
                if (step <= 0)
                    break;
                heard += step;
                real -= step / speed;
            }
            // The total due is computed afresh and made even, so rounding does not add up over the
            // ticks: 32001 bytes due become 32000, and the odd one is made up later.
            const qint64 due = qint64(std::min(heard, end) * kBytesPerSecond) & ~qint64(1);
            if (due > pushed) {
                program_.audio().push(QByteArray(int(due - pushed), '\0'));
                pushed = due;
            }
            // Handing over all the audio is not enough: the final of the last line must have come
            // back too.
            if (heard >= end && finals_ >= script.size())
                loop.quit();
        });
        pace.start();
        QTimer stuck;
        stuck.setSingleShot(true);
        // The stand-in says the last line once it has heard it; a program
        // that stops sending audio never gets there.
        QObject::connect(&stuck, &QTimer::timeout, &loop, &QEventLoop::quit);
        stuck.start(int((script.back().at + options_.tail) * 1000) + 120'000);
        loop.exec();
        pace.stop();
        // Either timer can end the loop, so the count of finals tells a finished run from one that
        // ran out of time.
        if (finals_ < script.size())
            throw TimeoutError(QStringLiteral("%1 %2: the speech stand-in said %3 of %4 lines")
                                   .arg(options_.sermon, options_.mode)
                                   .arg(finals_)
                                   .arg(script.size()));
        // What the last words set going.
        test::waitUntil([] { return false; }, 1000);
    }

    // This is a copy, but `expect` in it is a pointer: the caller's map must outlive the run.
    RealTimeOptions options_;
    test::SoakStandIns standIns_;
    BenchProgram program_;
    state::Subscription watch_;
    cast_host::CastWindow* castWindow_ = nullptr;
    std::optional<test::EventWatch> paints_;
    const char* lastFrame_ = nullptr;

    QElapsedTimer clock_;
    double startedAtMs_ = 0;
    int finals_ = 0;
    std::vector<std::vector<double>> saidAt_;
    std::vector<Change> changes_;
    std::vector<double> frames_;
    std::optional<Passage> live_;
    std::optional<Passage> preview_;
};

} // namespace

Replay replayInRealTime(const RealTimeOptions& options, const QString& home) {
    TimedRun run(options, home);
    return run.run();
}

} // namespace qv::sermon_bench
