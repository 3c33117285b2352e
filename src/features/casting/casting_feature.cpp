#include "features/casting/casting_feature.h"

#include "base/async/spawn.h"
#include "core/registry/feature_registry.h"
#include "features/casting/cast_crash_recovery.h"
#include "features/casting/casting_menu_button.h"
#include "features/casting/casting_video_error.h"
#include "features/casting/ndi_toggle_button.h"
#include "features/casting/projector_video_box.h"
#include "features/presenter/console_places.h"
#include "platform/cast_host/cast_window_host.h"

namespace qv::casting {

void registerFeature(registry::FeatureRegistry& registry) {
    // A crash trace the cast-window host left in the previous run.
    registry.addStartupStep(QStringLiteral("cast crash recovery"),
                            [] { spawn(CastCrashRecovery::checkAndUpload()); });
    // The native side of the cast windows: one window per chosen screen.
    registry.addStartupStep(QStringLiteral("cast window host"),
                            [] { cast_host::installCastWindowHost(); });
    // The go-live panel's header and its video failure notice.
    registry.addPanel(presenter::places::kNdiToggle, [](state::Container& c, QWidget* parent) {
        return new NdiToggleButton(c, parent);
    });
    registry.addPanel(presenter::places::kCastingMenu, [](state::Container& c, QWidget* parent) {
        return new CastingMenuButton(c, parent);
    });
    // A live video on a projector: its transport instead of a local mirror.
    registry.addPanel(presenter::places::kProjectorVideo, [](state::Container& c, QWidget* parent) {
        return new ProjectorVideoBox(c, parent);
    });
    registry.addPanel(
        presenter::places::kCastingVideoError,
        [](state::Container& c, QWidget* parent) { return new CastingVideoError(c, parent); });
}

} // namespace qv::casting
