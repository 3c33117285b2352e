#include "features/speech_reading/spoken_reference_detector.h"

#include "base/time/time_source.h"
#include "features/references/bible_book_maps.h"
#include "features/references/reference_text.h"
#include "features/references/verse_counts.h"
#include "features/speech_reading/reading_place.h"
#include "features/speech_reading/spoken_book_names.h"
#include "features/speech_reading/spoken_line.h"
#include "features/speech_reading/spoken_numbers.h"

#include <QRegularExpression>
#include <QSet>

namespace qv::speech_reading {

namespace {

using references::detail::isBlank;
using references::detail::parseInt;

const QRegularExpression& ordinalPattern() {
    static const QRegularExpression re(QStringLiteral("\\b(1st|2nd|3rd|first|second|third)\\b"));
    return re;
}

const QRegularExpression& preamblePattern() {
    static const QRegularExpression re(
        QStringLiteral("(?:turn to|go to|look at|lets look at|lets read|we read in|it says in|"
                       "read from|the book of|in the book of|book of|from the book of)\\s+"));
    return re;
}

const QRegularExpression& referenceWordPattern() {
    static const QRegularExpression re(QStringLiteral("\\b(chapter|verse|verses)\\b"));
    return re;
}

bool isPunct(QChar c) {
    switch (c.unicode()) {
    case u'.':
    case u',':
    case u';':
    case u':':
    case u'!':
    case u'?':
        return true;
    default:
        return false;
    }
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isDash(QChar c) {
    return c == u'-' || c == u'\u2013' || c == u'\u2014';
}

// Sentence marks go. A recogniser writes a reference as "12:1" (some as
// "12.1") and a range as "3:5-6": a colon or point between digits stays, it
// tells where the chapter ends, and a dash between digits becomes a word of its
// own ("3:5 - 6"). An ellipsis or a long dash elsewhere parts two words
// ("Ephesians… chapter 2").
QString dropSentenceMarks(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool betweenDigits =
            i > 0 && i + 1 < text.size() && isAsciiDigit(text[i - 1]) && isAsciiDigit(text[i + 1]);
        if (betweenDigits && (c == u':' || c == u'.')) {
            out.append(c);
        } else if (betweenDigits && isDash(c)) {
            out.append(u' ');
            out.append(c);
            out.append(u' ');
        } else if (c == u'\u2026' || c == u'\u2014') {
            out.append(u' ');
        } else if (!isPunct(c)) {
            out.append(c);
        }
    }
    return out;
}

// "1st" and "first" start with '1' or 'f', the second ordinals with '2' or 's'.
QChar ordinalDigit(QChar first) {
    if (first == u'1' || first == u'f')
        return u'1';
    if (first == u'2' || first == u's')
        return u'2';
    return u'3';
}

QString replaceOrdinals(const QString& text) {
    QString out;
    qsizetype from = 0;
    auto it = ordinalPattern().globalMatch(text);
    if (!it.hasNext())
        return text;
    while (it.hasNext()) {
        const auto m = it.next();
        out.append(QStringView(text).sliced(from, m.capturedStart() - from));
        out.append(ordinalDigit(m.capturedView()[0]));
        from = m.capturedEnd();
    }
    out.append(QStringView(text).sliced(from));
    return out;
}

bool isNumberedBookName(QStringView word) {
    return word == u"samuel" || word == u"kings" || word == u"chronicles" ||
           word == u"corinthians" || word == u"thessalonians" || word == u"timothy" ||
           word == u"peter" || word == u"john";
}

// "I John 4:4", "II Timothy": a Roman numeral before a numbered book is its
// ordinal. "I" is also the pronoun ("and I John saw the holy city"), so it
// counts only where a number or "chapter" follows the book.
void replaceRomanOrdinals(QStringList& tokens) {
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        const QString& word = tokens[i];
        if ((word != u"i" && word != u"ii" && word != u"iii") || !isNumberedBookName(tokens[i + 1]))
            continue;
        if (word == u"i") {
            const QString next = i + 2 < tokens.size() ? tokens[i + 2] : QString();
            if (next.isEmpty() || !(isAsciiDigit(next[0]) || next == u"chapter" ||
                                    references::numberWords().contains(next)))
                continue;
        }
        tokens[i] = QString::number(word.size());
    }
}

// One space between words, none around them.
QString collapseBlanks(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool pending = false;
    for (QChar c : text) {
        if (isBlank(c.unicode())) {
            pending = !out.isEmpty();
            continue;
        }
        if (pending)
            out.append(u' ');
        pending = false;
        out.append(c);
    }
    return out;
}

// The spoken form of a book (one to seven words) that starts at `at`, longest
// first; 0 when none does.
qsizetype bookFormAt(const QStringList& tokens, qsizetype at) {
    QString form;
    qsizetype found = 0;
    for (qsizetype n = 0; n < 7 && at + n < tokens.size(); ++n) {
        if (n > 0)
            form += u' ';
        form += tokens[at + n];
        if (spokenBookNames().find(form))
            found = n + 1;
    }
    return found;
}

// "the 2nd chapter of Acts, the 38th verse", "chapter 5 of the book of
// Romans": the book is moved before its chapter, as it is said most often.
void putTheBookFirst(QStringList& tokens) {
    for (qsizetype i = 0; i + 3 < tokens.size(); ++i) {
        int chapter = 0;
        if (tokens[i] != u"chapter" || !parseInt(tokens[i + 1], chapter) || tokens[i + 2] != u"of")
            continue;
        qsizetype at = i + 3;
        if (at + 2 < tokens.size() && tokens[at] == u"the" && tokens[at + 1] == u"book" &&
            tokens[at + 2] == u"of")
            at += 3;
        else if (at + 1 < tokens.size() && tokens[at] == u"book" && tokens[at + 1] == u"of")
            at += 2;
        const qsizetype length = bookFormAt(tokens, at);
        if (length == 0)
            continue;
        QStringList moved = tokens.mid(at, length);
        moved << tokens[i] << tokens[i + 1];
        tokens.remove(i, at + length - i);
        for (qsizetype k = 0; k < moved.size(); ++k)
            tokens.insert(i + k, moved[k]);
        i += moved.size() - 1;
    }
}

// How numbers said in several words are read.
enum class Numbers {
    // "forty six" is 46 wherever it stands.
    folded,
    // Each number word on its own ("40 6"); compounds are folded only after
    // "chapter" and "verse".
    wordByWord,
};

enum class LeadIns { dropped, kept };

// The words as the patterns expect them: lower case, no sentence marks, ordinals
// and number words as digits, lead-ins such as "turn to" gone, single spaces.
QString cleanWords(const QStringList& words, Numbers numbers, LeadIns leadIns = LeadIns::dropped) {
    QStringList tokens = spokenNumberTokens(dropSentenceMarks(words.join(u' ').toLower()));
    replaceRomanOrdinals(tokens);
    nameDescribedBooks(tokens);
    placeOrdinals(tokens);
    if (numbers == Numbers::folded)
        tokens = foldSpokenNumbers(tokens);
    putTheBookFirst(tokens);
    QString text = references::replaceNumberWords(replaceOrdinals(tokens.join(u' ')));
    if (leadIns == LeadIns::dropped)
        text.remove(preamblePattern());
    return collapseBlanks(text);
}

bool isVerseWord(QStringView token) {
    return token == u"verse" || token == u"verses";
}

bool isRangeWord(QStringView token) {
    return joinsARange(token);
}

// "John 3:16 and 18" names two verses, not the three between.
bool isNextVerseWord(QStringView token) {
    return joinsTheNextVerse(token);
}

// "12:1" or "12.1" as a recogniser writes chapter 12, verse 1. The verse may
// be 0 (no verse).
std::optional<std::pair<int, int>> chapterAndVerse(QStringView token) {
    qsizetype colon = token.indexOf(u':');
    if (colon < 0)
        colon = token.indexOf(u'.');
    if (colon <= 0)
        return std::nullopt;
    int chapter = 0;
    int verse = 0;
    if (!parseInt(token.left(colon), chapter) || !parseInt(token.sliced(colon + 1), verse))
        return std::nullopt;
    return std::pair{chapter, verse};
}

bool looksLikeReference(const QString& rest, const QStringList& tokens) {
    if (referenceWordPattern().match(rest).hasMatch())
        return true;
    int numbers = 0;
    for (const QString& token : tokens) {
        int value = 0;
        if (chapterAndVerse(token))
            return true;
        if (parseInt(token, value) && ++numbers == 2)
            return true;
    }
    return false;
}

// The words after a book start its reference: a number, "chapter", a verse
// in figures.
bool startsAReference(const QStringList& tokens) {
    int value = 0;
    return tokens.first() == u"chapter" || isVerseWord(tokens.first()) ||
           parseInt(tokens.first(), value) || chapterAndVerse(tokens.first());
}

// How many words may stand between a book and the word "chapter" that gives
// it its chapter ("matthew tells it too in his chapter 9").
constexpr qsizetype kWordsBetweenBookAndChapter = 6;

// Where the reference's words stand in the cleaned text and how far they reach.
struct Span {
    const QString& cleaned;
    qsizetype restStart = 0;
    const QStringList& tokens;
};

QString matchedText(const Span& span, int consumed) {
    qsizetype length = span.restStart;
    for (int i = 0; i < consumed; ++i)
        length += span.tokens[i].size() + (i > 0 ? 1 : 0);
    return span.cleaned.left(std::min(length, span.cleaned.size())).trimmed();
}

struct VerseReading {
    std::optional<int> verse;
    // Index of the first token not used.
    int next = 0;
};

// A verse after "verse"/"verses" may be a spoken compound ("20 3"); a bare one
// is a single token, as a recogniser writes it.
VerseReading readVerse(const QStringList& tokens, int at) {
    if (at < tokens.size() && isVerseWord(tokens[at])) {
        const auto verse = references::foldCompoundNumber(tokens, at + 1);
        if (!verse)
            return {std::nullopt, at};
        return {verse, at + 1 + references::foldConsumed(tokens, at + 1)};
    }
    int verse = 0;
    if (at < tokens.size() && parseInt(tokens[at], verse) && verse >= 1)
        return {verse, at + 1};
    return {std::nullopt, at};
}

// "chapter 4, starting in verse 35", "chapter 4 from verse 35", "chapter 2
// and verse 4": the words between a chapter and the word "verse" that lead
// to it. The index of that word, or `at` when no such words come first.
int skipVerseLeadIn(const QStringList& tokens, int at) {
    static const QList<QStringList> leadIns = [] {
        QList<QStringList> list;
        for (const char* phrase :
             {"reading from",   "starting in",  "starting at",  "starting with",
              "starting from",  "beginning in", "beginning at", "beginning with",
              "beginning from", "begin with",   "begin at",     "begin in",
              "start with",     "start at",     "start in",     "and in",
              "and at",         "and from",     "starting",     "beginning",
              "from",           "at",           "in",           "and"})
            list.append(QString::fromLatin1(phrase).split(u' '));
        return list;
    }();
    for (const QStringList& leadIn : leadIns) {
        const int verseAt = at + int(leadIn.size());
        if (verseAt >= tokens.size() || !isVerseWord(tokens[verseAt]))
            continue;
        if (std::equal(leadIn.cbegin(), leadIn.cend(), tokens.cbegin() + at))
            return verseAt;
    }
    return at;
}

// The connector is used even when no end greater than the verse follows it;
// an "and" only when the next verse follows it.
int readRangeEnd(const QStringList& tokens, int at, int verse, std::optional<int>& end) {
    // "verse 25 and reading through verse 34", "verse 11 all the way to
    // verse 24": words that go on reading, then the range's end.
    static const QSet<QString> goingOn = {"and",        "reading", "read", "going", "running",
                                          "on",         "down",    "all",  "the",   "way",
                                          "continuing", "right",   "go",   "run",   "then"};
    int going = at;
    while (going < tokens.size() && going - at < 4 && goingOn.contains(tokens[going]))
        ++going;
    if (going > at && going < tokens.size() && isRangeWord(tokens[going]) &&
        going + 1 < tokens.size()) {
        const int numberAt = going + 1 + (isVerseWord(tokens[going + 1]) ? 1 : 0);
        const auto last = references::foldCompoundNumber(tokens, numberAt);
        if (last && *last > verse) {
            end = last;
            return numberAt + references::foldConsumed(tokens, numberAt);
        }
    }
    if (at < tokens.size() && isNextVerseWord(tokens[at])) {
        const auto next = references::foldCompoundNumber(tokens, at + 1);
        if (!next || *next != verse + 1)
            return at;
        end = next;
        return at + 1 + references::foldConsumed(tokens, at + 1);
    }
    if (at >= tokens.size() || !isRangeWord(tokens[at]))
        return at;
    ++at;
    // "verses 16 through verse 18".
    if (at + 1 < tokens.size() && isVerseWord(tokens[at]))
        ++at;
    const auto last = references::foldCompoundNumber(tokens, at);
    if (!last || *last <= verse)
        return at;
    end = last;
    return at + references::foldConsumed(tokens, at);
}

// "316" said for John 3:16, "2911" for Jeremiah 29:11: the shortest chapter
// part whose verse exists in that chapter.
std::optional<std::pair<int, int>> splitRunTogether(int number, const SpokenBook& book) {
    const QString digits = QString::number(number);
    for (qsizetype cut = 1; cut < digits.size(); ++cut) {
        int chapter = 0;
        int verse = 0;
        if (!parseInt(QStringView(digits).left(cut), chapter) ||
            !parseInt(QStringView(digits).sliced(cut), verse))
            continue;
        if (chapter >= 1 && chapter <= book.chapters && verse >= 1 &&
            verse <= references::verseCount(book.name, chapter))
            return std::pair{chapter, verse};
    }
    return std::nullopt;
}

// Three digits and more run together are a recogniser's "3:16" without its
// colon; two ("James, 12, asked me", "Acts 29 church planting") are as
// likely a number said for itself.
bool splitIsAGuess(int number) {
    return number < 100;
}

// A word after a number that says the number counts something or tells the
// hour: "John 3 times a week", "Daniel 6 pm", "Ruth 2 kids", "40 families".
bool countsSomething(const QStringList& tokens, int at) {
    static const QSet<QString> words = {
        "times",    "pm",      "am",       "oclock", "o'clock", "year",   "years",   "month",
        "months",   "week",    "weeks",    "day",    "days",    "hour",   "hours",   "minute",
        "minutes",  "kids",    "children", "people", "goals",   "points", "percent", "dollars",
        "families", "members", "students", "miles",  "feet",    "pounds", "cents",   "inches"};
    return at < tokens.size() && words.contains(tokens[at]);
}

// The times a "last" or "next" before them puts at another time than now:
// "last week", "next Sunday".
const QSet<QString>& timesOfDayWeekOrYear() {
    static const QSet<QString> times = {
        "week",    "weeks",    "year",    "month",     "sunday",  "night",    "time",
        "summer",  "winter",   "spring",  "fall",      "autumn",  "weekend",  "christmas",
        "easter",  "service",  "monday",  "tuesday",   "friday",  "saturday", "evening",
        "morning", "semester", "retreat", "wednesday", "thursday"};
    return times;
}

// Words after a chapter said alone that put it at another time than now:
// "we sang psalm 23 last week", "Ruth 3 tomorrow". "This week" and "today"
// are now: "Read Psalm 121 this week" sends people to it.
bool saysAnotherTime(const QStringList& tokens, int at) {
    if (at >= tokens.size())
        return false;
    const QString& word = tokens[at];
    if (word == u"last" || word == u"yesterday" || word == u"tomorrow" || word == u"ago" ||
        word == u"earlier" || word == u"later")
        return true;
    const QString after = at + 1 < tokens.size() ? tokens[at + 1] : QString();
    if (word == u"this" || word == u"that")
        return after == u"past";
    return word == u"next" && timesOfDayWeekOrYear().contains(after);
}

// The words just before a book that send the listeners to it: "let's go
// to", "turn with me to", "open your Bibles to", "read", "we read from",
// "the story is in", "look at". Said of a chapter, they name the place to
// read, whoever the book is named after.
bool sendsThere(QStringList before) {
    const auto endsWith = [&](std::initializer_list<const char16_t*> phrase) {
        if (before.size() < qsizetype(phrase.size()))
            return false;
        qsizetype i = before.size() - qsizetype(phrase.size());
        for (const char16_t* word : phrase)
            if (before[i++] != QStringView(word))
                return false;
        return true;
    };
    if (endsWith({u"book", u"of"}))
        before.resize(before.size() - (endsWith({u"the", u"book", u"of"}) ? 3 : 2));
    if (before.isEmpty())
        return false;
    const QString& last = before.last();
    const QString previous = before.size() > 1 ? before[before.size() - 2] : QString();
    if (last == u"read" || last == u"reading")
        return true;
    if ((last == u"from" || last == u"in") && (previous == u"read" || previous == u"reading"))
        return true;
    if (endsWith({u"read", u"with", u"me"}) || endsWith({u"read", u"with", u"me", u"from"}) ||
        endsWith({u"read", u"with", u"me", u"in"}))
        return true;
    if (last == u"at" && previous == u"look")
        return true;
    if (last == u"in") {
        // "you find it in", "you'll find him in", "its in" as a recogniser
        // writes "it's in".
        const QString third = before.size() > 2 ? before[before.size() - 3] : QString();
        if ((third == u"find" || third == u"found") &&
            (previous == u"it" || previous == u"him" || previous == u"her" || previous == u"them" ||
             previous == u"that" || previous == u"this"))
            return true;
        return previous == u"is" || previous == u"are" || previous == u"it's" ||
               previous == u"its" || previous == u"we're" || previous == u"that's" ||
               previous == u"found";
    }
    if (last != u"to")
        return false;
    // "turn with me in your Bibles to": the verb a few words before the "to".
    static const QSet<QString> verbs = {"go",   "turn", "open", "flip", "head",
                                        "jump", "skip", "move", "come", "back"};
    for (qsizetype i = before.size() - 2; i >= 0 && i >= before.size() - 7; --i)
        if (verbs.contains(before[i]))
            return true;
    return false;
}

// Words of a sentence that say when, before its book. Scanned back from the
// book, the nearest says it: "Last year we sang Psalm 23", "When I was a
// boy my mother read me Psalm 23", "Years ago we read Psalm 23" are said of
// another time; "Last week we read Psalm 22, and today turn to Psalm 23" and
// "Let's go to Psalm 23" send people there now.
class WhenSaid {
public:
    explicit WhenSaid(const QStringList& before) : words_(before) {}

