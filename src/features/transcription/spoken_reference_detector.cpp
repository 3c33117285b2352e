#include "features/transcription/spoken_reference_detector.h"

#include "base/time/time_source.h"
#include "features/references/bible_book_maps.h"
#include "features/references/reference_text.h"
#include "features/transcription/spoken_book_names.h"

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

// A recogniser writes "3:16" for what was said as a reference: dropping the
// marks keeps its digits together ("316") for the run-together split.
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

// The words as the patterns expect them: lower case, no sentence marks, ordinals
// and number words as digits, lead-ins such as "turn to" gone, single spaces.
QString cleanWords(const QStringList& words) {
    QString text = words.join(u' ').toLower();
    text.removeIf(isPunct);
    text = references::replaceNumberWords(replaceOrdinals(text));
    text.remove(preamblePattern());
    return collapseBlanks(text);
}

bool isVerseWord(QStringView token) {
    return token == u"verse" || token == u"verses";
}

bool isRangeWord(QStringView token) {
    return token == u"through" || token == u"to" || token == u"-" || token == u"\u2013";
}

bool looksLikeReference(const QString& rest, const QStringList& tokens) {
    if (referenceWordPattern().match(rest).hasMatch())
        return true;
    int numbers = 0;
    for (const QString& token : tokens) {
        int value = 0;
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

// The connector is used even when no end greater than the verse follows it.
int readRangeEnd(const QStringList& tokens, int at, int verse, std::optional<int>& end) {
    if (at >= tokens.size() || !isRangeWord(tokens[at]))
        return at;
    ++at;
    const auto last = references::foldCompoundNumber(tokens, at);
    if (!last || *last <= verse)
        return at;
    end = last;
    return at + references::foldConsumed(tokens, at);
}

// "316" said for John 3:16: the shortest chapter part that names a chapter of
// the book, followed by a verse of at least 1.
std::optional<std::pair<int, int>> splitRunTogether(int number, int chapterCount) {
    const QString digits = QString::number(number);
    for (qsizetype cut = 1; cut < digits.size(); ++cut) {
        int chapter = 0;
        int verse = 0;
        if (!parseInt(QStringView(digits).left(cut), chapter) ||
            !parseInt(QStringView(digits).sliced(cut), verse))
            continue;
        if (chapter >= 1 && chapter <= chapterCount && verse >= 1)
            return std::pair{chapter, verse};
    }
    return std::nullopt;
}

// For the five one-chapter books the first number is the verse.
std::optional<SpokenRefResult> parseSingleChapter(const SpokenBook& book, const Span& span,
                                                  bool continuation) {
    const QStringList& tokens = span.tokens;
    int at = 0;
    int ignored = 0;
    if (tokens[0] == u"chapter")
        at = 1 < tokens.size() && parseInt(tokens[1], ignored) ? 2 : 1;
    const VerseReading reading = readVerse(tokens, at);
    if (!reading.verse)
        return std::nullopt;
    std::optional<int> end;
    const int consumed = readRangeEnd(tokens, reading.next, *reading.verse, end);
    return SpokenRefResult{book.name,   1, reading.verse, end, matchedText(span, consumed),
                           continuation};
}

std::optional<SpokenRefResult> parseReference(const SpokenBook& book, const Span& span,
                                              bool continuation) {
    const QStringList& tokens = span.tokens;
    const bool chapterSaid = tokens[0] == u"chapter";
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
    if (!chapterSaid && chapter > book.chapters) {
        const auto split = splitRunTogether(chapter, book.chapters);
        if (!split)
            return std::nullopt;
        chapter = split->first;
        verse = split->second;
    }

    // Words after the chapter name the verse in place of a split one, unless
    // all that follows is the word "verse" itself.
    const bool onlyVerseWordFollows = at + 1 == tokens.size() && isVerseWord(tokens[at]);
    std::optional<int> end;
    if (at < tokens.size() && !onlyVerseWordFollows) {
        const VerseReading reading = readVerse(tokens, at);
        verse = reading.verse;
        at = reading.next;
        if (verse)
            at = readRangeEnd(tokens, at, *verse, end);
    }
    return SpokenRefResult{book.name, chapter, verse, end, matchedText(span, at), continuation};
}

} // namespace

std::optional<SpokenRefResult> SpokenReferenceDetector::detect(const QStringList& words) {
    if (words.size() < 2)
        return std::nullopt;
    const QString cleaned = cleanWords(words);
    if (cleaned.isEmpty())
        return std::nullopt;

    const SpokenBookNames& names = spokenBookNames();
    QRegularExpressionMatch last;
    for (auto it = names.pattern.globalMatch(cleaned); it.hasNext();)
        last = it.next();

    SpokenBook book;
    qsizetype bookEnd = 0;
    const bool continuation = !last.hasMatch();
    if (!continuation) {
        const SpokenBook* heard = names.find(last.capturedView(1));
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

    qsizetype restStart = bookEnd;
    while (restStart < cleaned.size() && isBlank(cleaned[restStart].unicode()))
        ++restStart;
    const QString rest = cleaned.sliced(restStart);
    if (rest.isEmpty())
        return std::nullopt;
    const QStringList tokens = rest.split(u' ');
    if (continuation && !looksLikeReference(rest, tokens))
        return std::nullopt;

    const Span span{cleaned, restStart, tokens};
    if (book.singleChapter)
        return parseSingleChapter(book, span, continuation);
    return parseReference(book, span, continuation);
}

void SpokenReferenceDetector::reset() {
    lastBook_.reset();
    lastBookAt_ = 0;
}

} // namespace qv::transcription
