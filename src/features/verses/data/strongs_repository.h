#pragma once

// Strong's lexicon entries and the word tags of a chapter, as the service
// sends them, and the repository that fetches them.

#include "base/json/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv {
class ApiClient;
}

namespace qv::verses {

// One phrase of an entry's usage breakdown.
struct UsagePhrase {
    QString phrase;
    int count = 0;
    QStringList refs;

    static UsagePhrase fromJson(const Json& json);
    Json toJson() const;
};

// One lexicon entry. fromJson throws FormatError for a missing "id" or a
// member of the wrong JSON type; toJson writes all fourteen keys.
struct StrongsEntry {
    QString id;
    QString lemma;
    std::optional<QString> transliteration;
    std::optional<QString> pronunciation;
    std::optional<QString> partsOfSpeech;
    QString definition;
    std::optional<QString> extendedDefinition;
    std::optional<QString> extendedDefinitionHtml;
    std::optional<QString> strongsDefinitionHtml;
    std::optional<QString> kjvUsage;
    std::optional<QString> derivation;
    std::optional<QString> crossRef;
    std::optional<qint64> usageTotalCount;
    QList<UsagePhrase> usageBreakdown;

    // Greek ids begin with a capital G; everything else counts as Hebrew.
    bool isGreek() const { return id.startsWith(QLatin1Char('G')); }

    static StrongsEntry fromJson(const Json& json);
    Json toJson() const;
};

// The tag of one word of a verse; without strongsId the word has no entry.
struct VerseWordTag {
    std::optional<qint64> position;
    QString englishWord;
    std::optional<QString> originalWord;
    std::optional<QString> strongsId;

    static VerseWordTag fromJson(const Json& json);
};

// Verse number to the tags of its words, in the service's order.
using ChapterTags = std::map<int, QList<VerseWordTag>>;

// The chapter tags of a reply: "tags" keys that are decimal integers with a list
// value; a word tag of the wrong shape throws FormatError.
ChapterTags chapterTagsFromReply(const Json& reply);

class StrongsRepository {
public:
    static constexpr int kRetryDelayMs = 200;

    explicit StrongsRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

    // Null when the service has no such entry (404 or 400).
    QCoro::Task<std::optional<StrongsEntry>> fetchEntry(QString id);
    QCoro::Task<ChapterTags> fetchChapterTags(QString book, int chapter);

    static QString entryPath(const QString& id);
    static QString chapterTagsPath(const QString& book, int chapter);

private:
    // One retry after 200 ms, for statuses 500 to 599 only. Takes the client
    // itself so that a call outlives the repository that started it.
    static QCoro::Task<Json> _getWithRetry(std::shared_ptr<ApiClient> api, QString path);

    std::shared_ptr<ApiClient> api_;
};

} // namespace qv::verses