    bool anotherTime() const {
        for (qsizetype i = words_.size() - 1; i >= 0; --i) {
            if (saysNow(i) || asksNow(i))
                return false;
            if (anotherTimeAt(i))
                return true;
        }
        return false;
    }

    // Whether any of the words may say another time, wherever it stands.
    bool mentionsAnotherTime() const {
        for (qsizetype i = 0; i < words_.size(); ++i)
            if (anotherTimeAt(i))
                return true;
        return false;
    }

private:
    QString at(qsizetype i) const { return i >= 0 && i < words_.size() ? words_[i] : QString(); }

    bool saysNow(qsizetype i) const {
        static const QSet<QString> words = {"now", "today", "tonight", "let's", "lets", "please"};
        static const QSet<QString> thisWhat = {"morning", "evening", "afternoon", "week",
                                               "sunday",  "service", "hour"};
        const QString& word = words_[i];
        return words.contains(word) || (word == u"us" && at(i - 1) == u"let") ||
               (word == u"this" && thisWhat.contains(at(i + 1)));
    }

    // "Turn to Psalm 23", "Today, read Psalm 23": a verb that sends people
    // to a book, said as a request (first in the sentence, or after "let's",
    // "now"), not of what someone did ("we read", "I would turn to").
    bool asksNow(qsizetype i) const {
        static const QSet<QString> verbs = {"go",   "turn", "open", "flip", "head",
                                            "come", "read", "look", "find", "jump"};
        static const QSet<QString> fillers = {"and",      "so",       "then",   "now",
                                              "just",     "please",   "church", "friends",
                                              "everyone", "everybody"};
        if (!verbs.contains(words_[i]))
            return false;
        qsizetype before = i - 1;
        while (before >= 0 && fillers.contains(words_[before]))
            --before;
        return before < 0 || saysNow(before);
    }

