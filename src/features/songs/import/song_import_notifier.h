#pragma once

// One import notifier per source: finds the library folder (default,
// remembered, or by searching the drives), reads it off the UI thread and
// stores its songs, keeping a one-line status for the songs panel.

#include "features/songs/import/song_importer.h"
#include "features/songs/import/song_source_search.h"
#include "platform/state/providers.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

namespace qv::songs {

enum class SyncMode { add, override };
enum class SongImportPhase { idle, scanning, importing, success, fail };

// "SyncMode.add", "SongImportPhase.success" (log lines).
QString syncModeText(SyncMode mode);
QString songImportPhaseText(SongImportPhase phase);

struct SongImportStatus {
    SongImportPhase phase = SongImportPhase::idle;
    std::optional<int> scanned;  // of the finished run only
    std::optional<int> inserted; // of the finished run only
    std::optional<QString> message;
    std::optional<QDateTime> at; // when the run ended
    std::optional<QString> path; // the folder of the run
    // Files of the finished run that could not be read, with the reason.
    std::vector<SkippedFile> skipped{};

    bool operator==(const SongImportStatus&) const = default;
};

struct SourceSyncStatus {
    qint64 inLibrary = 0;
    std::optional<int> onDisk; // song files at the source's folder
    int skipped = 0;           // files of the last successful run that gave no song
    // Library files added, changed or gone since the songs were synced from
    // them; none when that cannot be told (no folder, or no sync recorded
    // the files the songs came from).
    std::optional<int> differing{};

    bool operator==(const SourceSyncStatus&) const = default;
};

// Library files that differ from the record of the last sync: changed, new,
// or gone. `recorded` is path to fingerprint.
int differingFiles(const std::vector<LibraryFile>& now, const QHash<QString, QString>& recorded);

// Preference keys, with the source's code appended.
inline const QString kLastSkippedKey = QStringLiteral("quorvantis_songs_last_skipped_");
inline const QString kLastFoundPathKey = QStringLiteral("quorvantis_songs_last_found_path_");

// The notice of a run's skipped files: one line per file (its name, ": "
// and the reason), at most three, then "and N more".
QString skippedFilesText(const std::vector<SkippedFile>& skipped);
// The status text of a finished run; `differing` counts the library files
// whose songs the run left as they were although the files changed (adding
// never replaces a stored song).
QString importSuccessMessage(const ScanResult& scan, SyncMode mode, int inserted,
                             int differing = 0);
// The status text of a failed run, from the kind and text of the error; a
// failure to store says why (the disk is full, the library is locked, ...).
QString friendlyImportError(const std::exception& error);
// "No library found · 12,345 files searched" and the like (the row names
// the program).
QString notFoundMessage(SongSource source, const SourceNotFoundReport& report);

class SongImportNotifier : public state::Notifier<SongImportStatus> {
public:
    explicit SongImportNotifier(SongSource source);
    ~SongImportNotifier() override;

    SongImportStatus build(state::Ref& ref) override;

    // The folder to import from: the default one, the remembered one, or the
    // best found by searching the drives (forceFull goes straight there).
    // None when nothing was found: the caller offers the folder dialog.
    QCoro::Task<std::optional<QString>> resolveDirectory(bool forceFull);
    // Adds the songs not stored yet.
    QCoro::Task<> runSync(QString folder);
    // Replaces the source's songs, keeping them when the folder has none.
    QCoro::Task<> runOverride(QString folder);

    // A run of this source is under way; another one is refused meanwhile.
    bool isRunning() const { return running_; }
    // Where the last resolveDirectory that found nothing looked.
    const SourceNotFoundReport& lastNotFound() const { return notFound_; }

private:
    struct Stored {
        int inserted = 0;
        int differing = 0; // library files the library still differs from
    };
    QCoro::Task<> _run(QString folder, SyncMode mode);
    QCoro::Task<Stored> _store(const ScanResult& scan, SyncMode mode);
    QCoro::Task<std::optional<QString>> _broadSearch(SourceNotFoundReport report);
    void _notFound(SourceNotFoundReport report);
    void _log(const QString& text) const;

    SongSource source_;
    bool running_ = false;
    SourceNotFoundReport notFound_;
    // Progress posted from the search thread is dropped once this goes.
    std::unique_ptr<QObject> context_;
};

extern const state::Family<SongSource, state::NotifierProvider<SongImportNotifier>>
    songImportProvider;
extern const state::FutureProvider<qint64> songsCountProvider;
extern const state::Family<SongSource, state::FutureProvider<SourceSyncStatus>>
    sourceSyncStatusProvider;
// Environment variables, drive roots and the walk's clock (tests: a scratch tree).
extern const state::Provider<std::shared_ptr<const SongImportEnvironment>>
    songImportEnvironmentProvider;

} // namespace qv::songs
