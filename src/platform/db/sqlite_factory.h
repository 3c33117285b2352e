#pragma once

#include <memory>

namespace qv::db {

class DatabaseFactory;

// A factory whose databases run every statement on one background worker thread
// of its own and answer on the loop of the thread that created the factory (the
// UI thread).
std::shared_ptr<DatabaseFactory> createSqliteFactory();

} // namespace qv::db
