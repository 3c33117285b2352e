/*
 * Cleans the raw text of single verses, mends words split between two verses, and maps book names
 * and abbreviations through fixed tables. cleanEwbVerseText works from the front of a slice: it
 * drops junk, sets aside closing punctuation as a carry, strips markers, and then hands the rest
 * to scrubEwbVerseBody. repairEwbVerseBoundary takes two neighbouring texts and changes both in
 * place. The regular expressions live in one shared constant object built on first use.
 */
#include "features/bibles/ewb_verse_text.h"

#include "features/references/reference_text.h"

#include <QHash>
#include <QRegularExpression>

namespace qv::bibles {

namespace {

// ECMAScript's \s, spelled out: QRegularExpression's \s without Unicode
// properties only knows ASCII white space, and with them \d would match every
// script's digits.
#define QV_ES_SPACE                                                                                \
    "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"          \
    "\\x{205F}\\x{3000}\\x{FEFF}]"
// Has to list exactly the characters of QV_ES_SPACE, or some character would count as both blank
// and non-blank, or as neither.
#define QV_ES_NON_SPACE                                                                            \
    "[^\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"         \
    "\\x{205F}\\x{3000}\\x{FEFF}]"

bool isEsSpace(QChar c) {
    return references::detail::isBlank(c.unicode());
}

// The patterns starting with ^ are meant for removeLeading, which cuts from position 0 by the
// length of the match; an unanchored one would make it cut the wrong characters.
struct Patterns {
    QRegularExpression leadingVerseMarker{QStringLiteral("^\\\\\\d+:\\d+\\\\?")};
    QRegularExpression leadingDashes{QStringLiteral("^-+" QV_ES_SPACE "+")};
    QRegularExpression leadingStars{QStringLiteral("^\\*+" QV_ES_SPACE "+")};
    QRegularExpression verseMarker{QStringLiteral("\\\\\\d+:\\d+\\\\?")};
    // The character after the opening star must not be blank, so "*word*" matches while "* word *"
    // does not.
    QRegularExpression starredWords{QStringLiteral("\\*(" QV_ES_NON_SPACE "[^*]*?)\\*")};
    QRegularExpression blankRuns{QStringLiteral("  +")};

