/*
 * Fetches the verses of one chapter for whichever Bible version is selected. fetchChapter()
 * chooses by the version's source: a cloud version becomes a request path for the API client,
 * whose JSON reply is turned into numbered verses, and any other version goes to the local
 * repository by its id. Nothing is cached here, so each call asks its source again.
 */
#include "features/bibles/bible_verses_repository.h"

#include "base/errors.h"
#include "core/services/api/api_client.h"

#include <QRegularExpression>

namespace qv::bibles {

QString encodeQueryComponent(const QString& value) {
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    const QByteArray utf8 = value.toUtf8();
    // Worst case: every byte becomes three characters, "%XX".
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        // Plain char may be signed, and a byte such as 0xC3 would then be negative and give a
        // negative index into hex.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '.' || b == '_' || b == '~') {
            out += QLatin1Char(char(b));
        } else if (b == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            // High half first: "é" is the bytes C3 A9 and becomes "%C3%A9". A literal plus sign
            // becomes "%2B", which keeps it distinct from a blank.
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xF]);
        }
    }
    return out;
}

BibleVersesRepository::BibleVersesRepository(std::shared_ptr<ApiClient> api,
                                             LocalBiblesRepository local)
    : api_(std::move(api)), local_(std::move(local)) {}

// The arguments are taken by value because the coroutine may still be suspended after the caller's
// own variables are gone.
QCoro::Task<ChapterVerses> BibleVersesRepository::fetchChapter(QString book, int chapter,
                                                               BibleVersion version) {
    if (version.source == BibleVersionSource::cloud)
        co_return co_await _fetchFromCloud(std::move(book), chapter, std::move(version));
    co_return co_await _fetchFromLocal(std::move(book), chapter, std::move(version));
}

ChapterVerses chapterVersesFromReply(const Json& reply) {
    const auto verses = reply.find("verses");
    // Has to come before the object test, which would refuse an empty array as a wrong shape.
    if (verses != reply.end() && verses->is_array() && verses->empty())
        return ChapterVerses{};
    if (verses == reply.end() || !verses->is_object())
        throw FormatError("Unexpected verses payload");

    // Nine digits at most keep toInt() in range: 999,999,999 is below the int limit of
    // 2,147,483,647.
    static const QRegularExpression wholeNumber(QStringLiteral("^[0-9]{1,9}$"));
    ChapterVerses result;
    for (auto it = verses->begin(); it != verses->end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (!wholeNumber.match(key).hasMatch() || !it.value().is_string())
            continue;
        const int number = key.toInt();
        if (number < 1)
            continue;
        // Leading zeros are accepted, so "7" and "007" both mean verse 7, and the one visited
        // later replaces the other.
        result[number] = QString::fromStdString(it.value().get<std::string>());
    }
    return result;
}

QString BibleVersesRepository::cloudChapterPath(const QString& book, int chapter,
                                                std::optional<qint64> versionId) {
    // "1 John", chapter 4, version 7 gives
    // "/api/v1/verses?book=1+John&chapter=4&verse_start=1&verse_end=200&version_id=7". The upper
    // bound covers the longest chapter, Psalm 119 with its 176 verses.
    QString path = QStringLiteral("/api/v1/verses?book=") + encodeQueryComponent(book) +
                   QStringLiteral("&chapter=") + QString::number(chapter) +
                   QStringLiteral("&verse_start=1&verse_end=200");
    if (versionId)
        path += QStringLiteral("&version_id=") + QString::number(*versionId);
    return path;
}

QCoro::Task<ChapterVerses> BibleVersesRepository::_fetchFromCloud(QString book, int chapter,
                                                                  BibleVersion version) {
    const Json reply = co_await api_->get(cloudChapterPath(book, chapter, version.id));
    co_return chapterVersesFromReply(reply);
}

QCoro::Task<ChapterVerses> BibleVersesRepository::_fetchFromLocal(QString book, int chapter,
                                                                  BibleVersion version) {
    // A cloud request can leave the id out, but the local lookup dereferences it, so an empty one
    // must stop here.
    if (!version.id)
        throw StateError(
            QStringLiteral("Selected bible is missing its local id \u2014 re-sync to fix."));
    co_return co_await local_.fetchChapter(std::move(book), chapter, *version.id);
}

} // namespace qv::bibles
