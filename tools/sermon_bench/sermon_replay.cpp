#include "sermon_replay.h"

#include "app/quorvantis_app.h"
#include "base/errors.h"
#include "core/ui/tween.h"
#include "features/bibles/bibles_db.h"
#include "features/transcription/transcription_controller.h"
#include "features/verses/verses_controller.h"
#include "platform/db/database.h"
#include "sermon_program.h"
#include "support/dev_service.h"
#include "support/fake_stt_server.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <cmath>

namespace qv::sermon_bench {

namespace {

using transcription::AutoFireMode;
using transcription::transcriptionControllerProvider;

// One statement through the Bible database: it runs after every read asked
// for before it, and answers after theirs.
QCoro::Task<> bibleDatabaseBarrier() {
    const std::shared_ptr<db::Database> database = co_await bibles::BiblesDb::open();
    co_await database->rawQuery(QStringLiteral("SELECT 1"));
}

class Bench {
public:
    Bench(const ReplayOptions& options, const QString& home)
        : options_(options), time_(QDateTime::currentMSecsSinceEpoch()), dev_(0, 0),
          program_(home, dev_.environment()) {
        if (!dev_.isListening())
            throw Error("the development service could not listen");
    }

    ~Bench() {
        watch_ = {};
        transcriptWatch_ = {};
    }

    Replay run() {
        start();
        Replay result{options_.sermon, options_.mode, options_.script, {}, options_.wordSeconds};
        startMs_ = time_.nowMs();
        for (int i = 0; i < options_.script.size(); ++i)
            say(i);
        advanceTo(options_.script.back().at + options_.tail);
        result.events = std::move(events_);
        test::run(controller().stop());
        return result;
    }

private:
    state::Container& container() { return program_.container(); }
    transcription::TranscriptionController& controller() { return program_.controller(); }
    const transcription::TranscriptionState& heard() {
        return container().read(transcriptionControllerProvider);
    }

    // Waits for a state with the virtual clock following real time (start-up
    // and sign-in, where nothing is measured and the program's time-outs must
    // mean what they say on a slow machine), or standing still.
    void waitFor(const std::function<bool()>& done, const char* what, bool clockRuns) {
        QDeadlineTimer deadline(options_.stuckAfterMs);
        QElapsedTimer sinceAdvance;
        sinceAdvance.start();
        while (!done()) {
            if (deadline.hasExpired())
                throw TimeoutError(
                    QStringLiteral("%1 %2: the program did not come to this: %3")
                        .arg(options_.sermon, options_.mode, QString::fromUtf8(what)));
            QCoreApplication::processEvents();
            // Sleeps until something arrives (a socket, a database answer, a
            // posted event), or the real wake-up lets the clock and the
            // deadline be looked at.
            if (!done())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (clockRuns && !done())
                time_.advance(sinceAdvance.restart());
        }
    }

    void start() {
        wakeUp_.start(5);
        program_.startSignedIn([this](const std::function<bool()>& done, const char* what) {
            waitFor(done, what, true);
        });
        bool started = false;
        std::exception_ptr failure;
        spawn([](Bench* self, bool& started, std::exception_ptr& failure) -> QCoro::Task<> {
            try {
                co_await self->controller().start();
            } catch (...) {
                failure = std::current_exception();
            }
            started = true;
        }(this, started, failure));
        waitFor([&] { return started; }, "listening", true);
        if (failure)
            std::rethrow_exception(failure);
        if (!heard().isListening)
            throw Error("the session did not start listening");
        waitFor([&] { return !dev_.speech().connections().empty(); }, "the speech connection",
                true);
        controller().setAutoFireMode(
            options_.mode == QLatin1String("Hybrid") ? AutoFireMode::hybrid : AutoFireMode::auto_);
        settle();
        // Drawing the console for every frame of the virtual clock took half
        // the run, and nothing the bench measures hangs on it.
        if (!options_.shown)
            program_.program().root()->hide();

        watch_ = container().listen(verses::versesControllerProvider,
                                    [this](const verses::VersesState& s) {
                                        ++changes_;
                                        note(Side::live, passageOf(s.liveVerse), live_);
                                        note(Side::preview, passageOf(s.previewVerse), preview_);
                                    });
        transcriptWatch_ =
            container().listen(transcriptionControllerProvider,
                               [this](const transcription::TranscriptionState&) { ++changes_; });
        wakeUp_.start(50);
        const verses::VersesState& now = container().read(verses::versesControllerProvider);
        live_ = passageOf(now.liveVerse);
        preview_ = passageOf(now.previewVerse);
    }

