/*
 * Draws the auto-fire toggle and the row of four squares that choose what the live screen shows.
 * Neither control changes its own state on a click. The toggle asks the transcription controller
 * for the next mode and redraws when the new mode comes back; the selector passes the choice to
 * its callback and keeps the old mark until setCurrent() is called. The squares hold no selection
 * themselves: each compares its value with the selector's when it paints.
 */
#include "features/console_panels/live_controls.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/quorvantis_tooltip.h"
#include "features/transcription/transcription_controller.h"
#include "platform/state/container.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace qv::console_panels {

using transcription::AutoFireMode;
using verses::LiveBg;

namespace {

const QString kPlayIcon = QStringLiteral("assets/images/icons/mingcute--play-circle-fill.svg");

// Gives the slot in squares_, both for storing a square and for looking it up. The return after
// the switch gives a value that matches no case the slot of live, so the index stays within 0 to
// 3.
int indexOf(LiveBg bg) {
    switch (bg) {
    case LiveBg::clear:
        return 0;
    case LiveBg::white:
        return 1;
    case LiveBg::black:
        return 2;
    case LiveBg::live:
        return 3;
    }
    return 3;
}

} // namespace

// Manual is the one mode here that is not green. The flag decides both the weight and the colour
// of the label.
AutoFireLook autoFireLook(AutoFireMode mode) {
    switch (mode) {
    case AutoFireMode::manual:
        return {QStringLiteral("Manual"),
                QStringLiteral("Manual \u2014 detections wait for your tap"), false};
    case AutoFireMode::hybrid:
        return {QStringLiteral("Hybrid"),
                QStringLiteral("Hybrid \u2014 detections go to Preview; press Enter to push Live"),
                true};
    case AutoFireMode::auto_:
        return {QStringLiteral("Auto"),
                QStringLiteral("Auto \u2014 100% verified detections go straight to Live"), true};
    }
    return {};
}

AutoFireToggle::AutoFireToggle(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("autoFireToggle"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Attached with an empty text; the show() call at the end of the constructor fills it in.
    tooltip_ = ui::QuorvantisTooltip::attach(this, QString());
    const auto& provider = transcription::transcriptionControllerProvider;
    // Only detectionMode is selected, so other changes in the transcription state do not resize or
    // repaint the toggle.
    container.listenWhile(
        this,
        state::select(provider,
                      [](const transcription::TranscriptionState& s) { return s.detectionMode; }),
        [this](AutoFireMode mode) { show(mode); });
    // The listener handles later changes; the mode already set has to be shown here.
    show(container.read(provider).detectionMode);
}

// look_ must be set first, as sizeHint() measures its label in a font that depends on its green
// flag. The fixed size is renewed because the labels differ in width.
void AutoFireToggle::show(AutoFireMode mode) {
    look_ = autoFireLook(mode);
    tooltip_->setMessage(look_.tooltip);
    setAccessibleName(look_.tooltip);
    setFixedSize(sizeHint());
    update();
}

// Used for measuring and for painting alike. With different weights in the two places the label
// might not fit its box.
QFont AutoFireToggle::labelFont() const {
    ui::TextStyle style = ui::AppTypography::label({.fontSize = 13.5});
    style.fontWeight = look_.green ? 700 : 600;
    return style.font();
}

QColor AutoFireToggle::labelColor() const {
    if (look_.green)
        return ui::accentText(ui::AppColors::emerald500).now();
    return ui::AppColors::dimmed(ui::Ink(Qt::white, Qt::black).now());
}

// The extra 20 and 12 px are the insets of paintEvent() on both sides: 10 left and right, 6 above
// and below. A label of 40 by 17 px gives a toggle of 60 by 29.
QSize AutoFireToggle::sizeHint() const {
    const QFontMetrics metrics(labelFont());
    return {metrics.horizontalAdvance(look_.label) + 20, metrics.height() + 12};
}

void AutoFireToggle::tap() {
    container_.notifier(transcription::transcriptionControllerProvider).cycleAutoFireMode();
}

// The accepted press makes this widget receive the release, and the click is decided there.
void AutoFireToggle::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

// Moving off the toggle before letting go cancels the click.
void AutoFireToggle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void AutoFireToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(ui::Ink(Qt::white, Qt::black).at(8).now());
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    p.setFont(labelFont());
    p.setPen(labelColor());
    p.drawText(rect().adjusted(10, 6, -10, -6), Qt::AlignCenter, look_.label);
}

