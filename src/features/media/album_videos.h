#pragma once

#include "features/backgrounds/background_library.h"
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
// video whose album is gone (deleted here or on another device) counts as one
// of no album, so it stays where the operator can see it.
bool showsInActiveAlbum(const MediaItem& item, const backgrounds::BackgroundLibraryState& library);
// The same for any album of the library (none: no album is active).
bool showsInAlbum(const MediaItem& item, const std::optional<QString>& albumId,
                  const backgrounds::BackgroundLibraryState& library);

// Per album id, how many of the videos show in its grid: what the album
// count adds to its images.
QHash<QString, qint64> albumVideoCounts(const std::vector<MediaItem>& items,
                                        const backgrounds::BackgroundLibraryState& library);

// While owner lives: whenever the library's album list is known, videos
// recorded under an album that is no longer in it (deleted here, on another
// device, or before this was looked after) are released to no album, so an
// album that later gets the same id does not take them over.
void releaseVideosOfGoneAlbums(state::Container& container, QObject* owner);

} // namespace qv::media
