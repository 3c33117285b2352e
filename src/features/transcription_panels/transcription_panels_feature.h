#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::transcription_panels {

// Puts the live transcript and detections panels in the console's first column.
void registerFeature(registry::FeatureRegistry& registry);

} // namespace qv::transcription_panels
