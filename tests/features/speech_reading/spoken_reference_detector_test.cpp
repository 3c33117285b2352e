/*
 * Checks how recognised words become a Bible reference, sure or guessed, and how long a book heard
 * earlier can still be gone on in. Text is cut at blanks, given to detect(), and the answer is
 * compared with an expected result as a whole or field by field. Three kinds of table row do most
 * of the work: DetectCase compares whole results, FormCase also hands over where lines start, and
 * ReadCase leaves the matched words out. The detector keeps a book between calls, so rows that
 * must not influence each other get a detector of their own, and the tests of that memory move a
 * fake clock between calls.
 */
#include "features/speech_reading/spoken_reference_detector.h"

#include "features/references/bible_book_maps.h"
#include "support/fake_time_source.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace qv::speech_reading {

// Readable failures instead of byte dumps.
void PrintTo(const SpokenRefResult& r, std::ostream* os) {
    *os << r.book.toStdString() << ' ' << r.chapter << ':'
        << (r.verse ? std::to_string(*r.verse) : "-") << '-'
        << (r.verseEnd ? std::to_string(*r.verseEnd) : "-") << " '" << r.matchedText.toStdString()
        << '\'' << (r.isContinuation ? " continuation" : "") << (r.guess ? " guess" : "")
        << (r.joinedByAnd ? " joined by and" : "");
}

} // namespace qv::speech_reading