    void note(Side side, std::optional<Passage> passage, std::optional<Passage>& standing) {
        if (passage == standing)
            return;
        standing = passage;
        events_.push_back({line_, double(time_.nowMs() - startMs_) / 1000.0, side, passage});
    }

    // Until everything the last step set going is done: the service's
    // detection answered, every read of the Bible database asked for so far
    // answered and what followed from it run, until a round changes nothing.
    void settle() {
        for (bool changed = true; changed;) {
            const quint64 before = changes_;
            waitFor([&] { return controller().serviceDetectionIdle(); },
                    "the service's detection to answer", false);
            bool done = false;
            spawn([](bool& done) -> QCoro::Task<> {
                try {
                    co_await bibleDatabaseBarrier();
                } catch (...) {
                }
                done = true;
            }(done));
            waitFor([&] { return done; }, "the Bible database", false);
            QCoreApplication::processEvents();
            changed = changes_ != before;
        }
    }

    qint64 virtualMs(double seconds) const {
        return startMs_ + qint64(std::llround(seconds * 1000));
    }

    // Moves the clock to this second of the sermon. The timers due on the way
    // fire at their own times, a step of at least kStepMs at a time, and the
    // program finishes what they start before the next step: what a timer
    // sets going through the database is timed to that step.
    static constexpr qint64 kStepMs = 50;
    void advanceTo(double seconds) {
        const qint64 target = virtualMs(seconds);
        for (;;) {
            const qint64 next = time_.nextDueInMs();
            if (next < 0 || time_.nowMs() + next > target)
                break;
            time_.advance(std::min(std::max(next, kStepMs), target - time_.nowMs()));
            settle();
        }
        if (target > time_.nowMs())
            time_.advance(target - time_.nowMs());
        settle();
    }

    // Loaders of hidden panels that animate on and on cost a timer every
    // 16 ms of the virtual clock, which the bench would step through one by
    // one; nobody sees them, and nothing the bench measures hangs on them.
    void stopHiddenAnimations() {
        for (ui::Tween* tween : program_.program().root()->findChildren<ui::Tween*>()) {
            const auto* widget = qobject_cast<const QWidget*>(tween->parent());
            if (tween->isRunning() && widget && !widget->isVisible())
                tween->stop();
        }
    }

    void say(int index) {
        stopHiddenAnimations();
        const ScriptLine& line = options_.script[index];
        const QStringList words = line.text.split(u' ', Qt::SkipEmptyParts);
        const std::vector<double> times = wordTimes(options_.script, index, options_.wordSeconds);
        const double from = index == 0 ? 0.0 : options_.script[index - 1].at;
        for (qsizetype k = 1; k < words.size(); ++k) {
            advanceTo(times[size_t(k - 1)]);
            line_ = index;
            const QString interim = words.mid(0, k).join(u' ');
            dev_.speech().sendResult(interim, false);
            waitFor([&] { return heard().currentPartial == interim; }, "an interim text", false);
            settle();
        }
        advanceTo(line.at);
        line_ = index;
        const qsizetype kept = heard().transcriptLines.size();
        dev_.speech().sendResult(line.text, true, from, std::max(0.0, line.at - from));
        // A final line that the line before holds is dropped.
        waitFor(
            [&] {
                const auto& lines = heard().transcriptLines;
                return lines.size() > kept ||
                       (!lines.isEmpty() && lines.last().contains(line.text) &&
                        heard().currentPartial.isEmpty());
            },
            "a final line", false);
        settle();
    }

    ReplayOptions options_;
    // Real time, only to look at the deadline of a wait.
    QTimer wakeUp_;
    test::FakeTimeSource time_;
    test::DevService dev_;
    BenchProgram program_;
    state::Subscription watch_;
    state::Subscription transcriptWatch_;
    qint64 startMs_ = 0;

    int line_ = 0;
    quint64 changes_ = 0;
    std::optional<Passage> live_;
    std::optional<Passage> preview_;
    std::vector<ShownEvent> events_;
};

} // namespace

Replay replay(const ReplayOptions& options, const QString& home) {
    Bench bench(options, home);
    return bench.run();
}

} // namespace qv::sermon_bench
