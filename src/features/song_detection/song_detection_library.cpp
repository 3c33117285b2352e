/*
 * Forwards the detector's two questions to the songs repository, looked up in the container at
 * each call; errors are not caught here and reach the awaiting caller.
 */
#include "features/song_detection/song_detection_library.h"

#include "features/songs/songs_repository.h"

namespace qv::song_detection {

QCoro::Task<std::vector<songs::LyricMatch>>
RepositoryDetectionLibrary::lyricMatchesWithScore(QString text, int limit) {
    const auto repository = container_.read(songs::songsRepositoryProvider);
    auto matches = co_await repository->lyricMatchesWithScore(text, limit);
    co_return matches;
}

QCoro::Task<qint64> RepositoryDetectionLibrary::count() {
    const auto repository = container_.read(songs::songsRepositoryProvider);
    const qint64 n = co_await repository->count();
    co_return n;
}

const state::Provider<std::shared_ptr<SongDetectionLibrary>> songDetectionLibraryProvider(
    "songDetectionLibraryProvider", [](state::Ref& ref) -> std::shared_ptr<SongDetectionLibrary> {
        // The library keeps a reference to the container, so the container has to outlive it.
        return std::make_shared<RepositoryDetectionLibrary>(ref.container());
    });

} // namespace qv::song_detection
