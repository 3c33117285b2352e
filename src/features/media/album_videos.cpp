#include "features/media/album_videos.h"

#include "features/media/media_library.h"
#include "platform/state/container.h"

#include <algorithm>

namespace qv::media {

namespace {

const backgrounds::ImageCollection* findAlbum(const QString& id,
                                              const backgrounds::BackgroundLibraryState& library) {
    const auto& albums = library.collections;
    const auto it =
        std::find_if(albums.begin(), albums.end(), [&](const auto& c) { return c.id == id; });
    return it == albums.end() ? nullptr : &*it;
}

// Videos of no album show in the built-in albums: the library opens on one,
// and the operator's own albums hold only what was put in them (a new one
// starts empty). Without a built-in album they show in every album, or they
// would be found by the search alone.
bool showsLooseVideos(const backgrounds::ImageCollection& album,
                      const backgrounds::BackgroundLibraryState& library) {
    const auto& albums = library.collections;
    return album.isSystem ||
           std::none_of(albums.begin(), albums.end(), [](const auto& c) { return c.isSystem; });
}

} // namespace

bool showsInAlbum(const MediaItem& item, const std::optional<QString>& albumId,
                  const backgrounds::BackgroundLibraryState& library) {
    // With no album at all the grid is the one place left to see any video.
    if (!albumId)
        return true;
    const backgrounds::ImageCollection* album = findAlbum(*albumId, library);
    if (!album)
        return false;
    if (!item.collectionId)
        return showsLooseVideos(*album, library);
    return *albumId == *item.collectionId;
}

bool showsInActiveAlbum(const MediaItem& item, const backgrounds::BackgroundLibraryState& library) {
    const auto active = library.activeCollection();
    return showsInAlbum(item, active ? std::optional<QString>(active->id) : std::nullopt, library);
}

QHash<QString, qint64> albumVideoCounts(const std::vector<MediaItem>& items,
                                        const backgrounds::BackgroundLibraryState& library) {
    QHash<QString, qint64> counts;
    for (const auto& album : library.collections) {
        const auto shown = std::count_if(items.begin(), items.end(), [&](const MediaItem& item) {
            return item.type == MediaType::video && showsInAlbum(item, album.id, library);
        });
        counts.insert(album.id, qint64(shown));
    }
    return counts;
}

backgrounds::AlbumLocalVideos albumLocalVideos(state::Container& container) {
    state::Container* c = &container;
    return {.count =
                [c](const QString& albumId) {
                    const auto* media = c->read(mediaLibraryProvider).valueOrNull();
                    if (!media)
                        return qint64(0);
                    return qint64(
                        std::count_if(media->items.begin(), media->items.end(), [&](const auto& i) {
                            return i.type == MediaType::video && i.collectionId == albumId;
                        }));
                },
            .remove = [c](QString albumId) -> QCoro::Task<qint64> {
                co_return co_await c->notifier(mediaLibraryProvider).deleteAlbumVideos(albumId);
            }};
}

} // namespace qv::media
