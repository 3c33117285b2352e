/*
 * Lays out a single centred column, badge, product name and waiting dots, once in the constructor.
 * It follows no state and starts no navigation, so what replaces the page is decided elsewhere.
 */
#include "features/auth/splash_page.h"

#include "core/ui/app_typography.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/scaled_text.h"
#include "features/auth/product_badge.h"

#include <QVBoxLayout>

namespace qv::auth {

SplashPage::SplashPage(router::Router&, QWidget* parent) : PageSurface(parent) {
    setObjectName(QStringLiteral("splashPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Pairs with the equal stretch at the end to centre the group vertically.
    column->addStretch(1);
    // No shadow here, unlike the badge on the sign-in page.
    column->addWidget(new ProductBadge(false), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* name = new ui::StyledLabel(QStringLiteral("QuorVantis"), ui::AppTypography::appName());
    name->setObjectName(QStringLiteral("productName"));
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    column->addSpacing(24);
    column->addWidget(new ui::BouncingDotsLoader(12, 8), 0, Qt::AlignHCenter);
    column->addStretch(1);
}

} // namespace qv::auth

#include "moc_splash_page.cpp"
