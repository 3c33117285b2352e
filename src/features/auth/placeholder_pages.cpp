/*
 * Builds the pages that stand in for account features still to come. The base constructor lays out
 * the whole page, an app bar over a centred message and a back button, and the three subclasses
 * differ only in title, message and object name. The only action is the button, which sends the
 * router to "/login". title() and message() read from the labels, so the texts are not stored a
 * second time.
 */
#include "features/auth/placeholder_pages.h"

#include "core/ui/app_typography.h"
#include "core/ui/look.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"
#include "platform/router/router.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::auth {

// The band at the top with the page title, in the theme's app bar colours.
class SignInPlaceholderPage::AppBar : public QWidget {
public:
    static constexpr int kHeight = 56;

    AppBar(const QString& title, QWidget* parent) : QWidget(parent) {
        setFixedHeight(kHeight);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 0, 16, 0);
        // The Ink carries the foreground of both themes, dark first, so the colour handed over
        // does not depend on which theme is active at construction. The rest of the style is taken
        // from the active theme.
        title_ = new ui::StyledLabel(title, ui::activeTheme().appBar.title.withColor(
                                                ui::Ink(ui::AppTheme::dark().appBar.foreground,
                                                        ui::AppTheme::light().appBar.foreground)));
        title_->setObjectName(QStringLiteral("appBarTitle"));
        row->addWidget(title_, 1, Qt::AlignVCenter);
    }
    QString title() const { return title_->text(); }

protected:
    // The band needs no themeChanged connection of its own: the page's update() covers its area,
    // and Qt repaints child widgets lying in it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ui::activeTheme().appBar.background);
    }

private:
    ui::StyledLabel* title_;
};

SignInPlaceholderPage::SignInPlaceholderPage(router::Router& router, const QString& title,
                                             const QString& message, QWidget* parent)
    : PageSurface(parent) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    appBar_ = new AppBar(title, this);
    page->addWidget(appBar_);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(0);
    // Equal stretches here and after the button keep the pair in the vertical middle.
    body->addStretch(1);
    auto* text = new ui::StyledLabel(message, ui::AppTypography::heading(20));
    text->setObjectName(QStringLiteral("message"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    message_ = text;
    body->addWidget(text);
    body->addSpacing(16);
    back_ = new QPushButton(QStringLiteral("Back to sign in"));
    ui::styleButton(back_, ui::ButtonKind::text);
    body->addWidget(back_, 0, Qt::AlignHCenter);
    body->addStretch(1);
    // The stretch of 1 gives the body all the height that the fixed band of 56 pixels leaves.
    page->addLayout(body, 1);

    // The router is captured by reference and must outlive the page. With this as context, the
    // connection ends when the page is destroyed.
    connect(back_, &QPushButton::clicked, this, [&router] { router.go(QStringLiteral("/login")); });
}

QString SignInPlaceholderPage::title() const {
    return appBar_->title();
}

QString SignInPlaceholderPage::message() const {
    // The member is declared as a plain QWidget, so the cast holds only as long as the constructor
    // stores a StyledLabel in it.
    return static_cast<ui::StyledLabel*>(message_)->text();
}

SignupPage::SignupPage(router::Router& router, QWidget* parent)
    : SignInPlaceholderPage(router, QStringLiteral("Sign up"),
                            QStringLiteral("Email signup coming soon"), parent) {
    setObjectName(QStringLiteral("signupPage"));
}

ForgotPasswordPage::ForgotPasswordPage(router::Router& router, QWidget* parent)
    : SignInPlaceholderPage(router, QStringLiteral("Reset password"),
                            QStringLiteral("Password recovery coming soon"), parent) {
    setObjectName(QStringLiteral("forgotPasswordPage"));
}

ResetPasswordPage::ResetPasswordPage(router::Router& router, QWidget* parent)
    : SignInPlaceholderPage(router, QStringLiteral("New password"),
                            QStringLiteral("Password reset coming soon"), parent) {
    setObjectName(QStringLiteral("resetPasswordPage"));
}

} // namespace qv::auth

#include "moc_placeholder_pages.cpp"
