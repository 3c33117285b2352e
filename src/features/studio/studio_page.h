#pragma once

#include "core/ui/notice_page.h"

namespace qv::studio {

// The studio's page in the shell (branch 4); the studio is not built yet.
class StudioPage : public ui::NoticePage {
    Q_OBJECT
public:
    explicit StudioPage(QWidget* parent = nullptr);
};

} // namespace qv::studio
