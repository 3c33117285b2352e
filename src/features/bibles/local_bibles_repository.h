#pragma once

#include "features/bibles/bible_version.h"

#include <QStringList>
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

// The source stored on a version while an import writes it beside the one it
// will replace ("importing:easyworship"). Such a row is never listed; one left
// behind marks an import that did not finish.
QString importingSourceName(BibleVersionSource source);

// Versions and verse texts kept in the local Bible database. Holds no state;
// make one wherever it is needed.
class LocalBiblesRepository {
public:
    using Opener = std::function<QCoro::Task<std::shared_ptr<db::Database>>()>;

    // opener gives the database (BiblesDb::open unless a test names a file).
    explicit LocalBiblesRepository(Opener opener = {});

    // Every installed version, by abbreviation ignoring case (not the ones an
    // import is still writing).
    QCoro::Task<std::vector<BibleVersion>> listVersions();
    // Abbreviations of the source whose import was cut short and is to be run
    // again.
    QCoro::Task<QStringList> listUnfinishedImports(BibleVersionSource source);
    // How many books each version of the source holds, by abbreviation (a
    // version without verses is left out).
    QCoro::Task<std::map<QString, int>> bookCounts(BibleVersionSource source);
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
