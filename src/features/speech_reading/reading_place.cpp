#include "features/speech_reading/reading_place.h"

#include "features/bibles/passage_lines.h"
#include "features/references/bible_book_maps.h"
#include "features/references/verse_counts.h"
#include "features/speech_reading/spoken_line.h"
#include "features/speech_reading/spoken_reference_detector.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace qv::speech_reading {

namespace {

// The chapter's last verse in the built-in text; none for a book or chapter
// it does not know (a service's spelling), which is then not bounded here:
// the console finds whether the verse is there.
std::optional<int> lastVerseOf(const TargetVerse& place) {
    const int count = references::verseCount(place.book, place.chapter);
    if (count < 1)
        return std::nullopt;
    return count;
}

// The same verse of the same chapter, a range from it too: the console cuts a
// range to what it shows.
bool sameStart(const TargetVerse& a, const TargetVerse& b) {
    return a.book == b.book && a.chapter == b.chapter && a.verse == b.verse;
}

// One phrase a row, padded with blanks, in the words as the cues read them
// (lower case, no marks, "let's" as "lets"): a new wording is a new row.
const QStringList& cueSendingPhrases() {
    static const QStringList phrases = {
        QStringLiteral(" turn "),
        QStringLiteral(" turning "),
        QStringLiteral(" open "),
        QStringLiteral(" go to "),
        QStringLiteral(" go with me "),
        QStringLiteral(" come with me "),
        QStringLiteral(" lets go "),
        QStringLiteral(" lets read "),
        QStringLiteral(" let us read "),
        QStringLiteral(" read with me "),
        QStringLiteral(" read along "),
        QStringLiteral(" look at "),
        QStringLiteral(" lets look "),
        QStringLiteral(" look with me "),
        QStringLiteral(" back in "),
        QStringLiteral(" back to "),
        QStringLiteral(" back up to "),
        QStringLiteral(" over to "),
        QStringLiteral(" flip to "),
        QStringLiteral(" follow along "),
        QStringLiteral(" beginning "),
        QStringLiteral(" starting "),
        QStringLiteral(" begin "),
        QStringLiteral(" start at "),
        QStringLiteral(" start in "),
        QStringLiteral(" start with "),
        QStringLiteral(" reading from "),
        QStringLiteral(" read from "),
        QStringLiteral(" the reading "),
        QStringLiteral(" were in "),
        QStringLiteral(" we are in "),
        QStringLiteral(" were studying "),
        QStringLiteral(" we are studying "),
        QStringLiteral(" the gospel according "),
        QStringLiteral(" hear the word "),
        QStringLiteral(" stand for the "),
    };
    return phrases;
}

const QStringList& cueMainTextPhrases() {
    static const QStringList phrases = {
        QStringLiteral(" our text "),     QStringLiteral(" our passage "),
        QStringLiteral(" our reading "),  QStringLiteral(" our scripture "),
        QStringLiteral(" todays text "),  QStringLiteral(" main text "),
        QStringLiteral(" the text for "),
    };
    return phrases;
}

const QStringList& cueReadingPhrases() {
    static const QStringList phrases = {
        QStringLiteral(" starting "),     QStringLiteral(" beginning "),
        QStringLiteral(" begin "),        QStringLiteral(" start at "),
        QStringLiteral(" start in "),     QStringLiteral(" start with "),
        QStringLiteral(" read with me "), QStringLiteral(" lets read "),
        QStringLiteral(" let us read "),  QStringLiteral(" follow along "),
        QStringLiteral(" reading from "), QStringLiteral(" read along "),
    };
    return phrases;
}

bool cueHoldsAny(const QString& padded, const QStringList& phrases) {
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](const QString& phrase) { return padded.contains(phrase); });
}

// The service's reading a sentence names its passage as ("The first reading
// is from Isaiah 40", "The Gospel today is Luke 5"): the Gospel only of a
// gospel, the psalm only of a psalm.
ServiceReading readingNamed(const QString& padded, const QString& book) {
    static const QStringList gospels = {QStringLiteral("Matthew"), QStringLiteral("Mark"),
                                        QStringLiteral("Luke"), QStringLiteral("John")};
    if (padded.contains(QStringLiteral(" first reading ")) ||
        padded.contains(QStringLiteral(" old testament reading ")))
        return ServiceReading::first;
    if (padded.contains(QStringLiteral(" second reading ")))
        return ServiceReading::second;
    if (padded.contains(QStringLiteral(" epistle ")))
        return ServiceReading::epistle;
    if (padded.contains(QStringLiteral(" gospel ")) && gospels.contains(book))
        return ServiceReading::gospel;
    if ((padded.contains(QStringLiteral(" the psalm ")) ||
         padded.contains(QStringLiteral(" responsorial psalm "))) &&
        book == QStringLiteral("Psalms"))
        return ServiceReading::psalm;
    return ServiceReading::none;
}

// A word of a reference's numbers: a number in figures or words
// ("3:16", "twenty-eight"), or one that joins them ("chapter", "verse", "and").
bool mentionNumberWord(const QString& word) {
    const QString bare = bareWord(word);
    if (bare.isEmpty())
        return false;
    if (std::any_of(bare.cbegin(), bare.cend(), [](QChar c) { return c.isDigit(); }) ||
        isNumberWord(bare))
        return true;
    const QStringList parts = word.toLower().split(u'-', Qt::SkipEmptyParts);
    return parts.size() > 1 && std::all_of(parts.begin(), parts.end(), [](const QString& part) {
               return isNumberWord(bareWord(part));
           });
}

bool mentionJoinWord(const QString& bare) {
    return bare == u"chapter" || bare == u"verse" || bare == u"verses" || bare == u"v" ||
           joinsARange(bare) || joinsTheNextVerse(bare);
}

// Said of a verse as where it stands or is shown, before the place says
// where: "Philippians 4:13 is printed on", "Proverbs 3:5 hangs on the wall",
// "shows up on every", "was carved over the door". "is" and "was" lead to a
// place only with "on" ("is in the middle of a chapter on suffering" is
// taught); the others with any word of where.
enum class Stands { no, being, shown, fixed };

