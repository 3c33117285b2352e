// The child process of the import crash tests: runs one import against the
// databases and files it is given and, when a kill point is named, stops
// there and waits for the parent's SIGKILL.
//
//   import_crash_child songs   <kill point> <songs.db> <show folder>
//   import_crash_child song-override <kill point> <songs.db> <show folder>
//   import_crash_child song-caption  -            <songs.db> <show folder>
//   import_crash_child ewb     <kill point> <bibles.db> <file.ewb>
//   import_crash_child sync    <kill point> <bibles.db> <EasyWorship's Bible folder>
//   import_crash_child override <kill point> <bibles.db> <drive root to search>
//   import_crash_child hold-read <milliseconds> <bibles.db>
//   import_crash_child media   <kill point> <media.db> <media folder> <source file> [collection]
//   import_crash_child library -            <media.db> <media folder>
//
// A kill point is "-" (none), "row:<table>:<n>" (the n-th row inserted into
// the table, inside its transaction), "update:<table>:<n>" and
// "delete:<table>:<n>" (the n-th row of the table changed or deleted),
// "commit:<table>:<n>" (just before the n-th commit of a transaction that
// inserted into the table), "commit-update:<table>:<n>" (just before the n-th
// commit of a transaction that changed a row of the table),
// "committed:<table>:<n>" (just after the statement of the n-th inserted row
// was committed), "stmt:<table>:<n>" (as the n-th statement naming the table
// starts) or "copy" (half of the media file written to its part file). On
// reaching it the child prints "HOLD <point>" and waits; on finishing it
// prints "DONE". With the point "anytime" a media import prints "STARTED" as
// it begins and runs on, for a kill at a moment of the parent's choosing. The
// library prints "ITEMS <count>" and a line
// "ITEM <file>|<display name>|<collection>" per item. song-override runs the
// FreeShow override as the songs panel does; song-caption prints "CAPTION
// <text>" as the FreeShow row of a songs panel opened on that library and
// folder would read. A Bible sync prints
// "STATUS <phase>|<message>" as the sync button's line would read. hold-read
// reads the Bible database in one transaction for the given time (another
// program reading it), printing "READING" once it holds its lock.

#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/settings/app_settings.h"
#include "features/bibles/bible_disk_search.h"
#include "features/bibles/bibles_db.h"
#include "features/bibles/ewb_import_notifier.h"
#include "features/bibles/ewb_importer.h"
#include "features/media/media_db.h"
#include "features/media/media_importer.h"
#include "features/media/media_reconciler.h"
#include "features/media/media_repository.h"
#include "features/songs/import/freeshow_importer.h"
#include "features/songs/import/song_import_notifier.h"
#include "features/songs/songs_db.h"
#include "features/songs/songs_repository.h"
#include "features/songs_panel/library_texts.h"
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
#include <utility>

using namespace qv;

namespace {

struct KillPoint {
    std::string kind; // "", "row", "update", "delete", "commit", "commit-update",
                      // "committed", "stmt" or "copy"
    std::string table;
    int n = 0;
    std::string text;
};

KillPoint g_point;
int g_inserts = 0;
int g_updates = 0;
int g_deletes = 0;
int g_statements = 0;
int g_commits = 0;
bool g_touched = false; // the open transaction inserted into the table
bool g_changed = false; // the open transaction changed a row of the table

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
    if (g_point.table != table)
        return;
    if (op == SQLITE_INSERT) {
        g_touched = true;
        if (++g_inserts == g_point.n && g_point.kind == "row")
            hold();
    } else if (op == SQLITE_UPDATE) {
        g_changed = true;
        if (++g_updates == g_point.n && g_point.kind == "update")
            hold();
    } else if (op == SQLITE_DELETE) {
        if (++g_deletes == g_point.n && g_point.kind == "delete")
            hold();
    }
}

int onCommit(void*) {
    const bool touched = std::exchange(g_touched, false);
    const bool changed = std::exchange(g_changed, false);
    if ((g_point.kind == "commit" && touched) || (g_point.kind == "commit-update" && changed))
        if (++g_commits == g_point.n)
            hold();
    return 0;
}

