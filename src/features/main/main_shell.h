#pragma once

#include <QString>
#include <QWidget>

namespace qv::router {
class Router;
}

namespace qv::state {
class Container;
}

namespace qv::ui {
class WindowResizeWatch;
}

namespace qv::live_output {
class CaptureSurface;
}

namespace qv::main_shell {

class NavDrawer;
class ShellAppBar;
class SigningOutOverlay;

// The title of a branch of the shell; any other index gives "".
QString labelForBranch(int index);

// Pulls the account and the Bible version lists afresh and says so with a
// short notification over the context's window. The account refresh runs on
// its own; the notification does not wait for it.
void refreshAppInfo(state::Container& container, QWidget* context);

// The frame around the router's branches: app bar, drawer and body. The
// follow display branch is shown bare, and narrow windows get no app bar or
// drawer.
class MainShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFollowDisplayBranch = 2;

    // Takes the router's branch area into its body. Works in the run's
    // container.
    MainShell(router::Router& router, state::Container& container, QWidget* branchArea,
              QWidget* parent = nullptr);
    ~MainShell() override;

    int currentIndex() const;
    // Bare: the follow display, nothing around it.
    bool isBare() const { return mode_ == Mode::bare; }
    bool hasAppBar() const { return mode_ == Mode::framed; }
    bool hasDrawer() const { return mode_ == Mode::framed; }
    bool isDrawerOpen() const;
    void openDrawer();
    void closeDrawer();

    ShellAppBar* appBar() const { return appBar_; }
    NavDrawer* drawer() const { return drawer_; }
    QWidget* body() const { return body_; }
    QWidget* branchArea() const { return branchArea_; }
    // Shown while a sign-out waits for the service.
    SigningOutOverlay* signingOutOverlay() const { return signingOut_; }
    // The off-screen capture surface of the live output; none while the
    // follow display is shown.
    live_output::CaptureSurface* captureSurface() const { return captureSurface_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Mode { bare, narrow, framed };

    void rebuild();
    void placeOverlays();
    void _goToIndex(int index);
    void _wrapWithNdiCapture();
    void placeCaptureSurface();
    void connectActions();
    // Once per sign-in, when no keyring keeps the session: it ends with the
    // program, and the operator signs in again at the next start.
    void tellSessionThisRunOnly();

    router::Router& router_;
    state::Container& container_;
    QWidget* branchArea_;
    ShellAppBar* appBar_;
    QWidget* body_;
    QWidget* scrim_;
    NavDrawer* drawer_;
    SigningOutOverlay* signingOut_ = nullptr;
    ui::WindowResizeWatch* windowWatch_ = nullptr;
    Mode mode_ = Mode::framed;

    // The live output's capture surface: 1920 by 1080, 10000 px to the left
    // of and above the frame, never on the follow display.
    live_output::CaptureSurface* captureSurface_ = nullptr;
    // The keyboard shortcut layer that wraps the whole content in every mode
    // (empty until it is built).
    QObject* globalShortcuts_ = nullptr;
    bool toldThisRunOnly_ = false;
    // Long enough to read; it needs no answer.
    static constexpr int kThisRunOnlyMs = 10'000;
};

} // namespace qv::main_shell
