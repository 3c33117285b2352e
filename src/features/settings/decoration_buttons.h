#pragma once

#include "core/ui/modal_layer.h"
#include "features/settings/color_picker.h"
#include "features/settings/settings_controls.h"

#include <QPointer>
#include <cstdint>

namespace qv::settings {

using ui::ModalLayer;

class ColorSwatchButton : public FramedButton {
    Q_OBJECT
public:
    ColorSwatchButton(const QString& icon, const QString& label, std::uint32_t color,
                      ColorCallback onPick, QWidget* parent = nullptr);
    std::uint32_t color() const { return color_; }
    // Opens the colour picker 4 below the button; nothing before layout.
    ModalLayer* openPicker();

private:
    std::uint32_t color_;
    ColorCallback onPick_;
};

class ShadowButton : public FramedButton {
    Q_OBJECT
public:
    ShadowButton(std::uint32_t color, double size, ColorCallback onColor,
                 std::function<void(double)> onSize, QWidget* parent = nullptr);
    bool isOff() const { return size_ <= 0; }
    ModalLayer* openPicker();

private:
    std::uint32_t color_;
    double size_;
    ColorCallback onColor_;
    std::function<void(double)> onSize_;
};

// A popup under anchor holding content in a menu frame; none before layout.
ModalLayer* openPickerPopup(QWidget* anchor, QWidget* content);

} // namespace qv::settings
