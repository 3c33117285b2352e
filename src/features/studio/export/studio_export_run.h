#pragma once

// The choices of an export started from the generation pane, without the
// pane: the transcript slug, the subtitle, which generations go into the file
// and which writer runs.

#include "features/studio/data/studio_records.h"
#include "features/studio/export/studio_export_service.h"
#include "features/studio/state/studio_state.h"

#include <QList>
#include <QString>
#include <optional>

namespace qv::studio {

enum class ExportFormat { pdf, docx };
enum class ExportMode { panel, all };

// The transcript list when it is loaded; null while loading or after a failure.
using LoadedTranscripts = const QList<StudioTranscript>*;

// Names the file after the first selected transcript (ids sorted by UTF-16
// code units): its title made a slug, "sermon-" and the id's first eight
// characters when untitled, "sermon" when nothing is left; the id's first
// eight characters while the list is not loaded; "unknown" without selection.
QString transcriptSlug(const StudioState& state, LoadedTranscripts transcripts);

// "Sermon: Sun 1 Mar 2026" from the latest start of the selected listed
// transcripts, read in the time zone of its stamp; nothing without one.
std::optional<QString> exportSubtitle(const StudioState& state, LoadedTranscripts transcripts);

// The generation that the active tab shows: on the quotes and application
// tab the quotes one, else the application one; whatever its status.
std::optional<StudioGeneration> activeGeneration(const StudioState& state);

// What the active tab's export holds: its generation, and on the quotes and
// application tab the complete application list after the quotes, since the
// file is titled for both.
QList<StudioGeneration> tabGenerations(const StudioState& state);

// The complete generations of the selection, quotes, application,
// devotional, summary, then Bible study.
QList<StudioGeneration> completeGenerations(const StudioState& state);

// Runs one export; the written file's path, or nothing when there was nothing
// to export. Failures are thrown.
std::optional<QString> runExport(const StudioState& state, LoadedTranscripts transcripts,
                                 ExportFormat format, ExportMode mode, const QString& slug,
                                 const StudioExportService& service);

} // namespace qv::studio
