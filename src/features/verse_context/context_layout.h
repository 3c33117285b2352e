#pragma once

// The widths of the verse context tab's row, worked out whole for each layout
// pass from the available width, the stored preferences and any grip drag.

#include <optional>

namespace qv::verse_context {

struct ContextLayoutInput {
    double width = 0;
    double highConfWidth = 320;
    double searchWidth = 320;
    bool searchExpanded = true;
    double versionsWidth = 70;
    // What the versions column's header word needs; the column never goes
    // below it, nor below 60.
    double versionsLeast = 0;
    double rightRatio = 0.5;
    bool strongsOn = false;
    // In Strong's mode the search column may fold to its rail to leave the
    // reading columns their room (false once the operator unfolds it).
    bool searchMayFold = true;
    // Values of a grip drag under way, each empty outside its drag.
    std::optional<double> highConfDrag;
    std::optional<double> searchDrag;
    std::optional<double> versionsDrag;
    std::optional<double> readerDragRatio;
};

struct ContextLayout {
    static constexpr double kSeparator = 8;
    // In Strong's mode, the least widths at which the reading column's verses
    // and the Strong's card read with their words whole.
    static constexpr double kReaderLeast = 250;
    static constexpr double kStrongsLeast = 230;
    // The narrowest search column whose field still shows a reference whole.
    static constexpr double kSearchLeastToRead = 180;

    double highConf = 0;
    bool highConfOpen = false;
    double available = 0; // what is left after high-confidence and separators
    double search = 0;
    double versionsMax = 0;
    double versions = 0;
    double rest = 0;
    double reader = 0;
    double strongs = 0; // 0 without Strong's mode
    int separators = 3;
    // The search column is expanded in the preferences but folded to its
    // rail here (Strong's mode in a narrow tab).
    bool searchFolded = false;
};

// A clamp that never fails on an empty range (the lower bound wins) and keeps
// a value that is not a number out of the result.
double clampRoom(double value, double low, double high);

ContextLayout computeContextLayout(const ContextLayoutInput& in);

} // namespace qv::verse_context
