#include "features/settings/decoration_buttons.h"

#include "core/ui/app_icon.h"
#include "features/settings/decoration_controls.h"
#include "core/ui/modal_layer.h"
#include "features/settings/settings_look.h"

#include <QPainter>

namespace qv::settings {

namespace {

constexpr auto kShadowIcon = "assets/images/icons/mingcute--shadow-line.svg";

class Swatch : public QWidget {
public:
    Swatch(int size, double radius, QColor color, QColor border, bool struck,
           QWidget* parent = nullptr)
        : QWidget(parent), radius_(radius), color_(color), border_(border), struck_(struck) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(border_, 1));
        p.setBrush(color_);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
        if (!struck_)
            return;
        // A line 22 long at -45 degrees through the middle.
        p.translate(QRectF(rect()).center());
        p.rotate(-45);
        p.setPen(QPen(QColor(0xFF334155), 1.5));
        p.drawLine(QPointF(-11, 0), QPointF(11, 0));
    }

private:
    double radius_;
    QColor color_;
    QColor border_;
    bool struck_;
};

} // namespace

ModalLayer* openPickerPopup(QWidget* anchor, QWidget* content, bool dark) {
    if (!anchor->isVisible() || anchor->size().isEmpty()) {
        delete content;
        return nullptr;
    }
    return ModalLayer::showPopup(anchor, popupCard(content, dark));
}

ColorSwatchButton::ColorSwatchButton(const QString& icon, const QString& label, std::uint32_t color,
                                     bool dark, ColorCallback onPick, QWidget* parent)
    : FramedButton(dark, parent), color_(color), dark_(dark), onPick_(std::move(onPick)) {
    setTip(this, label);
    addChild(new ui::AppIcon(icon, 18, look::text(dark)));
    addChild(new Swatch(22, 5, QColor::fromRgba(color), look::border(dark), false), 6);
    connect(this, &QAbstractButton::clicked, this, [this] { openPicker(); });
}

ModalLayer* ColorSwatchButton::openPicker() {
    return openPickerPopup(this, new ColorPickerPopover(color_, dark_, onPick_), dark_);
}

ShadowButton::ShadowButton(std::uint32_t color, double size, bool dark, ColorCallback onColor,
                           std::function<void(double)> onSize, QWidget* parent)
    : FramedButton(dark, parent), color_(color), size_(size), dark_(dark),
      onColor_(std::move(onColor)), onSize_(std::move(onSize)) {
    setTip(this, shadowTooltip(size));
    const double opacity = isOff() ? 0.45 : 1.0;
    addChild(new ui::AppIcon(QLatin1String(kShadowIcon), 16,
                             look::withAlpha(look::text(dark), opacity)));
    addChild(new Swatch(18, 4, look::withAlpha(QColor::fromRgba(color), opacity),
                        look::border(dark), isOff()),
             6);
    connect(this, &QAbstractButton::clicked, this, [this] { openPicker(); });
}

ModalLayer* ShadowButton::openPicker() {
    return openPickerPopup(this, new ShadowPopoverContent(color_, size_, dark_, onColor_, onSize_),
                           dark_);
}

} // namespace qv::settings

#include "moc_decoration_buttons.cpp"
