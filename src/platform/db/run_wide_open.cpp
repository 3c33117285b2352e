/*
 * Shares one opening of a database among its callers: the first fills the slot and awaits the
 * opener, and the others await the same deferred answer.
 */
#include "platform/db/run_wide_open.h"

#include "platform/db/database.h"

namespace qv::db {

QCoro::Task<RunWideOpen::DatabasePtr> RunWideOpen::get(QString path, Opener opener) {
    if (slot_ && (path != path_ || (opened_ && !opened_->isOpen())))
        reset();
    if (!slot_) {
        slot_.emplace();
        path_ = path;
        const std::uint64_t generation = ++generation_;
        Deferred<DatabasePtr> pending = *slot_;
        try {
            DatabasePtr database = co_await opener();
            // A reset during the await raises generation_, so an outdated opening does not become
            // the current opened_.
            if (generation == generation_)
                opened_ = database;
            pending.resolve(std::move(database));
        } catch (...) {
            pending.reject(std::current_exception());
        }
    }
    Deferred<DatabasePtr> shared = *slot_;
    co_return co_await shared;
}

void RunWideOpen::reset() {
    slot_.reset();
    opened_.reset();
    path_.clear();
    ++generation_;
}

} // namespace qv::db
