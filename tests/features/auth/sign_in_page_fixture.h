#pragma once

#include "app/router_fixture.h"
#include "core/config/app_redirect.h"
#include "core/ui/theme_host.h"
#include "platform/router/router.h"

#include <QImage>
#include <QWidget>

namespace qv::test {

// The sign-in fixture's container, with a router that redirects
// the way the application does, by the container's sign-in state.
class SignInPageFixture : private ThemeHostOnSystemClock, public AuthFixture {
protected:
    SignInPageFixture() { ui::ThemeHost::instance().setDark(true, false); }

    static config::RedirectAuth::Status redirectStatus(AuthStatus status) {
        using S = config::RedirectAuth::Status;
        switch (status) {
        case AuthStatus::initial:
            return S::initial;
        case AuthStatus::loading:
            return S::loading;
        case AuthStatus::authenticated:
            return S::authenticated;
        case AuthStatus::unauthenticated:
            return S::unauthenticated;
        case AuthStatus::error:
            return S::error;
        }
        return S::initial;
    }

    static router::RouterConfig routes(SignInPageFixture* self) {
        router::RouterConfig config;
        config.container = &self->container;
        for (const char* path :
             {"/", "/login", "/signup", "/forgot-password", "/reset-password", "/presenter"})
            config.routes.push_back({QString::fromLatin1(path), {}, {}});
        config.redirect = [self](const QString& path) {
            const AuthState& auth = self->authState();
            config::RedirectAuth redirectAuth;
            redirectAuth.initialized = auth.initialized;
            redirectAuth.status = redirectStatus(auth.status);
            redirectAuth.isAdmin = auth.user && auth.user->isAdmin;
            return config::appRedirect(redirectAuth, path, self->pendingDeepLink);
        };
        return config;
    }

    // A sign-in flow sends its reports without waiting for them: let the last
    // one reach the service and its answer come back, so that no reply of
    // this test arrives after its clock and service are gone.
    void settleReports(const QString& lastCode) {
        EXPECT_TRUE(waitForReport(lastCode)) << lastCode.toStdString();
        waitUntil([] { return false; }, 100);
    }

    static QImage render(QWidget& page, QSize size) {
        page.resize(size);
        page.ensurePolished();
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        page.render(&image);
        return image;
    }

    QString pendingDeepLink;
    router::Router router{routes(this)};
};

} // namespace qv::test
