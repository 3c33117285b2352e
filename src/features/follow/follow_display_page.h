#pragma once

#include "core/ui/notice_page.h"

namespace qv::state {
class Container;
}

namespace qv::follow {

// What a following device shows (shell branch 2). It keeps the display awake
// while shown. Following is not built yet, so nothing ever comes live here
// and the page waits.
class FollowDisplayPage : public ui::NoticePage {
    Q_OBJECT
public:
    static constexpr const char* kWaiting = "Waiting for the presenter to go live…";

    explicit FollowDisplayPage(state::Container& container, QWidget* parent = nullptr);
};

} // namespace qv::follow
