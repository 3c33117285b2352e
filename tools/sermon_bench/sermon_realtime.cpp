#include "sermon_realtime.h"

#include "app/program.h"
#include "app/quorvantis_app.h"
#include "base/errors.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/google_auth_service.h"
#include "core/services/auth/google_sign_in_facility.h"
#include "core/services/error/app_error_handler.h"
#include "core/settings/app_settings.h"
#include "e2e/soak_stand_ins.h"
#include "features/bibles/bibles_db.h"
#include "features/casting/casting_notifier.h"
#include "features/songs/songs_db.h"
#include "features/transcription/audio_providers.h"
#include "features/transcription/transcription_controller.h"
#include "features/verses/verses_controller.h"
#include "platform/cast_host/cast_window.h"
#include "platform/db/database.h"
#include "platform/db/database_factory.h"
#include "platform/router/router.h"
#include "support/event_watch.h"
#include "support/fake_audio_recorder.h"
#include "support/memory_token_store.h"
#include "support/redirect_following_launcher.h"
#include "support/test_util.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace qv::sermon_bench {

namespace {

using transcription::AutoFireMode;
using transcription::transcriptionControllerProvider;

constexpr double kBytesPerSecond = 32000;

std::optional<Passage> shownPassage(const verses::VerseRefPtr& ref) {
    if (!ref)
        return std::nullopt;
    std::optional<int> end;
    if (ref->verseEnd && *ref->verseEnd != ref->verse)
        end = ref->verseEnd;
    return Passage{ref->book, ref->chapter, ref->verse, end};
}

QCoro::Task<> closeBibles() {
    const std::shared_ptr<db::Database> database = co_await bibles::BiblesDb::open();
    co_await database->close();
}

// Variables set for a run, put back as they were after it.
class RunEnvironment {
public:
    RunEnvironment() = default;
    RunEnvironment(const RunEnvironment&) = delete;
    RunEnvironment& operator=(const RunEnvironment&) = delete;
    ~RunEnvironment() {
        for (auto it = saved_.begin(); it != saved_.end(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }
    void set(const QByteArray& name, const QString& value) {
        if (!saved_.contains(name))
            saved_.insert(name, qEnvironmentVariableIsSet(name.constData())
                                    ? std::optional(qgetenv(name.constData()))
                                    : std::nullopt);
        qputenv(name.constData(), value.toUtf8());
    }

private:
    QHash<QByteArray, std::optional<QByteArray>> saved_;
};

QList<test::FakeSttServer::TimedLine> timedLines(const QList<ScriptLine>& script) {
    QList<test::FakeSttServer::TimedLine> lines;
    for (const ScriptLine& line : script)
        lines.append({line.at, line.text});
    return lines;
}

class TimedRun {
public:
    TimedRun(const RealTimeOptions& options, const QString& home)
        : options_(options), savedSettings_(appSettings()),
          standIns_(timedLines(options.script), true),
          keyring_(std::make_shared<test::MemoryTokenStore>()),
          browser_(std::make_shared<test::RedirectFollowingLauncher>()),
          keyringOverride_("timedKeyring",
                           [this](state::Ref&) { return std::make_shared<AuthService>(keyring_); }),
          browserOverride_("timedBrowser",
                           [this](state::Ref&) {
                               return std::make_shared<GoogleAuthService>(
                                   std::make_shared<DesktopGoogleSignInFacility>(), browser_,
                                   appSettings().googleClientId, appSettings().productWebsite,
                                   appSettings().googleAuthorizationEndpoint);
                           }),
          recorders_("timedRecorders", [this](state::Ref&) { return audio_.factory(); }) {
        if (!standIns_.ready())
            throw Error("the development service's stand-ins did not start");
        browser_->mode = test::RedirectFollowingLauncher::Mode::Browse;
        environment_.set("HOME", home);
        environment_.set("XDG_CONFIG_HOME", QDir(home).filePath(QStringLiteral(".config")));
        environment_.set("XDG_DATA_HOME", QDir(home).filePath(QStringLiteral(".local/share")));
        environment_.set("XDG_CACHE_HOME", QDir(home).filePath(QStringLiteral(".cache")));
        for (const auto& [name, value] : standIns_.environment())
            environment_.set(name.toUtf8(), value);
        setAppSettings(AppSettings::load());
        AppErrorHandler::resetForTests();
        for (const ScriptLine& line : options_.script)
            saidAt_.emplace_back(size_t(line.text.split(u' ', Qt::SkipEmptyParts).size()), -1.0);
    }

    ~TimedRun() {
        paints_.reset();
        watch_ = {};
        standIns_.onWords = nullptr;
        standIns_.onFinal = nullptr;
        program_.reset();
        try {
            test::run(closeBibles());
        } catch (...) {
        }
        bibles::BiblesDb::resetForTests();
        songs::SongsDb::resetForTests();
        db::setDatabaseFactory(nullptr);
        AppErrorHandler::resetForTests();
        setAppSettings(savedSettings_);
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

    state::Container& container() { return *program_->container(); }
    transcription::TranscriptionController& controller() {
        return container().notifier(transcriptionControllerProvider);
    }
    double seconds() const { return double(clock_.nsecsElapsed()) / 1e9; }
    double secondsAt(double steadyMs) const { return (steadyMs - startedAtMs_) / 1000.0; }

    void waitFor(const std::function<bool()>& done, const char* what, int ms = 60'000) {
        if (!test::waitUntil(done, ms))
            throw TimeoutError(QStringLiteral("%1 %2: the program did not come to this: %3")
                                   .arg(options_.sermon, options_.mode, QString::fromUtf8(what)));
    }

    void start() {
        app::StartupSeams seams;
        seams.prepareContainer = [this](state::Container& c) {
            c.overrideWith(authServiceProvider, keyringOverride_);
            c.overrideWith(googleAuthServiceProvider, browserOverride_);
            c.overrideWith(transcription::audioRecorderFactoryProvider, recorders_);
        };
        seams.showLoadFailure = [](const QString& library, const QString& detail) {
            throw Error(QStringLiteral("%1: %2").arg(library, detail));
        };
        program_ = std::make_unique<app::Program>(std::move(seams));
        if (program_->exitCode() != 0 || !program_->root())
            throw Error("the program did not start");
        router::Router& router = program_->root()->router();
        waitFor([&] { return router.path() == QLatin1String("/login"); }, "the sign-in page");
        auto* button = program_->root()->findChild<QPushButton*>(QStringLiteral("googleSignIn"));
        if (!button)
            throw Error("no sign-in button");
        button->click();
        waitFor(
            [&] {
                return container().read(authNotifierProvider).isAuthenticated() &&
                       router.path() == QLatin1String("/presenter");
            },
            "signed in");
        waitFor([&] { return controller().startupDone(); }, "the transcription start-up");
        if (!controller().localKjvVersionId())
            throw Error("the built-in Bible text was not found");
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
            for (int k = 0; k < words && size_t(k) < said.size(); ++k)
                if (said[size_t(k)] < 0)
                    said[size_t(k)] = secondsAt(atMs);
        };
        standIns_.onFinal = [this](int line, double atMs) {
            if (line < 0 || size_t(line) >= saidAt_.size())
                return;
            for (double& at : saidAt_[size_t(line)])
                if (at < 0)
                    at = secondsAt(atMs);
            finals_ = std::max(finals_, line + 1);
        };
        const verses::VersesState& now = container().read(verses::versesControllerProvider);
        live_ = shownPassage(now.liveVerse);
        preview_ = shownPassage(now.previewVerse);
        watch_ = container().listen(verses::versesControllerProvider,
                                    [this](const verses::VersesState& s) {
                                        note(Side::live, shownPassage(s.liveVerse), live_);
                                        note(Side::preview, shownPassage(s.previewVerse), preview_);
                                    });
    }

    // The projector: a cast window on the first screen that is not the
    // console's, whose frames are the live screen as the program captures it.
    void openCastWindow() {
        auto& casting = container().notifier(casting::castingProvider);
        test::waitUntil(
            [&] { return !container().read(casting::castingProvider).displays.empty(); }, 3000);
        const auto& displays = container().read(casting::castingProvider).displays;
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
                const auto next =
                    std::upper_bound(script.begin(), script.end(), heard,
                                     [](double t, const ScriptLine& l) { return t < l.at; });
                const int line = int(next - script.begin());
                const double speed =
                    line < script.size() && !atOwnPace(line) ? options_.between : 1.0;
                const double until = line < script.size() ? next->at : end;
                const double step = std::min(real * speed, until - heard);
                if (step <= 0)
                    break;
                heard += step;
                real -= step / speed;
            }
            const qint64 due = qint64(std::min(heard, end) * kBytesPerSecond) & ~qint64(1);
            if (due > pushed) {
                audio_.push(QByteArray(int(due - pushed), '\0'));
                pushed = due;
            }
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
        if (finals_ < script.size())
            throw TimeoutError(QStringLiteral("%1 %2: the speech stand-in said %3 of %4 lines")
                                   .arg(options_.sermon, options_.mode)
                                   .arg(finals_)
                                   .arg(script.size()));
        // What the last words set going.
        test::waitUntil([] { return false; }, 1000);
    }

    RunEnvironment environment_;
    RealTimeOptions options_;
    AppSettings savedSettings_;
    test::SoakStandIns standIns_;
    test::FakeAudioSystem audio_;
    std::shared_ptr<test::MemoryTokenStore> keyring_;
    std::shared_ptr<test::RedirectFollowingLauncher> browser_;
    state::Provider<std::shared_ptr<AuthService>> keyringOverride_;
    state::Provider<std::shared_ptr<GoogleAuthService>> browserOverride_;
    state::Provider<audio::AudioRecorderFactory> recorders_;
    std::unique_ptr<app::Program> program_;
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
