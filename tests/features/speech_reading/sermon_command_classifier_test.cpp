/*
 * Checks how a line heard from a preacher becomes one command for the screen, or none when the
 * words only mention a verse, a chapter or a version. Rows of ClassifyCase pair a line and the
 * installed abbreviations with the expected command; small builder functions write that command,
 * and a single parameterised test runs the rows of every suite. Separate tests hold the
 * classifier's normalising step, its version-name table and its stop words against copies written
 * out here, and one test changes the version list on a single classifier object because its
 * abbreviation pattern outlives a call. The last two read a script and the README from the source
 * tree, so the examples given there have to remain commands.
 */
#include "features/speech_reading/sermon_command_classifier.h"
#include "support/fake_stt_server.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace qv::speech_reading {

// Readable failures instead of byte dumps.
void PrintTo(const SermonCommand& command, std::ostream* os) {
    // The generic lambda is instantiated for each alternative of the variant, so the type is
    // settled at compile time and no default case is needed at run time. For gotoVerses(4, 7) the
    // output is "goto 4-7", for chapter(12, 1, 2) it is "chapter 12 step 0 verse 1-2". An absent
    // verse and an absent end are both written as a dash around the joining dash, so nextChapter
    // prints "chapter 0 step 1 verse ---". The function stands in the namespace of the commands
    // because gtest finds PrintTo by argument-dependent lookup.
    std::visit(
        [os](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            // The branches have to be "if constexpr": c.verse or c.word does not exist in the
            // other alternatives, and a plain "if" would have to compile each branch for each
            // type. T is decayed first because decltype(c) is a const reference, which would equal
            // none of the types compared here. The final else takes whatever is left and reads
            // c.abbreviation, so a new kind of command without that member stops the build until
            // it gets its own branch.
            if constexpr (std::is_same_v<T, NextVerseCommand>)
                *os << "next";
            else if constexpr (std::is_same_v<T, PreviousVerseCommand>)
                *os << "previous";
            else if constexpr (std::is_same_v<T, GotoVerseCommand>)
                *os << "goto " << c.verse << (c.verseEnd ? "-" + std::to_string(*c.verseEnd) : "");
            else if constexpr (std::is_same_v<T, DefineCommand>)
                *os << "define " << c.word.toStdString();
            else if constexpr (std::is_same_v<T, GotoChapterCommand>)
                *os << "chapter " << c.chapter << " step " << c.step << " verse "
                    << (c.verse ? std::to_string(*c.verse) : "-") << '-'
                    << (c.verseEnd ? std::to_string(*c.verseEnd) : "-");
            else
                *os << "translation " << c.abbreviation.toStdString();
        },
        command);
}

} // namespace qv::speech_reading

