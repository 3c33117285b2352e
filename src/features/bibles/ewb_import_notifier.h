#pragma once

#include "features/bibles/ewb_importer.h"
#include "platform/state/providers.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class QTemporaryDir;

namespace qv::bibles {

class BibleSearchEnvironment;

enum class EwbImportPhase { idle, scanning, diff, importing, success, fail };

struct EwbImportFailure {
    QString error; // at most 120 characters, then "…"
    QString file;
    bool operator==(const EwbImportFailure&) const = default;
};

// Where a Bible sync stands, and the one-line status the console shows.
struct EwbImportStatus {
    EwbImportPhase phase = EwbImportPhase::idle;
    std::optional<QString> message;
    int importedCount = 0;
    int verseCount = 0;
    std::vector<EwbImportFailure> failures;
    std::optional<QDateTime> finishedAt; // local time; absent while a run is under way
    // The finished run's notice whole, one part a line (the line beside the
    // button may be cut at the column's width).
    QStringList details{};

    // The text beside the sync button.
    QString displayText() const;
    // True while a run is searching, comparing or importing.
    bool isBusy() const;
};

// What a sync reaches outside itself besides the providers; tests point these
// at a temporary tree and a database file of their own.
struct EwbImportDependencies {
    std::shared_ptr<const BibleSearchEnvironment> environment; // empty: the system's
    EwbImporter::Opener openDatabase;                          // empty: BiblesDb::open
    bool peekAfterCreation = true;
};

// Runs a Bible sync: finds EasyWorship's Bible files (also in archives),
// compares them with the service's and the local versions, imports the new ones
// and keeps a status line. Right after creation it takes a quiet look at the
// known folder and announces new Bibles.
class EwbImportNotifier : public state::Notifier<EwbImportStatus> {
public:
    static constexpr const char* kLastFoundPathKey =
        "quorvantis_bibles_last_found_path_easyworship";

    explicit EwbImportNotifier(EwbImportDependencies dependencies = {});
    ~EwbImportNotifier() override;

    EwbImportStatus build(state::Ref& ref) override;

    // A tap: the quick folders first, the whole disk when they hold nothing.
    QCoro::Task<> runSync();
    // A long press: search the whole disk and re-import every EasyWorship Bible
    // (each replaces its earlier import only once it is whole).
    QCoro::Task<> runOverride();
    // The quiet look after creation (scheduled by the first build).
    QCoro::Task<> peekStatus();

    bool isRunning() const { return _running; }

private:
    // reimportAll: imports also the versions already synced.
    QCoro::Task<> _runImport(bool forceBroad, bool reimportAll = false);
    QCoro::Task<> _runImportInner(QStringList& diag, bool forceBroad, bool reimportAll);
    QCoro::Task<QStringList> _resolveDirectories(QStringList& diag, bool forceBroad);
    std::optional<QString> _defaultPath() const;
    std::optional<QString> _rememberedPath();
    QCoro::Task<QStringList> _cloudAbbreviations();
    void _sendDiag(const QStringList& diag);
    void _set(EwbImportPhase phase, std::optional<QString> message, bool finished,
              int importedCount = 0, int verseCount = 0,
              std::vector<EwbImportFailure> failures = {}, QStringList details = {});

    EwbImportDependencies deps_;
    bool _running = false;
    std::unique_ptr<QTemporaryDir> _tempDir;
    // Cancels the scheduled peek when the notifier goes first.
    std::unique_ptr<QObject> scheduleGuard_;
    bool peekScheduled_ = false;
};

extern const state::NotifierProvider<EwbImportNotifier> ewbImportProvider;

// Whether a folder directly holds a Bible file (for EasyWorship's folders, an
// archive counts too).
bool dirHasEwb(const QString& folder);
// True when the lower-cased path contains "easyworship" or "softouch".
bool isEwTreePath(const QString& path);
// A diagnostics text as it is sent: at most its last 3,500 characters behind
// "[clipped]…".
QString clipEwbDiagnostics(const QString& text);

} // namespace qv::bibles
