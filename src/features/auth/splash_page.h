#pragma once

#include "features/auth/page_surface.h"

namespace qv::router {
class Router;
}

namespace qv::auth {

// Shown while the sign-in state is being established: the badge, the product
// name and the waiting dots, centred.
class SplashPage : public PageSurface {
    Q_OBJECT
public:
    explicit SplashPage(router::Router& router, QWidget* parent = nullptr);
};

} // namespace qv::auth