namespace {

using namespace qv::speech_reading;
using qv::bibles::BibleVersion;

// Turns the short lists in the case rows into the version list that classify() takes. Order and
// duplicates are kept and nothing is filtered, so a row decides exactly what the classifier sees.
// That matters for a row such as "the esv or the niv" with NIV listed before ESV: the expected
// answer is ESV, which shows that the place in the line decides and not the place in the list.
QList<BibleVersion> installed(const QStringList& abbreviations) {
    QList<BibleVersion> versions;
    for (const QString& abbreviation : abbreviations) {
        BibleVersion v;
        // Stored as the row spells it, with no change of case. The row with "kjv" installed
        // expects "KJV" back, so the upper-casing has to come from the classifier and cannot be
        // credited to this helper.
        v.abbreviation = abbreviation;
        // Gives names such as "NIV version", which are not among the spoken names in the table
        // further down. A row that expects a version therefore gets it from that table or from the
        // abbreviation, not from this made-up name.
        v.name = abbreviation + " version";
        versions.append(v);
    }
    return versions;
}

// One row of the tables below. The rows are written as positional aggregates, so the order of the
// fields is part of the format: swapping or inserting a field means changing the rows with it.
struct ClassifyCase {
    // Becomes the last part of the test's name through the lambda at the end of each suite. gtest
    // accepts letters, digits and underscores there and wants each name once within a suite; the
    // same name may return in another suite, whose prefix keeps the two apart.
    const char* name;
    // The line as a recogniser might print it, with its capitals, commas and full stops. It is
    // handed to classify() unchanged, so the rows also cover whatever the classifier does with
    // punctuation: "Verse 12: and the younger of them said" asks for verse 12 although a colon
    // follows the number.
    QString line;
    // Abbreviations of the installed versions, made into a version list by installed() when the
    // test runs. Most rows leave it empty. Spoken names work without it, as "in the amplified
    // classic" does, while an abbreviation needs its entry: "switch to the N.I.V." gives NIV with
    // {"NIV"}, and nothing with {} or {"ESV"}.
    QStringList versions;
    // Empty means that the line must leave the screen alone. This is as firm an expectation as a
    // command, since a false command would move the text while the preacher is only talking.
    std::optional<SermonCommand> expected;
};

// Used by gtest to describe the parameter of a failing row. It shows the line and the installed
// abbreviations, the two inputs of classify(), and leaves out the row's name because the test's
// name already ends in it.
void PrintTo(const ClassifyCase& c, std::ostream* os) {
    *os << '"' << c.line.toStdString() << "\" with [" << c.versions.join(u',').toStdString() << ']';
}

// Carries no state of its own; it only ties a ClassifyCase to the test body. All the suites
// instantiate this one fixture, so a new wording needs a new row and no new test code, and a
// suite's prefix tells which group of wordings a failure belongs to.
class ClassifyTest : public ::testing::TestWithParam<ClassifyCase> {};

// "First" refers to the order of the rules, not to the order of the words: "next verse in the king
// james" is a next, and "the niv and the king james" with NIV installed is KJV because names are
// tried before abbreviations. The rows come in opposing sets, so a loosened rule tends to break a
// neighbour. "Look at verse 12" moves the screen, "look at verse 12 in Romans" does not; "Let's go
// to verse 3." does, "After the chorus, go to verse 2." does not. Run the whole set after touching
// one rule.
TEST_P(ClassifyTest, GivesTheFirstCommand) {
    // Made anew for each row, so nothing a classifier object keeps from one version list can
    // colour the answer for the next row, and the rows may run in any order or alone. Reuse of one
    // object is tested on its own in FollowsAChangedVersionList.
    const SermonCommandClassifier classifier;
    // Both sides are optional commands. Two empty ones are equal; two filled ones must hold the
    // same kind of command and equal fields, so the right verse with a wrong end fails too.
    EXPECT_EQ(classifier.classify(GetParam().line, installed(GetParam().versions)),
              GetParam().expected);
}

// A typed empty optional, so that it can stand both in a row and as an operand of EXPECT_EQ, where
// gtest has to compare and print it. It shares its spelling with the stop word "none" further
// down, which is a plain string and has nothing to do with it.
const std::optional<SermonCommand> none = std::nullopt;
// Expected for any wording that asks to read on, not just for "next verse": "Keep going.", "Read
// on." and "What does the following verse say?" share it. The command carries no verse number, so
// where the next verse lies is left to whoever acts on it.
const SermonCommand next = NextVerseCommand{};
// Expected for "previous verse" as well as for "go back a verse" and "Go back one verse, please."
// The word alone is not enough when it ends a longer remark: "Go back to the previous" asks, "as
// we saw in the previous" does not.
const SermonCommand previous = PreviousVerseCommand{};

// A verse of the open chapter. The rows set its range to numbers of one to three digits above
// zero: "verse 176" is taken, "verse 0", "verse 1234" and "go to verse one thousand" are not.
// Numbers in words and ordinals end up in the same form, so "verse one hundred and five" is
// gotoVerse(105) and "the twenty-third verse" is gotoVerse(23).
SermonCommand gotoVerse(int verse) {
    // The end is left empty instead of being set to the verse itself. The comparison is exact, so
    // a classifier that answered 12 to 12 for "verse 12" would fail.
    return GotoVerseCommand{verse, std::nullopt};
}
// A range with both ends included. "Through" and "to" span the numbers between them, so "verses 4
// through 7" is (4, 7), but "and" joins two verses only when the second follows directly: "verses
// eight and nine" is (8, 9), while "verses eight and ten" keeps just gotoVerse(8), since a range
// would take in verse 9, which was not said.
SermonCommand gotoVerses(int verse, int verseEnd) {
    // The end is expected as spoken, however long the range. Cutting it to what a screen shows
    // belongs to ReadingPlace::verseOf, whose test turns verses 4 to 7 of a chapter into 4 to 6;
    // here 4 through 7 must still arrive as 7.
    return GotoVerseCommand{verse, verseEnd};
}
// A chapter named by its number and without its book, which then means the book being read.
// "Chapter 4, starting at verse 7." is chapter(4, 7) and "Let's go on to chapter 3." is chapter(3)
// with no verse. Once a book is named the line is a reference and not a command: "chapter 3 verse
// 16" gives chapter(3, 16), but "john chapter 3 verse 16" gives none.
SermonCommand chapter(int number, std::optional<int> verse = std::nullopt,
                      std::optional<int> verseEnd = std::nullopt) {
    // The second field is the step, and 0 marks the number as absolute. Because it is fixed here,
    // a row that combines a step with a verse writes the command out itself: "On to the next
    // chapter, verse 4." expects {0, 1, 4, nullopt}.
    return GotoChapterCommand{number, 0, verse, verseEnd};
}
// The relative form: chapter 0 stands for no number said, and the step of 1 says which way to go.
// A number in the same line outweighs the step, so "into the very next chapter, chapter 12, verses
// 1 and 2" expects chapter(12, 1, 2) with step 0 and not this value.
const SermonCommand nextChapter = GotoChapterCommand{0, 1, std::nullopt, std::nullopt};
// The same form with a step of -1, for "The chapter before." and "Go back to the previous
// chapter." A remark about that chapter is no request: "the previous chapter said" expects none.
const SermonCommand chapterBefore = GotoChapterCommand{0, -1, std::nullopt, std::nullopt};
// The word is compared exactly, without the question around it or its punctuation: "What does
// propitiation mean?" must give "propitiation" with no question mark. One word is taken, and a
// stop word in its place ends the define step instead of letting the search move on, so "define
// the word grace" gives none and not define("grace").
SermonCommand define(const char* word) {
    return DefineCommand{QString::fromUtf8(word)};
}
// Names a version by its abbreviation in upper case, whichever way it was spoken. "Read it in the
// New King James Version" and a listed abbreviation both end in this form, and "read the kjv"
// expects "KJV" even though the installed entry is in lower case.
SermonCommand translation(const char* abbreviation) {
    return TranslationCommand{QString::fromUtf8(abbreviation)};
}

// The rules in the order they are tried: next and previous, a verse, a word to define, a version's
// name, an installed abbreviation. A rule that finds nothing usable lets the later ones try, so
// "verse 0 what does grace mean" is define("grace") and "define the new living translation" is
// NLT. Names and abbreviations settle ties differently: among names the longest wins wherever it
// stands, so "king james or the new international version" is NIV, while among abbreviations the
// leftmost in the line wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyTest,
    ::testing::Values(
        // Next and previous.
        ClassifyCase{"NextVerse", "Next verse, please", {}, next},
        ClassifyCase{"BareNextAtTheEnd", "Go to the next", {}, next},
        ClassifyCase{"NextFollowedByOtherWords", "next time we meet", {}, none},
        ClassifyCase{"NextBeforePunctuationAtTheEnd", "and the next...", {}, next},
        ClassifyCase{"GoBackToThePrevious", "Go back to the previous", {}, previous},
        ClassifyCase{"PreviousVerse", "previous verse", {}, previous},
        ClassifyCase{"PreviousFollowedByOtherWords", "the previous chapter said", {}, none},
        ClassifyCase{"BarePrevious", "Previous.", {}, previous},
        ClassifyCase{"ALineEndingInPreviousIsNoRequest", "the one before, previous", {}, none},
        ClassifyCase{"EarliestRuleWins", "next verse in the king james", {}, next},
        // A verse of the open chapter.
        ClassifyCase{"VerseNumber", "Look at verse 12", {}, gotoVerse(12)},
        ClassifyCase{"VerseThreeDigits", "verse 176 of the psalm", {}, gotoVerse(176)},
        ClassifyCase{"VerseZero", "verse 0", {}, none},
        ClassifyCase{"VerseFourDigits", "verse 1234", {}, none},
        ClassifyCase{"VerseNumberWord", "verse twelve", {}, gotoVerse(12)},
        ClassifyCase{"VerseZeroFallsThrough", "verse 0 what does grace mean", {}, define("grace")},
        ClassifyCase{"GoToVerse", "go to verse 12", {}, gotoVerse(12)},
        ClassifyCase{"VerseAlone", "verse 12", {}, gotoVerse(12)},
        ClassifyCase{"ChapterSaidEarlierInTheLine",
                     "chapter 3 told us that and now verse 5",
                     {},
                     gotoVerse(5)},
        ClassifyCase{
            "ChapterSaidAfterTheVerse", "look at verse 12 of chapter 3", {}, gotoVerse(12)},
        ClassifyCase{"WordsBeforeTheVerseThatAskNothing", "in 2024 verse 3", {}, none},
        // A verse of a spoken reference is the reference's, not the loaded chapter's.
        ClassifyCase{"BookChapterVerse", "john chapter 3 verse 16", {}, none},
        ClassifyCase{
            "BookChapterVerseInASentence", "Turn with me to John chapter 3 verse 16", {}, none},
        ClassifyCase{"BookNumberVerse", "John 3, verse 16.", {}, none},
        ClassifyCase{"ChapterVerseWithoutBook", "chapter 3 verse 16", {}, chapter(3, 16)},
        ClassifyCase{"ChapterInWordsVerseInDigits", "john chapter three verse 16", {}, none},
        ClassifyCase{"CompoundChapterInWords", "psalms chapter twenty three verse 4", {}, none},
        ClassifyCase{"ThreeDigitChapter", "psalms 119 verse 105", {}, none},
        ClassifyCase{"LaterVerseOfTheSameLineBelongsToTheReference",
                     "john 3 verse 16 and look at verse 18",
                     {},
                     none},
        ClassifyCase{"ReferenceFallsThroughToAVersionName",
                     "john chapter 3 verse 16 in the new king james",
                     {},
                     translation("NKJV")},
        // A word to define.
        ClassifyCase{
            "DefineByQuestion", "What does propitiation mean?", {}, define("propitiation")},
        ClassifyCase{"DefineByMeaningOf", "the meaning of grace", {}, define("grace")},
        ClassifyCase{"DefineByVerb", "Define righteousness", {}, define("righteousness")},
        ClassifyCase{"DefineStopWord", "define it", {}, none},
        ClassifyCase{"StopWordEndsTheDefineStep", "define the word grace", {}, none},
        ClassifyCase{"StopWordSkipsOnlyTheQuestion", "define the what does grace mean", {}, none},
        ClassifyCase{"QuestionStopWord", "what does it mean", {}, none},
        ClassifyCase{"DefineInsideAWordIsNoVerb", "undefined grace", {}, none},
        ClassifyCase{
            "StopWordThenVersionName", "define the new living translation", {}, translation("NLT")},
        // Spoken version names.
        ClassifyCase{
            "LongerNameWins", "Read it in the New King James Version", {}, translation("NKJV")},
        ClassifyCase{"AmplifiedClassic", "in the Amplified Classic", {}, translation("AMPC")},
        ClassifyCase{"LongestNameWinsWhereverItStands",
                     "king james or the new international version",
                     {},
                     translation("NIV")},
        ClassifyCase{"ApostropheSplitsTheName", "Today's English Version", {}, none},
        ClassifyCase{"NameWithoutApostrophe", "todays english version", {}, translation("GNT")},
        ClassifyCase{"AmericanBibleIsNasb", "in the american bible", {}, translation("NASB")},
        ClassifyCase{"NewAmericanBibleIsNabre", "the new american bible", {}, translation("NABRE")},
        ClassifyCase{"NameInsideAWord", "the message bibles", {}, none},
        ClassifyCase{
            "NameBeforeAbbreviation", "the niv and the king james", {"NIV"}, translation("KJV")},
        // Installed abbreviations.
        ClassifyCase{"SpelledOutAbbreviation", "switch to the N.I.V.", {"NIV"}, translation("NIV")},
        ClassifyCase{"NoVersionsNoAbbreviations", "switch to the N.I.V.", {}, none},
        ClassifyCase{"AbbreviationOfAnotherVersion", "switch to the N.I.V.", {"ESV"}, none},
        ClassifyCase{
            "LeftmostAbbreviationWins", "the esv or the niv", {"NIV", "ESV"}, translation("ESV")},
        ClassifyCase{"AbbreviationInLowerCase", "read the kjv", {"kjv"}, translation("KJV")},
        ClassifyCase{
            "AbbreviationAsAWord", "cast your net on the right side", {"NET"}, translation("NET")},
        ClassifyCase{
            "AbbreviationAsAnotherWord", "a web of lies", {"KJV", "WEB"}, translation("WEB")},
        ClassifyCase{"AbbreviationInsideAWord", "the internet", {"NET"}, none},
        // A version without abbreviation must not match every word boundary.
        ClassifyCase{"EmptyAbbreviationIgnored", "hello there", {""}, none},
        ClassifyCase{
            "EmptyAbbreviationBesideOthers", "in the niv", {"", "NIV"}, translation("NIV")},
        // Nothing to classify.
        ClassifyCase{"EmptyLine", "", {"NIV"}, none},
        ClassifyCase{"OnlyPunctuation", "?! \u2019 ...", {"NIV"}, none},
        ClassifyCase{"OrdinarySpeech", "for god so loved the world", {"KJV", "NIV"}, none}),
    [](const auto& info) { return std::string(info.param.name); });

