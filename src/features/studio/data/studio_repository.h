#pragma once

#include "base/json/json.h"
#include "features/studio/data/studio_panel.h"
#include "features/studio/data/studio_records.h"
#include "platform/state/providers.h"

#include <QList>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv {
class ApiClient;
}

namespace qv::studio {

// The studio's two service endpoints. Every failure (ApiException, time-out,
// network, FormatError of a record) goes to the caller unchanged.
class StudioRepository {
public:
    static constexpr const char* kTranscriptsPath = "/api/v1/studio/transcripts";
    static constexpr const char* kGenerationsPath = "/api/v1/studio/generations";
    // Generating takes the service a while.
    static constexpr std::chrono::milliseconds kGenerateTimeout{60'000};

    explicit StudioRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

    // The saved transcripts in the service's order.
    QCoro::Task<QList<StudioTranscript>> listTranscripts();
    // Ids go to the service in the order given; an empty params map is not sent.
    QCoro::Task<StudioGeneration> generate(StudioPanel panel, std::optional<Json> params,
                                           QStringList sessionIds);

    static Json generationBody(StudioPanel panel, const std::optional<Json>& params,
                               const QStringList& sessionIds);

private:
    std::shared_ptr<ApiClient> api_;
};

extern const state::Provider<std::shared_ptr<StudioRepository>> studioRepositoryProvider;

} // namespace qv::studio
