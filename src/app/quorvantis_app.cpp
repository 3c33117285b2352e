/*
 * Builds the root widget: it sets the locale and the look, then fills itself with the router's
 * view. Theme changes arrive through the container and text size changes through the screens'
 * signals, and both are applied to the running window. The constructor's order matters, as the
 * look has to be in place before the router view builds the first page. Watching the window's
 * lifecycle waits for the first show, when a native window exists.
 */
#include "app/quorvantis_app.h"

#include "app/router_provider.h"
#include "base/log/startup_trace.h"
#include "core/providers/theme_mode_notifier.h"
#include "core/ui/look.h"
#include "core/ui/text_scale.h"
#include "core/ui/theme_host.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "platform/router/router.h"
#include "platform/router/router_view.h"
#include "platform/state/providers.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QVBoxLayout>

namespace qv::app {

double platformTextScale() {
    // Qt folds display scaling into device pixels; what is left in the
    // logical density is the text size the user asked for.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, or with a density that makes no sense, text keeps its normal size.
    if (!screen || screen->logicalDotsPerInch() <= 0)
        return 1.0;
    // 96 dots per inch counts as normal size, so a logical density of 120 gives 1.25.
    return screen->logicalDotsPerInch() / 96.0;
}

QuorvantisApp::QuorvantisApp(state::Container& container, QWidget* parent)
    : QuorvantisApp(container, Options{}, parent) {}

QuorvantisApp::QuorvantisApp(state::Container& container, Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("quorvantisApp"));
    setWindowTitle(QString::fromLatin1(kTitle));
    const QLocale english(QLocale::English);
    // The default reaches QLocale objects made from here on; setLocale covers this widget and the
    // children that inherit from it.
    QLocale::setDefault(english);
    setLocale(english);

    // The theme is read once for the first look; the listener below handles later changes.
    const bool dark = container.read(themeModeNotifierProvider) == ThemeMode::dark;
    const double systemScale = options_.systemTextScale ? options_.systemTextScale() : 1.0;
    ui::installLook(dark, systemScale, options_.themeHost);
    startupTrace("look installed");
    container.listenWhile(this, themeModeNotifierProvider, [this](const ThemeMode& mode) {
        themeHost().setDark(mode == ThemeMode::dark); // animated
    });
    // Any screen's density change leads to a fresh reading of the scale. With this widget as
    // context, the connections end with it.
    auto followScreen = [this](QScreen* screen) {
        connect(screen, &QScreen::logicalDotsPerInchChanged, this,
                &QuorvantisApp::refreshTextScale);
    };
    for (QScreen* screen : QGuiApplication::screens())
        followScreen(screen);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Screens plugged in later need the same connection, and a new primary screen can bring
        // another density without any screen changing its own.
        connect(gui, &QGuiApplication::screenAdded, this, followScreen);
        connect(gui, &QGuiApplication::primaryScreenChanged, this,
                &QuorvantisApp::refreshTextScale);
    }

    router_ = container.read(app::routerProvider);
    startupTrace("router made");
    view_ = new router::RouterView(*router_, this);
    startupTrace("first page built");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(1280, 800);
}

QuorvantisApp::~QuorvantisApp() = default;

ui::ThemeHost& QuorvantisApp::themeHost() const {
    return options_.themeHost ? *options_.themeHost : ui::ThemeHost::instance();
}

void QuorvantisApp::refreshTextScale() {
    // With no source for the scale, the 1.0 given to installLook stays.
    if (!options_.systemTextScale)
        return;
    ui::setAppTextScale(options_.systemTextScale());
    update();
}

void QuorvantisApp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again after each hide, but the window is to be watched once.
    if (lifecycleWatched_)
        return;
    lifecycleWatched_ = true;
    // The native window becomes visible only after this event: watching it
    // now would count it as hidden for a moment.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The queued call runs later, so the handle is fetched and checked then.
            if (QWindow* window = windowHandle())
                AppLifecycle::instance().watchWindow(window);
        },
        Qt::QueuedConnection);
}

} // namespace qv::app

#include "moc_quorvantis_app.cpp"
