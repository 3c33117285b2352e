#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace qv {
namespace state {
class Container;
}
namespace video {
class MediaLibrary;
}
namespace update {
class UpdateEngine;
class UpdaterDiagnostics;
} // namespace update
} // namespace qv

namespace qv::app {

// A native library the program cannot run without could not be loaded.
class NativeLibraryError : public std::runtime_error {
public:
    NativeLibraryError(QString library, const QString& detail)
        : std::runtime_error((library + QStringLiteral(": ") + detail).toStdString()),
          library_(std::move(library)) {}
    const QString& library() const { return library_; }

private:
    QString library_;
};

// Called on the event loop when a native library turns out to be missing
// after start-up went on, with what failed.
using LateLoadFailure = std::function<void(const QString& detail)>;

// Readies the opening of `library` (with a player core made and destroyed)
// on a thread of its own: `failed` runs on the event loop when it cannot be
// opened. The opening starts once the first screen is settled
// (`StartupResult::afterFirstScreen`), or at the first call.
void startMediaPlayer(video::MediaLibrary& library, LateLoadFailure failed);
// Loads SQLite (an in-memory database opened and closed).
void ensureDatabaseReady();

// The parts of start-up that tests replace.
struct StartupSeams {
    // The libmpv the run opens (none: the run's, video::mediaLibrary()).
    video::MediaLibrary* mediaLibrary = nullptr;
    std::function<void()> loadSqlite = ensureDatabaseReady;
    // Tells the user which library is missing (a message box by default).
    std::function<void(const QString& library, const QString& detail)> showLoadFailure;
    // Runs on the new container before the root (tests swap the browser and
    // the keyring there).
    std::function<void(state::Container&)> prepareContainer;
    // Runs the root inside the container (step 12).
    std::function<void(state::Container&)> runRoot;
    // Ends the run with an exit status (QCoreApplication::exit by default).
    std::function<void(int status)> quit;
};

// What start-up leaves running for the whole run.
struct StartupResult {
    StartupResult();
    StartupResult(StartupResult&&) noexcept;
    StartupResult& operator=(StartupResult&&) noexcept;
    ~StartupResult();

    std::unique_ptr<state::Container> container;
    std::unique_ptr<update::UpdaterDiagnostics> diagnostics;
    std::unique_ptr<update::UpdateEngine> updateEngine;
    // Work the first screen does not need, for once it is settled (drawn,
    // and the sign-in check ended): opening libmpv, whose loading holds the
    // dynamic loader, so the libraries the window and the sign-in check load
    // meanwhile would wait for it.
    std::vector<std::function<void()>> afterFirstScreen;
    // Non-zero when start-up ended before the root ran.
    int exitCode = 0;
};

// The guarded body: the start-up steps in order, awaiting nothing. An
// exception ends the body at its step: before the container exists nothing
// is logged; a missing native library is shown to the user by name; either
// way the result carries a non-zero exit code. libmpv opens while the first
// window is made and shown (nothing on it plays media): when it cannot be
// opened, the user is told by name once that is known and the run ends with
// a non-zero exit status.
StartupResult runStartup(StartupSeams seams = {});

} // namespace qv::app
