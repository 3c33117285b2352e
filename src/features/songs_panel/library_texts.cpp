/*
 * Turns the import status and the disk comparison of one song source into the short texts of the
 * library column. The results depend on the arguments alone: the caller passes the time in, so the
 * same input gives the same text. sourceCaption goes through its cases in order and returns at the
 * first that applies. msUntilCaptionAges belongs with it: both decide through showsAge whether an
 * age is shown and count it from status.at, so a caller can tell when the caption has to be built
 * again.
 */
#include "features/songs_panel/library_texts.h"

#include <algorithm>

namespace qv::songs_panel {

using songs::SongImportPhase;

namespace {

constexpr qint64 kMinuteMs = 60'000;
constexpr qint64 kHourMs = 60 * kMinuteMs;
constexpr qint64 kDayMs = 24 * kHourMs;
// How a finished run's message ends; the panel tells the age there instead.
const QString kJustNowSuffix = QStringLiteral(" · just now");

// The exact suffix matters, since sourceCaption cuts it off by length and puts the age there. A
// success message that ends otherwise is shown unchanged.
bool showsAge(const songs::SongImportStatus& status) {
    return status.phase == SongImportPhase::success && status.at && status.message &&
           status.message->endsWith(kJustNowSuffix);
}

} // namespace

QString ageText(qint64 ageMs) {
    // Negative ages land here too. The divisions below round down: 119'999 ms gives "1 min ago"
    // and 47 hours give "1 day ago".
    if (ageMs < kMinuteMs)
        return QStringLiteral("just now");
    if (ageMs < kHourMs)
        return QStringLiteral("%1 min ago").arg(ageMs / kMinuteMs);
    if (ageMs < kDayMs)
        return QStringLiteral("%1 h ago").arg(ageMs / kHourMs);
    const qint64 days = ageMs / kDayMs;
    return days == 1 ? QStringLiteral("1 day ago") : QStringLiteral("%1 days ago").arg(days);
}

std::optional<qint64> msUntilCaptionAges(const songs::SongImportStatus& status, qint64 nowMs) {
    if (!showsAge(status))
        return std::nullopt;
    // A finish time ahead of nowMs counts as age 0, which keeps the remainder below from going
    // negative.
    const qint64 age = std::max<qint64>(0, nowMs - status.at->toMSecsSinceEpoch());
    // The step is the unit ageText uses at this age, so the text changes at its next multiple. At
    // 90'000 ms the step is a minute and 30'000 ms remain; at exactly 60'000 ms a full minute
    // remains, so the result is above 0.
    const qint64 step = age < kHourMs ? kMinuteMs : age < kDayMs ? kHourMs : kDayMs;
    return step - age % step;
}

QString songCountText(qint64 count) {
    if (count == 1)
        return QStringLiteral("1 song");
    return QStringLiteral("%1 songs").arg(count);
}

QString allSourcesText(std::optional<qint64> count) {
    if (count && *count > 0)
        return QStringLiteral("All · ") + songCountText(*count);
    return QStringLiteral("All");
}

qint64 missingFromLibrary(const std::optional<songs::SourceSyncStatus>& sync) {
    if (!sync || !sync->onDisk)
        return 0;
    // With 120 on disk, 5 skipped and 100 in the library, 15 are missing. The clamps give 0 when
    // the library holds more songs than the disk.
    const qint64 onDisk = std::max<qint64>(0, qint64(*sync->onDisk) - sync->skipped);
    return std::max<qint64>(0, onDisk - sync->inLibrary);
}

SourceCaption sourceCaption(const songs::SongImportStatus& status,
                            const std::optional<songs::SourceSyncStatus>& sync, qint64 nowMs) {
    if (status.phase == SongImportPhase::fail)
        return {status.message.value_or(QStringLiteral("Sync failed — tap to retry")), false, true};
    // Tested ahead of the running phases, so the amber count stays up during a scan or an import
    // while sync still reports missing songs.
    if (const qint64 missing = missingFromLibrary(sync); missing > 0)
        return {QStringLiteral("+%1 on disk").arg(songCountText(missing)), true};
    if (status.phase == SongImportPhase::scanning)
        return {status.message.value_or(QStringLiteral("Scanning…"))};
    if (status.phase == SongImportPhase::importing) {
        if (status.inserted && status.scanned)
            return {QStringLiteral("Syncing %1/%2…").arg(*status.inserted).arg(*status.scanned)};
        return {QStringLiteral("Syncing…")};
    }
    // Files changed since the songs were read from them, also after a run
    // that finished: what the library lacks comes before what the run did.
    if (const int changed = changedOnDisk(sync); changed > 0)
        return {changed == 1 ? QStringLiteral("1 file changed on disk")
                             : QStringLiteral("%1 files changed on disk").arg(changed),
                true};
    if (status.phase == SongImportPhase::success) {
        if (showsAge(status)) {
            const qint64 age = std::max<qint64>(0, nowMs - status.at->toMSecsSinceEpoch());
            // At an age of 300'000 ms, "12 added · just now" becomes "12 added · 5 min ago".
            return {status.message->chopped(kJustNowSuffix.size()) + QStringLiteral(" · ") +
                    ageText(age)};
        }
        return {status.message.value_or(QString())};
    }
    if (sync && sync->inLibrary > 0) {
        const QString count = songCountText(sync->inLibrary);
        if (!sync->onDisk)
            return {count + QStringLiteral(" · folder not found")};
        // An unset `differing` means it is unknown whether the files changed, so "In sync" can't
        // be claimed. A value above 0 has already returned.
        if (!sync->differing)
            return {count + QStringLiteral(" · tap sync to check")};
        return {QStringLiteral("In sync · ") + count};
    }
    if (!sync || !sync->onDisk)
        return {QStringLiteral("Not synced yet")};
    if (sync->inLibrary == 0 && *sync->onDisk == 0)
        return {QStringLiteral("No songs found")};
    // Reached when there are files on disk but no songs from them and none missing, such as 5
    // files that were all skipped.
    return {};
}

// The 0 stands for both "no change" and "unknown", which is why sourceCaption looks at `differing`
// itself before it says "In sync".
int changedOnDisk(const std::optional<songs::SourceSyncStatus>& sync) {
    return sync && sync->differing && sync->inLibrary > 0 ? *sync->differing : 0;
}

QString syncTooltip(songs::SongSource source, qint64 missing) {
    const QString fullScan = QStringLiteral("\nLong-press: full disk scan (skips cache)");
    if (missing > 0)
        return QStringLiteral("Tap to sync — %1 on disk not in library yet")
                   .arg(songCountText(missing)) +
               fullScan;
    return QStringLiteral("Sync — add new songs from ") + songs::sourceDisplayName(source) +
           fullScan;
}

QString overrideTooltip(songs::SongSource source) {
    return QStringLiteral("Override — wipe and re-sync all %1 songs")
        .arg(songs::sourceDisplayName(source));
}

} // namespace qv::songs_panel
