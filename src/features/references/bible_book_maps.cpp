/*
 * Holds the fixed tables of book names, aliases, chapter counts and number words, and answers
 * lookups on them. The constant arrays are the single source; each public table is a Qt container
 * filled from them on first use and then kept, so callers can hold on to the returned references.
 * Typed text is normalized, then tried as a full name, as an alias and last as a prefix in
 * canonical order. Spoken numbers take two steps: replaceNumberWords turns words into digit
 * tokens, and the fold functions add up neighbouring tokens such as "20 3".
 */
#include "features/references/bible_book_maps.h"

#include "features/references/reference_text.h"

#include <array>
#include <climits>

namespace qv::references {

namespace {

// The name is both the key of the chapter and compact tables and the value the resolvers return,
// so a changed spelling must be changed in the alias rows too.
struct BookRow {
    const char* name;
    int chapters;
    const char* compact;
};

// Canonical order matters: prefix resolution takes the first match.
constexpr std::array<BookRow, 66> kBooks = {{
    {"Genesis", 50, "Gen"},
    {"Exodus", 40, "Exod"},
    {"Leviticus", 27, "Lev"},
    {"Numbers", 36, "Num"},
    {"Deuteronomy", 34, "Deut"},
    {"Joshua", 24, "Josh"},
    {"Judges", 21, "Judg"},
    {"Ruth", 4, "Ruth"},
    {"1 Samuel", 31, "1 Sam"},
    {"2 Samuel", 24, "2 Sam"},
    {"1 Kings", 22, "1 Kgs"},
    {"2 Kings", 25, "2 Kgs"},
    {"1 Chronicles", 29, "1 Chr"},
    {"2 Chronicles", 36, "2 Chr"},
    {"Ezra", 10, "Ezra"},
    {"Nehemiah", 13, "Neh"},
    {"Esther", 10, "Esth"},
    {"Job", 42, "Job"},
    {"Psalms", 150, "Ps"},
    {"Proverbs", 31, "Prov"},
    {"Ecclesiastes", 12, "Eccl"},
    {"Song of Solomon", 8, "Song"},
    {"Isaiah", 66, "Isa"},
    {"Jeremiah", 52, "Jer"},
    {"Lamentations", 5, "Lam"},
    {"Ezekiel", 48, "Ezek"},
    {"Daniel", 12, "Dan"},
    {"Hosea", 14, "Hos"},
    {"Joel", 3, "Joel"},
    {"Amos", 9, "Amos"},
    {"Obadiah", 1, "Obad"},
    {"Jonah", 4, "Jon"},
    {"Micah", 7, "Mic"},
    {"Nahum", 3, "Nah"},
    {"Habakkuk", 3, "Hab"},
    {"Zephaniah", 3, "Zeph"},
    {"Haggai", 2, "Hag"},
    {"Zechariah", 14, "Zech"},
    {"Malachi", 4, "Mal"},
    {"Matthew", 28, "Matt"},
    {"Mark", 16, "Mark"},
    {"Luke", 24, "Luke"},
    {"John", 21, "John"},
    {"Acts", 28, "Acts"},
    {"Romans", 16, "Rom"},
    {"1 Corinthians", 16, "1 Cor"},
    {"2 Corinthians", 13, "2 Cor"},
    {"Galatians", 6, "Gal"},
    {"Ephesians", 6, "Eph"},
    {"Philippians", 4, "Phil"},
    {"Colossians", 4, "Col"},
    {"1 Thessalonians", 5, "1 Thes"},
    {"2 Thessalonians", 3, "2 Thes"},
    {"1 Timothy", 6, "1 Tim"},
    {"2 Timothy", 4, "2 Tim"},
    {"Titus", 3, "Titus"},
    {"Philemon", 1, "Phlm"},
    {"Hebrews", 13, "Heb"},
    {"James", 5, "Jas"},
    {"1 Peter", 5, "1 Pet"},
    {"2 Peter", 3, "2 Pet"},
    {"1 John", 5, "1 Jn"},
    {"2 John", 1, "2 Jn"},
    {"3 John", 1, "3 Jn"},
    {"Jude", 1, "Jude"},
    {"Revelation", 22, "Rev"},
}};

// Maps one typed short form to a book. Keys are compared with text that normalizeBookText has
// already folded, so a key with a capital or a double space would never match.
struct AliasRow {
    const char* key;
    // Returned to callers as it stands, without a check against kBooks: a misspelt name here would
    // resolve but then miss in bookChapterCounts.
    const char* book;
};

// Aliases also settle prefixes that fit several books: "phil" begins Philippians and Philemon, and
// "jud" begins Judges and Jude, yet each gives one book here. The size is written out: one row too
// many does not compile, and one too few leaves an entry of null pointers, so change it together
// with the rows.
constexpr std::array<AliasRow, 179> kAliases = {{
    {"gen", "Genesis"},
    {"gn", "Genesis"},
    {"exo", "Exodus"},
    {"ex", "Exodus"},
    {"exod", "Exodus"},
    {"lev", "Leviticus"},
    {"lv", "Leviticus"},
    {"num", "Numbers"},
    {"nu", "Numbers"},
    {"deut", "Deuteronomy"},
    {"dt", "Deuteronomy"},
    {"deu", "Deuteronomy"},
    {"josh", "Joshua"},
    {"jos", "Joshua"},
    {"jsh", "Joshua"},
    {"judg", "Judges"},
    {"jdg", "Judges"},
    {"jdgs", "Judges"},
    {"rth", "Ruth"},
    {"ru", "Ruth"},
    {"1 sam", "1 Samuel"},
    {"1sam", "1 Samuel"},
    {"1 sa", "1 Samuel"},
    {"1sa", "1 Samuel"},
    {"2 sam", "2 Samuel"},
    {"2sam", "2 Samuel"},
    {"2 sa", "2 Samuel"},
    {"2sa", "2 Samuel"},
    {"1 kgs", "1 Kings"},
    {"1kgs", "1 Kings"},
    {"1 ki", "1 Kings"},
    {"1ki", "1 Kings"},
    {"2 kgs", "2 Kings"},
    {"2kgs", "2 Kings"},
    {"2 ki", "2 Kings"},
    {"2ki", "2 Kings"},
    {"1 chr", "1 Chronicles"},
    {"1 ch", "1 Chronicles"},
    {"1chr", "1 Chronicles"},
    {"2 chr", "2 Chronicles"},
    {"2 ch", "2 Chronicles"},
    {"2chr", "2 Chronicles"},
    {"ezr", "Ezra"},
    {"neh", "Nehemiah"},
    {"ne", "Nehemiah"},
    {"est", "Esther"},
    {"esth", "Esther"},
    {"jb", "Job"},
    {"ps", "Psalms"},
    {"psa", "Psalms"},
    {"psalm", "Psalms"},
    {"pss", "Psalms"},
    {"pr", "Proverbs"},
    {"prv", "Proverbs"},
    {"prov", "Proverbs"},
    {"ec", "Ecclesiastes"},
    {"ecc", "Ecclesiastes"},
    {"eccl", "Ecclesiastes"},
    {"eccles", "Ecclesiastes"},
    {"ecclesestes", "Ecclesiastes"},
    {"sos", "Song of Solomon"},
    {"ssol", "Song of Solomon"},
    {"sng", "Song of Solomon"},
    {"song", "Song of Solomon"},
    {"song of songs", "Song of Solomon"},
    {"isa", "Isaiah"},
    {"is", "Isaiah"},
    {"jer", "Jeremiah"},
    {"je", "Jeremiah"},
    {"lam", "Lamentations"},
    {"la", "Lamentations"},
    {"eze", "Ezekiel"},
    {"ezk", "Ezekiel"},
    {"ezek", "Ezekiel"},
    {"dan", "Daniel"},
    {"dn", "Daniel"},
    {"hos", "Hosea"},
    {"jl", "Joel"},
    {"joe", "Joel"},
    {"am", "Amos"},
    {"amo", "Amos"},
    {"oba", "Obadiah"},
    {"ob", "Obadiah"},
    {"jon", "Jonah"},
    {"jnh", "Jonah"},
    {"mic", "Micah"},
    {"mi", "Micah"},
    {"nah", "Nahum"},
    {"na", "Nahum"},
    {"hab", "Habakkuk"},
    {"hb", "Habakkuk"},
    {"zep", "Zephaniah"},
    {"zeph", "Zephaniah"},
    {"hag", "Haggai"},
    {"hg", "Haggai"},
    {"zec", "Zechariah"},
    {"zech", "Zechariah"},
    {"mal", "Malachi"},
    {"ml", "Malachi"},
    {"mat", "Matthew"},
    {"mt", "Matthew"},
    {"matt", "Matthew"},
    {"mar", "Mark"},
    {"mk", "Mark"},
    {"mrk", "Mark"},
    {"lu", "Luke"},
    {"lk", "Luke"},
    {"luk", "Luke"},
    {"jn", "John"},
    {"joh", "John"},
    {"jhn", "John"},
    {"act", "Acts"},
    {"ac", "Acts"},
    {"rom", "Romans"},
    {"ro", "Romans"},
    {"rm", "Romans"},
    {"1 cor", "1 Corinthians"},
    {"1cor", "1 Corinthians"},
    {"1 co", "1 Corinthians"},
    {"1co", "1 Corinthians"},
    {"2 cor", "2 Corinthians"},
    {"2cor", "2 Corinthians"},
    {"2 co", "2 Corinthians"},
    {"2co", "2 Corinthians"},
    {"gal", "Galatians"},
    {"ga", "Galatians"},
    {"eph", "Ephesians"},
    {"ep", "Ephesians"},
    {"phi", "Philippians"},
    {"phil", "Philippians"},
    {"php", "Philippians"},
    {"col", "Colossians"},
    {"1 thes", "1 Thessalonians"},
    {"1thes", "1 Thessalonians"},
    {"1 th", "1 Thessalonians"},
    {"1th", "1 Thessalonians"},
    {"2 thes", "2 Thessalonians"},
    {"2thes", "2 Thessalonians"},
    {"2 th", "2 Thessalonians"},
    {"2th", "2 Thessalonians"},
    {"1 tim", "1 Timothy"},
    {"1tim", "1 Timothy"},
    {"1 ti", "1 Timothy"},
    {"1ti", "1 Timothy"},
    {"2 tim", "2 Timothy"},
    {"2tim", "2 Timothy"},
    {"2 ti", "2 Timothy"},
    {"2ti", "2 Timothy"},
    {"tit", "Titus"},
    {"phm", "Philemon"},
    {"phlm", "Philemon"},
    {"heb", "Hebrews"},
    {"jas", "James"},
    {"jm", "James"},
    {"1 pet", "1 Peter"},
    {"1pet", "1 Peter"},
    {"1 pe", "1 Peter"},
    {"1pe", "1 Peter"},
    {"2 pet", "2 Peter"},
    {"2pet", "2 Peter"},
    {"2 pe", "2 Peter"},
    {"2pe", "2 Peter"},
    {"1 jn", "1 John"},
    {"1jn", "1 John"},
    {"1 jo", "1 John"},
    {"1jo", "1 John"},
    {"2 jn", "2 John"},
    {"2jn", "2 John"},
    {"2 jo", "2 John"},
    {"2jo", "2 John"},
    {"3 jn", "3 John"},
    {"3jn", "3 John"},
    {"3 jo", "3 John"},
    {"3jo", "3 John"},
    {"jud", "Jude"},
    {"jde", "Jude"},
    {"rev", "Revelation"},
    {"rv", "Revelation"},
    {"re", "Revelation"},
}};

// The digits are kept as text because replaceNumberWords pastes them straight into its output.
struct NumberRow {
    const char* word;
    const char* digits;
};

// Only single words are listed. A compound stays in several tokens: "twenty three" becomes "20 3",
// which fold then joins to 23.
constexpr std::array<NumberRow, 28> kNumberWords = {{
    {"one", "1"},        {"two", "2"},       {"three", "3"},     {"four", "4"},
    {"five", "5"},       {"six", "6"},       {"seven", "7"},     {"eight", "8"},
    {"nine", "9"},       {"ten", "10"},      {"eleven", "11"},   {"twelve", "12"},
    {"thirteen", "13"},  {"fourteen", "14"}, {"fifteen", "15"},  {"sixteen", "16"},
    {"seventeen", "17"}, {"eighteen", "18"}, {"nineteen", "19"}, {"twenty", "20"},
    {"thirty", "30"},    {"forty", "40"},    {"fifty", "50"},    {"sixty", "60"},
    {"seventy", "70"},   {"eighty", "80"},   {"ninety", "90"},   {"hundred", "100"},
}};

// Lower-cased canonical names, in canonical order, for the resolvers.
struct LowerBooks {
    // Entry i belongs to entry i of bibleBooks(), since both are filled from kBooks in order; the
    // prefix searches use that shared index to get back the canonical spelling.
    QStringList names;
    QHash<QString, QString> toCanonical;
};

// Built once on the first call, so that the resolvers do not lower-case 66 names for each lookup.
// Initialization of a function-local static is thread-safe in C++.
const LowerBooks& lowerBooks() {
    static const LowerBooks books = [] {
        LowerBooks b;
        for (const auto& row : kBooks) {
            const QString canonical = QString::fromLatin1(row.name);
            b.names.append(canonical.toLower());
            b.toCanonical.insert(canonical.toLower(), canonical);
        }
        return b;
    }();
    return books;
}

// Steps shared by both resolvers: exact canonical name, then alias.
std::optional<QString> resolveExact(const QString& normalized) {
    const auto& lower = lowerBooks();
    // Full names go first, so an alias can never redirect text that already is a book's name. The
    // text must be normalized by now, as both tables hold lower-case keys.
    if (auto it = lower.toCanonical.constFind(normalized); it != lower.toCanonical.cend())
        return *it;
    if (auto it = bookAliases().constFind(normalized); it != bookAliases().cend())
        return *it;
    return std::nullopt;
}

// The digits of a number word, nullptr for any other token. Scanning the 28
// words is several times faster than hashing a short string: the live
// transcript runs every word through here.
const char* numberWordDigits(QStringView token) {
    // Each entry wraps the literal with its length, so the lengths are measured once and not on
    // every call. Index i here matches index i of kNumberWords.
    static const std::array<QLatin1String, kNumberWords.size()> words = [] {
        std::array<QLatin1String, kNumberWords.size()> w;
        for (std::size_t i = 0; i < w.size(); ++i)
            w[i] = QLatin1String(kNumberWords[i].word);
        return w;
    }();
    // The shortest words have 3 letters ("one") and the longest has 9 ("seventeen"), so other
    // tokens, empty ones included, leave before the scan. A shorter or longer word added to the
    // table needs these bounds moved, or it would never be found.
    if (token.size() < 3 || token.size() > 9)
        return nullptr;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (token == words[i])
            return kNumberWords[i].digits;
    }
    return nullptr;
}

// The result of one walk over number tokens. A consumed count of 0 means there was no number, and
// value then has no meaning.
struct Fold {
    int value = 0;
    int consumed = 0;
};

// Starts from the token at index and adds later tokens as long as they can belong to the same
// spoken number. An index out of range, a word, zero or a negative number gives an empty Fold.
Fold fold(const QStringList& tokens, int index) {
    int a = 0;
    if (index < 0 || index >= tokens.size() || !detail::parseInt(tokens[index], a) || a <= 0)
        return {};
    // Numbers below 20 take no further part when spoken, so "3 16" gives 3 with one token used and
    // leaves 16 for the verse.
    if (a < 20)
        return {a, 1};
    int consumed = 1;
    for (int j = index + 1; j < tokens.size(); ++j) {
        int b = 0;
        // A negative token would pull the number down; it is no part of a
        // spoken number, so it ends the walk like a word does.
        if (!detail::parseInt(tokens[j], b) || b < 0)
            break;
        // From 100 on, following numbers below 100 are added: "100 20 3" goes 100, 120, 123 and
        // uses three tokens.
        if (a >= 100 && b < 100) {
            // Compares by subtraction because a + b itself could overflow. When the sum would not
            // fit, the walk stops and keeps the number reached so far.
            if (a > INT_MAX - b)
                break;
            a += b;
            ++consumed;
            continue;
        }
        // Below 100 only a round ten takes a unit: "20 3" is 23, while "20 16" stays 20 and "20 3
        // 5" stops at 23, because 23 is no longer a round ten.
        if (a % 10 != 0 || a < 20 || a >= 100 || b >= 10)
            break;
        a += b;
        ++consumed;
    }
    return {a, consumed};
}

} // namespace

