#include "features/media/video_intent.h"

#include "features/verses/verses_controller.h"

namespace qv::media {

const state::Provider<std::optional<VideoIntent>>
    videoIntentProvider("videoIntentProvider", [](state::Ref& ref) -> std::optional<VideoIntent> {
        const std::optional<QString> live =
            ref.watch(state::select(verses::versesControllerProvider,
                                    [](const verses::VersesState& s) { return s.liveVideo; }));
        if (live)
            return VideoIntent{*live, false, false};
        return std::nullopt;
    });

} // namespace qv::media