namespace {

using qv::speech_reading::SpokenReferenceDetector;
using qv::speech_reading::SpokenRefResult;
using std::nullopt;

// Cuts at the blank character alone, so a mark stays on its word: "Romans 8:28!" becomes "Romans"
// and "8:28!", and dropping the mark is left to the detector. Skipping empty parts keeps "turn to
// " at two words instead of three and turns an empty text into an empty list. A tab or a
// non-breaking space would stay inside a word.
QStringList words(const QString& text) {
    return text.split(u' ', Qt::SkipEmptyParts);
}

// Expects a sure reference whose book was said in the words themselves; the other builders start
// from this one and change a flag. An empty verse means the chapter alone, an empty end means a
// single verse. The matched text is written as the detector gives it back, not as it was said:
// lower case, numbers folded to figures, sentence marks and some lead-ins gone. "turn to john
// chapter three verse sixteen" is therefore expected as "john chapter 3 verse 16".
SpokenRefResult ref(const char* book, int chapter, std::optional<int> verse, std::optional<int> end,
                    const char* matched) {
    // The values are given by position, so they must stay in the order in which SpokenRefResult
    // takes them. Verse and end have the same type, and swapping them would still compile.
    return {QString::fromUtf8(book), chapter, verse, end, QString::fromUtf8(matched), false};
}

// Expects a reference whose words name no book: the book comes from an earlier call to the same
// detector. The matched text therefore holds only the numbers and their words, as "8 28" does for
// Romans 8:28 after "turn to romans".
SpokenRefResult carried(const char* book, int chapter, std::optional<int> verse,
                        std::optional<int> end, const char* matched) {
    SpokenRefResult r = ref(book, chapter, verse, end, matched);
    r.isContinuation = true;
    return r;
}

// Words that name no verse and not the word "chapter", or a verse only by
// cutting one number in two.
SpokenRefResult guessed(const char* book, int chapter, std::optional<int> verse,
                        std::optional<int> end, const char* matched) {
    SpokenRefResult r = ref(book, chapter, verse, end, matched);
    // A guess may still carry a verse. "acts 29" is cut into 2:9 because Acts has 28 chapters, but
    // the two digits may just as well be one number, so the row expects a guess, while the three
    // digits of "john 316" give a sure 3:16.
    r.guess = true;
    return r;
}

// Works on a finished expectation, so the flag can be laid over a sure one ("acts 2 and 4") or
// over a guess ("ruth 2 and 4"). It stands for "and" between chapter and verse. An "and" between
// two verses is a range instead: "proverbs three five and six" gives verses 5 to 6 without this
// flag.
SpokenRefResult joinedByAnd(SpokenRefResult r) {
    r.joinedByAnd = true;
    return r;
}

// The verse named a few words after a chapter said alone, which was (or was
// not) a guess.
SpokenRefResult namedOn(SpokenRefResult r, bool chapterAloneGuess = false) {
    // This flag speaks of the chapter by itself, apart from the result's own guess flag. The
    // matched text of such a result stops at the chapter: for "Mark chapter 4 where Jesus calms
    // the storm in verse 39" the verse is 39, yet the text expected is "mark chapter 4".
    r.chapterAloneGuess = chapterAloneGuess;
    return r;
}

// One row of the detection tables. The lines in `before` are heard first, then `words`, and only
// the answer to `words` is compared. Rows without earlier lines pass an empty list and so also
// show that nothing but the words themselves led to the answer.
struct DetectCase {
    // Becomes part of the test's name through the lambda at the end of each table, so it must
    // consist of letters, digits and underscores and be unique within its table. The same name may
    // stand in two tables, as RomansTwelveOne does, because the table's prefix keeps the two
    // apart.
    const char* name;
    // Said a moment earlier, to the same detector.
    std::vector<const char*> before;
    // Already split, as the detector takes them. Rows write them out one by one or use words(),
    // which gives the same list. A joined piece such as "3:5-6" arrives as one word, and it is the
    // detector that separates the range: the text expected back is "3:5 - 6".
    QStringList words;
    // There are three outcomes to choose from. An empty value means no reference at all, as for
    // "James, 12, asked me", where 12 is an age. A guess means a reading that may be something
    // else, as for "Acts 2 of the play". A plain ref() means a sure one, as for "Turn with me to
    // Mark 4". Changing a row from one to another changes what callers may rely on, even if book
    // and numbers stay the same.
    std::optional<SpokenRefResult> expected;
};

// GoogleTest finds this by the argument's namespace and uses it to show the row in a failure. Only
// the newest words are printed, not the lines in `before`, so a failing continuation has to be
// looked up in the table by its name.
void PrintTo(const DetectCase& c, std::ostream* os) {
    *os << '"' << c.words.join(u' ').toStdString() << '"';
}

// Adds nothing to the base class; it only ties the tables to the one test body below. Each table
// has its own prefix, so a group such as SingularPsalm can be run alone with a test filter.
class DetectTest : public ::testing::TestWithParam<DetectCase> {};

// A row gets a new detector, so no book passes from one row to the next, while inside a row the
// same detector hears all lines. With "turn to romans" heard first, "8 28" comes back as Romans
// 8:28 marked as a continuation; in a row without that line the same two numbers would have no
// book to belong to.
TEST_P(DetectTest, FindsTheReference) {
    // The detector is not handed this clock, yet BookMemoryTest shows that moving it changes what
    // the detector remembers, so it is needed although no call takes it. It is declared before the
    // detector and is therefore made first and destroyed last.
    qv::test::FakeTimeSource time;
    SpokenReferenceDetector detector;
    for (const char* earlier : GetParam().before) {
        // Called for what it leaves behind, so the answer is dropped. An earlier line need not be
        // a reference to matter: "turn to john" gives nothing by itself, and still "chapter three
        // verse sixteen" after it is read as John 3:16.
        detector.detect(words(earlier));
        // One second passes after each earlier line. That is far below the 15 seconds for which a
        // book is remembered, so a row that expects nothing fails to continue because of its words
        // and not because of its age.
        time.advance(1000);
    }
    // Both sides are optionals, so a reference where none is expected fails in the same way as a
    // missing one.
    EXPECT_EQ(detector.detect(GetParam().words), GetParam().expected);
}

// A typed empty value instead of a bare nullopt: table rows and direct checks can share it, and
// EXPECT_EQ then compares two values of the same type.
const std::optional<SpokenRefResult> nothing = nullopt;

// A run of digits above the book's chapter count is cut with the shortest chapter first, and the
// first cut that names an existing verse wins. "121" in Romans is 1:21, not 12:1. "144" in
// Revelation is 14:4, because chapter 1 has no verse 44. "1948" in Genesis gives nothing: 1:948,
// 19:48 and 194:8 do not exist. After the word "chapter" the number is taken whole, so "john
// chapter 30" stays 30 although John has 21 chapters.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectTest,
    ::testing::Values(
        // The reference after a book name.
        DetectCase{"RecogniserColonSeparatesChapterAndVerse",
                   {},
                   {"John", "3:16"},
                   ref("John", 3, 16, nullopt, "john 3:16")},
        DetectCase{"PreambleDroppedAndWordsFolded",
                   {},
                   words("turn to john chapter three verse sixteen"),
                   ref("John", 3, 16, nullopt, "john chapter 3 verse 16")},
        DetectCase{"OrdinalBook",
                   {},
                   words("first corinthians thirteen four"),
                   ref("1 Corinthians", 13, 4, nullopt, "1 corinthians 13 4")},
        DetectCase{"TensAndUnitsAreOneNumber",
                   {},
                   words("psalms twenty three"),
                   ref("Psalms", 23, nullopt, nullopt, "psalms 23")},
        DetectCase{"ChapterWordFoldsTheCompound",
                   {},
                   words("psalms chapter twenty three"),
                   ref("Psalms", 23, nullopt, nullopt, "psalms chapter 23")},
        DetectCase{"VerseWordFoldsTheCompound",
                   {},
                   words("psalms chapter 23 verse twenty one"),
                   ref("Psalms", 23, 21, nullopt, "psalms chapter 23 verse 21")},
        DetectCase{"DigitsAfterTheVerseWordStillFold",
                   {},
                   words("psalms chapter 23 verse 20 1"),
                   ref("Psalms", 23, 21, nullopt, "psalms chapter 23 verse 20 1")},
        DetectCase{"SingularPsalmNamesTheBook",
                   {},
                   words("psalm twenty three"),
                   ref("Psalms", 23, nullopt, nullopt, "psalm 23")},
        DetectCase{"TwoTokensAreChapterAndVerse",
                   {},
                   words("romans twelve one"),
                   ref("Romans", 12, 1, nullopt, "romans 12 1")},
        DetectCase{"RunTogetherSplitsShortestChapterFirst",
                   {},
                   words("Romans 121"),
                   ref("Romans", 1, 21, nullopt, "romans 121")},
        DetectCase{"RunTogetherAboveChapterCount",
                   {},
                   words("john 316"),
                   ref("John", 3, 16, nullopt, "john 316")},
        DetectCase{"RunTogetherWithoutVerseFindsNothing", {}, words("john 30"), nothing},
        DetectCase{"RunTogetherVerseKeptWhenWordsFollow",
                   {},
                   words("john 316 for god so loved"),
                   ref("John", 3, 16, nullopt, "john 316")},
        DetectCase{"RunTogetherSplitsIntoAVerseThatExists",
                   {},
                   words("Jeremiah 2911 says"),
                   ref("Jeremiah", 29, 11, nullopt, "jeremiah 2911")},
        DetectCase{"RunTogetherSkipsAChapterWithoutThatVerse",
                   {},
                   words("revelation 144 thousand"),
                   ref("Revelation", 14, 4, nullopt, "revelation 144")},
        DetectCase{
            "RunTogetherWithoutAnExistingVerseFindsNothing", {}, words("genesis 1948"), nothing},
        DetectCase{"RunTogetherBeforeARange",
                   {},
                   words("jeremiah 2911 to 13"),
                   ref("Jeremiah", 29, 11, 13, "jeremiah 2911 to 13")},
        // Two digits cut in two are as likely a number said for itself.
        // An age after a name is no reference at all.
        DetectCase{"AnAgeAfterANameIsNone", {}, words("James, 12, asked me"), nothing},
        DetectCase{"TwoDigitsOfAChurchsName",
                   {},
                   words("the Acts 29 church planting network"),
                   guessed("Acts", 2, 9, nullopt, "the acts 29")},
        DetectCase{"ACompoundCutInTwoIsAGuess",
                   {},
                   words("acts twenty nine church planting"),
                   guessed("Acts", 20, 9, nullopt, "acts 20 9")},
        DetectCase{"RunTogetherVerseKeptBeforeTheWordVerse",
                   {},
                   words("john 316 verse"),
                   ref("John", 3, 16, nullopt, "john 316")},
        DetectCase{"ChapterWordSkipsTheChapterCount",
                   {},
                   words("john chapter 30"),
                   ref("John", 30, nullopt, nullopt, "john chapter 30")},
        DetectCase{"ChapterWordWithoutNumber", {}, words("john chapter and verse"), nothing},
        DetectCase{"ChapterZero", {}, words("john 0 5"), nothing},
        DetectCase{"VerseZeroLeavesTheChapter",
                   {},
                   words("john 3 0"),
                   guessed("John", 3, nullopt, nullopt, "john 3")},
        DetectCase{"WordsAfterTheChapterAreNoVerse",
                   {},
                   words("john 3 and then"),
                   guessed("John", 3, nullopt, nullopt, "john 3")},
        // A name and a number, as said of people, ages and counts.
        DetectCase{"ANameAndATimesCount", {}, words("My brother John 3 times a week"), nothing},
        DetectCase{"ANameAndAnAge", {}, words("Luke, 15 today, happy birthday"), nothing},
        DetectCase{
            "ABookLikeWordAndACount", {}, words("There was an exodus, 40 families left"), nothing},
        DetectCase{"TheWordChapterNamesTheChapter",
                   {},
                   words("Romans chapter eight"),
                   ref("Romans", 8, nullopt, nullopt, "romans chapter 8")},
        // Ranges.
        DetectCase{
            "RangeWithTo", {}, words("john 3 16 to 18"), ref("John", 3, 16, 18, "john 3 16 to 18")},
        DetectCase{"RangeWithThrough",
                   {},
                   words("john 3 16 through 18"),
                   ref("John", 3, 16, 18, "john 3 16 through 18")},
        DetectCase{"RangeWithHyphen",
                   {},
                   words("john 3 16 - 18"),
                   ref("John", 3, 16, 18, "john 3 16 - 18")},
        DetectCase{"RangeWithEnDash",
                   {},
                   words("john 3 16 \u2013 18"),
                   ref("John", 3, 16, 18, "john 3 16 \u2013 18")},
        DetectCase{"RangeEndFoldsACompound",
                   {},
                   words("psalms 23 verse one to twenty two"),
                   ref("Psalms", 23, 1, 22, "psalms 23 verse 1 to 22")},
        DetectCase{"RangeEndNotAboveStartKeepsTheConnector",
                   {},
                   words("john 3 16 to 12"),
                   ref("John", 3, 16, nullopt, "john 3 16 to")},
        // "and" joins the next verse only.
        DetectCase{"AndJoinsTheNextVerse",
                   {},
                   words("proverbs three five and six"),
                   ref("Proverbs", 3, 5, 6, "proverbs 3 5 and 6")},
        DetectCase{"VersesEightAndNine",
                   {},
                   words("ephesians 2 verses eight and nine"),
                   ref("Ephesians", 2, 8, 9, "ephesians 2 verses 8 and 9")},
        DetectCase{"AndBeforeAnotherVerseIsNoRange",
                   {},
                   words("john 3 16 and 18"),
                   ref("John", 3, 16, nullopt, "john 3 16")},
        DetectCase{"AndAfterAWrittenVerse",
                   {},
                   words("Philippians 4:6 and 7"),
                   ref("Philippians", 4, 6, 7, "philippians 4:6 and 7")},
        DetectCase{"RangeEndTooLongForAnInt",
                   {},
                   words("john 3 16 to 99999999999"),
                   ref("John", 3, 16, nullopt, "john 3 16 to")},
        // Numbers that do not fit an int are no numbers.
        DetectCase{"ChapterTooLongForAnInt", {}, words("john 99999999999 5"), nothing},
        DetectCase{"RunTogetherTooLongForAnInt", {}, words("john 21474836470"), nothing},
        DetectCase{"VerseTooLongForAnInt",
                   {},
                   words("john 3 99999999999"),
                   guessed("John", 3, nullopt, nullopt, "john 3")},
        // One-chapter books: the first number is the verse.
        DetectCase{
            "SingleChapterBookVerse", {}, words("jude 24"), ref("Jude", 1, 24, nullopt, "jude 24")},
        DetectCase{"SingleChapterBookSaysChapterOne",
                   {},
                   words("jude chapter 1 verse 3"),
                   ref("Jude", 1, 3, nullopt, "jude chapter 1 verse 3")},
        DetectCase{"SingleChapterBookWithoutVerse", {}, words("jude chapter 1"), nothing},
        DetectCase{"SingleChapterBookRange",
                   {},
                   words("third john verse two to four"),
                   ref("3 John", 1, 2, 4, "3 john verse 2 to 4")},
        // Book names.
        DetectCase{"WholeWordsOnly", {}, words("johnson 3 16"), nothing},
        DetectCase{"LongestFormWins",
                   {},
                   words("1st john 4 8"),
                   ref("1 John", 4, 8, nullopt, "1 john 4 8")},
        DetectCase{"SpokenPlural",
                   {},
                   words("revelations 3 20"),
                   ref("Revelation", 3, 20, nullopt, "revelations 3 20")},
        DetectCase{"MultiWordBook",
                   {},
                   words("songs of solomon 2 4"),
                   ref("Song of Solomon", 2, 4, nullopt, "songs of solomon 2 4")},
        DetectCase{"LastBookWins",
                   {},
                   words("from john 3 to romans 8 28"),
                   ref("Romans", 8, 28, nullopt, "from john 3 to romans 8 28")},
        DetectCase{"SentenceMarksDropped",
                   {},
                   words("It says, in Romans 8:28!"),
                   ref("Romans", 8, 28, nullopt, "romans 8:28")},
        // Apostrophes stay, so "let's read" is no lead-in and stays in the text.
        DetectCase{"ApostropheIsNoPunctuation",
                   {},
                   words("let's read john 3 16"),
                   ref("John", 3, 16, nullopt, "let's read john 3 16")},
        DetectCase{"LeadInWithoutApostrophe",
                   {},
                   words("lets read john 3 16"),
                   ref("John", 3, 16, nullopt, "john 3 16")},
        DetectCase{"BookOnly", {}, words("turn to john"), nothing},
        DetectCase{"SingleWord", {}, words("john"), nothing},
        DetectCase{"NoWords", {}, {}, nothing},
        DetectCase{"OnlyLeadIn", {}, words("turn to "), nothing},
        // The remembered book.
        DetectCase{"ContinuationWithChapterWord",
                   {"acts two"},
                   words("chapter 4 verse 12"),
                   carried("Acts", 4, 12, nullopt, "chapter 4 verse 12")},
        DetectCase{
            "ContinuationMustStartWithAChapter", {"acts two"}, words("and then verse 5"), nothing},
        DetectCase{"BareVerseIsNoContinuation", {"turn to john 3"}, words("verse 5"), nothing},
        DetectCase{"ContinuationWithTwoNumbers",
                   {"turn to romans"},
                   words("8 28"),
                   carried("Romans", 8, 28, nullopt, "8 28")},
        DetectCase{"ContinuationTakesTheWholeText",
                   {"acts two"},
                   words("2 38 to 40"),
                   carried("Acts", 2, 38, 40, "2 38 to 40")},
        DetectCase{"ContinuationOfOneChapterBook",
                   {"the book of jude"},
                   words("verse 24"),
                   carried("Jude", 1, 24, nullopt, "verse 24")},
        DetectCase{"ContinuationNeedsReferenceWords", {"acts two"}, words("2 and more"), nothing},
        DetectCase{"BookRememberedWithoutReference",
                   {"turn to john"},
                   words("chapter three verse sixteen"),
                   carried("John", 3, 16, nullopt, "chapter 3 verse 16")},
        DetectCase{"SingleWordRemembersNothing", {"john"}, words("3 16"), nothing}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines as recognisers write them. Digits joined by a colon are a chapter and a
// verse; only a digit run without any separator is split by guessing.
INSTANTIATE_TEST_SUITE_P(
    ChapterAndVerseWritten, DetectTest,
    ::testing::Values(DetectCase{"GenesisOneOne",
                                 {},
                                 words("And in Genesis 1:1 we read"),
                                 ref("Genesis", 1, 1, nullopt, "and in genesis 1:1")},
                      DetectCase{"RomansTwelveOne",
                                 {},
                                 words("Romans 12:1."),
                                 ref("Romans", 12, 1, nullopt, "romans 12:1")},
                      DetectCase{"JohnFourteenSix",
                                 {},
                                 words("Jesus said in John 14:6, I am the way"),
                                 ref("John", 14, 6, nullopt, "jesus said in john 14:6")},
                      DetectCase{"PsalmsTwentyThreeOne",
                                 {},
                                 words("Psalms 23:1"),
                                 ref("Psalms", 23, 1, nullopt, "psalms 23:1")},
                      DetectCase{"RevelationTwentyOneFour",
                                 {},
                                 words("Revelation 21:4"),
                                 ref("Revelation", 21, 4, nullopt, "revelation 21:4")},
                      DetectCase{"JeremiahTwentyNineEleven",
                                 {},
                                 words("Jeremiah 29:11"),
                                 ref("Jeremiah", 29, 11, nullopt, "jeremiah 29:11")},
                      DetectCase{"ThreeDigitChapterAndVerse",
                                 {},
                                 words("Psalms 119:105"),
                                 ref("Psalms", 119, 105, nullopt, "psalms 119:105")},
                      DetectCase{"RangeAfterAHyphen",
                                 {},
                                 words("Proverbs 3:5-6"),
                                 ref("Proverbs", 3, 5, 6, "proverbs 3:5 - 6")},
                      DetectCase{"RangeAfterAnEnDash",
                                 {},
                                 words("Proverbs 3:5\u20136"),
                                 ref("Proverbs", 3, 5, 6, "proverbs 3:5 \u2013 6")},
                      DetectCase{"RangeAfterTo",
                                 {},
                                 words("John 3:16 to 18"),
                                 ref("John", 3, 16, 18, "john 3:16 to 18")},
                      DetectCase{"RangeAfterThrough",
                                 {},
                                 words("Romans 8:28 through 30"),
                                 ref("Romans", 8, 28, 30, "romans 8:28 through 30")},
                      DetectCase{"RangeAfterTill",
                                 {},
                                 words("Philippians 4:6 till 7"),
                                 ref("Philippians", 4, 6, 7, "philippians 4:6 till 7")},
                      DetectCase{"ChapterWordBeforeTheColon",
                                 {},
                                 words("John chapter 3:16"),
                                 ref("John", 3, 16, nullopt, "john chapter 3:16")},
                      DetectCase{"OrdinalBookWithColon",
                                 {},
                                 words("First Corinthians 13:4"),
                                 ref("1 Corinthians", 13, 4, nullopt, "1 corinthians 13:4")},
                      DetectCase{
                          "ChapterTheBookLacksIsNoReference", {}, words("John 33:1"), nothing},
                      DetectCase{"ChapterZeroWithColon", {}, words("John 0:1"), nothing},
                      DetectCase{"VerseZeroLeavesTheChapterWritten",
                                 {},
                                 words("John 3:0"),
                                 guessed("John", 3, nullopt, nullopt, "john 3:0")},
                      DetectCase{"OneChapterBookWithColon",
                                 {},
                                 words("Jude 1:24"),
                                 ref("Jude", 1, 24, nullopt, "jude 1:24")},
                      DetectCase{"ContinuationWrittenWithColon",
                                 {"turn to romans"},
                                 words("8:28 says"),
                                 carried("Romans", 8, 28, nullopt, "8:28")},
                      DetectCase{"ColonOutsideDigitsIsDropped",
                                 {},
                                 words("Romans: 8 28"),
                                 ref("Romans", 8, 28, nullopt, "romans 8 28")}),
    [](const auto& info) { return std::string(info.param.name); });

// Some recognisers write the colon of a reference as a point.
INSTANTIATE_TEST_SUITE_P(
    ChapterAndVerseWithAPoint, DetectTest,
    ::testing::Values(
        DetectCase{
            "JohnThreeSixteen", {}, words("John 3.16"), ref("John", 3, 16, nullopt, "john 3.16")},
        DetectCase{"RomansTwelveOne",
                   {},
                   words("Romans 12.1."),
                   ref("Romans", 12, 1, nullopt, "romans 12.1")},
        DetectCase{"GenesisOneOne",
                   {},
                   words("And in Genesis 1.1 we read"),
                   ref("Genesis", 1, 1, nullopt, "and in genesis 1.1")},
        DetectCase{"PsalmsThreeDigits",
                   {},
                   words("Psalms 119.105"),
                   ref("Psalms", 119, 105, nullopt, "psalms 119.105")},
        DetectCase{
            "Range", {}, words("Proverbs 3.5-6"), ref("Proverbs", 3, 5, 6, "proverbs 3.5 - 6")},
        DetectCase{"ChapterTheBookLacksIsNoReference", {}, words("John 33.1"), nothing}),
    [](const auto& info) { return std::string(info.param.name); });

// The singular names the book where a chapter follows it, as preachers say it
// and recognisers write it; on its own it is an ordinary word.
INSTANTIATE_TEST_SUITE_P(
    SingularPsalm, DetectTest,
    ::testing::Values(
        DetectCase{"Written", {}, words("Psalm 23:1"), ref("Psalms", 23, 1, nullopt, "psalm 23:1")},
        DetectCase{"Said",
                   {},
                   words("psalm twenty three verse one"),
                   ref("Psalms", 23, 1, nullopt, "psalm 23 verse 1")},
        DetectCase{"ThreeDigits",
                   {},
                   words("Psalm 119:105"),
                   ref("Psalms", 119, 105, nullopt, "psalm 119:105")},
        DetectCase{"HundredsSaid",
                   {},
                   words("psalm one hundred nineteen verse one hundred and five"),
                   ref("Psalms", 119, 105, nullopt, "psalm 119 verse 105")},
        DetectCase{"ChapterWord",
                   {},
                   words("turn to psalm chapter twenty three"),
                   ref("Psalms", 23, nullopt, nullopt, "psalm chapter 23")},
        DetectCase{
            "WithAPoint", {}, words("Psalm 46.10"), ref("Psalms", 46, 10, nullopt, "psalm 46.10")},
        DetectCase{"AnOrdinaryWordAfterTheReference",
                   {},
                   words("John 3:16 is like a psalm"),
                   ref("John", 3, 16, nullopt, "john 3:16")},
        DetectCase{"AnOrdinaryWordBeforeTheReference",
                   {},
                   words("this psalm of david in psalms 51 10"),
                   ref("Psalms", 51, 10, nullopt, "this psalm of david in psalms 51 10")},
        DetectCase{"AnOrdinaryWordIsRememberedAsNoBook",
                   {"we sing a psalm together"},
                   words("chapter 4 verse 12"),
                   nothing}),
    [](const auto& info) { return std::string(info.param.name); });

// Numbers said in words. A tens word and the units word after it are one
// number wherever they stand; where that names a chapter the book does not
// have, each word is its own number again.
INSTANTIATE_TEST_SUITE_P(
    ChapterAndVerseSaid, DetectTest,
    ::testing::Values(
        DetectCase{"CompoundChapterBeforeVerseWord",
                   {},
                   words("psalms forty six verse four"),
                   ref("Psalms", 46, 4, nullopt, "psalms 46 verse 4")},
        DetectCase{"CompoundChapterOfLuke",
                   {},
                   words("luke twenty four verse two"),
                   ref("Luke", 24, 2, nullopt, "luke 24 verse 2")},
        DetectCase{"UnitsChapterCompoundVerse",
                   {},
                   words("lamentations three twenty two"),
                   ref("Lamentations", 3, 22, nullopt, "lamentations 3 22")},
        DetectCase{"ActsTwoThirtyEight",
                   {},
                   words("acts two thirty eight"),
                   ref("Acts", 2, 38, nullopt, "acts 2 38")},
        DetectCase{"JoelTwoTwentyEight",
                   {},
                   words("joel two twenty eight"),
                   ref("Joel", 2, 28, nullopt, "joel 2 28")},
        DetectCase{"CompoundChapterAndCompoundVerse",
                   {},
                   words("revelation twenty one four"),
                   ref("Revelation", 21, 4, nullopt, "revelation 21 4")},
        DetectCase{"HyphenatedCompound",
                   {},
                   words("psalms forty-six verse four"),
                   ref("Psalms", 46, 4, nullopt, "psalms 46 verse 4")},
        DetectCase{"CompoundRangeEnd",
                   {},
                   words("romans eight twenty eight to thirty"),
                   ref("Romans", 8, 28, 30, "romans 8 28 to 30")},
        DetectCase{"HundredsFolded",
                   {},
                   words("psalms one hundred nineteen verse one hundred and five"),
                   ref("Psalms", 119, 105, nullopt, "psalms 119 verse 105")},
        DetectCase{"HundredAlone",
                   {},
                   words("psalms one hundred"),
                   ref("Psalms", 100, nullopt, nullopt, "psalms 100")},
        DetectCase{"FoldBeyondTheBookReadsWordByWord",
                   {},
                   words("john twenty five"),
                   guessed("John", 20, 5, nullopt, "john 20 5")},
        DetectCase{"FoldBeyondTheBookWithNoOtherReading", {}, words("mark twenty one"), nothing},
        DetectCase{"FoldBeyondTheBookInAContinuation",
                   {"turn to john"},
                   words("twenty five"),
                   [] {
                       // Written out in a lambda because this row needs two flags at once and no
                       // builder sets both. The book comes from "turn to john". "twenty five"
                       // folds to 25, which is more than John's 21 chapters, so each word becomes
                       // a number again and 20:5 is only a guess.
                       SpokenRefResult r = carried("John", 20, 5, nullopt, "20 5");
                       r.guess = true;
                       return r;
                   }()},
        DetectCase{"OrdinalAfterTens",
                   {},
                   words("psalms twenty third"),
                   ref("Psalms", 23, nullopt, nullopt, "psalms 23")},
        DetectCase{"OrdinalOpeningABookStaysWithIt",
                   {},
                   words("revelation twenty first john four eight"),
                   ref("1 John", 4, 8, nullopt, "revelation 20 1 john 4 8")},
        DetectCase{"FirstAsABook",
                   {},
                   words("first john four eight"),
                   ref("1 John", 4, 8, nullopt, "1 john 4 8")},
        DetectCase{
            "OneCompoundIsNoContinuation", {"turn to psalms"}, words("twenty three"), nothing},
        DetectCase{"OneChapterBookCompoundVerse",
                   {},
                   words("jude twenty four"),
                   ref("Jude", 1, 24, nullopt, "jude 24")}),
    [](const auto& info) { return std::string(info.param.name); });

// A chapter and the verse it starts at, said in one breath.
INSTANTIATE_TEST_SUITE_P(
    VerseAfterItsChapter, DetectTest,
    ::testing::Values(
        DetectCase{"StartingInVerse",
                   {},
                   words("Mark chapter 4, starting in verse 35."),
                   ref("Mark", 4, 35, nullopt, "mark chapter 4 starting in verse 35")},
        DetectCase{"FromVerse",
                   {},
                   words("Mark chapter 4, from verse 35"),
                   ref("Mark", 4, 35, nullopt, "mark chapter 4 from verse 35")},
        DetectCase{"BeginningAtVerse",
                   {},
                   words("Mark chapter 4 beginning at verse 35"),
                   ref("Mark", 4, 35, nullopt, "mark chapter 4 beginning at verse 35")},
        DetectCase{"ChapterOnlyInAContinuation",
                   {"turn with me to the gospel of mark"},
                   words("chapter 4, starting at verse thirty five"),
                   carried("Mark", 4, 35, nullopt, "chapter 4 starting at verse 35")},
        DetectCase{"AndVerse",
                   {},
                   words("Acts chapter 2 and verse 4"),
                   ref("Acts", 2, 4, nullopt, "acts chapter 2 and verse 4")},
        DetectCase{"StartingAtVerseOfARange",
                   {},
                   words("Mark 4, starting at verse 35 through 41"),
                   ref("Mark", 4, 35, 41, "mark 4 starting at verse 35 through 41")},
        DetectCase{"OneChapterBook",
                   {},
                   words("Jude, starting at verse 24"),
                   ref("Jude", 1, 24, nullopt, "jude starting at verse 24")},
        DetectCase{"VerseNotSaidYet",
                   {},
                   words("Mark chapter 4, starting in verse"),
                   ref("Mark", 4, nullopt, nullopt, "mark chapter 4")},
        // The verse its sentence names a few words on is the chapter's.
        DetectCase{"OtherWordsBeforeTheVerseWord",
                   {},
                   words("Mark chapter 4 where Jesus calms the storm in verse 39"),
                   namedOn(ref("Mark", 4, 39, nullopt, "mark chapter 4"))}),
    [](const auto& info) { return std::string(info.param.name); });

// A chapter said alone is the place to read where the words send the
// listeners there or the book's name is nothing but a book's; a name and a
// number ("James 12") or another time than now stay a guess; an age or a count
// after a name is none.
INSTANTIATE_TEST_SUITE_P(
    ChapterAlone, DetectTest,
    ::testing::Values(
        DetectCase{"GoTo",
                   {},
                   words("Let's go to Psalm 23."),
                   ref("Psalms", 23, nullopt, nullopt, "let's psalm 23")},
        DetectCase{"TurnWithMeTo",
                   {},
                   words("Turn with me to Mark 4"),
                   ref("Mark", 4, nullopt, nullopt, "turn with me to mark 4")},
        DetectCase{"TurnWithMeToAndAnEllipsis",
                   {},
                   words("Turn with me to Ephesians \u2026 chapter 2"),
                   ref("Ephesians", 2, nullopt, nullopt, "turn with me to ephesians chapter 2")},
        DetectCase{"EllipsisJoinedToTheBook",
                   {},
                   words("Turn with me to Ephesians\u2026 chapter 2"),
                   ref("Ephesians", 2, nullopt, nullopt, "turn with me to ephesians chapter 2")},
        DetectCase{"TurnTo",
                   {},
                   words("Turn to 1 Corinthians 13."),
                   ref("1 Corinthians", 13, nullopt, nullopt, "1 corinthians 13")},
        DetectCase{"OpenYourBiblesTo",
                   {},
                   words("Open your Bibles to Luke 15"),
                   ref("Luke", 15, nullopt, nullopt, "open your bibles to luke 15")},
        DetectCase{"Read",
                   {},
                   words("Read Psalm 121 this week"),
                   ref("Psalms", 121, nullopt, nullopt, "read psalm 121")},
        DetectCase{"ReadAPersonsBook",
                   {},
                   words("Read James 2 this week"),
                   ref("James", 2, nullopt, nullopt, "read james 2")},
        DetectCase{"WeReadFrom",
                   {},
                   words("we read from Daniel 6"),
                   ref("Daniel", 6, nullopt, nullopt, "we daniel 6")},
        DetectCase{"IsIn",
                   {},
                   words("The story is in 1 Samuel 17"),
                   ref("1 Samuel", 17, nullopt, nullopt, "the story is in 1 samuel 17")},
        DetectCase{"LookAtTheBookOf",
                   {},
                   words("look at the book of Ruth 3"),
                   ref("Ruth", 3, nullopt, nullopt, "ruth 3")},
        DetectCase{"OnlyABooksName",
                   {},
                   words("You know Psalm 23 by heart"),
                   ref("Psalms", 23, nullopt, nullopt, "you know psalm 23")},
        DetectCase{"OrdinalAndOnlyABooksName",
                   {},
                   words("first Corinthians 13"),
                   ref("1 Corinthians", 13, nullopt, nullopt, "1 corinthians 13")},
        DetectCase{"Deuteronomy",
                   {},
                   words("as Moses says in Deuteronomy 6"),
                   ref("Deuteronomy", 6, nullopt, nullopt, "as moses says in deuteronomy 6")},
        // Guesses.
        DetectCase{"AnotherTime",
                   {},
                   words("We sang psalm 23 last week"),
                   guessed("Psalms", 23, nullopt, nullopt, "we sang psalm 23")},
        DetectCase{"AnotherTimeAfterALeadIn",
                   {},
                   words("we will read Psalm 23 tomorrow"),
                   guessed("Psalms", 23, nullopt, nullopt, "we will read psalm 23")},
        DetectCase{"ThisPastWeek",
                   {},
                   words("Hebrews 11 this past week"),
                   guessed("Hebrews", 11, nullopt, nullopt, "hebrews 11")},
        DetectCase{"AName", {}, words("James, 12, asked me"), nothing},
        DetectCase{"ANameAndTimes", {}, words("John 3 times a week"), nothing},
        DetectCase{"ANameTomorrow", {}, words("Ruth 3 tomorrow"), nothing},
        DetectCase{"ANameAndAnHour", {}, words("Daniel 6 pm"), nothing},
        DetectCase{"AnEverydayWord",
                   {},
                   words("Acts 2 of the play"),
                   guessed("Acts", 2, nullopt, nullopt, "acts 2")},
        DetectCase{"ANameAndAScore", {}, words("Mark scored 2 goals"), nothing},
        DetectCase{"ACountAfterALeadIn", {}, words("we go to John 3 times a week"), nothing},
        DetectCase{"ACountAfterOnlyABooksName",
                   {},
                   words("Ephesians 2 years ago"),
                   guessed("Ephesians", 2, nullopt, nullopt, "ephesians 2")},
        DetectCase{"ANameNotSentTo",
                   {},
                   words("my friend Luke 15 is here"),
                   guessed("Luke", 15, nullopt, nullopt, "my friend luke 15")},
        DetectCase{"ALeadInBeforeAnotherBook",
                   {},
                   words("turn to Romans and John 3"),
                   guessed("John", 3, nullopt, nullopt, "romans and john 3")},
        // Words before the chapter that put it at another time.
        DetectCase{"LastYearWeSang",
                   {},
                   words("Last year we sang Psalm 23 at the retreat."),
                   guessed("Psalms", 23, nullopt, nullopt, "last year we sang psalm 23")},
        DetectCase{"LastWeekWeRead",
                   {},
                   words("Last week we read Psalm 23 together."),
                   guessed("Psalms", 23, nullopt, nullopt, "last week we read psalm 23")},
        DetectCase{
            "WhenIWasABoy",
            {},
            words("When I was a boy, my mother read me Psalm 23 every night."),
            guessed("Psalms", 23, nullopt, nullopt, "when i was a boy my mother read me psalm 23")},
        DetectCase{"YearsAgoWe",
                   {},
                   words("Years ago we read Psalm 23 at a funeral"),
                   guessed("Psalms", 23, nullopt, nullopt, "years ago we read psalm 23")},
        DetectCase{"YesterdayIWasReading",
                   {},
                   words("Yesterday I was reading Hebrews 11"),
                   guessed("Hebrews", 11, nullopt, nullopt, "yesterday i was reading hebrews 11")},
        DetectCase{"InAYear",
                   {},
                   words("In 1998 we went through Romans 8"),
                   guessed("Romans", 8, nullopt, nullopt, "in 1998 we went through romans 8")},
        DetectCase{"NextSundayWeWillRead",
                   {},
                   words("Next Sunday we will read Psalm 24"),
                   guessed("Psalms", 24, nullopt, nullopt, "next sunday we will read psalm 24")},
        DetectCase{
            "AChapterNamedOfAnotherTime",
            {},
            words("Last week we finished Romans chapter 7."),
            guessed("Romans", 7, nullopt, nullopt, "last week we finished romans chapter 7")},
        DetectCase{"AChapterNamedAndSungLastWeek",
                   {},
                   words("We sang Psalms chapter 23 last week"),
                   guessed("Psalms", 23, nullopt, nullopt, "we sang psalms chapter 23")},
        // Another time said of something else, or before a request now.
        DetectCase{"AnotherTimeInTheSentenceBefore",
                   {},
                   words("Last week we looked at Psalm 22. Turn to Psalm 23."),
                   ref("Psalms", 23, nullopt, nullopt, "last week we looked at psalm 22 psalm 23")},
        DetectCase{
            "AnotherTimeThenToday",
            {},
            words("Last week we read Psalm 22, and today Psalm 23"),
            ref("Psalms", 23, nullopt, nullopt, "last week we read psalm 22 and today psalm 23")},
        DetectCase{"SungBeforeARequest",
                   {},
                   words("We sang it last week. Let's go to Psalm 23."),
                   ref("Psalms", 23, nullopt, nullopt, "we sang it last week let's psalm 23")},
        DetectCase{"ThisMorning",
                   {},
                   words("This morning we are in Romans 8"),
                   ref("Romans", 8, nullopt, nullopt, "this morning we are in romans 8")},
        DetectCase{"AChapterNamedNow",
                   {},
                   words("Last week was Romans chapter 7. Today, Romans chapter 8."),
                   ref("Romans", 8, nullopt, nullopt,
                       "last week was romans chapter 7 today romans chapter 8")}),
    [](const auto& info) { return std::string(info.param.name); });

// The verse said before its book and chapter, and a chapter and verse joined
// by "and".
INSTANTIATE_TEST_SUITE_P(
    VerseSaidOtherwise, DetectTest,
    ::testing::Values(
        DetectCase{"VerseOfBookAndChapter",
                   {},
                   words("That's verse 41 of Acts 2"),
                   ref("Acts", 2, 41, nullopt, "that's verse 41 of acts 2")},
        DetectCase{"VersesOfBookAndChapter",
                   {},
                   words("verses four through seven of first Corinthians 13"),
                   ref("1 Corinthians", 13, 4, 7, "verses 4 through 7 of 1 corinthians 13")},
        DetectCase{"VerseOfTheBookOf",
                   {},
                   words("verse 41 of the book of Acts chapter 2"),
                   ref("Acts", 2, 41, nullopt, "verse 41 of acts chapter 2")},
        DetectCase{"VerseOfAHymnAndABook",
                   {},
                   words("verse 3 of the hymn and John 3"),
                   guessed("John", 3, nullopt, nullopt, "verse 3 of the hymn and john 3")},
        DetectCase{"ChapterAndVerseJoinedByAnd",
                   {},
                   words("Acts 2 and 4"),
                   joinedByAnd(ref("Acts", 2, 4, nullopt, "acts 2 and 4"))},
        DetectCase{"TwoChaptersInARow",
                   {},
                   words("Genesis 1 and 2"),
                   guessed("Genesis", 1, nullopt, nullopt, "genesis 1")},
        DetectCase{"TwoChaptersSpokenOf",
                   {},
                   words("Romans 8 and 12 are my favourite chapters"),
                   guessed("Romans", 8, nullopt, nullopt, "romans 8")},
        DetectCase{"AndAVerseTheChapterLacks",
                   {},
                   words("John 3 and 40"),
                   guessed("John", 3, nullopt, nullopt, "john 3")},
        DetectCase{"AndACount",
                   {},
                   words("Ruth, 2 and 4 year olds"),
                   joinedByAnd(guessed("Ruth", 2, 4, nullopt, "ruth 2 and 4"))}),
    [](const auto& info) { return std::string(info.param.name); });

// The ordinal of a numbered book, however it is said, and wherever the
// words before it end.
INSTANTIATE_TEST_SUITE_P(
    NumberedBooks, DetectTest,
    ::testing::Values(
        DetectCase{
            "RomanNumeral", {}, words("I John 4:4"), ref("1 John", 4, 4, nullopt, "1 john 4:4")},
        DetectCase{"RomanNumeralTwo",
                   {},
                   words("II Timothy 3 16"),
                   ref("2 Timothy", 3, 16, nullopt, "2 timothy 3 16")},
        DetectCase{"RomanNumeralBeforeAChapterWord",
                   {},
                   words("I Peter chapter five"),
                   ref("1 Peter", 5, nullopt, nullopt, "1 peter chapter 5")},
        DetectCase{"LeadInBeforeAPronoun", {}, words("I go to John 3 times a week"), nothing},
        DetectCase{"PronounBeforeAName", {}, words("and I John saw the holy city"), nothing},
        DetectCase{"SaidAgainAfterASentence",
                   {"First John 4 4. Greater is he"},
                   words("Greater is he. Say it with me. 1st John 4 4. Greater is he!"),
                   ref("1 John", 4, 4, nullopt, "greater is he say it with me 1 john 4 4")}),
    [](const auto& info) { return std::string(info.param.name); });

// A name said with an age is nobody's book: words after it that name no book
// do not go on in it; the book read before still does.
TEST(SpokenReferenceDetectorTest, ANameWithAnAgeIsNoBookToGoOnIn) {
    // The clock is moved in steps of one second, so whatever is lost or kept in this test is not a
    // matter of time running out.
    qv::test::FakeTimeSource time;
    SpokenReferenceDetector detector;
    // Two names, each with a number set between commas. Jude has a single chapter, so "13" could
    // pass for its verse 13, which exists; the commas and the words around them must outweigh
    // that.
    EXPECT_EQ(detector.detect(words("Jude, 13, and Titus, 11, are in the play.")), nothing);
    time.advance(1000);
    // The line opens with a number, as a continuation may, so it would be open to misreading if
    // Jude or Titus had been kept from the line before. It also breaks off after "the first", an
    // ordinal with no book behind it, which must not produce a reference either.
    EXPECT_EQ(detector.detect(words("11 are in the play a reading from the first")), nothing);
    // Gives no reference because no chapter is named; the call is here to put Romans into the
    // memory.
    detector.detect(words("turn to Romans"));
    time.advance(1000);
    // Luke has a chapter 15, so the number alone does not rule this out. The line must do two
    // things: give no reference, and leave Romans as the remembered book instead of replacing it
    // with Luke.
    EXPECT_EQ(detector.detect(words("Luke, 15 today, happy birthday")), nothing);
    time.advance(1000);
    // Romans was heard 2000 ms ago, well within the 15 seconds. Luke 8 has a verse 28 too, so the
    // numbers would fit either book and only the check of the book below shows which one was kept.
    // The variable hides the builder carried() for the rest of this test.
    const auto carried = detector.detect(words("chapter 8 verse 28"));
    // Must be an ASSERT: the next two lines reach into the optional, which they may not do when it
    // is empty.
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->book, "Romans");
    EXPECT_TRUE(carried->isContinuation);
}

// What the sentence of the reference says is kept for the caller: a place the
// words send people to, or a passage cited in passing.
TEST(SpokenReferenceDetectorTest, AChapterNamedAloneTakesTheVerseItsStatementNamesAFewWordsOn) {
    // A row with a verse is strict: the reference has to be found, with that verse, and it must
    // not be a guess. A row without one is loose: finding nothing passes, and so does the chapter
    // alone, sure or guessed. What a loose row rules out is a wrong book, a wrong chapter, or a
    // verse taken from words that speak of something else.
    struct Case {
        const char* said;
        const char* book;
        int chapter;
        // Nothing: the chapter alone.
        std::optional<int> verse;
        // Defaults to none, so most rows can end with the verse. "verses 17 and 18" needs an end
        // of 18, and "from verse 19 through verse 24" an end of 24.
        std::optional<int> verseEnd = nullopt;
    };
    const Case cases[] = {
        {"Turn with me to 1 Samuel 17, and we'll look at verse 32.", "1 Samuel", 17, 32},
        {"open to romans eight and we're going to start in verse twenty eight", "Romans", 8, 28},
        {"Philippians 4, down at verse 13, if you have it marked.", "Philippians", 4, 13},
        {"Matthew 5, the Sermon on the Mount, beginning at verse 3.", "Matthew", 5, 3},
        {"mark ten and then especially verse forty six", "Mark", 10, 46},
        {"Acts 16, where we pick it up at verse 25 in the jail at midnight.", "Acts", 16, 25},
        {"Daniel 3, the fiery furnace, and I want you to see verses 17 and 18.", "Daniel", 3, 17,
         18},
        {"John 5, and we'll read from verse 19 through verse 24.", "John", 5, 19, 24},
        // Where the chapter would have gone up already: the verse still
        // names it.
        {"Turn with me to 1 Samuel 17, where David runs at the giant in verse 48.", "1 Samuel", 17,
         48},
        // The same sentence said before the next: its verse stays its own.
        {"Psalm 23, and I want you to notice verse 4 especially. Somebody say amen.", "Psalms", 23,
         4},
        // A number of something else, another text's verse, a song's, one
        // of another time.
        {"Romans 8, and I have 3 things to say about verse 28.", "Romans", 8, nullopt},
        {"Psalm 100, and then we will sing verse 3 of the hymn together.", "Psalms", 100, nullopt},
        {"Psalm 100, and the choir sings verse 3 alone.", "Psalms", 100, nullopt},
        {"Next week we'll be in Ephesians 2 again, verses 11 through 22.", "Ephesians", 2, nullopt},
        {"John 11, and verse by verse we will walk through it.", "John", 11, nullopt},
    };
    for (const Case& c : cases) {
        // Adds the sentence to each failure inside this round; the checks below print only values,
        // which would not tell which row they came from.
        SCOPED_TRACE(c.said);
        // Made anew in each round. One detector for all rows would carry the book of the row
        // before into the next, and a row could then pass or fail because of its neighbour.
        SpokenReferenceDetector detector;
        const std::optional<SpokenRefResult> heard = detector.detect(words(c.said));
        // For a row without a verse, silence is accepted. If a reference does come, the checks
        // below still apply to it, and its verse must be empty.
        if (!c.verse && !heard)
            continue;
        // A failure here leaves the whole test and not just this round, so the rows after it are
        // not tried until this one passes.
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->book, QString::fromUtf8(c.book));
        EXPECT_EQ(heard->chapter, c.chapter);
        EXPECT_EQ(heard->verse, c.verse);
        EXPECT_EQ(heard->verseEnd, c.verseEnd);
        // Only a named verse has to make the reference sure. For a chapter alone either answer is
        // accepted, so the flag is not looked at.
        if (c.verse)
            EXPECT_FALSE(heard->guess);
    }
}

