#pragma once

// The studio page's two split fractions, saved with the user's preference
// bundle under "studio" so that they follow the user to other devices.

#include "base/json/json.h"
#include "platform/state/providers.h"

#include <optional>

namespace qv::studio {

struct StudioLayoutState {
    static constexpr double kMin = 0.15;
    static constexpr double kMax = 0.85;

    // Share of the page's usable width given to the transcripts pane.
    double split = 1.0 / 3.0;
    // Share of the quotes and application tab given to the quotes column.
    double qaSplit = 0.5;

    bool operator==(const StudioLayoutState&) const = default;

    // {"split", "qaSplit"} in that order.
    Json toJson() const;
    // A state only for an object whose two fractions are numbers within
    // 0.15..0.85; a value outside is rejected, never clamped.
    static std::optional<StudioLayoutState> tryParse(const Json& value);
};

class StudioLayout : public state::Notifier<StudioLayoutState> {
public:
    // From the signed-in user's saved bundle; rebuilt with every new user record.
    StudioLayoutState build(state::Ref& ref) override;

    // Clamped to 0.15..0.85, then saved.
    void setSplit(double value);
    void setQaSplit(double value);
    // Stores the state and asks for the preference bundle to be saved.
    void update(StudioLayoutState next);
    // Stores a layout received from another device without saving or
    // publishing it back.
    void applyRemote(StudioLayoutState next);
    // Raised only while applyRemote stores its state.
    bool applyingRemote() const { return applyingRemote_; }

private:
    bool applyingRemote_ = false;
};

extern const state::NotifierProvider<StudioLayout> studioLayoutProvider;

} // namespace qv::studio
