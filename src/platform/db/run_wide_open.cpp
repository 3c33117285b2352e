#include "platform/db/run_wide_open.h"

#include "platform/db/database.h"

namespace qv::db {

QCoro::Task<RunWideOpen::DatabasePtr> RunWideOpen::get(Opener opener) {
    if (!slot_) {
        slot_.emplace();
        Deferred<DatabasePtr> pending = *slot_;
        try {
            pending.resolve(co_await opener());
        } catch (...) {
            pending.reject(std::current_exception());
        }
    }
    Deferred<DatabasePtr> shared = *slot_;
    co_return co_await shared;
}

void RunWideOpen::reset() {
    slot_.reset();
}

} // namespace qv::db
