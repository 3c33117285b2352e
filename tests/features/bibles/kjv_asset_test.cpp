/*
 * Checks the bundled King James asset as data: its books and their order, its numbering, its
 * totals, the form of each verse and a few exact texts. The asset is parsed once for the suite,
 * and the tests then read that one shared document without changing it. One test also holds the
 * verse count table of the references feature against the asset, so the two cannot drift apart.
 * The order checks need a Json type that keeps members as the file lists them; a sorted map would
 * put "1 Chronicles" before "Genesis".
 */
#include "base/json/json.h"
#include "features/bibles/kjv_asset.h"
#include "features/references/verse_counts.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace qv::bibles {
namespace {

// Written out here on purpose: the asset is checked against an independent copy
// of the canonical names and their order.
const char* const kBooks[] = {
    "Genesis",
    "Exodus",
    "Leviticus",
    "Numbers",
    "Deuteronomy",
    "Joshua",
    "Judges",
    "Ruth",
    "1 Samuel",
    "2 Samuel",
    "1 Kings",
    "2 Kings",
    "1 Chronicles",
    "2 Chronicles",
    "Ezra",
    "Nehemiah",
    "Esther",
    "Job",
    "Psalms",
    "Proverbs",
    "Ecclesiastes",
    "Song of Solomon",
    "Isaiah",
    "Jeremiah",
    "Lamentations",
    "Ezekiel",
    "Daniel",
    "Hosea",
    "Joel",
    "Amos",
    "Obadiah",
    "Jonah",
    "Micah",
    "Nahum",
    "Habakkuk",
    "Zephaniah",
    "Haggai",
    "Zechariah",
    "Malachi",
    "Matthew",
    "Mark",
    "Luke",
    "John",
    "Acts",
    "Romans",
    "1 Corinthians",
    "2 Corinthians",
    "Galatians",
    "Ephesians",
    "Philippians",
    "Colossians",
    "1 Thessalonians",
    "2 Thessalonians",
    "1 Timothy",
    "2 Timothy",
    "Titus",
    "Philemon",
    "Hebrews",
    "James",
    "1 Peter",
    "2 Peter",
    "1 John",
    "2 John",
    "3 John",
    "Jude",
    "Revelation",
};

// The suite owns the parsed document: it is allocated before the first test and deleted after the
// last. A test that changed it would affect the tests that run later.
class KjvAsset : public testing::Test {
protected:
    static void SetUpTestSuite() { bible = new Json(parseJson(loadAsset(kKjvAssetPath))); }
    static void TearDownTestSuite() { delete bible; }

    // Chapter and verse are strings because they are object keys in the asset. at() throws on a
    // missing key, so a mistyped reference fails the test instead of quietly adding an empty
    // entry.
    static std::string verse(const char* book, const char* chapter, const char* verse) {
        return bible->at(book).at(chapter).at(verse).get<std::string>();
    }

