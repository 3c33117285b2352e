#pragma once

// File access of the imports. Library folders are outside input: listings
// never follow a link (in or out of the chosen folder) and reads are capped.

#include "base/errors.h"
#include "features/songs/song.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qv::songs {

// Largest song file read whole (a ProPresenter or FreeShow file is far less).
inline constexpr qint64 kMaxSongFileBytes = 32 * 1024 * 1024;

bool pathExists(const QString& path);
bool isDirectory(const QString& path);

// The regular files in folder and all its subfolders for which keep holds, in
// listing order (a folder's files before its subfolders, names sorted).
// Links are neither entered nor listed. Throws PathNotFoundError when folder
// is missing; unreadable subfolders are passed over.
QStringList listFilesRecursive(const QString& folder,
                               const std::function<bool(const QString&)>& keep);

// "<size>:<modified ms>" of a file; empty when it cannot be looked at.
QString fileFingerprint(const QString& path);
// The files with their fingerprints, in the same order.
std::vector<LibraryFile> fingerprinted(const QStringList& files);

// A file above the size this program reads whole.
class FileTooLargeError : public FormatError {
public:
    using FormatError::FormatError;
};

// Throws PathNotFoundError, PathAccessError, or FileTooLargeError above maxBytes.
QByteArray readFileCapped(const QString& path, qint64 maxBytes = kMaxSongFileBytes);

// The part of a path after its last slash or backslash.
QString baseName(const QString& path);

// Why a song file could not be read, in the operator's words: "larger than
// 32 MB", "no permission to read it", else that it is not a readable file of
// the kind named ("FreeShow show").
QString skipReason(const std::exception& error, const QString& kind);

} // namespace qv::songs
