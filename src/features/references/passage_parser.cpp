/*
 * Turns typed references into a book, chapter and verses, in two ways. parsePassage rewrites
 * number words and spoken ranges and then wants the whole text to match one pattern.
 * parsePartialReference splits the text into tokens and accepts a book alone, filling the rest
 * with defaults. Both resolve the name through the book tables; only the partial path holds the
 * chapter against the book's count.
 */
#include "features/references/passage_parser.h"

#include "features/references/bible_book_maps.h"
#include "features/references/reference_text.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace qv::references {

namespace {

using detail::isBlank;
using detail::parseInt;

// Returns a view into the caller's string, which must outlive it. Text of blanks alone gives an
// empty view.
QStringView trimBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin].unicode()))
        ++begin;
    while (end > begin && isBlank(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

bool hasAsciiDigit(QStringView text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; });
}

// Unlike parseInt it refuses signs, and also an empty token.
bool isAllDigits(QStringView token) {
    return !token.isEmpty() && std::all_of(token.begin(), token.end(), [](QChar c) {
        return c.unicode() >= u'0' && c.unicode() <= u'9';
    });
}

bool startsWithLetter(QStringView token) {
    return !token.isEmpty() && token[0].unicode() >= u'a' && token[0].unicode() <= u'z';
}

// The text is lower case with single spaces by the time these run, so the
// ASCII classes of the engine match what the pattern means.
const QRegularExpression& spokenRangePattern() {
    static const QRegularExpression re(QStringLiteral(R"((\d)\s+to\s+(\d))"));
    return re;
}

// The book is either words or a digit followed by words, and the verse part is optional. "john
// 3:16-18" gives john, 3, 16 and 18; "john 3-4" fails, since a range needs a verse before it.
const QRegularExpression& passagePattern() {
    static const QRegularExpression re(QString::fromUtf8(
        R"(^(?<book>[a-z][a-z\s]*?(?:\s+of\s+[a-z\s]+?)?|\d\s*[a-z][a-z\s]*?)\s+(?<ch>\d+))"
        R"((?:\s*[:.,\s]\s*(?<v1>\d+)(?:\s*[-–—]\s*(?<v2>\d+))?)?\s*$)"));
    return re;
}

} // namespace

std::optional<PassageRef> parsePassage(const QString& text) {
    const QStringView trimmed = trimBlanks(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    // Lower-casing comes first because the number words are matched case-sensitively.
    QString t = replaceNumberWords(trimBlanks(trimmed.toString().toLower()).toString());
    // Without a digit there is no chapter, so the pattern cannot match.
    if (!hasAsciiDigit(t))
        return std::nullopt;
    // Needs digits on both sides, hence after the word replacement: "john 3 16 to 18" becomes
    // "john 3 16-18".
    if (t.contains(u" to "))
        t.replace(spokenRangePattern(), QStringLiteral("\\1-\\2"));

    const QRegularExpressionMatch m = passagePattern().match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const auto book = resolveBook(m.captured(u"book").trimmed());
    if (!book)
        return std::nullopt;

    // Every number must fit an int: a longer one names no verse, never a wrapped one.
    int chapter = 0;
    if (!parseInt(m.capturedView(u"ch"), chapter) || chapter < 1)
        return std::nullopt;
    // Without a verse the result is verse 1 alone.
    int verseStart = 1;
    if (m.hasCaptured(u"v1") && (!parseInt(m.capturedView(u"v1"), verseStart) || verseStart < 1))
        return std::nullopt;
    int verseEnd = verseStart;
    if (m.hasCaptured(u"v2") && !parseInt(m.capturedView(u"v2"), verseEnd))
        return std::nullopt;
    // A reversed range shrinks to its first verse: 18-16 becomes 18-18.
    verseEnd = std::max(verseEnd, verseStart);
    // Cuts 16-40 to 16-22. The sum is taken in 64 bits because verseStart may lie close to
    // INT_MAX.
    if (qint64(verseEnd) > qint64(verseStart) + 6)
        verseEnd = verseStart + 6;
    return PassageRef{*book, chapter, verseStart, verseEnd};
}

std::optional<PartialRef> parsePartialReference(const QString& text, bool strictBook) {
    // Lower case, ':' '.' ',' as blanks, split on blank runs.
    const QString lower = text.toLower();
    // The tokens are views into lower, which must stay unchanged while they are used.
    QList<QStringView> tokens;
    qsizetype start = -1;
    // The extra pass at i == size closes a token that runs to the end of the text.
    for (qsizetype i = 0; i <= lower.size(); ++i) {
        const bool boundary = i == lower.size() || isBlank(lower[i].unicode()) ||
                              lower[i] == u':' || lower[i] == u'.' || lower[i] == u',';
        if (boundary) {
            if (start >= 0)
                tokens.append(QStringView(lower).sliced(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    if (tokens.isEmpty())
        return std::nullopt;

    qsizetype next = 0;
    QString typedBook;
    // A single 1, 2 or 3 belongs to the name only if a word follows, as in "1 co".
    if (tokens.size() >= 2 && tokens[0].size() == 1 && tokens[0][0] >= u'1' &&
        tokens[0][0] <= u'3' && startsWithLetter(tokens[1])) {
        typedBook = tokens[0].toString();
        next = 1;
    }
    const qsizetype firstLetterToken = next;
    while (next < tokens.size() && startsWithLetter(tokens[next])) {
        if (!typedBook.isEmpty())
            typedBook.append(u' ');
        typedBook.append(tokens[next]);
        ++next;
    }
    if (next == firstLetterToken)
        return std::nullopt;

    const auto book = strictBook ? resolveBook(typedBook) : resolveBookPrefix(typedBook);
    if (!book)
        return std::nullopt;

    const auto numbers = tokens.sliced(next);
    // An empty list passes too, so a book without numbers is accepted.
    if (!std::all_of(numbers.begin(), numbers.end(), isAllDigits))
        return std::nullopt;

    PartialRef ref;
    ref.book = *book;
    ref.hasNumbers = !numbers.isEmpty();
    // Digits that do not fit an int name no chapter or verse.
    if (!numbers.isEmpty() && !parseInt(numbers[0], ref.chapter))
        return std::nullopt;
    if (numbers.size() >= 2 && !parseInt(numbers[1], ref.verse))
        return std::nullopt;
    // At least 1, because clamp needs an upper bound no lower than its lower one.
    const int chapters = std::max(1, bookChapterCounts().value(*book, 1));
    // "jude 4" keeps 4 here, while chapter becomes 1.
    if (ref.chapter > chapters)
        ref.missingChapter = ref.chapter;
    ref.chapter = std::clamp(ref.chapter, 1, chapters);
    ref.verse = std::max(ref.verse, 1);

    // Only typing that begins the name can be completed: "gen" offers "esis", but the alias "gn"
    // offers nothing.
    if (numbers.isEmpty() && typedBook.size() >= 2 && typedBook.size() < book->size() &&
        book->toLower().startsWith(typedBook)) {
        ref.completion = book->mid(typedBook.size());
    }
    return ref;
}

} // namespace qv::references
