#pragma once

// The "Decoration" row of the Display section: the edited style's text colour
// and shadow, and the live screen's background colour and mode.

#include "features/display_settings/display_settings.h"
#include "features/settings/display_choices.h"

#include <QWidget>
#include <cstdint>
#include <functional>

namespace qv::settings {

using display_settings::DisplaySettings;

// Reads the dialog's working copy as it is now, and hands a changed one back.
struct DraftAccess {
    std::function<DisplaySettings()> current;
    std::function<void(DisplaySettings)> change;

    void apply(const std::function<DisplaySettings(DisplaySettings)>& edit) const {
        change(edit(current()));
    }
};

// What the background controls do to a working copy.
DisplaySettings withTransparentBackground(DisplaySettings s);
DisplaySettings withSolidBackground(DisplaySettings s);
DisplaySettings withSolidColor(DisplaySettings s, std::uint32_t color);
DisplaySettings withToggledFit(DisplaySettings s);
// Image mode when an image address is set; nothing otherwise (the library opens).
std::optional<DisplaySettings> withImageBackground(DisplaySettings s);

// "Shadow — off", or "Shadow — " and the rounded size and "px".
QString shadowTooltip(double size);

// The actions of the background mode pill.
struct BackgroundPillActions {
    std::function<void()> onTransparent;
    std::function<void()> onSolid;
    std::function<void()> onPickColor;
    std::function<void()> onImage;
    std::function<void()> onChooseImage;
    std::function<void()> onToggleFit;
};
// openLibrary opens the background image library; a pick changes the working
// copy there.
BackgroundPillActions pillActions(const DraftAccess& draft, std::function<void()> openBgColorPicker,
                                  std::function<void()> openLibrary);

// The text colour / background colour button: an icon and a square of the
// colour; a tap opens the colour picker under it.
class ColorSwatchButton;
class ShadowButton;

class DecorationControls : public QWidget {
    Q_OBJECT
public:
    DecorationControls(StyleTarget target, const DisplaySettings& settings, DraftAccess draft,
                       std::function<void()> openBgColorPicker, std::function<void()> openLibrary,
                       QWidget* parent = nullptr);

    ColorSwatchButton* textColorButton() const { return textColor_; }
    ShadowButton* shadowButton() const { return shadow_; }
    ColorSwatchButton* backgroundColorButton() const { return bgColor_; }
    QWidget* backgroundPill() const { return pill_; }
    const BackgroundPillActions& actions() const { return actions_; }

private:
    ColorSwatchButton* textColor_;
    ShadowButton* shadow_;
    ColorSwatchButton* bgColor_;
    QWidget* pill_;
    BackgroundPillActions actions_;
};

} // namespace qv::settings