    bool anotherTimeAt(qsizetype i) const {
        static const QSet<QString> words = {"yesterday", "ago",     "tomorrow", "earlier",
                                            "later",     "someday", "sang",     "sung"};
        // Of the speaker's own life: "when they were afraid" tells a story.
        static const QSet<QString> people = {"i", "we"};
        static const QSet<QString> young = {"boy",      "girl",  "child",  "kid",
                                            "teenager", "young", "student"};
        const QString& word = words_[i];
        if (words.contains(word))
            return true;
        if ((word == u"last" || word == u"next") && timesOfDayWeekOrYear().contains(at(i + 1)))
            return true;
        // "when I was a boy", "when we were kids".
        if (word == u"when" && people.contains(at(i + 1)) &&
            (at(i + 2) == u"was" || at(i + 2) == u"were"))
            return true;
        // "as a boy", "used to", "growing up", "back then", "back in the day".
        if (word == u"as" && at(i + 1) == u"a" && young.contains(at(i + 2)))
            return true;
        if ((word == u"used" && at(i + 1) == u"to") || (word == u"growing" && at(i + 1) == u"up"))
            return true;
        if (word == u"back" && (at(i + 1) == u"then" ||
                                (at(i + 1) == u"in" && at(i + 2) == u"the" && at(i + 3) == u"day")))
            return true;
        // "in 1998".
        int year = 0;
        return word == u"in" && parseInt(at(i + 1), year) && year >= 1900 && year <= 2099;
    }

