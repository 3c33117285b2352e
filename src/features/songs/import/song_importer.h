#pragma once

// What the three library imports share: the importer of one source, the
// result of reading a library folder, and the file-system failures a run
// turns into its messages. Importers run on a background thread: they touch
// no provider, widget or shared database connection.

#include "base/errors.h"
#include "features/songs/song.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace qv::songs {

// The folder (or file) is not there.
class PathNotFoundError : public Error {
public:
    using Error::Error;
};

// The file system refused to let us read.
class PathAccessError : public Error {
public:
    using Error::Error;
};

// A library database of another program could not be opened or read.
class SongDatabaseReadError : public Error {
public:
    using Error::Error;
};

struct ParsedSong {
    Song song; // without row id
    std::vector<SongSection> sections;
};

// A song file the parse could not read, and why ("larger than 32 MB").
struct SkippedFile {
    QString path;
    QString reason;
    bool operator==(const SkippedFile&) const = default;
};

// Whether a song stored with this source path was read from the library
// file: the file itself, or one of its rows ("…/Songs.db#uid").
bool songFromFile(const QString& sourcePath, const QString& file);

struct ScanResult {
    // Files (EasyWorship: song rows) the parse looked at.
    int scanned = 0;
    std::vector<ParsedSong> songs;
    // Replaces the success message when set.
    std::optional<QString> note;
    // Files that could not be read; the operator is told of them.
    std::vector<SkippedFile> skipped{};
    // Every library file of the folder, fingerprinted before it was read.
    std::vector<LibraryFile> files{};
};

class SongImporter {
public:
    virtual ~SongImporter() = default;

    // The cheap test by path that the drive search runs before verifyMatch.
    virtual bool matchesName(const QString& path) const = 0;
    // Whether one candidate file really belongs to the source.
    virtual bool verifyMatch(const QString& file) const = 0;
    // Throws PathNotFoundError for a missing folder.
    virtual ScanResult parseFromDirectory(const QString& folder) const = 0;
    virtual int countFilesAtPath(const QString& folder) const = 0;
    // The files a parse of the folder reads its songs from, fingerprinted.
    // Empty when the folder holds none (or is not there).
    virtual std::vector<LibraryFile> libraryFiles(const QString& folder) const = 0;
};

// Throws ArgumentError "No directory importer for manual source".
std::unique_ptr<SongImporter> importerFor(SongSource source);

// "ProPresenter", "EasyWorship", "FreeShow", "Manual".
QString sourceDisplayName(SongSource source);

inline const QString kNoSongsFound = QStringLiteral("No songs found in this folder");

} // namespace qv::songs
