/*
 * Builds the frame around the router's branches and keeps it in step with the router, the window's
 * width and the container's state. The constructor puts the bar and the body into one layout
 * inside the shortcut layer, then adds the scrim, the drawer and the sign-out cover as free
 * children that placeOverlays sizes by hand. After that, rebuild picks the mode from the current
 * branch and the width, and sets the bar, the background, the drawer and the capture surface to
 * match. Listeners push sign-in, version and theme into the parts, while clicks go out as calls on
 * the router and the notifiers.
 */
#include "features/main/main_shell.h"

#include "core/ui/window_resize_watch.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "core/providers/app_version_provider.h"
#include "core/providers/font_scale.h"
#include "core/providers/theme_mode_notifier.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/sign_out_flushes.h"
#include "core/ui/app_notification.h"
#include "core/ui/breakpoints.h"
#include "core/ui/settings_requests_provider.h"
#include "core/ui/theme_host.h"
#include "features/bibles/bible_versions_providers.h"
#include "features/follow/user_prefs_publisher.h"
#include "features/live_output/capture_surface.h"
#include "features/main/global_shortcuts.h"
#include "features/main/nav_drawer.h"
#include "features/main/shell_app_bar.h"
#include "features/main/signing_out_overlay.h"
#include "features/presenter/presenter_layout.h"
#include "features/settings/settings_dialog.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::main_shell {

namespace {

// The page background behind the branches, unless the shell is bare.
class ShellBody : public QWidget {
public:
    explicit ShellBody(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("shellBody"));
        // The colour is looked up at each paint, so a theme change needs no more than a repaint.
        connect(&ui::ThemeHost::instance(), &ui::ThemeHost::themeChanged, this,
                qOverload<>(&QWidget::update));
    }
    void setPainted(bool painted) {
        painted_ = painted;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!painted_)
            return;
        QPainter p(this);
        p.fillRect(rect(), ui::activeTheme().pageBackground);
    }

private:
    bool painted_ = true;
};

// Darkens the page behind the open drawer; a tap on it closes the drawer.
class Scrim : public QWidget {
public:
    Scrim(QWidget* parent, std::function<void()> onTap)
        : QWidget(parent), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("drawerScrim"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // 138 of 255 is about 54 percent black, so the page stays visible underneath.
        p.fillRect(rect(), QColor(0, 0, 0, 138));
    }
    // Accepted so that the press stops here instead of climbing to the shell, and the release is
    // delivered to the scrim.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    // Neither the button nor the position is checked, so a release after dragging off the scrim
    // closes the drawer as well.
    void mouseReleaseEvent(QMouseEvent*) override {
        if (onTap_)
            onTap_();
    }

private:
    std::function<void()> onTap_;
};

} // namespace

// The indexes must match the order of the branch list given to setShell in main_feature.cpp, and 2
// must stay the follow display, since kFollowDisplayBranch depends on it.
QString labelForBranch(int index) {
    switch (index) {
    case 0:
        return QStringLiteral("Profile");
    case 1:
        return QStringLiteral("Presenter");
    case 2:
        return QStringLiteral("Follow Live Display");
    case 3:
        return QStringLiteral("Admin");
    case 4:
        return QStringLiteral("Studio");
    default:
        return {};
    }
}

void refreshAppInfo(state::Container& container, QWidget* context) {
    spawn(container.notifier(authNotifierProvider).refreshUser());
    container.invalidate(bibles::localBibleVersionsProvider);
    container.invalidate(bibles::cloudBibleVersionsProvider);
    container.invalidate(bibles::mergedBibleVersionsProvider);
    ui::AppNotification::success(
        context, QStringLiteral("Your account and Bible versions were pulled fresh."),
        {.title = QStringLiteral("Refreshed"), .durationMs = 1500});
}

