#include "features/presenter/console_places.h"

#include "core/ui/app_typography.h"
#include "core/ui/look.h"
#include "core/ui/panel_card.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::presenter {

namespace {

QWidget* placeholderPanel(const QString& place, bool isDark, QWidget* parent) {
    auto* card =
        new ui::PanelCard({.title = place,
                           .child = ui::placeholderText(
                               QStringLiteral("%1 is not in this version yet.").arg(place), isDark),
                           .isDark = isDark,
                           .headerHeight = 44},
                          parent);
    card->setObjectName(place);
    card->setProperty("placeholder", true);
    return card;
}

void placeholderDialog(const QString& place, QWidget* parent, std::function<void()> onClosed) {
    auto* dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(place);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 16);
    column->addWidget(new ui::StyledLabel(place, ui::AppTypography::heading(18), dialog));
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ui::styleButton(ok, ui::ButtonKind::text);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    column->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(dialog, &QDialog::finished, dialog, [onClosed = std::move(onClosed)] {
        if (onClosed)
            onClosed();
    });
    dialog->open();
}

} // namespace

QWidget* buildConsolePanel(const ConsolePlaces& places, const QString& place,
                           state::Container& container, bool isDark, QWidget* parent) {
    if (places)
        if (const registry::PanelBuilder* builder = places->panel(place))
            if (QWidget* panel = (*builder)(container, isDark, parent))
                return panel;
    return placeholderPanel(place, isDark, parent);
}

void openConsoleDialog(const ConsolePlaces& places, const QString& place,
                       state::Container& container, QWidget* parent,
                       std::function<void()> onClosed) {
    if (places)
        if (const registry::DialogOpener* opener = places->dialog(place)) {
            (*opener)(container, parent, std::move(onClosed));
            return;
        }
    placeholderDialog(place, parent, std::move(onClosed));
}

} // namespace qv::presenter
