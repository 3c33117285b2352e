/*
 * Cuts a note's plain text into blocks in one pass, measuring each run of line feeds and closing a
 * block where the run has two or more.
 */
#include "features/notes/note_blocks.h"

#include <algorithm>

namespace qv::notes {

namespace {

void addSpan(std::vector<NoteBlockSpan>& spans, const QString& text, qsizetype start, qsizetype end,
             qsizetype docLength) {
    const QString trimmed = text.mid(start, end - start).trimmed();
    if (trimmed.isEmpty())
        return;
    spans.push_back({start, std::min(docLength, end + 1), trimmed});
}

} // namespace

std::vector<NoteBlockSpan> noteBlockSpans(const QString& text, qsizetype docLength) {
    std::vector<NoteBlockSpan> spans;
    qsizetype segmentStart = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != QLatin1Char('\n')) {
            ++i;
            continue;
        }
        qsizetype runEnd = i;
        while (runEnd < text.size() && text[runEnd] == QLatin1Char('\n'))
            ++runEnd;
        // For "a\nb\n\n\nc" the single break stays inside the first block, which spans 0 to 4; the
        // run of three ends it, and the next starts at 6.
        if (runEnd - i >= 2) {
            addSpan(spans, text, segmentStart, i, docLength);
            segmentStart = runEnd;
        }
        i = runEnd;
    }
    addSpan(spans, text, segmentStart, text.size(), docLength);
    return spans;
}

} // namespace qv::notes
