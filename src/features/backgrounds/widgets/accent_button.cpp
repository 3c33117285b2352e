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

} // namespace qv::backgrounds
