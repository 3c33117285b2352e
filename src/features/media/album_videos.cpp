/*
 * Decides under which albums a local video appears, and derives counts from that. The active
 * album's grid and the per-album totals share one rule, so an album's number agrees with what its
 * grid shows. The delete prompt counts more narrowly, by exact album id, so videos without an
 * album stay out of its number.
 */
#include "features/media/album_videos.h"

#include "features/media/media_library.h"
#include "platform/state/container.h"

#include <algorithm>

namespace qv::media {

namespace {

bool albumExists(const QString& id, const backgrounds::BackgroundLibraryState& library) {
    const auto& albums = library.collections;
    return std::any_of(albums.begin(), albums.end(), [&](const auto& c) { return c.id == id; });
}

} // namespace

bool showsInAlbum(const MediaItem& item, const std::optional<QString>& albumId,
                  const backgrounds::BackgroundLibraryState& library) {
    // With no album at all the grid is the one place left to see any video.
    if (!item.collectionId || !albumId)
        return true;
    // An id left over from a deleted album matches nothing, even when the caller asks for that
    // same id.
    return *albumId == *item.collectionId && albumExists(*albumId, library);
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
            // A video without an album counts for each album: with two albums and one such video,
            // both get 1.
            return item.type == MediaType::video && showsInAlbum(item, album.id, library);
        });
        counts.insert(album.id, qint64(shown));
    }
    return counts;
}

backgrounds::AlbumLocalVideos albumLocalVideos(state::Container& container) {
    // The callbacks outlive this call and hold only this pointer, so the container must outlive
    // them.
    state::Container* c = &container;
    return {.count =
                [c](const QString& albumId) {
                    const auto* media = c->read(mediaLibraryProvider).valueOrNull();
                    // Until the media library has a value, the prompt gets 0.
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
