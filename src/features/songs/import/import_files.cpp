/*
 * Looks up, lists, fingerprints and reads song files, with std::filesystem for lookups and QFile
 * for contents. Paths cross between QString and fs::path through toFs and fromFs, which use Qt's
 * file name encoding both ways. A listing goes from listFilesRecursive through walk, folder by
 * folder, and fingerprinted then pairs each path with a text that later runs can compare.
 * readFileCapped reads a whole file within a limit, and its failures leave as error types that
 * skipReason turns into a phrase. Nothing is kept between calls.
 */
#include "features/songs/import/import_files.h"

#include "features/songs/import/song_importer.h"

#include <QFile>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace qv::songs {

namespace fs = std::filesystem;

namespace {

fs::path toFs(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromFs(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// Sorts a system error into the exception types that callers tell apart. A path that runs through
// a plain file (not_a_directory) counts as not found; a code in neither group becomes a plain
// Error with the system's own text.
[[noreturn]] void throwFor(const std::error_code& ec, const QString& path) {
    const QString text = QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(ec.message()), path);
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
        throw PathNotFoundError(text);
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted)
        throw PathAccessError(text);
    throw Error(text);
}

void walk(const fs::path& folder, const std::function<bool(const QString&)>& keep, QStringList& out,
          bool isRoot) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    // increment(ec) ends the loop on a failure and leaves the code set, so a folder whose reading
    // breaks off halfway is given up whole below, not listed in part.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    if (ec) {
        if (isRoot)
            throwFor(ec, fromFs(folder));
        return;
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path() < b.path(); });
    std::vector<fs::path> folders;
    for (const auto& entry : entries) {
        std::error_code typeError;
        // symlink_status describes the link itself, so a linked folder is not entered and a ring
        // of links cannot make the recursion endless.
        const fs::file_status status = entry.symlink_status(typeError);
        if (typeError || fs::is_symlink(status))
            continue;
        if (fs::is_directory(status)) {
            folders.push_back(entry.path());
        } else if (fs::is_regular_file(status)) {
            const QString path = fromFs(entry.path());
            if (keep(path))
                out << path;
        }
    }
    // Subfolders wait until the files are out: with b.pro and a/c.pro in one folder, b.pro is
    // listed first.
    for (const auto& sub : folders)
        walk(sub, keep, out, false);
}

} // namespace

bool pathExists(const QString& path) {
    std::error_code ec;
    return fs::exists(toFs(path), ec);
}

bool isDirectory(const QString& path) {
    std::error_code ec;
    return fs::is_directory(toFs(path), ec);
}

QStringList listFilesRecursive(const QString& folder,
                               const std::function<bool(const QString&)>& keep) {
    std::error_code ec;
    // status follows links, unlike the test in walk, so the chosen folder may itself be a link to
    // a folder.
    const fs::file_status status = fs::status(toFs(folder), ec);
    if (ec || !fs::is_directory(status))
        throw PathNotFoundError(QStringLiteral("No such file or directory: ") + folder);
    QStringList out;
    walk(toFs(folder), keep, out, true);
    return out;
}

QString fileFingerprint(const QString& path) {
    std::error_code ec;
    const fs::path native = toFs(path);
    const auto size = fs::file_size(native, ec);
    if (ec)
        return {};
    const auto modified = fs::last_write_time(native, ec);
    if (ec)
        return {};
    // Counted from the file clock's own epoch, which need not be 1970: the number serves only for
    // comparison with an earlier fingerprint.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(modified.time_since_epoch()).count();
    return QStringLiteral("%1:%2").arg(qint64(size)).arg(qint64(ms));
}

std::vector<LibraryFile> fingerprinted(const QStringList& files) {
    std::vector<LibraryFile> out;
    out.reserve(size_t(files.size()));
    for (const QString& file : files)
        out.push_back({file, fileFingerprint(file)});
    return out;
}

QByteArray readFileCapped(const QString& path, qint64 maxBytes) {
    std::error_code ec;
    const fs::path native = toFs(path);
    const auto size = fs::file_size(native, ec);
    if (ec)
        throwFor(ec, path);
    if (qint64(size) > maxBytes)
        throw FileTooLargeError(
            QStringLiteral("File too large to read (%1 bytes): %2").arg(size).arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.error() == QFileDevice::PermissionsError)
            throw PathAccessError(QStringLiteral("Permission denied: ") + path);
        throw Error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    }
    // The size read above and one byte more, to notice a file that has grown
    // since; asking for the whole cap would allocate it for every small file.
    QByteArray data(qsizetype(size) + 1, Qt::Uninitialized);
    // For a file of 100 bytes the buffer holds 101: getting 100 means its size still stands,
    // getting 101 means it has grown and the loop below reads on.
    const qint64 got = file.read(data.data(), data.size());
    if (got < 0)
        throw Error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    data.resize(qsizetype(got));
    // Reads in pieces of 64 KiB, and at most to one byte past the cap: that byte is enough to
    // prove the file too large.
    while (got > qint64(size) && data.size() <= maxBytes) {
        const QByteArray more = file.read(std::min<qint64>(64 * 1024, maxBytes + 1 - data.size()));
        if (more.isEmpty())
            break;
        data += more;
    }
    if (data.size() > maxBytes)
        throw FileTooLargeError(QStringLiteral("File too large to read: ") + path);
    return data;
}

QString baseName(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

QString skipReason(const std::exception& error, const QString& kind) {
    // Whatever is neither too large nor forbidden, a parser's FormatError included, gets the last
    // phrase.
    if (dynamic_cast<const FileTooLargeError*>(&error))
        return QStringLiteral("larger than %1 MB").arg(kMaxSongFileBytes / (1024 * 1024));
    if (dynamic_cast<const PathAccessError*>(&error))
        return QStringLiteral("no permission to read it");
    return QStringLiteral("not a readable ") + kind + QStringLiteral(" file");
}

} // namespace qv::songs
