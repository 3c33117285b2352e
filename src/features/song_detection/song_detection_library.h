#pragma once

// What song detection asks of the song library: lyric matches with their
// bm25 scores and the number of songs. Tests put scripted scores here.

#include "features/songs/song.h"
#include "platform/state/providers.h"

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv::song_detection {

class SongDetectionLibrary {
public:
    virtual ~SongDetectionLibrary() = default;
    // Best (lowest score) first.
    virtual QCoro::Task<std::vector<songs::LyricMatch>> lyricMatchesWithScore(QString text,
                                                                              int limit) = 0;
    virtual QCoro::Task<qint64> count() = 0;
};

// The song store's full-text index, queried on the database worker.
class RepositoryDetectionLibrary final : public SongDetectionLibrary {
public:
    explicit RepositoryDetectionLibrary(state::Container& container) : container_(container) {}
    QCoro::Task<std::vector<songs::LyricMatch>> lyricMatchesWithScore(QString text,
                                                                      int limit) override;
    QCoro::Task<qint64> count() override;

private:
    state::Container& container_;
};

extern const state::Provider<std::shared_ptr<SongDetectionLibrary>> songDetectionLibraryProvider;

} // namespace qv::song_detection
