#include "features/transcription/spoken_reference_detector.h"

#include "base/time/time_source.h"
#include "features/references/bible_book_maps.h"
#include "features/references/reference_text.h"
#include "features/references/verse_counts.h"
#include "features/transcription/spoken_book_names.h"
#include "features/transcription/spoken_numbers.h"

#include <QRegularExpression>

namespace qv::transcription {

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

// Sentence marks go. A recogniser writes a reference as "12:1" (some as
// "12.1") and a range as "3:5-6": a colon or point between digits stays, it
// tells where the chapter ends, and a dash between digits becomes a word of its
// own ("3:5 - 6").
QString dropSentenceMarks(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool betweenDigits =
            i > 0 && i + 1 < text.size() && isAsciiDigit(text[i - 1]) && isAsciiDigit(text[i + 1]);
        if (betweenDigits && (c == u':' || c == u'.')) {
            out.append(c);
        } else if (betweenDigits && (c == u'-' || c == u'\u2013')) {
            out.append(u' ');
            out.append(c);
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

// How numbers said in several words are read.
enum class Numbers {
    // "forty six" is 46 wherever it stands.
    folded,
    // Each number word on its own ("40 6"); compounds are folded only after
    // "chapter" and "verse".
    wordByWord,
};

// The words as the patterns expect them: lower case, no sentence marks, ordinals
// and number words as digits, lead-ins such as "turn to" gone, single spaces.
QString cleanWords(const QStringList& words, Numbers numbers) {
    QStringList tokens = spokenNumberTokens(dropSentenceMarks(words.join(u' ').toLower()));
    if (numbers == Numbers::folded)
        tokens = foldSpokenNumbers(tokens);
    QString text = references::replaceNumberWords(replaceOrdinals(tokens.join(u' ')));
    text.remove(preamblePattern());
    return collapseBlanks(text);
}

bool isVerseWord(QStringView token) {
    return token == u"verse" || token == u"verses";
}

bool isRangeWord(QStringView token) {
    return token == u"through" || token == u"to" || token == u"-" || token == u"\u2013";
}

// "verses eight and nine": "and" joins only the next verse to the range;
// "John 3:16 and 18" names two verses, not the three between.
bool isNextVerseWord(QStringView token) {
    return token == u"and";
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

// The connector is used even when no end greater than the verse follows it;
// an "and" only when the next verse follows it.
int readRangeEnd(const QStringList& tokens, int at, int verse, std::optional<int>& end) {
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
        reading = readVerse(tokens, at);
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
                                              bool continuation) {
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
    const bool onlyVerseWordFollows = at + 1 == tokens.size() && isVerseWord(tokens[at]);
    if (at < tokens.size() && !onlyVerseWordFollows) {
        const VerseReading reading = readVerse(tokens, at);
        verse = reading.verse;
        at = reading.next;
        if (verse)
            at = readRangeEnd(tokens, at, *verse, end);
    }
    // "Romans chapter eight" names the chapter; "John 3 times a week" may not.
    const bool guess = !verse && !chapterSaid;
    return SpokenRefResult{book.name,    chapter, verse, end, matchedText(span, at),
                           continuation, guess};
}

// "psalm 23", "psalm 23:1", "psalm chapter 23" name the book; the singular
// alone is an ordinary word ("as the psalm says") and must not take the place
// of a book named before it.
bool namesABook(const QString& cleaned, const QRegularExpressionMatch& match) {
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

std::optional<SpokenRefResult> SpokenReferenceDetector::detect(const QStringList& words) {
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

    const Span span{heard->cleaned, heard->restStart, heard->tokens};
    if (book.singleChapter)
        return parseSingleChapter(book, span, continuation);
    std::optional<SpokenRefResult> result = parseReference(book, span, continuation);
    if (result && cutInTwo)
        result->guess = true;
    return result;
}

void SpokenReferenceDetector::reset() {
    lastBook_.reset();
    lastBookAt_ = 0;
}

} // namespace qv::transcription
