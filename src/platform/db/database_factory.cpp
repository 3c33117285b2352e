/*
 * Keeps the process-wide database factory and hands it out by reference.
 */
#include "platform/db/database_factory.h"

#include "base/errors.h"

namespace qv::db {

namespace {
// The static is built on first use, so it exists even for calls made during static initialization.
std::shared_ptr<DatabaseFactory>& globalFactory() {
    static std::shared_ptr<DatabaseFactory> factory;
    return factory;
}
} // namespace

void setDatabaseFactory(std::shared_ptr<DatabaseFactory> factory) {
    globalFactory() = std::move(factory);
}

DatabaseFactory& databaseFactory() {
    if (!globalFactory())
        throw StateError(QStringLiteral("no database factory is set"));
    return *globalFactory();
}

} // namespace qv::db
