#pragma once

#include "features/follow/follow_publisher.h"

#include <QWidget>

namespace qv::follow {

// Holds the console's follow publisher: the console page keeps this hidden
// widget in its named place, so the publisher starts with the page and is
// disposed of with it.
class FollowPublisherHost : public QWidget {
    Q_OBJECT
public:
    explicit FollowPublisherHost(state::Container& container, QWidget* parent = nullptr);
    ~FollowPublisherHost() override;

    FollowPublisher& publisher() { return publisher_; }

private:
    FollowPublisher publisher_;
};

} // namespace qv::follow
