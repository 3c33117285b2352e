#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace qv {
namespace state {
class Container;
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

// Loads libmpv by creating and destroying a player core.
void ensureMediaPlayerReady();
// Loads SQLite (an in-memory database opened and closed).
void ensureDatabaseReady();

// The parts of start-up that tests replace.
struct StartupSeams {
    std::function<void()> initMediaPlayer = ensureMediaPlayerReady;
    std::function<void()> loadSqlite = ensureDatabaseReady;
    // Tells the user which library is missing (a message box by default).
    std::function<void(const QString& library, const QString& detail)> showLoadFailure;
    // Runs on the new container before the root (tests swap the browser and
    // the keyring there).
    std::function<void(state::Container&)> prepareContainer;
    // Runs the root inside the container (step 12).
    std::function<void(state::Container&)> runRoot;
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
    // Non-zero when start-up ended before the root ran.
    int exitCode = 0;
};

// The guarded body: the start-up steps in order, awaiting nothing. An
// exception ends the body at its step: before the container exists nothing
// is logged; a missing native library is shown to the user by name; either
// way the result carries a non-zero exit code.
StartupResult runStartup(StartupSeams seams = {});

} // namespace qv::app
