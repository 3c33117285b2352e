/*
 * Runs the import of one song source and reports its progress as a status. resolveDirectory finds
 * the folder, trying the known places before a search of the drives; runSync and runOverride then
 * both go through _run, which parses the folder in the background, stores the songs through _store
 * and refreshes the providers that depend on them. What a sync leaves unmatched is found by
 * comparing file fingerprints with those recorded in the library. Waits may outlast the notifier,
 * so code after them checks a QPointer to context_ or keeps to locals.
 */
#include "features/songs/import/song_import_notifier.h"
#include "base/text/thousands.h"

#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/songs/import/background_job.h"
#include "features/songs/import/import_files.h"
#include "features/songs/song_selection.h"
#include "features/songs/songs_repository.h"
#include "platform/db/database_exception.h"

#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <atomic>
#include <utility>

namespace qv::songs {

namespace {

std::shared_ptr<const SongImporter> sharedImporter(SongSource source) {
    return importerFor(source);
}

// Counting may open a database of the other program: off the UI thread.
QCoro::Task<int> countOffThread(SongSource source, QString folder) {
    // The job holds the importer and the folder itself and nothing of the notifier, so it can run
    // to its end after the notifier is gone.
    std::function<int()> job = [importer = sharedImporter(source), folder] {
        return importer->countFilesAtPath(folder);
    };
    const int count = co_await inBackground(std::move(job));
    co_return count;
}

// One entry for each source, written by _broadSearch when a search succeeds.
std::optional<QString> rememberedFolder(const Preferences& preferences, SongSource source) {
    return preferences.getString(kLastFoundPathKey + songSourceCode(source));
}

} // namespace

QString syncModeText(SyncMode mode) {
    return mode == SyncMode::add ? QStringLiteral("SyncMode.add")
                                 : QStringLiteral("SyncMode.override");
}

QString songImportPhaseText(SongImportPhase phase) {
    // Picked by the number of the phase, so the names have to stand in the order of the enum.
    static const char* const names[] = {"idle", "scanning", "importing", "success", "fail"};
    return QStringLiteral("SongImportPhase.") + QLatin1String(names[int(phase)]);
}

// With five skipped files this gives three lines and then "and 2 more".
QString skippedFilesText(const std::vector<SkippedFile>& skipped) {
    constexpr std::size_t kShown = 3;
    QStringList lines;
    for (std::size_t i = 0; i < skipped.size() && i < kShown; ++i)
        lines << baseName(skipped[i].path) + QStringLiteral(": ") + skipped[i].reason;
    if (skipped.size() > kShown)
        lines << QStringLiteral("and %1 more").arg(skipped.size() - kShown);
    return lines.join(u'\n');
}

// The scan's note wins over any count. In an add run, changed files come next, since "up to date"
// would be untrue while some differ: 2 inserted and 1 differing gives "+2 new · 1 file changed on
// disk · just now". An override that stored nothing ends at the last line.
QString importSuccessMessage(const ScanResult& scan, SyncMode mode, int inserted, int differing) {
    if (scan.note)
        return *scan.note;
    if (mode == SyncMode::add && differing > 0) {
        const QString changed = differing == 1
                                    ? QStringLiteral("1 file changed on disk")
                                    : QStringLiteral("%1 files changed on disk").arg(differing);
        return inserted > 0 ? QStringLiteral("+%1 new · %2 · just now").arg(inserted).arg(changed)
                            : changed + QStringLiteral(" · just now");
    }
    if (mode == SyncMode::add && !scan.songs.empty())
        return inserted > 0 ? QStringLiteral("+%1 new · just now").arg(inserted)
                            : QStringLiteral("Already up to date · just now");
    if (mode == SyncMode::override && inserted > 0)
        return QStringLiteral("%1 songs · just now").arg(inserted);
    return kNoSongsFound;
}

// Looks at the type first and at the wording as well, so an error that arrives as another type
// with the system's text still gets the fitting caption. The first test that holds decides.
QString friendlyImportError(const std::exception& error) {
    const QString text = QString::fromUtf8(error.what());
    if (dynamic_cast<const PathNotFoundError*>(&error) ||
        text.contains(QLatin1String("No such file or directory")))
        return QStringLiteral("Folder no longer exists — long-press to re-find");
    if (dynamic_cast<const PathAccessError*>(&error) ||
        text.contains(QLatin1String("Operation not permitted")) ||
        text.contains(QLatin1String("Permission denied")))
        return QStringLiteral("No permission to read the folder");
    // Our own library refusing the songs is no read failure of the other
    // program's files: say why it could not store them.
    if (const auto* stored = dynamic_cast<const db::DatabaseException*>(&error))
        return QStringLiteral("Sync failed — ") +
               db::storageFailureReason(*stored, QStringLiteral("the song library"));
    if (text.contains(QLatin1String("sqlite_error")) ||
        dynamic_cast<const SongDatabaseReadError*>(&error))
        return QStringLiteral("Database read failed — file may be corrupted or locked");
    return QStringLiteral("Sync failed — tap to retry");
}

QString notFoundMessage(SongSource, const SourceNotFoundReport& report) {
    // The row already names the program: the caption keeps to what happened.
    if (report.searchError)
        return QStringLiteral("Drive search failed — %1").arg(*report.searchError);
    return QStringLiteral("No library found · %1 files searched")
        .arg(formatThousands(report.filesSeen));
}

// Counts the files that are new, changed or gone. With A and B on disk and A (unchanged) and C
// recorded, B and C differ, which makes 2. A file whose fingerprint is empty counts even if the
// record is empty too, as two failed looks prove nothing equal.
int differingFiles(const std::vector<LibraryFile>& now, const QHash<QString, QString>& recorded) {
    int differing = 0;
    QSet<QString> seen;
    for (const LibraryFile& file : now) {
        seen.insert(file.path);
        const auto it = recorded.constFind(file.path);
        if (it == recorded.constEnd() || *it != file.fingerprint || file.fingerprint.isEmpty())
            ++differing;
    }
    for (auto it = recorded.constBegin(); it != recorded.constEnd(); ++it)
        if (!seen.contains(it.key()))
            ++differing;
    return differing;
}

// context_ serves as a sign of life: it is deleted with the notifier, which turns each QPointer to
// it null. It also receives the progress calls of the search.
SongImportNotifier::SongImportNotifier(SongSource source)
    : source_(source), context_(std::make_unique<QObject>()) {}

SongImportNotifier::~SongImportNotifier() = default;

SongImportStatus SongImportNotifier::build(state::Ref&) {
    return {};
}

void SongImportNotifier::_log(const QString& text) const {
    debugPrint(QStringLiteral("[songs] ") + songSourceText(source_) + u' ' + text);
}

// Tries the source's default folder, then the remembered one, then the drives, and takes the first
// that holds matching files. None comes back when nothing was found and also when the notifier
// went during a wait; only the first of these leaves a fail status.
QCoro::Task<std::optional<QString>> SongImportNotifier::resolveDirectory(bool forceFull) {
    importerFor(source_); // fails for manual songs
    notFound_ = {};
    // The notifier may go while a count runs off the thread: nothing of it is
    // touched after a wait unless it is still here.
    QPointer<QObject> alive = context_.get();
    if (forceFull) {
        _log(QStringLiteral("forceFull=true — skipping default + cache"));
        auto found = co_await _broadSearch({});
        co_return found;
    }
    const auto env = ref().read(songImportEnvironmentProvider);
    const auto preferences = ref().read(preferencesProvider);
    SourceNotFoundReport report;
    if (const auto folder = SongSourcePaths::defaultPathFor(source_, *env)) {
        // Reported even when the folder does not exist, while the remembered folder enters the
        // report only if it is still there.
        report.defaultFolder = folder;
        if (isDirectory(*folder)) {
            const int count = co_await countOffThread(source_, *folder);
            if (!alive)
                co_return std::nullopt;
            // An existing but empty folder is not enough: a program may be installed here and keep
            // its songs elsewhere.
            if (count > 0)
                co_return folder;
            _log(
                QStringLiteral("default path %1 exists but has no matching files — falling through")
                    .arg(*folder));
        }
    }
    // Looked at again each time, since the folder may have been moved or emptied after the search
    // that found it.
    if (const auto folder = rememberedFolder(*preferences, source_);
        folder && isDirectory(*folder)) {
        report.rememberedFolder = folder;
        const int count = co_await countOffThread(source_, *folder);
        if (!alive)
            co_return std::nullopt;
        if (count > 0) {
            _log(QStringLiteral("using cached path: ") + *folder);
            co_return folder;
        }
        _log(QStringLiteral("cached path %1 no longer has matching files — falling through")
                 .arg(*folder));
    }
    auto found = co_await _broadSearch(std::move(report));
    co_return found;
}

void SongImportNotifier::_notFound(SourceNotFoundReport report) {
    // Kept even when no status can be set, so the report does not depend on being mounted.
    notFound_ = std::move(report);
    // The outcome stays in the row's caption: a search that found nothing is
    // not the same as never having synced.
    if (mounted())
        setState({SongImportPhase::fail, {}, {}, notFoundMessage(source_, notFound_), now()});
}

QCoro::Task<std::optional<QString>> SongImportNotifier::_broadSearch(SourceNotFoundReport report) {
    const QString name = sourceDisplayName(source_);
    setState({SongImportPhase::scanning, {}, {}, QStringLiteral("Searching for %1…").arg(name)});
    const auto env = ref().read(songImportEnvironmentProvider);
    const auto preferences = ref().read(preferencesProvider);
    QPointer<QObject> context = context_.get();
    // Only roots that exist now go into the report.
    for (const QString& root : env->driveRoots())
        if (isDirectory(root))
            report.searchedRoots << root;
    // Shared, because the job on the other thread writes the count and the code below reads it
    // after the job has failed or found nothing.
    auto filesSeen = std::make_shared<std::atomic<int>>(0);
    // Progress reaches the status through the UI loop, only while mounted.
    auto onProgress = [this, context, name, filesSeen](const SearchProgress& p) {
        filesSeen->store(p.filesSeen);
        // Runs on the search's thread, so the status is not touched here: the call is queued to
        // the thread of context_, and Qt drops calls still pending when that object is deleted.
        QMetaObject::invokeMethod(
            context.data(),
            [this, name, p] {
                if (!mounted())
                    return;
                QString text = QStringLiteral("Searching %1… %2 files")
                                   .arg(name, formatThousands(p.filesSeen));
                if (p.matches > 0)
                    text += QStringLiteral(" · %1 matches").arg(p.matches);
                setState({SongImportPhase::scanning, {}, {}, text});
            },
            Qt::QueuedConnection);
    };
    std::function<std::vector<SourceSearchCandidate>()> job = [importer = sharedImporter(source_),
                                                               env, onProgress] {
        return SongSourceSearch::findCandidates(*importer, *env, onProgress);
    };
    std::vector<SourceSearchCandidate> candidates;
    try {
        candidates = co_await inBackground(std::move(job));
    } catch (const std::exception& e) {
        // Comes before the log line, as _log reads source_ and the notifier may already be gone.
        if (!context)
            co_return std::nullopt;
        _log(QStringLiteral("broad search failed: ") + QString::fromUtf8(e.what()));
        report.filesSeen = filesSeen->load();
        report.searchError = QString::fromUtf8(e.what());
        _notFound(std::move(report));
        co_return std::nullopt;
    }
    if (!context)
        co_return std::nullopt;
    if (candidates.empty()) {
        _log(QStringLiteral("broad search found nothing; falling through to picker"));
        report.filesSeen = filesSeen->load();
        _notFound(std::move(report));
        co_return std::nullopt;
    }
    // Takes the first candidate as the best one and so depends on the order in which
    // findCandidates returns them.
    const SourceSearchCandidate& best = candidates.front();
    _log(QStringLiteral("broad search found %1 candidate dirs; picking best: %2 (%3 files)")
             .arg(candidates.size())
             .arg(best.path)
             .arg(best.count));
    // From now on resolveDirectory can try this folder without a search, and the sync status looks
    // there first.
    preferences->setString(kLastFoundPathKey + songSourceCode(source_), best.path);
    co_return best.path;
}

// The folder comes by value: a coroutine keeps its own copy across waits, where a reference could
// outlast the caller's string.
QCoro::Task<> SongImportNotifier::runSync(QString folder) {
    co_await _run(std::move(folder), SyncMode::add);
}

QCoro::Task<> SongImportNotifier::runOverride(QString folder) {
    co_await _run(std::move(folder), SyncMode::override);
}

namespace {

// Whether a stored song holds what the file gives now (its row and the time
// it was imported aside).
bool sameSong(const SongWithSections& stored, const ParsedSong& parsed) {
    const Song& a = stored.song;
    const Song& b = parsed.song;
    return a.title == b.title && a.author == b.author && a.copyright == b.copyright &&
           a.ccliNumber == b.ccliNumber && stored.sections == parsed.sections;
}

// The files of an add run whose songs the library now holds as they are: a
// file none of whose songs was stored before (they are inserted now, or it
// gave none), or one whose stored songs equal what it gives. A file whose
// stored songs differ stays unrecorded (or keeps its earlier record), so the
// library is never said to match it: adding leaves stored songs as they were.
QCoro::Task<std::vector<LibraryFile>> filesMatchedByAdd(SongsRepository& repository,
                                                        SongSource source, const ScanResult& scan,
                                                        const QSet<QString>& stored,
                                                        const QHash<QString, QString>& recorded) {
    std::vector<LibraryFile> matched;
    // Loaded at most once, and only when a new or changed file already has songs in the library; a
    // run without such files spares the query.
    std::optional<QHash<QString, SongWithSections>> storedSongs;
    for (const LibraryFile& file : scan.files) {
        // value() gives a null string for an unrecorded path, which equals an empty fingerprint;
        // without the second test, a new file that could not be looked at would pass as unchanged.
        if (recorded.value(file.path) == file.fingerprint && !file.fingerprint.isEmpty())
            continue; // unchanged since it was recorded
        // One file may stand behind several stored songs, so all their paths are gathered before
        // the file is judged.
        QSet<QString> storedOfFile;
        for (const QString& path : stored)
            if (songFromFile(path, file.path))
                storedOfFile.insert(path);
        if (!storedOfFile.isEmpty()) {
            if (!storedSongs)
                storedSongs = co_await repository.songsOfSource(source);
            QSet<QString> parsedOfFile;
            bool same = true;
            for (const ParsedSong& parsed : scan.songs) {
                if (!parsed.song.sourcePath || !songFromFile(*parsed.song.sourcePath, file.path))
                    continue;
                parsedOfFile.insert(*parsed.song.sourcePath);
                // A song not stored yet is no difference, because this same run inserts it.
                const auto it = storedSongs->constFind(*parsed.song.sourcePath);
                if (it != storedSongs->constEnd() && !sameSong(*it, parsed))
                    same = false;
            }
            // A stored song the file no longer gives differs too.
            if (!same || !parsedOfFile.contains(storedOfFile))
                continue;
        }
        matched.push_back(file);
    }
    co_return matched;
}

} // namespace

// An add picks the songs whose source path is not stored yet; an override takes them all and
// replaces the source's songs. Either way the songs and the file records go to the repository in
// one importSongs call. scan is a reference into the frame of _run, which waits until this has
// ended.
QCoro::Task<SongImportNotifier::Stored> SongImportNotifier::_store(const ScanResult& scan,
                                                                   SyncMode mode) {
    // Only locals after the first wait: the notifier may be gone by then.
    const auto repository = ref().read(songsRepositoryProvider);
    const SongSource source = source_;
    std::vector<SongWithSections> songs;
    SyncedFilesUpdate files;
    QHash<QString, QString> recordedAfter;
    if (mode == SyncMode::add) {
        const QSet<QString> stored = co_await repository->sourcePathsForSource(source);
        // A song without a source path is left out of an add: nothing could tell whether it is
        // stored already, and each sync might add it again.
        for (const ParsedSong& parsed : scan.songs)
            if (parsed.song.sourcePath && !stored.contains(*parsed.song.sourcePath))
                songs.push_back({parsed.sections, parsed.song});
        recordedAfter = co_await repository->syncedFiles(source);
        files.files = co_await filesMatchedByAdd(*repository, source, scan, stored, recordedAfter);
    } else {
        // An override that found nothing keeps the library (and its record):
        // deleting it would lose every song for a folder picked by mistake.
        if (scan.songs.empty())
            co_return Stored{};
        for (const ParsedSong& parsed : scan.songs)
            songs.push_back({parsed.sections, parsed.song});
        // Records each scanned file, also those that gave no song or could not be read, so they do
        // not show up as new afterwards.
        files = {true, scan.files};
    }
    // Works out what the record will be once the import is done, so differing describes the
    // library after this run. After an override only files with an empty fingerprint can be left
    // over.
    for (const LibraryFile& file : files.files)
        recordedAfter.insert(file.path, file.fingerprint);
    Stored outcome;
    outcome.differing = differingFiles(scan.files, recordedAfter);
    // Both must be empty to stop here: files without new songs may still need their fingerprints
    // recorded.
    if (songs.empty() && files.files.empty())
        co_return outcome;
    // Naming a source makes the import replace its songs; an add names none.
    const std::optional<SongSource> replacing =
        mode == SyncMode::override ? std::optional(source) : std::nullopt;
    outcome.inserted = int(
        co_await repository->importSongs(std::move(songs), replacing, source, std::move(files)));
    co_return outcome;
}

QCoro::Task<> SongImportNotifier::_run(QString folder, SyncMode mode) {
    // A second request is dropped, not queued. The flag is set before the first wait, so no other
    // call can slip in between test and setting.
    if (running_) {
        _log(syncModeText(mode) + QStringLiteral(" refused: a run is under way"));
        co_return;
    }
    running_ = true;
    // The notifier may be disposed while its files are read or stored (what
    // was stored stays stored); after that nothing of it is touched.
    QPointer<QObject> alive = context_.get();
    // A copy, because the handler below logs before it checks whether the notifier is still there.
    const SongSource source = source_;
    _log(syncModeText(mode) + QStringLiteral(" starting at: ") + folder);
    setState({SongImportPhase::scanning});
    try {
        std::function<ScanResult()> parse = [importer = sharedImporter(source_), folder] {
            return importer->parseFromDirectory(folder);
        };
        const ScanResult scan = co_await inBackground(std::move(parse));
        if (!alive)
            co_return;
        // The files are read completely before anything is stored, so a folder that fails to parse
        // leaves the library as it was.
        const Stored stored = co_await _store(scan, mode);
        if (!alive)
            co_return;
        const int inserted = stored.inserted;
        _log(QStringLiteral("%1 done — scanned=%2 inserted=%3 note=%4")
                 .arg(syncModeText(mode))
                 .arg(scan.scanned)
                 .arg(inserted)
                 .arg(scan.note.value_or(QStringLiteral("null"))));
        const auto preferences = ref().read(preferencesProvider);
        // Files less songs, floored at zero because one file can give many songs: 10 files with 7
        // songs leave 3, while 5 files with 40 songs leave 0. Written before the invalidations
        // below, since the sync status reads it.
        preferences->setInt(kLastSkippedKey + songSourceCode(source_),
                            std::max<qint64>(0, qint64(scan.scanned) - qint64(scan.songs.size())));
        // These providers do not notice a write to the repository by themselves; without this, the
        // lists and counts would go on showing the library from before the run.
        ref().container().invalidate(songsCountProvider);
        ref().container().invalidate(sourceSyncStatusProvider(source_));
        ref().container().invalidate(browseSongsProvider);
        for (const SkippedFile& file : scan.skipped)
            _log(QStringLiteral("skipped %1: %2").arg(file.path, file.reason));
        setState({SongImportPhase::success, scan.scanned, inserted,
                  importSuccessMessage(scan, mode, inserted, stored.differing), now(), folder,
                  scan.skipped});
    } catch (const std::exception& e) {
        // Uses only locals, so the failure is logged even when the notifier is gone.
        debugPrint(QStringLiteral("Song %1 failed for %2 at %3: %4")
                       .arg(syncModeText(mode), songSourceText(source), folder,
                            QString::fromUtf8(e.what())));
        if (!alive)
            co_return;
        if (mounted())
            setState({SongImportPhase::fail, {}, {}, friendlyImportError(e), now(), folder});
    }
    // Reached after success and after failure alike. The early returns pass it by only when the
    // notifier, and the flag with it, no longer exists.
    running_ = false;
}

const state::Family<SongSource, state::NotifierProvider<SongImportNotifier>> songImportProvider =
    state::notifierFamily<SongImportNotifier, SongSource>("songImportProvider");

// Watches the repository object, not its contents, so the number is read again after an import
// only because _run invalidates it.
const state::FutureProvider<qint64>
    songsCountProvider("songsCountProvider", [](state::Ref& ref) -> QCoro::Task<qint64> {
        const auto repository = ref.watch(songsRepositoryProvider);
        const qint64 n = co_await repository->count();
        co_return n;
    });

const state::Family<SongSource, state::FutureProvider<SourceSyncStatus>> sourceSyncStatusProvider =
    state::futureFamily<SourceSyncStatus, SongSource>(
        "sourceSyncStatusProvider",
        [](state::Ref& ref, SongSource source) -> QCoro::Task<SourceSyncStatus> {
            const auto repository = ref.watch(songsRepositoryProvider);
            const auto env = ref.watch(songImportEnvironmentProvider);
            const auto preferences = ref.watch(preferencesProvider);
            SourceSyncStatus status;
            status.inLibrary = co_await repository->countForSource(source);
            std::optional<QString> folder = rememberedFolder(*preferences, source);
            // The remembered folder goes first here; the default one serves only when nothing is
            // remembered or that folder is gone.
            if (!folder || !isDirectory(*folder))
                folder = SongSourcePaths::defaultPathFor(source, *env);
            if (folder && isDirectory(*folder)) {
                try {
                    // Counts and fingerprints in one background job, as both walk the folder and
                    // may take long on a large library.
                    std::function<std::pair<int, std::vector<LibraryFile>>()> job =
                        [importer = sharedImporter(source), folder = *folder] {
                            return std::pair(importer->countFilesAtPath(folder),
                                             importer->libraryFiles(folder));
                        };
                    const auto [count, files] = co_await inBackground(std::move(job));
                    // Set before the record is read, so if that query fails the count on disk
                    // stays and only differing is left unset.
                    status.onDisk = count;
                    const QHash<QString, QString> recorded =
                        co_await repository->syncedFiles(source);
                    // Songs with no record of their files cannot be said to
                    // match them; an empty library matches nothing recorded.
                    if (!recorded.isEmpty() || status.inLibrary == 0)
                        status.differing = differingFiles(files, recorded);
                } catch (const std::exception&) {
                    // An unreadable folder leaves the count on disk unknown.
                }
            }
            // Zero when no run has left a number yet, and never below zero whatever the setting
            // holds.
            status.skipped = int(std::max<qint64>(
                0, preferences->getInt(kLastSkippedKey + songSourceCode(source)).value_or(0)));
            co_return status;
        });

const state::Provider<std::shared_ptr<const SongImportEnvironment>>
    songImportEnvironmentProvider("songImportEnvironmentProvider", [](state::Ref&) {
        return std::shared_ptr<const SongImportEnvironment>(
            std::make_shared<SystemSongImportEnvironment>());
    });

} // namespace qv::songs
