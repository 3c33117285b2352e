// The child process of the import crash tests: runs one import against the
// databases and files it is given and, when a kill point is named, stops
// there and waits for the parent's SIGKILL.
//
//   import_crash_child songs   <kill point> <songs.db> <show folder>
//   import_crash_child ewb     <kill point> <bibles.db> <file.ewb>
//   import_crash_child media   <kill point> <media.db> <media folder> <source file> [collection]
//   import_crash_child library -            <media.db> <media folder>
//
// A kill point is "-" (none), "row:<table>:<n>" (the n-th row inserted into
// the table, inside its transaction), "commit:<table>:<n>" (just before the
// n-th commit of a transaction that inserted into the table), "committed:<table>:<n>"
// (just after the statement of the n-th inserted row was committed) or "copy"
// (half of the media file written to its part file). On reaching it the child
// prints "HOLD <point>" and waits; on finishing it prints "DONE". The library
// prints "ITEMS <count>" and a line "ITEM <file>|<display name>|<collection>"
// per item.

#include "features/bibles/bibles_db.h"
#include "features/bibles/ewb_importer.h"
#include "features/media/media_db.h"
#include "features/media/media_importer.h"
#include "features/media/media_reconciler.h"
#include "features/media/media_repository.h"
#include "features/songs/import/freeshow_importer.h"
#include "features/songs/songs_db.h"
#include "features/songs/songs_repository.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_factory.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

using namespace qv;

namespace {

struct KillPoint {
    std::string kind; // "", "row", "commit" or "copy"
    std::string table;
    int n = 0;
    std::string text;
};

KillPoint g_point;
int g_inserts = 0;
int g_commits = 0;
bool g_touched = false;

KillPoint parsePoint(const QString& text) {
    KillPoint point;
    point.text = text.toStdString();
    const QStringList parts = text.split(u':');
    if (parts.size() == 3) {
        point.kind = parts[0].toStdString();
        point.table = parts[1].toStdString();
        point.n = parts[2].toInt();
    } else if (text == QLatin1String("copy")) {
        point.kind = "copy";
    }
    return point;
}

[[noreturn]] void hold() {
    const std::string line = "HOLD " + g_point.text + "\n";
    (void)!::write(STDOUT_FILENO, line.data(), line.size());
    for (;;)
        ::pause();
}

void onUpdate(void*, int op, const char*, const char* table, sqlite3_int64) {
    if (op != SQLITE_INSERT || g_point.table != table)
        return;
    g_touched = true;
    if (++g_inserts == g_point.n && g_point.kind == "row")
        hold();
}

int onCommit(void*) {
    if (!g_touched)
        return 0;
    g_touched = false;
    if (++g_commits == g_point.n && g_point.kind == "commit")
        hold();
    return 0;
}

// Called as a statement ends, after an automatic commit of its own.
int onStatementEnd(unsigned, void* db, void*, void*) {
    if (g_point.kind == "committed" && g_inserts >= g_point.n &&
        sqlite3_get_autocommit(static_cast<sqlite3*>(db)))
        hold();
    return 0;
}

// Every connection the program opens gets the hooks.
int installHooks(sqlite3* db, const char**, const struct sqlite3_api_routines*) {
    sqlite3_update_hook(db, onUpdate, nullptr);
    sqlite3_commit_hook(db, onCommit, nullptr);
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, onStatementEnd, db);
    return SQLITE_OK;
}

// Writes the first half of the file, makes it durable and stops there.
void copyHalfThenHold(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::error_code&) {
    QFile in(QString::fromStdString(from.string()));
    QFile out(QString::fromStdString(to.string()));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        std::abort();
    out.write(in.read(in.size() / 2));
    out.flush();
    ::fsync(out.handle());
    hold();
}

QCoro::Task<std::optional<qint64>> unknownFreeSpace(QString) {
    co_return std::nullopt;
}

int importSongs(const QString& dbPath, const QString& folder) {
    const songs::ScanResult scan = songs::FreeShowImporter().parseFromDirectory(folder);
    std::vector<songs::SongWithSections> list;
    for (const songs::ParsedSong& parsed : scan.songs)
        list.push_back({parsed.sections, parsed.song});
    songs::SongsRepository repository([dbPath] { return songs::SongsDb::openAt(dbPath); });
    qv::test::run(repository.importSongs(std::move(list), songs::SongSource::freeshow));
    return 0;
}

int importBible(const QString& dbPath, const QString& file) {
    bibles::EwbImporter importer([dbPath] { return bibles::BiblesDb::openAt(dbPath); });
    qv::test::run(importer.importFile(file));
    return 0;
}

std::shared_ptr<media::MediaRepository> mediaRepository(const QString& dbPath) {
    return std::make_shared<media::MediaRepository>(
        [dbPath] { return media::MediaDb::openAt(dbPath); });
}

int importMedia(const QString& dbPath, const QString& folder, const QString& source,
                std::optional<QString> collection) {
    media::MediaImporter::Copier copier;
    if (g_point.kind == "copy")
        copier = copyHalfThenHold;
    media::MediaImporter importer(mediaRepository(dbPath), unknownFreeSpace, copier);
    const media::ImportResult result = qv::test::run(importer.import(source, folder, collection));
    return result.status == media::ImportStatus::imported ? 0 : 3;
}

int listLibrary(const QString& dbPath, const QString& folder) {
    media::MediaReconciler reconciler(mediaRepository(dbPath));
    const media::ReconcileResult result = qv::test::run(reconciler.reconcile(folder));
    std::printf("ITEMS %d\n", int(result.items.size()));
    for (const media::MediaItem& item : result.items)
        std::printf("ITEM %s|%s|%s\n", qPrintable(item.fileName), qPrintable(item.displayName),
                    qPrintable(item.collectionId.value_or(QString())));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: see the file's head\n");
        return 2;
    }
    const QString mode = args[1];
    g_point = parsePoint(args[2]);
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&installHooks));
    db::setDatabaseFactory(db::createSqliteFactory());

    int status = 2;
    if (mode == QLatin1String("songs"))
        status = importSongs(args[3], args[4]);
    else if (mode == QLatin1String("ewb"))
        status = importBible(args[3], args[4]);
    else if (mode == QLatin1String("media") && args.size() > 5)
        status = importMedia(args[3], args[4], args[5],
                             args.size() > 6 ? std::optional<QString>(args[6]) : std::nullopt);
    else if (mode == QLatin1String("library"))
        status = listLibrary(args[3], args[4]);
    db::setDatabaseFactory(nullptr);
    if (status == 0)
        std::printf("DONE\n");
    std::fflush(stdout);
    return status;
}