MainShell::MainShell(router::Router& router, state::Container& container, QWidget* branchArea,
                     QWidget* parent)
    : QWidget(parent), router_(router), container_(container), branchArea_(branchArea),
      appBar_(new ShellAppBar(this)), body_(new ShellBody(this)) {
    setObjectName(QStringLiteral("mainShell"));
    // A message (a failed NDI start) must not lie over the look toggle and
    // the settings gear until it is closed.
    ui::keepToastsClearOf(appBar_);
    // Everywhere below the bar a control may lie (the live screen's and the
    // preview's transport bars, the tab headers): messages sit over the title.
    ui::dockToastsIn(appBar_, [bar = appBar_] { return bar->titleRect(); });
    // Made without a parent: the shortcut layer's layout adopts it below, and the bar and the body
    // move into it from the shell.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(appBar_);
    column->addWidget(body_, 1);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    // Keys that no widget in the content takes climb to the shortcut layer and then to this shell.
    // The drawer and the overlays are children of the shell itself, so keys pressed in them climb
    // here without passing that layer.
    frame->addWidget(new GlobalShortcuts(container_, content, this));
    _wrapWithNdiCapture();
    // Narrow or not follows the window's width.
    windowWatch_ = new ui::WindowResizeWatch(this, [this] { rebuild(); });

    scrim_ = new Scrim(this, [this] { closeDrawer(); });
    scrim_->hide();
    // Starts with the entries of someone who is not an admin; the sign-in listener below replaces
    // them according to the account.
    drawer_ = new NavDrawer(
        router_.currentBranch(), drawerEntries(false),
        [this](int branch) {
            _goToIndex(branch);
            // Needed although rebuild closes the drawer too: rebuild does so just when the mode is
            // not framed, so going from Presenter to Studio in a wide window would leave it open.
            closeDrawer();
        },
        this);
    drawer_->hide();
    connect(drawer_, &NavDrawer::signOutRequested, this, [this] {
        closeDrawer();
        spawn(container_.notifier(authNotifierProvider).signOut());
    });

    signingOut_ = new SigningOutOverlay(this);
    signingOut_->hide();
    container_.listenWhile(
        this, signOutProgressProvider,
        [this](bool signingOut) {
            if (!signingOut) {
                signingOut_->hide();
                return;
            }
            closeDrawer();
            // The cover is in no layout, so it gets its size before it is shown. Raising it puts
            // it above the page, and taking the focus draws the keys away from the widget that had
            // it.
            placeOverlays();
            signingOut_->show();
            signingOut_->raise();
            signingOut_->setFocus(Qt::OtherFocusReason);
        },
        true);

    connectActions();

    // The preference publisher lives as long as the shell.
    container_.listenWhile(this, follow::userPrefsPublisherProvider, [](const auto&) {});
    container_.listenWhile(
        this, authNotifierProvider,
        [this](const AuthState& auth) {
            // The user is tested before isAdmin is read, so a signed-in state without a user
            // counts as not admin.
            const bool admin = auth.isAuthenticated() && auth.user && auth.user->isAdmin;
            drawer_->setEntries(drawerEntries(admin));
            // Set again after the entries, because the list that the index refers to has just been
            // replaced.
            drawer_->setCurrentIndex(router_.currentBranch());
            drawer_->setUser(auth.isAuthenticated() ? auth.user : std::nullopt);
        },
        true);
    container_.listenWhile(
        this, authNotifierProvider,
        [this](const AuthState& auth) {
            // Signing out arms the message again. Sign in: told once; further changes while signed
            // in: silent; sign out and in again: told once more.
            if (!auth.isAuthenticated())
                toldThisRunOnly_ = false;
            tellSessionThisRunOnly();
        },
        true);
    // The sign-in and the kind of storage can become known in either order, so both listeners call
    // the same check and the later one gets the message out.
    container_.listenWhile(
        this, sessionStorageProvider, [this](SessionStorage) { tellSessionThisRunOnly(); }, true);
    container_.listenWhile(
        this, appVersionProvider,
        [this](const state::AsyncValue<QString>& version) {
            // Stays empty while the version is loading or after an error, even if the state still
            // holds an earlier value.
            std::optional<QString> known;
            if (!version.isLoading() && !version.hasError() && version.hasValue())
                known = version.value();
            drawer_->setVersionLine(drawerVersionLine(known));
        },
        true);
    container_.listenWhile(
        this, themeModeNotifierProvider,
        [this](ThemeMode mode) { appBar_->setDarkMode(mode == ThemeMode::dark); }, true);

    connect(&router_, &router::Router::locationChanged, this, &MainShell::rebuild);
    // Has to come after the drawer and the scrim are made: both lack an initial value in the
    // class, and rebuild uses them without a check.
    rebuild();
}

MainShell::~MainShell() = default;

void MainShell::tellSessionThisRunOnly() {
    // A toast needs the shown window; showEvent comes back here.
    if (toldThisRunOnly_ || !isVisible() ||
        !container_.read(authNotifierProvider).isAuthenticated() ||
        container_.read(sessionStorageProvider) != SessionStorage::thisRunOnly)
        return;
    // Set before the message goes out, so a further call during the same sign-in returns at the
    // first test.
    toldThisRunOnly_ = true;
    ui::AppNotification::warning(
        this,
        QStringLiteral("No keyring could be used on this computer, so your session lasts until "
                       "QuorVantis closes: you will sign in again at the next start."),
        {.title = QStringLiteral("Signed in for this run only"), .durationMs = kThisRunOnlyMs});
}