Stands standsWord(const QString& bare) {
    static const QSet<QString> being = {QStringLiteral("is"), QStringLiteral("was"),
                                        QStringLiteral("up")};
    static const QSet<QString> shown = {
        QStringLiteral("hangs"),    QStringLiteral("hung"),      QStringLiteral("hanging"),
        QStringLiteral("sits"),     QStringLiteral("sat"),       QStringLiteral("written"),
        QStringLiteral("stitched"), QStringLiteral("engraved"),  QStringLiteral("carved"),
        QStringLiteral("framed"),   QStringLiteral("posted"),    QStringLiteral("displayed"),
        QStringLiteral("printed"),  QStringLiteral("painted"),   QStringLiteral("shows"),
        QStringLiteral("showed"),   QStringLiteral("appears"),   QStringLiteral("appeared"),
        QStringLiteral("pops"),     QStringLiteral("popped"),    QStringLiteral("turns"),
        QStringLiteral("turned"),   QStringLiteral("scribbled"), QStringLiteral("scrawled"),
        QStringLiteral("inked"),    QStringLiteral("etched"),    QStringLiteral("tattooed"),
    };
    // Fixed to a thing, which "to" names too: "taped to my mirror".
    static const QSet<QString> fixed = {
        QStringLiteral("taped"),   QStringLiteral("pinned"),  QStringLiteral("stuck"),
        QStringLiteral("glued"),   QStringLiteral("clipped"), QStringLiteral("tacked"),
        QStringLiteral("stapled"),
    };
    if (being.contains(bare))
        return Stands::being;
    if (fixed.contains(bare))
        return Stands::fixed;
    return shown.contains(bare) ? Stands::shown : Stands::no;
}

bool placeWord(const QString& bare, Stands before) {
    if (bare == u"on")
        return true;
    if (bare == u"to")
        return before == Stands::fixed;
    static const QSet<QString> where = {
        QStringLiteral("in"),     QStringLiteral("over"),   QStringLiteral("above"),
        QStringLiteral("across"), QStringLiteral("at"),     QStringLiteral("around"),
        QStringLiteral("by"),     QStringLiteral("inside"), QStringLiteral("under"),
        QStringLiteral("onto"),   QStringLiteral("into"),   QStringLiteral("all"),
    };
    return before >= Stands::shown && where.contains(bare);
}

bool placeDeterminer(const QString& bare) {
    static const QSet<QString> words = {
        QStringLiteral("the"), QStringLiteral("a"),    QStringLiteral("an"),
        QStringLiteral("my"),  QStringLiteral("your"), QStringLiteral("our"),
        QStringLiteral("his"), QStringLiteral("her"),  QStringLiteral("their"),
        QStringLiteral("its"), QStringLiteral("this"), QStringLiteral("that"),
        QStringLiteral("big"), QStringLiteral("main"), QStringLiteral("front"),
    };
    return words.contains(bare);
}

// Where a verse stands that the church reads it from, or that says it is
// dwelt on now: "Psalm 121:1 is on the screen", "was on my heart all week",
// "shows up in our text".
bool readFromPlace(const QString& bare) {
    static const QSet<QString> words = {
        QStringLiteral("screen"),  QStringLiteral("screens"),  QStringLiteral("slide"),
        QStringLiteral("slides"),  QStringLiteral("heart"),    QStringLiteral("hearts"),
        QStringLiteral("mind"),    QStringLiteral("minds"),    QStringLiteral("text"),
        QStringLiteral("passage"), QStringLiteral("chapter"),  QStringLiteral("reading"),
        QStringLiteral("page"),    QStringLiteral("bulletin"), QStringLiteral("handout"),
        QStringLiteral("outline"), QStringLiteral("notes"),    QStringLiteral("sheet"),
        QStringLiteral("insert"),  QStringLiteral("context"),  QStringLiteral("middle"),
        QStringLiteral("center"),  QStringLiteral("centre"),   QStringLiteral("lips"),
    };
    return words.contains(bare);
}

// An aside after a verse's numbers that names the verse ("John 3:16, the
// verse everybody knows, is ...", "Psalm 46:10, which ..."): what it is said
// to be comes after it.
bool asideOpener(const QString& bare) {
    static const QSet<QString> words = {
        QStringLiteral("the"),     QStringLiteral("a"),     QStringLiteral("an"),
        QStringLiteral("that"),    QStringLiteral("which"), QStringLiteral("probably"),
        QStringLiteral("perhaps"), QStringLiteral("maybe"), QStringLiteral("arguably"),
        QStringLiteral("easily"),
    };
    return words.contains(bare);
}

bool asideDescribes(const QString& bare) {
    static const QSet<QString> words = {
        QStringLiteral("most"),      QStringLiteral("best"),      QStringLiteral("famous"),
        QStringLiteral("well"),      QStringLiteral("known"),     QStringLiteral("wellknown"),
        QStringLiteral("bestknown"), QStringLiteral("loved"),     QStringLiteral("beloved"),
        QStringLiteral("favorite"),  QStringLiteral("favourite"), QStringLiteral("familiar"),
        QStringLiteral("popular"),   QStringLiteral("great"),     QStringLiteral("greatest"),
        QStringLiteral("little"),    QStringLiteral("short"),     QStringLiteral("same"),
        QStringLiteral("only"),      QStringLiteral("old"),       QStringLiteral("the"),
        QStringLiteral("a"),         QStringLiteral("of"),        QStringLiteral("one"),
        QStringLiteral("quoted"),    QStringLiteral("misquoted"), QStringLiteral("cited"),
        QStringLiteral("memorized"), QStringLiteral("memorised"), QStringLiteral("underlined"),
    };
    return words.contains(bare);
}

bool asideNamesTheVerse(const QString& bare) {
    static const QSet<QString> words = {
        QStringLiteral("verse"),     QStringLiteral("one"),     QStringLiteral("passage"),
        QStringLiteral("scripture"), QStringLiteral("promise"), QStringLiteral("text"),
        QStringLiteral("line"),      QStringLiteral("words"),   QStringLiteral("word"),
    };
    return words.contains(bare);
}

