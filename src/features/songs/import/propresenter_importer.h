#pragma once

#include "features/songs/import/song_importer.h"

#include <QByteArray>

namespace qv::songs {

// Presentations kept one per ".pro"/".pro7" file in the protocol-buffers wire
// format, slide texts as RTF. Read without a schema: a few top-level fields
// tell a song from other presentations, every RTF text becomes a section.
class ProPresenterImporter final : public SongImporter {
public:
    // Ends with ".pro" or ".pro7", in that case.
    static bool hasExt(const QString& path);
    // Fields 15, 14 and 12 of the top level (group names such as "Chorus").
    static bool isSongFile(const QByteArray& bytes);
    // None when the file is not a song or holds no lyric text.
    static std::optional<ParsedSong> parsePro(const QString& path);

    bool matchesName(const QString& path) const override { return hasExt(path); }
    // At least 40% of the first 16 bytes are not printable.
    bool verifyMatch(const QString& file) const override;
    ScanResult parseFromDirectory(const QString& folder) const override;
    int countFilesAtPath(const QString& folder) const override;
    std::vector<LibraryFile> libraryFiles(const QString& folder) const override;
};

} // namespace qv::songs
