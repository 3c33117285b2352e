#pragma once

#include "platform/state/providers.h"

#include <memory>

namespace qv::router {
class Router;
}

namespace qv::app {

// The application's one router, built on first read and kept for the run: the
// flat pages, the shell with its five branches and the redirect on the sign-in
// state, which runs again whenever the sign-in status changes.
extern const state::Provider<std::shared_ptr<router::Router>> routerProvider;

// The location kept while the sign-in state was unknown (empty when none).
QString pendingDeepLink();

} // namespace qv::app
