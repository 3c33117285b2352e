/*
 * Fills the bible_versions and bible_verses tables from a JSON asset nested as book, chapter,
 * verse and text. A call first checks a preference together with a row count and stops when both
 * show a finished seed. Otherwise it deletes the bundled KJV row, inserts a new one and writes the
 * books one after another. The preference is set last, so a run that throws part way is started
 * over by the next call.
 */
#include "features/bibles/kjv_seeder.h"

#include "base/errors.h"
#include "base/json/json.h"
#include "base/time/time_source.h"
#include "core/services/persistence/preferences.h"
#include "features/bibles/bible_version.h"
#include "features/bibles/bibles_db.h"
#include "features/bibles/kjv_asset.h"
#include "platform/db/database.h"

#include <QRegularExpression>

namespace qv::bibles {

namespace {

using db::params;

const QString kSeedDone = QStringLiteral("1");

// Accepts an optional sign and one to nine digits, so the conversion cannot overflow: "12" gives
// 12, while "", "12a" and a ten-digit key throw. The book serves only the error message.
qint64 decimalKey(const std::string& key, const std::string& book) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    const QString text = QString::fromStdString(key);
    if (!decimal.match(text).hasMatch())
        throw FormatError(QStringLiteral("Built-in Bible: \"%1\" in %2 is not a number")
                              .arg(text, QString::fromStdString(book)));
    return text.toLongLong();
}

// One book's verses as one batch of inserts in its own transaction; a malformed
// level fails before anything of the book is written.
QCoro::Task<> seedBook(db::Database& db, qint64 versionId, const std::string& book,
                       const Json& chapters) {
    if (!chapters.is_object())
        throw FormatError(QStringLiteral("Built-in Bible: %1 is not an object of chapters")
                              .arg(QString::fromStdString(book)));
    co_await db.transaction([&](db::Transaction& txn) -> QCoro::Task<> {
        db::Batch batch = txn.batch();
        const QString bookName = QString::fromStdString(book);
        for (const auto& [chapterKey, verses] : chapters.items()) {
            const qint64 chapter = decimalKey(chapterKey, book);
            if (!verses.is_object())
                throw FormatError(QStringLiteral("Built-in Bible: %1 %2 is not an object of verses")
                                      .arg(bookName, QString::fromStdString(chapterKey)));
            for (const auto& [verseKey, text] : verses.items()) {
                const qint64 verse = decimalKey(verseKey, book);
                if (!text.is_string())
                    throw FormatError(
                        QStringLiteral("Built-in Bible: %1 %2:%3 is not a text")
                            .arg(bookName, QString::number(chapter), QString::number(verse)));
                // Keys such as "1" and "01" both become 1. Where two rows collide on a unique key,
                // Replace lets the later one win instead of failing the batch.
                batch.insert(
                    QStringLiteral("bible_verses"),
                    {{QStringLiteral("version_id"), versionId},
                     {QStringLiteral("book"), bookName},
                     {QStringLiteral("chapter"), chapter},
                     {QStringLiteral("verse"), verse},
                     {QStringLiteral("content"), QString::fromStdString(text.get<std::string>())}},
                    db::ConflictAlgorithm::Replace);
            }
        }
        co_await batch.commit();
    });
}

} // namespace

QCoro::Task<bool> KjvSeeder::seedIfNeeded(Preferences& preferences) {
    // The pointer stays in this coroutine's frame, so the database outlives the seeding that uses
    // it by reference.
    const auto db = co_await BiblesDb::open();
    co_return co_await seedIfNeeded(*db, preferences, kKjvAssetPath);
}

// assetPath is taken by value because the coroutine can suspend before it reads the path; db and
// preferences are references and must outlive the returned task.
QCoro::Task<bool> KjvSeeder::seedIfNeeded(db::Database& db, Preferences& preferences,
                                          QString assetPath) {
    const QString kjv = QStringLiteral("KJV");
    const QString bundled = sourceName(BibleVersionSource::bundled);

    // The preference alone is not enough, since the database can be deleted while the preference
    // stays. The work is skipped only if a bundled KJV row exists as well.
    if (preferences.getString(kSeedVersionKey) == kSeedDone) {
        const db::Rows rows =
            co_await db.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM bible_versions"
                                                " WHERE abbreviation = 'KJV' AND source = ?"),
                                 params(bundled));
        // No row or a NULL count reads as 0, which leads to a new seed.
        const qint64 count = rows.empty() || rows.front().isNull(QStringLiteral("n"))
                                 ? 0
                                 : rows.front().integer(QStringLiteral("n"));
        if (count > 0)
            co_return false;
    }

    // A copy left by an unfinished seed (or one whose preference was cleared).
    co_await db.execute(
        QStringLiteral("DELETE FROM bible_versions WHERE abbreviation = ? AND source = ?"),
        params(kjv, bundled));

    const Json bible = parseJson(loadAsset(assetPath));
    if (!bible.is_object())
        throw FormatError("Built-in Bible: the asset is not an object of books");

    const db::Columns row{{QStringLiteral("name"), QStringLiteral("King James Version")},
                          {QStringLiteral("abbreviation"), kjv},
                          {QStringLiteral("year"), qint64(1611)},
                          {QStringLiteral("source"), bundled},
                          {QStringLiteral("imported_at"), nowMs()}};
    const qint64 versionId = co_await db.insert(QStringLiteral("bible_versions"), row);

    for (auto it = bible.begin(); it != bible.end(); ++it)
        co_await seedBook(db, versionId, it.key(), it.value());

    // Reached only after every book is committed. Set any earlier, it could make the next call
    // take a partial text for a complete one, because the check above counts versions, not verses.
    preferences.setString(kSeedVersionKey, kSeedDone);
    co_return true;
}

} // namespace qv::bibles
