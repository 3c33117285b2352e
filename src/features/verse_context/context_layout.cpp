#include "features/verse_context/context_layout.h"

#include <algorithm>
#include <cmath>

namespace qv::verse_context {

double clampRoom(double value, double low, double high) {
    if (std::isnan(value))
        return low;
    // A narrow tab can leave no room between the bounds: the lower bound wins,
    // so no column ever gets a negative width.
    return std::max(low, std::min(value, high));
}

namespace {

// In Strong's mode the reading and Strong's columns keep widths at which
// their words read whole: what they lack comes from the search column (down
// to the width where its field still reads, or folded to its rail when that
// is not enough: its passage is open by now), then the versions column (down
// to its floor), then an open high-confidence column (down to its 220). The
// stored widths stay as they are; only this layout narrows them.
void makeRoomToRead(const ContextLayoutInput& in, double versionsLeast, ContextLayout& out) {
    double lacking = ContextLayout::kReaderLeast + ContextLayout::kStrongsLeast - out.rest;
    const auto take = [&](double& width, double floor) {
        const double given = std::clamp(width - floor, 0.0, std::max(0.0, lacking));
        width -= given;
        out.rest += given;
        lacking -= given;
        return given;
    };
    if (lacking <= 0)
        return;
    if (in.searchExpanded) {
        const double floor = std::min(out.search, ContextLayout::kSearchLeastToRead);
        if (in.searchMayFold && out.search - floor < lacking) {
            out.rest += out.search - 40;
            lacking -= out.search - 40;
            out.search = 40;
            out.searchFolded = true;
        } else {
            take(out.search, floor);
        }
    }
    take(out.versions, versionsLeast);
    if (out.highConfOpen)
        out.available += take(out.highConf, 220);
}

} // namespace

ContextLayout computeContextLayout(const ContextLayoutInput& in) {
    ContextLayout out;
    const double w = in.width;
    out.highConf = clampRoom(in.highConfDrag.value_or(in.highConfWidth), 40, 0.4 * w);
    out.highConfOpen = !std::isnan(out.highConf) && out.highConf >= 80;
    out.separators = in.strongsOn ? 4 : 3;
    out.available = w - out.highConf - ContextLayout::kSeparator * out.separators;
    const double a = out.available;
    // 60 px cuts "Version" in the program's bold face: the word sets the floor.
    const double least = std::max(60.0, in.versionsLeast);
    // Right of the versions the reading column keeps 120, and in Strong's
    // mode the Strong's column another 120; there the search leaves the
    // versions column its floor too, or the two would share 120.
    const double right = in.strongsOn ? 240 : 120;
    const double searchMax = in.strongsOn ? a - right - least : a - right;
    out.search =
        in.searchExpanded ? clampRoom(in.searchDrag.value_or(in.searchWidth), 120, searchMax) : 40;
    out.versionsMax = clampRoom(a - out.search - right, least, std::max(200.0, least));
    out.versions = clampRoom(in.versionsDrag.value_or(in.versionsWidth), least, out.versionsMax);
    out.rest = std::max(0.0, a - out.search - out.versions);
    if (in.strongsOn) {
        makeRoomToRead(in, least, out);
        const double ratio = in.readerDragRatio.value_or(in.rightRatio);
        const bool roomy = out.rest >= ContextLayout::kReaderLeast + ContextLayout::kStrongsLeast;
        const double low = roomy ? ContextLayout::kReaderLeast : 120;
        const double high = out.rest - (roomy ? ContextLayout::kStrongsLeast : 120);
        out.reader = std::min(out.rest, clampRoom(ratio * out.rest, low, high));
        out.strongs = out.rest - out.reader;
    } else {
        out.reader = out.rest;
        out.strongs = 0;
    }
    return out;
}

} // namespace qv::verse_context
