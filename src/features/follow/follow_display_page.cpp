#include "features/follow/follow_display_page.h"

#include "core/services/wakelock/wakelock_manager.h"
#include "platform/state/providers.h"

#include <variant>

namespace qv::follow {

FollowDisplayPage::FollowDisplayPage(state::Container& container, QWidget* parent)
    : ui::NoticePage(QString(), QString::fromUtf8(kWaiting), parent) {
    setObjectName(QStringLiteral("followDisplayPage"));
    // The wake lock is held while anything listens to it: this page, for as
    // long as it lives.
    container.listenWhile(this, followWakelockProvider, [](const std::monostate&) {});
}

} // namespace qv::follow
