#pragma once

#include "base/async/deferred.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace qv::db {

class Database;

// The one opening of a database file for the whole run: the first caller opens
// it, every later caller (also one arriving while it opens) shares that answer,
// a failure included, until `reset`.
class RunWideOpen {
public:
    using DatabasePtr = std::shared_ptr<Database>;
    using Opener = std::function<QCoro::Task<DatabasePtr>()>;

    QCoro::Task<DatabasePtr> get(Opener opener);
    // Forgets the opening, so the next `get` opens afresh (tests).
    void reset();

private:
    std::optional<Deferred<DatabasePtr>> slot_;
};

} // namespace qv::db
