#pragma once

#include "base/async/deferred.h"
#include "features/media/media_folder.h"
#include "features/media/media_importer.h"
#include "features/media/media_reconciler.h"
#include "platform/state/providers.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv::media {

struct MediaLibraryState {
    std::optional<QString> folderPath; // nothing when the folder is not ready
    std::vector<MediaItem> items;      // present items, sorted by lower-cased name
    bool operator==(const MediaLibraryState&) const = default;
};

// Makes one poster: (absolute video path, item id) -> poster path or nothing.
using PosterGenerator =
    std::function<QCoro::Task<std::optional<QString>>(QString videoPath, QString id)>;

// The local media library for the screens: the folder's path and its items.
class MediaLibrary : public state::AsyncNotifier<MediaLibraryState> {
public:
    ~MediaLibrary() override;
    QCoro::Task<MediaLibraryState> build(state::Ref& ref) override;

    QCoro::Task<> refresh();
    // Imports one file after another; one result per file, in input order.
    QCoro::Task<std::vector<ImportResult>>
    importFiles(QStringList files, std::optional<QString> collectionId = std::nullopt);
    // Makes the missing posters of the videos; one pass at a time, never throws.
    QCoro::Task<> ensurePosters();
    QCoro::Task<> rename(QString id, QString name);
    // The file and the row go; a video that is live, in preview or the live
    // background is taken off the screens first.
    QCoro::Task<> deleteMedia(QString id);
    // The videos recorded under the album go, files and rows (taken off the
    // screens first); gives how many could not be deleted (their rows stay).
    QCoro::Task<qint64> deleteAlbumVideos(QString albumId);

private:
    void takeOffScreens(const QString& path);
    QCoro::Task<MediaLibraryState> load();
    QCoro::Task<> waitForFirstLoad();
    // Reconcile runs one at a time; requests made during a run share one rerun,
    // so two runs never both add a row for the same new file.
    QCoro::Task<ReconcileResult> reconcileSerially(QString folder);

    struct Rerun;
    // The end of the latest importFiles call's imports: the next call waits
    // for it, since the importer picks a free file name before it copies.
    Deferred<void> importsDone_ = [] {
        Deferred<void> done;
        done.resolve();
        return done;
    }();
    bool reconciling_ = false;
    std::shared_ptr<Rerun> rerun_;
    bool postersRunning_ = false;
    // Work still under way when the library goes (the program closing while a
    // reconcile or a poster pass waits for the database) ends without it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const state::Provider<std::shared_ptr<MediaFolder>> mediaFolderProvider;
extern const state::Provider<std::shared_ptr<MediaRepository>> mediaRepositoryProvider;
extern const state::Provider<std::shared_ptr<MediaReconciler>> mediaReconcilerProvider;
extern const state::Provider<std::shared_ptr<MediaImporter>> mediaImporterProvider;
extern const state::Provider<PosterGenerator> posterGeneratorProvider;
extern const state::AsyncNotifierProvider<MediaLibrary> mediaLibraryProvider;

} // namespace qv::media
