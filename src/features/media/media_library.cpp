/*
 * Keeps the published list of media items in step with the media folder and carries out changes to
 * it. A load makes sure of the folder, reconciles it with the repository and yields the items;
 * imports, renames, deletions and new posters change files or rows first and then refresh.
 * Reconciles do not overlap, imports queue behind one another and one poster pass runs at a time.
 * The library can be destroyed while a coroutine is suspended, so the shared alive_ flag is copied
 * before a wait and consulted before members are used again.
 */
#include "features/media/media_library.h"

#include "base/async/deferred.h"
#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/log/debug_print.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/media/media_poster.h"
#include "features/media/reconcile_run.h"
#include "features/media/video_in_use.h"
#include "features/verses/verses_controller.h"

#include <QFile>

#include <QDir>
#include <QFileInfo>

namespace qv::media {

using state::Provider;
using state::Ref;
using LibraryValue = state::AsyncValue<MediaLibraryState>;

// A changed folder preference needs no new object, because MediaFolder looks it up on each call.
const Provider<std::shared_ptr<MediaFolder>>
    mediaFolderProvider("mediaFolderProvider", [](Ref& ref) {
        return std::make_shared<MediaFolder>(ref.read(preferencesProvider));
    });

const Provider<std::shared_ptr<MediaRepository>>
    mediaRepositoryProvider("mediaRepositoryProvider",
                            [](Ref&) { return std::make_shared<MediaRepository>(); });

const Provider<std::shared_ptr<MediaReconciler>>
    mediaReconcilerProvider("mediaReconcilerProvider", [](Ref& ref) {
        return std::make_shared<MediaReconciler>(ref.watch(mediaRepositoryProvider));
    });

// Copier and journal keep their defaults, so files are copied with fs::copy_file and the importer
// has a journal of its own.
const Provider<std::shared_ptr<MediaImporter>>
    mediaImporterProvider("mediaImporterProvider", [](Ref& ref) {
        return std::make_shared<MediaImporter>(ref.watch(mediaRepositoryProvider),
                                               &DiskSpace::freeBytes);
    });

const Provider<PosterGenerator> posterGeneratorProvider("posterGeneratorProvider", [](Ref&) {
    return PosterGenerator(&MediaPoster::generate);
});

const state::AsyncNotifierProvider<MediaLibrary> mediaLibraryProvider("mediaLibraryProvider");

// The one reconcile waiting behind the running one. Callers that arrive meanwhile share it and the
// last folder wins: while A runs, requests for B and then C become a single run on C that answers
// both.
struct MediaLibrary::Rerun {
    QString folder;
    Deferred<ReconcileResult> done;
};

// Suspended coroutines hold their own copy of the shared flag, so they can still read it after
// this object is gone.
MediaLibrary::~MediaLibrary() {
    *alive_ = false;
    // A reconcile that waits for its turn ends now: the run it waits on sees
    // the library gone and would leave it suspended for good.
    if (const auto waiting = std::exchange(rerun_, nullptr))
        waiting->done.reject(
            std::make_exception_ptr(StateError("the media library went before its reconcile")));
}

QCoro::Task<MediaLibraryState> MediaLibrary::build(Ref&) {
    co_return co_await load();
}

// The first caller becomes the runner: it does its own reconcile, then the waiting ones, and only
// then returns. Later callers just wait for the shared outcome.
QCoro::Task<ReconcileResult> MediaLibrary::reconcileSerially(QString folder) {
    if (reconciling_) {
        if (!rerun_)
            rerun_ = std::make_shared<Rerun>();
        rerun_->folder = folder;
        // Copied to the coroutine before the wait, since the runner takes rerun_ away and the
        // library may be gone on waking. Copies share one outcome.
        const Deferred<ReconcileResult> done = rerun_->done;
        co_return co_await done;
    }
    reconciling_ = true;
    const auto alive = alive_;
    auto reconciler = ref().read(mediaReconcilerProvider);
    std::exception_ptr error;
    std::optional<ReconcileResult> own;
    try {
        own = co_await reconciler->reconcile(folder);
    } catch (...) {
        // Held back so that a failure of this run does not strand the callers waiting for the next
        // one; it is rethrown once they are served.
        error = std::current_exception();
    }
    if (!*alive)
        co_return ReconcileResult{};
    // The request is taken out before it runs, so calls made during that run start a new request,
    // which the next turn of the loop picks up.
    while (rerun_) {
        const auto next = std::move(rerun_);
        rerun_.reset();
        try {
            next->done.resolve(co_await reconciler->reconcile(next->folder));
        } catch (...) {
            next->done.reject(std::current_exception());
        }
        if (!*alive)
            co_return ReconcileResult{};
    }
    // Nothing is awaited between the loop's last check and this line, so no request can slip in
    // and be left without a runner.
    reconciling_ = false;
    if (error)
        std::rethrow_exception(error);
    co_return std::move(*own);
}

QCoro::Task<MediaLibraryState> MediaLibrary::load() {
    const auto alive = alive_;
    const auto folder = co_await ref().read(mediaFolderProvider)->ensure();
    // A folder that is not ready gives an empty library, not an error, and no reconcile runs.
    if (!*alive || folder.status != MediaFolderStatus::ready)
        co_return MediaLibraryState{};
    const ReconcileResult result = co_await reconcileSerially(*folder.dir);
    co_return MediaLibraryState{folder.dir, result.items};
}

// Reloads while the earlier items stay available in the loading and failure states. A failed load
// ends up in the state and is not thrown, so callers such as rename do not fail because of it.
QCoro::Task<> MediaLibrary::refresh() {
    const auto* previous = state().valueOrNull();
    std::optional<MediaLibraryState> kept;
    // Copied because setState replaces the value the pointer looks into.
    if (previous)
        kept = *previous;
    setState(LibraryValue::loading(kept));
    const auto alive = alive_;
    try {
        auto next = co_await load();
        if (*alive)
            setState(LibraryValue::data(std::move(next)));
    } catch (...) {
        if (*alive)
            setState(LibraryValue::failure(std::current_exception(), kept));
    }
}

QCoro::Task<std::vector<ImportResult>>
MediaLibrary::importFiles(QStringList files, std::optional<QString> collectionId) {
    // Calls take turns: a second drop while the first is copying would pick the
    // same free name, and both rows would point at one file (one row hidden, one
    // copy written over).
    const Deferred<void> earlier = importsDone_;
    Deferred<void> mine;
    // Each call leaves its own Deferred for the next before it first waits, so three quick calls
    // form a chain: the second waits for the first, the third for the second.
    importsDone_ = mine;
    const auto alive = alive_;
    co_await earlier;
    std::vector<ImportResult> results;
    bool ready = false;
    try {
        if (*alive) {
            const auto folder = co_await ref().read(mediaFolderProvider)->ensure();
            ready = *alive && folder.status == MediaFolderStatus::ready;
            if (ready) {
                auto importer = ref().read(mediaImporterProvider);
                // Files go one after another, since the importer takes one caller at a time. A
                // refused file only adds its status to the results, in the order of the files; an
                // exception ends the batch.
                for (const QString& file : files)
                    results.push_back(co_await importer->import(file, *folder.dir, collectionId));
            }
        }
    } catch (...) {
        // Must be resolved on failure too, or every later import would wait for good.
        mine.resolve();
        throw;
    }
    // Released before the refresh, so the next batch need not wait for the reconcile.
    mine.resolve();
    if (!ready || !*alive)
        co_return results;
    co_await refresh();
    // Runs in the background, so the results are not held up by poster generation.
    spawn(ensurePosters());
    co_return results;
}

// Gives a poster to each video that lacks one, working from the rows. A call during a running pass
// returns at once.
QCoro::Task<> MediaLibrary::ensurePosters() {
    if (postersRunning_)
        co_return;
    postersRunning_ = true;
    const auto alive = alive_;
    try {
        // The rows are read after the first reconcile, so files that came
        // while the program was closed have rows (and get posters) now.
        co_await waitForFirstLoad();
        if (!*alive)
            co_return;
        const auto folder = co_await ref().read(mediaFolderProvider)->ensure();
        bool changed = false;
        if (*alive && folder.status == MediaFolderStatus::ready) {
            auto repository = ref().read(mediaRepositoryProvider);
            const PosterGenerator generate = ref().read(posterGeneratorProvider);
            const auto videos = co_await repository->getAll(MediaType::video);
            for (const auto& item : videos) {
                if (!*alive)
                    co_return;
                // A row may name a poster file that has since vanished; that one is generated
                // again.
                if (item.posterPath && QFileInfo::exists(*item.posterPath))
                    continue;
                const QString video = QDir(*folder.dir).filePath(item.relPath);
                if (!QFileInfo::exists(video))
                    continue;
                const auto poster = co_await generate(video, item.id);
                // No poster is recorded, so a later pass tries this video again.
                if (!poster)
                    continue;
                co_await repository->updatePoster(item.id, *poster);
                changed = true;
            }
        }
        if (!*alive)
            co_return;
        // One refresh for the whole pass instead of one per poster.
        if (changed)
            co_await refresh();
    } catch (const std::exception& error) {
        debugPrint(QStringLiteral("ensurePosters failed: ") + QString::fromUtf8(error.what()));
    }
    // Also reached after a caught error, so a failed pass does not block the next one.
    if (*alive)
        postersRunning_ = false;
}

QCoro::Task<> MediaLibrary::waitForFirstLoad() {
    try {
        co_await future();
    } catch (...) {
        // A failed load leaves the rows as they were; the pass still serves them.
    }
}

QCoro::Task<> MediaLibrary::rename(QString id, QString name) {
    const auto alive = alive_;
    co_await ref().read(mediaRepositoryProvider)->updateDisplayName(id, name);
    if (*alive)
        co_await refresh();
}

// One file can be live, in preview and in the background at once, so each use is cleared on its
// own. The background falls back to the solid mode.
void MediaLibrary::takeOffScreens(const QString& path) {
    const auto& settings = ref().read(display_settings::displaySettingsNotifierProvider);
    const VideoUse use = videoUseOf(path, ref().read(verses::versesControllerProvider), settings);
    auto& verses = ref().notifier(verses::versesControllerProvider);
    if (use.live)
        verses.clearLiveVideo();
    if (use.preview)
        verses.clearPreviewVideo();
    if (use.background)
        ref()
            .notifier(display_settings::displaySettingsNotifierProvider)
            .update(settings.copyWith({.bgMode = display_settings::BackgroundMode::solid}));
}

// The file is removed only when the folder is ready and isInsideRelPath accepts the stored path.
// The row goes in any case, even if the folder could not be reached.
QCoro::Task<> MediaLibrary::deleteMedia(QString id) {
    const auto alive = alive_;
    auto repository = ref().read(mediaRepositoryProvider);
    const auto item = co_await repository->getById(id);
    if (!*alive)
        co_return;
    if (item) {
        const auto folder = co_await ref().read(mediaFolderProvider)->ensure();
        if (!*alive)
            co_return;
        if (folder.status == MediaFolderStatus::ready && isInsideRelPath(item->relPath)) {
            const QString path = QDir(*folder.dir).filePath(item->relPath);
            // A deleted file must not stay on the screens, where the players
            // hold it open and the next start would fail to play it.
            takeOffScreens(path);
            QFile::remove(path);
        }
    }
    co_await repository->remove(id);
    if (*alive)
        co_await refresh();
}

// Returns how many of the album's videos had to stay. With three videos and one file that cannot
// be removed, two rows go and the result is 1.
QCoro::Task<qint64> MediaLibrary::deleteAlbumVideos(QString albumId) {
    const auto alive = alive_;
    auto repository = ref().read(mediaRepositoryProvider);
    const auto videos = co_await repository->getAll(MediaType::video);
    if (!*alive)
        co_return 0;
    const auto folder = co_await ref().read(mediaFolderProvider)->ensure();
    qint64 kept = 0;
    bool changed = false;
    for (const MediaItem& item : videos) {
        if (!*alive)
            co_return kept;
        if (item.collectionId != albumId)
            continue;
        // Without the folder the file cannot be reached, so the row stays and is counted.
        if (folder.status != MediaFolderStatus::ready) {
            ++kept;
            continue;
        }
        if (isInsideRelPath(item.relPath)) {
            const QString path = QDir(*folder.dir).filePath(item.relPath);
            takeOffScreens(path);
            // A file that stays keeps its row: without one the next reconcile
            // would take it in as a video of no album, shown in every album.
            if (QFileInfo::exists(path) && !QFile::remove(path)) {
                // Only a file that is there and will not go counts; for one already missing the
                // row is simply removed.
                ++kept;
                continue;
            }
        }
        co_await repository->remove(item.id);
        changed = true;
    }
    // A single refresh covers all the removed rows, and none runs when nothing was removed.
    if (changed && *alive)
        co_await refresh();
    co_return kept;
}

} // namespace qv::media
