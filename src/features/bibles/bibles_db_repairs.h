#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

namespace qv::db {
class DatabaseExecutor;
} // namespace qv::db

namespace qv::bibles {

// The passes that clean verse texts stored by older releases of "bibles.db".
// They run inside the open's exclusive transaction and write only rows whose
// text changes, so running one twice gives the same result.
class BiblesDbRepairs {
public:
    // The passes a file at oldVersion needs, in order (none for a new file).
    static QStringList plan(int oldVersion);
    // Runs plan(oldVersion), each pass awaited before the next.
    static QCoro::Task<> upgrade(db::DatabaseExecutor& db, int oldVersion, int newVersion);

    // Below version 2: every version through the sanitizer.
    static QCoro::Task<int> sanitizeExistingVerses(db::DatabaseExecutor& db);
    // Below version 3: a stray letter before a non-lower-case character.
    static QCoro::Task<int> repairSpilloverVerses(db::DatabaseExecutor& db);
    // Below version 4: the NCV rules and replacement texts.
    static QCoro::Task<int> applyNcvOverrides(db::DatabaseExecutor& db);
    // Below version 6: the translations whose apparatus rules changed.
    static QCoro::Task<int> resanitizeApparatusVersions(db::DatabaseExecutor& db);
    // Below version 7: any stray letter followed by a blank.
    static QCoro::Task<int> repairSpilloverVersesBroad(db::DatabaseExecutor& db);
};

} // namespace qv::bibles
