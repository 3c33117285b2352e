/*
 * Computes the column widths by arithmetic alone, without touching widgets or state: the library
 * comes first, then the remainder after the separators is divided by a clamped share.
 */
#include "features/songs_panel/songs_panel_columns.h"

#include <algorithm>
#include <cmath>

namespace qv::songs_panel {

double largestLibraryWidth(double panelWidth) {
    return std::clamp(panelWidth * 0.5, kMinLibraryWidth, kMaxLibraryWidth);
}

double clampSearchShare(double share, double rest) {
    if (rest < 2 * kMinColumnWidth || !std::isfinite(share))
        return 0.5;
    return std::clamp(share, kMinColumnWidth / rest, 1 - kMinColumnWidth / rest);
}

SongsPanelColumns computeSongsPanelColumns(const SongsPanelColumnInputs& in) {
    SongsPanelColumns out;
    out.largestLibrary = largestLibraryWidth(in.width);
    if (in.libraryExpanded) {
        const double wanted = in.draggedLibraryWidth.value_or(in.libraryWidth);
        // NaN compares false with both bounds and would slip through std::clamp, so a width that
        // isn't finite becomes the minimum. A dragged width takes precedence over the stored one.
        out.library = std::isfinite(wanted)
                          ? std::clamp(wanted, kMinLibraryWidth, out.largestLibrary)
                          : kMinLibraryWidth;
    } else {
        out.library = kCollapsedLibraryWidth;
    }
    out.rest = std::max(0.0, in.width - out.library - kSeparators);
    out.share = clampSearchShare(in.draggedShare.value_or(in.detectionsRatio), out.rest);
    out.search = out.share * out.rest;
    out.sections = out.rest - out.search;
    return out;
}

} // namespace qv::songs_panel
