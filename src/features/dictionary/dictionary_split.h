#pragma once

#include "features/dictionary/dictionary_source.h"
#include "platform/state/providers.h"

#include <optional>

namespace qv {
struct User;
}

namespace qv::dictionary {

// The share of the dictionary tab's width given to its search column, saved
// with the user's preferences ("dictionary" -> "split").
class DictionarySplitNotifier : public state::Notifier<double> {
public:
    static constexpr double kDefault = 0.3;
    static constexpr double kMin = 0.18;
    static constexpr double kMax = 0.5;

    double build(state::Ref& ref) override;
    // Stores the clamped value and asks for a save, when it changed.
    void set(double value);

    // The user's stored split, clamped; the default without one.
    static double _read(const std::optional<User>& user);
    static double clampSplit(double value);
};

extern const state::NotifierProvider<DictionarySplitNotifier> dictionarySplitProvider;

// The source chosen in the tab's source list; none is "All". Not saved.
extern const state::StateProvider<std::optional<DictionarySource>> dictionarySourceFilterProvider;

} // namespace qv::dictionary
