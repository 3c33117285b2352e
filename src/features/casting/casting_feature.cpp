#include "features/casting/casting_feature.h"

#include "base/async/spawn.h"
#include "core/registry/feature_registry.h"
#include "features/casting/cast_crash_recovery.h"

namespace qv::casting {

void registerFeature(registry::FeatureRegistry& registry) {
    // A crash trace the cast-window host left in the previous run.
    registry.addStartupStep(QStringLiteral("cast crash recovery"),
                            [] { spawn(CastCrashRecovery::checkAndUpload()); });
}

} // namespace qv::casting
