/*
 * Splits lyrics into trimmed, non-blank lines and groups these into chunks for display. Blank
 * lines are dropped before the grouping, so they neither count towards a chunk nor end one.
 */
#include "features/songs/lyric_chunks.h"

namespace qv::songs {

QStringList lyricLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    auto take = [&](qsizetype end) {
        const QString line = text.mid(start, end - start).trimmed();
        if (!line.isEmpty())
            lines << line;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        take(i);
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // The last line has no break after it, so the loop has not taken it.
    take(n);
    return lines;
}

QStringList chunkLyricLines(const QString& text, int linesPerChunk) {
    // Also keeps the loop below from standing still on a step of 0. Blank text gives one empty
    // chunk here, but no chunk at all with a count of 1 or more.
    if (linesPerChunk < 1)
        return {text.trimmed()};
    const QStringList lines = lyricLines(text);
    QStringList chunks;
    // Five lines at two per chunk start at 0, 2 and 4 and give chunks of 2, 2 and 1 lines.
    for (qsizetype i = 0; i < lines.size(); i += linesPerChunk)
        chunks << lines.mid(i, linesPerChunk).join(u'\n');
    return chunks;
}

} // namespace qv::songs
