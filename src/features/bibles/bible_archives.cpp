/*
 * Looks inside ZIP archives for Bible files, either to answer whether an archive lists one or to
 * copy its Bibles into a folder. Both jobs open the archive through ZipArchive and turn libzip
 * errors into exceptions, which the two entry points catch, so callers get false or a shorter list
 * instead. The peek reads entry names only and remembers its answer in a process-wide map keyed by
 * path, size and time. Extraction inflates each chosen entry into memory through ZipEntryReader
 * under size caps, and writes it out only once it is complete.
 */
#include "features/bibles/bible_archives.h"

#include "base/errors.h"
#include "base/log/debug_print.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <zip.h>

namespace qv::bibles {

namespace {

// Built on first use and kept until clearZipPeekVerdicts(). A changed archive gets a new key, so
// its old entry stays in the map unused.
QHash<QString, bool>& peekVerdicts() {
    static QHash<QString, bool> verdicts;
    return verdicts;
}

QByteArray zipPath(const QString& path) {
#ifdef Q_OS_WIN
    return path.toUtf8(); // libzip takes UTF-8 names on Windows
#else
    // Elsewhere file names are plain bytes, so the path goes through Qt's file name encoding to
    // match what the file system holds.
    return QFile::encodeName(path);
#endif
}

// One archive opened read-only; closed (discarding nothing, it is never written)
// when it goes out of scope.
class ZipArchive {
public:
    explicit ZipArchive(const QString& path) {
        int error = 0;
        zip_ = zip_open(zipPath(path).constData(), ZIP_RDONLY, &error);
        if (!zip_) {
            zip_error_t ze;
            // zip_open() reports only a number; it takes a zip_error_t to turn that into text. The
            // text belongs to that object, so it is copied into a QString before zip_error_fini()
            // frees it.
            zip_error_init_with_code(&ze, error);
            const QString message = QString::fromUtf8(zip_error_strerror(&ze));
            zip_error_fini(&ze);
            throw FormatError(message);
        }
    }
    // A constructor that throws never reaches its destructor, so zip_discard() runs only on an
    // archive that was opened.
    ~ZipArchive() { zip_discard(zip_); }
    // Two copies would discard the same handle twice.
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    zip_int64_t count() const { return zip_get_num_entries(zip_, 0); }
    QString name(zip_uint64_t index) const {
        // With flags 0 libzip guesses how the name was stored and hands it back as UTF-8, so
        // fromUtf8() also suits names stored in the old DOS code page. The pointer stays owned by
        // the archive.
        const char* n = zip_get_name(zip_, index, 0);
        if (!n)
            throw FormatError(QString::fromUtf8(zip_strerror(zip_)));
        return QString::fromUtf8(n);
    }
    zip_t* handle() const { return zip_; }

private:
    zip_t* zip_ = nullptr;
};

// Reads one entry, at most maxBytes of inflated content (a larger entry fails).
// With probeBytes > 0, stops after that many bytes when keepReading says so.
class ZipEntryReader {
public:
    // The entry handle depends on the open archive, so the archive must outlive the reader. The
    // name is kept only to prefix error messages.
    ZipEntryReader(const ZipArchive& archive, zip_uint64_t index, QString name)
        : name_(std::move(name)) {
        file_ = zip_fopen_index(archive.handle(), index, 0);
        if (!file_)
            throw FormatError(name_ + QStringLiteral(": ") +
                              QString::fromUtf8(zip_strerror(archive.handle())));
    }
    ~ZipEntryReader() { zip_fclose(file_); }

