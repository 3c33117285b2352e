#pragma once

// The console's column widths and vertical splits: the "panels" entry of the
// user's preference bundle, so they follow the user from device to device.

#include "base/json/json.h"
#include "platform/state/providers.h"

#include <array>
#include <optional>

namespace qv::presenter {

struct PresenterLayoutState {
    // Relative widths of the transcript column, deck, preview and go-live
    // columns; each at least 1.
    std::array<int, 4> colFlex{25, 25, 25, 25};
    // Share of the height given to the upper part: [0] the transcript column,
    // [1] the right group; [2] and [3] are kept and sent back as they are.
    std::array<double, 4> colSplit{0.25, 0.25, 0.25, 0.25};

    static constexpr int kMaxFlex = 1 << 30;
    static constexpr double kMinSplit = 0.05;
    static constexpr double kMaxSplit = 0.95;

    bool operator==(const PresenterLayoutState&) const = default;

    Json toJson() const;
    // None for anything but a map with two lists of four numbers in range;
    // never throws. Flexes drop their fraction.
    static std::optional<PresenterLayoutState> tryParse(const Json& value);
};

class PresenterLayout : public state::Notifier<PresenterLayoutState> {
public:
    // The signed-in user's stored layout, else the default; read again at
    // every change of the sign-in state (each save answers with the record).
    PresenterLayoutState build(state::Ref& ref) override;

    // Ignored unless 0 <= index < 4; the caller clamps the ratio.
    void setColSplit(int index, double ratio);
    void setColFlex(const std::array<int, 4>& flexes);
    // Back to the default columns, saved with the user's preferences.
    void resetToDefaults();
    // Another device's layout: shown, never saved again.
    void applyRemote(const PresenterLayoutState& next);
    bool applyingRemote() const { return applyingRemote_; }

private:
    void update(const PresenterLayoutState& next);

    bool applyingRemote_ = false;
};

extern const state::NotifierProvider<PresenterLayout> presenterLayoutProvider;

} // namespace qv::presenter
