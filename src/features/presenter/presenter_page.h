#pragma once

#include "core/ui/notice_page.h"

namespace qv::presenter {

// The console's page in the shell (branch 1). The console itself is not built
// yet: the page says so.
class PresenterPage : public ui::NoticePage {
    Q_OBJECT
public:
    explicit PresenterPage(QWidget* parent = nullptr);
};

} // namespace qv::presenter