namespace detail {

// Gives typed text the form in which the lookup keys are stored; "  1   Samuel " becomes "1
// samuel".
QString normalizeBookText(QStringView text) {
    QString out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (QChar ch : text) {
        if (isBlank(ch.unicode())) {
            // A blank is only remembered here and written when the next visible character arrives.
            // Leading blanks are dropped because the output is still empty, and trailing ones
            // because no character follows.
            pendingBlank = !out.isEmpty();
            continue;
        }
        if (pendingBlank) {
            out.append(u' ');
            pendingBlank = false;
        }
        out.append(ch);
    }
    return out.toLower();
}

// The result goes into value only on success, so a caller's preset default survives a failed
// parse.
bool parseInt(QStringView token, int& value) {
    qsizetype i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == u'+' || token[i] == u'-')) {
        negative = token[i] == u'-';
        ++i;
    }
    // Catches an empty token and a lone sign, which would otherwise pass as 0.
    if (i == token.size())
        return false;
    qint64 v = 0;
    for (; i < token.size(); ++i) {
        const char16_t c = token[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
        // Checked after every digit, so v stays far below the qint64 limit however long the token
        // is. The extra 1 lets 2147483648 through for the sake of the negative limit, -2147483648.
        if (v > qint64(INT_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    // Without a minus sign 2147483648 passed the loop, and it is turned away here.
    if (v > INT_MAX || v < INT_MIN)
        return false;
    value = int(v);
    return true;
}

} // namespace detail

// The order is that of kBooks, which callers may use as the canonical order.
const QStringList& bibleBooks() {
    static const QStringList books = [] {
        QStringList list;
        list.reserve(int(kBooks.size()));
        for (const auto& row : kBooks)
            list.append(QString::fromLatin1(row.name));
        return list;
    }();
    return books;
}

// If a key stood in two rows, the later row would win, because insert overwrites.
const QHash<QString, QString>& bookAliases() {
    static const QHash<QString, QString> aliases = [] {
        QHash<QString, QString> map;
        map.reserve(int(kAliases.size()));
        for (const auto& row : kAliases)
            map.insert(QString::fromLatin1(row.key), QString::fromLatin1(row.book));
        return map;
    }();
    return aliases;
}

// Keys keep their canonical capitals: "john" finds nothing, so resolve a typed name before looking
// it up.
const QHash<QString, int>& bookChapterCounts() {
    static const QHash<QString, int> counts = [] {
        QHash<QString, int> map;
        for (const auto& row : kBooks)
            map.insert(QString::fromLatin1(row.name), row.chapters);
        return map;
    }();
    return counts;
}

// Serves callers that want a table; replaceNumberWords scans the array through numberWordDigits
// instead.
const QHash<QString, QString>& numberWords() {
    static const QHash<QString, QString> words = [] {
        QHash<QString, QString> map;
        for (const auto& row : kNumberWords)
            map.insert(QString::fromLatin1(row.word), QString::fromLatin1(row.digits));
        return map;
    }();
    return words;
}

const QHash<QString, QString>& compactBookNames() {
    static const QHash<QString, QString> compact = [] {
        QHash<QString, QString> map;
        for (const auto& row : kBooks)
            map.insert(QString::fromLatin1(row.name), QString::fromLatin1(row.compact));
        return map;
    }();
    return compact;
}

std::optional<QString> resolveBook(const QString& text) {
    const QString normalized = detail::normalizeBookText(text);
    // An empty text is a prefix of every name, so it must leave before the search.
    if (normalized.isEmpty())
        return std::nullopt;
    // Has to precede the prefix search: "phil" is a known alias, yet the search would refuse it as
    // ambiguous.
    if (auto exact = resolveExact(normalized))
        return exact;
    const auto& lower = lowerBooks();
    std::optional<QString> found;
    for (int i = 0; i < lower.names.size(); ++i) {
        if (!lower.names[i].startsWith(normalized))
            continue;
        // A second hit makes the prefix ambiguous. "jo" stops here at Job, after Joshua, while
        // "gene" reaches the end with Genesis alone.
        if (found)
            return std::nullopt;
        found = bibleBooks()[i];
    }
    return found;
}

std::optional<QString> resolveBookPrefix(const QString& text) {
    const QString normalized = detail::normalizeBookText(text);
    // Without this check an empty text would match the first name and come back as Genesis.
    if (normalized.isEmpty())
        return std::nullopt;
    if (auto exact = resolveExact(normalized))
        return exact;
    const auto& lower = lowerBooks();
    for (int i = 0; i < lower.names.size(); ++i) {
        // The first hit wins, so the order of kBooks decides: "ma" gives Malachi, ahead of Matthew
        // and Mark.
        if (lower.names[i].startsWith(normalized))
            return bibleBooks()[i];
    }
    return std::nullopt;
}

// Walks the text token by token, so " three  sixteen" becomes " 3 16". A word with punctuation
// attached, such as "three:sixteen", is one token and stays as it is.
QString replaceNumberWords(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Splitting on blank runs keeps an empty first or last token when the text
    // starts or ends with blanks, so those come back as one space.
    while (true) {
        qsizetype end = i;
        while (end < n && !detail::isBlank(text[end].unicode()))
            ++end;
        const QStringView token = QStringView(text).sliced(i, end - i);
        if (const char* digits = numberWordDigits(token))
            out.append(QLatin1String(digits));
        else
            out.append(token);
        // Leaves before the blank is added, so the output ends in a space only if the text ended
        // in a blank.
        if (end == n)
            break;
        out.append(u' ');
        i = end;
        while (i < n && detail::isBlank(text[i].unicode()))
            ++i;
    }
    return out;
}

QString compactBook(const QString& book) {
    // The second argument is the fallback, which hands an unknown name back unchanged.
    return compactBookNames().value(book, book);
}

// Runs the same walk as foldConsumed, so for the same tokens and index the value and the token
// count belong together.
std::optional<int> foldCompoundNumber(const QStringList& tokens, int index) {
    const Fold f = fold(tokens, index);
    if (f.consumed == 0)
        return std::nullopt;
    return f.value;
}

// Can be 0, so a loop that advances by this result needs its own step for tokens that are no
// number.
int foldConsumed(const QStringList& tokens, int index) {
    return fold(tokens, index).consumed;
}

} // namespace qv::references
