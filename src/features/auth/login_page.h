#pragma once

#include "features/auth/page_surface.h"

#include <QList>

class QLabel;
class QPushButton;

namespace qv {
struct AuthState;
namespace router {
class Router;
}
namespace state {
class Container;
template <typename T> class AsyncValue;
} // namespace state
namespace ui {
class BouncingDotsLoader;
}
} // namespace qv

namespace qv::auth {

class FeaturePill;

inline constexpr const char* kGoogleLogoAsset = "assets/images/logos/google_logo.svg";

// The sign-in page: the product, what it does, and its one way in (Google).
// It follows the sign-in state; the router leaves it once signed in.
class LoginPage : public PageSurface {
    Q_OBJECT
public:
    static constexpr int kMaxColumnWidth = 420;
    static constexpr int kSideMargin = 32;
    static constexpr int kGoogleLogoSize = 26;

    LoginPage(router::Router& router, state::Container& container, QWidget* parent = nullptr);

    QPushButton* signInButton() const { return button_; }
    ui::BouncingDotsLoader* loader() const { return loader_; }
    QLabel* errorLabel() const { return error_; }
    QLabel* versionLabel() const { return version_; }
    QList<FeaturePill*> pills() const { return pills_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // "v1.4.2+57" when known, "v…" while being read, empty when it failed.
    static QString versionLine(const state::AsyncValue<QString>& version);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showAuth(const AuthState& auth);
    void showVersion(const state::AsyncValue<QString>& version);
    void startSignIn();

    state::Container& container_;
    QWidget* column_;
    QPushButton* button_;
    ui::BouncingDotsLoader* loader_;
    QWidget* errorGap_;
    QLabel* error_;
    QLabel* version_;
    QList<FeaturePill*> pills_;
    bool signingIn_ = false;
};

} // namespace qv::auth
