#pragma once

#include "app/startup.h"
#include "platform/state/container.h"

#include <memory>

namespace qv::app {

class QuorvantisApp;

// The program as `main` runs it once the application object exists: its
// names, the start-up steps and the root window shown. End-to-end tests run
// this same object.
class Program {
public:
    static constexpr const char* kName = "QuorVantis";
    // After the first frame, the longest the work for after the first screen
    // waits for the sign-in check.
    static constexpr int kFirstScreenPatienceMs = 2000;
    static constexpr int kDatabaseSettleMs = 30000;

    explicit Program(StartupSeams seams = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Non-zero when start-up ended early; the event loop is then not run.
    int exitCode() const { return started_.exitCode; }
    state::Container* container() const { return started_.container.get(); }
    QuorvantisApp* root() const { return root_.get(); }

private:
    void prepareSignedInConsole(state::Container& container);
    void watchSignInCheck(state::Container& container);
    void settleFirstScreen();

    StartupResult started_;
    // Destroyed before the container it reads.
    std::unique_ptr<QuorvantisApp> root_;
    state::Subscription signedIn_;
    state::Subscription signInChecked_;
    bool signInKnown_ = false;
    bool firstFrameDrawn_ = false;
    bool settled_ = false;
};

} // namespace qv::app
