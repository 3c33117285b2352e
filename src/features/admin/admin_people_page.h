#pragma once

#include "core/ui/notice_page.h"

namespace qv::admin {

// The people console (inside AdminShell); not built yet.
class AdminPeoplePage : public ui::NoticePage {
    Q_OBJECT
public:
    explicit AdminPeoplePage(QWidget* parent = nullptr);
};

} // namespace qv::admin
