/*
 * Builds the framed buttons that show a colour or a shadow and open the matching picker. A click
 * runs openPicker, which makes new picker content from the button's stored values and passes it to
 * openPickerPopup. Picks go straight to the owner's callbacks and leave the button's own values
 * and swatch as they were built, so showing a new value takes a new button.
 */
#include "features/settings/decoration_buttons.h"

#include "core/ui/app_icon.h"
#include "core/ui/modal_layer.h"
#include "features/settings/decoration_controls.h"
#include "features/settings/settings_look.h"

#include <QPainter>

namespace qv::settings {

namespace {

constexpr auto kShadowIcon = "assets/images/icons/mingcute--shadow-line.svg";

class Swatch : public QWidget {
public:
    Swatch(int size, double radius, QColor color, ui::Ink border, bool struck,
           QWidget* parent = nullptr)
        : QWidget(parent), radius_(radius), color_(color), border_(std::move(border)),
          struck_(struck) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(border_.now(), 1));
        p.setBrush(color_);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
        if (!struck_)
            return;
        // A line 22 long at -45 degrees through the middle.
        p.translate(QRectF(rect()).center());
        // The origin must already be at the centre, or the turn would swing the line around the
        // corner. It rises to the right and reaches about 7.8 each way, which fits the 18 wide
        // swatch.
        p.rotate(-45);
        p.setPen(QPen(QColor(0xFF334155), 1.5));
        p.drawLine(QPointF(-11, 0), QPointF(11, 0));
    }

private:
    double radius_;
    QColor color_;
    ui::Ink border_;
    bool struck_;
};

} // namespace

ModalLayer* openPickerPopup(QWidget* anchor, QWidget* content) {
    if (!anchor->isVisible() || anchor->size().isEmpty()) {
        // Callers hand over a new widget without a parent, so with no popup to take it, it is
        // deleted here. The pointer must not be used after a null result.
        delete content;
        return nullptr;
    }
    return ModalLayer::showPopup(anchor, popupCard(content));
}

ColorSwatchButton::ColorSwatchButton(const QString& icon, const QString& label, std::uint32_t color,
                                     ColorCallback onPick, QWidget* parent)
    : FramedButton(parent), color_(color), onPick_(std::move(onPick)) {
    setTip(this, label);
    addChild(new ui::AppIcon(icon, 18, look::text()));
    addChild(new Swatch(22, 5, QColor::fromRgba(color), look::border(), false), 6);
    connect(this, &QAbstractButton::clicked, this, [this] { openPicker(); });
}

ModalLayer* ColorSwatchButton::openPicker() {
    // The callback is copied, not moved, so the button can open its picker again.
    return openPickerPopup(this, new ColorPickerPopover(color_, onPick_));
}

ShadowButton::ShadowButton(std::uint32_t color, double size, ColorCallback onColor,
                           std::function<void(double)> onSize, QWidget* parent)
    : FramedButton(parent), color_(color), size_(size), onColor_(std::move(onColor)),
      onSize_(std::move(onSize)) {
    setTip(this, shadowTooltip(size));
    // A size of 0 or below dims icon and swatch to 0.45 and strikes the swatch through. The icon's
    // ink is given 45, the swatch colour 0.45.
    const double opacity = isOff() ? 0.45 : 1.0;
    addChild(new ui::AppIcon(QLatin1String(kShadowIcon), 16, look::text().at(opacity * 100)));
    addChild(new Swatch(18, 4, look::withAlpha(QColor::fromRgba(color), opacity), look::border(),
                        isOff()),
             6);
    connect(this, &QAbstractButton::clicked, this, [this] { openPicker(); });
}

ModalLayer* ShadowButton::openPicker() {
    return openPickerPopup(this, new ShadowPopoverContent(color_, size_, onColor_, onSize_));
}

} // namespace qv::settings

#include "moc_decoration_buttons.cpp"
