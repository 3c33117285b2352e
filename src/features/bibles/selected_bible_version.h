#pragma once

// The Bible version the operator chose, by abbreviation (absent: none chosen).

#include "platform/state/providers.h"

#include <QString>
#include <optional>

namespace qv::bibles {

class SelectedBibleVersionNotifier : public state::Notifier<std::optional<QString>> {
public:
    std::optional<QString> build(state::Ref& ref) override;
    // Nothing happens when the abbreviation is the current one.
    void set(std::optional<QString> abbreviation);
};

extern const state::NotifierProvider<SelectedBibleVersionNotifier> selectedBibleVersionProvider;

} // namespace qv::bibles
