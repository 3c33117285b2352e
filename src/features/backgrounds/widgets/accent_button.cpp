#include "features/backgrounds/widgets/accent_button.h"

#include "core/ui/look.h"

#include <QPushButton>

namespace qv::backgrounds {

void styleAccentButton(QPushButton* button) {
    ui::styleButton(button, ui::ButtonKind::filled);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: #0EA5E9; color: white; }"
                       "QPushButton:disabled { background: rgba(14,165,233,0.35); color: "
                       "rgba(255,255,255,0.55); }"));
}

void styleCompactAccentButton(QPushButton* button) {
    ui::styleButton(button, ui::ButtonKind::filled);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setFixedHeight(32);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: #0EA5E9; color: white; min-height: 0px; max-height: 32px;"
        " padding: 0 14px; border-radius: 8px; font-size: 13px; }"
        "QPushButton:disabled { background: rgba(14,165,233,0.35); color: rgba(255,255,255,0.55); "
        "}"));
}

} // namespace qv::backgrounds