// A word after an aside without commas that says what the verse says: the
// aside is over ("john three sixteen the verse we love says ...").
bool sayingWord(const QString& bare) {
    static const QSet<QString> words = {
        QStringLiteral("says"),    QStringLiteral("tells"),    QStringLiteral("reads"),
        QStringLiteral("reminds"), QStringLiteral("promises"), QStringLiteral("teaches"),
        QStringLiteral("begins"),  QStringLiteral("starts"),   QStringLiteral("declares"),
    };
    return words.contains(bare);
}

bool endsWithComma(QStringView word) {
    while (!word.isEmpty() && !word.back().isLetterOrNumber() && word.back() != u',')
        word.chop(1);
    return word.endsWith(u',');
}

// What the words of its sentence after a single verse's numbers say of it
// (`book`: where its book is named): a word of where it stands and a place
// ("is on every coffee mug", "hangs above the door", "shows up on church
// signs", "on her fridge") say it is seen there; a place it is read from or
// dwelt on ("is on the screen", "was on my heart") says it is wanted. Until
// the words tell, it may still be either. An aside that names the verse is
// read over ("John 3:16, the verse everybody knows, is printed ..."). A range
// is read, not printed on a mug: "Romans 8:28 through 30 is what the old
// preachers called" goes up with "is".
void cueMentionAfter(const QStringList& words, qsizetype book, ReferenceCues& cues) {
    if (book < 0 || book >= words.size() || endsASentence(words[book]))
        return;
    qsizetype lastNumber = book;
    bool joined = false;
    bool range = false;
    for (qsizetype i = book + 1; i < words.size(); ++i) {
        if (mentionNumberWord(words[i])) {
            range = range || joined || (words[i].contains(u'-') && bareWord(words[i])[0].isDigit());
            lastNumber = i;
        } else if (mentionJoinWord(bareWord(words[i]))) {
            const QString bare = bareWord(words[i]);
            joined = lastNumber > book &&
                     (bare == u"verses" || joinsARange(bare) || joinsTheNextVerse(bare));
        } else {
            break;
        }
        if (endsASentence(words[i]))
            break;
    }
    if (range || lastNumber == book || endsASentence(words[lastNumber]))
        return;
    QStringList after;
    QStringList marked;
    bool sentenceEnds = false;
    for (qsizetype i = lastNumber + 1; i < words.size(); ++i) {
        after.append(bareWord(words[i]));
        marked.append(words[i]);
        if (endsASentence(words[i])) {
            sentenceEnds = true;
            break;
        }
    }
    QStringList before;
    for (qsizetype i = book; i > 0 && !endsASentence(words[i - 1]); --i)
        before.prepend(bareWord(words[i - 1]));
    // "Write Joshua 1:9 on a card": handed to the church, whatever it goes on.
    if (opensWithACharge(before))
        return;
    // More words of the sentence may still tell; where it sends the
    // listeners there, it is no mention.
    const auto mayFollow = [&] {
        cues.mentionMayFollow = !sentenceEnds && !cues.sends;
        if (cues.mentionMayFollow)
            cues.wordsAfterNumbers = after;
    };
    // "John 3:16, | the verse everybody knows, is printed": after a comma the
    // next word tells whether an aside comes. The verse's own words there
    // ("2 Timothy 1:7, for God hath") or any other word put it up at once.
    if (after.isEmpty()) {
        if (endsWithComma(words[lastNumber]))
            mayFollow();
        return;
    }
    // "by heart", "from memory", "on the wall" right after the numbers, or
    // on their way ("john three sixteen by | heart").
    const MentionOpening opening = mentionAround(before, after);
    if (opening == MentionOpening::said) {
        cues.mayOnlyMention = true;
        return;
    }
    if (opening == MentionOpening::mayFollow)
        mayFollow();
    qsizetype i = 0;
    if (asideOpener(after[0])) {
        bool names = after[0] == u"which";
        qsizetype k = 1;
        for (; !names && k < after.size() && k <= 4 && !endsWithComma(marked[k - 1]); ++k) {
            if (asideNamesTheVerse(after[k]))
                names = true;
            else if (!asideDescribes(after[k]))
                break;
        }
        if (!names) {
            // "the", "a most": the aside may still name the verse. A verse
            // that opens with "The" is not read aloud by that word alone.
            if (k == after.size() && k <= 4 && !endsWithComma(marked[k - 1])) {
                mayFollow();
                cues.wordsAfterNumbers.clear();
            }
            return;
        }
        bool closed = false;
        qsizetype asideEnd = k;
        for (qsizetype j = k; j <= after.size(); ++j) {
            asideEnd = j;
            if (j > 0 && endsWithComma(marked[j - 1])) {
                closed = true;
                break;
            }
            if (j < after.size() && sayingWord(after[j]))
                break;
        }
        // "the verse we read this morning": named as wanted now.
        if (cuesOf(after.mid(0, asideEnd)) & SentenceCue::request)
            return;
        if (!closed && asideEnd == after.size()) {
            mayFollow();
            return;
        }
        i = asideEnd;
        if (i == after.size()) {
            mayFollow();
            return;
        }
    }
    Stands stands = Stands::no;
    const qsizetype firstAfter = i;
    for (; i < after.size(); ++i) {
        const Stands here = standsWord(after[i]);
        if (here == Stands::no)
            break;
        stands = std::max(stands, here);
    }
    if (i == after.size()) {
        if (i > firstAfter)
            mayFollow();
        return;
    }
    // "is everywhere", "shows up everywhere".
    if (stands != Stands::no && after[i] == u"everywhere") {
        cues.mayOnlyMention = true;
        return;
    }
    // "on" straight after the numbers says where it is, as "is on" does.
    if (!placeWord(after[i], stands == Stands::no && i == firstAfter ? Stands::being : stands))
        return;
    qsizetype noun = i + 1;
    if (noun == after.size()) {
        mayFollow();
        return;
    }
    // "from verse 11 on through 24" reads on.
    if (mentionNumberWord(after[noun]) || mentionJoinWord(after[noun]) || after[noun] == u"down" ||
        after[noun] == u"from")
        return;
    while (noun < after.size() && placeDeterminer(after[noun]))
        ++noun;
    if (noun == after.size()) {
        mayFollow();
        return;
    }
    cues.mayOnlyMention = !readFromPlace(after[noun]);
}

