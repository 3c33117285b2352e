/*
 * The publisher's start runs detached from the constructor, and the destructor disposes of it
 * while the members it uses still exist.
 */
#include "features/follow/follow_publisher_host.h"

#include "base/async/spawn.h"

namespace qv::follow {

FollowPublisherHost::FollowPublisherHost(state::Container& container, QWidget* parent)
    : QWidget(parent), publisher_(container) {
    setObjectName(QStringLiteral("followPublisher"));
    hide();
    spawn(publisher_.start());
}

FollowPublisherHost::~FollowPublisherHost() {
    publisher_.dispose();
}

} // namespace qv::follow

#include "moc_follow_publisher_host.cpp"
