/*
 * Shows whether casting is active and opens the casting menu. The button listens to the casting
 * state and sets its icon colour and tooltip from it. A left click builds a menu around a
 * scrolling CastingMenuContent, which handles the taps on its rows itself. The casting notifier is
 * told when the menu is asked for and again when it hides.
 */
#include "features/casting/casting_menu_button.h"

#include "core/ui/app_icon.h"
#include "core/ui/ink.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/theme_host.h"
#include "features/casting/casting_look.h"
#include "features/casting/casting_menu_content.h"
#include "features/casting/casting_notifier.h"
#include "platform/state/providers.h"

#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QWidgetAction>

namespace qv::casting {

CastingMenuButton::CastingMenuButton(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("castingMenuButton"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kTapSize, kTapSize);
    icon_ = new ui::AppIcon(QString::fromLatin1(kIcon), kIconSize, idleIconColor(), this);
    // Centres the icon: (32 - 20) / 2 leaves 6 pixels on each side.
    icon_->setGeometry((kTapSize - kIconSize) / 2, (kTapSize - kIconSize) / 2, kIconSize,
                       kIconSize);
    tooltip_ = ui::QuorvantisTooltip::attach(this, QString());
    // Comes after the icon and the tooltip are made, because showState() uses both.
    container_.listenWhile(
        this, castingProvider, [this](const CastingState& s) { showState(s); }, true);
}

QString CastingMenuButton::tooltipFor(const CastingState& s) {
    if (s.hasAnyActive())
        return QStringLiteral("Casting · %1 active").arg(s.activeCount());
    return QStringLiteral("Cast Go Live to extended display / NDI / browser tab");
}

void CastingMenuButton::showState(const CastingState& s) {
    icon_->setColor(s.hasAnyActive() ? ui::Ink(QColor(kActiveGreen)) : idleIconColor());
    tooltip_->setMessage(tooltipFor(s));
}

QString CastingMenuButton::tooltipText() const {
    return tooltip_->message();
}

QColor CastingMenuButton::iconColor() const {
    // An icon without a colour gives an invalid QColor.
    return icon_->color() ? icon_->color()->now() : QColor();
}

void CastingMenuButton::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that was pressed, so the position check lets the user
    // cancel by dragging off the button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        showMenu();
}

void CastingMenuButton::showMenu() {
    CastingNotifier& casting = container_.notifier(castingProvider);
    casting.onDropdownOpen();
    // While a menu exists no second one is built, and the close is left to that menu's own hiding.
    if (menu_ || !isVisible()) {
        // Nothing laid out to anchor a menu at: the menu counts as closed again.
        if (!menu_)
            casting.onDropdownClose();
        return;
    }
    auto* menu = new QMenu(this);
    // Closing deletes the menu, which clears the QPointer menu_ and so lets the next showMenu()
    // build a fresh one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(kMenuMinWidth);
    menu->setMaximumWidth(kMenuMaxWidth);
    ui::setLookStyleSheet(menu, [] {
        return QStringLiteral("QMenu { background: %1; border: 1px solid %2; }")
            .arg(panelFill().now().name(), panelBorder().now().name());
    });
    auto* scroll = new QScrollArea(menu);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, which matters because there is no horizontal
    // scroll bar to reach anything wider.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(CastingMenuContent::kMaxHeight);
    scroll->setMinimumHeight(48);
    scroll->setWidget(new CastingMenuContent(container_, scroll));
    // One entry that cannot be chosen: taps reach its rows and the menu stays.
    auto* entry = new QWidgetAction(menu);
    // The action takes ownership of the scroll area and belongs to the menu, so deleting the menu
    // frees the whole content.
    entry->setDefaultWidget(scroll);
    entry->setEnabled(true);
    menu->addAction(entry);
    state::Container* container = &container_;
    QPointer<CastingMenuButton> self(this);
    // aboutToHide comes however the menu is dismissed, by Escape or by a click outside, so the
    // notifier hears of the close either way.
    connect(menu, &QMenu::aboutToHide, this, [container, self] {
        if (self)
            container->notifier(castingProvider).onDropdownClose();
    });
    menu_ = menu;
    // Opens 4 pixels to the right of the button, level with its top edge. popup() returns at once,
    // where exec() would block here until the menu closes.
    menu->popup(mapToGlobal(QPoint(width() + 4, 0)));
}

} // namespace qv::casting

#include "moc_casting_menu_button.cpp"
