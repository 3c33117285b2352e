/*
 * Sorts one spoken line into at most one command by running rules in a fixed order, where the
 * first that yields a command wins: a move, a word to define, a full version name, then an
 * installed abbreviation. The move rule gets the line as it was said, while the other rules get
 * its normalized form, which their patterns rely on. Name tables and fixed patterns are built on
 * first use and shared by all classifiers. Only the pattern for installed abbreviations belongs to
 * one object, which rebuilds it when the list of abbreviations changes.
 */
#include "features/speech_reading/sermon_command_classifier.h"

#include "features/references/reference_text.h"
#include "features/speech_reading/spoken_moves.h"

#include <algorithm>
#include <array>

namespace qv::speech_reading {

namespace {

struct VersionName {
    const char* spoken;
    const char* abbreviation;
};

// Keep the count equal to the rows: a spare row would hold null pointers, which become an empty
// name that matches any line with a word in it. Spoken names must be written as normalize() leaves
// text, or the plain search in spokenVersionName() misses them.
constexpr std::array<VersionName, 56> kVersionNames = {{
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
}};

// optimize() compiles the pattern here, so the cost falls on construction and not on the first
// line matched.
QRegularExpression compiled(const QString& pattern,
                            QRegularExpression::PatternOptions options = {}) {
    QRegularExpression re(pattern, options);
    re.optimize();
    return re;
}

struct CommandPatterns {
    // Neither pattern ignores case, so both need a normalized line. Only one word is captured:
    // "define grace and mercy" asks for "grace".
    QRegularExpression defineByVerb =
        compiled(QStringLiteral("\\b(?:define|meaning of)\\s+(\\w+)\\b"));
    // Exactly one word may stand between "does" and "mean": "what does the word grace mean" does
    // not match and passes to the later rules.
    QRegularExpression defineByQuestion =
        compiled(QStringLiteral("\\bwhat does\\s+(\\w+)\\s+mean\\b"));
};

const CommandPatterns& patterns() {
    static const CommandPatterns p;
    return p;
}

struct SortedVersionName {
    QString spoken;
    QString abbreviation;
    QRegularExpression wholeWords;
};

// Longest first, so that "new king james" is found before "king james".
const QList<SortedVersionName>& versionNamesLongestFirst() {
    static const QList<SortedVersionName> sorted = [] {
        QList<SortedVersionName> list;
        for (const auto& [spoken, abbreviation] : bibleVersionNames()) {
            const QString pattern =
                QStringLiteral("\\b") + QRegularExpression::escape(spoken) + QStringLiteral("\\b");
            list.append({spoken, abbreviation,
                         compiled(pattern, QRegularExpression::CaseInsensitiveOption)});
        }
        // Stable, so names of equal length keep the order of the table.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return a.spoken.size() > b.spoken.size();
        });
        return list;
    }();
    return sorted;
}

// Nothing for a stop word, which leaves the line to the version rules: "define the new king james"
// captures "the", and the line can still give NKJV.
std::optional<SermonCommand> defineCommand(const QRegularExpressionMatch& m) {
    const QString word = m.captured(1).trimmed();
    if (word.isEmpty() || defineStopWords().contains(word.toLower()))
        return std::nullopt;
    return DefineCommand{word};
}

// A stop word after "define" ends the search for a word to define: "define the
// word grace" is no question either.
std::optional<SermonCommand> wordToDefine(const QString& line) {
    const auto byVerb = patterns().defineByVerb.match(line);
    if (byVerb.hasMatch())
        return defineCommand(byVerb);
    const auto byQuestion = patterns().defineByQuestion.match(line);
    if (byQuestion.hasMatch())
        return defineCommand(byQuestion);
    return std::nullopt;
}

// The line must be normalized: the plain search minds case and would drop "King James" before the
// case-insensitive pattern could run.
std::optional<SermonCommand> spokenVersionName(const QString& line) {
    // Length decides, not position: "king james or new international version" gives NIV, the
    // longer name, though it was said second.
    for (const SortedVersionName& name : versionNamesLongestFirst()) {
        // The plain search rules most names out before the pattern runs.
        if (line.contains(name.spoken) && name.wholeWords.match(line).hasMatch())
            return TranslationCommand{name.abbreviation};
    }
    return std::nullopt;
}

