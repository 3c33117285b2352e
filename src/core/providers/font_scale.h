#pragma once

#include "platform/state/providers.h"

#include <optional>

namespace qv {

// The console's text scale. It starts from the signed-in user's preference
// bundle ("fontScale") and starts over whenever the sign-in state changes;
// local changes ask the preference writer to save the bundle.
class FontScale : public state::Notifier<double> {
public:
    static constexpr double kMin = 0.9;
    static constexpr double kMax = 1.3;
    static constexpr double kStep = 0.1;
    static constexpr double kDefault = 1.0;

    double build(state::Ref& ref) override;

    void increase();
    void decrease();
    void reset();
    // A scale from another device: set without saving or publishing it back.
    void applyRemote(double value);

    // Raised only while applyRemote changes the state.
    bool applyingRemote = false;

private:
    void _apply(double value);

    // A local change not yet seen in a user record: a record that still holds
    // the older value (for example the answer to an earlier save) must not
    // undo it.
    std::optional<double> unsaved_;
    std::optional<QString> userId_;
};

extern const state::NotifierProvider<FontScale> fontScaleProvider;

} // namespace qv
