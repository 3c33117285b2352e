#pragma once

// The user's preference bundle: one JSON object, always complete, its keys in
// one fixed order. Each place in it is declared here with the value it holds
// while its owner is not part of the program; the owner, wherever it lives,
// fills its place with a reader of its current state (a read at send time,
// not a subscription) through the feature registry:
//
//   registry.addBundleOwner({"panels"},
//       [](state::Ref& ref) { return ref.read(presenterLayoutProvider).toJson(); });
//
// and the app hands what the features registered to the one bundle.

#include "base/json/json.h"

#include <functional>
#include <string>
#include <vector>

namespace qv::state {
class Ref;
}

namespace qv::preferences {

using BundleReader = std::function<Json(state::Ref&)>;

class PreferenceBundle {
public:
    struct Place {
        // One key at the top, or a key and the member inside it.
        std::vector<std::string> path;
        // Sent while nobody owns the place.
        Json fallback;
        BundleReader reader;
    };

    // The one registry of the run.
    static PreferenceBundle& instance();

    // StateError for a place not declared, or owned twice.
    void own(const std::vector<std::string>& path, BundleReader reader);
    bool isOwned(const std::vector<std::string>& path) const;
    // Places nobody owns yet, as "key" or "key.member".
    std::vector<std::string> unowned() const;

    // The whole bundle from the owners' current states.
    Json build(state::Ref& ref) const;

private:
    PreferenceBundle();
    Place* find(const std::vector<std::string>& path);
    std::vector<Place> places_;
};

} // namespace qv::preferences
