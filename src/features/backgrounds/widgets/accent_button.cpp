/*
 * Styles a caller's QPushButton as a filled accent button. The shared filled style goes on first,
 * then a style sheet of the button's own with colours resolved at the time of the call. Both entry
 * points use the same colour rules, and the compact one adds its size rules after them.
 */
#include "features/backgrounds/widgets/accent_button.h"

#include "core/ui/ink.h"
#include "core/ui/look.h"

#include <QPushButton>

namespace qv::backgrounds {

namespace {

// The filled look: white on the accent's deep fill (on sky500 it read at
// 2.8:1); faded while disabled.
QString filledColours() {
    const QColor fill = ui::accentFill().now();
    return QStringLiteral("QPushButton { background: %1; color: %2; }"
                          "QPushButton:disabled { background: rgba(%3,%4,%5,0.35); color: "
                          "rgba(255,255,255,0.55); }")
        .arg(fill.name(), ui::onAccentFill().now().name())
        .arg(fill.red())
        .arg(fill.green())
        .arg(fill.blue());
}

} // namespace

void styleAccentButton(QPushButton* button) {
    ui::styleButton(button, ui::ButtonKind::filled);
    button->setStyleSheet(filledColours());
}

void styleCompactAccentButton(QPushButton* button) {
    ui::styleButton(button, ui::ButtonKind::filled);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setFixedHeight(32);
    // Both parts select QPushButton, so their rules add up: the second sets sizes and leaves the
    // colours alone.
    button->setStyleSheet(filledColours() +
                          QStringLiteral("QPushButton { min-height: 0px; max-height: 32px;"
                                         " padding: 0 14px; border-radius: 8px; font-size: 13px; }"));
}

} // namespace qv::backgrounds