    const QStringList& words_;
};

QRegularExpressionMatch lastBookName(const QString& cleaned);

// Whether a chapter said alone (no verse, not the word "chapter") is a
// guess: a name and a number are as often a person, an age or a count
// ("James, 12", "John 3 times a week"). It is the chapter where the words
// send the listeners to it ("turn to John 3") or the book's name can be
// nothing else ("Psalm 23", "first Corinthians 13"), unless the number
// counts something or the words put it at another time ("we sang psalm 23
// last week").
class ChapterAlone {
public:
    ChapterAlone(const QStringList& words, const SpokenBook& book, bool continuation)
        : words_(words), book_(book), continuation_(continuation) {}

    // `after`: the first token after the chapter's number.
    bool isAGuess(const QStringList& tokens, int after) const {
        if (continuation_ || countsSomething(tokens, after) || saidOfAnotherTime(tokens, after))
            return true;
        return !book_.onlyABook && !sentThere();
    }

    // "We sang psalm 23 last week", "Last year we sang Psalm 23", "Last week
    // we finished Romans chapter 7": no place to read now.
    bool saidOfAnotherTime(const QStringList& tokens, int after) const {
        if (continuation_)
            return false;
        if (saysAnotherTime(tokens, after))
            return true;
        // Most words say nothing of when: the words as said are looked over
        // before the book's sentence is read again.
        const QStringList said =
            dropSentenceMarks(words_.join(u' ').toLower()).split(u' ', Qt::SkipEmptyParts);
        return WhenSaid(said).mentionsAnotherTime() && WhenSaid(sentenceBefore()).anotherTime();
    }

private:
    // The words of the book's sentence before it, cleaned with the lead-ins
    // kept: what an earlier sentence said of its own time is not said of
    // this book.
    QStringList sentenceBefore() const {
        qsizetype end = words_.size();
        while (end > 0) {
            qsizetype start = end - 1;
            while (start > 0 && !endsAStatement(words_[start - 1]))
                --start;
            if (const auto before = wordsBeforeTheBook(words_.mid(start, end - start)))
                return *before;
            end = start;
        }
        return {};
    }

