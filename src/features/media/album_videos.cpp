#include "features/media/album_videos.h"

#include "base/async/spawn.h"
#include "features/media/media_library.h"
#include "platform/state/container.h"

#include <algorithm>
#include <memory>

namespace qv::media {

namespace {

bool albumExists(const QString& id, const backgrounds::BackgroundLibraryState& library) {
    const auto& albums = library.collections;
    return std::any_of(albums.begin(), albums.end(), [&](const auto& c) { return c.id == id; });
}

} // namespace

bool showsInAlbum(const MediaItem& item, const std::optional<QString>& albumId,
                  const backgrounds::BackgroundLibraryState& library) {
    if (!item.collectionId || !albumExists(*item.collectionId, library))
        return true;
    return albumId && *albumId == *item.collectionId;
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

void releaseVideosOfGoneAlbums(state::Container& container, QObject* owner) {
    auto seen = std::make_shared<std::optional<QStringList>>();
    auto release = [&container,
                    seen](const state::AsyncValue<backgrounds::BackgroundLibraryState>& value) {
        // Only a list the service gave (a failed or loading library says
        // nothing about which albums exist).
        if (value.isLoading() || value.hasError() || !value.hasValue())
            return;
        QStringList ids;
        for (const auto& album : value.value().collections)
            ids << album.id;
        if (*seen == ids)
            return;
        *seen = ids;
        spawn(container.notifier(mediaLibraryProvider).releaseVideosOfGoneAlbums(ids));
    };
    container.listenWhile(owner, backgrounds::backgroundLibraryProvider, release, true);
}

} // namespace qv::media
