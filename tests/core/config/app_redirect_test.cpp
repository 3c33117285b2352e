/*
 * Checks the routing rule that decides, from the sign-in state and the requested path, whether to
 * stay or go elsewhere. appRedirect() returns the new path, or no value to stay, and also reads
 * and changes a pending path that remembers a deep link until sign-in is settled. The table covers
 * each outcome together with what is left in that pending path.
 */
#include "core/config/app_redirect.h"

#include <gtest/gtest.h>

namespace {

using qv::config::appRedirect;
using qv::config::RedirectAuth;
using Status = RedirectAuth::Status;

// The first flag is false only here, for the time before the sign-in check has finished. The last
// one is true only for the admin.
const RedirectAuth kStarting{false, Status::initial, false};
const RedirectAuth kSignedOut{true, Status::unauthenticated, false};
const RedirectAuth kSigningIn{true, Status::loading, false};
const RedirectAuth kFailed{true, Status::error, false};
const RedirectAuth kSignedIn{true, Status::authenticated, false};
const RedirectAuth kAdmin{true, Status::authenticated, true};

TEST(AppRedirectTest, RulesInOrder) {
    struct Case {
        const char* name;
        RedirectAuth auth;
        QString path;
        QString pendingBefore;
        std::optional<QString> expected;
        QString pendingAfter;
    };
    // An empty optional means no redirect, which is different from a redirect to an empty path.
    const std::optional<QString> stay;
    // A deep link can be followed through the rows: "/studio" during the check leads to "/" and is
    // kept. Once the check is done, a signed-in user goes on to "/studio" and the kept link is
    // cleared, while a signed-out one goes to "/login" and it stays. "/administrator" shows that
    // the admin rule does not match on the bare start of a path.
    const Case cases[] = {
        {"live display before the check", kStarting, "/live-display", "", stay, ""},
        {"live display signed out", kSignedOut, "/live-display", "", stay, ""},
        {"splash while checking", kStarting, "/", "", stay, ""},
        {"deep link while checking is kept", kStarting, "/studio", "", "/", "/studio"},
        {"checked signed out at splash", kSignedOut, "/", "/studio", "/login", "/studio"},
        {"checked signed in goes to the kept link", kSignedIn, "/", "/studio", "/studio", ""},
        {"kept link of / leads to presenter", kSignedIn, "/", "/", "/presenter", ""},
        {"no kept link leads to presenter", kSignedIn, "/", "", "/presenter", ""},
        {"loading stays on login", kSigningIn, "/login", "", stay, ""},
        {"loading stays on presenter", kSigningIn, "/presenter", "", stay, ""},
        {"error stays on presenter", kFailed, "/presenter", "", stay, ""},
        {"signed in on signup", kSignedIn, "/signup", "", "/presenter", ""},
        {"signed in on login", kSignedIn, "/login", "", "/presenter", ""},
        {"signed out on presenter", kSignedOut, "/presenter", "", "/login", ""},
        {"signed out on follow display", kSignedOut, "/follow/display", "", "/login", ""},
        {"signed out on forgot password", kSignedOut, "/forgot-password", "", stay, ""},
        {"non-admin at admin", kSignedIn, "/admin", "", "/presenter", ""},
        {"non-admin at admin people", kSignedIn, "/admin/people", "", "/presenter", ""},
        {"non-admin at admin events", kSignedIn, "/admin/events", "", "/presenter", ""},
        {"admin at admin events", kAdmin, "/admin/events", "", stay, ""},
        {"admin prefix only", kSignedIn, "/administrator", "", stay, ""},
        {"signed in on studio", kSignedIn, "/studio", "", stay, ""},
        {"unknown path signed in has no rule", kSignedIn, "/nowhere", "", stay, ""},
    };
    for (const Case& c : cases) {
        // The call changes this argument, so each case works on its own copy and none depends on
        // the one before.
        QString pending = c.pendingBefore;
        EXPECT_EQ(appRedirect(c.auth, c.path, pending), c.expected) << c.name;
        EXPECT_EQ(pending, c.pendingAfter) << c.name;
    }
}

} // namespace
