/*
 * Gives each tag, in list order, a range of the verse that no earlier tag holds, then cuts the
 * verse at those ranges. The cutter moves one cursor forward, so it needs the ranges sorted and
 * disjoint, as the first function returns them.
 */
#include "features/verses/widgets/verse_tag_placement.h"

#include <algorithm>

namespace qv::verses {

std::vector<TagPlacement> placeVerseTags(const QString& plainText,
                                         const QStringList& englishWords) {
    const QString lower = plainText.toLower();
    std::vector<TagPlacement> placed;
    for (int i = 0; i < englishWords.size(); ++i) {
        const QString word = englishWords[i].trimmed().toLower();
        if (word.isEmpty())
            continue;
        const int len = int(word.size());
        int found = int(lower.indexOf(word, 0));
        // Ends are exclusive, so ranges may touch: with 3 to 6 taken, a two-letter word at 5
        // clashes, while one at 6 is free.
        auto overlaps = [&](int pos) {
            return std::any_of(placed.begin(), placed.end(), [&](const TagPlacement& p) {
                return pos < p.end && pos + len > p.start;
            });
        };
        // Advancing by one, not by the word's length, also tries occurrences that overlap the
        // rejected one.
        while (found >= 0 && overlaps(found))
            found = int(lower.indexOf(word, found + 1));
        if (found < 0)
            continue;
        placed.push_back({found, found + len, i});
    }
    std::stable_sort(
        placed.begin(), placed.end(),
        [](const TagPlacement& a, const TagPlacement& b) { return a.start < b.start; });
    return placed;
}

std::vector<TagSegment> tagSegments(const QString& plainText,
                                    const std::vector<TagPlacement>& placements) {
    std::vector<TagSegment> out;
    int cursor = 0;
    for (const TagPlacement& p : placements) {
        if (p.start > cursor)
            out.push_back({plainText.mid(cursor, p.start - cursor), -1});
        out.push_back({plainText.mid(p.start, p.end - p.start), p.tagIndex});
        cursor = p.end;
    }
    if (cursor < plainText.size())
        out.push_back({plainText.mid(cursor), -1});
    return out;
}

} // namespace qv::verses