void onRollback(void*) {
    g_touched = false;
    g_changed = false;
}

// Called as a statement starts (SQLITE_TRACE_STMT) and as it ends, after an
// automatic commit of its own (SQLITE_TRACE_PROFILE).
int onTrace(unsigned what, void* db, void* stmt, void*) {
    if (what == SQLITE_TRACE_STMT) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        if (g_point.kind == "stmt" && sql && std::strstr(sql, g_point.table.c_str()) &&
            ++g_statements == g_point.n)
            hold();
        return 0;
    }
    if (g_point.kind == "committed" && g_inserts >= g_point.n &&
        sqlite3_get_autocommit(static_cast<sqlite3*>(db)))
        hold();
    return 0;
}

// Every connection the program opens gets the hooks.
int installHooks(sqlite3* db, const char**, const struct sqlite3_api_routines*) {
    sqlite3_update_hook(db, onUpdate, nullptr);
    sqlite3_commit_hook(db, onCommit, nullptr);
    sqlite3_rollback_hook(db, onRollback, nullptr);
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, onTrace, db);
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

// The FreeShow import of the program against this library and folder (the
// folder found there before), signed out and without a home folder.
class SongChildEnvironment final : public songs::SongImportEnvironment {
public:
    std::optional<QString> variable(const QString&) const override { return std::nullopt; }
    QStringList driveRoots() const override { return {}; }
    qint64 nowMs() const override { return 0; }
};

struct SongWorld {
    explicit SongWorld(const QString& dbPath, const QString& folder)
        : repository(std::make_shared<songs::SongsRepository>(
              [dbPath] { return songs::SongsDb::openAt(dbPath); })) {
        preferences->setString(songs::kLastFoundPathKey + QStringLiteral("freeshow"), folder);
        container.overrideWith(songs::songsRepositoryProvider, repositoryForChild);
        container.overrideWith(preferencesProvider, preferencesForChild);
        container.overrideWith(songs::songImportEnvironmentProvider, environmentForChild);
    }
    std::shared_ptr<songs::SongsRepository> repository;
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    state::Provider<std::shared_ptr<songs::SongsRepository>> repositoryForChild{
        "songsRepositoryForChild", [this](state::Ref&) { return repository; }};
    state::Provider<std::shared_ptr<Preferences>> preferencesForChild{
        "songPreferencesForChild",
        [this](state::Ref&) { return std::shared_ptr<Preferences>(preferences); }};
    state::Provider<std::shared_ptr<const songs::SongImportEnvironment>> environmentForChild{
        "songEnvironmentForChild", [](state::Ref&) {
            return std::shared_ptr<const songs::SongImportEnvironment>(
                std::make_shared<SongChildEnvironment>());
        }};
    state::Container container;
};

