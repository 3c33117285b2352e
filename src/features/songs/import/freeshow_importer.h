#pragma once

#include "features/songs/import/song_importer.h"

namespace qv::songs {

// Shows kept one per ".show" file as JSON: [id, show]. A song is the text
// items of the slides of its active layout, in layout order.
class FreeShowImporter final : public SongImporter {
public:
    // Throws FormatError for a file that is not JSON or holds a value of the
    // wrong kind where a text is read; none when it is not a song.
    static std::optional<ParsedSong> parseShow(const QString& path);

    bool matchesName(const QString& path) const override;
    // The file starts with "[".
    bool verifyMatch(const QString& file) const override;
    ScanResult parseFromDirectory(const QString& folder) const override;
    int countFilesAtPath(const QString& folder) const override;
    std::vector<LibraryFile> libraryFiles(const QString& folder) const override;
};

} // namespace qv::songs