// Sentences of a sermon that mention next, previous or a verse without
// asking the screen for anything.
INSTANTIATE_TEST_SUITE_P(
    OrdinarySentences, ClassifyTest,
    ::testing::Values(
        ClassifyCase{"WhatGodWillDoNext", "And I wonder what God is going to do next", {}, none},
        ClassifyCase{"WhatsNext", "So what's next?", {}, none},
        ClassifyCase{"ComingNext", "Let me tell you what happened next.", {}, none},
        ClassifyCase{"NextWeek", "Next week we start a new series.", {}, none},
        ClassifyCase{"NextPage", "Let's go to the next page of the handout.", {}, none},
        ClassifyCase{"ThePreviousPageOfTheBulletin",
                     "Now go back to the previous page of your bulletin.",
                     {},
                     none},
        ClassifyCase{"ThePreviousPastor", "The previous pastor built this hall.", {}, none},
        ClassifyCase{"AsWeSawPreviously", "as we saw in the previous", {}, none},
        ClassifyCase{"GoBackToYourSeats", "Now go back to your seats.", {}, none},
        ClassifyCase{"TheNextVerseOfAHymn",
                     "The next verse of that old hymn says it better than I ever could.",
                     {},
                     none},
        ClassifyCase{"TheNextVerseSays", "The next verse says it plainly.", {}, none},
        ClassifyCase{"InTheNextVerse", "and we will see that in the next verse", {}, none},
        ClassifyCase{"AVerseOfAHymn",
                     "After the offering we will sing verse 3 of Amazing Grace together.",
                     {},
                     none},
        ClassifyCase{"AVerseOfASongAfterNow", "Now verse 2 of our closing song.", {}, none},
        ClassifyCase{"VerseByVerse", "We are going through Romans verse by verse.", {}, none},
        ClassifyCase{"AVerseSaidOfAnotherBook", "look at verse 12 in Romans", {}, none},
        ClassifyCase{
            "ARequestAfterAReferenceIsTheReferences", "John 3:16, now look at verse 18", {}, none},
        ClassifyCase{"BackInTheDay", "Back in the day we had no verse screens.", {}, none},
        ClassifyCase{"TheVerseBeforeSays", "The verse before it tells us why.", {}, none},
        // A verse said of a book and chapter is the detector's reference.
        ClassifyCase{"AVerseOfABooksChapter", "That's verse 41 of Acts 2", {}, none},
        ClassifyCase{"LookAtAVerseOfABooksChapter", "Look at verse 41 of Acts 2", {}, none},
        ClassifyCase{"AChapterAndVerseJoinedByAnd", "Acts 2 and 4", {}, none},
        ClassifyCase{"AHymnsVerses", "Let's sing hymn 23\u2026 verses 1, 2 and 4", {}, none},
        ClassifyCase{"WhereDoWeGoNext", "So where do we go next?", {}, none},
        ClassifyCase{"GodWillTakeUs", "God will take us to the next level.", {}, none},
        ClassifyCase{"YouGoBackAVerseSomeday",
                     "I want you to go back a verse someday and read it",
                     {},
                     none},
        ClassifyCase{"NoVerseSays", "No verse in the Bible says that.", {}, none},
        ClassifyCase{"WhereDoesItGoNext", "Where does it go next?", {}, none},
        ClassifyCase{"IfYouGoBackAVerse", "If you go back a verse you will see it.", {}, none},
        ClassifyCase{"APhoneNumber", "Call the office at 555 0123, verse by verse class", {}, none},
        ClassifyCase{"AScore", "The final score was 21 to 14 in the next game.", {}, none},
        // "In verse N" said of something else than the open chapter.
        ClassifyCase{"InAVerseOfAHymn", "In verse 3 of Amazing Grace we sing of grace.", {}, none},
        ClassifyCase{
            "InAVerseOfASongNamedInTheLine", "My favourite hymn says it in verse 3.", {}, none},
        ClassifyCase{"InAVerseTheChoirSings", "In verse 2 the choir comes in.", {}, none},
        ClassifyCase{"InAVerseOfAPoem", "The poem turns in verse 4, it says.", {}, none},
        ClassifyCase{"InAVerseOfABookAndChapter", "It says in verse 16 of 1 Samuel 17", {}, none},
        ClassifyCase{"InAVerseOfAPsalmNamed", "It says in verse 5 of Psalm 91", {}, none},
        ClassifyCase{"InAVerseInAnotherBook", "It says in verse 3 in Romans", {}, none},
        ClassifyCase{"InAVerseOfAReferenceNamedFirst", "Romans 8, in verse 28 Paul says", {}, none},
        ClassifyCase{
            "InAVerseNextWeek", "Next week we will look at what happens in verse 17.", {}, none},
        ClassifyCase{"InAVerseStillToCome", "We will see that in verse 17.", {}, none},
        ClassifyCase{"InAVerseLastWeek", "Last week we saw in verse 3 what he did.", {}, none},
        ClassifyCase{"WrittenInVerseYearsAgo", "It was written in verse 400 years ago.", {}, none},
        ClassifyCase{"InVerseForm", "Some of it is written in verse, some in prose.", {}, none}),
    [](const auto& info) { return std::string(info.param.name); });