// "KJV" also as "k j v" or "k.j.v.": points or blanks may stand between the letters.
QString spelledOutPattern(const QString& abbreviation) {
    QStringList parts;
    for (qsizetype i = 0; i < abbreviation.size(); ++i) {
        // A surrogate pair is one character: never put a gap inside it.
        const qsizetype width =
            abbreviation[i].isHighSurrogate() && i + 1 < abbreviation.size() ? 2 : 1;
        parts << QRegularExpression::escape(abbreviation.mid(i, width));
        // Steps over the second half of a pair; the loop's own increment passes the first.
        i += width - 1;
    }
    return parts.join(QStringLiteral("[.\\s]*"));
}

// Group 1 holds the abbreviation as spoken, for installedAbbreviation() to read. The closing word
// boundary keeps "AMP" from matching inside "ampc", so the search goes on to "AMPC" even when it
// is listed later.
QRegularExpression abbreviationPattern(const QStringList& abbreviations) {
    QStringList alternatives;
    for (const QString& abbreviation : abbreviations)
        alternatives << spelledOutPattern(abbreviation);
    return compiled(QStringLiteral("\\b(") + alternatives.join(u'|') + QStringLiteral(")\\b"),
                    QRegularExpression::CaseInsensitiveOption);
}

} // namespace

const QList<std::pair<QString, QString>>& bibleVersionNames() {
    static const QList<std::pair<QString, QString>> names = [] {
        QList<std::pair<QString, QString>> list;
        for (const auto& row : kVersionNames)
            list.append({QString::fromLatin1(row.spoken), QString::fromLatin1(row.abbreviation)});
        return list;
    }();
    return names;
}

const QSet<QString>& defineStopWords() {
    // Entries must be lower case and single words, since defineCommand() looks up one lower-cased
    // word.
    static const QSet<QString> words = {
        "this",  "that", "these", "those", "it",    "them",   "they", "he",  "she",  "we",  "you",
        "i",     "us",   "him",   "her",   "the",   "a",      "an",   "my",  "your", "our", "his",
        "their", "its",  "one",   "word",  "thing", "things", "all",  "any", "some", "none"};
    return words;
}

QString SermonCommandClassifier::normalize(const QString& text) {
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    bool pendingSpace = false;
    for (QChar c : lower) {
        const char16_t u = c.unicode();
        // Apostrophes split words too: "today's" reads as "today s".
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))) {
            // A space is only noted here and written before the next kept character, so none can
            // lead, trail or double: "K.J.V., please!" becomes "k j v please". Letters outside a-z
            // count as gaps too.
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace)
            out.append(u' ');
        pendingSpace = false;
        out.append(c);
    }
    return out;
}

std::optional<SermonCommand>
SermonCommandClassifier::classify(const QString& line,
                                  const QList<bibles::BibleVersion>& versions) const {
    // Kept beside the original line because spokenMoveInLine() takes the words with their marks
    // and capitals, which this form has lost.
    const QString normalized = normalize(line);
    if (normalized.isEmpty())
        return std::nullopt;
    // "verse 0", or a verse of a spoken reference, is no move and lets the
    // later rules have the line.
    if (auto move = spokenMoveInLine(line))
        return move;
    // Comes before the version rules, so "define esv" looks up the word "esv" and does not switch
    // version.
    if (auto define = wordToDefine(normalized))
        return define;
    // A full name gives its abbreviation whether or not `versions` holds it; only the last rule
    // consults that list.
    if (auto translation = spokenVersionName(normalized))
        return translation;
    return installedAbbreviation(normalized, versions);
}

std::optional<SermonCommand>
SermonCommandClassifier::installedAbbreviation(const QString& line,
                                               const QList<bibles::BibleVersion>& versions) const {
    QStringList abbreviations;
    for (const bibles::BibleVersion& version : versions) {
        // An empty abbreviation would match at every word boundary.
        if (!version.abbreviation.isEmpty())
            abbreviations << version.abbreviation;
    }
    // With no alternatives the pattern would be an empty group between word boundaries, which
    // matches in any line that has a word.
    if (abbreviations.isEmpty())
        return std::nullopt;
    // The comparison includes order, so a reordered list also rebuilds the pattern. The cache
    // starts empty and the list here is not, so the first call to get this far always builds it.
    // Pattern and list must change together.
    if (abbreviations != cachedAbbreviations_) {
        cachedAbbreviationPattern_ = abbreviationPattern(abbreviations);
        cachedAbbreviations_ = abbreviations;
    }
    const auto m = cachedAbbreviationPattern_.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    // Taken from the words said, not from the list: "k j v" loses its blanks, becomes "kjv" and is
    // returned as "KJV".
    QString spoken = m.captured(1);
    spoken.removeIf([](QChar c) { return c == u'.' || references::detail::isBlank(c.unicode()); });
    return TranslationCommand{spoken.toUpper()};
}

} // namespace qv::speech_reading
