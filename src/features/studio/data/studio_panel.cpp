/*
 * Gives each panel its slug and its label, and finds a panel again from its slug by trying the
 * listed panels in turn, so both directions share one table.
 */
#include "features/studio/data/studio_panel.h"

namespace qv::studio {

QString panelSlug(StudioPanel panel) {
    switch (panel) {
    case StudioPanel::quotes:
        return QStringLiteral("quotes");
    case StudioPanel::application:
        return QStringLiteral("application");
    case StudioPanel::devotional:
        return QStringLiteral("devotional");
    case StudioPanel::summary:
        return QStringLiteral("summary");
    case StudioPanel::bibleStudy:
        return QStringLiteral("bible_study");
    }
    // Reached only by a value outside the cases above.
    return {};
}

QString panelLabel(StudioPanel panel) {
    switch (panel) {
    // Two panels share this label, so a label cannot identify a panel; the slug can.
    case StudioPanel::quotes:
    case StudioPanel::application:
        return QStringLiteral("Quotes & Application");
    case StudioPanel::devotional:
        return QStringLiteral("Devotionals");
    case StudioPanel::summary:
        return QStringLiteral("Summary");
    case StudioPanel::bibleStudy:
        return QStringLiteral("Bible study");
    }
    return {};
}

// The match is exact, including case: "Quotes" finds nothing.
std::optional<StudioPanel> panelFromSlug(const QString& text) {
    for (StudioPanel panel : kStudioPanels)
        if (panelSlug(panel) == text)
            return panel;
    return std::nullopt;
}

} // namespace qv::studio
