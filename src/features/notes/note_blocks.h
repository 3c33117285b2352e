#pragma once

// A note cut into blocks: stretches between blank lines, each shown, staged
// and put live on its own.

#include <QString>
#include <vector>

namespace qv::notes {

struct NoteBlockSpan {
    qsizetype start = 0; // offset in the document
    qsizetype end = 0;   // just after the block, taking in the line break that ends it
    QString text;        // trimmed

    bool operator==(const NoteBlockSpan&) const = default;
};

// Blocks are separated by two or more line feeds in a row; blank or
// white-space-only stretches give none. The end takes in one character after
// the stretch (at most docLength) so a slice carries the last line's format.
std::vector<NoteBlockSpan> noteBlockSpans(const QString& text, qsizetype docLength);

} // namespace qv::notes
