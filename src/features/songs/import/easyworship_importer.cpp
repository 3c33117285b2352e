/*
 * Turns a song library kept in two SQLite files into parsed songs. A scan locates the song
 * database, loads the lyrics from the neighbouring words file into a hash keyed by song row id,
 * then walks the song table once and joins rows to lyrics in memory. Matched lyrics go from RTF to
 * plain text and are then cut into labelled sections. An error while opening or stepping through
 * either database ends the scan with an exception, whereas a song row with bad values is logged
 * and passed over. The importer keeps no data between calls, so a change check, a count and a scan
 * open or search the files anew.
 */
#include "features/songs/import/easyworship_importer.h"

#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "features/songs/import/import_files.h"
#include "features/songs/import/rtf_text.h"
#include "features/songs/import/song_source_search.h"
#include "platform/db/untrusted_sqlite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <filesystem>
#include <sqlite3.h>

namespace qv::songs {

namespace {

namespace fs = std::filesystem;

// The chosen folder is depth 0, so folders 12 levels below it are still listed and the 13th level
// is not.
constexpr int kMaxSearchDepth = 12;
// Milliseconds for the whole search, not per folder: the recursion passes one running clock along.
constexpr qint64 kMaxSearchMs = 30'000;

// One read-only handle, closed on every path out; each call on it is charged
// to the file's allocation budget.
class UntrustedFile {
public:
    explicit UntrustedFile(const QString& path) : file_(open(path)) {}
    sqlite3* get() const { return file_->get(); }
    [[nodiscard]] db::AllocationBudget::Scope charge() const { return file_->charge(); }

private:
    // Opening failures leave here as SongDatabaseReadError with the same prefix as
    // Statement::fail, so callers meet one error type for opening, preparing and stepping.
    static std::unique_ptr<db::UntrustedSqlite> open(const QString& path) {
        try {
            return std::make_unique<db::UntrustedSqlite>(path);
        } catch (const Error& e) {
            throw SongDatabaseReadError(QStringLiteral("sqlite_error: ") + e.message());
        }
    }
    std::unique_ptr<db::UntrustedSqlite> file_;
};

// Owns one prepared statement and refers to its file, which must therefore outlive it. Column
// values belong to the current row, so read them only after step() has returned true.
class Statement {
public:
    Statement(const UntrustedFile& file, const char* sql) : file_(file) {
        const auto charged = file_.charge();
        // When this throws, the destructor does not run; nothing leaks, because SQLite leaves the
        // statement null on a failed prepare.
        if (sqlite3_prepare_v2(file_.get(), sql, -1, &stmt_, nullptr) != SQLITE_OK)
            fail();
    }
    ~Statement() {
        const auto charged = file_.charge();
        sqlite3_finalize(stmt_);
    }
    // A copy would finalize the same statement a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // True means a row is ready, false means the rows are used up. Any other code, such as a busy
    // or corrupt database, throws, so a broken read cannot pass for a short table.
    bool step() {
        const auto charged = file_.charge();
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }
    int type(int column) const { return sqlite3_column_type(stmt_, column); }
    qint64 integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    QString text(int column) const {
        // A number read as text is converted, and the conversion allocates.
        const auto charged = file_.charge();
        // A NULL column yields a null pointer and length 0, which becomes an empty string; ask
        // type() or use optionalText() where the difference matters.
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column)),
                                 sqlite3_column_bytes(stmt_, column));
    }
    // Text or absent; another kind of value throws.
    std::optional<QString> optionalText(int column) const {
        if (type(column) == SQLITE_NULL)
            return std::nullopt;
        // Numbers are not converted here. The exception reaches the row loop in
        // parseFromDirectory, so a numeric author costs that whole song but not the scan.
        if (type(column) != SQLITE_TEXT)
            throw FormatError(QStringLiteral("column %1 is not text").arg(column));
        return text(column);
    }

private:
    // SQLite keeps the message for the latest call on the connection, so this has to run before
    // anything else uses the handle.
    [[noreturn]] void fail() const {
        throw SongDatabaseReadError(QStringLiteral("sqlite_error: ") +
                                    QString::fromUtf8(sqlite3_errmsg(file_.get())));
    }
    const UntrustedFile& file_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Blank and missing both become absent, and what remains is trimmed.
