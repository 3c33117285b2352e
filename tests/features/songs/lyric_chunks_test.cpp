/*
 * Checks chunkLyricLines with a table of texts, line counts and expected chunks. A positive count
 * drops blank lines, trims the others and groups them, with a shorter last chunk if they do not
 * divide evenly.
 */
#include "features/songs/lyric_chunks.h"

#include <gtest/gtest.h>

namespace qv::songs {
namespace {

struct ChunkCase {
    const char* name;
    QString text;
    int lines;
    QStringList chunks;
};

TEST(LyricChunkRule, CutsSectionsIntoChunks) {
    const QString mixed = "A\n\nB\r\nC";
    const QString seven = "1\n2\n3\n4\n5\n6\n7";
    const QString blank = " \n\r\n\t\r  ";
    // Every kind of line break in one text. The "\r\r\n" after f is a lone carriage return and
    // then a CRLF, so it holds an empty line that must not count.
    const QString twelve = "a\rb\rc\r\nd\ne\n\nf\r\r\ng\nh\ni\nj\nk\nl\n";
    // A count of zero or less returns the trimmed text as one chunk with its inner breaks
    // untouched. Blank text then gives one empty chunk, while a positive count gives none.
    const ChunkCase cases[] = {
        {"mixed breaks by two", mixed, 2, {"A\nB", "C"}},
        {"mixed breaks by one", mixed, 1, {"A", "B", "C"}},
        {"mixed breaks by twelve", mixed, 12, {"A\nB\nC"}},
        {"mixed breaks by zero keeps inner blank lines", mixed, 0, {"A\n\nB\r\nC"}},
        {"negative count like zero", "\n  x\n\ny  \n", -3, {"x\n\ny"}},
        {"seven by three", seven, 3, {"1\n2\n3", "4\n5\n6", "7"}},
        {"blank text by one", blank, 1, {}},
        {"blank text by two", blank, 2, {}},
        {"blank text by zero", blank, 0, {""}},
        {"empty text by zero", "", 0, {""}},
        {"empty text by two", "", 2, {}},
        {"lone carriage returns separate", "x\ry\rz", 2, {"x\ny", "z"}},
        {"inner blanks and tabs stay", "  a \t b \t\n\tc  d", 1, {"a \t b", "c  d"}},
        {"twelve lines by twelve", twelve, 12, {"a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl"}},
        {"twelve lines by two", twelve, 2, {"a\nb", "c\nd", "e\nf", "g\nh", "i\nj", "k\nl"}},
        {"twelve lines by five", twelve, 5, {"a\nb\nc\nd\ne", "f\ng\nh\ni\nj", "k\nl"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chunkLyricLines(c.text, c.lines), c.chunks) << c.name;
}

} // namespace
} // namespace qv::songs
