#pragma once

// What the library column says about each source: counts, captions and
// tooltips, worked out from the import status and the sync status alone.

#include "features/songs/import/song_import_notifier.h"

#include <QString>
#include <optional>

namespace qv::songs_panel {

// "1 song", "12 songs".
QString songCountText(qint64 count);
// "All", then " · 1 song" or " · N songs" when the count is above 0.
QString allSourcesText(std::optional<qint64> count);
// Songs on disk (less the files that gave no song) that the library lacks.
qint64 missingFromLibrary(const std::optional<songs::SourceSyncStatus>& sync);

// Library files changed, added or gone since the songs were synced from
// them (0 when unknown or when the library holds none of the source's songs).
int changedOnDisk(const std::optional<songs::SourceSyncStatus>& sync);

struct SourceCaption {
    QString text; // empty: no caption
    bool amber = false;
    bool failed = false; // in the failure style

    bool operator==(const SourceCaption&) const = default;
};

// The first rule that applies: failed, missing songs, scanning, importing,
// files changed since the songs were read, finished, then what the sync
// status says ("In sync" only when the files the songs came from are as
// they were then). A failed run comes before the
// counts: it is never hidden behind them. `sync` is none while it
// loads or when it failed. A finished run's "just now" tells its age at nowMs.
SourceCaption sourceCaption(const songs::SongImportStatus& status,
                            const std::optional<songs::SourceSyncStatus>& sync, qint64 nowMs);
// "just now" under a minute, then "5 min ago", "3 h ago", "1 day ago", "4 days ago".
QString ageText(qint64 ageMs);
// How long until the age in the caption of this status changes; none when
// the caption shows no age.
std::optional<qint64> msUntilCaptionAges(const songs::SongImportStatus& status, qint64 nowMs);
QString syncTooltip(songs::SongSource source, qint64 missing);
QString overrideTooltip(songs::SongSource source);

} // namespace qv::songs_panel
