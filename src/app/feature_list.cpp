#include "app/feature_list.h"

#include "core/registry/feature_registry.h"
#include "core/services/preferences/preference_bundle.h"
#include "features/admin/admin_feature.h"
#include "features/auth/auth_feature.h"
#include "features/backgrounds/backgrounds_feature.h"
#include "features/bibles/bibles_feature.h"
#include "features/casting/casting_feature.h"
#include "features/console_panels/console_panels_feature.h"
#include "features/dictionary/dictionary_feature.h"
#include "features/display_settings/display_settings_feature.h"
#include "features/follow/follow_feature.h"
#include "features/live_output/live_output_feature.h"
#include "features/main/main_feature.h"
#include "features/media/media_feature.h"
#include "features/notes/notes_feature.h"
#include "features/notes_panel/notes_panel_feature.h"
#include "features/presenter/presenter_feature.h"
#include "features/profile/profile_feature.h"
#include "features/songs/songs_feature.h"
#include "features/songs_panel/songs_panel_feature.h"
#include "features/studio/studio_feature.h"
#include "features/transcription/transcription_feature.h"
#include "features/transcription_panels/transcription_panels_feature.h"
#include "features/verse_context/verse_context_feature.h"

namespace qv::app {

// A new feature adds its folder under src/features (with its CMakeLists.txt)
// and, when it has pages or start-up steps, one line here.
//
// Features that only offer providers, models and widgets to other features
// register nothing: references, settings, verses, spoken_actions (the program
// plugs it into the transcription controller).
void registerFeatures(registry::FeatureRegistry& registry) {
    casting::registerFeature(registry);              // start-up: the cast-window crash trace
    auth::registerFeature(registry);                 // "/", "/login" and the other sign-in pages
    main_shell::registerFeature(registry);           // the main shell and the order of its branches
    profile::registerFeature(registry);              // branch "profile"
    presenter::registerFeature(registry);            // branch "presenter"
    live_output::registerFeature(registry);          // "/live-display"
    follow::registerFeature(registry);               // branch "follow", "/follow/transcript"
    admin::registerFeature(registry);                // branch "admin"
    studio::registerFeature(registry);               // branch "studio"
    display_settings::registerFeature(registry);     // the bundle's "verses"
    bibles::registerFeature(registry);               // the bundle's selected version
    dictionary::registerFeature(registry);           // the dictionary tab and its split
    songs::registerFeature(registry);                // the bundle's songs panel layout
    backgrounds::registerFeature(registry);          // the bundle's media panel split
    transcription::registerFeature(registry);        // the bundle's auto-fire and save switch
    transcription_panels::registerFeature(registry); // the console's first column
    media::registerFeature(registry);                // the console's media tab
    notes::registerFeature(registry);                // the bundle's notes panel layout
    notes_panel::registerFeature(registry);          // the console's notes tab
    verse_context::registerFeature(registry);        // the console's verse context tab
    console_panels::registerFeature(registry);       // the console's deck, preview and go-live
    songs_panel::registerFeature(registry);          // the console's songs tab
}

const registry::FeatureRegistry& programFeatures() {
    static const registry::FeatureRegistry features = [] {
        registry::FeatureRegistry r;
        registerFeatures(r);
        // Every part of the preference bundle that a feature owns.
        for (const registry::BundleOwner& owner : r.bundleOwners())
            preferences::PreferenceBundle::instance().own(owner.path, owner.reader);
        return r;
    }();
    return features;
}

} // namespace qv::app
