#pragma once

// The widths of the songs panel's three columns for one panel width.

#include <optional>

namespace qv::songs_panel {

struct SongsPanelColumns {
    double library = 0;
    // The widest the library column may be dragged.
    double largestLibrary = 0;
    // What is left for the search and sections columns.
    double rest = 0;
    double share = 0.5;
    double search = 0;
    double sections = 0;
};

struct SongsPanelColumnInputs {
    double width = 0;
    bool libraryExpanded = true;
    double libraryWidth = 280;
    double detectionsRatio = 0.5;
    // While a grip is dragged.
    std::optional<double> draggedLibraryWidth{};
    std::optional<double> draggedShare{};
};

inline constexpr double kMinLibraryWidth = 220;
inline constexpr double kMaxLibraryWidth = 480;
inline constexpr double kCollapsedLibraryWidth = 40;
inline constexpr double kSeparators = 16;
inline constexpr double kMinColumnWidth = 200;

// Half the panel, kept within 220..480.
double largestLibraryWidth(double panelWidth);
// The share clamped so that both columns keep 200 px; with less than 400 px
// left the bounds cross and the two columns split evenly.
double clampSearchShare(double share, double rest);
SongsPanelColumns computeSongsPanelColumns(const SongsPanelColumnInputs& in);

} // namespace qv::songs_panel
