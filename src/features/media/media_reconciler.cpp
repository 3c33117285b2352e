#include "features/media/media_reconciler.h"

#include "base/log/debug_print.h"
#include "features/media/reconcile_run.h"

#include <algorithm>

namespace qv::media {

MediaReconciler::MediaReconciler(std::shared_ptr<MediaRepository> repository,
                                 std::shared_ptr<ImportPartJournal> journal)
    : repository_(std::move(repository)), journal_(std::move(journal)) {}

QCoro::Task<ReconcileResult> MediaReconciler::reconcile(QString folder) {
    ReconcileRun run{std::filesystem::path(folder.toStdString())};
    run.listFolder();
    auto rows = co_await repository_->getAll();
    rows = run.applyPendingRenames(std::move(rows));
    run.finishInterruptedImports(rows);
    // What an import left unfinished and the step above did not take is a
    // copy nobody will finish (400 MB for a long video): it goes.
    for (const QString& part : journal_->sweep())
        debugPrint(QStringLiteral("MediaReconciler: removed an unfinished import copy ") + part);
    run.matchByPath(rows);
    run.matchByFingerprint();
    run.addNewFiles();
    co_await repository_->applyReconciliation(run.writes);
    ReconcileResult result{std::move(run.present), std::move(run.missing)};
    std::sort(result.items.begin(), result.items.end(), [](const auto& a, const auto& b) {
        return a.displayName.toLower() < b.displayName.toLower();
    });
    co_return result;
}

} // namespace qv::media
