#include "features/settings/decoration_controls.h"

#include "base/time/time_source.h"
#include "core/ui/checkerboard_background.h"
#include "features/settings/decoration_buttons.h"
#include "features/settings/settings_look.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <cmath>

namespace qv::settings {

using display_settings::BackgroundMode;
using display_settings::BgFitMode;
using display_settings::TextStyleSettings;

namespace {

constexpr auto kFontIcon = "assets/images/icons/mingcute--font-line.svg";
constexpr auto kPaintIcon = "assets/images/icons/mingcute--paint-line.svg";

bool hasImage(const DisplaySettings& s) {
    return s.bgImageUrl && !s.bgImageUrl->isEmpty();
}

// Where the background mode pill goes. Until the background library's pill
// takes this place, it offers the two modes that need no library: transparent
// and the solid colour (a double tap there picks the colour).
class BackgroundPillSlot : public QWidget {
public:
    BackgroundPillSlot(const DisplaySettings& s, bool dark, const BackgroundPillActions& actions)
        : actions_(actions), color_(QColor::fromRgba(s.bgColor)), mode_(s.bgMode), dark_(dark) {
        setObjectName(QStringLiteral("backgroundPill"));
        setFixedSize(2 * 26 + 3 * 3, 32);
        transparent_ = new QWidget(this);
        transparent_->setGeometry(3, 3, 26, 26);
        setTip(transparent_, QStringLiteral("Transparent background — text only, for OBS / NDI or "
                                            "the browser display. A normal projector / cast "
                                            "shows text on black."));
        solid_ = new QWidget(this);
        solid_->setGeometry(32, 3, 26, 26);
        setTip(solid_, QStringLiteral(
                           "Solid colour background · double-tap or long-press to pick a colour"));
        for (QWidget* square : {transparent_, solid_})
            square->setAttribute(Qt::WA_TransparentForMouseEvents);
        solidTap_.setSingleShot(true);
        connect(&solidTap_, &Timer::timeout, this, [this] { actions_.onSolid(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(look::border(dark_), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QRectF t = QRectF(transparent_->geometry());
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(t, 5, 5);
        p.setClipPath(clip);
        for (const auto& cell :
             ui::checkerboardCells(t.size(), 6, ui::CheckerboardBackground::kLightColor,
                                   ui::CheckerboardBackground::kDarkColor))
            p.fillRect(cell.rect.translated(t.topLeft()), QColor::fromRgba(cell.color));
        p.restore();
        p.setBrush(color_);
        p.drawRoundedRect(QRectF(solid_->geometry()), 5, 5);
        const QRectF current = QRectF(mode_ == BackgroundMode::transparent ? t
                                      : mode_ == BackgroundMode::solid ? QRectF(solid_->geometry())
                                                                       : QRectF());
        if (!current.isNull()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(look::accent(), 2));
            p.drawRoundedRect(current.adjusted(-1, -1, 1, 1), 6, 6);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        if (transparent_->geometry().contains(at))
            actions_.onTransparent();
        else if (solid_->geometry().contains(at))
            // A double tap picks the colour instead, so the tap waits for it.
            solidTap_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (solid_->geometry().contains(event->position().toPoint())) {
            solidTap_.stop();
            actions_.onPickColor();
        }
    }

private:
    BackgroundPillActions actions_;
    QColor color_;
    BackgroundMode mode_;
    bool dark_;
    QWidget* transparent_;
    QWidget* solid_;
    Timer solidTap_;
};

} // namespace

DisplaySettings withTransparentBackground(DisplaySettings s) {
    s.bgMode = BackgroundMode::transparent;
    return s;
}

DisplaySettings withSolidBackground(DisplaySettings s) {
    s.bgMode = BackgroundMode::solid;
    return s;
}

DisplaySettings withSolidColor(DisplaySettings s, std::uint32_t color) {
    s.bgMode = BackgroundMode::solid;
    s.bgColor = color;
    return s;
}

DisplaySettings withToggledFit(DisplaySettings s) {
    s.bgFitMode = s.bgFitMode == BgFitMode::fill ? BgFitMode::fit : BgFitMode::fill;
    return s;
}

std::optional<DisplaySettings> withImageBackground(DisplaySettings s) {
    if (!hasImage(s))
        return std::nullopt;
    s.bgMode = BackgroundMode::image;
    return s;
}

QString shadowTooltip(double size) {
    if (size <= 0)
        return QStringLiteral("Shadow — off");
    return QStringLiteral("Shadow — %1px").arg(std::llround(size));
}

BackgroundPillActions pillActions(const DraftAccess& draft, QWidget*,
                                  std::function<void()> openBgColorPicker) {
    BackgroundPillActions a;
    a.onTransparent = [draft] { draft.apply(withTransparentBackground); };
    a.onSolid = [draft] { draft.apply(withSolidBackground); };
    a.onPickColor = std::move(openBgColorPicker);
    a.onToggleFit = [draft] { draft.apply(withToggledFit); };
    a.onImage = [draft] {
        if (std::optional<DisplaySettings> next = withImageBackground(draft.current()))
            draft.change(*next);
        // Without an image the background library opens here once it exists.
    };
    // The background library's picker opens here once it exists.
    a.onChooseImage = [] {};
    return a;
}

DecorationControls::DecorationControls(StyleTarget target, const DisplaySettings& settings,
                                       DraftAccess draft, bool dark,
                                       std::function<void()> openBgColorPicker, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("decorationControls"));
    const TextStyleSettings& style = editedStyle(settings, target);
    auto writeStyle = [draft, target](std::function<void(TextStyleSettings&)> change) {
        draft.apply([target, change](DisplaySettings s) {
            TextStyleSettings next = editedStyle(s, target);
            change(next);
            return withEditedStyle(s, target, next);
        });
    };
    textColor_ =
        new ColorSwatchButton(QLatin1String(kFontIcon),
                              target == StyleTarget::verse ? QStringLiteral("Verse text colour")
                                                           : QStringLiteral("Reference colour"),
                              style.color, dark, [writeStyle](std::uint32_t c) {
                                  writeStyle([c](TextStyleSettings& s) { s.color = c; });
                              });
    shadow_ = new ShadowButton(
        style.shadowColor, style.shadowSize, dark,
        [writeStyle](std::uint32_t c) {
            writeStyle([c](TextStyleSettings& s) { s.shadowColor = c; });
        },
        [writeStyle](double size) {
            writeStyle([size](TextStyleSettings& s) { s.shadowSize = size; });
        });
    bgColor_ = new ColorSwatchButton(
        QLatin1String(kPaintIcon), QStringLiteral("Background colour"), settings.bgColor, dark,
        [draft](std::uint32_t c) {
            draft.apply([c](DisplaySettings s) { return withSolidColor(std::move(s), c); });
        });
    actions_ = pillActions(draft, this, std::move(openBgColorPicker));
    pill_ = new BackgroundPillSlot(settings, dark, actions_);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(textColor_);
    line->addSpacing(8);
    line->addWidget(shadow_);
    line->addSpacing(12);
    line->addWidget(bgColor_);
    line->addSpacing(8);
    line->addWidget(pill_);
    line->addStretch(1);
}

} // namespace qv::settings
