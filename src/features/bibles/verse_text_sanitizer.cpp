/*
 * Cleans one verse's text by rules chosen from the translation's abbreviation. sanitize first
 * looks for a full replacement text, for NCV alone, then returns texts without rules untouched,
 * and otherwise runs that translation's removals and replacements in a fixed order. The regular
 * expressions are built once, on the first text that needs rules, and shared by later calls.
 * Blanks are tidied only if a rule changed something. The replacement table is shared by the whole
 * process and has no lock, so it should be filled before other threads sanitize.
 */
#include "features/bibles/verse_text_sanitizer.h"

#include "features/references/bible_book_maps.h"

#include <QRegularExpression>

namespace qv::bibles {

namespace {

const QChar kCent(0x00A2);
const QChar kEmDash(0x2014);
const QChar kEAcute(0x00E9);
const QChar kSoftHyphen(0x00AD);
const QChar kZwsp(0x200B);
const QChar kApostrophe(0x0027);
const QChar kBacktick(0x0060);

const QString kMojPrefix = QStringLiteral("\u00C3?\u00C2");
const QString kMojCopyright = kMojPrefix + QChar(0x00A9);
const QString kMojQuestion = kMojPrefix + QChar(0x003F);
const QString kMojControl = kMojPrefix + QChar(0x0090);

const QString kCloseQuotes = QStringLiteral("\"'\u2019\u201D");
const QString kQuoteChars = QStringLiteral("\"'\u2018\u2019\u201C\u201D");

// White space as the patterns' regular-expression dialect counts it; the
// engine's own \s stops at ASCII.
const QString kWs = QStringLiteral("[\\t\\n\\x{0B}\\f\\r "
                                   "\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
                                   "\\x{205F}\\x{3000}\\x{FEFF}]");

// Writes out each \s as the class above. That class brings its own brackets, so a pattern passed
// here must not use \s inside a character class. Parts with characters beyond Latin-1, such as the
// curly quotes, have to be joined on outside this call.
QString ws(const char* pattern) {
    QString p = QString::fromLatin1(pattern);
    p.replace(QStringLiteral("\\s"), kWs);
    return p;
}

// Gives the bare alternatives without a group, so a pattern must put its own parentheses around
// them. The singular "Psalm" is added because a citation names one psalm, as in "Psalm 118:22".
QString bookAlternation() {
    QStringList names;
    for (const QString& name : references::bibleBooks()) {
        names << QRegularExpression::escape(name);
        if (name == QLatin1String("Psalms"))
            names << QRegularExpression::escape(QStringLiteral("Psalm"));
    }
    return names.join(QLatin1Char('|'));
}

// Compiles the pattern at once instead of leaving that to the first matches.
QRegularExpression re(const QString& pattern) {
    QRegularExpression r(pattern);
    r.optimize();
    return r;
}

// books must stay the first member: members are initialised in the order they are declared, and
// two of the patterns below are built from it.
struct Patterns {
    QString books = bookAlternation();
    QRegularExpression trailingBookHeader = re(ws("([.!?") + kCloseQuotes + ws("])\\s+Book\\s*$"));
    // Turns 'him." , 24' into 'him."': the group holds the quotation mark, which keepFirstGroup
    // puts back. The next pattern does the same for 'him." ; 12:'.
    QRegularExpression trailingRangeRef =
        re(ws("([") + kCloseQuotes + ws("])\\s*,\\s*\\d{1,3}\\s*$"));
    QRegularExpression trailingSemiRef =
        re(ws("([") + kCloseQuotes + ws("])\\s*;\\s*\\d{1,3}:\\s*$"));
    // Matches a citation that breaks off after the colon: "come; Psalm 118:" becomes "come".
    QRegularExpression trailingCitation =
        re(ws("\\s*[;,]?\\s+(?:") + books + ws(")\\s+\\d{1,3}:\\s*$"));
    // The lookahead demands a capital, with or without a quotation mark before it, and leaves it
    // in place. "12 The men" becomes "The men", while "12 men" keeps its number.
    QRegularExpression leadingOrphanNum = re(ws("^\\d{1,3} (?=[") + kQuoteChars + ws("]?[A-Z])"));
    // Matches a reference right after a closing quotation mark, anywhere in the text. The end of a
    // range may be missing, so "Psalm 118:22-" goes as a whole.
    QRegularExpression leakedRef = re(ws("([") + kCloseQuotes + ws("]) +(") + books +
                                      ws(")\\s+\\d{1,3}:\\d{1,3}(?:-\\d{0,3})?"));
    QRegularExpression leadingBackslash = re(ws("^\\\\\\s*"));
    QRegularExpression leadingPlusCaret = re(ws("^[+^]\\s*"));
    QRegularExpression trailingVerseTag = re(ws("\\s*<VN>\\d+\\s*$"));
    QRegularExpression leadingCent = re(ws("^") + kCent + ws("\\s*"));
    // Takes off a closing reference such as "[John 3:16.]" together with the blanks before it.
    QRegularExpression trailingBracketRef = re(ws("\\s*\\[(?:Fulfilled in )?[A-Za-z0-9 "
                                                  "]+\\s+\\d{1,3}:\\d{1,3}\\.?\\]\\s*$"));
    QRegularExpression blankRun = re(QStringLiteral(" {2,}"));
};

const Patterns& patterns() {
    static const Patterns p;
    return p;
}

QHash<QString, QString>& overrideTable() {
    static QHash<QString, QString> table;
    return table;
}

// A text without a match is left as it is.
void removeFirst(QString& text, const QRegularExpression& pattern) {
    const auto m = pattern.match(text);
    if (m.hasMatch())
        text.remove(m.capturedStart(), m.capturedLength());
}

// Replaces the first match by its first group.
void keepFirstGroup(QString& text, const QRegularExpression& pattern) {
    const auto m = pattern.match(text);
    if (m.hasMatch())
        text.replace(m.capturedStart(), m.capturedLength(), m.captured(1));
}

// Compares exactly, so the caller has to pass the abbreviation in upper case.
bool isOneOf(const QString& a, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (a == QLatin1String(n))
            return true;
    return false;
}

} // namespace

const QStringList& VerseTextSanitizer::ncvOverrideKeys() {
    static const QStringList keys{
        QStringLiteral("Luke:4:18"),       QStringLiteral("Luke:4:19"),
        QStringLiteral("Luke:20:17"),      QStringLiteral("Mark:11:9"),
        QStringLiteral("Matthew:21:9"),    QStringLiteral("Revelation:15:3"),
        QStringLiteral("Revelation:15:4"), QStringLiteral("2 Corinthians:6:17"),
    };
    return keys;
}

// The given texts replace the earlier ones rather than adding to them; an empty hash switches the
// replacements off.
void VerseTextSanitizer::setNcvOverrides(const QHash<QString, QString>& texts) {
    auto& table = overrideTable();
    table.clear();
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        if (ncvOverrideKeys().contains(it.key()))
            table.insert(it.key(), it.value());
}

QHash<QString, QString> VerseTextSanitizer::ncvOverrides() {
    return overrideTable();
}

QString VerseTextSanitizer::sanitize(const QString& content, const QString& abbreviation,
                                     const QString& book, int chapter, int verse) {
    const QString a = abbreviation.toUpper();
    const bool ncv = a == QLatin1String("NCV");

    // A replacement text is returned as supplied, with no cleaning. The key, such as "Luke:4:18",
    // needs the book spelled exactly as in ncvOverrideKeys().
    if (ncv && !overrideTable().isEmpty()) {
        const QString key = book + QLatin1Char(':') + QString::number(chapter) + QLatin1Char(':') +
                            QString::number(verse);
        const auto it = overrideTable().constFind(key);
        if (it != overrideTable().cend())
            return it.value();
    }

    // Only the abbreviations below have rules; everything else is returned as
    // it came without building the patterns.
    if (!isOneOf(a, {"NCV", "AMP", "NIV1984", "YLT", "NASB", "TLV", "CSB", "DRV", "NIVA1984",
                     "NIVA", "VUL", "WB", "MSG", "TLB", "GNT", "AMPC"}))
        return content;

    const Patterns& p = patterns();
    QString t = content;

    if (a == QLatin1String("AMP"))
        t.remove(QStringLiteral("-->"));
    if (isOneOf(a, {"NIV1984", "YLT", "NASB", "TLV"}))
        t.replace(kBacktick, kApostrophe);
    if (a == QLatin1String("CSB"))
        t.remove(kZwsp);
    if (ncv) {
        // The braces and arrows go first because one standing between a quotation mark and a
        // reference would keep leakedRef from matching.
        t.remove(QLatin1Char('{'));
        t.remove(QLatin1Char('}'));
        t.remove(QLatin1Char('>'));
        t.replace(p.leakedRef, QStringLiteral("\\1"));
    }
    if (isOneOf(a, {"NCV", "DRV", "NIVA1984"}))
        removeFirst(t, p.leadingOrphanNum);
    if (ncv) {
        // Each of these runs once and works on what the one before has exposed. In 'him." , 24
        // Psalm 118:' the citation goes first, leaving 'him." , 24', which the range rule then
        // cuts to 'him."'. In the reverse order the number would stay.
        removeFirst(t, p.trailingCitation);
        keepFirstGroup(t, p.trailingSemiRef);
        keepFirstGroup(t, p.trailingRangeRef);
        keepFirstGroup(t, p.trailingBookHeader);
    }
    if (isOneOf(a, {"TLV", "NIVA"}))
        t.remove(kSoftHyphen);
    if (a == QLatin1String("VUL"))
        t.remove(QLatin1Char('%'));
    if (isOneOf(a, {"DRV", "WB"}))
        removeFirst(t, p.leadingBackslash);
    if (a == QLatin1String("MSG")) {
        // The three sequences share their first characters and differ in the last, so none can
        // match part of another and their order is free.
        t.replace(kMojCopyright, QString(kEAcute));
        t.replace(kMojQuestion, QString(kApostrophe));
        t.replace(kMojControl, QString(kEmDash));
        removeFirst(t, p.leadingPlusCaret);
    }
    if (a == QLatin1String("NIVA1984"))
        removeFirst(t, p.trailingVerseTag);
    if (a == QLatin1String("TLB"))
        removeFirst(t, p.leadingCent);
    if (a == QLatin1String("GNT"))
        t.replace(QStringLiteral("W_ hat"), QStringLiteral("What"));
    if (a == QLatin1String("AMPC"))
        removeFirst(t, p.trailingBracketRef);

    // No rule applied, so even double or outer blanks in the text are kept.
    if (t == content)
        return content;
    // Removing something between two blanks leaves both: "a { b" becomes "a  b" and here "a b".
    t.replace(p.blankRun, QStringLiteral(" "));
    return t.trimmed();
}

} // namespace qv::bibles
