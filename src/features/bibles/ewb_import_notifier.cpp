/*
 * Finds EasyWorship Bible files on the computer, imports those that are missing or incomplete
 * locally, and publishes the progress as the notifier's state. A run resolves folders, lists
 * files, unpacks archives, sorts the files by what is in the cloud and the local database, then
 * imports the rest one by one. _running admits one run at a time, and _tempDir keeps the unpacked
 * files until that run ends. Separately, peekStatus takes one quiet look after creation and
 * announces new Bibles without importing them. The work is asynchronous, so mounted() is checked
 * before the state or ref() is used.
 */
#include "features/bibles/ewb_import_notifier.h"
#include "base/text/thousands.h"

#include "base/async/spawn.h"
#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/bibles/bible_archives.h"
#include "features/bibles/bible_disk_search.h"
#include "features/bibles/bible_versions_providers.h"
#include "features/bibles/ewb_reader.h"
#include "features/bibles/local_bibles_repository.h"
#include "platform/db/database_exception.h"

#include <QDir>
#include <QObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

namespace qv::bibles {

namespace {

const QString kSyncFailed = QStringLiteral("Sync failed — tap to retry");
// The limit for the text of a diagnostic report, counted in QString characters and without the
// clip mark.
constexpr qsizetype kDiagLimit = 3500;
// Both limits apply to the wide search: of 20 candidate folders, 12 are scanned for Bibles and 8
// are named in the diagnostics.
constexpr int kBroadCandidatesKept = 12;
constexpr int kBroadCandidatesLogged = 8;

QString errorText(std::exception_ptr error) {
    return describeException(error);
}

// A version that holds fewer books than its file names: cut short by an older
// release, or by a file whose books cannot all be read (imported again, the
// status then says so). Gives "<stored> of <named>" for the diagnostics.
std::optional<QString> lacksBooks(const QString& file, const QString& abbreviation,
                                  const std::map<QString, int>& stored) {
    // With 66 books named and 60 stored this gives "60 of 66"; a version absent from the map
    // counts as 0 stored. When the file's own count cannot be had, the version is not called
    // incomplete, so it is not imported again on a guess.
    const auto named = ewbBookCount(file);
    const auto it = stored.find(abbreviation);
    const int have = it == stored.end() ? 0 : it->second;
    if (!named || have >= *named)
        return std::nullopt;
    return QStringLiteral("%1 of %2").arg(have).arg(*named);
}

// "NIV kept: 65 of 66 books unreadable (Exodus, Leviticus, …)", naming every
// book: the operator reads the whole list in the sync's details.
QString keptNote(const EwbEarlierVersionKept& kept) {
    return QStringLiteral("%1 kept: %2 of %3 book%4 unreadable (%5)")
        .arg(kept.abbreviation)
        .arg(kept.missingBooks.size())
        .arg(kept.earlierBooks)
        .arg(kept.earlierBooks == 1 ? "" : "s")
        .arg(kept.missingBooks.join(QStringLiteral(", ")));
}

// A version imported although some of its books could not be read whole:
// "TSB: 60 of 66 books unreadable (Genesis, …)"; only unnamed book rows
// skipped: "TSB (1 book skipped)".
std::optional<QString> damagedNote(const EwbImportResult& result) {
    // Unreadable books come first: when there are some, the skipped rows are not mentioned in the
    // note.
    if (!result.damagedBooks.isEmpty())
        return QStringLiteral("%1: %2 of %3 book%4 unreadable (%5)")
            .arg(result.abbreviation)
            .arg(result.damagedBooks.size())
            .arg(result.namedBooks)
            .arg(result.namedBooks == 1 ? "" : "s")
            .arg(result.damagedBooks.join(QStringLiteral(", ")));
    if (result.booksSkipped > 0)
        return QStringLiteral("%1 (%2 book%3 skipped)")
            .arg(result.abbreviation)
            .arg(result.booksSkipped)
            .arg(result.booksSkipped == 1 ? "" : "s");
    return std::nullopt;
}

// Why a file's import failed, in the operator's words: the database's
// trouble (disk full, locked by another program, ...), else the error.
QString failureReason(std::exception_ptr error) {
    // Rethrown only to sort it by type, as an exception_ptr cannot be inspected directly. Anything
    // but a database error falls through to its general text.
    try {
        std::rethrow_exception(error);
    } catch (const db::DatabaseException& e) {
        return db::storageFailureReason(e, QStringLiteral("the Bible database"));
    } catch (...) {
    }
    return errorText(error);
}

// The reason of a failure outside any file, when the operator can act on it.
std::optional<QString> runFailureReason(std::exception_ptr error) {
    // Unlike failureReason, an error of an unknown kind gives no reason at all, and syncFailedText
    // then shows the plain "Sync failed" text instead of a technical message.
    try {
        std::rethrow_exception(error);
    } catch (const db::DatabaseException& e) {
        return db::storageFailureReason(e, QStringLiteral("the Bible database"));
    } catch (const FileSystemError& e) {
        return e.message();
    } catch (...) {
    }
    return std::nullopt;
}

// An archive's Bible could not be written out.
QString unpackReason(const QString& error) {
    // The error arrives as plain text, so a full disk can be recognised by its wording alone; any
    // other text is shown as it came.
    if (error.contains(QLatin1String("No space left"), Qt::CaseInsensitive))
        return QStringLiteral("not enough space on the disk");
    return error;
}

// "TSB.ewb could not be read: the file is damaged or cut short".
QString unreadableNote(const QString& file, const QString& reason) {
    return QStringLiteral("%1 could not be read: %2").arg(file, reason);
}

// "1 in cloud (ESV)": found, but the service serves that version.
QString inCloudNote(const QStringList& abbreviations) {
    return QStringLiteral("%1 in cloud (%2)")
        .arg(abbreviations.size())
        .arg(abbreviations.join(QStringLiteral(", ")));
}

QString syncFailedText(std::exception_ptr error) {
    if (const auto reason = runFailureReason(error))
        return QStringLiteral("Sync failed: %1 — tap to retry").arg(*reason);
    return kSyncFailed;
}

} // namespace

QString EwbImportStatus::displayText() const {
    // The invitation to tap shows only in the idle phase without a message; in another phase a
    // missing message gives an empty text.
    if (phase == EwbImportPhase::idle && (!message || message->isEmpty()))
        return QStringLiteral("Tap to sync");
    return message.value_or(QString());
}

bool EwbImportStatus::isBusy() const {
    return phase == EwbImportPhase::scanning || phase == EwbImportPhase::importing;
}

// Looks for either name anywhere in the path, ignoring case, so subfolders of such a folder count
// too. Archives under these paths are accepted by name, without a look at their contents.
bool isEwTreePath(const QString& path) {
    const QString lower = path.toLower();
    return lower.contains(QLatin1String("easyworship")) ||
           lower.contains(QLatin1String("softouch"));
}

// A cheap test that opens no file and stops at the first hit. A .zip outside an EasyWorship tree
// does not count here; a run that scans such a folder looks inside the archive itself.
bool dirHasEwb(const QString& folder) {
    if (!pathExists(folder))
        return false;
    const bool ewTree = isEwTreePath(folder);
    for (const QString& file : listFiles(folder)) {
        const QString lower = file.toLower();
        if (lower.endsWith(QLatin1String(".ewb")) ||
            (ewTree && lower.endsWith(QLatin1String(".zip"))))
            return true;
    }
    return false;
}

const state::NotifierProvider<EwbImportNotifier> ewbImportProvider("ewbImportProvider");

// Without a given environment the searches use the real system. scheduleGuard_ is the context
// object of the timer set in build: once it is destroyed with the notifier, a pending peek no
// longer fires on a dangling this.
EwbImportNotifier::EwbImportNotifier(EwbImportDependencies dependencies)
    : deps_(std::move(dependencies)), scheduleGuard_(std::make_unique<QObject>()) {
    if (!deps_.environment)
        deps_.environment = std::make_shared<SystemBibleSearchEnvironment>();
}

EwbImportNotifier::~EwbImportNotifier() = default;

EwbImportStatus EwbImportNotifier::build(state::Ref&) {
    // The flag belongs to the notifier, not to one build, so a rebuild returns a fresh idle state
    // without scheduling a second peek.
    if (!peekScheduled_ && deps_.peekAfterCreation) {
        peekScheduled_ = true;
        // As soon as the current event ends, not inside the first read.
        QTimer::singleShot(0, scheduleGuard_.get(), [this] { spawn(peekStatus(), [](auto) {}); });
    }
    return EwbImportStatus{};
}

// Builds a whole new state instead of altering the old one, so the counts, failures and details of
// an earlier result do not linger beside a new message.
void EwbImportNotifier::_set(EwbImportPhase phase, std::optional<QString> message, bool finished,
                             int importedCount, int verseCount,
                             std::vector<EwbImportFailure> failures, QStringList details) {
    // A run may still be under way when the notifier is disposed; its updates are then dropped.
    if (!mounted())
        return;
    EwbImportStatus next;
    next.phase = phase;
    next.message = std::move(message);
    next.importedCount = importedCount;
    next.verseCount = verseCount;
    next.failures = std::move(failures);
    // Only a finished run gets a time and details. Without details of its own, the message serves
    // as the single line.
    if (finished) {
        next.finishedAt = QDateTime::fromMSecsSinceEpoch(nowMs()).toLocalTime();
        next.details = details.isEmpty() && next.message ? QStringList{*next.message} : details;
    }
    setState(std::move(next));
}

// Tries the default and the remembered folder first, and searches widely only when neither holds
// Bibles.
QCoro::Task<> EwbImportNotifier::runSync() {
    return _runImport(false);
}

// Goes straight to the wide search and imports again what is already synced. Versions the service
// offers are still left out.
QCoro::Task<> EwbImportNotifier::runOverride() {
    return _runImport(true, true);
}

QCoro::Task<> EwbImportNotifier::_runImport(bool forceBroad, bool reimportAll) {
    // Nothing is awaited between this test and setting the flag, so a second call on the same
    // thread cannot slip in between.
    if (_running) {
        debugPrint(QStringLiteral("[bibles] _runImport requested while one already in flight — "
                                  "ignoring"));
        co_return;
    }
    _running = true;
    // Owned here and filled through a reference, so the lines gathered before an exception can
    // still be sent from the handler.
    QStringList diag;
    try {
        co_await _runImportInner(diag, forceBroad, reimportAll);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        debugPrint(QStringLiteral("[bibles] sync crashed: ") + error);
        diag << QStringLiteral("UNHANDLED: ") + error;
        _sendDiag(diag);
        _set(EwbImportPhase::fail, syncFailedText(std::current_exception()), true);
    }
    // Reached after success, an early return and a caught failure alike, since the handler lets
    // nothing through on its normal course. A flag left set would make later syncs be ignored.
    _running = false;
    // Deleting the extraction folder may fail (a file still open elsewhere);
    // that never matters to the run.
    _tempDir.reset();
}

// Each return in this coroutine comes after the diagnostics are sent and a finished state is set;
// an exception leaves both to _runImport. New early exits must do the same, or the status would
// stay on its last progress text.
QCoro::Task<> EwbImportNotifier::_runImportInner(QStringList& diag, bool forceBroad,
                                                 bool reimportAll) {
    diag << QStringLiteral("forceBroad=%1").arg(forceBroad ? "true" : "false");

    QStringList dirs;
    std::exception_ptr resolveError;
    try {
        dirs = co_await _resolveDirectories(diag, forceBroad);
    } catch (...) {
        resolveError = std::current_exception();
    }
    if (resolveError) {
        const QString error = errorText(resolveError);
        debugPrint(QStringLiteral("[bibles] resolve failed: ") + error);
        diag << QStringLiteral("resolve THREW: ") + error;
        _sendDiag(diag);
        _set(EwbImportPhase::fail, syncFailedText(resolveError), true);
        co_return;
    }
    if (dirs.isEmpty()) {
        _sendDiag(diag);
        _set(EwbImportPhase::fail, QStringLiteral("No EasyWorship bibles found"), true);
        co_return;
    }

    // Listing: each folder and each file once, whatever the letter case.
    QStringList ewbFiles, archives;
    QSet<QString> peeked, seenDirs, seenFiles;
    for (const QString& dir : dirs) {
        if (seenDirs.contains(dir.toLower()))
            continue;
        seenDirs.insert(dir.toLower());
        // A folder that cannot be listed costs only itself: it is noted in the diagnostics, and
        // the files already collected stay.
        try {
            if (!pathExists(dir))
                continue;
            const bool ewTree = isEwTreePath(dir);
            for (const QString& file : listFiles(dir)) {
                const QString lower = file.toLower();
                if (seenFiles.contains(lower))
                    continue;
                seenFiles.insert(lower);
                if (lower.endsWith(QLatin1String(".ewb"))) {
                    ewbFiles << file;
                } else if (lower.endsWith(QLatin1String(".zip"))) {
                    // Elsewhere than in an EasyWorship tree an archive could hold anything, so it
                    // is taken only if its listing shows an .ewb file.
                    if (ewTree) {
                        archives << file;
                    } else if (zipListsEwb(file)) {
                        diag << QStringLiteral("peek %1: lists .ewb").arg(basenameOf(file));
                        archives << file;
                        // Remembered so that the extraction below can be told which archives were
                        // already looked into.
                        peeked.insert(file);
                    }
                }
            }
        } catch (...) {
            diag << QStringLiteral("list %1 FAILED: %2")
                        .arg(dir, errorText(std::current_exception()));
        }
    }
    diag << QStringLiteral("dirs=%1 ewb=%2 zip=%3")
                .arg(dirs.size())
                .arg(ewbFiles.size())
                .arg(archives.size());

    // Loose files go before unpacked ones. The first file of an abbreviation wins in the sorting
    // below, so a loose NIV is preferred to one from an archive.
    QStringList files = ewbFiles;
    QStringList unpackFailures; // "<archive> could not be unpacked: <reason>"
    if (!archives.isEmpty()) {
        // Held by the notifier and not by this block, because the unpacked files are read again
        // during the imports. QTemporaryDir replaces the XXXXXX with random characters.
        _tempDir = std::make_unique<QTemporaryDir>(
            QDir(QDir::tempPath()).filePath(QStringLiteral("quorvantis_ewb_zip_XXXXXX")));
        if (!_tempDir->isValid())
            throw FileSystemError(QStringLiteral("cannot create a temporary folder: ") +
                                  _tempDir->errorString());
        for (int i = 0; i < archives.size(); ++i) {
            // Each archive gets a folder of its own, zip_0, zip_1 and so on, so files of the same
            // name from two archives do not overwrite each other.
            const QString out = QDir(_tempDir->path()).filePath(QStringLiteral("zip_%1").arg(i));
            QDir().mkpath(out);
            // A write failure does not discard what the call returned: those files are still
            // offered for import, and the failure is named in the final status.
            QString writeFailure;
            for (const QString& extracted : extractBiblesFromZip(
                     archives[i], out, diag, peeked.contains(archives[i]), &writeFailure))
                files << extracted;
            if (!writeFailure.isEmpty())
                unpackFailures << QStringLiteral("%1 could not be unpacked: %2")
                                      .arg(basenameOf(archives[i]), unpackReason(writeFailure));
        }
    }

    // Folders without a Bible in them count as a success with nothing to do. If an archive could
    // not be unpacked, the run fails, as Bibles may have been missed.
    if (files.isEmpty()) {
        _sendDiag(diag);
        if (!unpackFailures.isEmpty())
            _set(EwbImportPhase::fail, unpackFailures.join(QStringLiteral(" · ")), true, 0, 0, {},
                 unpackFailures);
        else
            _set(EwbImportPhase::success, QStringLiteral("No bibles found"), true);
        co_return;
    }

    // Nothing is deleted ahead of the imports, not even for a re-import of
    // everything: each version found replaces its predecessor only once it is
    // whole, so a run stopped anywhere never leaves less than there was.
    LocalBiblesRepository local(deps_.openDatabase);
    _set(EwbImportPhase::scanning, QStringLiteral("Comparing bibles against cloud + local…"),
         false);
    // Empty when the service cannot be reached or nobody is signed in. The run then goes on and
    // may import versions that the service also offers.
    const QStringList cloud = co_await _cloudAbbreviations();
    const std::vector<BibleVersion> localVersions = co_await local.listVersions();
    // Only EasyWorship imports count as synced; the same abbreviation from another source does not
    // keep a file from being imported.
    QSet<QString> synced;
    for (const BibleVersion& v : localVersions)
        if (v.source == BibleVersionSource::easyworship)
            synced.insert(v.abbreviation);
    // An import cut short (the program killed, a failed write) is run again.
    const QStringList unfinished =
        co_await local.listUnfinishedImports(BibleVersionSource::easyworship);
    if (!unfinished.isEmpty())
        diag << QStringLiteral("unfinished=") + unfinished.join(u',');
    const std::map<QString, int> storedBooks =
        co_await local.bookCounts(BibleVersionSource::easyworship);

    QStringList toImport, chosen, inCloud, alreadySynced, unreadable;
    // A file that cannot be read is a failure of the run, named with its reason.
    QStringList unreadableNotes;
    std::vector<EwbImportFailure> unreadableFailures;
    // The order of the tests matters. A version in the cloud is dropped before reimportAll is
    // looked at, so even an override leaves it out. Of two new NIV files the first is chosen and
    // the second is noted as a duplicate.
    for (const QString& file : files) {
        const EwbHeaderPeek peek = inspectEwbHeader(file);
        const auto& header = peek.header;
        if (!header) {
            unreadable << basenameOf(file);
            unreadableNotes << unreadableNote(basenameOf(file), peek.reason);
            // The state gets the error cut to 120 characters and the note gets the reason in plain
            // words, while the diagnostics take the error uncut.
            unreadableFailures.push_back({cutText(peek.error, 120), basenameOf(file)});
            diag << QStringLiteral("unreadable %1: %2").arg(basenameOf(file), peek.error);
        } else if (chosen.contains(header->abbreviation)) {
            diag
                << QStringLiteral("dup %1 skipped: %2").arg(header->abbreviation, basenameOf(file));
        } else if (cloud.contains(header->abbreviation)) {
            inCloud << header->abbreviation;
        } else if (reimportAll || !synced.contains(header->abbreviation) ||
                   unfinished.contains(header->abbreviation)) {
            chosen << header->abbreviation;
            toImport << file;
        } else if (const auto lacking = lacksBooks(file, header->abbreviation, storedBooks)) {
            // Reached only for a version that is synced and not marked unfinished, whose file
            // nevertheless names more books than are stored.
            diag << QStringLiteral("incomplete %1: %2 books").arg(header->abbreviation, *lacking);
            chosen << header->abbreviation;
            toImport << file;
        } else {
            alreadySynced << header->abbreviation;
        }
    }
    diag << QStringLiteral("classified: import=%1 cloud=%2 local=%3 unreadable=%4")
                .arg(toImport.size())
                .arg(inCloud.join(u','), alreadySynced.join(u','), unreadable.join(u','));

    if (toImport.isEmpty()) {
        _sendDiag(diag);
        // Counts the files found whose Bible is imported already: the built-in
        // King James text and versions of files not found now are no part of it.
        const qsizetype synced = alreadySynced.size();
        const bool failed = !unreadableNotes.isEmpty() || !unpackFailures.isEmpty();
        QStringList parts;
        // Two synced files and ESV in the cloud give "All 2 bibles already synced · 1 in cloud
        // (ESV)". With an unreadable file beside them the text starts "2 already synced", since
        // "All" would no longer be true, and the phase is fail.
        if (synced > 0)
            parts << (failed        ? QStringLiteral("%1 already synced").arg(synced)
                      : synced == 1 ? QStringLiteral("Already synced")
                                    : QStringLiteral("All %1 bibles already synced").arg(synced));
        if (!inCloud.isEmpty())
            parts << inCloudNote(inCloud);
        parts << unreadableNotes << unpackFailures;
        if (parts.isEmpty())
            parts << QStringLiteral("No bibles to import");
        // Nothing was imported, hence the zero counts, but the unreadable files are still passed
        // on as failures.
        _set(failed ? EwbImportPhase::fail : EwbImportPhase::success,
             parts.join(QStringLiteral(" · ")), true, 0, 0, unreadableFailures, parts);
        co_return;
    }

    EwbImporter importer(deps_.openDatabase);
    const int n = int(toImport.size());
    int imported = 0;
    qint64 verses = 0;
    QStringList skippedNotes, keptNotes, failedNotes;
    bool partial = false;
    std::vector<EwbImportFailure> failures;
    for (int i = 0; i < n; ++i) {
        const QString file = toImport[i];
        // Gives for example "Importing NIV (5/66 · 310)", followed by "bible 2/3" when several
        // files are to be imported. The callback is used within this round of the loop, whose
        // index it copies.
        const auto progress = [this, i, n](const EwbImportProgress& p) {
            QString text = QStringLiteral("Importing %1 (%2/%3 · %4)")
                               .arg(p.abbreviation)
                               .arg(p.bookIndex)
                               .arg(p.totalBooks)
                               .arg(formatThousands(p.versesSoFar));
            if (n >= 2)
                text += QStringLiteral("  bible %1/%2").arg(i + 1).arg(n);
            _set(EwbImportPhase::importing, text, false);
        };
        std::exception_ptr failure;
        // Filled when the importer refused to replace a fuller earlier version. It is caught by
        // its own type because the note needs its list of missing books.
        std::optional<EwbEarlierVersionKept> kept;
        EwbImportResult result;
        try {
            result = co_await importer.importFile(file, progress);
        } catch (const EwbEarlierVersionKept& e) {
            kept = e;
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        // A failed file is recorded and the loop goes on, so one bad Bible does not hold up the
        // others. A kept version takes this path too and counts as a failure, though its earlier
        // text is still there.
        if (failure) {
            const QString error = errorText(failure);
            debugPrint(QStringLiteral("[bibles] EW import FAILED for %1: %2")
                           .arg(basenameOf(file), error));
            debugPrint(QStringLiteral("[bibles] stack: (not recorded)"));
            failures.push_back({cutText(error, 120), basenameOf(file)});
            if (kept) {
                diag << QStringLiteral("kept %1: missing %2")
                            .arg(kept->abbreviation, kept->missingBooks.join(u','));
                keptNotes << keptNote(*kept);
            } else {
                failedNotes << QStringLiteral("%1 failed: %2")
                                   .arg(basenameOf(file), failureReason(failure));
            }
            continue;
        }
        // The version lists show the new version (and its new id) at once,
        // not only when the whole run ends.
        if (mounted())
            ref().container().invalidate(localBibleVersionsProvider);
        // A damaged Bible still counts as imported and its verses are added to the total; partial
        // alone turns the final phase to fail.
        if (const auto note = damagedNote(result)) {
            skippedNotes << *note;
            // Imported, but not whole: never in the colour of a whole import.
            partial = true;
        }
        debugPrint(QStringLiteral("[bibles] imported %1 (%2 verses, %3 books skipped)")
                       .arg(result.abbreviation)
                       .arg(result.versesImported)
                       .arg(result.booksSkipped));
        ++imported;
        verses += result.versesImported;
    }

    // Checked again because the notifier may have been disposed during the awaits. The merged list
    // watches both of these providers, so it is recomputed as well.
    if (mounted()) {
        ref().container().invalidate(localBibleVersionsProvider);
        ref().container().invalidate(cloudBibleVersionsProvider);
    }

    // The parts follow a fixed order, what went well first and the failures last. They are joined
    // for the message and passed on singly as the details.
    QStringList parts;
    if (imported > 0)
        parts
            << QStringLiteral("%1 imported · %2 verses").arg(imported).arg(formatThousands(verses));
    if (!inCloud.isEmpty())
        parts << inCloudNote(inCloud);
    if (!skippedNotes.isEmpty())
        parts << skippedNotes.join(", ");
    if (!keptNotes.isEmpty())
        parts << keptNotes.join(", ");
    parts << failedNotes << unreadableNotes << unpackFailures;
    // Added after the import failures, so that the unreadable files appear in the diagnostics and
    // the state and also count against a whole success below.
    failures.insert(failures.end(), unreadableFailures.begin(), unreadableFailures.end());
    QStringList failureTexts;
    for (const auto& f : failures)
        failureTexts << f.file + u':' + f.error;
    diag << QStringLiteral("result: imported=%1 verses=%2 failures=%3")
                .arg(imported)
                .arg(verses)
                .arg(failureTexts.join("; "));
    _sendDiag(diag);
    // Kept versions need no test of their own, as each is already among the failures. Archives
    // that could not be unpacked are not, so they are tested separately.
    const bool whole = failures.empty() && !partial && unpackFailures.isEmpty();
    _set(whole ? EwbImportPhase::success : EwbImportPhase::fail,
         parts.isEmpty() ? QStringLiteral("Nothing imported") : parts.join(QStringLiteral(" · ")),
         true, imported, int(verses), failures, parts);
}

// Returns the first of the known folders that exists, in the order the environment's list gives
// them. Whether it holds Bibles is for the caller to test with dirHasEwb.
std::optional<QString> EwbImportNotifier::_defaultPath() const {
    for (const QString& folder : easyWorshipBibleFolders(*deps_.environment))
        if (pathExists(folder))
            return folder;
    return std::nullopt;
}

// The path stored by an earlier wide search, given back unchecked: the folder may be gone by now,
// which the callers find out through dirHasEwb. An empty value counts as none.
std::optional<QString> EwbImportNotifier::_rememberedPath() {
    if (!mounted())
        return std::nullopt;
    const auto preferences = ref().read(preferencesProvider);
    const auto value = preferences->getString(QString::fromLatin1(kLastFoundPathKey));
    if (!value || value->isEmpty())
        return std::nullopt;
    return value;
}

// The quick look gives at most two folders, the default and the remembered one, and ends the
// search if either holds Bibles. An empty result means the wide search ran and found nothing.
QCoro::Task<QStringList> EwbImportNotifier::_resolveDirectories(QStringList& diag,
                                                                bool forceBroad) {
    if (!forceBroad) {
        QStringList taken;
        const auto defaultPath = _defaultPath();
        diag << QStringLiteral("tier1 default=") + defaultPath.value_or(QStringLiteral("null"));
        if (defaultPath && dirHasEwb(*defaultPath))
            taken << *defaultPath;
        const auto remembered = _rememberedPath();
        diag << QStringLiteral("tier2 cached=") + remembered.value_or(QStringLiteral("null"));
        // Left out when it is the default folder in another letter case, which would only be
        // listed twice. It is still tried when the default holds no Bibles.
        if (remembered &&
            !(taken.size() == 1 && taken[0].compare(*remembered, Qt::CaseInsensitive) == 0) &&
            dirHasEwb(*remembered))
            taken << *remembered;
        if (!taken.isEmpty()) {
            diag << QStringLiteral("resolved fast dirs=") + taken.join(QStringLiteral(", "));
            co_return taken;
        }
    }

    _set(EwbImportPhase::scanning, QStringLiteral("Searching for EasyWorship bibles…"), false);
    BibleSourceSearch search(deps_.environment);
    const std::vector<BibleSearchCandidate> candidates =
        co_await search.findEwbCandidates([this](const BibleSearchProgress& p) {
            // Keeps the status moving during a long search; the matches are added once there is at
            // least one.
            QString text = QStringLiteral("Searching… %1 files").arg(formatThousands(p.filesSeen));
            if (p.matches > 0)
                text += QStringLiteral(" · %1 matches").arg(p.matches);
            _set(EwbImportPhase::scanning, text, false);
        });
    QStringList logged;
    for (size_t i = 0; i < candidates.size() && int(i) < kBroadCandidatesLogged; ++i)
        logged << QStringLiteral("%1(%2)").arg(candidates[i].path).arg(candidates[i].count);
    diag << QStringLiteral("broad candidates=%1: %2").arg(candidates.size()).arg(logged.join("; "));
    if (candidates.empty())
        co_return QStringList();
    // The first candidate is remembered, so that the next ordinary sync can find it without a wide
    // search. A search without candidates has returned above and leaves the earlier path in place.
    if (mounted())
        ref()
            .read(preferencesProvider)
            ->setString(QString::fromLatin1(kLastFoundPathKey), candidates.front().path);
    QStringList paths;
    for (size_t i = 0; i < candidates.size() && int(i) < kBroadCandidatesKept; ++i)
        paths << candidates[i].path;
    co_return paths;
}

// Swallows every failure and gives the list gathered so far, normally empty, because the cloud
// comparison is a help and not a condition for a local import.
QCoro::Task<QStringList> EwbImportNotifier::_cloudAbbreviations() {
    QStringList abbreviations;
    std::exception_ptr failure;
    try {
        // Thrown into the surrounding try, so a disposed notifier is handled like an unreachable
        // service. It must come before ref() is used.
        if (!mounted())
            throw StateError("notifier disposed");
        const BibleVersionList cloud =
            co_await state::future(ref().container(), cloudBibleVersionsProvider);
        for (const BibleVersion& v : cloud)
            abbreviations << v.abbreviation;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        debugPrint(QStringLiteral("[bibles] cloud peek failed (degraded): ") + errorText(failure));
    co_return abbreviations;
}

// Keeps the end of the text, where the result or the error that stopped the run is written. A text
// of 4000 characters becomes the mark and its last 3500.
QString clipEwbDiagnostics(const QString& text) {
    if (text.size() <= kDiagLimit)
        return text;
    return QStringLiteral("[clipped]…") + text.right(kDiagLimit);
}

// Sent after successful runs as well as failed ones, and spawned so that the status does not wait
// for the report.
void EwbImportNotifier::_sendDiag(const QStringList& diag) {
    const QString text = clipEwbDiagnostics(diag.join(u'\n'));
    spawn(AppErrorHandler::report(QString::fromLatin1(report_codes::kBiblesImportDiagnostic), text,
                                  QStringLiteral("bible sync diagnostic")));
}

// Looks at the default folder, else the remembered one, and at loose .ewb files alone: archives
// are not opened and no wide search is started. Finding nothing new leaves the idle text as it is.
QCoro::Task<> EwbImportNotifier::peekStatus() {
    if (!mounted() || state().phase != EwbImportPhase::idle)
        co_return;
    try {
        std::optional<QString> folder;
        if (const auto defaultPath = _defaultPath(); defaultPath && dirHasEwb(*defaultPath))
            folder = defaultPath;
        else if (const auto remembered = _rememberedPath(); remembered && dirHasEwb(*remembered))
            folder = remembered;
        if (!folder)
            co_return;
        QStringList files;
        for (const QString& file : listFiles(*folder))
            if (file.toLower().endsWith(QLatin1String(".ewb")))
                files << file;
        // Settled before the service and the database are asked, so a computer without loose Bible
        // files costs no request.
        if (files.isEmpty())
            co_return;

        const QStringList cloud = co_await _cloudAbbreviations();
        LocalBiblesRepository local(deps_.openDatabase);
        const std::vector<BibleVersion> localVersions = co_await local.listVersions();
        QSet<QString> synced;
        for (const BibleVersion& v : localVersions)
            if (v.source == BibleVersionSource::easyworship)
                synced.insert(v.abbreviation);
        // An import cut short still waits to be synced.
        const QStringList unfinished =
            co_await local.listUnfinishedImports(BibleVersionSource::easyworship);
        const std::map<QString, int> storedBooks =
            co_await local.bookCounts(BibleVersionSource::easyworship);

        // Follows the rules of an ordinary sync: not in the cloud, and either not yet stored,
        // unfinished or short of books. A file without a readable header is passed over silently,
        // as the sync itself will name it.
        QStringList fresh;
        for (const QString& file : files) {
            const auto header = peekEwbHeader(file);
            if (header && !cloud.contains(header->abbreviation) &&
                (!synced.contains(header->abbreviation) ||
                 unfinished.contains(header->abbreviation) ||
                 lacksBooks(file, header->abbreviation, storedBooks)))
                fresh << header->abbreviation;
        }
        // The phase is tested again because the user may have started a sync during the awaits
        // above, and its progress must not be overwritten.
        if (fresh.isEmpty() || !mounted() || state().phase != EwbImportPhase::idle)
            co_return;
        // Not marked as finished, since no run took place: the state gets neither a time nor
        // details.
        _set(EwbImportPhase::diff,
             fresh.size() == 1 ? QStringLiteral("1 new bible to sync (%1)").arg(fresh[0])
                               : QStringLiteral("%1 new bibles to sync").arg(fresh.size()),
             false);
    } catch (...) {
        // A quiet look: whatever fails leaves the state as it is.
    }
}

} // namespace qv::bibles
