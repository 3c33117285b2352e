/*
 * Paints the badge by hand at a fixed size: a rounded square in the theme's primary colour, then
 * the logo over it in white. The colour is read at each paint, so a theme change only needs a
 * repaint.
 */
#include "features/auth/product_badge.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/theme_host.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

namespace qv::auth {

ProductBadge::ProductBadge(bool withShadow, QWidget* parent) : QWidget(parent) {
    setFixedSize(kSize, kSize);
    if (withShadow) {
        // hasShadow() looks for this effect, so another effect set on the widget would count as a
        // shadow too.
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(ui::colorAt(ui::AppColors::sky500, 35));
        shadow->setBlurRadius(28);
        shadow->setOffset(0, 10);
        setGraphicsEffect(shadow);
    }
    connect(&ui::ThemeHost::instance(), &ui::ThemeHost::themeChanged, this,
            qOverload<>(&QWidget::update));
}

void ProductBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::activeTheme().scheme.primary);
    p.drawRoundedRect(QRectF(0, 0, kSize, kSize), kRadius, kRadius);
    // Centres the logo: (96 - 56) / 2.0 leaves 20 on each side.
    const qreal inset = (kSize - kLogoSize) / 2.0;
    ui::paintIcon(p, QRectF(inset, inset, kLogoSize, kLogoSize),
                  QString::fromLatin1(kProductLogoAsset), QColor(Qt::white));
}

} // namespace qv::auth

#include "moc_product_badge.cpp"
