/*
 * Draws a row of four custom-painted squares and turns taps on them into the caller's callbacks.
 * The pill holds the one copy of the inputs, and the squares ask it for the active choice, colours
 * and tooltips instead of keeping their own. A tap changes nothing here by itself: the owner
 * reacts to the callback and hands new inputs to setInputs, which refreshes the squares and the
 * frame.
 */
#include "features/backgrounds/widgets/bg_image_pill_button.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/checkerboard_background.h"
#include "core/ui/quorvantis_tooltip.h"
#include "features/backgrounds/widgets/tap_detector.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace qv::backgrounds {

using display_settings::BackgroundMode;
using display_settings::BgFitMode;

// One square of the pill. It knows just which square it is and reads the rest from the pill, so it
// needs refresh() after the pill's inputs change.
class PillSquare : public QWidget {
public:
    PillSquare(BgImagePillButton* pill, BgImagePillButton::Square which)
        : QWidget(pill), pill_(pill), which_(which) {
        setFixedSize(BgImagePillButton::kSquare, BgImagePillButton::kSquare);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        tooltip_ = ui::QuorvantisTooltip::attach(this, QString());
    }
    // The tooltip and the accessible name take the same text, so what is shown and what is read
    // out stay in step.
    void refresh() {
        tooltip_->setMessage(pill_->tooltip(which_));
        setAccessibleName(pill_->tooltip(which_));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        using S = BgImagePillButton::Square;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        const bool active = pill_->activeSquare() == which_;
        const QColor fg = pill_->foreground();
        // The pen is centred on its path, so a 5 px ring needs an inset of 2.5 to stay inside the
        // widget. Of the 26 px square it leaves 26 - 2 * 5 = 16 px free, just the size of the
        // active swatch below.
        if (active) {
            p.setPen(QPen(QColor::fromRgb(ui::AppColors::emerald500), 5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(2.5, 2.5, -2.5, -2.5), 7, 7);
        }
        const double inner = active ? 16 : 14;
        const double radius = active ? 2 : 3;
        QRectF swatch(0, 0, inner, inner);
        swatch.moveCenter(box.center());
        switch (which_) {
        case S::transparent: {
            // The cells start at the origin and are square-cornered: each is moved to the swatch's
            // corner, and the clip rounds the outer ones off.
            QPainterPath clip;
            clip.addRoundedRect(swatch, radius, radius);
            p.setClipPath(clip);
            for (const auto& cell :
                 ui::checkerboardCells(swatch.size(), 4, ui::CheckerboardBackground::kLightColor,
                                       ui::CheckerboardBackground::kDarkColor))
                p.fillRect(cell.rect.translated(swatch.topLeft()), QColor::fromRgba(cell.color));
            p.setClipping(false);
            // Its pale grey checks melt into the light pill: outlined as the
            // colour square is.
            p.setPen(QPen(ui::colorAt(fg, 35), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(swatch.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
            break;
        }
        case S::colour:
            p.setPen(QPen(ui::colorAt(fg, 35), 1));
            p.setBrush(pill_->inputs().colour);
            p.drawRoundedRect(swatch, radius, radius);
            break;
        case S::image:
            ui::paintIcon(p, QRectF(box.center() - QPointF(9, 9), QSizeF(18, 18)),
                          QStringLiteral("assets/images/icons/mingcute--pic-line.svg"), fg);
            break;
        // This square shows a setting, not a background mode: activeSquare() never returns it, so
        // it gets no ring.
        case S::fit: {
            const bool fill = pill_->inputs().fitMode == BgFitMode::fill;
            const QString icon =
                fill ? QStringLiteral("assets/images/icons/mingcute--aspect-ratio-line.svg")
                     : QStringLiteral("assets/images/icons/mingcute--fullscreen-2-line.svg");
            ui::paintIcon(p, QRectF(box.center() - QPointF(9, 9), QSizeF(18, 18)), icon,
                          pill_->fitEnabled() ? fg : ui::AppColors::dimmed(fg));
            break;
        }
        }
    }

private:
    BgImagePillButton* pill_;
    BgImagePillButton::Square which_;
    ui::QuorvantisTooltip* tooltip_;
};

// A missing image address and an empty one both count as no image.
BgImagePillButton::Inputs
BgImagePillButton::inputsFor(const display_settings::DisplaySettings& settings) {
    return {.fitMode = settings.bgFitMode,
            .mode = settings.bgMode,
            .colour = QColor::fromRgba(settings.bgColor),
            .hasImage = settings.bgImageUrl && !settings.bgImageUrl->isEmpty()};
}

BgImagePillButton::BgImagePillButton(Inputs inputs, Actions actions, QWidget* parent)
    : QWidget(parent), inputs_(inputs), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("bgImagePill"));
    auto* row = new QHBoxLayout(this);
    // Four squares of 26, three gaps of 6 and two margins of 5 ask for 104 + 18 + 10 = 132 px of
    // width, and 26 + 10 = 36 px of height.
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(6);
    // The enum value is the index into squares_, which square() relies on. A further square needs
    // a larger array too.
    for (Square s : {Square::transparent, Square::colour, Square::image, Square::fit}) {
        auto* square = new PillSquare(this, s);
        squares_[static_cast<int>(s)] = square;
        row->addWidget(square);
    }
    // Wraps one member of Actions in a callback that looks it up in actions_ when the tap comes.
    // An action left unset makes the tap do nothing.
    auto call = [this](std::function<void()> Actions::*member) {
        return [this, member] {
            if (actions_.*member)
                (actions_.*member)();
        };
    };
    TapDetector::attach(square(Square::transparent), {.onTap = call(&Actions::onTransparent)});
    TapDetector::attach(square(Square::colour), {.onTap = call(&Actions::onSolid),
                                                 .onDoubleTap = call(&Actions::onPickColour),
                                                 .onLongPress = call(&Actions::onPickColour),
                                                 .delayTap = true});
    TapDetector::attach(square(Square::image), {.onTap = call(&Actions::onImage),
                                                .onDoubleTap = call(&Actions::onChooseImage),
                                                .onLongPress = call(&Actions::onChooseImage),
                                                .delayTap = true});
    // The widget itself stays enabled, so that its tooltip can say why it does nothing. The check
    // is therefore made here, at the tap.
    TapDetector::attach(square(Square::fit), {.onTap = [this] {
                            if (fitEnabled() && actions_.onToggleFit)
                                actions_.onToggleFit();
                        }});
    // The tooltips were attached empty and get their first text here. All four squares must exist
    // by now, as refresh() walks the whole array.
    refresh();
}

void BgImagePillButton::setInputs(Inputs inputs) {
    if (inputs == inputs_)
        return;
    // Stored before the refresh, because the squares read the new values back through the pill.
    inputs_ = inputs;
    refresh();
}

// The cast holds because the constructor puts nothing but PillSquare objects into the array.
void BgImagePillButton::refresh() {
    for (QWidget* s : squares_)
        static_cast<PillSquare*>(s)->refresh();
    update();
}

// Maps the mode to the square that gets the ring. Video shares the image square, whether or not an
// image is set. Image mode without an image marks none, which also turns the fit square off.
std::optional<BgImagePillButton::Square> BgImagePillButton::activeSquare() const {
    switch (inputs_.mode) {
    case BackgroundMode::transparent:
        return Square::transparent;
    case BackgroundMode::solid:
        return Square::colour;
    case BackgroundMode::video:
        return Square::image;
    case BackgroundMode::image:
        if (inputs_.hasImage)
            return Square::image;
        return std::nullopt;
    }
    return std::nullopt;
}

// Follows the active square, so the fit can be toggled for a video as well as for an image that is
// set.
bool BgImagePillButton::fitEnabled() const {
    return activeSquare() == Square::image;
}

QString BgImagePillButton::tooltip(Square square) const {
    switch (square) {
    case Square::transparent:
        return QStringLiteral("Transparent background — text only, for OBS / NDI or the browser "
                              "display. A normal projector / cast shows text on black.");
    case Square::colour:
        return QStringLiteral(
            "Solid colour background · double-tap or long-press to pick a colour");
    // Depends on whether an image is set, not on the mode: with a solid colour active and an image
    // remembered, it still offers the last image.
    case Square::image:
        return inputs_.hasImage
                   ? QStringLiteral("Tap to use last image · double-tap or long-press to change")
                   : QStringLiteral("Choose a background image");
    case Square::fit:
        if (!fitEnabled())
            return QStringLiteral("Select an image first");
        return inputs_.fitMode == BgFitMode::fill
                   ? QStringLiteral("Switch to Fit — image fits with blurred backdrop")
                   : QStringLiteral("Switch to Fill — image covers the canvas");
    }
    return {};
}

// Resolved at each call, so a repaint picks up the current look.
QColor BgImagePillButton::foreground() const {
    return ui::Ink(Qt::white, Qt::black).now();
}

void BgImagePillButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ui::AppColors::dimmed(foreground()), 1));
    p.setBrush(ui::colorAt(ui::AppColors::sky500, 22));
    // The half-pixel inset keeps the 1 px border whole and inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace qv::backgrounds

#include "moc_bg_image_pill_button.cpp"
