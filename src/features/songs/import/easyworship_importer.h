#pragma once

#include "features/songs/import/song_importer.h"

#include <QStringList>

namespace qv::songs {

// A library kept in two SQLite files, "Songs.db" (one row per song) and
// "SongWords.db" (RTF lyrics by song row id). Both are opened read-only and
// immutable with the file's schema untrusted; nothing is ever written.
class EasyWorshipImporter final : public SongImporter {
public:
    // Lyrics cut at heading lines ("Verse 1:", "pre chorus", "Bridge") into
    // labelled sections; text before the first heading has no label.
    static std::vector<SongSection> splitIntoLabelledSections(const QString& lyrics);
    // "VERSE 1:" gives "Verse 1".
    static QString normalizeSectionLabel(const QString& line);
    // The folder's "Songs.db", its "Data", "Databases/Data", else a bounded
    // search below it (12 levels, 30 s); none when nothing is found.
    std::optional<QString> findSongsDb(const QString& folder) const;

    // "Songs.db"/"songs.dat" by name, in any case.
    bool matchesName(const QString& path) const override;
    // The file's folder path names the program ("easyworship" or "softouch").
    bool verifyMatch(const QString& file) const override;
    ScanResult parseFromDirectory(const QString& folder) const override;
    // Songs in the folder's "Songs.db"; 1 when it exists but cannot be read.
    int countFilesAtPath(const QString& folder) const override;
    std::vector<LibraryFile> libraryFiles(const QString& folder) const override;
};

} // namespace qv::songs
