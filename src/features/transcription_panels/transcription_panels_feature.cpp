#include "features/transcription_panels/transcription_panels_feature.h"

#include "core/registry/feature_registry.h"
#include "features/presenter/console_places.h"
#include "features/transcription_panels/detections_panel.h"
#include "features/transcription_panels/live_transcript_panel.h"

namespace qv::transcription_panels {

void registerFeature(registry::FeatureRegistry& registry) {
    // The console gives both panels false as their second flag; the session
    // button finds the router by itself.
    registry.addPanel(presenter::places::kLiveTranscriptPanel,
                      [](state::Container& c, QWidget* parent) -> QWidget* {
                          return new LiveTranscriptPanel(c, false, {}, parent);
                      });
    registry.addPanel(presenter::places::kDetectionsPanel,
                      [](state::Container& c, QWidget* parent) -> QWidget* {
                          return new DetectionsPanel(c, false, parent);
                      });
}

} // namespace qv::transcription_panels