// Meant to run once, from the constructor. A second run would connect each button twice, and one
// click on the theme button would then toggle the theme there and back.
void MainShell::connectActions() {
    connect(appBar_->menuButton(), &QAbstractButton::clicked, this, &MainShell::openDrawer);
    connect(appBar_->productMark(), &QAbstractButton::clicked, this,
            [this] { refreshAppInfo(container_, this); });
    connect(appBar_->resetButton(), &QAbstractButton::clicked, this, [this] {
        container_.notifier(presenter::presenterLayoutProvider).resetToDefaults();
        container_.notifier(fontScaleProvider).reset();
        refreshAppInfo(container_, this);
    });
    connect(appBar_->fontDecreaseButton(), &QAbstractButton::clicked, this,
            [this] { container_.notifier(fontScaleProvider).decrease(); });
    connect(appBar_->fontIncreaseButton(), &QAbstractButton::clicked, this,
            [this] { container_.notifier(fontScaleProvider).increase(); });
    connect(appBar_->settingsButton(), &QAbstractButton::clicked, this,
            [this] { spawn(settings::showSettings(container_, this)); });
    // Features that cannot see the dialog ask for it (the go-live panel).
    connect(
        container_.read(ui::settingsRequestsProvider).get(),
        &ui::SettingsRequests::displaySettingsRequested, this,
        [this](QWidget* context, bool openBgColorPicker) {
            // A request that names no widget opens the dialog over the shell.
            spawn(settings::showSettings(container_, context ? context : this, openBgColorPicker));
        });
    connect(appBar_->themeToggleButton(), &QAbstractButton::clicked, this,
            [this] { container_.notifier(themeModeNotifierProvider).toggle(); });
}

int MainShell::currentIndex() const {
    return router_.currentBranch();
}

// Moves the router's branch area into the body and gives the body its layout. A widget can have
// just one layout, so this runs once, after body_ exists.
void MainShell::_wrapWithNdiCapture() {
    auto* stack = new QVBoxLayout(body_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    branchArea_->setParent(body_);
    stack->addWidget(branchArea_);
    // The capture surface joins the body beside the branches (rebuild).
}

void MainShell::placeCaptureSurface() {
    // Outside the visible area, out of the layout and of the pointer's reach;
    // never beside the follow display, which draws the live screen itself.
    if (mode_ == Mode::bare) {
        // Deleting the child also takes it out of the body. The pointer is cleared so that
        // captureSurface() reports none and the next mode that is not bare makes a new one.
        delete captureSurface_;
        captureSurface_ = nullptr;
        return;
    }
    // Switching between framed and narrow keeps the same surface, so a resize does not restart it.
    if (captureSurface_)
        return;
    captureSurface_ = new live_output::CaptureSurface(container_, body_);
    // Counted from the body's corner. At 1920 by 1080 its right edge lies at -8080 and its bottom
    // edge at -8920, so no part of it reaches the visible area.
    captureSurface_->move(-10000, -10000);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    captureSurface_->show();
}

void MainShell::_goToIndex(int index) {
    router_.goBranch(index);
}

// Sets each part from the current state rather than from what changed, so the router, the window
// watch, resizing and showing can all call it, in any order and repeatedly.
void MainShell::rebuild() {
    const int index = router_.currentBranch();
    if (index < 0)
        return; // a flat page is taking over; the shell is about to go
    Mode mode = Mode::framed;
    // Tested before the width, so the follow display stays bare in a narrow window too.
    if (index == kFollowDisplayBranch)
        mode = Mode::bare;
    else if (ui::Breakpoints::isMobile(this))
        mode = Mode::narrow;
    // Stored before the calls below, because placeCaptureSurface decides by mode_.
    mode_ = mode;

    appBar_->setVisible(mode == Mode::framed);
    appBar_->setTitle(labelForBranch(index));
    static_cast<ShellBody*>(body_)->setPainted(mode != Mode::bare);
    drawer_->setCurrentIndex(index);
    if (mode != Mode::framed)
        closeDrawer();
    placeCaptureSurface();
}

bool MainShell::isDrawerOpen() const {
    return drawer_->isVisible();
}

void MainShell::openDrawer() {
    // Does nothing in bare and narrow mode, so callers need not ask first.
    if (!hasDrawer())
        return;
    placeOverlays();
    scrim_->show();
    // The order matters: the scrim goes above the page, then the drawer above the scrim. The other
    // way round the scrim would darken the drawer and catch its clicks.
    scrim_->raise();
    drawer_->show();
    drawer_->raise();
    // So that Escape reaches the shell while the drawer is open.
    drawer_->setFocus(Qt::PopupFocusReason);
}

void MainShell::closeDrawer() {
    drawer_->hide();
    scrim_->hide();
}

void MainShell::keyPressEvent(QKeyEvent* event) {
    // Escape is used up just while the drawer is open; otherwise it goes on to the base class like
    // other keys.
    if (event->key() == Qt::Key_Escape && isDrawerOpen()) {
        closeDrawer();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainShell::placeOverlays() {
    scrim_->setGeometry(rect());
    if (signingOut_)
        signingOut_->setGeometry(rect());
    // In a window narrower than the drawer's full width the drawer shrinks to the window, so its
    // right edge is not cut off.
    drawer_->setGeometry(0, 0, std::min(NavDrawer::kWidth, width()), height());
}

void MainShell::resizeEvent(QResizeEvent*) {
    // The overlays follow the shell's own size, whether they are shown or hidden; the mode is then
    // worked out afresh.
    placeOverlays();
    rebuild();
}

void MainShell::showEvent(QShowEvent*) {
    // Repeated at each show, because the top-level window is not settled while the constructor
    // runs: the shell may still have no parent then.
    windowWatch_->follow();
    rebuild();
    tellSessionThisRunOnly();
}

} // namespace qv::main_shell

#include "moc_main_shell.cpp"