    // Read again with the lead-ins kept: the detector drops them.
    bool sentThere() const {
        const auto before = wordsBeforeTheBook(words_);
        return before && sendsThere(*before);
    }

    // The cleaned words, lead-ins kept, before the last book `words` name,
    // when that book is this one.
    std::optional<QStringList> wordsBeforeTheBook(const QStringList& words) const {
        const QString spoken = cleanWords(words, Numbers::folded, LeadIns::kept);
        const QRegularExpressionMatch book = lastBookName(spoken);
        const SpokenBook* named =
            book.hasMatch() ? spokenBookNames().find(book.capturedView(1)) : nullptr;
        if (!named || named->name != book_.name)
            return std::nullopt;
        return spoken.left(book.capturedStart()).split(u' ', Qt::SkipEmptyParts);
    }

    const QStringList& words_;
    const SpokenBook& book_;
    bool continuation_;
};

// "Acts 2 and 4", as "Acts chapter 2 and verse 4" is said short: a verse of
// that chapter. Two chapters one after the other ("Genesis 1 and 2") are
// chapters.
VerseReading verseAfterAnd(const QStringList& tokens, int at, const SpokenBook& book, int chapter) {
    int verse = 0;
    if (at + 1 >= tokens.size() || tokens[at] != u"and" || !parseInt(tokens[at + 1], verse) ||
        verse < 1 || verse == chapter + 1 || verse > references::verseCount(book.name, chapter))
        return {std::nullopt, at};
    return {verse, at + 2};
}

// "Romans 8 and 12 are my favourite chapters": the second number is a
// chapter too, said of within a few words.
bool chaptersFollow(const QStringList& tokens, int at) {
    for (int i = at; i < tokens.size() && i < at + 6; ++i)
        if (tokens[i] == u"chapters")
            return true;
    return false;
}

// For the five one-chapter books the first number is the verse.
std::optional<SpokenRefResult> parseSingleChapter(const SpokenBook& book, const Span& span,
                                                  bool continuation) {
    const QStringList& tokens = span.tokens;
    int at = 0;
    int ignored = 0;
    if (tokens[0] == u"chapter")
        at = 1 < tokens.size() && parseInt(tokens[1], ignored) ? 2 : 1;
    VerseReading reading;
    // "jude 1:24": the chapter of a one-chapter book is ignored.
    if (const auto written = at < tokens.size() ? chapterAndVerse(tokens[at]) : std::nullopt)
        reading = written->second >= 1 ? VerseReading{written->second, at + 1} : VerseReading{};
    else
        reading = readVerse(tokens, skipVerseLeadIn(tokens, at));
    if (!reading.verse)
        return std::nullopt;
    std::optional<int> end;
    const int consumed = readRangeEnd(tokens, reading.next, *reading.verse, end);
    return SpokenRefResult{book.name,    1,    reading.verse, end, matchedText(span, consumed),
                           continuation, false};
}

// "romans 12:1", "proverbs 3:5 - 6": the colon leaves no doubt where the
// chapter ends, so a chapter the book does not have is no reference (no split
// is guessed).
std::optional<SpokenRefResult> parseWrittenReference(const SpokenBook& book, const Span& span,
                                                     bool continuation, int at,
                                                     std::pair<int, int> written,
                                                     bool chapterSaid) {
    const auto [chapter, verseNumber] = written;
    if (chapter < 1 || (!chapterSaid && chapter > book.chapters))
        return std::nullopt;
    std::optional<int> verse;
    std::optional<int> end;
    ++at;
    if (verseNumber >= 1) {
        verse = verseNumber;
        at = readRangeEnd(span.tokens, at, verseNumber, end);
    }
    return SpokenRefResult{book.name,
                           chapter,
                           verse,
                           end,
                           matchedText(span, at),
                           continuation,
                           !verse && !chapterSaid};
}

std::optional<SpokenRefResult> parseReference(const SpokenBook& book, const Span& span,
                                              bool continuation, const ChapterAlone& alone) {
    const QStringList& tokens = span.tokens;
    const bool chapterSaid = tokens[0] == u"chapter";
    const int chapterAt = chapterSaid ? 1 : 0;
    if (chapterAt < tokens.size()) {
        if (const auto written = chapterAndVerse(tokens[chapterAt]))
            return parseWrittenReference(book, span, continuation, chapterAt, *written,
                                         chapterSaid);
    }
    int chapter = 0;
    int at = 0;
    if (chapterSaid) {
        const auto folded = references::foldCompoundNumber(tokens, 1);
        if (!folded)
            return std::nullopt;
        chapter = *folded;
        at = 1 + references::foldConsumed(tokens, 1);
    } else {
        if (!parseInt(tokens[0], chapter) || chapter < 1)
            return std::nullopt;
        at = 1;
    }

    std::optional<int> verse;
    std::optional<int> end;
    if (!chapterSaid && chapter > book.chapters) {
        const auto split = splitRunTogether(chapter, book);
        if (!split)
            return std::nullopt;
        // The verse is in the number itself: the words after it are the
        // sentence going on ("Jeremiah 2911 says"), a range excepted.
        at = readRangeEnd(tokens, at, split->second, end);
        return SpokenRefResult{
            book.name,    split->first,          split->second, end, matchedText(span, at),
            continuation, splitIsAGuess(chapter)};
    }

    // Words after the chapter name the verse, unless all that follows is the
    // word "verse" itself.
    const int chapterEnd = at;
    const bool onlyVerseWordFollows = at + 1 == tokens.size() && isVerseWord(tokens[at]);
    bool versesCount = false;
    bool chaptersListed = false;
    bool joinedByAnd = false;
    if (at < tokens.size() && !onlyVerseWordFollows) {
        VerseReading reading = readVerse(tokens, skipVerseLeadIn(tokens, at));
        if (!reading.verse && !chapterSaid) {
            reading = verseAfterAnd(tokens, at, book, chapter);
            // "Ruth, 2 and 4 year olds".
            versesCount = reading.verse && countsSomething(tokens, reading.next);
            if (reading.verse && chaptersFollow(tokens, reading.next)) {
                reading = {};
                chaptersListed = true;
            }
            joinedByAnd = reading.verse.has_value();
        }
        if (reading.verse) {
            verse = reading.verse;
            at = readRangeEnd(tokens, reading.next, *verse, end);
        }
    }
    // "Romans chapter eight" names the chapter, unless it is said of another
    // time; "John 3 times a week" may not.
    const bool guess = versesCount || chaptersListed ||
                       (!verse && (chapterSaid ? alone.saidOfAnotherTime(tokens, chapterEnd)
                                               : alone.isAGuess(tokens, chapterEnd)));
    return SpokenRefResult{book.name,    chapter, verse,      end, matchedText(span, at),
                           continuation, guess,   joinedByAnd};
}

// "psalm 23", "psalm 23:1", "psalm chapter 23" name the book; the singular
// alone is an ordinary word ("as the psalm says") and must not take the place
// of a book named before it.
// Books named by a word of everyday speech that "the" before makes that word
// again: "the numbers 7 and 12", "the judges 3 of them", "the kings 2".
bool everydayWordAfterThe(const QString& cleaned, const QRegularExpressionMatch& match) {
    static const QStringList words = {"numbers", "judges",  "kings",       "chronicles",
                                      "exodus",  "genesis", "lamentations"};
    if (!words.contains(match.capturedView(1)))
        return false;
    const QStringView before = QStringView(cleaned).left(match.capturedStart());
    return before == u"the " || before.endsWith(u" the ");
}

bool namesABook(const QString& cleaned, const QRegularExpressionMatch& match) {
    if (everydayWordAfterThe(cleaned, match))
        return false;
    if (match.capturedView(1) != u"psalm")
        return true;
    const qsizetype end = match.capturedEnd();
    if (end + 1 >= cleaned.size() || cleaned[end] != u' ')
        return false;
    const QStringView after = QStringView(cleaned).sliced(end + 1);
    const QStringView chapterWord = u"chapter";
    return isAsciiDigit(after[0]) ||
           (after.startsWith(chapterWord) &&
            (after.size() == chapterWord.size() || after[chapterWord.size()] == u' '));
}

QRegularExpressionMatch lastBookName(const QString& cleaned) {
    QRegularExpressionMatch last;
    for (auto it = spokenBookNames().pattern.globalMatch(cleaned); it.hasNext();) {
        QRegularExpressionMatch match = it.next();
        if (namesABook(cleaned, match))
            last = std::move(match);
    }
    return last;
}

// "that's verse 41 of Acts 2", "verses 4 through 7 of first Corinthians 13":
// the verse said before the book and its chapter.
void readVerseBeforeTheBook(const QString& cleaned, qsizetype bookStart, SpokenRefResult& result) {
    const QStringList before = cleaned.left(bookStart).split(u' ', Qt::SkipEmptyParts);
    const qsizetype n = before.size();
    if (n < 3 || before[n - 1] != u"of")
        return;
    int verse = 0;
    int last = 0;
    if (isVerseWord(before[n - 3]) && parseInt(before[n - 2], verse) && verse >= 1) {
        result.verse = verse;
    } else if (n >= 5 && isVerseWord(before[n - 5]) && parseInt(before[n - 4], verse) &&
               verse >= 1 && parseInt(before[n - 2], last) &&
               ((isRangeWord(before[n - 3]) && last > verse) ||
                (isNextVerseWord(before[n - 3]) && last == verse + 1))) {
        result.verse = verse;
        result.verseEnd = last;
    } else {
        return;
    }
    result.guess = false;
}

// The cleaned words and those after the book name (all of them when the book
// was carried over).
struct Heard {
    QString cleaned;
    qsizetype restStart = 0;
    QString rest;
    QStringList tokens;
};

std::optional<Heard> wordsAfter(QString cleaned, qsizetype bookEnd) {
    qsizetype restStart = bookEnd;
    while (restStart < cleaned.size() && isBlank(cleaned[restStart].unicode()))
        ++restStart;
    QString rest = cleaned.sliced(restStart);
    if (rest.isEmpty())
        return std::nullopt;
    QStringList tokens = rest.split(u' ');
    return Heard{std::move(cleaned), restStart, std::move(rest), std::move(tokens)};
}

// "john twenty five": folded, a chapter John does not have; read word by word,
// John 20:5.
bool numbersAChapterBeyondTheBook(const Heard& heard, const SpokenBook& book) {
    int chapter = 0;
    return !book.singleChapter && parseInt(heard.tokens[0], chapter) && chapter > book.chapters;
}

std::optional<Heard> readWordByWord(const QStringList& words, const SpokenBook& book,
                                    bool continuation) {
    QString cleaned = cleanWords(words, Numbers::wordByWord);
    qsizetype bookEnd = 0;
    if (!continuation) {
        const QRegularExpressionMatch last = lastBookName(cleaned);
        const SpokenBook* named =
            last.hasMatch() ? spokenBookNames().find(last.capturedView(1)) : nullptr;
        if (!named || named->name != book.name)
            return std::nullopt;
        bookEnd = last.capturedEnd();
    }
    return wordsAfter(std::move(cleaned), bookEnd);
}

} // namespace

