/*
 * Repairs verse texts already stored in the database when a file of an older schema version is
 * opened. The old version number is turned into an ordered list of pass names, and upgrade runs
 * them one after another. The passes come in two shapes: one sends each verse through
 * VerseTextSanitizer on its own, the other compares neighbouring verses and moves a stray letter
 * back. Both read a version's verses into memory, collect the rows whose text changed and write
 * them in one batch for each version.
 */
#include "features/bibles/bibles_db_repairs.h"

#include "base/log/debug_print.h"
#include "features/bibles/verse_text_sanitizer.h"
#include "platform/db/database.h"

#include <QRegularExpression>
#include <functional>
#include <optional>
#include <set>

namespace qv::bibles {

namespace {

using db::params;

// The row id finds the verse again for the update; book, chapter and verse tell the sanitizer
// where it stands and let the spillover repair recognise neighbours.
struct StoredVerse {
    qint64 id;
    QString book;
    qint64 chapter;
    qint64 verse;
    QString content;
};

// Loads all verses of one version. The spillover repair needs them ordered, as it takes the
// element before as the preceding verse; the sanitizer treats each verse alone and goes without
// the sort.
QCoro::Task<std::vector<StoredVerse>> readVerses(db::DatabaseExecutor& db, qint64 versionId,
                                                 bool ordered) {
    QString sql = QStringLiteral(
        "SELECT id, book, chapter, verse, content FROM bible_verses WHERE version_id = ?");
    if (ordered)
        sql += QStringLiteral(" ORDER BY book, chapter, verse");
    const db::Rows rows = co_await db.rawQuery(sql, params(versionId));
    std::vector<StoredVerse> verses;
    verses.reserve(rows.size());
    for (const db::Row& row : rows)
        verses.push_back({row.integer(QStringLiteral("id")), row.text(QStringLiteral("book")),
                          row.integer(QStringLiteral("chapter")),
                          row.integer(QStringLiteral("verse")),
                          row.text(QStringLiteral("content"))});
    co_return verses;
}

// Takes pairs of row id and new text, and touches no other column, so a verse keeps its place and
// its version.
QCoro::Task<> writeContents(db::DatabaseExecutor& db,
                            const std::vector<std::pair<qint64, QString>>& updates) {
    db::Batch batch = db.batch();
    for (const auto& [id, content] : updates)
        batch.execute(QStringLiteral("UPDATE bible_verses SET content = ? WHERE id = ?"),
                      params(content, id));
    co_await batch.commit();
}

// Selects the versions a re-sanitise pass goes through: the whole table, NCV alone, or the three
// abbreviations listed in the query below.
enum class Which { All, Ncv, Apparatus };

// The shared shape of the three re-sanitise passes. Returns the rows changed.
QCoro::Task<int> resanitize(db::DatabaseExecutor& db, Which which,
                            const std::function<void(int, const QString&)>& logVersion) {
    db::Rows versions;
    switch (which) {
    case Which::All:
        versions =
            co_await db.rawQuery(QStringLiteral("SELECT id, abbreviation FROM bible_versions"));
        break;
    case Which::Ncv:
        versions = co_await db.rawQuery(
            QStringLiteral("SELECT id, abbreviation FROM bible_versions WHERE abbreviation = ?"),
            params(QStringLiteral("NCV")));
        break;
    case Which::Apparatus:
        versions = co_await db.rawQuery(
            QStringLiteral(
                "SELECT id, abbreviation FROM bible_versions WHERE abbreviation IN (?, ?, ?)"),
            params(QStringLiteral("NCV"), QStringLiteral("DRV"), QStringLiteral("NIVA1984")));
        break;
    }
    int total = 0;
    for (const db::Row& version : versions) {
        const qint64 versionId = version.integer(QStringLiteral("id"));
        const QString abbreviation = version.text(QStringLiteral("abbreviation"));
        // The NCV pass names the translation itself so that its replacement
        // texts apply.
        const QString rulesFor = which == Which::Ncv ? QStringLiteral("NCV") : abbreviation;
        std::vector<std::pair<qint64, QString>> updates;
        // The rows are fully read before the first write, so the updates do not disturb a query
        // still under way.
        const std::vector<StoredVerse> verses = co_await readVerses(db, versionId, false);
        for (const StoredVerse& v : verses) {
            QString cleaned = VerseTextSanitizer::sanitize(v.content, rulesFor, v.book,
                                                           int(v.chapter), int(v.verse));
            // Unchanged texts are left out, which keeps the batch small and makes the count that
            // of verses really altered.
            if (cleaned != v.content)
                updates.emplace_back(v.id, std::move(cleaned));
        }
        // A version with nothing to change is neither written nor logged.
        if (updates.empty())
            continue;
        co_await writeContents(db, updates);
        total += int(updates.size());
        logVersion(int(updates.size()), abbreviation);
    }
    co_return total;
}

// Both patterns must match before a letter moves: head on the start of the later verse, with the
// letter as its first capture, and tail on the end of the earlier one.
struct SpilloverRule {
    QRegularExpression head;
    QRegularExpression tail;
};

// Some imported texts carry the last letter of a verse at the start of the
// next one, as one letter and a blank; the letter moves back. "a" and "i" are
// words of their own and never move.
QCoro::Task<int> repairSpillover(db::DatabaseExecutor& db, const SpilloverRule& rule) {
    const db::Rows versions = co_await db.rawQuery(QStringLiteral("SELECT id FROM bible_versions"));
    int total = 0;
    for (const db::Row& version : versions) {
        // Not const, because the letters are moved in this copy first and written to the database
        // afterwards.
        std::vector<StoredVerse> verses =
            co_await readVerses(db, version.integer(QStringLiteral("id")), true);
        // Indexes into verses. A set, because a verse may both give a letter away and receive one,
        // and must then be written once, with its final text.
        std::set<std::size_t> changed;
        // Starts at the second verse, so a version with no verse or a single one is passed over.
        // Moves are made in place, and the next round sees the current verse as already shortened.
        for (std::size_t i = 1; i < verses.size(); ++i) {
            StoredVerse& previous = verses[i - 1];
            StoredVerse& current = verses[i];
            // Letters move only between consecutive verses of one chapter; a gap in the numbering
            // or a new chapter breaks the pair.
            if (current.book != previous.book || current.chapter != previous.chapter ||
                current.verse != previous.verse + 1)
                continue;
            const auto head = rule.head.match(current.content);
            if (!head.hasMatch() || !rule.tail.match(previous.content).hasMatch())
                continue;
            // "the hous" followed by "e And he said" becomes "the house" and "And he said": the
            // captured letter is appended, and the letter with its blank, two characters, is
            // removed.
            previous.content += head.captured(1);
            current.content.remove(0, 2);
            changed.insert(i - 1);
            changed.insert(i);
        }
        if (changed.empty())
            continue;
        std::vector<std::pair<qint64, QString>> updates;
        for (std::size_t i : changed)
            updates.emplace_back(verses[i].id, verses[i].content);
        co_await writeContents(db, updates);
        // Counts verses, not letters: a single moved letter adds two, one for each verse of the
        // pair.
        total += int(changed.size());
    }
    co_return total;
}

// The careful form: the blank must be followed by something other than a lower-case letter, and
// the earlier verse must end in at least two lower-case letters. "e And" qualifies, "e of" does
// not.
const SpilloverRule& narrowRule() {
    // \z rather than $: the end of the text, never before a final line feed.
    static const SpilloverRule rule{QRegularExpression(QStringLiteral("^([b-hj-z]) [^a-z]")),
                                    QRegularExpression(QStringLiteral("[a-z]{2,}\\z"))};
    return rule;
}

// Drops the condition on what follows the blank and asks for just one lower-case letter at the end
// of the earlier verse, so "e of the" now qualifies as well.
const SpilloverRule& broadRule() {
    static const SpilloverRule rule{QRegularExpression(QStringLiteral("^([b-hj-z]) ")),
                                    QRegularExpression(QStringLiteral("[a-z]\\z"))};
    return rule;
}

QString num(int n) {
    return QString::number(n);
}

} // namespace

// The steps add up: a file at version 1 gets all five passes, one at version 3 gets
// applyNcvOverrides, resanitizeApparatusVersions and repairSpilloverVersesBroad, and one at
// version 5 the last two. The names must match those compared in upgrade, which passes over a name
// it does not know.
QStringList BiblesDbRepairs::plan(int oldVersion) {
    QStringList passes;
    if (oldVersion <= 0)
        return passes;
    if (oldVersion < 2)
        passes << QStringLiteral("sanitizeExistingVerses");
    if (oldVersion < 3)
        passes << QStringLiteral("repairSpilloverVerses");
    if (oldVersion < 4)
        passes << QStringLiteral("applyNcvOverrides");
    // No pass belongs to version 5.
    if (oldVersion < 6)
        passes << QStringLiteral("resanitizeApparatusVersions");
    if (oldVersion < 7)
        passes << QStringLiteral("repairSpilloverVersesBroad");
    return passes;
}

// The new version number is not used: the passes depend on the old one alone. An exception from a
// pass leaves the loop, so the later passes do not run.
QCoro::Task<> BiblesDbRepairs::upgrade(db::DatabaseExecutor& db, int oldVersion, int) {
    for (const QString& pass : plan(oldVersion)) {
        if (pass == QLatin1String("sanitizeExistingVerses"))
            co_await sanitizeExistingVerses(db);
        else if (pass == QLatin1String("repairSpilloverVerses"))
            co_await repairSpilloverVerses(db);
        else if (pass == QLatin1String("applyNcvOverrides"))
            co_await applyNcvOverrides(db);
        else if (pass == QLatin1String("resanitizeApparatusVersions"))
            co_await resanitizeApparatusVersions(db);
        else if (pass == QLatin1String("repairSpilloverVersesBroad"))
            co_await repairSpilloverVersesBroad(db);
    }
}

QCoro::Task<int> BiblesDbRepairs::sanitizeExistingVerses(db::DatabaseExecutor& db) {
    const int total = co_await resanitize(db, Which::All, [](int n, const QString& abbreviation) {
        debugPrint(QStringLiteral("[bibles] sanitised ") + num(n) + QLatin1Char(' ') +
                   abbreviation + QStringLiteral(" verse(s) on upgrade"));
    });
    debugPrint(QStringLiteral("[bibles] verse-text sanitiser upgrade complete: ") + num(total) +
               QStringLiteral(" row(s) cleaned"));
    co_return total;
}

// Uses the narrow rule; what it leaves alone can still be picked up by the broad pass, which plan
// puts later in the same upgrade.
QCoro::Task<int> BiblesDbRepairs::repairSpilloverVerses(db::DatabaseExecutor& db) {
    const int total = co_await repairSpillover(db, narrowRule());
    debugPrint(QStringLiteral("[bibles] spillover repair: ") + num(total) +
               QStringLiteral(" verse(s) adjusted"));
    co_return total;
}

// Logs within the callback and has no closing total, so nothing is logged when no NCV verse
// changes.
QCoro::Task<int> BiblesDbRepairs::applyNcvOverrides(db::DatabaseExecutor& db) {
    co_return co_await resanitize(db, Which::Ncv, [](int n, const QString&) {
        debugPrint(QStringLiteral("[bibles] NCV overrides applied: ") + num(n) +
                   QStringLiteral(" verse(s)"));
    });
}

// Goes through the same sanitizer as the first pass, but limited to three translations. A file
// below version 2 gets both, and here the second finds only what still differs.
QCoro::Task<int> BiblesDbRepairs::resanitizeApparatusVersions(db::DatabaseExecutor& db) {
    const int total =
        co_await resanitize(db, Which::Apparatus, [](int n, const QString& abbreviation) {
            debugPrint(QStringLiteral("[bibles] apparatus re-sanitise: ") + num(n) +
                       QLatin1Char(' ') + abbreviation + QStringLiteral(" verse(s)"));
        });
    debugPrint(QStringLiteral("[bibles] apparatus re-sanitise complete: ") + num(total) +
               QStringLiteral(" row(s)"));
    co_return total;
}

QCoro::Task<int> BiblesDbRepairs::repairSpilloverVersesBroad(db::DatabaseExecutor& db) {
    const int total = co_await repairSpillover(db, broadRule());
    debugPrint(QStringLiteral("[bibles] spillover repair v7 (broadened): ") + num(total) +
               QStringLiteral(" adjusted"));
    co_return total;
}

} // namespace qv::bibles
