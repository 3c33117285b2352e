#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace qv {
class Preferences;
} // namespace qv

namespace qv::db {
class Database;
} // namespace qv::db

namespace qv::bibles {

// Copies the built-in King James text into the local Bible database once, as
// the version with source "bundled", and does nothing on later starts.
class KjvSeeder {
public:
    static inline const QString kSeedVersionKey = QStringLiteral("quorvantis_kjv_seed_version");

    // True when it wrote the text, false when the text was already in place.
    // Opens the shared Bible database.
    static QCoro::Task<bool> seedIfNeeded(Preferences& preferences);
    // The same on a given database and asset (tests, tools).
    static QCoro::Task<bool> seedIfNeeded(db::Database& db, Preferences& preferences,
                                          QString assetPath);
};

} // namespace qv::bibles
