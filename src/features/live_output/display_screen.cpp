/*
 * Keeps the two values a screen is drawn from, its inputs and the display settings, and asks for a
 * repaint when either changes or the painter's image cache settles a picture. Paint events go
 * through render(), so drawing into another painter at another size gives the same layers.
 */
#include "features/live_output/display_screen.h"

#include "features/display_settings/display_settings_notifier.h"
#include "features/media/image_cache.h"
#include "features/media/image_cache_provider.h"
#include "platform/state/container.h"

#include <QPainter>

namespace qv::live_output {

DisplayScreen::DisplayScreen(state::Container& container, QWidget* parent)
    : QWidget(parent), settings_(container.read(display_settings::displaySettingsNotifierProvider)),
      painter_(container) {
    // The margin and the rounded corners stay unpainted, so Qt has to clear the background under
    // them before a paint event.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    container.listenWhile(this, display_settings::displaySettingsNotifierProvider,
                          [this](const display_settings::DisplaySettings& next) {
                              // Equal settings end here and cost no repaint.
                              if (next == settings_)
                                  return;
                              settings_ = next;
                              update();
                          });
    // A picture that finished loading shows at once.
    connect(&painter_.images(), &media::ImageCache::settled, this, [this] { update(); });
}

void DisplayScreen::setInputs(DisplayScreenInputs inputs) {
    if (inputs == inputs_)
        return;
    inputs_ = std::move(inputs);
    update();
}

void DisplayScreen::render(QPainter& painter, const QRectF& bounds) {
    painter_.paint(painter, bounds, inputs_, settings_);
}

void DisplayScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    render(p, QRectF(rect()));
}

} // namespace qv::live_output

#include "moc_display_screen.cpp"
