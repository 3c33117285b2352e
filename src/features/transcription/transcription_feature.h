#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::transcription {

// Its part of the preference bundle: the auto-fire mode and the switch that
// saves the transcript.
void registerFeature(registry::FeatureRegistry& registry);

} // namespace qv::transcription
