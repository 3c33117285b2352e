#pragma once

#include "features/bibles/bible_version.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv::db {
class Database;
} // namespace qv::db

namespace qv::bibles {

// Verse number to text, in verse order.
using ChapterVerses = std::map<int, QString>;

// Versions and verse texts kept in the local Bible database. Holds no state;
// make one wherever it is needed.
class LocalBiblesRepository {
public:
    using Opener = std::function<QCoro::Task<std::shared_ptr<db::Database>>()>;

    // opener gives the database (BiblesDb::open unless a test names a file).
    explicit LocalBiblesRepository(Opener opener = {});

    // Every installed version, by abbreviation ignoring case.
    QCoro::Task<std::vector<BibleVersion>> listVersions();
    // One chapter of a local version; empty when it has no rows.
    QCoro::Task<ChapterVerses> fetchChapter(QString book, int chapter, qint64 versionId);
    // One verse, or nothing when there is no such row.
    QCoro::Task<std::optional<QString>> fetchVerse(QString book, int chapter, qint64 versionId,
                                                   int verse);
    // Deletes every version of that source; their verses go with them.
    QCoro::Task<> deleteAllFromSource(BibleVersionSource source);

private:
    QCoro::Task<std::shared_ptr<db::Database>> database();

    Opener opener_;
};

} // namespace qv::bibles
