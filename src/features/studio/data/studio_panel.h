#pragma once

#include <QString>
#include <array>
#include <optional>

namespace qv::studio {

// The kinds of study material. The order is used: the export and the page
// pick labels and tab bodies by position.
enum class StudioPanel { quotes, application, devotional, summary, bibleStudy };

inline constexpr std::array<StudioPanel, 5> kStudioPanels{
    StudioPanel::quotes, StudioPanel::application, StudioPanel::devotional, StudioPanel::summary,
    StudioPanel::bibleStudy};

// The service's name of the panel ("bible_study" for bibleStudy).
QString panelSlug(StudioPanel panel);
// Quotes and application share one tab and so one label.
QString panelLabel(StudioPanel panel);
// The panel whose slug equals text exactly (case-sensitive), or nothing.
std::optional<StudioPanel> panelFromSlug(const QString& text);

} // namespace qv::studio
