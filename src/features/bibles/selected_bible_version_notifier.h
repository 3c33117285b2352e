#pragma once

#include "platform/state/providers.h"

#include <QString>
#include <optional>

namespace qv {
struct User;
} // namespace qv

namespace qv::bibles {

// The abbreviation of the version the user reads in, kept in the user's
// preference bundle under "verseContext"."selectedVersion".
class SelectedBibleVersionNotifier : public state::Notifier<std::optional<QString>> {
public:
    std::optional<QString> build(state::Ref& ref) override;

    // Changes the selection and asks for the preference bundle to be saved;
    // the same abbreviation again does nothing.
    void set(std::optional<QString> abbreviation);

    // What a user record selects: nothing without a user; "KJV" when the
    // record names none (or the retired "KJVS").
    static std::optional<QString> _read(const std::optional<User>& user);
};

extern const state::NotifierProvider<SelectedBibleVersionNotifier> selectedBibleVersionProvider;

} // namespace qv::bibles
