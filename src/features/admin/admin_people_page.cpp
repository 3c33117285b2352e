#include "features/admin/admin_people_page.h"

namespace qv::admin {

AdminPeoplePage::AdminPeoplePage(QWidget* parent)
    : ui::NoticePage(QStringLiteral("People"),
                     QStringLiteral("The people console comes in a later version."), parent) {
    setObjectName(QStringLiteral("adminPeoplePage"));
}

} // namespace qv::admin
