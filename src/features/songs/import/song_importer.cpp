/*
 * Ties a song source to the importer that reads it and to the name shown for it, and tells whether
 * a stored song came from a given library file.
 */
#include "features/songs/import/song_importer.h"

#include "features/songs/import/easyworship_importer.h"
#include "features/songs/import/freeshow_importer.h"
#include "features/songs/import/propresenter_importer.h"

namespace qv::songs {

std::unique_ptr<SongImporter> importerFor(SongSource source) {
    switch (source) {
    case SongSource::propresenter:
        return std::make_unique<ProPresenterImporter>();
    case SongSource::easyworship:
        return std::make_unique<EasyWorshipImporter>();
    case SongSource::freeshow:
        return std::make_unique<FreeShowImporter>();
    // Breaks out to the throw below, so a caller gets either a working importer or an exception,
    // not a null pointer.
    case SongSource::manual:
        break;
    }
    throw ArgumentError(QStringLiteral("No directory importer for manual source"));
}

bool songFromFile(const QString& sourcePath, const QString& file) {
    // The '#' has to follow the file's path directly: "a.db#7" belongs to "a.db", but "a.db2#7"
    // does not. The size test keeps at() inside the string.
    return sourcePath == file || (sourcePath.size() > file.size() && sourcePath.startsWith(file) &&
                                  sourcePath.at(file.size()) == u'#');
}

QString sourceDisplayName(SongSource source) {
    switch (source) {
    case SongSource::propresenter:
        return QStringLiteral("ProPresenter");
    case SongSource::easyworship:
        return QStringLiteral("EasyWorship");
    case SongSource::freeshow:
        return QStringLiteral("FreeShow");
    case SongSource::manual:
        break;
    }
    return QStringLiteral("Manual");
}

} // namespace qv::songs