// Words that may still lead from a chapter named alone to its verse: "and
// we'll look at", "where we pick it up at", "I want you to notice",
// "beginning with", "especially". Any other word shows the sentence has gone
// on to something else.
bool leadsToAVerse(const QString& bare) {
    static const QSet<QString> words = {
        // Joining and places in the chapter.
        QStringLiteral("and"),
        QStringLiteral("then"),
        QStringLiteral("now"),
        QStringLiteral("so"),
        QStringLiteral("at"),
        QStringLiteral("in"),
        QStringLiteral("from"),
        QStringLiteral("to"),
        QStringLiteral("into"),
        QStringLiteral("on"),
        QStringLiteral("down"),
        QStringLiteral("up"),
        QStringLiteral("over"),
        QStringLiteral("with"),
        QStringLiteral("through"),
        QStringLiteral("where"),
        QStringLiteral("chapter"),
        QStringLiteral("of"),
        QStringLiteral("it"),
        // Who reads.
        QStringLiteral("me"),
        QStringLiteral("us"),
        QStringLiteral("you"),
        QStringLiteral("we"),
        QStringLiteral("i"),
        QStringLiteral("well"),
        QStringLiteral("were"),
        QStringLiteral("lets"),
        QStringLiteral("let"),
        QStringLiteral("ill"),
        QStringLiteral("youll"),
        QStringLiteral("im"),
        QStringLiteral("together"),
        QStringLiteral("please"),
        QStringLiteral("again"),
        QStringLiteral("right"),
        QStringLiteral("just"),
        QStringLiteral("will"),
        QStringLiteral("want"),
        QStringLiteral("wanna"),
        QStringLiteral("gonna"),
        QStringLiteral("would"),
        QStringLiteral("like"),
        QStringLiteral("are"),
        QStringLiteral("be"),
        // Going to a verse.
        QStringLiteral("look"),
        QStringLiteral("looking"),
        QStringLiteral("read"),
        QStringLiteral("reading"),
        QStringLiteral("start"),
        QStringLiteral("starting"),
        QStringLiteral("begin"),
        QStringLiteral("beginning"),
        QStringLiteral("pick"),
        QStringLiteral("picking"),
        QStringLiteral("go"),
        QStringLiteral("going"),
        QStringLiteral("turn"),
        QStringLiteral("jump"),
        QStringLiteral("skip"),
        QStringLiteral("drop"),
        QStringLiteral("come"),
        QStringLiteral("focus"),
        QStringLiteral("focusing"),
        QStringLiteral("notice"),
        QStringLiteral("note"),
        QStringLiteral("see"),
        QStringLiteral("consider"),
        // Which verses.
        QStringLiteral("the"),
        QStringLiteral("a"),
        QStringLiteral("especially"),
        QStringLiteral("particularly"),
        QStringLiteral("specifically"),
        QStringLiteral("only"),
        QStringLiteral("next"),
        QStringLiteral("few"),
        QStringLiteral("couple"),
        QStringLiteral("last"),
        QStringLiteral("following"),
        QStringLiteral("opening"),
    };
    return words.contains(bare);
}

// A noun phrase after a chapter's number may be an aside that names the
// chapter ("Matthew 5, the Sermon on the Mount, beginning at verse 3"): its
// verse may still come after it.
bool opensAnAside(const QString& bare) {
    static const QSet<QString> words = {
        QStringLiteral("the"),  QStringLiteral("a"),    QStringLiteral("an"),
        QStringLiteral("this"), QStringLiteral("that"), QStringLiteral("our"),
        QStringLiteral("his"),  QStringLiteral("its"),  QStringLiteral("their"),
    };
    return words.contains(bare);
}

// "Turn with me to 1 Samuel 17, and we'll look at verse 32": the words of the
// statement up to the chapter's number (`first` to `last`), then those from
// the word "verse" that names its verse a few words on; nothing when a number
// of something else ("and I have 3 things to say"), another chapter, another
// text's verse ("verse 3 of the hymn") or the statement's end comes first.
QStringList verseNamedAfterAChapter(const QStringList& words, qsizetype first, qsizetype last) {
    for (qsizetype i = last + 1; i < words.size() && i - last <= kWordsToTheChaptersVerse; ++i) {
        if (endsAStatement(words[i - 1]))
            return {};
        const QString bare = bareWord(words[i]);
        if (bare == u"chapter" || bare == u"chapters" || mentionNumberWord(words[i]))
            return {};
        if (!namesVerses(bare))
            continue;
        // Its numbers, a range's joined ("verses 3 and 4").
        qsizetype end = i + 1;
        bool numbered = false;
        while (end < words.size() && !endsASentence(words[end - 1])) {
            const QString word = bareWord(words[end]);
            const bool joins = numbered && (joinsARange(word) || joinsTheNextVerse(word)) &&
                               end + 1 < words.size() && mentionNumberWord(words[end + 1]);
            if (!mentionNumberWord(words[end]) && !joins)
                break;
            numbered = true;
            ++end;
        }
        // "verse by verse", "in a few verses the storm comes".
        if (!numbered)
            return {};
        if (end < words.size() && !endsASentence(words[end - 1]) && bareWord(words[end]) == u"of")
            return {};
        // The rest of the statement reads the range's end ("verse 25 and
        // reading through verse 34").
        qsizetype stop = i + 1;
        while (stop < words.size() && !endsAStatement(words[stop - 1]))
            ++stop;
        QStringList named = words.mid(first, last + 1 - first);
        named.append(words.mid(i, stop - i));
        return named;
    }
    return {};
}

bool placeSameChapter(const TargetVerse& a, const TargetVerse& b) {
    return a.book == b.book && a.chapter == b.chapter;
}

} // namespace