// The array order is the order on screen, left to right. An entry without a swatch is drawn as a
// bare icon, and one with an empty icon as a plain coloured square.
std::array<LiveBgSquare, 4> liveBgSquares() {
    return {{{LiveBg::clear, std::nullopt, ui::kBroomIcon,
              QStringLiteral("Hide text \u2014 keep background only")},
             {LiveBg::white, QColor(Qt::white), QString(), QStringLiteral("White screen")},
             {LiveBg::black, QColor(Qt::black), QString(), QStringLiteral("Black screen")},
             {LiveBg::live, ui::Ink(QColor::fromRgba(ui::AppColors::slate900), Qt::white),
              kPlayIcon, QStringLiteral("Show live content")}}};
}

QColor swatchIconColor(const QColor& swatch) {
    // Undoes the sRGB gamma curve of a channel from 0 to 1. The weighted sum below is the relative
    // luminance defined by WCAG, from 0 for black to 1 for white.
    auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * channel(swatch.redF()) + 0.7152 * channel(swatch.greenF()) +
                             0.0722 * channel(swatch.blueF());
    // The limit applies to linear light, not to the channel value. Mid grey 128 comes to about
    // 0.22 and gets a white icon; greys turn to a black icon from 188 upwards.
    return luminance >= 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

// One square of the selector. It is a child of the selector it points to, so the pointer stays
// valid for as long as the square lives.
class LiveBgSquareWidget : public QWidget {
public:
    LiveBgSquareWidget(LiveBgSelector* selector, LiveBgSquare square)
        : QWidget(selector), selector_(selector), square_(std::move(square)) {
        setFixedSize(LiveBgSelector::kSquare, LiveBgSelector::kSquare);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(square_.tooltip);
        ui::QuorvantisTooltip::attach(this, square_.tooltip);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool selected = selector_->current() == square_.bg;
        const QRectF box(rect());
        if (selected) {
            // The 5 px pen is centred on its path, so an inset of 2.5 px puts the ring's outer
            // edge exactly on the widget's edge.
            p.setPen(QPen(QColor::fromRgba(ui::AppColors::emerald500), 5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(2.5, 2.5, -2.5, -2.5), 7, 7);
        }
        const double side = selected ? 16 : 14;
        QRectF swatch(0, 0, side, side);
        swatch.moveCenter(box.center());
        // This colour suits an icon that stands directly on the header. If there is a swatch, the
        // colour is replaced below by one that contrasts with the fill.
        QColor iconColor = ui::Ink(Qt::white, Qt::black).now();
        if (square_.swatch) {
            const QColor fill = square_.swatch->now();
            // Outlined: a white square on the light header, a black one on
            // the dark header, would otherwise not show.
            p.setPen(QPen(QColor::fromRgba(ui::AppColors::slate500), 1));
            p.setBrush(fill);
            const double radius = selected ? 2 : 3;
            p.drawRoundedRect(swatch.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
            iconColor = swatchIconColor(fill);
        }
        if (!square_.icon.isEmpty()) {
            // The broom stands alone at 18 px; icons on a swatch follow its size.
            const double iconSide = square_.swatch ? (selected ? 16 : 13) : 18;
            QRectF icon(0, 0, iconSide, iconSide);
            icon.moveCenter(box.center());
            ui::paintIcon(p, icon, square_.icon, iconColor);
        }
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    // Only reports the choice. The ring moves once the owner calls setCurrent(), so a choice that
    // is not taken up leaves the old mark in place.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            selector_->select(square_.bg);
    }

private:
    LiveBgSelector* selector_;
    LiveBgSquare square_;
};

LiveBgSelector::LiveBgSelector(LiveBg current, std::function<void(LiveBg)> onSelect,
                               QWidget* parent)
    : QWidget(parent), current_(current), onSelect_(std::move(onSelect)) {
    setObjectName(QStringLiteral("liveBgSelector"));
    setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(6);
    for (const LiveBgSquare& square : liveBgSquares()) {
        auto* widget = new LiveBgSquareWidget(this, square);
        // Stored by value and not by position in the loop, so square() still finds the right
        // widget if the order on screen changes.
        squares_[indexOf(square.bg)] = widget;
        row->addWidget(widget);
    }
}

// All squares are repainted, because the one losing the ring has to change as well as the one
// gaining it.
void LiveBgSelector::setCurrent(LiveBg current) {
    current_ = current;
    for (QWidget* square : squares_)
        square->update();
}

QWidget* LiveBgSelector::square(LiveBg bg) const {
    return squares_[indexOf(bg)];
}

// current_ stays as it is here; without a callback the click has no effect.
void LiveBgSelector::select(LiveBg bg) {
    if (onSelect_)
        onSelect_(bg);
}

void LiveBgSelector::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ui::AppColors::dimmed(ui::Ink(Qt::white, Qt::black).now()), 1));
    p.setBrush(ui::colorAt(ui::AppColors::sky500, 22));
    // The half-pixel inset keeps the 1 px outline inside the widget, and the row's 5 px margins
    // keep the squares clear of it.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace qv::console_panels

#include "moc_live_controls.cpp"
