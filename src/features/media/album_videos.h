#pragma once

#include "features/backgrounds/background_library.h"
#include "features/backgrounds/widgets/collection_list_column.h"
#include "features/media/media_item.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qv::state {
class Container;
}

namespace qv::media {

// Whether a local video belongs in the grid of the library's active album:
// videos of no album show in every album, those of an album only there. A
// video whose album is gone (deleted on another device, or one whose file
// could not be deleted with its album) shows in no album's grid: it is no
// video of theirs. The Media tab's search still finds it, and with no album
// left at all every video shows.
bool showsInActiveAlbum(const MediaItem& item, const backgrounds::BackgroundLibraryState& library);
// The same for any album of the library (none: no album is active).
bool showsInAlbum(const MediaItem& item, const std::optional<QString>& albumId,
                  const backgrounds::BackgroundLibraryState& library);

// Per album id, how many of the videos show in its grid: what the album
// count adds to its images.
QHash<QString, qint64> albumVideoCounts(const std::vector<MediaItem>& items,
                                        const backgrounds::BackgroundLibraryState& library);

// The videos recorded under an album, for the album's delete prompt: counted
// from the library as shown, deleted (files and rows) with the album.
backgrounds::AlbumLocalVideos albumLocalVideos(state::Container& container);

} // namespace qv::media