namespace {

// The sentence that names the last book of the words; nullptr when none does.
const SpokenSentence* sentenceOfTheLastBook(const SpokenLine& line, const QStringList& words) {
    const QList<SpokenSentence>& sentences = line.sentences();
    // One sentence (most windows of a recogniser's text) holds the book, if
    // any: a result without one is a continuation, which is not judged.
    if (sentences.size() == 1)
        return &sentences.first();
    for (qsizetype s = sentences.size() - 1; s >= 0; --s) {
        const SpokenSentence& sentence = sentences[s];
        QStringList plain = sentence.words;
        nameDescribedBooks(plain);
        const QRegularExpressionMatch named = spokenBookNames().pattern.match(plain.join(u' '));
        if (!named.hasMatch())
            continue;
        // "as the psalm says" names no book.
        if (named.capturedView(1) != u"psalm" ||
            lastBookName(cleanWords(words.mid(sentence.first, sentence.size), Numbers::folded))
                .hasMatch())
            return &sentence;
    }
    return nullptr;
}

bool endsWithComma(const QString& word) {
    return word.endsWith(u',');
}

bool isSpokenNumber(const QString& word) {
    int value = 0;
    return (parseInt(word, value) && value > 0) || references::numberWords().contains(word);
}

// "3:16," or "8.28": a chapter and verse in figures, never an age or a count.
bool namesChapterAndVerse(const QString& word) {
    for (qsizetype i = 1; i + 1 < word.size(); ++i)
        if ((word[i] == u':' || word[i] == u'.') && word[i - 1].isDigit() && word[i + 1].isDigit())
            return true;
    return false;
}

// Words after a number said of a person: "Luke, 15 today", "Mark, 40 next
// month", "Jude, 4 months", "Jude 15 years old".
bool saysAnAge(const QStringList& said, qsizetype after) {
    const QString next = after < said.size() ? bareWord(said[after]) : QString();
    const QString then = after + 1 < said.size() ? bareWord(said[after + 1]) : QString();
    if (then == u"old" && (next == u"years" || next == u"year" || next == u"months"))
        return true;
    return next == u"today" || next == u"tomorrow" || next == u"next" || next == u"years" ||
           next == u"months" || next == u"year" || next == u"month";
}

// A name said with an age, a count or a score after it, never a passage:
// "Jude, 13, and Titus, 11, are in the play", "James, 12, asked me", "Luke,
// 15 today", "John 3 times a week", "an exodus, 40 families", "jude thirteen
// and titus eleven are in the play". `said`: the sentence as said.
bool namedWithAnAgeOrCount(const QStringList& said, const SpokenBook& book) {
    if (book.onlyABook)
        return false;
    const QString name = book.name.section(u' ', -1).toLower();
    for (qsizetype i = 0; i + 1 < said.size(); ++i) {
        if (!said[i].startsWith(name, Qt::CaseInsensitive) || bareWord(said[i]) != name)
            continue;
        const QString number = bareWord(said[i + 1]);
        if (!isSpokenNumber(number) || namesChapterAndVerse(said[i + 1]))
            continue;
        // Set off by commas, as an age is written.
        if (endsWithComma(said[i]) && (endsWithComma(said[i + 1]) || saysAnAge(said, i + 2)))
            return true;
        if (saysAnAge(said, i + 2) ||
            (i + 2 < said.size() && countsSomething({bareWord(said[i + 2])}, 0)))
            return true;
        // Two names each with a number, and a verb of people after them.
        if (i >= 3 && bareWord(said[i - 1]) == u"and" && isSpokenNumber(bareWord(said[i - 2])) &&
            spokenBookNames().find(bareWord(said[i - 3])) && i + 2 < said.size()) {
            const QString verb = bareWord(said[i + 2]);
            if (verb == u"are" || verb == u"were" || verb == u"have" || verb == u"both")
                return true;
        }
        if (i + 4 < said.size() && bareWord(said[i + 2]) == u"and" &&
            spokenBookNames().find(bareWord(said[i + 3])) &&
            isSpokenNumber(bareWord(said[i + 4]))) {
            const QString verb = i + 5 < said.size() ? bareWord(said[i + 5]) : QString();
            if (verb == u"are" || verb == u"were" || verb == u"have" || verb == u"both")
                return true;
        }
    }
    return false;
}

} // namespace

