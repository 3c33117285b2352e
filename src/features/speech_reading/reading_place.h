#pragma once

// The place in the Bible the preacher is reading: the chapter that "verse 4",
// "verses 34 through 35", "next verse" and "previous verse" act in, and the
// verse (or range) next and previous count from.
//
// The preacher puts it there by naming a reference as a place to read, one
// sure enough to go on screen ("Let's go to Psalm 23", "Romans chapter
// eight", "Mark chapter 4, starting in verse 35"), whether it goes up now or
// is up already; a guess ("James, 12, asked me") never moves it. A move
// moves it to the verse it showed. What was on screen before is no place of
// the preacher's: a verse move never lands in an older chapter than the one
// named last. The operator has the last word: a verse put up by hand since
// the place was set is where the next move starts.
//
// Beside it stands the preacher's main text: the passage the preacher sent
// the listeners to while no other was being read, a reading started ("Mark
// 4, starting in verse 35"), or the one named "our text". While the main text is
// being read, a verse cited in passing ("Paul says the same thing in
// Colossians 2:13") goes up but is a detour, not the place: "verse 4" after
// it still acts in the main text. The detour becomes the place when the
// preacher sends people there or moves inside it (next, previous, another
// verse of its chapter). "Back in our text" acts in the main text.

#include "features/speech_reading/target_verse.h"

#include <QStringList>
#include <map>
#include <optional>

namespace qv::speech_reading {

// The words still coming end on a word that joins the next verse of a
// range ("Romans 8:28 through", "Proverbs 3 5 and", "3:5-").
bool wordsEndOnARangeWord(const QString& text);
// The words still coming end on a number with no mark after it that ends the
// sentence ("isaiah forty thirty", "romans 10 9"): a range may follow.
bool wordsEndOnANumber(const QString& text);

// A number said as a word, lower case: "seven", "forty", "hundred",
// "twelfth".
bool isNumberWord(const QString& word);

// The readings of a service, named as places: "the first reading", "the
// Gospel", "the psalm".
enum class ServiceReading { none, first, second, psalm, epistle, gospel };

// What the words around a reference say of it.
struct ReferenceCues {
    // The listeners are sent there, or the reading starts there: "turn to",
    // "open your Bibles to", "let's read", "beginning in verse 1".
    bool sends = false;
    // It is named as the main text: "our text is John 3".
    bool namesMainText = false;
    // A reading starts there: "starting in verse 35", "let's read".
    bool startsReading = false;
    // Its book stood a few words before its chapter ("Luke tells the same
    // story, in his eighth chapter"): Auto shows it in Preview, not live.
    bool farFromBook = false;
    // The words after its numbers may still say it is only seen or learned
    // elsewhere ("Philippians 4:13 is ...", "... was stitched"): in Auto the
    // next word decides before it goes live.
    bool mentionMayFollow = false;
    // The words after its numbers while a mention may follow (lower case, no
    // marks): the verse's own first words say it is read aloud.
    QStringList wordsAfterNumbers;
    // Said of where it is seen ("John 3:16 on the signs at the ball games"):
    // the sentence may only mention it, and Auto shows it in Preview with its
    // card, not live.
    bool mayOnlyMention = false;
    // Named as one of the service's readings: "The Gospel today is Luke 5".
    ServiceReading reading = ServiceReading::none;
};

// The cues of the sentence that names `book` last in the words (or of the
// last sentence, when the book was carried over). New wordings are rows of
// the tables in reading_place.cpp.
ReferenceCues referenceCues(const QStringList& words, const QString& book);
// The words after a chapter named alone ("John 3, and look at verse 16",
// "Psalm 121, I will lift up"), the book named last in `words` as said.
struct ChapterAloneWords {
    // Its verse may still be named: nothing said after its number yet, or
    // words that lead to one, or an aside that names the chapter. A word
    // of something else, two words or more after the number, or the end of
    // its statement, shows none is coming.
    bool verseMayFollow = false;
    // The words said after the number (lower case, no marks).
    QStringList after;
    // Its verse named further on in the same statement ("and we'll look at
    // verse 32", "the fiery furnace, and see verse 17"): the statement's
    // words up to the chapter's number, then those from the word "verse" on
    // (a reference the detector reads whole). Empty when none is named, or
    // when a number of something else, another chapter, a song's or another
    // text's verse ("verse 3 of the hymn") comes first.
    QStringList namedWithItsVerse;
};
// An aside after a chapter's number is read over for at most this many words
// ("the Sermon on the Mount,"); said without marks, it ends there.
inline constexpr int kChapterAsideWords = 6;
// The verse of a chapter named alone is looked for this many words on.
inline constexpr int kWordsToTheChaptersVerse = 12;
ChapterAloneWords wordsAfterAChapter(const QStringList& words, const QString& book);
// Whether a line points at the main text: "back in our text", "in our
// passage", "back to the text".
bool pointsAtMainText(const QString& normalizedLine);
// The reading of the service a line points at: "back to the Gospel, verse
// 16", "in the first reading at verse 5".
ServiceReading readingPointedAt(const QString& normalizedLine);
// Whether a short line asks to go back to the main text: "back to our
// passage", "let's return to our text".
bool returnsToMainText(const QString& normalizedLine);

class ReadingPlace {
public:
    // While the main text was acted in within this many words, a verse cited
    // in passing leaves the place there.
    static constexpr int kMainTextFreshWords = 450;
    // How many chapters left are kept.
    static constexpr qsizetype kPlacesLeftKept = 4;