// What a preacher says to move the screen, with the words around it.
INSTANTIATE_TEST_SUITE_P(
    Requests, ClassifyTest,
    ::testing::Values(
        ClassifyCase{"NextVerseAlone", "next verse", {}, next},
        ClassifyCase{"GoToTheNext", "go to the next", {}, next},
        ClassifyCase{"LetsLookAtTheNextVerse", "Let's look at the next verse together.", {}, next},
        ClassifyCase{"CanWeGoToTheNextOne", "Can we go to the next one, please?", {}, next},
        ClassifyCase{"ReadTheNextVerseWithMe", "Now read the next verse with me.", {}, next},
        ClassifyCase{"NextAfterAnAmen", "Amen. Next verse.", {}, next},
        ClassifyCase{"NextAfterASentence", "That is good news. Okay, next verse.", {}, next},
        ClassifyCase{"PreviousVerseAlone", "previous verse", {}, previous},
        ClassifyCase{"GoBackAVerse", "go back a verse", {}, previous},
        ClassifyCase{"NowGoBackAVerse", "Now go back a verse.", {}, previous},
        ClassifyCase{"GoBackOneVerse", "Go back one verse, please.", {}, previous},
        ClassifyCase{"GoBackToThePreviousVerse", "Go back to the previous verse.", {}, previous},
        ClassifyCase{"PreviousOne", "The previous one, please.", {}, previous},
        ClassifyCase{"VerseInDigits", "verse 12", {}, gotoVerse(12)},
        ClassifyCase{"VerseInWords", "verse twelve", {}, gotoVerse(12)},
        ClassifyCase{"GoToVerseSix", "go to verse six", {}, gotoVerse(6)},
        ClassifyCase{"VerseTwentyFive", "verse twenty five", {}, gotoVerse(25)},
        ClassifyCase{"VerseTwentyFiveHyphenated", "Verse twenty-five.", {}, gotoVerse(25)},
        ClassifyCase{"VerseOneHundredAndFive", "verse one hundred and five", {}, gotoVerse(105)},
        ClassifyCase{"LookAtVerseWhereHeSays",
                     "Look at verse 12, where Paul says we are more than conquerors.",
                     {},
                     gotoVerse(12)},
        ClassifyCase{
            "AfterASentenceNowVerse", "That's the promise. Now verse 5.", {}, gotoVerse(5)},
        ClassifyCase{"VersesThrough", "Let's read verses 4 through 7.", {}, gotoVerses(4, 7)},
        ClassifyCase{"VersesToInWords", "read verses four to six", {}, gotoVerses(4, 6)},
        ClassifyCase{"VersesAndTheNext", "verses eight and nine", {}, gotoVerses(8, 9)},
        ClassifyCase{"VersesAndAnother", "verses eight and ten", {}, gotoVerse(8)},
        ClassifyCase{"VerseAndTheNextVerse", "Verse 26 and verse 27!", {}, gotoVerses(26, 27)},
        ClassifyCase{"VerseAndAnotherVerse", "verse eight and verse ten", {}, gotoVerse(8)},
        ClassifyCase{"AVerseNumberTooLarge", "go to verse one thousand", {}, none},
        // With the listener asked along, after a word that takes back what
        // went before, in the open text, and after a sentence.
        ClassifyCase{"GoBackWithMeToVerse", "Go back with me to verse 1.", {}, gotoVerse(1)},
        ClassifyCase{"TurnWithMeToVerse", "Turn with me to verse 16.", {}, gotoVerse(16)},
        ClassifyCase{"LookWithMeAtVerse", "Look with me at verse 5", {}, gotoVerse(5)},
        ClassifyCase{"NoGoBackAVerse",
                     "No, go back a verse. I want to stay on verse 9 a little longer.",
                     {},
                     previous},
        ClassifyCase{"SorryGoBackOneVerse", "Sorry, go back one verse.", {}, previous},
        ClassifyCase{"BackInOurText", "Back in our text, verse 7.", {}, gotoVerse(7)},
        ClassifyCase{"InOurTextVerses", "In our text, verses 4 through 7.", {}, gotoVerses(4, 7)},
        ClassifyCase{"AMoveAfterASentence", "I love this verse. Go back a verse.", {}, previous},
        ClassifyCase{"AVerseAfterASentence",
                     "That is the heart of it. Look at verse 12 with me.",
                     {},
                     gotoVerse(12)},
        ClassifyCase{"AMoveAfterThanks", "Thank you. Go back a verse.", {}, previous},
        ClassifyCase{"GoBackWithMeAfterASentence",
                     "Hold that thought, go back with me to verse 1.",
                     {},
                     gotoVerse(1)},
        // Pointing at a verse of the open chapter as the preacher reads on.
        ClassifyCase{"ItSaysInVerse", "It says in verse 16.", {}, gotoVerse(16)},
        ClassifyCase{"InVerseHeSays", "In verse 16 he says, I will go.", {}, gotoVerse(16)},
        ClassifyCase{"DownInVerse", "Down in verse 20.", {}, gotoVerse(20)},
        ClassifyCase{"PaulTellsUsInVerse", "Paul tells us in verse 3 why.", {}, gotoVerse(3)},
        ClassifyCase{"ANarrativeThenInVerse",
                     "Goliath came out forty days, it says in verse 16.",
                     {},
                     gotoVerse(16)},
        ClassifyCase{
            "InVersesThrough", "In verses 34 through 35 David says", {}, gotoVerses(34, 35)},
        ClassifyCase{"InVerseInWords", "And in verse thirty seven he says", {}, gotoVerse(37)},
        ClassifyCase{
            "InVerseOfThisChapter", "it says in verse 12 of this chapter", {}, gotoVerse(12)},
        ClassifyCase{"LookAtVerseFive", "Look at verse 5.", {}, gotoVerse(5)}),
    [](const auto& info) { return std::string(info.param.name); });

