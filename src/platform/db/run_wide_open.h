#pragma once

#include "base/async/deferred.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace qv::db {

class Database;

// The one opening of a database file for the whole run: the first caller opens
// it, every later caller (also one arriving while it opens) shares that answer,
// a failure included, until `reset`. A caller that wants another file (another
// profile in the same process) or finds the database closed gets a new opening.
class RunWideOpen {
public:
    using DatabasePtr = std::shared_ptr<Database>;
    using Opener = std::function<QCoro::Task<DatabasePtr>()>;

    // opener opens path.
    QCoro::Task<DatabasePtr> get(QString path, Opener opener);
    // Forgets the opening, so the next `get` opens afresh (tests).
    void reset();

private:
    std::optional<Deferred<DatabasePtr>> slot_;
    QString path_;
    // What the current opening gave, once it gave it.
    DatabasePtr opened_;
    std::uint64_t generation_ = 0;
};

} // namespace qv::db