bool isNumberWord(const QString& word) {
    static const QSet<QString> numberWords = {
        QStringLiteral("one"),        QStringLiteral("two"),        QStringLiteral("three"),
        QStringLiteral("four"),       QStringLiteral("five"),       QStringLiteral("six"),
        QStringLiteral("seven"),      QStringLiteral("eight"),      QStringLiteral("nine"),
        QStringLiteral("ten"),        QStringLiteral("eleven"),     QStringLiteral("twelve"),
        QStringLiteral("thirteen"),   QStringLiteral("fourteen"),   QStringLiteral("fifteen"),
        QStringLiteral("sixteen"),    QStringLiteral("seventeen"),  QStringLiteral("eighteen"),
        QStringLiteral("nineteen"),   QStringLiteral("twenty"),     QStringLiteral("thirty"),
        QStringLiteral("forty"),      QStringLiteral("fifty"),      QStringLiteral("sixty"),
        QStringLiteral("seventy"),    QStringLiteral("eighty"),     QStringLiteral("ninety"),
        QStringLiteral("hundred"),    QStringLiteral("first"),      QStringLiteral("second"),
        QStringLiteral("third"),      QStringLiteral("fourth"),     QStringLiteral("fifth"),
        QStringLiteral("sixth"),      QStringLiteral("seventh"),    QStringLiteral("eighth"),
        QStringLiteral("ninth"),      QStringLiteral("tenth"),      QStringLiteral("eleventh"),
        QStringLiteral("twelfth"),    QStringLiteral("thirteenth"), QStringLiteral("fourteenth"),
        QStringLiteral("fifteenth"),  QStringLiteral("sixteenth"),  QStringLiteral("seventeenth"),
        QStringLiteral("eighteenth"), QStringLiteral("nineteenth"), QStringLiteral("twentieth"),
        QStringLiteral("thirtieth"),  QStringLiteral("fortieth"),   QStringLiteral("fiftieth"),
    };
    return numberWords.contains(word);
}

// "Romans 8:28 through", "Proverbs 3 5 and": the words still coming end on
// a word that joins the next verse of a range, which the next word names.
bool wordsEndOnARangeWord(const QString& text) {
    // "verse 25 and reading", "verse 11 all the way": the words go on
    // towards the range's end.
    static const QSet<QString> goingOn = {"and",        "reading", "read", "going", "running",
                                          "on",         "down",    "all",  "go",    "run",
                                          "continuing", "right",   "then"};
    const QStringList words = text.toLower().split(u' ', Qt::SkipEmptyParts);
    const auto goesOn = [&](qsizetype i) {
        const QString word = bareWord(words[i]);
        // "the" and "way" only as "all the way": "verse 20 the father" is said.
        if (word == u"the")
            return i > 0 && bareWord(words[i - 1]) == u"all";
        if (word == u"way")
            return i > 1 && bareWord(words[i - 1]) == u"the" && bareWord(words[i - 2]) == u"all";
        return goingOn.contains(word);
    };
    qsizetype back = words.size() - 1;
    while (back >= 0 && words.size() - back <= 4 && goesOn(back))
        --back;
    if (back >= 0 && back < words.size() - 1 && !endsASentence(words[back]) &&
        (words[back].back().isDigit() || isNumberWord(bareWord(words[back]))))
        return true;
    // "through verse", "and verse": the end's number comes next.
    if (words.size() >= 2 && !endsASentence(words[words.size() - 2])) {
        const QString verse = bareWord(words.last());
        const QString joiner = bareWord(words[words.size() - 2]);
        if ((verse == u"verse" || verse == u"verses") &&
            (joinsARange(joiner) || joinsTheNextVerse(joiner)))
            return true;
    }
    QStringView last = QStringView(text).trimmed();
    if (const qsizetype space = last.lastIndexOf(u' '); space >= 0)
        last = last.sliced(space + 1);
    // "3:5-": the dash stays, other marks after the word go.
    if (!last.isEmpty() && joinsARange(last.right(1)))
        return true;
    while (!last.isEmpty() && !last.back().isLetterOrNumber())
        last.chop(1);
    const QString word = last.toString().toLower();
    return joinsARange(word) || joinsTheNextVerse(word);
}

// "isaiah forty thirty", "romans 10 9": the words still coming end on a
// number, with no mark after it that ends the sentence; "and thirty one" or
// "and 10" may follow and make it the first verse of a range.
bool wordsEndOnANumber(const QString& text) {
    QStringView last = QStringView(text).trimmed();
    if (const qsizetype space = last.lastIndexOf(u' '); space >= 0)
        last = last.sliced(space + 1);
    if (last.isEmpty())
        return false;
    if (last.back().isDigit())
        return true;
    // "the 21st", "28th": an ordinal in figures.
    static const QRegularExpression ordinal(QStringLiteral("^\\d+(?:st|nd|rd|th)$"));
    if (ordinal.match(last.toString().toLower()).hasMatch())
        return true;
    // "twenty-eight": the number word is the last part.
    if (const qsizetype dash = last.lastIndexOf(u'-'); dash >= 0)
        last = last.sliced(dash + 1);
    return isNumberWord(last.toString().toLower());
}

ReferenceCues referenceCues(const QStringList& words, const QString& book) {
    if (words.isEmpty())
        return {};
    // The book as said last: the last word of its name ("1 John" as
    // "john"); "psalm" names the Psalms too.
    QString key = book.isEmpty() ? QString() : bareWord(book.section(u' ', -1));
    if (key == QStringLiteral("psalms"))
        key = QStringLiteral("psalm");
    qsizetype at = words.size() - 1;
    if (!key.isEmpty()) {
        for (qsizetype i = words.size() - 1; i >= 0; --i) {
            if (bareWord(words[i]).startsWith(key)) {
                at = i;
                break;
            }
        }
    }
    // The statement that names it: "Our text this morning: Romans 8".
    qsizetype first = at;
    while (first > 0 && !endsAStatement(words[first - 1]))
        --first;
    qsizetype last = at;
    while (last + 1 < words.size() && !endsAStatement(words[last]))
        ++last;
    QString padded = QStringLiteral(" ");
    for (qsizetype i = first; i <= last; ++i) {
        const QString bare = bareWord(words[i]);
        if (!bare.isEmpty())
            padded += bare + u' ';
    }
    // "Turn with me to the book of Hosea. Hosea chapter 6.": the statement
    // just before sent the listeners to the book, and named none of its
    // chapters; this one names the chapter. Its cues are this one's.
    if (!key.isEmpty() && first > 0) {
        qsizetype before = first - 1;
        while (before > 0 && !endsAStatement(words[before - 1]))
            --before;
        bool namesBook = false;
        bool numbered = false;
        QString said = QStringLiteral(" ");
        for (qsizetype i = before; i < first; ++i) {
            const QString bare = bareWord(words[i]);
            if (bare.startsWith(key))
                namesBook = true;
            else if (namesBook && mentionNumberWord(words[i]))
                numbered = true;
            if (!bare.isEmpty())
                said += bare + u' ';
        }
        if (namesBook && !numbered &&
            (cueHoldsAny(said, cueSendingPhrases()) || cueHoldsAny(said, cueMainTextPhrases())))
            padded += said;
    }
    ReferenceCues cues;
    cues.reading = readingNamed(padded, book);
    cues.namesMainText =
        cues.reading != ServiceReading::none || cueHoldsAny(padded, cueMainTextPhrases());
    cues.startsReading = cueHoldsAny(padded, cueReadingPhrases());
    cues.sends =
        cues.namesMainText || cues.startsReading || cueHoldsAny(padded, cueSendingPhrases());
    if (!key.isEmpty() && bareWord(words[at]).startsWith(key))
        cueMentionAfter(words, at, cues);
    // Said to be seen elsewhere: nothing more to wait for.
    if (cues.mayOnlyMention) {
        cues.mentionMayFollow = false;
        cues.wordsAfterNumbers.clear();
    }
    return cues;
}

