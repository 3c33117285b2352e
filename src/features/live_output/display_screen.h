#pragma once

// The thin widget of the one screen renderer: it holds the inputs, follows
// the display settings and draws through DisplayScreenPainter. The preview,
// go-live and follow display place it; the capture surface draws the same
// painter into its frames.

#include "features/display_settings/display_settings.h"
#include "features/live_output/display_screen_inputs.h"
#include "features/live_output/display_screen_painter.h"

#include <QWidget>

namespace qv::state {
class Container;
}

namespace qv::live_output {

class DisplayScreen : public QWidget {
    Q_OBJECT
public:
    explicit DisplayScreen(state::Container& container, QWidget* parent = nullptr);

    void setInputs(DisplayScreenInputs inputs);
    const DisplayScreenInputs& inputs() const { return inputs_; }
    const display_settings::DisplaySettings& settings() const { return settings_; }

    // Draws the screen at any size, as the widget does.
    void render(QPainter& painter, const QRectF& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DisplayScreenInputs inputs_;
    display_settings::DisplaySettings settings_;
    DisplayScreenPainter painter_;
};

} // namespace qv::live_output
