/*
 * Builds the sign-in column once and then keeps it in step with two providers: the sign-in state
 * decides between button, loader and error text, and the app version fills the bottom line. A
 * press goes through startSignIn to the auth notifier, and its outcome comes back through the
 * listener into showAuth, not through the call itself. signingIn_ links the two: startSignIn sets
 * it to block a second press, and showAuth overwrites it with each state it is given. The column
 * has no layout around it, so the page places it by hand and reports its own size hints.
 */
#include "features/auth/login_page.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "core/providers/app_version_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/ink.h"
#include "core/ui/look.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"
#include "features/auth/feature_pill.h"
#include "features/auth/product_badge.h"
#include "platform/state/providers.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::auth {

namespace {

// Turns a bare name into an asset path: "mingcute--mic-fill" gives
// "assets/images/icons/mingcute--mic-fill.svg". Names must be Latin-1.
QString icon(const char* name) {
    return QStringLiteral("assets/images/icons/") + QLatin1String(name) + QStringLiteral(".svg");
}

ui::Ink mutedGrey() {
    return ui::mutedText();
}

QIcon googleLogo() {
    QIcon logo;
    // One pixmap for each pixel ratio lets QIcon pick the sharp one on a high-density screen
    // instead of scaling up the small one.
    for (qreal ratio : {1.0, 2.0}) {
        QImage image = ui::renderIcon(QString::fromLatin1(kGoogleLogoAsset),
                                      LoginPage::kGoogleLogoSize, std::nullopt, ratio);
        logo.addPixmap(QPixmap::fromImage(image));
    }
    return logo;
}

} // namespace

