/*
 * Fills the whole widget with the active theme's page background, which is looked up at each
 * paint, so a plain update() on themeChanged is enough to recolour the page.
 */
#include "features/auth/page_surface.h"

#include "core/ui/theme_host.h"

#include <QPainter>

namespace qv::auth {

PageSurface::PageSurface(QWidget* parent) : QWidget(parent) {
    connect(&ui::ThemeHost::instance(), &ui::ThemeHost::themeChanged, this,
            qOverload<>(&QWidget::update));
}

void PageSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ui::activeTheme().pageBackground);
}

} // namespace qv::auth

#include "moc_page_surface.cpp"