std::optional<SpokenRefResult> SpokenReferenceDetector::detect(const QStringList& allWords,
                                                               const QList<qsizetype>& lineStarts) {
    lastCues_ = {};
    lastMentioned_ = false;
    if (allWords.size() < 2)
        return std::nullopt;
    // The sentence that names the book is read on its own: what the words
    // before it said is not said of it.
    const SpokenLine line = SpokenLine::read(allWords, lineStarts);
    const SpokenSentence* sentence = sentenceOfTheLastBook(line, allWords);
    QStringList words = sentence ? allWords.mid(sentence->first) : allWords;
    // "How many of you have read Revelation? 21 of them": what answers a
    // question, or follows an exclamation, is not the book's chapter.
    if (sentence && sentence->size > 0 && sentence->size < words.size()) {
        QStringView last = words[sentence->size - 1];
        while (!last.isEmpty() && !last.back().isLetterOrNumber() && last.back() != u'?' &&
               last.back() != u'!')
            last.chop(1);
        if (last.endsWith(u'?') || last.endsWith(u'!'))
            words.resize(sentence->size);
    }
    const std::optional<SpokenBook> bookBefore = lastBook_;
    const qint64 heardBefore = lastBookAt_;
    std::optional<SpokenRefResult> result = detectIn(words);
    if (!result || result->isContinuation || !sentence)
        return result;
    // The words heard show from their start.
    if (const QString before = cleanWords(allWords.mid(0, sentence->first), Numbers::folded);
        !before.isEmpty())
        result->matchedText = before + u' ' + result->matchedText;
    const QStringList said = allWords.mid(sentence->first, sentence->size);
    if (const SpokenBook* book = spokenBookNames().find(result->book.toLower());
        book && namedWithAnAgeOrCount(said, *book)) {
        // A person is no book being read: later words do not go on in it.
        // (Words still coming may have named it already, "Jude, 13, and
        // Titus,": then no book is remembered.)
        if (bookBefore && bookBefore->name != book->name) {
            lastBook_ = bookBefore;
            lastBookAt_ = heardBefore;
        } else {
            reset();
        }
        return std::nullopt;
    }
    // "Turn with me to 1 Samuel 17, and we'll look at verse 32": the verse
    // named a few words on in its statement is the reference's, never the
    // chapter's first verse.
    if (!result->verse) {
        if (const QStringList named = wordsAfterAChapter(said, result->book).namedWithItsVerse;
            !named.isEmpty()) {
            SpokenReferenceDetector reader;
            const std::optional<SpokenRefResult> whole = reader.detect(named);
            if (whole && whole->verse && whole->book == result->book &&
                whole->chapter == result->chapter) {
                result->chapterAloneGuess = result->guess;
                result->verse = whole->verse;
                result->verseEnd = whole->verseEnd;
                result->guess = result->guess && whole->guess;
                result->joinedByAnd = false;
            }
        }
    }
    if (sentence->mentions)
        result->guess = true;
    lastCues_ = sentence->cues;
    lastMentioned_ = sentence->mentions;
    return result;
}

