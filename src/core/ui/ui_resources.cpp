#include "core/ui/ui_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initUiResources() {
    Q_INIT_RESOURCE(ui);
}

namespace qv::ui {

void ensureUiResources() {
    static const bool done = [] {
        initUiResources();
        return true;
    }();
    (void)done;
}

} // namespace qv::ui
