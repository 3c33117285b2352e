#pragma once

// The two questions a sync asks the operator when no library folder of a
// source was found: whether to point at one by hand, and which folder. Tests
// put a scripted picker in the provider's place.

#include "features/songs/import/song_source_search.h"
#include "features/songs/song.h"
#include "platform/state/providers.h"

#include <QString>
#include <memory>
#include <optional>

class QWidget;

namespace qv::songs_panel {

class SongFolderPicker {
public:
    virtual ~SongFolderPicker() = default;
    // True when the operator wants to choose the folder by hand; `report`
    // says where the look that found nothing looked.
    virtual bool offerManualPick(songs::SongSource source,
                                 const songs::SourceNotFoundReport& report, QWidget* parent) = 0;
    // The chosen folder; none when the operator cancelled.
    virtual std::optional<QString> pickFolder(songs::SongSource source, QWidget* parent) = 0;
};

// The "library not found" dialog and the system's folder dialog.
class DialogSongFolderPicker final : public SongFolderPicker {
public:
    explicit DialogSongFolderPicker(state::Container& container) : container_(container) {}
    bool offerManualPick(songs::SongSource source, const songs::SourceNotFoundReport& report,
                         QWidget* parent) override;
    std::optional<QString> pickFolder(songs::SongSource source, QWidget* parent) override;

private:
    state::Container& container_;
};

extern const state::Provider<std::shared_ptr<SongFolderPicker>> songFolderPickerProvider;

} // namespace qv::songs_panel
