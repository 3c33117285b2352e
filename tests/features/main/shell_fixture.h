#pragma once

#include "base/errors.h"
#include "core/providers/app_version_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/ui/theme_host.h"
#include "features/main/main_shell.h"
#include "features/main/nav_drawer.h"
#include "features/main/shell_app_bar.h"
#include "platform/router/router.h"
#include "platform/router/router_view.h"
#include "platform/state/providers.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace qv::main_shell::test {

// The sign-in state as a test sets it.
class ScriptedAuth : public AuthNotifier {
public:
    // Starts signed out without reading any other provider, so a case that needs a user calls
    // signIn().
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
    void put(AuthState next) { setState(std::move(next)); }
};

// The id is the same for each user made here, so two of them differ only in names, address and
// admin flag.
inline User user(const char* first, const char* last, bool admin = false,
                 const char* email = "ada@example.org") {
    User u;
    u.id = QStringLiteral("7");
    u.firstName = QString::fromUtf8(first);
    u.lastName = QString::fromUtf8(last);
    u.email = QString::fromUtf8(email);
    u.isAdmin = admin;
    return u;
}

// A tap as the pointer makes it, at a point of the widget (its centre by
// default).
inline void tap(QWidget* w, std::optional<QPointF> point = std::nullopt) {
    // The centre is taken in floating point: a widget of 100 by 40 is tapped at (50, 20), where
    // QRect::center() would give (49, 19).
    const QPointF at = point.value_or(QRectF(w->rect()).center());
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    // The press lists the left button as held and the release lists none, because Qt reports the
    // buttons as they are after the event. Both go straight to the widget, with no search for what
    // lies under the point.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
    QApplication::processEvents();
}

// A page that names its location.
inline router::RouteDef page(const char* path) {
    return {QString::fromLatin1(path),
            [](router::Router&, state::Container&, const router::RouteState& at) -> QWidget* {
                // The object name is the location as well, so a test can find the open page with
                // findChild.
                auto* label = new QLabel(at.location);
                label->setObjectName(at.location);
                return label;
            },
            {}};
}

// The five branches of the shell, each with a page per path.
inline router::RouterConfig shellRoutes(const QString& start, state::Container& container) {
    router::RouterConfig config;
    // The config keeps a pointer, so the container must outlive the router built from it.
    config.container = &container;
    config.initialLocation = start;
    // The login page is a top-level route, outside the shell and its branches.
    config.routes.push_back(page("/login"));
    router::ShellDef shell;
    shell.builder = [](router::Router& router, state::Container& c, QWidget* area) -> QWidget* {
        return new MainShell(router, c, area);
    };
    // Each branch pairs its pages with the path of one of them. The admin branch is the one with
    // two pages, and it names the first.
    shell.branches = {
        {{page("/profile")}, QStringLiteral("/profile")},
        {{page("/presenter")}, QStringLiteral("/presenter")},
        {{page("/follow/display")}, QStringLiteral("/follow/display")},
        {{page("/admin/people"), page("/admin/events")}, QStringLiteral("/admin/people")},
        {{page("/studio")}, QStringLiteral("/studio")},
    };
    config.shell = std::move(shell);
    return config;
}

// A window with the router's view in the run's container, the sign-in state
// scripted and the installed version given by the test.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The theme host is one object for the whole process, so the look is set here and again in
        // TearDown to keep one case's choice from reaching the next.
        ui::ThemeHost::instance().setDark(true, false);
        container.overrideWith(authNotifierProvider, scriptedAuth);
        container.overrideWith(appVersionProvider, versionOverride);
        // The look a case chooses is kept locally: each case keeps its own.
        container.overrideWith(preferencesProvider, memoryPrefs);
    }
    void TearDown() override {
        // The view refers to the router and goes first. The deferred deletes are then flushed by
        // hand, so widgets released with deleteLater are gone while the container still exists.
        view.reset();
        router.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::ThemeHost::instance().setDark(true, false);
    }

    MainShell* open(const QString& start = QStringLiteral("/presenter"), int width = 1200,
                    int height = 800) {
        router = std::make_unique<router::Router>(shellRoutes(start, container));
        view = std::make_unique<router::RouterView>(*router);
        view->resize(width, height);
        view->show();
        // Runs the events that showing the window has queued before the shell is looked up.
        QApplication::processEvents();
        return shell();
    }
    // Null when the view has no shell or one of another type.
    MainShell* shell() const { return qobject_cast<MainShell*>(view->shell()); }
    void resizeWindow(int width, int height = 800) {
        view->resize(width, height);
        QApplication::processEvents();
    }

    ScriptedAuth& auth() {
        // The cast holds because SetUp overrides the auth provider with scriptedAuth, whose
        // factory makes a ScriptedAuth.
        return static_cast<ScriptedAuth&>(container.notifier(authNotifierProvider));
    }
    void signIn(User u) { auth().put(AuthState::signedIn(std::move(u))); }

    // Called when the version provider runs, so a case that wants another version replaces it
    // before that.
    std::function<QString()> version = [] { return QStringLiteral("1.4.2+57"); };

    state::NotifierProvider<AuthNotifier> scriptedAuth{
        "scriptedAuth", state::Lifetime::KeepAlive,
        [] { return std::make_unique<ScriptedAuth>(); }};
    state::Provider<std::shared_ptr<Preferences>> memoryPrefs{
        "shellPrefs", [](state::Ref&) -> std::shared_ptr<Preferences> {
            return std::make_shared<MemoryPreferences>();
        }};
    state::FutureProvider<QString> versionOverride{"testVersion",
                                                   [this](state::Ref&) -> QCoro::Task<QString> {
                                                       // Nothing is awaited here, so the task finishes in
                                                       // one go.
                                                       const QString v = version();
                                                       co_return v;
                                                   }};
    // Members are destroyed in reverse order: view, router, container, and only then the providers
    // and the version function that the overrides rely on. Keep the container below the providers
    // and above the router.
    state::Container container;
    std::unique_ptr<router::Router> router;
    std::unique_ptr<router::RouterView> view;
};

} // namespace qv::main_shell::test