ChapterAloneWords wordsAfterAChapter(const QStringList& words, const QString& book) {
    ChapterAloneWords result;
    result.verseMayFollow = true;
    QString key = book.isEmpty() ? QString() : bareWord(book.section(u' ', -1));
    if (key == QStringLiteral("psalms"))
        key = QStringLiteral("psalm");
    qsizetype at = -1;
    for (qsizetype i = words.size() - 1; i >= 0 && !key.isEmpty(); --i) {
        if (bareWord(words[i]).startsWith(key)) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return result;
    // "We all learned Psalm 23 in Sunday school": a sentence that may only
    // mention it is read to the line's end, as it always was.
    qsizetype first = at;
    while (first > 0 && !endsAStatement(words[first - 1]))
        --first;
    QStringList statement;
    for (qsizetype i = first; i < words.size() && (i <= at || !endsAStatement(words[i - 1])); ++i)
        statement.append(bareWord(words[i]));
    bool mentions = false;
    const SentenceCues cues = cuesOf(statement, &mentions);
    if (mentions)
        return result;
    // The chapter's number: "17", "chapter seventeen", "one hundred twenty
    // one", "the fifth chapter".
    qsizetype last = at;
    for (qsizetype i = at + 1; i < words.size(); ++i) {
        const QString bare = bareWord(words[i]);
        // "the" only before an ordinal: "Isaiah 53, the chapter of" goes on.
        const bool joins =
            bare == u"chapter" || bare == u"and" ||
            (bare == u"the" && i + 1 < words.size() && mentionNumberWord(words[i + 1]));
        if (!mentionNumberWord(words[i]) && !joins)
            break;
        if (!joins || bare == u"chapter")
            last = i;
        if (endsASentence(words[i]))
            break;
    }
    if (last == at)
        return result;
    // A hymn's verse is nobody's place to read, nor one said of another
    // time ("Next week we'll be in Ephesians 2 again, verses 11 through 22").
    if (!(cues &
          (SentenceCue::song | SentenceCue::time | SentenceCue::count | SentenceCue::telling)))
        result.namedWithItsVerse = verseNamedAfterAChapter(words, first, last);
    // Past the aside's words, if one opens the words after the number.
    qsizetype asideEnds = -1;
    for (qsizetype i = last + 1; i < words.size(); ++i) {
        const QString bare = bareWord(words[i]);
        result.after.append(bare);
        const qsizetype heard = i - last;
        if (namesVerses(bare) || mentionNumberWord(words[i]))
            return result;
        if (heard == 1 && opensAnAside(bare))
            asideEnds = i + kChapterAsideWords;
        const bool inAside = i < asideEnds;
        if (inAside && endsWithComma(words[i]))
            asideEnds = -1;
        // The word right after the number may still lead on ("John 3,
        // friends, and look at verse 16"); a word of something else later
        // than that does not, nor the end of an aside said without marks.
        // The end of a statement ends no wait by itself: the next one may
        // name the verse ("Go to Acts chapter 2. Acts 2, verses 16 and 17").
        const bool elsewhere = inAside ? i + 1 == asideEnds : !leadsToAVerse(bare) && heard >= 2;
        if (elsewhere) {
            result.verseMayFollow = false;
            return result;
        }
        if (endsAStatement(words[i]))
            asideEnds = -1;
    }
    return result;
}

bool pointsAtMainText(const QString& normalizedLine) {
    const QString padded = u' ' + normalizedLine + u' ';
    static const QStringList phrases = {
        QStringLiteral(" our text "),         QStringLiteral(" our passage "),
        QStringLiteral(" our reading "),      QStringLiteral(" main text "),
        QStringLiteral(" back to the text "), QStringLiteral(" back in the text "),
    };
    return cueHoldsAny(padded, phrases);
}

ServiceReading readingPointedAt(const QString& normalizedLine) {
    const QString padded = u' ' + normalizedLine + u' ';
    static const std::pair<const char*, ServiceReading> names[] = {
        {" the first reading ", ServiceReading::first},
        {" the old testament reading ", ServiceReading::first},
        {" the second reading ", ServiceReading::second},
        {" the epistle ", ServiceReading::epistle},
        {" the gospel ", ServiceReading::gospel},
        {" the psalm ", ServiceReading::psalm},
    };
    for (const auto& [name, reading] : names)
        if (padded.contains(QLatin1String(name)))
            return reading;
    return ServiceReading::none;
}

bool returnsToMainText(const QString& normalizedLine) {
    // A longer sentence is about the text rather than a request to go there.
    if (normalizedLine.count(u' ') >= 8)
        return false;
    const QString padded = u' ' + normalizedLine + u' ';
    static const QStringList phrases = {
        QStringLiteral(" back to our "),      QStringLiteral(" back in our "),
        QStringLiteral(" back into our "),    QStringLiteral(" return to our "),
        QStringLiteral(" back to the text "),
    };
    return cueHoldsAny(padded, phrases) && pointsAtMainText(normalizedLine);
}

void ReadingPlace::moveTo(const TargetVerse& verse, const std::optional<TargetVerse>& shown,
                          int wordCount, ReferenceCues cues) {
    // Sent there by name, the place stays sure while the preacher moves in
    // its chapter; a move elsewhere was not sent to.
    sentThere_ = cues.sends || (sentThere_ && verse_ && placeSameChapter(*verse_, verse));
    if (verse_ && !placeSameChapter(*verse_, verse)) {
        const TargetVerse left = *verse_;
        left_.removeIf([&](const TargetVerse& c) { return placeSameChapter(c, left); });
        left_.prepend(left);
        if (left_.size() > kPlacesLeftKept)
            left_.resize(kPlacesLeftKept);
    }
    left_.removeIf([&](const TargetVerse& c) { return placeSameChapter(c, verse); });
    verse_ = verse;
    for (auto& [reading, at] : readings_)
        if (placeSameChapter(at, verse))
            at = verse;
    shownBefore_ = shown;
    detour_.reset();
    // A passage sent to while the main text is still being read is a place
    // of its own; the main text changes with a reading started or named.
    const bool mainBeingRead = main_ && wordCount - mainActedAt_ <= kMainTextFreshWords;
    if (cues.namesMainText || (cues.sends && (!mainBeingRead || cues.startsReading)) ||
        (main_ && placeSameChapter(*main_, verse))) {
        main_ = verse;
        mainActedAt_ = wordCount;
    }
}

bool ReadingPlace::takesPlace(const TargetVerse& verse, ReferenceCues cues, int wordCount) const {
    if (!verse_ || cues.sends || cues.namesMainText || placeSameChapter(verse, *verse_) ||
        (main_ && placeSameChapter(verse, *main_)))
        return true;
    // Another verse of the chapter cited: the preacher reads on in it.
    if (detour_ && placeSameChapter(verse, *detour_) && !sameStart(verse, *detour_))
        return true;
    // A cross-reference while the main text is being read, wherever the
    // last citation went (a citation after a citation is no less one); long
    // after it, the preacher has moved on and what is named now is the place.
    return !(main_ && wordCount - mainActedAt_ <= kMainTextFreshWords);
}

bool ReadingPlace::isBeingRead(const TargetVerse& verse) const {
    return (verse_ && placeSameChapter(*verse_, verse)) ||
           (main_ && placeSameChapter(*main_, verse));
}

void ReadingPlace::nameReading(ServiceReading reading, const TargetVerse& verse) {
    if (reading != ServiceReading::none)
        readings_[reading] = verse;
}

std::optional<TargetVerse> ReadingPlace::reading(ServiceReading reading) const {
    const auto found = readings_.find(reading);
    if (found == readings_.end())
        return std::nullopt;
    return found->second;
}

void ReadingPlace::citeInPassing(const TargetVerse& verse) {
    sentThere_ = false;
    detour_ = verse;
    citation_ = verse;
}

std::optional<TargetVerse> ReadingPlace::current(const std::optional<TargetVerse>& shown) const {
    if (!verse_)
        return std::nullopt;
    if (!shown || sameStart(*shown, *verse_) ||
        (shownBefore_ && sameStart(*shown, *shownBefore_)) ||
        (detour_ && sameStart(*shown, *detour_)))
        return verse_;
    return std::nullopt;
}

std::optional<TargetVerse>
ReadingPlace::detourShown(const std::optional<TargetVerse>& shown) const {
    if (detour_ && shown && sameStart(*shown, *detour_))
        return detour_;
    return std::nullopt;
}

QList<TargetVerse> ReadingPlace::chaptersBeingRead(const std::optional<TargetVerse>& shown) const {
    QList<TargetVerse> chapters;
    const auto add = [&](const std::optional<TargetVerse>& verse) {
        if (verse && std::none_of(chapters.begin(), chapters.end(), [&](const TargetVerse& c) {
                return placeSameChapter(c, *verse);
            }))
            chapters.append(*verse);
    };
    const std::optional<TargetVerse> place = current(shown);
    add(place ? place : shown);
    add(detourShown(shown));
    add(main_);
    add(citation_);
    return chapters;
}

QList<TargetVerse> ReadingPlace::chaptersNamed(const std::optional<TargetVerse>& shown) const {
    QList<TargetVerse> chapters = chaptersBeingRead(shown);
    for (const auto& [reading, at] : readings_)
        if (std::none_of(chapters.begin(), chapters.end(),
                         [&](const TargetVerse& c) { return placeSameChapter(c, at); }))
            chapters.append(at);
    return chapters;
}

void ReadingPlace::forget() {
    verse_.reset();
    sentThere_ = false;
    shownBefore_.reset();
    main_.reset();
    mainActedAt_ = 0;
    detour_.reset();
    citation_.reset();
    readings_.clear();
    left_.clear();
}

namespace {

// Words that tell one verse from another: not the short and common ones,
// compared by their first five letters ("pitieth" and "pity" alike).
QSet<QString> tellingStems(const QStringList& words) {
    static const QSet<QString> common = {
        QStringLiteral("that"),  QStringLiteral("this"), QStringLiteral("with"),
        QStringLiteral("have"),  QStringLiteral("they"), QStringLiteral("them"),
        QStringLiteral("their"), QStringLiteral("unto"), QStringLiteral("shall"),
        QStringLiteral("there"), QStringLiteral("were"), QStringLiteral("which"),
        QStringLiteral("from"),  QStringLiteral("your"), QStringLiteral("when"),
        QStringLiteral("what"),  QStringLiteral("will"), QStringLiteral("into"),
        QStringLiteral("also"),  QStringLiteral("upon"), QStringLiteral("hath"),
        QStringLiteral("thee"),  QStringLiteral("thou"), QStringLiteral("said"),
        QStringLiteral("saith"), QStringLiteral("even"), QStringLiteral("then"),
        QStringLiteral("been"),  QStringLiteral("more"), QStringLiteral("than"),
    };
    QSet<QString> stems;
    for (const QString& word : words)
        if (const QString bare = bareWord(word); bare.size() >= 4 && !common.contains(bare))
            stems.insert(bare.left(5));
    return stems;
}

QStringList verseWords(const QString& text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

int stemsFound(const QSet<QString>& heard, const QString& verseText) {
    int found = 0;
    for (const QString& w : tellingStems(verseWords(verseText)))
        found += heard.contains(w) ? 1 : 0;
    return found;
}

} // namespace

double ReadingPlace::textMatch(const QStringList& said, const QString& verseText) {
    const QSet<QString> wanted = tellingStems(verseWords(verseText));
    if (wanted.isEmpty())
        return 0.0;
    return double(stemsFound(tellingStems(said), verseText)) / double(wanted.size());
}

int ReadingPlace::tellingWordsSaid(const QStringList& said) {
    return int(tellingStems(said).size());
}

std::optional<qsizetype> ReadingPlace::clearBest(const QStringList& said,
                                                 const QStringList& candidateTexts) {
    // The telling words of each verse that were said, counted against each
    // other (a long verse is not read less for having more words): two at
    // least, and two more than any other verse's.
    constexpr int kLeast = 2;
    constexpr int kAhead = 2;
    const QSet<QString> heard = tellingStems(said);
    std::optional<qsizetype> best;
    int bestFound = 0;
    int second = 0;
    for (qsizetype i = 0; i < candidateTexts.size(); ++i) {
        const int found = stemsFound(heard, candidateTexts[i]);
        if (!best || found > bestFound) {
            second = best ? bestFound : 0;
            best = i;
            bestFound = found;
        } else if (found > second) {
            second = found;
        }
    }
    if (!best || bestFound < kLeast || bestFound < second + kAhead)
        return std::nullopt;
    return best;
}

std::optional<qsizetype> ReadingPlace::opensOne(const QStringList& said,
                                                const QStringList& candidateTexts) {
    // "Abraham said" of "And Abraham said, My son": a verse read aloud is
    // often read without the word that joins it to the one before.
    constexpr qsizetype kOpening = 2;
    const auto opening = [](const QStringList& words) {
        static const QSet<QString> joining = {QStringLiteral("and"), QStringLiteral("but"),
                                              QStringLiteral("for"), QStringLiteral("then"),
                                              QStringLiteral("now"), QStringLiteral("so")};
        QStringList bare;
        for (const QString& word : words) {
            const QString b = bareWord(word);
            if (b.isEmpty() || (bare.isEmpty() && joining.contains(b)))
                continue;
            bare.append(b);
            if (bare.size() == kOpening)
                break;
        }
        return bare;
    };
    const QStringList heard = opening(said);
    // One word that tells verses apart at least: "he said" opens too many.
    if (heard.size() < kOpening || tellingStems(heard).isEmpty())
        return std::nullopt;
    std::optional<qsizetype> found;
    for (qsizetype i = 0; i < candidateTexts.size(); ++i) {
        if (opening(verseWords(candidateTexts[i])) != heard)
            continue;
        if (found)
            return std::nullopt;
        found = i;
    }
    return found;
}

std::optional<qsizetype> ReadingPlace::toldApart(const QStringList& said,
                                                 const QStringList& candidateTexts) {
    // A verse read aloud is read from its start: a telling word far into one
    // verse is as likely the preacher's own.
    constexpr qsizetype kOpeningWords = 8;
    // "Paul says", "Joseph said", "the psalmist writes": who speaks, not
    // what is read.
    static const QSet<QString> speaks = {
        QStringLiteral("says"),   QStringLiteral("said"),   QStringLiteral("saith"),
        QStringLiteral("writes"), QStringLiteral("wrote"),  QStringLiteral("tells"),
        QStringLiteral("told"),   QStringLiteral("reads"),  QStringLiteral("puts"),
        QStringLiteral("asks"),   QStringLiteral("answers")};
    if (candidateTexts.size() < 2)
        return std::nullopt;
    QList<QSet<QString>> whole;
    QList<QSet<QString>> opening;
    for (const QString& text : candidateTexts) {
        const QStringList words = verseWords(text);
        whole.append(tellingStems(words));
        opening.append(tellingStems(words.mid(0, kOpeningWords)));
    }
    std::optional<qsizetype> leaning;
    for (qsizetype w = 0; w < said.size(); ++w) {
        const bool speaker = w + 1 < said.size() && speaks.contains(bareWord(said[w + 1]));
        const QSet<QString> stems = tellingStems({said[w]});
        if (stems.isEmpty() || speaker || speaks.contains(bareWord(said[w])))
            continue;
        const QString& stem = *stems.begin();
        std::optional<qsizetype> only;
        int having = 0;
        for (qsizetype i = 0; i < whole.size(); ++i)
            if (whole[i].contains(stem)) {
                ++having;
                only = i;
            }
        if (having != 1)
            continue;
        // Words that lean two ways tell nothing.
        if (leaning && *leaning != *only)
            return std::nullopt;
        if (opening[*only].contains(stem))
            return only;
        leaning = only;
    }
    return std::nullopt;
}

std::optional<TargetVerse> ReadingPlace::verseOf(const TargetVerse& place, int verse,
                                                 std::optional<int> verseEnd) {
    const std::optional<int> last = lastVerseOf(place);
    if (verse < 1 || (last && verse > *last))
        return std::nullopt;
    TargetVerse to{place.book, place.chapter, verse, std::nullopt};
    // As many verses as a screen shows, as the console stages them.
    if (verseEnd && *verseEnd > verse)
        to.verseEnd = bibles::passageEnd(verse, last ? std::min(*verseEnd, *last) : *verseEnd);
    if (to.verseEnd == verse)
        to.verseEnd.reset();
    return to;
}

std::optional<TargetVerse> ReadingPlace::chapterOf(const TargetVerse& place, int chapter, int verse,
                                                   std::optional<int> verseEnd) {
    const int chapters = references::bookChapterCounts().value(place.book);
    if (chapter < 1 || (chapters > 0 && chapter > chapters))
        return std::nullopt;
    return verseOf(TargetVerse{place.book, chapter, 1, std::nullopt}, verse, verseEnd);
}

std::optional<TargetVerse> ReadingPlace::step(const TargetVerse& place, int delta) {
    const int from = delta > 0 ? place.verseEnd.value_or(place.verse) : place.verse;
    return verseOf(place, from + delta);
}

QString TargetVerse::key() const {
    return book + ':' + QString::number(chapter) + ':' + QString::number(verse);
}

} // namespace qv::speech_reading
