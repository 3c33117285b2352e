#pragma once

#include "features/bibles/bible_version.h"
#include "features/bibles/local_bibles_repository.h"

#include <memory>

#include <qcoro/qcorotask.h>

namespace qv {
class ApiClient;
} // namespace qv

namespace qv::bibles {

// Chapter texts of any version: service versions from the service, all others
// from the local database.
class BibleVersesRepository {
public:
    BibleVersesRepository(std::shared_ptr<ApiClient> api, LocalBiblesRepository local);

    QCoro::Task<ChapterVerses> fetchChapter(QString book, int chapter, BibleVersion version);

    // The service path of one chapter (the book as a query component, a blank
    // as "+").
    static QString cloudChapterPath(const QString& book, int chapter,
                                    std::optional<qint64> versionId);

private:
    QCoro::Task<ChapterVerses> _fetchFromCloud(QString book, int chapter, BibleVersion version);
    QCoro::Task<ChapterVerses> _fetchFromLocal(QString book, int chapter, BibleVersion version);

    std::shared_ptr<ApiClient> api_;
    LocalBiblesRepository local_;
};

// The verses of a chapter reply: "verses" maps whole numbers from 1 (as text)
// to texts, other entries skipped; an empty list is an empty chapter, any other
// shape throws FormatError ("Unexpected verses payload").
ChapterVerses chapterVersesFromReply(const Json& reply);

// Percent-encodes a query value the way form data is written: letters, digits
// and - . _ ~ stay, a blank becomes "+", every other byte of UTF-8 is %XX.
QString encodeQueryComponent(const QString& value);

} // namespace qv::bibles
