#pragma once

// Where the other programs keep their libraries: the default folder of each
// (under the platform's own documents and configuration folders, in its own
// path form) and the search of every drive for the folder that holds the most
// song files.

#include "features/songs/import/song_importer.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace qv::songs {

// The outside world the search looks at; tests point it at a scratch tree.
class SongImportEnvironment {
public:
    virtual ~SongImportEnvironment() = default;
    virtual std::optional<QString> variable(const QString& name) const = 0;
    // The user's documents folder; nothing without a home folder. By default
    // "Documents" under the home folder, or XDG_DOCUMENTS_DIR off Windows.
    virtual std::optional<QString> documentsFolder() const;
    // The roots the drive search may walk, in order (each tested for existence).
    virtual QStringList driveRoots() const = 0;
    // Milliseconds of a clock the background walk may read.
    virtual qint64 nowMs() const = 0;
};

// The process environment, the drives "C:\" to "Z:\" (elsewhere the home
// folder and mounted volumes) and the monotonic clock.
class SystemSongImportEnvironment final : public SongImportEnvironment {
public:
    std::optional<QString> variable(const QString& name) const override;
    // Off Windows the desktop's own documents folder (user-dirs.dirs).
    std::optional<QString> documentsFolder() const override;
    QStringList driveRoots() const override;
    qint64 nowMs() const override;
};

class SongSourcePaths {
public:
    // None without "HOME" or "USERPROFILE", and for manual songs. For
    // EasyWorship the first of its folders that exists, else the first.
    static std::optional<QString> defaultPathFor(SongSource source,
                                                 const SongImportEnvironment& env);
    static bool defaultPathExists(SongSource source, const SongImportEnvironment& env);
};

// Where a look for a library folder that found nothing looked, for the
// dialog that offers to pick the folder by hand.
struct SourceNotFoundReport {
    std::optional<QString> defaultFolder;    // looked in (not by a full search)
    std::optional<QString> rememberedFolder; // looked in (not by a full search)
    QStringList searchedRoots;               // the drives walked
    int filesSeen = 0;
    std::optional<QString> searchError; // the drive search itself failed

    bool operator==(const SourceNotFoundReport&) const = default;
};

struct SourceSearchCandidate {
    QString path;
    int count = 0; // verified song files directly in it
};

struct SearchProgress {
    int filesSeen = 0;
    int matches = 0;
};

class SongSourceSearch {
public:
    static constexpr qint64 kReportIntervalMs = 200;

    // Folder names never entered (names starting with "." neither).
    static bool isSkippedName(const QString& name);

    // Walks every existing root depth first without following links, counting
    // per folder the files the importer accepts (by name, then verifyMatch).
    // Progress comes at once, then at most every 200 ms, and once at the end.
    // Runs on the caller's thread: call it off the UI thread.
    static std::vector<SourceSearchCandidate>
    findCandidates(const SongImporter& importer, const SongImportEnvironment& env,
                   const std::function<void(const SearchProgress&)>& progress);
};

} // namespace qv::songs
