#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

namespace qv::bibles {

// ZIP archives that may carry Bible files.

// An archive larger than this is never read.
inline constexpr qint64 kMaxBibleArchiveBytes = 67'108'864; // 64 MiB
// Inflated size limits, so that a small archive cannot expand into the disk.
inline constexpr qint64 kMaxBibleArchiveEntryBytes = 67'108'864;
inline constexpr qint64 kMaxBibleArchiveExtractBytes = 4 * kMaxBibleArchiveEntryBytes;

// True when the archive lists a file entry ending in ".ewb" (any case). Verdicts
// are kept for the run per path, size and modification time; archives under
// cloud or system folders are never opened. Never throws.
bool zipListsEwb(const QString& path);

// Writes the archive's Bible entries (".ewb", ".db", or anything starting with
// the SQLite header; only ".ewb" with onlyEwb) into outDir as "<i>_<name>" and
// returns the written files in archive order. Appends one line about the archive
// to diag. Entry names never leave outDir. Never throws: a failure stops at the
// failing entry and keeps what was written. A Bible that could not be written
// out (the disk full) is no damaged archive: writeFailure, when given, then
// says why, for the operator.
std::vector<QString> extractBiblesFromZip(const QString& path, const QString& outDir,
                                          QStringList& diag, bool onlyEwb,
                                          QString* writeFailure = nullptr);

// True when a lower-cased path lies under a cloud-synced or system folder.
bool isCloudOrSystemPath(const QString& lowerPath);

// True when content starts with the 16-byte SQLite database header.
bool looksLikeSqlite(QByteArrayView content);

// The part of a path after its last backslash or slash.
QString basenameOf(const QString& path);

// Forgets every remembered archive verdict (tests).
void clearZipPeekVerdicts();

} // namespace qv::bibles
