#pragma once

// The notes panel's layout, saved with the user's preference bundle under
// "notes" so that it follows the user to other devices.

#include "base/json/json.h"
#include "features/notes/note_display_providers.h"
#include "platform/state/providers.h"

namespace qv::notes {

struct NotesPanelLayout {
    static constexpr double kMinListWidth = 220.0;

    bool listExpanded = true;
    double listWidth = kMinListWidth;
    NoteVerticalAlign verticalAlign = NoteVerticalAlign::middle;
    // Carried into every note the panel stages; nothing changes it.
    NoteHorizontalAlign horizontalAlign = NoteHorizontalAlign::left;

    bool operator==(const NotesPanelLayout&) const = default;

    // {"listExpanded", "listWidth", "verticalAlign", "horizontalAlign"}.
    Json toJson() const;
    // A value that is not an object, and any key missing, null or of another
    // type, gives that default.
    static NotesPanelLayout fromJson(const Json& value);
};

class NotesPanelLayoutNotifier : public state::Notifier<NotesPanelLayout> {
public:
    // From the user signed in now; re-read only when another user signs in or
    // the user signs out (a new record of the same user is no change), never
    // saving a re-read.
    NotesPanelLayout build(state::Ref& ref) override;

    // Each saves only on a change (the width by at least 0.5 px).
    void setVerticalAlign(NoteVerticalAlign align);
    void setListWidth(double width);
    // Always saves.
    void toggleExpanded();

private:
    void save(NotesPanelLayout next);
};

extern const state::NotifierProvider<NotesPanelLayoutNotifier> notesPanelLayoutProvider;

} // namespace qv::notes