// The cues and the mention flag describe the latest call to detect(), so each check has to stand
// directly after the call it speaks of. One detector is used throughout on purpose: the later
// checks show that what an earlier sentence left behind is replaced and not added to.
TEST(SpokenReferenceDetectorTest, KeepsTheCuesOfTheReferencesSentence) {
    using qv::speech_reading::SentenceCue;
    SpokenReferenceDetector detector;
    // Two sentences in one call, with the reference in the second. "turn with me to" sends the
    // listeners to the passage, and that cue is the one expected below.
    ASSERT_TRUE(detector.detect(words("I love this verse. Now turn with me to Romans 8:28.")));
    EXPECT_TRUE(detector.lastCues() & SentenceCue::destination);
    EXPECT_FALSE(detector.lastMentioned());
    // A reference is still returned here, since the words do name Romans 12. What sets it apart is
    // "a thousand times", which counts past readings: the count cue is set and the passage is
    // marked as mentioned.
    ASSERT_TRUE(detector.detect(words("I must have read Romans 12 a thousand times.")));
    EXPECT_TRUE(detector.lastCues() & SentenceCue::count);
    // The destination cue came from the sentence before. If cues were collected over calls it
    // would still be set here, and a passing remark would look like a request to turn there.
    EXPECT_FALSE(detector.lastCues() & SentenceCue::destination);
    EXPECT_TRUE(detector.lastMentioned());
    // No reference in these words, so there is no sentence to take cues from and the set has to be
    // empty. Left-over cues from Romans 12 would be wrongly tied to this line.
    EXPECT_FALSE(detector.detect(words("and grace abounds to all")));
    EXPECT_FALSE(detector.lastCues());
}