std::optional<SpokenRefResult> SpokenReferenceDetector::detectIn(const QStringList& words) {
    if (words.size() < 2)
        return std::nullopt;
    QString cleaned = cleanWords(words, Numbers::folded);
    if (cleaned.isEmpty())
        return std::nullopt;

    const QRegularExpressionMatch last = lastBookName(cleaned);
    SpokenBook book;
    qsizetype bookEnd = 0;
    const bool continuation = !last.hasMatch();
    if (!continuation) {
        const SpokenBook* heard = spokenBookNames().find(last.capturedView(1));
        if (!heard)
            return std::nullopt;
        book = *heard;
        bookEnd = last.capturedEnd();
        lastBook_ = book;
        lastBookAt_ = qv::nowMs();
    } else {
        const qint64 elapsed = qv::nowMs() - lastBookAt_;
        // A clock set back counts as expired rather than as a memory that
        // lasts until the clock catches up.
        if (!lastBook_ || elapsed < 0 || elapsed >= kBookMemoryMs)
            return std::nullopt;
        book = *lastBook_;
    }

    std::optional<Heard> heard = wordsAfter(std::move(cleaned), bookEnd);
    if (!heard)
        return std::nullopt;
    // "acts twenty nine" read as Acts 20:9 is one number cut in two, as much
    // a guess as the digits "29" are.
    bool cutInTwo = false;
    if (numbersAChapterBeyondTheBook(*heard, book)) {
        std::optional<Heard> wordByWord = readWordByWord(words, book, continuation);
        if (wordByWord && wordByWord->tokens[0] != heard->tokens[0]) {
            heard = std::move(wordByWord);
            cutInTwo = true;
        }
    }
    if (continuation && !looksLikeReference(heard->rest, heard->tokens))
        return std::nullopt;
    // "Matthew tells it too, in his ninth chapter and the twentieth verse":
    // the book stands with the chapter named a few words after it, in its
    // own sentence, never with one another book would take.
    bool far = false;
    if (!continuation && !heard->tokens.isEmpty() && !startsAReference(heard->tokens)) {
        for (qsizetype i = 1; i <= kWordsBetweenBookAndChapter && i + 1 < heard->tokens.size();
             ++i) {
            int number = 0;
            if (parseInt(heard->tokens[i - 1], number))
                break;
            if (heard->tokens[i] != u"chapter" || !parseInt(heard->tokens[i + 1], number))
                continue;
            qsizetype at = heard->restStart;
            for (qsizetype k = 0; k < i; ++k)
                at += heard->tokens[k].size() + 1;
            heard = wordsAfter(heard->cleaned, at);
            far = heard.has_value();
            break;
        }
        if (!heard)
            return std::nullopt;
    }

    const Span span{heard->cleaned, heard->restStart, heard->tokens};
    if (book.singleChapter)
        return parseSingleChapter(book, span, continuation);
    std::optional<SpokenRefResult> result =
        parseReference(book, span, continuation, ChapterAlone(words, book, continuation));
    if (result && cutInTwo)
        result->guess = true;
    // A chapter alone so far from its book is as often a chapter of
    // something else ("reading through Romans, and they're up to chapter 8").
    if (result && far) {
        result->farFromBook = true;
        if (!result->verse)
            result->guess = true;
    }
    if (result && !result->verse && !continuation)
        readVerseBeforeTheBook(heard->cleaned, last.capturedStart(), *result);
    return result;
}

bool joinsARange(QStringView word) {
    return word == u"through" || word == u"thru" || word == u"to" || word == u"till" ||
           word == u"until" || (word.size() == 1 && isDash(word[0]));
}

bool joinsTheNextVerse(QStringView word) {
    return word == u"and";
}

QStringList SpokenReferenceDetector::window(const QStringList& words, qsizetype count) {
    if (words.size() <= count)
        return words;
    qsizetype start = words.size() - count;
    // A cut between "first" and "John" would leave the Gospel.
    const auto form = [&](qsizetype from, qsizetype to) {
        QStringList part = words.mid(from, to - from);
        for (QString& word : part) {
            word = dropSentenceMarks(word.toLower()).trimmed();
            // Taken in whether "I" is the ordinal or the pronoun: one word more.
            if (word == u"i" || word == u"ii" || word == u"iii")
                word = QString::number(word.size());
        }
        return replaceOrdinals(part.join(u' '));
    };
    for (qsizetype before = 1; before <= 2 && start - before >= 0; ++before) {
        for (qsizetype after = 1; after <= 2 && start + after <= words.size(); ++after) {
            if (spokenBookNames().find(form(start - before, start + after))) {
                start -= before;
                return words.mid(start);
            }
        }
    }
    return words.mid(start);
}

bool SpokenReferenceDetector::namesBook(const QStringList& words, const QString& book) {
    const QString cleaned = cleanWords(words, Numbers::folded, LeadIns::kept);
    for (auto it = spokenBookNames().pattern.globalMatch(cleaned); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const SpokenBook* named = spokenBookNames().find(match.capturedView(1));
        if (named && named->name == book && namesABook(cleaned, match))
            return true;
    }
    return false;
}

void SpokenReferenceDetector::reset() {
    lastBook_.reset();
    lastBookAt_ = 0;
}

} // namespace qv::speech_reading