// Requests in ordinary words: a verb that moves the eyes and the small words
// after it in any order, formal, conversational and as a recogniser prints
// them; the readings of a service as places; the very next chapter; a colon
// that ends the request.
INSTANTIATE_TEST_SUITE_P(
    Wordings, ClassifyTest,
    ::testing::Values(
        ClassifyCase{"HearNowTheWordsOf", "Hear now the words of verse 3.", {}, gotoVerse(3)},
        ClassifyCase{"LetUsAttendTo", "Let us attend to verse 7.", {}, gotoVerse(7)},
        ClassifyCase{
            "DirectYourAttention", "I direct your attention to verse 12.", {}, gotoVerse(12)},
        ClassifyCase{
            "SkipOnDownTo", "Skip on down to verse 17 with me real quick.", {}, gotoVerse(17)},
        ClassifyCase{
            "ComeBackWithMeFor", "Come back with me to verse 14 for a second.", {}, gotoVerse(14)},
        ClassifyCase{"SlideOnDown", "Slide on down to verse 20 now.", {}, gotoVerse(20)},
        ClassifyCase{"HopBackOverToOurText",
                     "Let's hop back over to our text, verse 22.",
                     {},
                     gotoVerse(22)},
        ClassifyCase{"DropDownLowercase", "drop down to verse thirty four", {}, gotoVerse(34)},
        ClassifyCase{"BackUpInOurPassage",
                     "now back up to verse thirty one in our passage",
                     {},
                     gotoVerse(31)},
        ClassifyCase{"GoOnOverTo", "go on over to verse forty one", {}, gotoVerse(41)},
        ClassifyCase{"ListenTo", "listen to verse twelve", {}, gotoVerse(12)},
        ClassifyCase{"BackUpWithMeForAMinute",
                     "Back up with me to verse 24 for a minute.",
                     {},
                     gotoVerse(24)},
        ClassifyCase{
            "ComeOnBackToOurText", "Come on back to our text, verse 29.", {}, gotoVerse(29)},
        ClassifyCase{
            "GoBackUpInOurTextTo", "Now go back up in our text to verse 22.", {}, gotoVerse(22)},
        ClassifyCase{"BackToTheGospel", "Now back to the Gospel, verse 16.", {}, gotoVerse(16)},
        ClassifyCase{"GoBackToTheFirstReading",
                     "Go back to the first reading, verse 31.",
                     {},
                     gotoVerse(31)},
        ClassifyCase{"BackInThePsalm", "back in the psalm verse two", {}, gotoVerse(2)},
        ClassifyCase{"InTheGospelAt", "and in the gospel at verse ten", {}, gotoVerse(10)},
        // Requests that name the passage they act in.
        ClassifyCase{
            "ReturnToOurTextAt", "Let us return to our text, at verse 20.", {}, gotoVerse(20)},
        ClassifyCase{"ComeBackNowToOurPassage",
                     "Come back now to our passage, verse 22, and the best robe.",
                     {},
                     gotoVerse(22)},
        ClassifyCase{"ReturningToTheMainText",
                     "Returning to the main text, verse 24, for this my son was dead.",
                     {},
                     gotoVerse(24)},
        ClassifyCase{"OkayBackInOurTextYall",
                     "Okay, back in our text, verse 30, y'all, Jesus knew that virtue had gone.",
                     {},
                     gotoVerse(30)},
        ClassifyCase{"ComeBackToOurTextLowercase",
                     "come back to our text verse thirty five jesus wept",
                     {},
                     gotoVerse(35)},
        ClassifyCase{"BackToTheMainTextLowercase",
                     "okay back to the main text verse thirty eight jesus therefore again groaning",
                     {},
                     gotoVerse(38)},
        ClassifyCase{"NowInOurPassageLowercase",
                     "now in our passage verse twenty one lord if thou hadst been here",
                     {},
                     gotoVerse(21)},
        ClassifyCase{"BackInOurTextAt", "Back in our text at verse 20.", {}, gotoVerse(20)},
        ClassifyCase{"BackToOurTextVerse", "Back to our text, verse 14.", {}, gotoVerse(14)},
        ClassifyCase{"BackInOurTextLowercase",
                     "back in our text verse twenty five jesus said unto her",
                     {},
                     gotoVerse(25)},
        ClassifyCase{"TheVeryNextChapter",
                     "And on into the very next chapter, chapter 12, verses 1 and 2.",
                     {},
                     chapter(12, 1, 2)},
        ClassifyCase{
            "KeepGoingRightInto", "Keep going right into chapter 12, verse 1.", {}, chapter(12, 1)},
        ClassifyCase{"CarryOnIntoLowercase",
                     "carry on into chapter seven verses one and two",
                     {},
                     chapter(7, 1, 2)},
        ClassifyCase{"KeepGoingIsNext", "Keep going.", {}, next},
        ClassifyCase{"VerseThenColon",
                     "Verse 12: and the younger of them said to his father.",
                     {},
                     gotoVerse(12)},
        ClassifyCase{"OrdinalVerseThenColon",
                     "Then the 13th verse: and not many days after the younger son gathered.",
                     {},
                     gotoVerse(13)},
        // Nothing is asked of a hymn's verse.
        ClassifyCase{
            "AChoirsVerse", "Verse 3 is for the choir alone, and then we all come in.", {}, none},
        ClassifyCase{"SungByTheMen", "Verse two will be sung by the men only.", {}, none},
        ClassifyCase{"HumTheThirdVerse", "The third verse we will hum quietly together.", {}, none},
        ClassifyCase{"SopranosComeIn", "Verse 5 is where the sopranos come in.", {}, none},
        ClassifyCase{"EverybodySings", "verse one everybody sings together", {}, none},
        ClassifyCase{
            "ChildrenRingBells", "On the second verse the children ring their bells.", {}, none},
        ClassifyCase{"WithoutThePiano", "and verse three we sing without the piano", {}, none}),
    [](const auto& info) { return std::string(info.param.name); });

// Other rules depend on this form. Punctuation turns into a space and is not simply removed, so
// "N.I.V." becomes "n i v", and a spelled-out abbreviation has to be matched with gaps between its
// letters. For the same reason "Today's English Version" becomes "today s english version" and
// misses the name "todays english version", as the rows above expect.
TEST(SermonCommandClassifierTest, NormalizeKeepsLettersDigitsAndSingleSpaces) {
    // Raw text beside its normal form. Only ASCII letters survive: in the fourth pair the accented
    // letter, the two spaces and the no-break space between them become a single space, giving
    // "caf grace". Straight and curly apostrophes are treated alike, tabs and line breaks count as
    // spaces, and spaces at either end disappear, so a text of nothing but blanks ends up empty.
    const std::vector<std::pair<QString, QString>> cases = {
        {"Today\u2019s  GOD'S word!", "today s god s word"},
        {"  N.I.V.  ", "n i v"},
        {"verse\t12\nnext", "verse 12 next"},
        {"caf\u00e9 \u00a0 grace", "caf grace"},
        {"", ""},
        {" \t ", ""},
    };
    // normalize() is called without a classifier object, so its result cannot depend on a version
    // list. The raw text is added to the message because this loop, unlike the parameterised rows,
    // has no test name to tell which pair failed.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SermonCommandClassifier::normalize(text), expected) << text.toStdString();
}

