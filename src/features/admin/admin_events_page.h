#pragma once

#include "core/ui/notice_page.h"

namespace qv::admin {

// The events console (inside AdminShell); not built yet.
class AdminEventsPage : public ui::NoticePage {
    Q_OBJECT
public:
    explicit AdminEventsPage(QWidget* parent = nullptr);
};

} // namespace qv::admin
