/*
 * Fetches the service's version list and turns its JSON objects into BibleVersion values,
 * reporting a failure before passing it on to the caller.
 */
#include "features/bibles/bible_versions_repository.h"

#include "base/async/spawn.h"
#include "base/log/debug_print.h"
#include "core/services/api/api_client.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"

namespace qv::bibles {

BibleVersionsRepository::BibleVersionsRepository(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<std::vector<BibleVersion>> BibleVersionsRepository::fetchCloudVersions() {
    // Holds the exception beyond the handler, because it is needed twice: for the report and for
    // the rethrow.
    std::exception_ptr failure;
    try {
        debugPrint(QStringLiteral("[bibles] GET /api/v1/bible-versions \u2026"));
        const Json list = co_await api_->getList(QStringLiteral("/api/v1/bible-versions"));
        debugPrint(QStringLiteral("[bibles] cloud returned %1 versions").arg(list.size()));
        std::vector<BibleVersion> versions;
        // A non-object is skipped, but an object with a member of the wrong type throws and fails
        // the whole list.
        for (const Json& element : list)
            if (element.is_object())
                versions.push_back(BibleVersion::fromCloudJson(element));
        co_return versions;
    } catch (...) {
        failure = std::current_exception();
    }
    // Spawned rather than awaited, so the caller does not wait for the report to finish.
    spawn(AppErrorHandler::report(QString::fromLatin1(report_codes::kBiblesFetchVersions), failure,
                                  QStringLiteral("GET /api/v1/bible-versions cloud sync")));
    std::rethrow_exception(failure);
}

} // namespace qv::bibles