    // Appends up to n more bytes to out; false at the end of the entry.
    bool read(QByteArray& out, qint64 n, qint64 maxBytes) {
        char chunk[64 * 1024];
        // True means that n bytes were delivered, not that more follow: an entry that ends exactly
        // there shows its end only on the next call.
        qint64 left = n;
        while (left > 0) {
            const zip_int64_t got =
                zip_fread(file_, chunk, zip_uint64_t(std::min<qint64>(left, sizeof chunk)));
            if (got < 0)
                throw FormatError(name_ + QStringLiteral(": ") +
                                  QString::fromUtf8(zip_file_strerror(file_)));
            if (got == 0)
                return false;
            // Checked before appending, against everything collected in out so far, so out never
            // grows past maxBytes even when the entry's declared size is wrong.
            if (out.size() + got > maxBytes)
                throw FormatError(name_ +
                                  QStringLiteral(": inflates past the %1-byte cap").arg(maxBytes));
            out.append(chunk, qsizetype(got));
            left -= got;
        }
        return true;
    }

private:
    QString name_;
    zip_file_t* file_ = nullptr;
};

// A file name for an entry that stays inside the output folder on every
// platform: no separators (already split off), no device or stream syntax.
QString safeFileName(const QString& part) {
    QString out = part;
    // Replaces one character by one, so the length stays the same: "a:b?.ewb" becomes "a_b_.ewb".
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"|?*").contains(c))
            c = u'_';
    }
    return out;
}

} // namespace

bool isCloudOrSystemPath(const QString& lowerPath) {
    // Expects a lower-cased path, and matches anywhere in it, so a folder called "onedrive-old"
    // counts too.
    return lowerPath.contains(QLatin1String("onedrive")) ||
           lowerPath.contains(QLatin1String("icloud")) ||
           lowerPath.contains(QLatin1String("appdata")) ||
           lowerPath.contains(QLatin1String("application support"));
}

bool looksLikeSqlite(QByteArrayView content) {
    // The length is given because the header's sixteenth byte is a NUL, at which a plain C string
    // would end after 15.
    static const QByteArray header("SQLite format 3\0", 16);
    return content.size() >= 16 && content.first(16) == header;
}

QString basenameOf(const QString& path) {
    // Both separators count on every platform, and the later one wins: "C:\a/b.zip" gives "b.zip".
    // A path ending in a separator gives an empty name.
    const qsizetype at = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return at < 0 ? path : path.mid(at + 1);
}

void clearZipPeekVerdicts() {
    peekVerdicts().clear();
}

bool zipListsEwb(const QString& path) {
    const QString lower = path.toLower();
    // Comes before any file access, because merely opening a cloud placeholder can make the sync
    // client download it.
    if (isCloudOrSystemPath(lower))
        return false;
    try {
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile())
            throw FormatError(QStringLiteral("not a readable file"));
        if (info.size() > kMaxBibleArchiveBytes)
            return false;
        // Size and modification time are part of the key, so a replaced archive is looked at
        // again: "d:\a.zip|2048|1700000000000" no longer matches once either number changes.
        const QString key = lower + u'|' + QString::number(info.size()) + u'|' +
                            QString::number(info.lastModified().toMSecsSinceEpoch());
        if (const auto it = peekVerdicts().constFind(key); it != peekVerdicts().cend())
            return *it;

        bool verdict = false;
        ZipArchive archive(path);
        const zip_int64_t n = archive.count();
        for (zip_int64_t i = 0; i < n && !verdict; ++i) {
            const QString name = archive.name(zip_uint64_t(i)).toLower();
            verdict = !name.endsWith(u'/') && name.endsWith(QLatin1String(".ewb"));
        }
        // Reached only after a complete look, so both true and false are remembered. A failure
        // jumps to the catch below and is not stored, so a file that was locked or half copied is
        // tried again on the next call.
        peekVerdicts().insert(key, verdict);
        return verdict;
    } catch (const std::exception& e) {
        debugPrint(QStringLiteral("[bibles] zip peek failed for %1: %2")
                       .arg(path, QString::fromUtf8(e.what())));
        return false;
    }
}