// The table written out again, so a slip in either copy shows.
TEST(SermonCommandClassifierTest, EveryVersionNameAloneGivesItsAbbreviation) {
    // The spoken forms are written in normal form, lower case and without apostrophes, as in "gods
    // word translation" and "youngs literal translation". Several forms may share an abbreviation,
    // and one may lie inside another with a different answer: "american bible" is NASB but "new
    // american bible" is NABRE. "Amplified" is listed with "in", "bible" or "classic" and not by
    // itself. The order of the rows does not matter, but a form may stand here only once, because
    // the size check below relies on that.
    const std::vector<std::pair<QString, QString>> names = {
        {"king james version", "KJV"},
        {"king james", "KJV"},
        {"authorized version", "KJV"},
        {"new king james version", "NKJV"},
        {"new king james", "NKJV"},
        {"new international version", "NIV"},
        {"new international readers version", "NIRV"},
        {"new living translation", "NLT"},
        {"living translation", "NLT"},
        {"the living bible", "TLB"},
        {"living bible", "TLB"},
        {"new american standard bible", "NASB"},
        {"new american standard", "NASB"},
        {"american bible", "NASB"},
        {"american standard version", "ASV"},
        {"legacy standard bible", "LSB"},
        {"english standard version", "ESV"},
        {"contemporary english version", "CEV"},
        {"good news translation", "GNT"},
        {"good news bible", "GNT"},
        {"todays english version", "GNT"},
        {"easy to read version", "ERV"},
        {"new century version", "NCV"},
        {"new life version", "NLV"},
        {"gods word translation", "GW"},
        {"modern english version", "MEV"},
        {"christian standard bible", "CSB"},
        {"holman christian standard", "HCSB"},
        {"revised standard version", "RSV"},
        {"revised standard", "RSV"},
        {"new revised standard version", "NRSV"},
        {"world english bible", "WEB"},
        {"new english translation", "NET"},
        {"evangelical heritage version", "EHV"},
        {"the passion translation", "TPT"},
        {"passion translation", "TPT"},
        {"the message bible", "MSG"},
        {"message bible", "MSG"},
        {"amplified bible", "AMP"},
        {"in the amplified", "AMP"},
        {"in amplified", "AMP"},
        {"amplified classic edition", "AMPC"},
        {"amplified classic", "AMPC"},
        {"classic amplified", "AMPC"},
        {"new american bible revised edition", "NABRE"},
        {"new american bible", "NABRE"},
        {"douay rheims bible", "DRA"},
        {"douay rheims", "DRA"},
        {"wycliffe bible", "WYC"},
        {"geneva bible", "GNV"},
        {"tyndale bible", "TYN"},
        {"complete jewish bible", "CJB"},
        {"orthodox jewish bible", "OJB"},
        {"youngs literal translation", "YLT"},
        {"reina valera antigua", "RVA"},
        {"reina valera", "RVA"},
    };
    // Together with the lookup in the loop this proves the two tables equal: the rows here are
    // distinct, so if the sizes agree and each row is found over there, nothing is left over on
    // that side. A name added to the classifier alone would be caught by this line and not by the
    // loop. The cast makes both sides signed, since a standard vector counts in an unsigned type.
    ASSERT_EQ(bibleVersionNames().size(), qsizetype(names.size()));
    // One object serves the whole loop; the version list is empty in each call, so there is no
    // abbreviation pattern that could change between names.
    const SermonCommandClassifier classifier;
    for (const auto& [spoken, abbreviation] : names) {
        // Looks for the pair and not just the name, so a name filed under the wrong abbreviation
        // is reported as a table error here, apart from any error in the matching below.
        EXPECT_TRUE(bibleVersionNames().contains(std::pair{spoken, abbreviation}))
            << spoken.toStdString();
        // Upper case shows that matching does not depend on the case of the line, and the empty
        // list shows that a name needs no installed version. The longer names also test
        // precedence: "NEW KING JAMES VERSION" contains "king james", yet it has to give NKJV and
        // not KJV.
        const auto command = classifier.classify(spoken.toUpper(), {});
        EXPECT_EQ(command, std::optional<SermonCommand>(TranslationCommand{abbreviation}))
            << spoken.toStdString();
    }
}

// A stop word has to be refused by both wordings of the question, "define ..." and "what does ...
// mean", which are matched separately. If one of them skipped the list, "what does it mean" in the
// middle of a sermon would bring up a definition of "it".
TEST(SermonCommandClassifierTest, EveryStopWordBlocksBothDefineForms) {
    // Thirty-two words, each written once. Articles, pronouns and words such as "thing" or "word"
    // are in it because they stand where the real word would be looked for: "define the word
    // grace" meets "the" first.
    const QStringList stopWords = {
        "this",  "that", "these", "those", "it",    "them",   "they", "he",  "she",  "we",  "you",
        "i",     "us",   "him",   "her",   "the",   "a",      "an",   "my",  "your", "our", "his",
        "their", "its",  "one",   "word",  "thing", "things", "all",  "any", "some", "none"};
    // Only the number of words is compared directly; their identity follows from the loop. If the
    // classifier had one word exchanged for another, the sizes would agree, but "define" with the
    // word it lost would return a command and fail there. When a stop word is added, this line
    // fails until the copy here has it too.
    ASSERT_EQ(defineStopWords().size(), stopWords.size());
    const SermonCommandClassifier classifier;
    for (const QString& word : stopWords) {
        // With no versions installed, the abbreviation rule cannot answer in place of the define
        // rule, so an empty result means that the word was refused and no later rule picked the
        // line up.
        EXPECT_EQ(classifier.classify("define " + word, {}), none) << word.toStdString();
        // The same word in the question form. Both checks are EXPECT and not ASSERT, so one run
        // lists each word that slips through and which of the two forms let it through.
        EXPECT_EQ(classifier.classify("what does " + word + " mean", {}), none)
            << word.toStdString();
    }
}

