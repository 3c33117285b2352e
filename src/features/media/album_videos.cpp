#include "features/media/album_videos.h"

#include <algorithm>

namespace qv::media {

bool showsInActiveAlbum(const MediaItem& item, const backgrounds::BackgroundLibraryState& library) {
    if (!item.collectionId)
        return true;
    const auto& albums = library.collections;
    const bool albumExists = std::any_of(albums.begin(), albums.end(),
                                         [&](const auto& c) { return c.id == *item.collectionId; });
    if (!albumExists)
        return true;
    const auto active = library.activeCollection();
    return active && active->id == *item.collectionId;
}

} // namespace qv::media
