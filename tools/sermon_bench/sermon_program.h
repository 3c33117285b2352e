#pragma once

// The program as `main` starts it, for one run of the bench: a scratch
// profile, the environment of the development service the run talks to, a
// keyring in memory, a browser that follows the sign-in redirect and a
// microphone the run feeds. Both runs, on the virtual clock and on the real
// one, start and end it the same way.

#include "app/program.h"
#include "core/settings/app_settings.h"
#include "features/verses/models/live_state.h"
#include "platform/state/providers.h"
#include "sermon_score.h"
#include "support/fake_audio_recorder.h"
#include "support/scoped_environment.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace qv {
class AuthService;
class GoogleAuthService;
namespace test {
class MemoryTokenStore;
class RedirectFollowingLauncher;
} // namespace test
namespace transcription {
class TranscriptionController;
} // namespace transcription
} // namespace qv

namespace qv::sermon_bench {

// What a Live or Preview card shows, as the score counts it.
std::optional<Passage> passageOf(const verses::VerseRefPtr& ref);

class BenchProgram {
public:
    // Waits until the condition holds; throws when the program does not get
    // there. `what` names the state in the error.
    using WaitFor = std::function<void(const std::function<bool()>& done, const char* what)>;

    // The profile under `home`; `service` is what the development service
    // (or its stand-ins) tells the program to talk to.
    BenchProgram(const QString& home, const QList<QPair<QString, QString>>& service);
    ~BenchProgram();
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;

    // Starts the program, signs in through its own button and waits for the
    // transcription start-up with the built-in Bible text found.
    void startSignedIn(const WaitFor& waitFor);

    app::Program& program() { return *program_; }
    state::Container& container() { return *program_->container(); }
    transcription::TranscriptionController& controller();
    test::FakeAudioSystem& audio() { return audio_; }

private:
    test::ScopedEnvironment environment_;
    AppSettings savedSettings_;
    test::FakeAudioSystem audio_;
    std::shared_ptr<test::MemoryTokenStore> keyring_;
    std::shared_ptr<test::RedirectFollowingLauncher> browser_;
    state::Provider<std::shared_ptr<AuthService>> keyringOverride_;
    state::Provider<std::shared_ptr<GoogleAuthService>> browserOverride_;
    state::Provider<audio::AudioRecorderFactory> recorders_;
    std::unique_ptr<app::Program> program_;
};

} // namespace qv::sermon_bench