    // The preacher is at `verse` now. `shown`: what the side the moves act
    // on (live in auto, the preview in hybrid) showed just before;
    // `wordCount`: the words heard so far; `cues`: how the reference was
    // said (moves send nowhere).
    void moveTo(const TargetVerse& verse, const std::optional<TargetVerse>& shown,
                int wordCount = 0, ReferenceCues cues = {});
    // Whether a reference heard now, said with `cues`, becomes the place;
    // otherwise it is a verse cited in passing.
    bool takesPlace(const TargetVerse& verse, ReferenceCues cues, int wordCount) const;
    // `verse` is in the place's chapter or the main text's.
    bool isBeingRead(const TargetVerse& verse) const;
    // A verse cited in passing went up: the place stays where it was.
    void citeInPassing(const TargetVerse& verse);

    // Where "verse N" acts while that side shows `shown`: the place, unless
    // the operator has put up another verse there since it was set; nothing
    // then, or when no place was named (moves then start from `shown`).
    std::optional<TargetVerse> current(const std::optional<TargetVerse>& shown) const;
    // The verse cited in passing that `shown` still shows, if any: next and
    // previous move inside it.
    std::optional<TargetVerse> detourShown(const std::optional<TargetVerse>& shown) const;
    // The main text, at the verse last shown in it.
    std::optional<TargetVerse> mainText() const { return main_; }
    // The main text was acted in within kMainTextFreshWords of word `wordCount`.
    bool mainTextBeingRead(int wordCount) const {
        return main_ && wordCount - mainActedAt_ <= kMainTextFreshWords;
    }
    // The chapters "verse N" may be read in while that side shows `shown`:
    // the place's (or the verse shown), the main text's and the last
    // citation's, each once.
    QList<TargetVerse> chaptersBeingRead(const std::optional<TargetVerse>& shown) const;
    // Every chapter the words read aloud may be in while that side shows
    // `shown`: those being read, then the service's readings named.
    QList<TargetVerse> chaptersNamed(const std::optional<TargetVerse>& shown) const;
    // The preacher sent the listeners to the place by name ("Back to Romans
    // chapter 8") and has cited nothing since: "verse N" is the place's at
    // its number, whatever other chapters were read before.
    bool sentThere() const { return verse_ && sentThere_; }
    // The place just moved to was named again by its book: as sure as sent.
    void sentThereByName() { sentThere_ = true; }
    // The verse cited in passing last, shown or not.
    std::optional<TargetVerse> lastCitation() const { return citation_; }
    // The chapters the place stood in before, newest first, each at the verse
    // it was left at: where "verse N" goes when the place's chapter is too
    // short for it (a psalm cited while no main text was known).
    const QList<TargetVerse>& placesLeft() const { return left_; }
    // A reading of the service named as such, at the verse last shown in it.
    void nameReading(ServiceReading reading, const TargetVerse& verse);
    std::optional<TargetVerse> reading(ServiceReading reading) const;
    void forget();

    // Verse `verse` (to `verseEnd`) of the place's chapter; nothing when the
    // chapter has no such verse. A range stops at the chapter's last verse
    // and at the three verses a screen shows; an end not above the verse is
    // dropped.
    static std::optional<TargetVerse> verseOf(const TargetVerse& place, int verse,
                                              std::optional<int> verseEnd = std::nullopt);
    // Verse `verse` (to `verseEnd`) of chapter `chapter` of the place's
    // book; nothing when the book has no such chapter or verse.
    static std::optional<TargetVerse> chapterOf(const TargetVerse& place, int chapter, int verse,
                                                std::optional<int> verseEnd = std::nullopt);
    // One verse on (+1) or back (-1) from the place within its chapter: on
    // from a range is the verse after its end, back from it the verse before
    // its start. Nothing past the chapter's first or last verse.
    static std::optional<TargetVerse> step(const TargetVerse& place, int delta);
    // How well the words said after "verse N" match a verse's text: the
    // share of the verse's telling words that were said, 0 to 1.
    static double textMatch(const QStringList& said, const QString& verseText);
    // How many words that tell one verse from another were said.
    static int tellingWordsSaid(const QStringList& said);
    // Which of the candidate verses' texts the words said read: the index
    // of the one that matches clearly better than every other, judged
    // against each other rather than by a fixed share; nothing when none
    // stands out.
    static std::optional<qsizetype> clearBest(const QStringList& said,
                                              const QStringList& candidateTexts);
    // Which of the candidate verses the first words said open, a joining
    // "and" left aside on both sides ("abraham said" opens "And Abraham
    // said, My son"): the one alone that does, one of the words telling.
    static std::optional<qsizetype> opensOne(const QStringList& said,
                                             const QStringList& candidateTexts);
    // Which of the candidate verses the first word said that tells them
    // apart reads: a telling word among the first words of one verse alone
    // that no other candidate has, with no word said before it that only
    // another has ("without" of "says without faith" reads Hebrews 11:6, not
    // Matthew 14:6). Words of the sentence around the reading ("Paul says")
    // tell nothing.
    static std::optional<qsizetype> toldApart(const QStringList& said,
                                              const QStringList& candidateTexts);

private:
    std::optional<TargetVerse> verse_;
    bool sentThere_ = false;
    // What the side showed as the place was set: anything else up there
    // later was put up by the operator.
    std::optional<TargetVerse> shownBefore_;
    std::optional<TargetVerse> main_;
    int mainActedAt_ = 0;
    std::optional<TargetVerse> detour_;
    std::optional<TargetVerse> citation_;
    std::map<ServiceReading, TargetVerse> readings_;
    QList<TargetVerse> left_;
};

} // namespace qv::speech_reading
