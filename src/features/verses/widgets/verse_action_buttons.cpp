/*
 * Round icon buttons whose base class does the painting, hover and press tracking, while
 * subclasses supply the look and the action in tapped(). A left press inside the circle arms the
 * button, a release inside it calls tapped(), and leaving the widget disarms it. Two of the
 * buttons run a callback; the third writes to the clipboard, records the verse if it was made for
 * one, and shows a toast.
 */
#include "features/verses/widgets/verse_action_buttons.h"

#include "core/services/clipboard/clipboard.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_notification.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/theme_host.h"
#include "features/verses/providers/last_passage_store.h"
#include "features/verses/widgets/kjv_formatted_text.h"
#include "platform/state/providers.h"

#include <QMouseEvent>
#include <QPainter>

namespace qv::verses {

namespace {

// Keeps the alpha byte, which the plain QColor constructor would ignore, so a constant with zero
// alpha would be invisible.
QColor rgb(QRgb c) {
    return QColor::fromRgba(c);
}

// Material-like ink: a light veil while hovered, a stronger one while pressed.
QColor inkColor(bool pressed) {
    QColor c = ui::activeTheme().scheme.onSurface;
    c.setAlphaF(pressed ? 0.12 : 0.08);
    return c;
}

} // namespace

VerseActionButton::VerseActionButton(Look look, QWidget* parent)
    : QWidget(parent), look_(std::move(look)) {
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Reads look_, not the parameter, which has already been moved from.
    tooltip_ = ui::QuorvantisTooltip::attach(this, look_.tooltip);
}

// With a centre of 13, 13 and a radius of 13, the point 4, 4 gives 162 against 169 and is inside,
// while 1, 1 gives 288 and is a corner that does not count.
bool VerseActionButton::insideCircle(QPointF pos) const {
    const QPointF d = pos - QRectF(rect()).center();
    const double r = kSize / 2.0;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void VerseActionButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !insideCircle(event->position()))
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
}

void VerseActionButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // The button's state is settled before tapped() runs outside code, and no member is used here
    // after it.
    pressed_ = false;
    update();
    if (insideCircle(event->position()))
        tapped();
}

void VerseActionButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void VerseActionButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    pressed_ = false;
    update();
    QWidget::leaveEvent(event);
}

void VerseActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF circle(0, 0, kSize, kSize);
    if (look_.fill) {
        p.setBrush(*look_.fill);
        p.drawEllipse(circle);
    }
    // The veil lies over the fill but under the icon, so the icon keeps its colour; a press wins
    // over hover.
    if (pressed_ || hovered_) {
        p.setBrush(inkColor(pressed_));
        p.drawEllipse(circle);
    }
    // Centres the icon: a size of 14 leaves 6 on each side, 18 leaves 4.
    const double inset = (kSize - look_.iconSize) / 2.0;
    ui::paintIcon(p, QRectF(inset, inset, look_.iconSize, look_.iconSize), look_.iconAsset,
                  look_.iconColor);
}

PresentButton::PresentButton(std::function<void()> onTap, QWidget* parent)
    : VerseActionButton({QString::fromLatin1(kIcon), 14, rgb(ui::AppColors::white),
                         rgb(ui::AppColors::emerald500), QStringLiteral("Present")},
                        parent),
      onTap_(std::move(onTap)) {}

void PresentButton::tapped() {
    // An empty callback is allowed and makes the tap do nothing; calling it would throw.
    if (onTap_)
        onTap_();
}

DeckButton::DeckButton(std::function<void()> onTap, QWidget* parent)
    : VerseActionButton({QString::fromLatin1(kIcon), 18, rgb(ui::AppColors::sky500), std::nullopt,
                         QStringLiteral("Add to deck")},
                        parent),
      onTap_(std::move(onTap)) {}

void DeckButton::tapped() {
    if (onTap_)
        onTap_();
}

CopyButton::CopyButton(state::Container& container, QString clipboardText, QWidget* parent)
    : VerseActionButton({QString::fromLatin1(kIcon), 16, rgb(ui::AppColors::sky500), std::nullopt,
                         QStringLiteral("Copy")},
                        parent),
      container_(container), clipboardText_(std::move(clipboardText)) {}

// The clipboard text loses its brackets, but verseText_ keeps the verse as given. The button
// belongs to the parent, or to the caller when there is none.
CopyButton* CopyButton::verse(state::Container& container, const QString& verseText,
                              const QString& reference, QWidget* parent) {
    auto* button = new CopyButton(
        container, reference + QStringLiteral(" \u2014 ") + kjvStripBrackets(verseText), parent);
    button->reference_ = reference;
    button->verseText_ = verseText;
    return button;
}

void CopyButton::tapped() {
    container_.read(clipboardProvider)->setText(clipboardText_);
    // Both are set only by verse(), so copying from any other button leaves the last remembered
    // verse in place.
    if (reference_ && verseText_)
        container_.notifier(copiedVerseProvider)
            .set(CopiedVerse{clipboardText_, *reference_, *verseText_});
    // The same words for a word or a Strong's entry.
    ui::AppNotification::success(this, kToastMessage, {.durationMs = kToastMs});
}

} // namespace qv::verses

#include "moc_verse_action_buttons.cpp"