// The pattern of the installed abbreviations is kept between calls: a new list
// must still be read afresh.
TEST(SermonCommandClassifierTest, FollowsAChangedVersionList) {
    // A single object for all four calls is the point of this test; with a new one per call
    // nothing would be carried over and the test would prove nothing. The order of the calls
    // matters too, as each is set against the list used before it.
    const SermonCommandClassifier classifier;
    const std::optional<SermonCommand> niv = TranslationCommand{"NIV"};
    // Fills the kept pattern with NIV, so that the next call has something stale to trip over.
    EXPECT_EQ(classifier.classify("in the niv", installed({"NIV"})), niv);
    // The same line with another list. A pattern left from the call before would still find "niv"
    // and answer with a version that is no longer installed.
    EXPECT_EQ(classifier.classify("in the niv", installed({"ESV"})), none);
    // Shows that the new list is really in use. Without this check, a classifier that merely
    // dropped the old pattern and built no new one would pass the line above.
    EXPECT_EQ(classifier.classify("in the esv", installed({"ESV"})),
              std::optional<SermonCommand>(TranslationCommand{"ESV"}));
    // The list grows while its first entry stays ESV. A check for changes that looked only at the
    // first abbreviation would keep the ESV pattern and miss "niv".
    EXPECT_EQ(classifier.classify("in the niv", installed({"ESV", "NIV"})), niv);
}

// Reads a file of the source tree, given by its path from the root without a leading slash. The
// root is fixed when the test is compiled, so the tests that use this need the source tree still
// in place when they run.
QString sourceFile(const char* relative) {
    // QV_SOURCE_DIR has to be defined by the build as a quoted string: it is joined to "/" as
    // adjacent literals, which does not work with a bare path or a variable.
    QFile file(QStringLiteral(QV_SOURCE_DIR "/") + QString::fromUtf8(relative));
    // EXPECT and not ASSERT, because an ASSERT returns without a value and so cannot be used in a
    // function that returns a string. After a failure the function carries on, and reading from
    // the unopened file yields an empty text; in the README test the check for an empty list of
    // examples then stops the run.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
    return QString::fromUtf8(file.readAll());
}

// A chapter named without its book acts in the book being read.
INSTANTIATE_TEST_SUITE_P(
    ChaptersWithoutTheirBook, ClassifyTest,
    ::testing::Values(
        ClassifyCase{"OnIntoTheFollowingChapter",
                     "and on into the following chapter, chapter 6 verses 1 and 2",
                     {},
                     chapter(6, 1, 2)},
        ClassifyCase{"ChapterAndVerseAlone", "Chapter 12 verse 1.", {}, chapter(12, 1)},
        ClassifyCase{"TheNextChapter", "the next chapter", {}, nextChapter},
        ClassifyCase{"TheChapterBefore", "The chapter before.", {}, chapterBefore},
        ClassifyCase{"LetsGoOnToChapter", "Let's go on to chapter 3.", {}, chapter(3)},
        ClassifyCase{
            "NowChapterAndVerseInWords", "now chapter five verse three", {}, chapter(5, 3)},
        ClassifyCase{
            "TurnOverToTheNextChapter", "turn over to the next chapter please", {}, nextChapter},
        ClassifyCase{
            "GoBackToThePreviousChapter", "Go back to the previous chapter.", {}, chapterBefore},
        ClassifyCase{
            "ChapterStartingAtVerse", "Chapter 4, starting at verse 7.", {}, chapter(4, 7)},
        ClassifyCase{"OverInChapter", "over in chapter 9 verse 23", {}, chapter(9, 23)},
        ClassifyCase{"ChapterBeginningWithTheNthVerse",
                     "then look at chapter two beginning with the 5th verse",
                     {},
                     chapter(2, 5)},
        ClassifyCase{"SkipAheadToChapter", "skip ahead to chapter 10", {}, chapter(10)},
        ClassifyCase{"OnToTheNextChapterVerse",
                     "On to the next chapter, verse 4.",
                     {},
                     GotoChapterCommand{0, 1, 4, std::nullopt}},
        ClassifyCase{"InAChapterAndVerseHeWrote",
                     "Earlier, in chapter 3, verse 16, he wrote that all scripture is inspired.",
                     {},
                     chapter(3, 16)},
        ClassifyCase{"InAChapterAndVersePaulSays",
                     "and in chapter 5 verse 8 paul says walk as children of light",
                     {},
                     chapter(5, 8)},
        ClassifyCase{"InAChapterAndVerseOfAnotherBook", "in chapter 2 verse 4 of Acts", {}, none},
        ClassifyCase{"InAChapterAndVerseLastWeek",
                     "Last week in chapter 4 verse 2 we saw his patience.",
                     {},
                     none},
        ClassifyCase{"ThePreviousChapterSaid", "the previous chapter said", {}, none},
        ClassifyCase{"LastWeekWeStudiedChapter", "Last week we studied chapter 4.", {}, none},
        ClassifyCase{"InChapterPaulTold", "In chapter 3 Paul told us about faith.", {}, none},
        ClassifyCase{"ChapterNextWeek", "We will get to chapter 5 next week.", {}, none},
        ClassifyCase{"ChaptersInABook", "This book has 16 chapters.", {}, none},
        ClassifyCase{"ChapterAHundredTimes", "I read chapter 3 a hundred times.", {}, none},
        ClassifyCase{"TheNextChapterOfMyLife", "That began the next chapter of my life.", {}, none},
        ClassifyCase{
            "WhatHappensInTheNextChapter", "what happens in the next chapter is amazing", {}, none},
        ClassifyCase{"ABookNamedWithItsChapter", "Romans chapter 8", {}, none},
        ClassifyCase{"ChapterOfANovel", "I read chapter 2 of that novel on holiday", {}, none}),
    [](const auto& info) { return std::string(info.param.name); });

// Natural ways of asking to read on.
INSTANTIATE_TEST_SUITE_P(
    ReadingOn, ClassifyTest,
    ::testing::Values(
        ClassifyCase{"LetsKeepGoing", "let's keep going", {}, next},
        ClassifyCase{
            "WhatDoesTheFollowingVerseSay", "What does the following verse say?", {}, next},
        ClassifyCase{"TheNextVerseThenItsWords",
                     "The next verse: And be not conformed to this world.",
                     {},
                     next},
        ClassifyCase{"ReadOn", "Read on.", {}, next},
        ClassifyCase{"AndTheNextOne", "and the next one", {}, next},
        ClassifyCase{"KeepReading", "keep reading", {}, next},
        ClassifyCase{"LetsReadOn", "Let's read on.", {}, next},
        ClassifyCase{"CarryOnReadingWithMe", "carry on reading with me", {}, next},
        ClassifyCase{"LetsContinue", "Let's continue.", {}, next},
        ClassifyCase{"AndTheFollowingVerse", "and the following verse", {}, next},
        ClassifyCase{"WhatDoesTheNextVerseSay", "so what does the next verse say", {}, next},
        ClassifyCase{
            "KeepGoingInYourFaith", "keep going in your faith even when it hurts", {}, none},
        ClassifyCase{"WeJustKeepGoing", "we just have to keep going", {}, none},
        ClassifyCase{"SheReadOn", "She read on and on into the night.", {}, none},
        ClassifyCase{"TheFollowingStory", "What does the following story tell us?", {}, none},
        ClassifyCase{"ReadOnNextWeek", "I will read on next week.", {}, none},
        ClassifyCase{"IfYouReadOn", "If you read on you will find the answer.", {}, none},
        ClassifyCase{"TheFollowingVerseOfTheHymn", "the following verse of the hymn", {}, none}),
    [](const auto& info) { return std::string(info.param.name); });

