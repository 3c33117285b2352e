#pragma once

#include "features/songs/song.h"
#include "platform/state/providers.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv::db {
class Database;
}

namespace qv::songs {

class SongSearchIndex;

// Every query of the song library. The database opens on the first call.
class SongsRepository {
public:
    using Opener = std::function<QCoro::Task<std::shared_ptr<db::Database>>()>;

    // By default the run's shared "songs.db".
    explicit SongsRepository(Opener opener = {});

    // Songs whose lines hold every typed word as a prefix, best line first;
    // at most 20 songs out of the 120 best lines.
    QCoro::Task<std::vector<SongListEntry>> searchSongs(QString query,
                                                        std::optional<SongSource> source);
    // At most 200 songs by title (letter case ignored), then by row id.
    QCoro::Task<std::vector<SongListEntry>> listSongs(std::optional<SongSource> source);
    // Lines holding text as a phrase, best (lowest bm25) first; one entry per line.
    QCoro::Task<std::vector<LyricMatch>> lyricMatchesWithScore(QString text, int limit);
    QCoro::Task<std::optional<SongWithSections>> getSongWithSections(qint64 songId);

    // Stores the song, its sections and their lines in one transaction.
    QCoro::Task<qint64> insertSong(Song song, std::vector<SongSection> sections);
    QCoro::Task<> deleteAllFromSource(SongSource source);
    // Stores every song in one transaction, after deleting the songs of
    // replacing when given, and records the library files of the sync with
    // them: a failure leaves the library and its record as they were. Returns
    // the number stored.
    QCoro::Task<qint64> importSongs(std::vector<SongWithSections> songs,
                                    std::optional<SongSource> replacing,
                                    std::optional<SongSource> filesOf = std::nullopt,
                                    SyncedFilesUpdate files = {});
    // The library files the source's songs were synced from, path to the
    // fingerprint each had then.
    QCoro::Task<QHash<QString, QString>> syncedFiles(SongSource source);
    // The source's stored songs by source path, with their sections.
    QCoro::Task<QHash<QString, SongWithSections>> songsOfSource(SongSource source);
    QCoro::Task<qint64> count();
    QCoro::Task<qint64> countForSource(SongSource source);
    QCoro::Task<QSet<QString>> sourcePathsForSource(SongSource source);

    static constexpr int kSearchLineLimit = 120;
    static constexpr int kSearchSongLimit = 20;
    static constexpr int kListLimit = 200;

private:
    QCoro::Task<std::shared_ptr<db::Database>> database();
    // The song ids of a search ranked in memory; none when SQL must rank it.
    QCoro::Task<std::optional<std::vector<qint64>>> rankInMemory(std::shared_ptr<db::Database> db,
                                                                 QStringList words,
                                                                 std::optional<SongSource> source);
    QCoro::Task<std::shared_ptr<const SongSearchIndex>>
    searchIndex(std::shared_ptr<db::Database> db);
    QCoro::Task<std::vector<SongListEntry>> songsInOrder(std::shared_ptr<db::Database> db,
                                                         std::vector<qint64> ids);
    QCoro::Task<std::vector<SongListEntry>> searchBySql(std::shared_ptr<db::Database> db,
                                                        QString expression,
                                                        std::optional<SongSource> source);
    // Every write drops the in-memory index (it is read again at the next search).
    void forgetIndex();

    Opener opener_;
    std::shared_ptr<db::Database> db_;
    std::shared_ptr<const SongSearchIndex> index_;
    quint64 writes_ = 0;
};

// The container's one repository; never disposed.
extern const state::Provider<std::shared_ptr<SongsRepository>> songsRepositoryProvider;

} // namespace qv::songs
