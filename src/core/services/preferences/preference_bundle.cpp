/*
 * Holds the table of places that make up the preference JSON and assembles the object on demand.
 * own() puts a reader into a declared place, once per place; build() walks the table in order and
 * takes each value from the reader, or from the fallback where there is none. The theme and font
 * scale readers are part of the table, so those two places are owned from the start. An owner has
 * to register before the first build that should carry its value.
 */
#include "core/services/preferences/preference_bundle.h"

#include "base/errors.h"
#include "core/providers/font_scale.h"
#include "core/providers/theme_mode_notifier.h"
#include "platform/state/providers.h"

namespace qv::preferences {

namespace {

// The dot goes in only once there is text before it: {"dictionary", "split"} gives
// "dictionary.split" and {"theme"} stays "theme".
std::string joined(const std::vector<std::string>& path) {
    std::string text;
    for (const std::string& part : path)
        text += (text.empty() ? "" : ".") + part;
    return text;
}

Json themeName(state::Ref& ref) {
    return toStd(themeModeName(ref.read(themeModeNotifierProvider)));
}

Json fontScale(state::Ref& ref) {
    return ref.read(fontScaleProvider);
}

} // namespace

// The order here is the bundle's order. Fallbacks are the owners' own
// defaults, so a device without an owner sends what that owner would start with.
PreferenceBundle::PreferenceBundle()
    : places_{
          {{"verses"}, Json::object(), {}},
          {{"theme"}, "light", themeName},
          {{"fontScale"}, 1.0, fontScale},
          {{"panels"}, {{"colFlex", {25, 25, 25, 25}}, {"colSplit", {0.25, 0.25, 0.25, 0.25}}}, {}},
          {{"studio"}, {{"split", 0.5}, {"qaSplit", 0.5}}, {}},
          {{"detection", "autoFire"}, "hybrid", {}},
          {{"saveTranscript"}, false, {}},
          {{"songs"},
           {{"libraryExpanded", true},
            {"libraryWidth", 280.0},
            {"detectionsRatio", 0.5},
            {"chunkLines", 2},
            {"chunkAlignment", "middle"}},
           {}},
          {{"notes"},
           {{"listExpanded", true},
            {"listWidth", 220.0},
            {"verticalAlign", "middle"},
            {"horizontalAlign", "left"}},
           {}},
          {{"dictionary", "split"}, 0.3, {}},
          {{"backgrounds", "leftRatio"}, 0.25, {}},
          {{"verseContext", "searchWidth"}, 320.0, {}},
          {{"verseContext", "rightRatio"}, 0.5, {}},
          {{"verseContext", "highConfWidth"}, 320.0, {}},
          {{"verseContext", "highConfThreshold"}, 0.8, {}},
          {{"verseContext", "searchExpanded"}, true, {}},
          {{"verseContext", "strongsOn"}, false, {}},
          {{"verseContext", "versionsWidth"}, 70.0, {}},
          {{"verseContext", "selectedVersion"}, nullptr, {}},
      } {}

PreferenceBundle& PreferenceBundle::instance() {
    static PreferenceBundle bundle;
    return bundle;
}

// The whole path has to match: {"verseContext"} alone finds nothing, because only its members are
// declared.
PreferenceBundle::Place* PreferenceBundle::find(const std::vector<std::string>& path) {
    for (Place& place : places_)
        if (place.path == path)
            return &place;
    return nullptr;
}

void PreferenceBundle::own(const std::vector<std::string>& path, BundleReader reader) {
    Place* place = find(path);
    if (!place)
        throw StateError("preference bundle: no place \"" + joined(path) + "\"");
    // The first reader stays in place when a second owner is refused; this holds for the built-in
    // "theme" and "fontScale" readers too.
    if (place->reader)
        throw StateError("preference bundle: \"" + joined(path) + "\" has an owner already");
    place->reader = std::move(reader);
}

bool PreferenceBundle::isOwned(const std::vector<std::string>& path) const {
    for (const Place& place : places_)
        if (place.path == path)
            return bool(place.reader);
    return false;
}

std::vector<std::string> PreferenceBundle::unowned() const {
    std::vector<std::string> names;
    for (const Place& place : places_)
        if (!place.reader)
            names.push_back(joined(place.path));
    return names;
}

Json PreferenceBundle::build(state::Ref& ref) const {
    Json bundle = Json::object();
    for (const Place& place : places_) {
        Json value = place.reader ? place.reader(ref) : place.fallback;
        if (place.path.size() == 1) {
            bundle[place.path[0]] = std::move(value);
        } else {
            // The first member of a group finds a null here, which becomes an object so that the
            // member can be set; later members join that same object.
            Json& parent = bundle[place.path[0]];
            if (!parent.is_object())
                parent = Json::object();
            parent[place.path[1]] = std::move(value);
        }
    }
    return bundle;
}

} // namespace qv::preferences
