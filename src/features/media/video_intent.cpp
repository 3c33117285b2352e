/*
 * Derives the one video the live outputs should play, with a live video taking precedence over the
 * settings' background, and holds the path of a file found to have sound alone.
 */
#include "features/media/video_intent.h"

#include "features/display_settings/display_settings_notifier.h"
#include "features/verses/verses_controller.h"

namespace qv::media {

namespace {

std::optional<VideoIntent> backgroundVideo(const display_settings::DisplaySettings& s) {
    // Video mode with no path, or with an empty one, counts as no background.
    if (s.bgMode != display_settings::BackgroundMode::video || !s.bgVideoPath ||
        s.bgVideoPath->isEmpty())
        return std::nullopt;
    return VideoIntent{*s.bgVideoPath, true, s.bgVideoDimPct};
}

} // namespace

const state::Provider<std::optional<VideoIntent>>
    videoIntentProvider("videoIntentProvider", [](state::Ref& ref) -> std::optional<VideoIntent> {
        const std::optional<QString> live =
            ref.watch(state::select(verses::versesControllerProvider,
                                    [](const verses::VersesState& s) { return s.liveVideo; }));
        if (live)
            return VideoIntent{*live, false, 0};
        // Reached only when no video is live, so a live one covers the background without touching
        // the settings.
        return ref.watch(
            state::select(display_settings::displaySettingsNotifierProvider, backgroundVideo));
    });

const state::StateProvider<std::optional<QString>> soundAloneFileProvider("soundAloneFileProvider",
                                                                          std::nullopt);

bool liveVideoIsSoundAlone(const std::optional<QString>& liveVideo,
                           const std::optional<QString>& soundAloneFile) {
    // The strings must be equal as written; two unset values give false.
    return liveVideo && soundAloneFile && *liveVideo == *soundAloneFile;
}

} // namespace qv::media