int overrideSongs(const QString& dbPath, const QString& folder) {
    SongWorld world(dbPath, folder);
    auto& notifier =
        world.container.notifier(songs::songImportProvider(songs::SongSource::freeshow));
    qv::test::run(notifier.runOverride(folder), 120'000);
    const auto& status =
        world.container.read(songs::songImportProvider(songs::SongSource::freeshow));
    std::printf("STATUS %s|%s\n", qPrintable(songs::songImportPhaseText(status.phase)),
                qPrintable(status.message.value_or(QString())));
    return status.phase == songs::SongImportPhase::success ? 0 : 3;
}

int songCaption(const QString& dbPath, const QString& folder) {
    SongWorld world(dbPath, folder);
    const auto sync = qv::test::run(state::future(
        world.container, songs::sourceSyncStatusProvider(songs::SongSource::freeshow)));
    const songs_panel::SourceCaption caption =
        songs_panel::sourceCaption(songs::SongImportStatus{}, sync, 0);
    std::printf("CAPTION %s\n", qPrintable(caption.text));
    return 0;
}

int importBible(const QString& dbPath, const QString& file) {
    bibles::EwbImporter importer([dbPath] { return bibles::BiblesDb::openAt(dbPath); });
    qv::test::run(importer.importFile(file));
    return 0;
}

// EasyWorship's Bible folder, or the one drive the whole-disk search walks.
class CrashChildEnvironment final : public bibles::BibleSearchEnvironment {
public:
    QStringList roots;
    QStringList publicFolders;
    QStringList driveRoots() const override { return roots; }
    QStringList publicEasyWorshipFolders() const override { return publicFolders; }
    std::optional<QString> environmentVariable(const QString&) const override {
        return std::nullopt;
    }
};

const char* phaseName(bibles::EwbImportPhase phase) {
    switch (phase) {
    case bibles::EwbImportPhase::idle:
        return "idle";
    case bibles::EwbImportPhase::scanning:
        return "scanning";
    case bibles::EwbImportPhase::diff:
        return "diff";
    case bibles::EwbImportPhase::importing:
        return "importing";
    case bibles::EwbImportPhase::success:
        return "success";
    case bibles::EwbImportPhase::fail:
        return "fail";
    }
    return "?";
}

// A tap on the sync button (or its long press, the override), signed out: the
// service's list of versions is empty and diagnostics go nowhere.
int syncBibles(const QString& dbPath, const QString& folder, bool override) {
    AppSettings settings = appSettings();
    settings.apiBaseUrl = QStringLiteral("http://127.0.0.1:9");
    setAppSettings(settings);
    auto environment = std::make_shared<CrashChildEnvironment>();
    if (override)
        environment->roots = {folder};
    else
        environment->publicFolders = {folder};
    bibles::EwbImportDependencies deps;
    deps.environment = environment;
    deps.openDatabase = [dbPath] { return bibles::BiblesDb::openAt(dbPath); };
    deps.peekAfterCreation = false;

    const auto preferences = std::make_shared<MemoryPreferences>();
    const state::Provider<std::shared_ptr<Preferences>> preferencesForChild(
        "preferencesForChild", [preferences](state::Ref&) { return preferences; });
    const state::NotifierProvider<bibles::EwbImportNotifier> importForChild(
        "ewbImportProviderForChild", state::Lifetime::KeepAlive,
        [deps] { return std::make_unique<bibles::EwbImportNotifier>(deps); });
    state::Container container;
    container.overrideWith(preferencesProvider, preferencesForChild);
    container.overrideWith(bibles::ewbImportProvider, importForChild);
    auto& notifier = container.notifier(bibles::ewbImportProvider);
    qv::test::run(override ? notifier.runOverride() : notifier.runSync(), 120'000);
    const bibles::EwbImportStatus& status = container.read(bibles::ewbImportProvider);
    std::printf("STATUS %s|%s\n", phaseName(status.phase),
                qPrintable(status.message.value_or(QString())));
    return 0;
}

// Another program reading the Bible database: one read transaction held for
// the given time.
int holdRead(const QString& dbPath, int ms) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        return 3;
    sqlite3_busy_timeout(db, 5'000);
    if (sqlite3_exec(db, "BEGIN; SELECT COUNT(*) FROM bible_verses;", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        return 4;
    std::printf("READING\n");
    std::fflush(stdout);
    ::usleep(useconds_t(ms) * 1000);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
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
    if (g_point.text == "anytime") {
        std::printf("STARTED\n");
        std::fflush(stdout);
    }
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
    if (args.size() == 4 && args[1] == QLatin1String("hold-read")) {
        const int status = holdRead(args[3], args[2].toInt());
        if (status == 0)
            std::printf("DONE\n");
        return status;
    }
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
    else if (mode == QLatin1String("song-override"))
        status = overrideSongs(args[3], args[4]);
    else if (mode == QLatin1String("song-caption"))
        status = songCaption(args[3], args[4]);
    else if (mode == QLatin1String("ewb"))
        status = importBible(args[3], args[4]);
    else if (mode == QLatin1String("sync") || mode == QLatin1String("override"))
        status = syncBibles(args[3], args[4], mode == QLatin1String("override"));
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
