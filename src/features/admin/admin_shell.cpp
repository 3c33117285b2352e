#include "features/admin/admin_shell.h"

#include "core/ui/app_typography.h"
#include "core/ui/text_scale.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv::admin {

AdminShell::AdminShell(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    setObjectName(QStringLiteral("adminShell"));
    auto* heading = new QLabel(QStringLiteral("Administration"), this);
    heading->setObjectName(QStringLiteral("adminHeading"));
    heading->setFont(ui::AppTypography::heading(18).font(ui::appTextScale()));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(child_, 1);
}

} // namespace qv::admin
