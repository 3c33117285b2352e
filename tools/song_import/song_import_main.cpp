// Runs one song import against a folder and prints the status lines as the
// songs panel would show them (developer command until the panel exists).
//   quorvantis_song_import <propresenter|easyworship|freeshow> <folder> [--override] [--db FILE]
//   quorvantis_song_import <source> --find [--full]
// Without --db the songs go into this user's library ("songs.db").
#include "base/async/spawn.h"
#include "base/errors.h"
#include "features/songs/import/song_import_notifier.h"
#include "features/songs/songs_db.h"
#include "features/songs/songs_repository.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_factory.h"
#include "platform/state/container.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <optional>

using namespace qv;
using namespace qv::songs;

namespace {

// Flushes after each line so progress shows at once even when stdout is a pipe, where it would
// otherwise sit in the buffer until exit.
void print(const QString& line) {
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// Joins phase text, optional message and optional counts on one line. The counts hang on scanned
// alone: with scanned 120 and inserted unset, the line ends in "scanned=120 inserted=0".
QString describe(const SongImportStatus& s) {
    QString line = songImportPhaseText(s.phase);
    if (s.message)
        line += QStringLiteral("  ") + *s.message;
    if (s.scanned)
        line +=
            QStringLiteral("  scanned=%1 inserted=%2").arg(*s.scanned).arg(s.inserted.value_or(0));
    return line;
}

// The match with songSourceCode is exact and case-sensitive; an unknown or empty name gives
// nullopt, which main answers with the usage text.
std::optional<SongSource> sourceNamed(const QString& name) {
    for (SongSource s : {SongSource::propresenter, SongSource::easyworship, SongSource::freeshow})
        if (songSourceCode(s) == name)
            return s;
    return std::nullopt;
}

// Gives the process exit code: 0 for a folder found or an import that ended in success, otherwise
// 1. args is taken by value so the coroutine keeps its own copy across each co_await, while
// container is a reference and must outlive the task.
QCoro::Task<int> runCommand(state::Container& container, SongSource source, QStringList args) {
    auto& notifier = container.notifier(songImportProvider(source));
    // --find wins over the import options: it returns here, before any import starts.
    if (args.contains(QStringLiteral("--find"))) {
        const auto folder =
            co_await notifier.resolveDirectory(args.contains(QStringLiteral("--full")));
        print(folder ? QStringLiteral("found: ") + *folder : QStringLiteral("not found"));
        co_return folder ? 0 : 1;
    }
    // The folder is positional, straight after the source, so options have to follow it.
    const QString folder = args.value(2);
    if (args.contains(QStringLiteral("--override")))
        co_await notifier.runOverride(folder);
    else
        co_await notifier.runSync(folder);
    // The outcome is read back from the provider's state once the run has finished; a phase other
    // than success counts as failure.
    const SongImportStatus& status = container.read(songImportProvider(source));
    co_return status.phase == SongImportPhase::success ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QuorVantis"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorVantis"));
    const QStringList args = app.arguments();
    const auto source = sourceNamed(args.value(1));
    // Index 0 is the program name, so three entries mean a source plus a folder or --find. Exit
    // code 2 keeps wrong usage apart from a failed run.
    if (!source || args.size() < 3) {
        print(QStringLiteral("usage: quorvantis_song_import <propresenter|easyworship|freeshow> "
                             "<folder> [--override] [--db FILE] | <source> --find [--full]"));
        return 2;
    }
    db::setDatabaseFactory(db::createSqliteFactory());
    state::Container container;
    const int dbAt = int(args.indexOf(QStringLiteral("--db")));
    const QString dbPath = dbAt > 0 ? args.value(dbAt + 1) : SongsDb::defaultPath();
    state::Provider<std::shared_ptr<SongsRepository>> repository(
        "repository", [dbPath](state::Ref&) {
            // The path is captured by copy at both levels, and openAt runs only when the
            // repository calls the function it was given.
            return std::make_shared<SongsRepository>([dbPath] { return SongsDb::openAt(dbPath); });
        });
    // Must come before the first use of the import provider below, so that the import works on the
    // database chosen here.
    container.overrideWith(songsRepositoryProvider, repository);
    auto lines = container.listen(songImportProvider(*source),
                                  [](const SongImportStatus& s) { print(describe(s)); });

    // Starts as failure, so an exception caught below leaves 1 as the result.
    int exitCode = 1;
    // The coroutine reaches main's locals through this closure's reference captures, so the
    // closure has to stay alive until the task ends; it does, because main waits in app.exec().
    auto command = [&]() -> QCoro::Task<> {
        try {
            exitCode = co_await runCommand(container, *source, args);
        } catch (const std::exception& e) {
            print(QStringLiteral("error: ") + QString::fromUtf8(e.what()));
        }
        // Placed after the try block so that the event loop ends both on a normal finish and on a
        // caught exception.
        QCoreApplication::quit();
    };
    // Starts the command from inside the event loop. A quit() issued before exec() has no effect,
    // so a command that finished at once would otherwise leave the program running.
    QTimer::singleShot(0, [&] { spawn(command()); });
    app.exec();
    return exitCode;
}