// The controller passes the last 15 words: a cut that falls between an
// ordinal and its book takes the ordinal in.
TEST(SpokenReferenceDetectorTest, AWindowKeepsTheOrdinalOfItsBook) {
    const QStringList said =
        words("so First John 4 4. Greater is he that is in you. Say it with me. 1st");
    // Guards the arithmetic of this test. With 17 words the last 15 start at index 2, on "John",
    // which puts "First" just outside the cut. If the sentence is edited and its length changes,
    // the cut falls elsewhere and the next check would no longer test an ordinal being split off.
    ASSERT_EQ(said.size(), 17);
    // Asks for 15 words and gets 16, because the window grows backwards by one to take in "First".
    // The limit is therefore a wish and not a maximum, and a caller may not count on the size it
    // asked for.
    const QStringList window = SpokenReferenceDetector::window(said, 15);
    EXPECT_EQ(window, said.mid(1));
    qv::test::FakeTimeSource time;
    SpokenReferenceDetector detector;
    // Without the ordinal the words would start with "John 4 4", which exists as well, so the
    // error would be a wrong book and not a missing one. The lone "1st" at the end must not open
    // another book or draw the result away from the first.
    EXPECT_EQ(detector.detect(window), ref("1 John", 4, 4, nullopt, "1 john 4 4"));

    // The last four words start at "of", inside the book's name, so the window moves back one word
    // to "Song".
    EXPECT_EQ(SpokenReferenceDetector::window(words("a b Song of Solomon 2 4"), 4),
              words("Song of Solomon 2 4"));
    // The last three words start at "Solomon", so this time the window goes back two words. The
    // result is the same as with four: the whole name is taken in, however deep inside it the cut
    // falls.
    EXPECT_EQ(SpokenReferenceDetector::window(words("a b Song of Solomon 2 4"), 3),
              words("Song of Solomon 2 4"));
    // The cut falls exactly on "John", and the word before it is no part of a book's name. The
    // window must then stay at the three words asked for and leave "gospel" out.
    EXPECT_EQ(SpokenReferenceDetector::window(words("the gospel John 3 16"), 3),
              words("John 3 16"));
    // With fewer words than asked for, the list comes back whole.
    EXPECT_EQ(SpokenReferenceDetector::window(words("John 3 16"), 15), words("John 3 16"));
}

