#include "features/settings/settings_dialog.h"

#include "base/async/deferred.h"
#include "core/ui/app_typography.h"
#include "core/ui/look.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::settings {

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("Settings"));
    setMinimumWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    column->addWidget(
        new ui::StyledLabel(QStringLiteral("Settings"), ui::AppTypography::heading(22), this));
    auto* pending =
        new ui::StyledLabel(QLatin1String(kPendingText), ui::AppTypography::body(), this);
    pending->setWordWrap(true);
    column->addWidget(pending);
    column->addSpacing(8);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("settingsClose"));
    ui::styleButton(close, ui::ButtonKind::text);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(close);
    column->addLayout(row);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(&ui::ThemeHost::instance(), &ui::ThemeHost::themeChanged, this,
            qOverload<>(&QWidget::update));
}

void SettingsDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ui::activeTheme().cards.fill);
}

QCoro::Task<> showSettings(QWidget* context) {
    auto* dialog = new SettingsDialog(context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    Deferred<void> closed;
    QObject::connect(dialog, &QDialog::finished, dialog, [closed]() mutable { closed.resolve(); });
    QObject::connect(dialog, &QObject::destroyed, [closed]() mutable { closed.resolve(); });
    dialog->open();
    co_await closed;
}

} // namespace qv::settings
