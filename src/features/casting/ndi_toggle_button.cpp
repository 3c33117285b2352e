/*
 * Shows the NDI broadcast state as an icon colour and a tooltip, and turns a tap into a start or a
 * stop. State changes arrive through the listener set up in the constructor and go to showState,
 * which also records whether the source was shown active; tap goes by that record. A start runs as
 * a coroutine that waits for the notifier and then reports a failure in a notification.
 */
#include "features/casting/ndi_toggle_button.h"

#include "base/async/spawn.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_notification.h"
#include "core/ui/ink.h"
#include "core/ui/quorvantis_tooltip.h"
#include "features/casting/casting_look.h"
#include "features/casting/ndi_notifier.h"
#include "platform/state/providers.h"

#include <QMouseEvent>

namespace qv::casting {

NdiToggleButton::NdiToggleButton(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("ndiToggleButton"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kTapSize, kTapSize);
    icon_ = new ui::AppIcon(QString::fromLatin1(kIcon), kIconSize, idleIconColor(), this);
    icon_->setGeometry((kTapSize - kIconSize) / 2, (kTapSize - kIconSize) / 2, kIconSize,
                       kIconSize);
    tooltip_ = ui::QuorvantisTooltip::attach(this, QString());
    // Comes after the icon and the tooltip are built, because showState writes to both.
    container_.listenWhile(
        this, ndiNotifierProvider, [this](const NdiState& s) { showState(s); }, true);
}

QString NdiToggleButton::tooltipFor(const NdiState& s) {
    // Tested before the plain active case, which would match as well. A fallback name in use must
    // mean that activeName is set, since it is dereferenced here.
    if (s.isActive && s.usingFallbackName())
        return QStringLiteral("Stop NDI broadcast (using fallback name '") + *s.activeName +
               QStringLiteral("')");
    if (s.isActive)
        return QStringLiteral("Stop NDI broadcast");
    // Reached only while inactive, so an error left over from before does not hide the stop text.
    if (s.lastError)
        return ndiFailureText(*s.lastError);
    return QStringLiteral("Broadcast to NDI");
}

void NdiToggleButton::showState(const NdiState& s) {
    shownActive_ = s.isActive;
    icon_->setColor(s.isActive ? ui::Ink(QColor(kActiveGreen)) : idleIconColor());
    tooltip_->setMessage(tooltipFor(s));
}

QString NdiToggleButton::tooltipText() const {
    return tooltip_->message();
}

QColor NdiToggleButton::iconColor() const {
    // An icon without a colour gives an invalid QColor.
    return icon_->color() ? icon_->color()->now() : QColor();
}

void NdiToggleButton::tap() {
    // Goes by the state last shown, so the tap does what the tooltip offers.
    if (shownActive_)
        spawn(container_.notifier(ndiNotifierProvider).stopBroadcast());
    else
        spawn(startNdiFromTap(this, container_));
}

QString ndiFailureText(const QString& error) {
    return QStringLiteral("NDI broadcast failed: ") + error;
}

QCoro::Task<> startNdiFromTap(QPointer<QWidget> tapped, state::Container& container) {
    co_await container.notifier(ndiNotifierProvider).startBroadcast();
    // Read after the wait, so this is the state the start left behind. The button may be gone by
    // then, which is why tapped is a QPointer; the container is held by reference and must outlive
    // the coroutine.
    const NdiState& now = container.read(ndiNotifierProvider);
    if (now.isActive || !now.lastError || !tapped)
        co_return;
    // Over the console's own window, also when the tap was in a popup menu.
    QWidget* window = tapped->window();
    // window() stops at the nearest window, which for a menu row is the popup. Each round steps to
    // the window of that popup's parent, until one has no parent.
    while (window->parentWidget())
        window = window->parentWidget()->window();
    ui::AppNotification::error(window, *now.lastError,
                               {.title = QString::fromLatin1(kNdiFailedTitle)});
}

void NdiToggleButton::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the button and released outside does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

} // namespace qv::casting

#include "moc_ndi_toggle_button.cpp"