std::optional<QString> nullIfBlank(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// The whole line must be a heading: a known word, an optional number and at most one closing mark.
// "Chorus 2:" matches, while "Bridge over water" stays a lyric line.
const QRegularExpression& headingLine() {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(verse|chorus|pre[\\s-]?chorus|bridge|tag|outro|intro|refrain|hook|"
                       "interlude|ending|coda|vamp|prechorus)(\\s+\\d+)?\\s*[:.\\-]?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Lyrics by song row id; a later row of a song replaces an earlier one.
QHash<qint64, QString> readWords(const QString& path) {
    UntrustedFile file(path);
    // Declared after the file so that it is destroyed first: the statement has to be finalized
    // before the connection closes.
    Statement rows(file, "SELECT song_id, words FROM word");
    QHash<qint64, QString> words;
    while (rows.step()) {
        // A row with a NULL is passed over, but a value of another wrong kind throws. That ends
        // the whole scan, since the lyrics are loaded outside the per-song try block.
        if (rows.type(0) == SQLITE_NULL || rows.type(1) == SQLITE_NULL)
            continue;
        if (rows.type(0) != SQLITE_INTEGER || rows.type(1) != SQLITE_TEXT)
            throw FormatError(QStringLiteral("SongWords.db: a word row of the wrong kind"));
        const QString text = rows.text(1);
        // An empty text is not stored, so it cannot wipe the lyrics of an earlier row for the same
        // song.
        if (!text.isEmpty())
            words.insert(rows.integer(0), text);
    }
    return words;
}

// Reads columns by their position in the SELECT of parseFromDirectory, so the two must change
// together. A song without a title, lyrics or readable text gives nothing and is not logged; the
// caller has already counted it as scanned.
std::optional<ParsedSong> readSongRow(const Statement& row, const QHash<qint64, QString>& words,
                                      const QString& songsDb) {
    const qint64 rowid = row.integer(0);
    const QString title = row.optionalText(2).value_or(QString()).trimmed();
    if (title.isEmpty())
        return std::nullopt;
    const auto lyrics = words.constFind(rowid);
    if (lyrics == words.constEnd())
        return std::nullopt;
    const QString plain = stripRtf(*lyrics);
    if (plain.isEmpty())
        return std::nullopt;
    ParsedSong parsed;
    parsed.song.title = title;
    parsed.song.author = nullIfBlank(row.optionalText(3));
    parsed.song.copyright = nullIfBlank(row.optionalText(4));
    parsed.song.ccliNumber = nullIfBlank(row.optionalText(5));
    parsed.song.source = SongSource::easyworship;
    const QString uid = row.optionalText(1).value_or(QString()).trimmed();
    // The part after '#' tells apart the songs of one database: the song's uid or, if that is
    // blank, its row id, as in "Songs.db#rowid:7".
    parsed.song.sourcePath =
        songsDb + u'#' + (uid.isEmpty() ? QStringLiteral("rowid:%1").arg(rowid) : uid);
    parsed.song.importedAt = now();
    parsed.sections = EasyWorshipImporter::splitIntoLabelledSections(plain);
    // Reached only with whitespace, because the split turns any other text into at least one
    // section.
    if (parsed.sections.empty())
        return std::nullopt;
    return parsed;
}

// Every song comes from both files: a change of either one changes the
// library, and the songs are stored under "Songs.db".
std::vector<LibraryFile> libraryFilesOf(const QString& songsDb) {
    // Must name the same file that parseFromDirectory reads the lyrics from, or an edit to the
    // lyrics would leave the fingerprint unchanged.
    const QString words =
        QDir(QFileInfo(songsDb).absolutePath()).filePath(QStringLiteral("SongWords.db"));
    return {{songsDb, fileFingerprint(songsDb) + u';' + fileFingerprint(words)}};
}

// Searches depth first and stops at the first verified match. Directory order is unspecified, so
// with several libraries below the folder the one found is not fixed.
std::optional<QString> searchBelow(const EasyWorshipImporter& importer, const QString& folder,
                                   int depth, const QElapsedTimer& clock) {
    if (depth > kMaxSearchDepth || clock.elapsed() > kMaxSearchMs)
        return std::nullopt;
    std::error_code ec;
    // With an error code, an unreadable folder ends the loop instead of throwing; it is logged
    // below and the parent folder's loop goes on with its next entry.
    fs::directory_iterator it(fs::path(QFile::encodeName(folder).toStdString()), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Checked per entry as well, since one huge folder could otherwise use up far more than
        // the limit.
        if (clock.elapsed() > kMaxSearchMs)
            return std::nullopt;
        // Converts through the file system's own bytes; this compiles only where native() is a
        // std::string, as on Linux.
        const QString path = QFile::decodeName(QByteArray::fromStdString(it->path().native()));
        const QString name = baseName(path);
        if (SongSourceSearch::isSkippedName(name))
            continue;
        std::error_code typeError;
        // Looks at the entry itself, not at a link's target. Links are skipped, so one pointing to
        // a parent folder cannot send the search in circles.
        const fs::file_status status = it->symlink_status(typeError);
        if (typeError || fs::is_symlink(status))
            continue;
        if (fs::is_directory(status)) {
            if (auto found = searchBelow(importer, path, depth + 1, clock))
                return found;
        } else if (name.toLower() == QLatin1String("songs.db") && importer.verifyMatch(path)) {
            return path;
        }
    }
    if (ec)
        debugPrint(QStringLiteral("[songs] EW recursive Songs.db search failed at %1: %2")
                       .arg(folder, QString::fromLocal8Bit(ec.message())));
    return std::nullopt;
}

} // namespace

// Collects lines until a heading, then stores them under the heading before it. "Hello", "VERSE
// 1:", "A", "B", "chorus", "C" on separate lines give an unlabelled "Hello", "Verse 1" with A and
// B, and "Chorus" with C.
std::vector<SongSection> EasyWorshipImporter::splitIntoLabelledSections(const QString& lyrics) {
    // The two-character break comes first in the pattern; otherwise a Windows line end would count
    // as two breaks and add blank lines.
    static const QRegularExpression lineBreaks(QStringLiteral("\\r\\n|\\r|\\n"));
    std::vector<SongSection> sections;
    std::optional<QString> label;
    QStringList buffer;
    // Stores nothing for an empty buffer, so a heading directly followed by another one disappears
    // and the positions still run 0, 1, 2 without gaps.
    const auto flush = [&] {
        const QString text = buffer.join(u'\n').trimmed();
        buffer.clear();
        if (!text.isEmpty())
            sections.push_back({label, int(sections.size()), text});
    };
    for (const QString& line : lyrics.split(lineBreaks)) {
        if (headingLine().match(line.trimmed()).hasMatch()) {
            // Must come before the new label is set, because the buffered lines belong to the
            // previous heading.
            flush();
            label = normalizeSectionLabel(line.trimmed());
        } else {
            buffer << line;
        }
    }
    flush();
    // Lyrics made up of headings alone would otherwise vanish; they are kept whole as one
    // unlabelled section.
    if (sections.empty() && !lyrics.trimmed().isEmpty())
        sections.push_back({std::nullopt, 0, lyrics.trimmed()});
    return sections;
}

QString EasyWorshipImporter::normalizeSectionLabel(const QString& line) {
    static const QRegularExpression trailing(QStringLiteral("[:.\\-\\s]+$"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString text = line;
    text.remove(trailing);
    QStringList words = text.trimmed().split(blanks, Qt::SkipEmptyParts);
    // Words are split at blanks, not hyphens, so "PRE-CHORUS 2:" becomes "Pre-chorus 2".
    for (QString& word : words)
        word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(u' ');
}

// The fixed places are tried in order and accepted by existence alone. Files met in the deeper
// search must also pass verifyMatch, which needs a telling folder name in their path.
std::optional<QString> EasyWorshipImporter::findSongsDb(const QString& folder) const {
    const QDir dir(folder);
    for (const char* place : {"Songs.db", "Data/Songs.db", "Databases/Data/Songs.db"}) {
        const QString candidate = dir.filePath(QString::fromLatin1(place));
        if (pathExists(candidate))
            return candidate;
    }
    QElapsedTimer clock;
    clock.start();
    return searchBelow(*this, folder, 0, clock);
}

// The separator is part of the comparison, so "/old songs.db" does not match, nor does a bare
// "songs.db" without a folder.
bool EasyWorshipImporter::matchesName(const QString& path) const {
    const QString lower = path.toLower();
    for (const char* end : {"/songs.db", "\\songs.db", "/songs.dat", "\\songs.dat"})
        if (lower.endsWith(QLatin1String(end)))
            return true;
    return false;
}

bool EasyWorshipImporter::verifyMatch(const QString& file) const {
    // Either separator may be absent and give -1; with neither, the folder is empty and the check
    // fails. The file's own name is left out of the test.
    const qsizetype cut = std::max(file.lastIndexOf(u'/'), file.lastIndexOf(u'\\'));
    const QString folder = file.left(std::max<qsizetype>(cut, 0)).toLower();
    return folder.contains(QLatin1String("easyworship")) ||
           folder.contains(QLatin1String("softouch"));
}

// A path that is no folder throws, while a folder without a library is an ordinary result carrying
// a note.
ScanResult EasyWorshipImporter::parseFromDirectory(const QString& folder) const {
    if (!isDirectory(folder))
        throw PathNotFoundError(QStringLiteral("No such file or directory: ") + folder);
    const std::optional<QString> songsDb = findSongsDb(folder);
    if (!songsDb)
        return {0, {}, QStringLiteral("Songs.db not found in this folder")};
    const QString libraryFolder = QFileInfo(*songsDb).absolutePath();
    debugPrint(QStringLiteral("[songs] EW resolved Songs.db at ") + libraryFolder);

    const QString wordsPath = QDir(libraryFolder).filePath(QStringLiteral("SongWords.db"));
    // Taken before the databases are read, so the fingerprints do not cover a write that happens
    // during the scan.
    const std::vector<LibraryFile> files = libraryFilesOf(*songsDb);
    UntrustedFile songs(*songsDb);
    // Without the words file the hash is empty, so no row finds lyrics and the scan ends with zero
    // songs and the note.
    const QHash<qint64, QString> words =
        pathExists(wordsPath) ? readWords(wordsPath) : QHash<qint64, QString>{};
    Statement rows(songs, "SELECT rowid, song_uid, title, author, copyright, "
                          "reference_number FROM song");
    ScanResult result;
    result.files = files;
    // Stepping happens outside the try block: a database error here ends the scan, while a bad
    // value inside costs one song.
    while (rows.step()) {
        ++result.scanned;
        const QString rowid = rows.text(0);
        try {
            if (rows.type(0) != SQLITE_INTEGER)
                throw FormatError(QStringLiteral("rowid is not an integer"));
            if (auto song = readSongRow(rows, words, *songsDb))
                result.songs.push_back(std::move(*song));
        } catch (const std::exception& e) {
            debugPrint(QStringLiteral("EW parse failed for song rowid=%1: %2")
                           .arg(rowid, QString::fromUtf8(e.what())));
        }
    }
    if (result.songs.empty())
        result.note = kNoSongsFound;
    return result;
}

// Runs the same search as a scan, so it can take as long; a missing folder or library gives an
// empty list instead of an exception.
std::vector<LibraryFile> EasyWorshipImporter::libraryFiles(const QString& folder) const {
    if (!isDirectory(folder))
        return {};
    const std::optional<QString> songsDb = findSongsDb(folder);
    if (!songsDb)
        return {};
    return libraryFilesOf(*songsDb);
}

// Looks directly in the given folder without findSongsDb, so a library in "Data" counts as 0 here.
// The number is of table rows, including songs a scan would drop for lack of lyrics.
int EasyWorshipImporter::countFilesAtPath(const QString& folder) const {
    const QString path = QDir(folder).filePath(QStringLiteral("Songs.db"));
    if (!pathExists(path))
        return 0;
    try {
        UntrustedFile file(path);
        Statement count(file, "SELECT COUNT(*) AS n FROM song");
        if (!count.step() || count.type(0) == SQLITE_NULL)
            return 0;
        return int(count.integer(0));
    } catch (const std::exception& e) {
        debugPrint(QStringLiteral("EW Songs.db count failed: ") + QString::fromUtf8(e.what()));
        return 1;
    }
}

} // namespace qv::songs