LoginPage::LoginPage(router::Router&, state::Container& container, QWidget* parent)
    : PageSurface(parent), container_(container) {
    setObjectName(QStringLiteral("loginPage"));
    // Placed in resizeEvent: centred, at most kMaxColumnWidth wide, at least
    // kSideMargin from either side.
    column_ = new QWidget(this);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The stretches 3, 2 and 3 share out the spare height: 80 spare pixels become 30 above the
    // badge, 20 between pills and button and 30 below the error text.
    column->addStretch(3);
    column->addWidget(new ProductBadge(true), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* name = new ui::StyledLabel(QStringLiteral("QuorVantis"), ui::AppTypography::appName());
    name->setObjectName(QStringLiteral("productName"));
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    column->addSpacing(8);
    auto* tagline =
        new ui::StyledLabel(QStringLiteral("Scripture on the screen as soon as it is spoken."),
                            ui::AppTypography::body({.fontSize = 17, .fontWeight = 500}));
    tagline->setObjectName(QStringLiteral("tagline"));
    tagline->setAlignment(Qt::AlignCenter);
    tagline->setWordWrap(true);
    column->addWidget(tagline);

    column->addSpacing(24);
    // The stretch at either end keeps the pills centred. The row has no parent until addLayout
    // takes it, which also gives the pills their parent. pills_ fills in the order of the calls,
    // so it runs row by row, left to right.
    auto pillRow = [this](std::initializer_list<std::pair<QString, QString>> entries) {
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        row->addStretch(1);
        for (const auto& [asset, label] : entries) {
            auto* pill = new FeaturePill(asset, label, mutedGrey());
            pills_.append(pill);
            row->addWidget(pill);
        }
        row->addStretch(1);
        return row;
    };
    column->addLayout(
        pillRow({{icon("mingcute--mic-fill"), QStringLiteral("Live transcription")},
                 {icon("mingcute--radar-2-line"), QStringLiteral("Scripture detection")}}));
    column->addSpacing(8);
    column->addLayout(
        pillRow({{icon("mingcute--monitor-line"), QStringLiteral("Projector display")},
                 {icon("mingcute--search-2-fill"), QStringLiteral("Word study tools")}}));

    column->addStretch(2);
    button_ = new QPushButton(QStringLiteral("Continue with Google"));
    button_->setObjectName(QStringLiteral("googleSignIn"));
    ui::styleButton(button_, ui::ButtonKind::outlined);
    button_->setIcon(googleLogo());
    button_->setIconSize(QSize(kGoogleLogoSize, kGoogleLogoSize));
    column->addWidget(button_);
    // Shares the button's place in the column: showAuth shows one of the two and hides the other.
    loader_ = new ui::BouncingDotsLoader(12, 8);
    column->addWidget(loader_, 0, Qt::AlignHCenter);

    // A widget rather than addSpacing, because it can be hidden together with the error text; a
    // layout gives hidden widgets no room.
    errorGap_ = new QWidget();
    errorGap_->setFixedHeight(8);
    column->addWidget(errorGap_);
    error_ = new ui::StyledLabel(
        QString(), ui::AppTypography::caption({.color = ui::accentText(ui::AppColors::red500)}));
    error_->setObjectName(QStringLiteral("signInError"));
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    column->addWidget(error_);

    column->addStretch(3);
    version_ = new ui::StyledLabel(QString(), ui::AppTypography::caption());
    version_->setObjectName(QStringLiteral("version"));
    version_->setAlignment(Qt::AlignCenter);
    column->addWidget(version_);
    column->addSpacing(16);

    connect(button_, &QPushButton::clicked, this, &LoginPage::startSignIn);

    // Both show methods use the widgets made above, so they must come after them. The direct read
    // fills in what is known now, and the listeners then handle changes.
    showAuth(container_.read(authNotifierProvider));
    container_.listenWhile(this, authNotifierProvider,
                           [this](const AuthState& auth) { showAuth(auth); });
    showVersion(container_.read(appVersionProvider));
    container_.listenWhile(this, appVersionProvider,
                           [this](const state::AsyncValue<QString>& v) { showVersion(v); });
}

void LoginPage::resizeEvent(QResizeEvent* event) {
    // At a page width of 1000 the column is 420 wide and starts at 290; at 400 it is 336 wide and
    // starts at 32.
    const int columnWidth = std::min(kMaxColumnWidth, width() - 2 * kSideMargin);
    column_->setGeometry((width() - columnWidth) / 2, 0, columnWidth, height());
    PageSurface::resizeEvent(event);
}

// Without a layout on the page Qt can't derive a size from the column, so the two margins, 64
// pixels in all, are added to the column's own hint here.
QSize LoginPage::sizeHint() const {
    return column_->sizeHint() + QSize(2 * kSideMargin, 0);
}

QSize LoginPage::minimumSizeHint() const {
    return column_->minimumSizeHint() + QSize(2 * kSideMargin, 0);
}

QString LoginPage::versionLine(const state::AsyncValue<QString>& version) {
    // Tested before the value, so an error gives an empty line even if a value is held as well.
    if (version.hasError())
        return {};
    if (version.hasValue())
        return QStringLiteral("v") + version.value();
    return QStringLiteral("v…");
}

void LoginPage::showAuth(const AuthState& auth) {
    // Any state other than loading clears the flag and enables the button again, which undoes the
    // lock set in startSignIn and allows another try after a failure.
    signingIn_ = auth.status == AuthStatus::loading;
    button_->setVisible(!signingIn_);
    button_->setEnabled(!signingIn_);
    loader_->setVisible(signingIn_);
    const bool failed = auth.status == AuthStatus::error;
    const QString message = auth.errorMessage.value_or(QString());
    // Signed out with a notice: the program ended the session by itself and
    // says why.
    const bool notice = auth.status == AuthStatus::unauthenticated && !message.isEmpty();
    // An error without a message reads "Sign-in failed", and one with a message shows that. A
    // signed-out state shows its message if it has one. In other states a message is ignored and
    // the label is emptied and hidden.
    error_->setText(failed   ? (message.isEmpty() ? QStringLiteral("Sign-in failed") : message)
                    : notice ? message
                             : QString());
    errorGap_->setVisible(failed || notice);
    error_->setVisible(failed || notice);
}

void LoginPage::showVersion(const state::AsyncValue<QString>& version) {
    const QString line = versionLine(version);
    version_->setText(line);
    version_->setVisible(!line.isEmpty());
}

void LoginPage::startSignIn() {
    // The state turns to loading synchronously when the flow starts; until
    // then a second press must not start another flow.
    if (signingIn_)
        return;
    // Set before the flow starts, because showAuth may run during the call and change the flag;
    // setting it afterwards would overwrite that newer answer.
    signingIn_ = true;
    button_->setEnabled(false);
    spawn(container_.notifier(authNotifierProvider).signInWithGoogle());
}

} // namespace qv::auth

#include "moc_login_page.cpp"