std::vector<QString> extractBiblesFromZip(const QString& path, const QString& outDir,
                                          QStringList& diag, bool onlyEwb, QString* writeFailure) {
    const QString archiveName = basenameOf(path);
    // A missing file has size 0 and passes this test; opening it then fails, and the catch below
    // reports it in diag.
    const qint64 size = QFileInfo(path).size();
    if (size > kMaxBibleArchiveBytes) {
        diag << QStringLiteral("zip %1: skipped (%2 MB > 64 MB cap)")
                    .arg(archiveName)
                    .arg(size / (1024 * 1024));
        return {};
    }

    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    const QString outAbsolute = QFileInfo(outDir).absoluteFilePath();
    std::vector<QString> written;
    QStringList names;
    try {
        ZipArchive archive(path);
        const zip_int64_t n = archive.count();
        qint64 extracted = 0;
        for (zip_int64_t i = 0; i < n; ++i) {
            const QString name = archive.name(zip_uint64_t(i));
            if (name.endsWith(u'/'))
                continue; // a directory
            // Collected before the filters, so the diag line shows what the archive held even when
            // nothing was taken from it.
            names << name;
            const QString lower = name.toLower();
            if (onlyEwb && !lower.endsWith(QLatin1String(".ewb")))
                continue;

            const bool byName =
                lower.endsWith(QLatin1String(".ewb")) || lower.endsWith(QLatin1String(".db"));
            // The entry cap shrinks once the archive's total budget of 256 MiB runs low: after 200
            // MiB a further entry may still have 64 MiB, after 240 MiB only 16 MiB.
            const qint64 cap =
                std::min(kMaxBibleArchiveEntryBytes, kMaxBibleArchiveExtractBytes - extracted);
            ZipEntryReader reader(archive, zip_uint64_t(i), name);
            QByteArray content;
            // Anything not named as a database is only taken when its first bytes
            // say so; the rest of it is never inflated.
            bool more = reader.read(content, byName ? cap + 1 : 16, cap);
            if (!byName && !looksLikeSqlite(content))
                continue;
            // Runs only for an entry that passed the header probe, and appends behind the 16 bytes
            // already held. An entry taken by name was read to its end above, so more is already
            // false.
            while (more)
                more = reader.read(content, cap + 1, cap);
            extracted += content.size();

            // Only the last part of the entry name is kept, so "a/b\kjv.ewb" gives "kjv.ewb" and
            // folders in the archive are flattened.
            QString part = name.split(separators).last();
            if (part.isEmpty())
                part = QStringLiteral("bible.ewb");
            // The number counts files written so far, not entries in the archive. It keeps equal
            // names apart, as in "0_kjv.ewb" and "1_kjv.ewb", and turns a part of ".." into the
            // ordinary name "0_..".
            const QString target =
                QDir(outDir).filePath(QString::number(written.size()) + u'_' + safeFileName(part));
            if (QFileInfo(target).absolutePath() != outAbsolute)
                throw FormatError(name + QStringLiteral(": name leaves the output folder"));
            QFile out(target);
            // QFile buffers its writes, so a full disk may show up only at flush(); without it the
            // file could be reported as written when it is not.
            if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
                out.write(content) != content.size() || !out.flush()) {
                const QString reason = out.errorString();
                out.remove();
                if (writeFailure)
                    *writeFailure = reason;
                throw FormatError(target + QStringLiteral(": ") + reason);
            }
            // Added only after the flush succeeded, so the returned list names complete files
            // only.
            written.push_back(target);
        }
        debugPrint(QStringLiteral("[bibles] zip %1: entries=%2 extracted=%3")
                       .arg(path, names.join(u','))
                       .arg(written.size()));
        diag << QStringLiteral("zip %1: entries=[%2] extracted=%3")
                    .arg(archiveName, cutText(names.join(u','), 220))
                    .arg(written.size());
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        debugPrint(QStringLiteral("[bibles] failed to read zip %1: %2").arg(path, error));
        diag << QStringLiteral("zip %1: READ FAILED %2").arg(archiveName, error);
    }
    return written;
}

} // namespace qv::bibles
