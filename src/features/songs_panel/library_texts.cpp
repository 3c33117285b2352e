#include "features/songs_panel/library_texts.h"

#include <algorithm>

namespace qv::songs_panel {

using songs::SongImportPhase;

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
    const qint64 onDisk = std::max<qint64>(0, qint64(*sync->onDisk) - sync->skipped);
    return std::max<qint64>(0, onDisk - sync->inLibrary);
}

SourceCaption sourceCaption(const songs::SongImportStatus& status,
                            const std::optional<songs::SourceSyncStatus>& sync) {
    if (const qint64 missing = missingFromLibrary(sync); missing > 0)
        return {QStringLiteral("+%1 on disk").arg(songCountText(missing)), true};
    switch (status.phase) {
    case SongImportPhase::scanning:
        return {status.message.value_or(QStringLiteral("Scanning…"))};
    case SongImportPhase::importing:
        if (status.inserted && status.scanned)
            return {QStringLiteral("Syncing %1/%2…").arg(*status.inserted).arg(*status.scanned)};
        return {QStringLiteral("Syncing…")};
    case SongImportPhase::fail:
        return {status.message.value_or(QStringLiteral("Sync failed — tap to retry"))};
    case SongImportPhase::success:
        return {status.message.value_or(QString())};
    case SongImportPhase::idle:
        break;
    }
    if (sync && sync->inLibrary > 0)
        return {QStringLiteral("In sync · ") + songCountText(sync->inLibrary)};
    if (!sync || !sync->onDisk)
        return {QStringLiteral("Not synced yet")};
    if (sync->inLibrary == 0 && *sync->onDisk == 0)
        return {QStringLiteral("No songs found")};
    return {};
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