    // One kind of split word: `previous` tests the end of the earlier verse, and group 1 of `body`
    // is the piece to move back.
    struct Rule {
        QRegularExpression previous;
        QRegularExpression body;
    };
    // Tried in order: the tail of a word in capitals, a lone small letter before a lower-case
    // word, a lone digit, and a lone small letter before anything else. The letter class leaves
    // out a and i, so a verse starting with a word such as "a" keeps it.
    Rule rules[4] = {
        {QRegularExpression(QStringLiteral("[A-Z]{2,}$")),
         QRegularExpression(QStringLiteral("^([A-Z]+) [a-z]"))},
        {QRegularExpression(QStringLiteral("[a-z]$")),
         QRegularExpression(QStringLiteral("^([b-hj-z]) [a-z]"))},
        {QRegularExpression(QStringLiteral("[0-9]$")),
         QRegularExpression(QStringLiteral("^([0-9]) [A-Za-z]"))},
        {QRegularExpression(QStringLiteral("[a-z]$")),
         QRegularExpression(QStringLiteral("^([b-hj-z]) [^a-z]"))},
    };
};

const Patterns& patterns() {
    static const Patterns p;
    return p;
}

bool isClosingMark(QChar c) {
    switch (c.unicode()) {
    case '.':
    case ',':
    case ';':
    case ':':
    case '?':
    case '!':
    case ')':
    case ']':
    case '}':
    // En dash, em dash, and the right single and double quotation marks. The left-hand quotes are
    // not listed because they open the verse's own text.
    case 0x2013:
    case 0x2014:
    case 0x2019:
    case 0x201D:
        return true;
    default:
        return false;
    }
}

bool isCarryBlank(QChar c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

bool isAsciiCapital(QChar c) {
    return c >= u'A' && c <= u'Z';
}

// Removes the match of an anchored pattern at the start; true when there was one.
bool removeLeading(QString& text, const QRegularExpression& pattern) {
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    text.remove(0, m.capturedLength(0));
    return true;
}

// Removes one marker per call and says whether it did. Each true result shortens the text, which
// is what lets the caller's loop end. Markers can be stacked: "-->\1:2\In" loses "-->" in the
// first call and "\1:2\" in the second.
bool removeFirstMarker(QString& text, bool isFirstVerseOfBook) {
    const Patterns& p = patterns();
    if (removeLeading(text, p.leadingVerseMarker))
        return true;
    if (text.startsWith(QLatin1String("-->"))) {
        text.remove(0, 3);
        return true;
    }
    if (text.startsWith(QLatin1String("> "))) {
        text.remove(0, 2);
        return true;
    }
    if (removeLeading(text, p.leadingDashes) || removeLeading(text, p.leadingStars))
        return true;
    if (text.startsWith(QLatin1String("{ "))) {
        text.remove(0, 2);
        return true;
    }
    // The size test covers the reads of text[1] and text[2] below.
    if (isFirstVerseOfBook && text.size() >= 3) {
        // A drop-cap mark in front of the book's first word.
        const QChar mark = text[0];
        const bool printable = mark.unicode() >= 0x21 && mark.unicode() <= 0x7E;
        const bool letter = (mark >= u'a' && mark <= u'z') || isAsciiCapital(mark);
        // A backtick is exempt because cleanEwbVerseText later turns it into an opening quote.
        if (printable && !letter && mark != u'\\' && mark != u'`' && isAsciiCapital(text[1])) {
            // A capital in third place means the one after the mark goes too: "#IIn the" and "#In
            // the" both become "In the".
            text.remove(0, isAsciiCapital(text[2]) ? 2 : 1);
            return true;
        }
    }
    return false;
}

} // namespace

// Leaves leading blanks alone; a text of blanks alone comes out empty.
QString trimRight(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && isEsSpace(text[end - 1]))
        --end;
    return text.left(end);
}

// The carry is closing punctuation found ahead of the verse's first word, handed back separately
// from the body. For `," He said` the comma, the quote and the space are taken, giving carry `,"`
// and body "He said". A slice with nothing else in it gives an empty body.
EwbCleanedVerse cleanEwbVerseText(const QString& slice, bool isFirstVerseOfBook) {
    qsizetype start = 0;
    while (start < slice.size() && (slice[start].unicode() <= 0x1F || slice[start] == u'$' ||
                                    slice[start] == QChar::ReplacementCharacter))
        ++start;

    QString carry;
    while (start < slice.size()) {
        const QChar c = slice[start];
        const bool lastChar = start + 1 == slice.size();
        // A straight quote looks the same opening or closing, so what follows decides: before a
        // blank or the end it closes and is carried, while in `"He` it stays with the verse.
        // Testing lastChar first avoids reading past the end.
        const bool straightQuote =
            (c == u'"' || c == u'\'') && (lastChar || isCarryBlank(slice[start + 1]));
        if (!isClosingMark(c) && !isCarryBlank(c) && !straightQuote)
            break;
        carry += c;
        ++start;
    }

    QString text = slice.mid(start);
    while (removeFirstMarker(text, isFirstVerseOfBook)) {
    }
    // Done after the marker loop, so a backtick that stood behind a marker is converted too.
    if (text.startsWith(u'`'))
        text[0] = QChar(0x2018);

    return EwbCleanedVerse{carry.trimmed(), trimRight(scrubEwbVerseBody(text))};
}

// The order matters. Starred words become brackets before stray stars are deleted, and runs of
// spaces are collapsed last because the earlier steps can create them: "a | b" first turns into "a
// b" and then "a b". As a whole, "\3:16\For *the*  |world" becomes "For [the] world".
QString scrubEwbVerseBody(const QString& body) {
    const Patterns& p = patterns();
    QString text = body;
    text.replace(QChar(0x08), QChar(u' '));
    text.remove(p.verseMarker);
    text.replace(p.starredWords, QStringLiteral("[\\1]"));
    text.remove(u'*');
    text.remove(u'|');
    text.replace(p.blankRuns, QStringLiteral(" "));
    return text;
}

// Applies at most one rule per call and leaves both texts untouched when it returns false. With
// "the LOR" and "D said" the first rule moves the "D", leaving "the LORD" and "said".
bool repairEwbVerseBoundary(QString& previous, QString& body) {
    for (const auto& rule : patterns().rules) {
        if (!rule.previous.match(previous).hasMatch())
            continue;
        const auto m = rule.body.match(body);
        if (!m.hasMatch())
            continue;
        const QString moved = m.captured(1);
        previous += moved;
        // The extra one is the space after the moved piece. The body patterns require a character
        // behind that space, so the body does not end up empty.
        body.remove(0, moved.size() + 1);
        return true;
    }
    return false;
}

// Matches whole names exactly, including case and accents, and returns an unlisted name unchanged.
// Several names can lead to one result, as "Psalm" and "Salmos" both give "Psalms", so different
// names may fall together after this call.
QString canonicaliseBookName(const QString& name) {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        const char* pairs[][2] = {
            {"Psalm", "Psalms"},
            {"Songs of Solomon", "Song of Solomon"},
            {"Song of Songs", "Song of Solomon"},
            {"Génesis", "Genesis"},
            {"Éxodo", "Exodus"},
            {"Levítico", "Leviticus"},
            {"Números", "Numbers"},
            {"Deuteronomio", "Deuteronomy"},
            {"Josué", "Joshua"},
            {"Jueces", "Judges"},
            {"Rut", "Ruth"},
            {"1 Reyes", "1 Kings"},
            {"2 Reyes", "2 Kings"},
            {"1 Crónicas", "1 Chronicles"},
            {"2 Crónicas", "2 Chronicles"},
            {"Esdras", "Ezra"},
            {"Nehemías", "Nehemiah"},
            {"Ester", "Esther"},
            {"Salmos", "Psalms"},
            {"Proverbios", "Proverbs"},
            {"Eclesiastés", "Ecclesiastes"},
            {"Cantares", "Song of Solomon"},
            {"Isaías", "Isaiah"},
            {"Jeremías", "Jeremiah"},
            {"Lamentaciones", "Lamentations"},
            {"Ezequiel", "Ezekiel"},
            {"Oseas", "Hosea"},
            {"Amós", "Amos"},
            {"Abdías", "Obadiah"},
            {"Jonás", "Jonah"},
            {"Miqueas", "Micah"},
            {"Habacuc", "Habakkuk"},
            {"Sofonías", "Zephaniah"},
            {"Hageo", "Haggai"},
            {"Zacarías", "Zechariah"},
            {"Malaquías", "Malachi"},
            {"Mateo", "Matthew"},
            {"Marcos", "Mark"},
            {"Lucas", "Luke"},
            {"Juan", "John"},
            {"Hechos", "Acts"},
            {"Romanos", "Romans"},
            {"1 Corintios", "1 Corinthians"},
            {"2 Corintios", "2 Corinthians"},
            {"Gálatas", "Galatians"},
            {"Efesios", "Ephesians"},
            {"Filipenses", "Philippians"},
            {"Colosenses", "Colossians"},
            {"1 Tesalonicenses", "1 Thessalonians"},
            {"2 Tesalonicenses", "2 Thessalonians"},
            {"1 Timoteo", "1 Timothy"},
            {"2 Timoteo", "2 Timothy"},
            {"Tito", "Titus"},
            {"Filemón", "Philemon"},
            {"Hebreos", "Hebrews"},
            {"Santiago", "James"},
            {"1 Pedro", "1 Peter"},
            {"2 Pedro", "2 Peter"},
            {"1 Juan", "1 John"},
            {"2 Juan", "2 John"},
            {"3 Juan", "3 John"},
            {"Judas", "Jude"},
            {"Apocalipsis", "Revelation"},
        };
        // The names are decoded as UTF-8, so this file must stay saved in that encoding for the
        // accented keys to match.
        for (const auto& pair : pairs)
            t.insert(QString::fromUtf8(pair[0]), QString::fromUtf8(pair[1]));
        return t;
    }();
    return table.value(name, name);
}

// Gives 0 for an abbreviation that is not listed. The argument is upper-cased first, so "kjv"
// finds 1611, and new keys have to be written in capitals; blanks around it are not trimmed.
int ewbReleaseYear(const QString& abbreviation) {
    static const QHash<QString, int> years = {
        {QStringLiteral("KJV"), 1611},  {QStringLiteral("ASV"), 1901},
        {QStringLiteral("WEB"), 2000},  {QStringLiteral("BBE"), 1965},
        {QStringLiteral("DRA"), 1899},  {QStringLiteral("YLT"), 1862},
        {QStringLiteral("RVA"), 1909},  {QStringLiteral("HCSB"), 2004},
        {QStringLiteral("NLT"), 1996},  {QStringLiteral("NIV"), 1978},
        {QStringLiteral("ESV"), 2001},  {QStringLiteral("NASB"), 1971},
        {QStringLiteral("NKJV"), 1982}, {QStringLiteral("NRSV"), 1989},
    };
    return years.value(abbreviation.toUpper(), 0);
}

} // namespace qv::bibles
