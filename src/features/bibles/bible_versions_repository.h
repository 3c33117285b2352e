#pragma once

#include "features/bibles/bible_version.h"

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv {
class ApiClient;
} // namespace qv

namespace qv::bibles {

// The Bible versions the service offers.
class BibleVersionsRepository {
public:
    explicit BibleVersionsRepository(std::shared_ptr<ApiClient> api);

    // In the order received; elements that are not objects are dropped. A
    // failure is reported as "bibles-001" and rethrown.
    QCoro::Task<std::vector<BibleVersion>> fetchCloudVersions();

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace qv::bibles
