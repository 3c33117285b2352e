/*
 * Builds the notice that PresenterPage puts up in place of the console on a narrow window: a title
 * strip on top and, below it, an icon, two texts and a sign-out button. The constructor assembles
 * everything once, with the helpers for the strip and the button returning widgets owned by the
 * page. Both painted backgrounds look up the active theme while painting, so they keep no colour
 * of their own. The only action is the button's, which hands the sign-out to the auth notifier.
 */
#include "features/presenter/narrow_fallback.h"

#include "base/async/spawn.h"
#include "core/services/auth/auth_notifier.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::presenter {

namespace {

// The app bar's strip, in the look's app-bar fill as it is drawn.
class AppBarStrip : public QWidget {
public:
    explicit AppBarStrip(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), ui::activeTheme().appBar.background);
    }
};

// The strip keeps its 56 px whatever the window's height, and the stretch after the title holds
// the title at the left edge.
QWidget* appBar(QWidget* parent) {
    auto* bar = new AppBarStrip(parent);
    bar->setObjectName(QStringLiteral("narrowFallbackAppBar"));
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    row->addWidget(new ui::StyledLabel(
        QStringLiteral("Presenter"),
        ui::activeTheme().appBar.title.withColor(ui::Ink(Qt::white, Qt::black)), bar));
    row->addStretch(1);
    return bar;
}

// The click handler keeps a reference to the container, so the container must outlive the button.
QPushButton* signOutButton(state::Container& container, QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("Sign out"), parent);
    button->setObjectName(QStringLiteral("narrowFallbackSignOut"));
    button->setIcon(QIcon(QPixmap::fromImage(ui::renderIcon(
        QStringLiteral("assets/images/icons/mingcute--exit-line.svg"), 18, QColor(Qt::white)))));
    button->setIconSize({18, 18});
    button->setMinimumSize(160, 44);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(ui::AppTypography::buttonLabel(Qt::white).font());
    // A style sheet takes a plain colour name, so the accent is resolved to its present colour
    // before it goes into the string.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; "
                                         "border: none; border-radius: 12px; padding: 0 20px; }")
                              .arg(ui::accentFill().now().name()));
    QObject::connect(button, &QPushButton::clicked, parent,
                     [&container] { spawn(container.notifier(authNotifierProvider).signOut()); });
    return button;
}

} // namespace

NarrowFallback::NarrowFallback(state::Container& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("narrowFallback"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(appBar(this));

    // The column starts without a parent; addLayout at the end gives it to the page. Its first and
    // last stretch share the spare height equally, which keeps the block centred below the strip.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    const ui::Ink iconColor = ui::Ink::rgba(ui::AppColors::slate500, ui::AppColors::slate400);
    auto* icon = new ui::AppIcon(QStringLiteral("assets/images/icons/mingcute--monitor-line.svg"),
                                 72, iconColor, this);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    auto* heading =
        new ui::StyledLabel(QLatin1String(kHeading), ui::AppTypography::heading(22), this);
    heading->setObjectName(QStringLiteral("narrowFallbackHeading"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    column->addSpacing(8);
    const ui::Ink bodyColor = ui::mutedText();
    // The text holds an em dash, which is several bytes long in UTF-8, so it is decoded as UTF-8.
    // The heading is plain ASCII, for which Latin-1 is enough.
    auto* body = new ui::StyledLabel(QString::fromUtf8(kBody),
                                     ui::AppTypography::body({.color = bodyColor}), this);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    column->addWidget(body);
    column->addSpacing(24);
    column->addWidget(signOutButton(container, this), 0, Qt::AlignHCenter);
    column->addStretch(1);
    page->addLayout(column, 1);
}

void NarrowFallback::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ui::activeTheme().scheme.surface);
}

} // namespace qv::presenter

#include "moc_narrow_fallback.cpp"
