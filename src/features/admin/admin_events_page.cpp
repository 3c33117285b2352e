#include "features/admin/admin_events_page.h"

namespace qv::admin {

AdminEventsPage::AdminEventsPage(QWidget* parent)
    : ui::NoticePage(QStringLiteral("Events"),
                     QStringLiteral("The events console comes in a later version."), parent) {
    setObjectName(QStringLiteral("adminEventsPage"));
}

} // namespace qv::admin