// Every canonical name in lower case names its book aloud.
TEST(SpokenReferenceDetectorTest, EveryCanonicalBookIsHeard) {
    qv::test::FakeTimeSource time;
    // Runs over the program's own list of books, so a book added there is tested here without a
    // change to this file.
    for (const QString& book : qv::references::bibleBooks()) {
        // A new detector for each book, so the answer cannot come from a book heard in an earlier
        // round.
        SpokenReferenceDetector detector;
        // "1 1" fits any book, since each has a chapter 1 with a verse 1. It also covers the
        // one-chapter books: "jude 1 1" has to be chapter 1 and verse 1, although a single number
        // after such a book would be taken as the verse.
        const auto found = detector.detect(words(book.toLower() + " 1 1"));
        // Stops at the first book that is not heard and prints its name; the lines after it could
        // not read an empty result anyway.
        ASSERT_TRUE(found) << book.toStdString();
        // The words were in lower case, so this also checks that the book comes back in its
        // canonical spelling and not as it was said.
        EXPECT_EQ(found->book, book);
        EXPECT_EQ(found->chapter, 1) << book.toStdString();
        EXPECT_EQ(found->verse, 1) << book.toStdString();
    }
}

TEST(SpokenReferenceDetectorTest, SpokenFormsNameTheirBooks) {
    // Pairs of a spoken form and the canonical name it must lead to. A numbered book has four ways
    // to say its number besides the figure's canonical form only where they exist: "first", "1st"
    // and "i" for a first book, the matching three for a second, and a third only for John. The
    // rest are singulars and plurals such as "proverb" and "revelations". A lone "i" may also be
    // the pronoun, which is why "and I John saw the holy city" has its own row in the
    // NumberedBooks table and must give nothing.
    const std::vector<std::pair<const char*, const char*>> forms = {
        {"first samuel", "1 Samuel"},
        {"1st samuel", "1 Samuel"},
        {"second samuel", "2 Samuel"},
        {"2nd samuel", "2 Samuel"},
        {"first kings", "1 Kings"},
        {"1st kings", "1 Kings"},
        {"second kings", "2 Kings"},
        {"2nd kings", "2 Kings"},
        {"first chronicles", "1 Chronicles"},
        {"1st chronicles", "1 Chronicles"},
        {"second chronicles", "2 Chronicles"},
        {"2nd chronicles", "2 Chronicles"},
        {"first corinthians", "1 Corinthians"},
        {"1st corinthians", "1 Corinthians"},
        {"second corinthians", "2 Corinthians"},
        {"2nd corinthians", "2 Corinthians"},
        {"first thessalonians", "1 Thessalonians"},
        {"1st thessalonians", "1 Thessalonians"},
        {"second thessalonians", "2 Thessalonians"},
        {"2nd thessalonians", "2 Thessalonians"},
        {"first timothy", "1 Timothy"},
        {"1st timothy", "1 Timothy"},
        {"second timothy", "2 Timothy"},
        {"2nd timothy", "2 Timothy"},
        {"first peter", "1 Peter"},
        {"1st peter", "1 Peter"},
        {"second peter", "2 Peter"},
        {"2nd peter", "2 Peter"},
        {"first john", "1 John"},
        {"1st john", "1 John"},
        {"second john", "2 John"},
        {"2nd john", "2 John"},
        {"third john", "3 John"},
        {"3rd john", "3 John"},
        {"revelations", "Revelation"},
        {"songs of solomon", "Song of Solomon"},
        {"proverb", "Proverbs"},
        {"psalm", "Psalms"},
        {"i samuel", "1 Samuel"},
        {"ii samuel", "2 Samuel"},
        {"i kings", "1 Kings"},
        {"ii kings", "2 Kings"},
        {"i chronicles", "1 Chronicles"},
        {"ii chronicles", "2 Chronicles"},
        {"i corinthians", "1 Corinthians"},
        {"ii corinthians", "2 Corinthians"},
        {"i thessalonians", "1 Thessalonians"},
        {"ii thessalonians", "2 Thessalonians"},
        {"i timothy", "1 Timothy"},
        {"ii timothy", "2 Timothy"},
        {"i peter", "1 Peter"},
        {"ii peter", "2 Peter"},
        {"i john", "1 John"},
        {"ii john", "2 John"},
        {"iii john", "3 John"},
    };
    qv::test::FakeTimeSource time;
    for (const auto& [spoken, book] : forms) {
        // Made anew for each form, so a form that is not known cannot lean on the book of the form
        // before it. That matters here because neighbours in the list often mean the same book.
        SpokenReferenceDetector detector;
        // 2 John and 3 John have only one chapter, and 1:1 exists in them too, so a single ending
        // serves the whole list.
        const auto found = detector.detect(words(QString(spoken) + " 1 1"));
        ASSERT_TRUE(found) << spoken;
        // Both names are plain character pointers in the table; turning this one into a QString
        // makes the check compare the text.
        EXPECT_EQ(found->book, QString(book)) << spoken;
    }
}