// Song words anywhere in the sentence make a verse a song's.
INSTANTIATE_TEST_SUITE_P(
    SongVerses, ClassifyTest,
    ::testing::Values(
        ClassifyCase{"ChoirThenAllJoin",
                     "The second verse is for the choir, and all of us join at verse 3.",
                     {},
                     none},
        ClassifyCase{"ChoirOnVerse", "choir on verse 2 please", {}, none},
        ClassifyCase{"EveryoneJoinsAt", "everyone joins in at verse four", {}, none},
        ClassifyCase{"VersesOfAHymn", "we'll sing verses 1 and 4 of hymn 220", {}, none},
        ClassifyCase{"ThenTheChorus", "verse 3 and then the chorus twice", {}, none},
        ClassifyCase{"StandAndSing", "Let's stand and sing verse 2 again.", {}, none},
        ClassifyCase{"TheBandTakesIt", "the band will take verse 2 a little slower", {}, none},
        ClassifyCase{"AfterTheChorus", "After the chorus, go to verse 2.", {}, none},
        ClassifyCase{"TheOrganistPlays",
                     "the organist plays verse 1 alone then everyone joins at verse 2",
                     {},
                     none},
        ClassifyCase{"ThirdStanza", "In the hymn, the third verse says it best.", {}, none},
        ClassifyCase{"SingTheLastVerse", "Let's sing the last verse once more", {}, none},
        ClassifyCase{"AVerseOfTheText", "Let's go to verse 3.", {}, gotoVerse(3)}),
    [](const auto& info) { return std::string(info.param.name); });

// A verse told of, counted or set at another time is no request, wherever
// those words stand; the ordinals ask like numbers.
INSTANTIATE_TEST_SUITE_P(
    MentionsAndOrdinals, ClassifyTest,
    ::testing::Values(
        ClassifyCase{"HeardAChoirYearsAgo",
                     "I heard a choir sing verse 3 of that psalm years ago.",
                     {},
                     none},
        ClassifyCase{"SangAtMyWedding", "we sang verse 2 at my wedding", {}, none},
        ClassifyCase{"AThousandTimes", "I must have read verse 5 a thousand times.", {}, none},
        ClassifyCase{"UsedToQuote", "my grandmother used to quote verse 8 every morning", {}, none},
        ClassifyCase{"OnceAsAStudent", "Once, as a student, I memorised verse 12.", {}, none},
        ClassifyCase{"ForTwentyYears", "for twenty years verse 9 has been my favourite", {}, none},
        ClassifyCase{"LookAgain", "Look at verse 5 again.", {}, gotoVerse(5)},
        ClassifyCase{"ThenTheNthVerse", "then the 21st verse", {}, gotoVerse(21)},
        ClassifyCase{"BackToTheNthVerseOfThatPsalm",
                     "go back to the 9th verse of that psalm",
                     {},
                     gotoVerse(9)},
        ClassifyCase{"TheFifthVerse", "The fifth verse.", {}, gotoVerse(5)},
        ClassifyCase{
            "LookAtTheHyphenatedOrdinal", "look at the twenty-third verse", {}, gotoVerse(23)},
        ClassifyCase{
            "TwoOrdinalVerses", "read the 3rd and 4th verses with me", {}, gotoVerses(3, 4)},
        ClassifyCase{"TheFirstVerseOfTheHymn", "the 1st verse of the hymn", {}, none},
        ClassifyCase{"ADate", "on the 5th of May", {}, none}),
    [](const auto& info) { return std::string(info.param.name); });

// The development service's script for trying spoken commands by hand says
// each command in a form the classifier acts on, and its references are no
// commands.
TEST(SermonCommandClassifierTest, TheDevelopmentScriptsCommandsAreCommands) {
    // Filled in by the parser to say what is wrong with the script; it is shown only if the
    // assertion below fails.
    QString why;
    const auto script = qv::test::FakeSttServer::parseTimedScript(
        sourceFile("tools/dev_service/spoken_commands.script"), &why);
    // Has to be an ASSERT, since the loop below dereferences the script, which a failed parse
    // would leave without a value.
    ASSERT_TRUE(script) << why.toStdString();
    const SermonCommandClassifier classifier;
    // Gathers the commands in the order of the script. A line that yields none adds nothing, so
    // the references among the lines show up here only if one of them is wrongly taken for a
    // command.
    std::vector<SermonCommand> heard;
    // The text is normalised before it is classified, unlike the raw lines of the tables above. A
    // line therefore has to be understood without its commas and full stops as well. No versions
    // are installed, so a script line that used a mere abbreviation would not be heard.
    for (const auto& line : *script)
        if (const auto command =
                classifier.classify(SermonCommandClassifier::normalize(line.text), {}))
            heard.push_back(*command);
    // Compares kind, order and number in one step. A command that is no longer recognised makes
    // the list shorter, a reference taken for a command makes it longer, and either one fails.
    // Changing the commands in the script means changing this list with it.
    EXPECT_EQ(heard, (std::vector<SermonCommand>{NextVerseCommand{}, PreviousVerseCommand{},
                                                 GotoVerseCommand{18}, DefineCommand{"love"}}));
}

// The spoken commands the README gives as examples are commands.
TEST(SermonCommandClassifierTest, TheReadmesExamplesAreCommands) {
    // simplified() folds line breaks and indents into single spaces. A list in the README may be
    // wrapped anywhere, even in the middle of an example: "next" at the end of a line and "verse"
    // at the start of the following one are read as "next verse".
    const QString readme = sourceFile("README.md").simplified();
    // Finds "spoken command" or "spoken commands" directly followed by a parenthesis and captures
    // what is inside. From a text such as: spoken commands ("next verse", "verse 12") it takes the
    // two quoted examples with the comma between them. The capture ends at the first closing
    // parenthesis, so an example that contains one would cut the list short.
    static const QRegularExpression lists(QStringLiteral("spoken commands?\\s*\\(([^)]*)\\)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Takes what stands between straight double quotes, one example per match. Curly quotes are
    // not recognised, so the README has to keep straight ones around its examples for them to be
    // tested here.
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    const SermonCommandClassifier classifier;
    // Collects the examples of all matching lists before anything is classified, so that the check
    // for an empty result covers the README as a whole.
    QStringList examples;
    // The loops have no increment because next() itself moves the iterator on. For the outer one
    // this happens in the start expression of the inner loop, once per list; calling list.next()
    // in the inner condition or body would skip lists.
    for (auto list = lists.globalMatch(readme); list.hasNext();)
        for (auto q = quoted.globalMatch(list.next().captured(1)); q.hasNext();)
            examples << q.next().captured(1);
    // Guards against a pass without any work: if the README were reworded so that the patterns
    // found nothing, the loop below would run zero times and report success.
    ASSERT_FALSE(examples.isEmpty()) << "the README lists spoken commands";
    // Asks that each example gives some command; which one it should be is the business of the
    // tables above. The version list is empty, so an example about a translation has to use a
    // spoken name such as "king james", because an abbreviation alone would give none.
    for (const QString& example : examples)
        EXPECT_NE(classifier.classify(SermonCommandClassifier::normalize(example), {}), none)
            << example.toStdString();
}

} // namespace
