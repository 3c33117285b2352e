#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace qv::verses {

// Where one tag's English word landed: offsets into the bracket-free verse
// text (end exclusive) and the tag's index in the order the service sent.
struct TagPlacement {
    int start = 0;
    int end = 0;
    int tagIndex = 0;
    bool operator==(const TagPlacement&) const = default;
};

// A piece of the bracket-free verse: plain (tagIndex -1) or one tag's word.
struct TagSegment {
    QString text;
    int tagIndex = -1;
    bool operator==(const TagSegment&) const = default;
};

// Places each tag's word on its first free occurrence (case-insensitive
// substring, not bound to word boundaries), skipping words that are blank or
// find no free occurrence. Sorted by start.
std::vector<TagPlacement> placeVerseTags(const QString& plainText, const QStringList& englishWords);

// The bracket-free text cut at the placements, in text order; tagged pieces
// keep the case as written in the verse.
std::vector<TagSegment> tagSegments(const QString& plainText,
                                    const std::vector<TagPlacement>& placements);

} // namespace qv::verses
