#include "base/async/work_pool.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>

namespace qv {

QThreadPool& workPool() {
    // Ends at exit after its running jobs, as Qt's global pool does.
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setObjectName(QStringLiteral("qv-work"));
        pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return true;
    }();
    (void)configured;
    return pool;
}

} // namespace qv