    static Json* bible;
};

Json* KjvAsset::bible = nullptr;

TEST_F(KjvAsset, HoldsTheCanonicalBooksInOrder) {
    ASSERT_TRUE(bible->is_object());
    std::vector<std::string> keys;
    for (const auto& [book, _] : bible->items())
        keys.push_back(book);
    // Comparing whole lists catches a missing, extra, renamed or misplaced book in one step.
    EXPECT_EQ(keys, std::vector<std::string>(std::begin(kBooks), std::end(kBooks)));
}

TEST_F(KjvAsset, CountsChaptersAndVersesWithNumberedKeysInOrder) {
    int chapters = 0;
    int verses = 0;
    for (const auto& [book, chs] : bible->items()) {
        // Numbering starts again at 1 for each book, and below for each chapter. The counter moves
        // on even after a mismatch: keys "1", "3", "4" fail twice, as "3" against "2" and "4"
        // against "3".
        int expectedChapter = 1;
        for (const auto& [ch, vs] : chs.items()) {
            EXPECT_EQ(ch, std::to_string(expectedChapter++)) << book;
            ++chapters;
            int expectedVerse = 1;
            for (const auto& [v, text] : vs.items()) {
                EXPECT_EQ(v, std::to_string(expectedVerse++)) << book << " " << ch;
                EXPECT_TRUE(text.is_string());
                ++verses;
            }
        }
    }
    // The totals catch what the numbering cannot: a chapter cut off after its last stored verse
    // still counts up without a gap.
    EXPECT_EQ(chapters, 1189);
    EXPECT_EQ(verses, 31102);
}

// The spoken reference detector tells a verse that exists by its own table
// of verse counts: it holds every chapter of the built-in text, and nothing past.
TEST_F(KjvAsset, TheVerseCountsOfEveryChapterAreTheTexts) {
    for (const auto& [book, chs] : bible->items()) {
        const QString name = QString::fromStdString(book);
        // Declared outside the loop so that it still holds the last chapter afterwards. For Psalms
        // it ends at 150, and chapter 151 must then have a count of 0.
        int chapter = 0;
        for (const auto& [ch, vs] : chs.items()) {
            chapter = std::stoi(ch);
            EXPECT_EQ(references::verseCount(name, chapter), int(vs.size())) << book << " " << ch;
        }
        EXPECT_EQ(references::verseCount(name, chapter + 1), 0) << book;
        // Chapters start at 1, so 0 must read as absent rather than reach a neighbouring table
        // entry.
        EXPECT_EQ(references::verseCount(name, 0), 0) << book;
    }
    EXPECT_EQ(references::verseCount(QStringLiteral("Psalm"), 23), 0) << "canonical names only";
}

// Walks every verse and names the failing one as book, chapter and verse. The bracket pattern
// accepts "The LORD [is] my shepherd" but rejects "[]", "[a [b]]" and a lone "[".
TEST_F(KjvAsset, EveryVerseIsCleanText) {
    // Balanced, unnested brackets around something; no markup or apparatus left.
    const QRegularExpression brackets(QStringLiteral("^[^\\[\\]]*(\\[[^\\[\\]]+\\][^\\[\\]]*)*$"));
    // A match anywhere is a failure: markup characters, a pilcrow, curly single quotes, two blanks
    // in a row, or a blank at either end.
    const QRegularExpression leftovers(QStringLiteral("[<>\\\\{}\u00B6\u2019\u2018]|  |^ | $"));
    int bracketed = 0;
    for (const auto& [book, chs] : bible->items())
        for (const auto& [ch, vs] : chs.items())
            for (const auto& [v, text] : vs.items()) {
                const QString t = QString::fromStdString(text.get<std::string>());
                const std::string where = book + " " + ch + ":" + v;
                EXPECT_FALSE(t.isEmpty()) << where;
                EXPECT_TRUE(brackets.match(t).hasMatch()) << where << ": " << t.toStdString();
                EXPECT_FALSE(leftovers.match(t).hasMatch()) << where << ": " << t.toStdString();
                // Counts verses, not bracketed runs, so a verse with two runs adds 1.
                bracketed += t.contains(QLatin1Char('[')) ? 1 : 0;
            }
    // The supplied words are kept, not lost on the way.
    EXPECT_GT(bracketed, 10000);
}

TEST_F(KjvAsset, KnownVerses) {
    EXPECT_EQ(verse("Psalms", "23", "1"), "The LORD [is] my shepherd; I shall not want.");
    EXPECT_EQ(verse("Genesis", "1", "1"), "In the beginning God created the heaven and the earth.");
    EXPECT_EQ(verse("John", "3", "16"),
              "For God so loved the world, that he gave his only begotten Son, that whosoever "
              "believeth in him should not perish, but have everlasting life.");
    // A bracketed word inside a supplied run stays one run.
    EXPECT_EQ(verse("1 John", "2", "23"),
              "Whosoever denieth the Son, the same hath not the Father: [but he that "
              "acknowledgeth the Son hath the Father also].");
    // Divine names in capitals, with a straight apostrophe.
    EXPECT_EQ(verse("Exodus", "12", "11"),
              "And thus shall ye eat it; [with] your loins girded, your shoes on your feet, and "
              "your staff in your hand; and ye shall eat it in haste: it [is] the LORD'S "
              "passover.");
    // Psalm titles are not part of the verse.
    EXPECT_EQ(verse("Psalms", "3", "1"),
              "LORD, how are they increased that trouble me! many [are] they that rise up "
              "against me.");
    EXPECT_EQ(verse("Revelation", "22", "21"),
              "The grace of our Lord Jesus Christ [be] with you all. Amen.");
}

} // namespace
} // namespace qv::bibles