// The remembered book lasts 15 seconds from when it was heard, on the fake clock.
class BookMemoryTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so neither the time nor a remembered book
    // passes from one test to the next. The clock stands before the detector in the class, which
    // means it is made first and destroyed last.
    qv::test::FakeTimeSource time;
    SpokenReferenceDetector detector;
};

// Together with GoneAtFifteenSeconds this pins the limit from both sides: a book heard 14,900 ms
// ago is still there, one heard 15,000 ms ago is not. Moving the limit by more than a tenth of a
// second downwards, or at all upwards, breaks one of the two.
TEST_F(BookMemoryTest, LastsJustUnderFifteenSeconds) {
    // "turn to" makes the chapter alone a sure reference, and the lead-in is cut from the matched
    // text. This call also starts the 15 seconds for John.
    EXPECT_EQ(detector.detect(words("turn to john 3")), ref("John", 3, nullopt, nullopt, "john 3"));
    time.advance(14'900);
    EXPECT_EQ(detector.detect(words("3 16")), carried("John", 3, 16, nullopt, "3 16"));
}

// The limit itself already counts as too old, so the age has to be strictly below 15,000 ms for a
// book to be used.
TEST_F(BookMemoryTest, GoneAtFifteenSeconds) {
    detector.detect(words("turn to john 3"));
    time.advance(15'000);
    EXPECT_EQ(detector.detect(words("3 16")), nothing);
    // A second wording, this time with the words "chapter" and "verse". It shows that the book is
    // gone, and not merely that two bare numbers were found too little to go on.
    EXPECT_EQ(detector.detect(words("chapter 4 verse 12")), nothing);
}

// John is heard at 0 ms and used at 10,000 ms; the last line comes at 15,000 ms. If using the book
// restarted its time, it would last until 25,000 ms and "3 17" would be found. Counting from the
// naming alone keeps a chain of bare numbers from holding on to a book without end.
TEST_F(BookMemoryTest, ContinuationDoesNotRefreshIt) {
    detector.detect(words("turn to john"));
    time.advance(10'000);
    // Only needs to succeed, to show that the book was in use at ten seconds; without this the
    // final check would also pass if the book had been lost much earlier.
    EXPECT_TRUE(detector.detect(words("3 16")));
    time.advance(5'000);
    EXPECT_EQ(detector.detect(words("3 17")), nothing);
}

// Acts is heard at 0 ms and John at 10,000 ms, and the numbers come at 24,900 ms. Acts would be
// long gone by then, while John is 14,900 ms old and still counts. Acts 3 has a verse 16 as well,
// so the expected book shows that the later name took the place of the earlier one.
TEST_F(BookMemoryTest, BookHeardAgainRefreshesItEvenWithoutReference) {
    detector.detect(words("acts two"));
    time.advance(10'000);
    // The name stands in an ordinary sentence with no number, so there is no reference to report,
    // but the naming alone stores the book and starts its time.
    EXPECT_EQ(detector.detect(words("as john said")), nothing);
    time.advance(14'900);
    EXPECT_EQ(detector.detect(words("3 16")), carried("John", 3, 16, nullopt, "3 16"));
}

// The clock is not moved between the two lines, so only reset() can be the reason why John is no
// longer known.
TEST_F(BookMemoryTest, ResetForgetsIt) {
    detector.detect(words("turn to john"));
    detector.reset();
    EXPECT_EQ(detector.detect(words("3 16")), nothing);
}

// One minute backwards makes the book's age -60,000 ms. A plain test for "less than 15,000" would
// accept that and could keep the book for more than a minute after the clock was set, so a
// negative age has to count as expired.
TEST_F(BookMemoryTest, ClockSetBackCountsAsExpired) {
    detector.detect(words("turn to john"));
    time.setNowMs(time.nowMs() - 60'000);
    EXPECT_EQ(detector.detect(words("3 16")), nothing);
}

} // namespace

namespace {

// What a form must come to: a reference sure enough to go on screen, one that
// must not go up by itself (nothing, or a guess), or nothing at all.
enum class FormReading { sure, notSure, nothingAtAll };

// One row of the tables that judge how sure a reading is. `reading` decides which of the other
// members matter: book, chapter and verses are compared only for a sure row. The matched text has
// no place here, so these tables hold still when only its wording changes.
struct FormCase {
    const char* name;
    // Earlier lines, in order; the last of `lines` is the newest.
    std::vector<const char*> lines;
    // Has no default, so each row must say what it expects, while the members after it may be left
    // out.
    FormReading reading;
    // This and the members below have defaults so that rows expecting no sure reference can stop
    // at `reading`. The defaults are placeholders and are not compared with anything.
    const char* book = "";
    int chapter = 0;
    std::optional<int> verse = nullopt;
    std::optional<int> verseEnd = nullopt;
};

// Shows all lines of the row, each in its own quotes, because the place where one line ends can
// decide the outcome.
void PrintTo(const FormCase& c, std::ostream* os) {
    for (const char* line : c.lines)
        *os << '"' << line << "\" ";
}

// An omitted verse is a demand and not a gap: the chapter must then be found without a verse,
// since the test compares the empty value too. {"turn to first samuel seventeen"} would fail if a
// verse were read out of it. The members are filled by position, so their order in FormCase has to
// match this list.
FormCase sure(const char* name, std::vector<const char*> lines, const char* book, int chapter,
              std::optional<int> verse = nullopt, std::optional<int> verseEnd = nullopt) {
    return {name, std::move(lines), FormReading::sure, book, chapter, verse, verseEnd};
}
FormCase notSure(const char* name, std::vector<const char*> lines) {
    return {name, std::move(lines), FormReading::notSure};
}
// Stricter than notSure(): a guess fails here. It is for words with no passage in them at all,
// such as "On the 4th of July we had a picnic" or a name followed by an age.
FormCase noReference(const char* name, std::vector<const char*> lines) {
    return {name, std::move(lines), FormReading::nothingAtAll};
}

// Differs from DetectTest in what it feeds and what it checks. All lines go into one call together
// with their starting points, where DetectTest makes a call for each line, and the answer is
// judged by its sureness and its numbers without the matched text.
class SpokenFormTest : public ::testing::TestWithParam<FormCase> {};

// The lines are heard as the controller hands them over: the words of the
// earlier lines and of the newest one, with where each line starts.
TEST_P(SpokenFormTest, ReadsTheForm) {
    const FormCase& c = GetParam();
    QStringList said;
    QList<qsizetype> lineStarts;
    for (const char* line : c.lines) {
        // Taken before the line's words are added, so it is the index of the line's first word.
        // For "a long time ago", "there was a king" and "you find him in second kings five" the
        // list becomes 0, 4, 8 over 15 words. Swapping this line with the next would store where
        // each line ends instead.
        lineStarts.append(said.size());
        said.append(words(QString::fromUtf8(line)));
    }
    // No fake clock is needed: there is a single call, so no remembered book can grow old.
    SpokenReferenceDetector detector;
    // The line starts let the detector treat a line's end as a sentence's end where no punctuation
    // is used. "we talked about the furnace last week" then does not touch "the story is in daniel
    // three" on the next line, which stays sure. In "years ago i read lamentations three" the time
    // is in the same line and the reading is not. Punctuated text goes on over the line: "Years
    // ago, my grandmother" still colours "read me Psalm 23 every night."
    const std::optional<SpokenRefResult> heard = detector.detect(said, lineStarts);
    switch (c.reading) {
    case FormReading::nothingAtAll:
        // Compares with the empty value, so an unwanted reference is printed with its book and
        // numbers.
        EXPECT_EQ(heard, nothing);
        break;
    case FormReading::notSure:
        // The order matters: the guess flag is read only after the optional is known to hold a
        // value.
        EXPECT_TRUE(!heard || heard->guess) << ::testing::PrintToString(heard);
        break;
    case FormReading::sure:
        // Ends the test for this row if nothing was found, before the lines below look into the
        // result.
        ASSERT_TRUE(heard);
        EXPECT_FALSE(heard->guess) << ::testing::PrintToString(*heard);
        // The detector has heard nothing before this call, so the book has to come from these
        // lines; a continuation here would mean a book from nowhere.
        EXPECT_FALSE(heard->isContinuation);
        EXPECT_EQ(heard->book, QString::fromUtf8(c.book));
        EXPECT_EQ(heard->chapter, c.chapter);
        // Compares two optionals, so a row without a verse fails when one is found.
        EXPECT_EQ(heard->verse, c.verse);
        EXPECT_EQ(heard->verseEnd, c.verseEnd);
        break;
    }
}

// Every ordinal, in figures and in words, is a number: "the Nth verse", "the
// Nth chapter", "the Nth psalm".
INSTANTIATE_TEST_SUITE_P(
    Ordinals, SpokenFormTest,
    ::testing::Values(
        sure("BeginningAtTheNthVerse",
             {"A reading from the prophet Isaiah, chapter 55, beginning at the 6th verse."},
             "Isaiah", 55, 6),
        sure("TheNthChapterVersesToM", {"Romans, the 5th chapter, verses 12 to 14."}, "Romans", 5,
             12, 14),
        sure("OrdinalWordsForChapterAndVerse",
             {"Hebrews, the tenth chapter, beginning at the fourteenth verse"}, "Hebrews", 10, 14),
        sure("LowerCaseOrdinalWords",
             {"hear the word of god from luke the fifteenth chapter beginning with the eleventh "
              "verse"},
             "Luke", 15, 11),
        sure("ThreeDigitOrdinal", {"psalm 119 the 105th verse"}, "Psalms", 119, 105),
        sure("TheNthPsalm", {"Let us pray the twenty-third psalm together."}, "Psalms", 23),
        sure("HyphenatedOrdinalVerse", {"genesis chapter one the twenty-eighth verse"}, "Genesis",
             1, 28),
        sure("SpacedOrdinalVerse", {"john fifteen the fifth verse"}, "John", 15, 5),
        sure("ChapterOfTheBookThenTheVerse", {"the 2nd chapter of Acts, the 38th verse"}, "Acts", 2,
             38),
        sure("TwoOrdinalVerses", {"proverbs the third chapter the fifth and sixth verses"},
             "Proverbs", 3, 5, 6),
        sure("TwentyFirstVerse", {"Revelation chapter 21, the twenty first verse"}, "Revelation",
             21, 21),
        noReference("ADateIsNoVerse", {"On the 4th of July we had a picnic."}),
        notSure("APlaceInARace", {"Mark finished 5th in the race."})),
    [](const auto& info) { return std::string(info.param.name); });

// Books as a lectionary names them.
INSTANTIATE_TEST_SUITE_P(
    LiturgicalBooks, SpokenFormTest,
    ::testing::Values(
        sure("FirstLetterOfPaulToThe",
             {"A reading from the first letter of Paul to the Thessalonians, chapter 4, verse 13."},
             "1 Thessalonians", 4, 13),
        sure("HolyGospelAccordingTo",
             {"The Holy Gospel according to Mark, chapter 1, beginning at verse 9."}, "Mark", 1, 9),
        sure("LetterToTheHebrews",
             {"a reading from the letter to the hebrews chapter eleven verse one"}, "Hebrews", 11,
             1),
        sure("FirstBookOfKings", {"the first book of kings chapter 19 verse 11"}, "1 Kings", 19,
             11),
        sure("ActsOfTheApostles", {"The Acts of the Apostles, chapter 2, verse 42."}, "Acts", 2,
             42),
        sure("BookOfTheProphet",
             {"A reading from the book of the prophet Jeremiah, chapter 31, verses 31 to 34."},
             "Jeremiah", 31, 31, 34),
        sure("FirstLetterOfPeter", {"the first letter of Peter, chapter 2, verse 9"}, "1 Peter", 2,
             9),
        sure("RevelationToJohn", {"the revelation to john chapter 21 verse 4"}, "Revelation", 21,
             4),
        sure("SecondLetterOfPaulToTimothy",
             {"The second letter of Paul to Timothy, chapter 3, verse 16."}, "2 Timothy", 3, 16),
        sure("GospelAccordingToSaint", {"the gospel according to saint john chapter one verse one"},
             "John", 1, 1),
        sure("LetterOfPaulToTheRomans", {"the letter of paul to the romans chapter 8 verse 28"},
             "Romans", 8, 28),
        sure("SecondBookOfSamuel", {"the second book of samuel chapter 7 verse 12"}, "2 Samuel", 7,
             12),
        sure("ProphetWithOrdinals",
             {"the book of the prophet isaiah the 40th chapter beginning at the 28th verse"},
             "Isaiah", 40, 28),
        sure("EpistleToThe", {"The epistle to the Ephesians, chapter 6, verse 10."}, "Ephesians", 6,
             10),
        sure("SecondLetterToTheCorinthians",
             {"the second letter of paul to the corinthians chapter 5 verse 17"}, "2 Corinthians",
             5, 17),
        noReference("ALetterToTheChurch", {"The letter to the church was read aloud."})),
    [](const auto& info) { return std::string(info.param.name); });

// Without punctuation a line's end is a sentence's end: what the line before
// said of its own time is not said of the reference.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, SpokenFormTest,
    ::testing::Values(
        sure("WhenTheyWereAfraid",
             {"and the people cried out when they were afraid", "you find it in exodus fourteen"},
             "Exodus", 14),
        sure("AsABoy", {"as a boy david kept his fathers sheep", "turn to first samuel seventeen"},
             "1 Samuel", 17),
        sure("LastWeekOnTheLineBefore",
             {"we talked about the furnace last week", "the story is in daniel three"}, "Daniel",
             3),
        sure("YearsAgoOnTheLineBefore",
             {"years ago they rebuilt that wall", "its in nehemiah four"}, "Nehemiah", 4),
        sure("WhenWeWereYoung",
             {"when we were young they taught us the creation story", "go to genesis one"},
             "Genesis", 1),
        sure("GrowingUpOnTheLineBefore",
             {"i learned it growing up", "lets go to lamentations three"}, "Lamentations", 3),
        sure("AgoTwoLinesBefore",
             {"a long time ago", "there was a king", "you find him in second kings five"},
             "2 Kings", 5),
        sure("WhenTheyWereInTheLine", {"when they were afraid you find it in exodus fourteen"},
             "Exodus", 14),
        notSure("AnotherTimeInTheSameLine", {"years ago i read lamentations three"}),
        notSure("PunctuatedSentenceGoesOnOverTheLine",
                {"Years ago, my grandmother", "read me Psalm 23 every night."}),
        notSure("UnpunctuatedLineSaysAnotherTime",
                {"we sang psalm twenty three last week at the retreat"})),
    [](const auto& info) { return std::string(info.param.name); });

// A passage mentioned rather than read: when, how often and who told of it,
// anywhere in the sentence.
INSTANTIATE_TEST_SUITE_P(
    Mentions, SpokenFormTest,
    ::testing::Values(
        notSure("AThousandTimes", {"I must have read Romans 12 a thousand times."}),
        notSure("AChoirDecadesAgo", {"I remember hearing a choir sing Psalm 121 decades ago."}),
        notSure("OnTheRadioOnce",
                {"i heard a preacher on the radio once talk about ephesians two"}),
        notSure("AtAFuneralYearsAgo",
                {"we sang psalm twenty three at my grandfathers funeral years ago"}),
        notSure("OverAndOver", {"My mother quoted Philippians 4 to me over and over."}),
        notSure("AHundredTimes", {"I have preached Romans 8 maybe a hundred times"}),
        notSure("BackInCollege", {"back in college we memorised galatians five"}),
        notSure("OnceOnATrain", {"Once, on a train, a stranger read me Lamentations 3."}),
        notSure("EveryMorningForYears",
                {"every morning for twenty years my dad read proverbs three"}),
        notSure("AVerseHeardSung", {"I heard a soloist sing Psalm 121 verse 1 years ago."}),
        sure("OnceMoreIsNow", {"Let's read Romans 12 together once more."}, "Romans", 12),
        sure("TurnTo", {"Turn to Psalm 121."}, "Psalms", 121),
        sure("TodayWeRead", {"Today we read Hebrews 11, the hall of faith."}, "Hebrews", 11)),
    [](const auto& info) { return std::string(info.param.name); });

// An everyday word after "the", and what answers a question, are no book's
// chapter.
INSTANTIATE_TEST_SUITE_P(
    EverydayWordsAndAnswers, SpokenFormTest,
    ::testing::Values(
        noReference("TheNumbersAsNumbers", {"The numbers 3 and 40 keep coming back in scripture."}),
        noReference("TheNumbersInWords",
                    {"the numbers seven and twelve mean a lot to the writers"}),
        sure("TheBookOfNumbers", {"the book of Numbers 6 24"}, "Numbers", 6, 24),
        noReference("AnAnswerIsNoChapter", {"Who has read Lamentations? 5 of you, I think."}),
        noReference("AnExclamationThenACount", {"We finished Ecclesiastes! 12 weeks of it."}),
        sure("AQuestionThenItsReference", {"Where do we find that? Romans 8:28."}, "Romans", 8,
             28)),
    [](const auto& info) { return std::string(info.param.name); });

// An age, a score or a count after a name is no reference at all.
INSTANTIATE_TEST_SUITE_P(
    AgesAndCounts, SpokenFormTest,
    ::testing::Values(
        noReference("TwoAgesInThePlay", {"Jude, 13, and Titus, 11, are in the play."}),
        noReference("AnAgeThenAVerb", {"Our grandson Mark, 9, scored twice."}),
        noReference("TwoAgesLightingCandles", {"Daniel, 7, and Samuel, 9, lit the candles."}),
        noReference("AgesInWords", {"jude thirteen and titus eleven are in the play"}),
        noReference("ThreeAges", {"Timothy, 11, Philemon, 8, and James, 6, sang a song."}),
        noReference("AnAgeNextMonth", {"Mark, 40 next month, is planning the party."}),
        noReference("LittleRuth", {"little ruth, 3, is our youngest"}),
        noReference("AnAgeInMonths", {"Titus, 2, and Jude, 4 months, came with their mum."}),
        noReference("YearsOld", {"Esther is our director and Jude 15 years old helps her"}),
        noReference("TimesAWeek", {"My brother John 3 times a week."}),
        noReference("ABirthday", {"Luke, 15 today, happy birthday"}),
        notSure("AScore", {"The final was Mark 2 Luke 1."}),
        sure("JudeVerse", {"Jude 24, now unto him that is able to keep you."}, "Jude", 1, 24),
        sure("JudeCommaVerse", {"Jude, verse 24."}, "Jude", 1, 24),
        sure("TitusWritten", {"Titus 2:11, for the grace of God hath appeared."}, "Titus", 2, 11)),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// What a reference is, without the words it matched.
struct ReadCase {
    // The full sentence with its punctuation, handed over in one call. Commas and full stops are
    // part of what is tested, as "James, 12, asked me" and "James, 1:5, if any of you" show.
    const char* said;
    const char* book; // nullptr: no reference
    // For a row with no book this and the members after it are filled only to complete the list;
    // expectRead() returns before it looks at them.
    int chapter;
    std::optional<int> verse;
    std::optional<int> verseEnd;
    // Compared both ways, so a row that expects a sure reference fails on a guess and the other
    // way round. A guess may name a full verse: "You see John 3:16 on signs at ball games" has the
    // right chapter and verse, but nobody is asked to read it.
    bool guess;
    // Expected true only in the rows where other words stand between the book and its chapter, as
    // in "Matthew tells it too, in the ninth chapter". A comma or a phrase between chapter and
    // verse does not set it.
    bool farFromBook;
};

// Runs one row with a clock and a detector of its own, so rows can be added, removed or reordered
// without changing each other's outcome. It returns nothing because GoogleTest allows its ASSERT
// macros only in functions without a return value.
void expectRead(const ReadCase& c) {
    // The checks below sit in this shared function, so a failure would point here for any row; the
    // trace adds the sentence that caused it.
    SCOPED_TRACE(c.said);
    qv::test::FakeTimeSource time;
    SpokenReferenceDetector detector;
    const std::optional<SpokenRefResult> r = detector.detect(words(QString::fromUtf8(c.said)));
    if (!c.book) {
        // The text after the check is built only when the check fails, and then the optional does
        // hold a value, so reading its book and chapter for the message is allowed.
        EXPECT_FALSE(r) << r->book.toStdString() << ' ' << r->chapter;
        return;
    }
    // Leaves only this function, not the test that called it, so the remaining rows are still run.
    // This differs from the loops further up that assert directly inside the test.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->book, QString::fromUtf8(c.book));
    EXPECT_EQ(r->chapter, c.chapter);
    EXPECT_EQ(r->verse, c.verse);
    EXPECT_EQ(r->verseEnd, c.verseEnd);
    EXPECT_EQ(r->guess, c.guess);
    // Checked for all rows that expect a reference, so the tables without such a distance also
    // show that the mark is not set needlessly.
    EXPECT_EQ(r->farFromBook, c.farFromBook);
}

} // namespace

// An announced reading keeps its range across the words that go on reading
// to its end.
TEST(SpokenReferenceDetectorTest, AnAnnouncedReadingKeepsItsRange) {
    // Each row names a first and a last verse with different words between them, such as "and
    // reading through", "all the way to" or "on through". The second number has to close the range
    // and not replace the first: "from verse twenty five down to verse thirty four" gives 25 and
    // 34. In most rows the word "verse" is said again before the last number, and that must not
    // start a new reference.
    const ReadCase cases[] = {
        {"Our reading this morning is John chapter 5, beginning at verse 19 and reading through "
         "verse 24.",
         "John", 5, 19, 24, false, false},
        {"Turn to Mark 10, starting with verse 46 and going on to verse 52.", "Mark", 10, 46, 52,
         false, false},
        {"we'll read acts sixteen from verse twenty five down to verse thirty four", "Acts", 16, 25,
         34, false, false},
        {"Luke 15, from verse 11 all the way to verse 24.", "Luke", 15, 11, 24, false, false},
        {"Ephesians 6, reading from verse 10 on through verse 18.", "Ephesians", 6, 10, 18, false,
         false},
        {"james one starting at verse two and running through verse eight", "James", 1, 2, 8, false,
         false},
        {"Genesis chapter 22, begin with verse 1 and read to verse 14.", "Genesis", 22, 1, 14,
         false, false},
        {"colossians three beginning in verse twelve and reading to verse seventeen", "Colossians",
         3, 12, 17, false, false},
        {"Mark chapter 5, beginning at verse 25 and reading through verse 34.", "Mark", 5, 25, 34,
         false, false},
        {"The lesson is Isaiah 40, verses 28 to 31.", "Isaiah", 40, 28, 31, false, false},
    };
    for (const ReadCase& c : cases)
        expectRead(c);
}

// Seen or learned elsewhere, a passage is mentioned, not read: a guess.
TEST(SpokenReferenceDetectorTest, PassagesSeenOrLearnedElsewhereAreMentioned) {
    // The phrase "by heart" does not settle a row alone. With "My grandfather knew Psalm 91" it
    // tells of someone else and makes a guess, while "You know Psalm 23 by heart" speaks to the
    // listeners and "Let's say Psalm 23 by heart together" asks them to join in, and both stay
    // sure. In the guess rows the cue may come before the passage, as "Every child in our Sunday
    // school", or after it, as "tattooed on their arms".
    const ReadCase cases[] = {
        {"You see John 3:16 on signs at ball games.", "John", 3, 16, nullopt, true, false},
        {"Every child in our Sunday school memorized Psalm 23.", "Psalms", 23, nullopt, nullopt,
         true, false},
        {"my grandmother had romans eight twenty eight on her fridge", "Romans", 8, 28, nullopt,
         true, false},
        {"People get Jeremiah 29:11 tattooed on their arms.", "Jeremiah", 29, 11, nullopt, true,
         false},
        {"We all learned John 3:16 as kids.", "John", 3, 16, nullopt, true, false},
        {"Philippians 4:13 is printed on half the T-shirts at the mall.", "Philippians", 4, 13,
         nullopt, true, false},
        {"You can buy Psalm 46:10 on a coffee mug in any gift shop.", "Psalms", 46, 10, nullopt,
         true, false},
        {"i grew up with john three sixteen on every bumper sticker in town", "John", 3, 16,
         nullopt, true, false},
        {"Half the country can quote John 3:16 from memory.", "John", 3, 16, nullopt, true, false},
        {"they painted proverbs three five on the wall of my school", "Proverbs", 3, 5, nullopt,
         true, false},
        {"Every kid in vacation Bible school can recite John 3:16.", "John", 3, 16, nullopt, true,
         false},
        {"Matthew 6:34, a verse most of us know by heart, is framed in my office.", "Matthew", 6,
         34, nullopt, true, false},
        {"Psalm 46:10, the verse on every sympathy card, hangs in half the hospitals in town.",
         "Psalms", 46, 10, nullopt, true, false},
        // The cue said around the passage.
        {"every kid in sunday school learns john three sixteen by heart", "John", 3, 16, nullopt,
         true, false},
        {"My daughter is learning Romans 8:28 by heart for her Bible club.", "Romans", 8, 28,
         nullopt, true, false},
        {"My grandfather knew Psalm 91 by heart, every word of it.", "Psalms", 91, nullopt, nullopt,
         true, false},
        {"my granddad could say first corinthians thirteen four by heart", "1 Corinthians", 13, 4,
         nullopt, true, false},
        // Asked for, not told of; the listeners asked to say it now.
        {"Let's read Psalm 46:10 together.", "Psalms", 46, 10, nullopt, false, false},
        {"You know Psalm 23 by heart. The Lord is my shepherd.", "Psalms", 23, nullopt, nullopt,
         false, false},
        {"Let's say Psalm 23 by heart together.", "Psalms", 23, nullopt, nullopt, false, false},
    };
    for (const ReadCase& c : cases)
        expectRead(c);
}

// On a thing, fixed to it, or first heard somewhere: mentioned, a guess.
// Handed to the church to learn or keep, it is wanted, whatever it is to be
// written on; learned elsewhere, it stays a mention.
TEST(SpokenReferenceDetectorTest, AVerseOnAThingIsMentionedAndAChargeIsWanted) {
    const ReadCase cases[] = {
        {"I have Jeremiah 29:11 taped to my bathroom mirror.", "Jeremiah", 29, 11, nullopt, true,
         false},
        {"my dad kept proverbs three five pinned to the corkboard above his desk", "Proverbs", 3, 5,
         nullopt, true, false},
        {"Somebody had Philippians 4:13 stuck on the dashboard of the church van.", "Philippians",
         4, 13, nullopt, true, false},
        {"She had Romans 8:28 written inside the cover of her Bible.", "Romans", 8, 28, nullopt,
         true, false},
        {"I first heard Romans 6:23 at a youth camp in Ohio.", "Romans", 6, 23, nullopt, true,
         false},
        {"we first heard john fourteen six at my grandfather's funeral", "John", 14, 6, nullopt,
         true, false},
        {"Jeremiah 29:11 was scribbled inside the front cover of my grandfather's Bible.",
         "Jeremiah", 29, 11, nullopt, true, false},
        {"I keep Psalm 121:8 clipped to the visor of my truck.", "Psalms", 121, 8, nullopt, true,
         false},
        {"we had to learn psalm twenty three by heart in the third grade", "Psalms", 23, nullopt,
         nullopt, true, false},
        {"We all learned Psalm 23 as children.", "Psalms", 23, nullopt, nullopt, true, false},
        // A charge to the church now.
        {"Learn Romans 10:9 by heart this week.", "Romans", 10, 9, nullopt, false, false},
        {"i want every one of you to learn romans ten nine by heart before next sunday", "Romans",
         10, 9, nullopt, false, false},
        {"Write Joshua 1:9 on a card and tape it to your mirror this week.", "Joshua", 1, 9,
         nullopt, false, false},
        {"so tape second timothy one seven to your mirror and read it every morning", "2 Timothy",
         1, 7, nullopt, false, false},
        {"Take Philippians 4:8 home with you and put it where you will see it every morning.",
         "Philippians", 4, 8, nullopt, false, false},
        {"Please memorize Colossians 3:16 before next Sunday.", "Colossians", 3, 16, nullopt, false,
         false},
        // Not stuck on a thing, not written inside one.
        {"So many of us get stuck on Romans 7:24, O wretched man that I am.", "Romans", 7, 24,
         nullopt, false, false},
    };
    for (const ReadCase& c : cases)
        expectRead(c);
}

// A chapter and verse in figures set off by commas is no age.
TEST(SpokenReferenceDetectorTest, AChapterAndVerseInFiguresIsNoAge) {
    // What decides is the colon inside the figures. "John, 3:16," has the same commas as "James,
    // 12," but an age is not written with a colon, so the first is a sure 3:16 and the second is
    // nothing. Jude is among the rows because it has one chapter: "1:24" must still be read as
    // chapter and verse.
    const ReadCase cases[] = {
        {"John, 3:16, says it plainly.", "John", 3, 16, nullopt, false, false},
        {"Romans, 8:28, tells us all things work together for good.", "Romans", 8, 28, nullopt,
         false, false},
        {"Luke, 15:20, the father ran to him.", "Luke", 15, 20, nullopt, false, false},
        {"James, 1:5, if any of you lack wisdom.", "James", 1, 5, nullopt, false, false},
        {"Ruth, 1:16, whither thou goest, I will go.", "Ruth", 1, 16, nullopt, false, false},
        {"And Mark, 10:45, gives the reason he came.", "Mark", 10, 45, nullopt, false, false},
        {"jude, 1:24, now unto him that is able to keep you", "Jude", 1, 24, nullopt, false, false},
        {"acts, 1:8, ye shall receive power", "Acts", 1, 8, nullopt, false, false},
        {"Titus, 2:11, the grace of God hath appeared.", "Titus", 2, 11, nullopt, false, false},
        {"Daniel, 3:17, our God is able to deliver us.", "Daniel", 3, 17, nullopt, false, false},
        // Still a person with an age.
        {"James, 12, asked me after youth group.", nullptr, 0, nullopt, nullopt, false, false},
    };
    for (const ReadCase& c : cases)
        expectRead(c);
}

// A book stands with the chapter named a few words after it, marked as far
// from it; a number between them is no such chapter.
TEST(SpokenReferenceDetectorTest, ABookStandsWithItsChapterAFewWordsOn) {
    // Book and chapter may be some words apart when the word "chapter" marks the number, as in "in
    // his eighth chapter at the forty-fourth verse", which gives Luke 8:44. The reference is sure
    // but marked as far from its book, so a caller can tell it from one said in one piece. In the
    // last row the 3 of "3 apples" stands between John and "chapter 4", and nothing may be found,
    // neither chapter 3 nor chapter 4.
    const ReadCase cases[] = {
        {"Matthew tells it too, in the ninth chapter and the twentieth verse: she touched the "
         "hem.",
         "Matthew", 9, 20, nullopt, false, true},
        {"Luke tells the same story, in his eighth chapter at the forty-fourth verse.", "Luke", 8,
         44, nullopt, false, true},
        {"matthew puts it in chapter five verse three", "Matthew", 5, 3, nullopt, false, true},
        {"John ate 3 apples in chapter 4 of his life", nullptr, 0, nullopt, nullopt, false, false},
    };
    for (const ReadCase& c : cases)
        expectRead(c);
}
