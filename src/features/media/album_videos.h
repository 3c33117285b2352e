#pragma once

#include "features/backgrounds/background_library.h"
#include "features/media/media_item.h"

namespace qv::media {

// Whether a local video belongs in the grid of the library's active album:
// videos of no album show in every album, those of an album only there. A
// video whose album is gone (deleted here or on another device) counts as one
// of no album, so it stays where the operator can see it.
bool showsInActiveAlbum(const MediaItem& item, const backgrounds::BackgroundLibraryState& library);

} // namespace qv::media
