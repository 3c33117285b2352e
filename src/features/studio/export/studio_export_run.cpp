/*
 * Decides what an export started from the studio contains and hands it to StudioExportService.
 * runExport derives the subtitle, picks the generations for the mode, and calls the PDF or Word
 * writer for them. Everything is read from the passed state and transcript list; nothing is kept
 * between calls. An empty choice gives no path, while errors of the service pass through to the
 * caller.
 */
#include "features/studio/export/studio_export_run.h"

#include <QDateTime>

namespace qv::studio {

namespace {

const char* const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Fixed English names keep the text independent of the system's locale. Qt counts weekdays from
// Monday = 1 and months from 1, hence the - 1: 1 March 2026 has weekday 7 and month 3, giving "Sun
// 1 Mar 2026". The date must be valid, since both fields become indexes.
QString sermonDate(const QDate& d) {
    return QLatin1String(kWeekdays[d.dayOfWeek() - 1]) + QLatin1Char(' ') +
           QString::number(d.day()) + QLatin1Char(' ') + QLatin1String(kMonths[d.month() - 1]) +
           QLatin1Char(' ') + QString::number(d.year());
}

} // namespace

QString transcriptSlug(const StudioState& state, LoadedTranscripts transcripts) {
    if (state.selectedSessionIds.isEmpty())
        return QStringLiteral("unknown");
    const QString first = StudioState::sortedIds(state.selectedSessionIds).first();
    if (!transcripts || transcripts->isEmpty())
        return first.left(8);
    auto it = std::find_if(transcripts->begin(), transcripts->end(),
                           [&](const StudioTranscript& t) { return t.id == first; });
    // When the first selected id is not in the list, the list's first transcript names the file
    // instead.
    const StudioTranscript& t = it == transcripts->end() ? transcripts->first() : *it;
    const QString name = t.title.isEmpty() ? QStringLiteral("sermon-") + t.id.left(8) : t.title;
    const QString slug = StudioExportService::slugify(name);
    // A title without any a-z or 0-9, such as "!!!", slugs to nothing.
    return slug.isEmpty() ? QStringLiteral("sermon") : slug;
}

std::optional<QString> exportSubtitle(const StudioState& state, LoadedTranscripts transcripts) {
    if (!transcripts)
        return std::nullopt;
    // Only selected transcripts with a start count. The service shows the slug wherever this
    // function returns nothing.
    std::optional<QDateTime> latest;
    for (const StudioTranscript& t : *transcripts)
        if (state.selectedSessionIds.contains(t.id) && t.startedAt &&
            (!latest || *t.startedAt > *latest))
            latest = t.startedAt;
    if (!latest)
        return std::nullopt;
    // The stamp's own calendar fields: UTC for a stamp that carried a zone.
    return QStringLiteral("Sermon: ") + sermonDate(latest->date());
}

std::optional<StudioGeneration> activeGeneration(const StudioState& state) {
    const StudioPanel tab = state.activeTab;
    if (tab == StudioPanel::quotes || tab == StudioPanel::application) {
        // Quotes win on either of the two tabs, even when the application tab is the open one.
        if (auto quotes = state.generationFor(StudioPanel::quotes))
            return quotes;
        return state.generationFor(StudioPanel::application);
    }
    return state.generationFor(tab);
}

QList<StudioGeneration> tabGenerations(const StudioState& state) {
    const std::optional<StudioGeneration> active = activeGeneration(state);
    if (!active)
        return {};
    QList<StudioGeneration> out{*active};
    // Application is added only behind quotes; if it is itself the active generation, it is
    // already in the list and must not appear twice. Unlike the active one, it has to be complete.
    if (panelOf(*active) == StudioPanel::quotes)
        if (auto application = state.generationFor(StudioPanel::application);
            application && application->isComplete())
            out.append(*application);
    return out;
}

QList<StudioGeneration> completeGenerations(const StudioState& state) {
    QList<StudioGeneration> out;
    // The order of kStudioPanels becomes the order of the sections in the file.
    for (StudioPanel panel : kStudioPanels)
        if (auto g = state.generationFor(panel); g && g->isComplete())
            out.append(*g);
    return out;
}

std::optional<QString> runExport(const StudioState& state, LoadedTranscripts transcripts,
                                 ExportFormat format, ExportMode mode, const QString& slug,
                                 const StudioExportService& service) {
    const std::optional<QString> subtitle = exportSubtitle(state, transcripts);
    if (mode == ExportMode::panel) {
        const QList<StudioGeneration> generations = tabGenerations(state);
        if (generations.isEmpty())
            return std::nullopt;
        // The first generation names the file, so a list of quotes and application is exported
        // under the quotes panel.
        const StudioPanel panel = panelOf(generations.first());
        return format == ExportFormat::pdf
                   ? service.exportPdfPanel(generations, panel, subtitle, slug)
                   : service.exportWordPanel(generations, panel, subtitle, slug);
    }
    const QList<StudioGeneration> generations = completeGenerations(state);
    if (generations.isEmpty())
        return std::nullopt;
    return format == ExportFormat::pdf ? service.exportPdfAll(generations, subtitle, slug)
                                       : service.exportWordAll(generations, subtitle, slug);
}

} // namespace qv::studio
