#pragma once

#include "features/auth/page_surface.h"

class QPushButton;

namespace qv::router {
class Router;
}

namespace qv::auth {

// A page that only says what is still to come and leads back to "/login":
// an app bar with a title, then the message and a "Back to sign in" button,
// centred.
class SignInPlaceholderPage : public PageSurface {
    Q_OBJECT
public:
    SignInPlaceholderPage(router::Router& router, const QString& title, const QString& message,
                          QWidget* parent = nullptr);

    QString title() const;
    QString message() const;
    QPushButton* backButton() const { return back_; }

private:
    class AppBar;
    AppBar* appBar_;
    QWidget* message_;
    QPushButton* back_;
};

class SignupPage : public SignInPlaceholderPage {
    Q_OBJECT
public:
    explicit SignupPage(router::Router& router, QWidget* parent = nullptr);
};

class ForgotPasswordPage : public SignInPlaceholderPage {
    Q_OBJECT
public:
    explicit ForgotPasswordPage(router::Router& router, QWidget* parent = nullptr);
};

class ResetPasswordPage : public SignInPlaceholderPage {
    Q_OBJECT
public:
    explicit ResetPasswordPage(router::Router& router, QWidget* parent = nullptr);
};

} // namespace qv::auth
