#pragma once

#include "features/bibles/bible_version.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <variant>

namespace qv::speech_reading {

// Show the verse after the current one.
struct NextVerseCommand {
    bool operator==(const NextVerseCommand&) const = default;
};

// Show the verse before the current one.
struct PreviousVerseCommand {
    bool operator==(const PreviousVerseCommand&) const = default;
};

// Show verse N of the loaded chapter, or verses N to M.
struct GotoVerseCommand {
    int verse = 0; // 1..999
    // The last verse of "verses 4 through 7"; greater than verse when present.
    std::optional<int> verseEnd;
    bool operator==(const GotoVerseCommand&) const = default;
};

// Show a chapter of the book being read: a chapter named without its book
// ("chapter 6, verses 1 and 2"), or the one after or before it ("the next
// chapter", "the chapter before").
struct GotoChapterCommand {
    // The chapter named; 0 when `step` says which.
    int chapter = 0;
    // +1 for the next chapter, -1 for the one before; 0 when one is named.
    int step = 0;
    // The verse it starts at (its first when absent), and the range's end.
    std::optional<int> verse;
    std::optional<int> verseEnd;
    bool operator==(const GotoChapterCommand&) const = default;
};

// Look a word up in the dictionary.
struct DefineCommand {
    QString word; // one word, lower case
    bool operator==(const DefineCommand&) const = default;
};

// Switch the reading version.
struct TranslationCommand {
    QString abbreviation; // upper case
    bool operator==(const TranslationCommand&) const = default;
};

// What a preacher asked of the display in one spoken line, told apart by type.
using SermonCommand = std::variant<NextVerseCommand, PreviousVerseCommand, GotoVerseCommand,
                                   DefineCommand, TranslationCommand, GotoChapterCommand>;

// The 56 spoken version names (lower case, no apostrophes) with their
// abbreviations, in their listed order.
const QList<std::pair<QString, QString>>& bibleVersionNames();
// Words that follow "define" or "what does" without being the word to define.
const QSet<QString>& defineStopWords();

// Turns one spoken line into at most one command. No state beyond a cache of
// the pattern for the last list of installed versions; use from one thread.
class SermonCommandClassifier {
public:
    // The line as every pattern expects it: lower case, every character other
    // than a-z, 0-9 and blanks turned into a space, single spaces, trimmed.
    static QString normalize(const QString& text);

    // The first command the line holds, trying a move (next, previous, a
    // verse number), a word to define, a spoken version name and finally the
    // abbreviation of an installed version; nullopt for none. A move is a
    // command only when the line asks for it: "go back a verse", "let's read
    // verses 4 through 7", "next verse, please", but not "what God is going
    // to do next" or "the previous page of your bulletin".
    std::optional<SermonCommand> classify(const QString& line,
                                          const QList<bibles::BibleVersion>& versions) const;

private:
    std::optional<SermonCommand>
    installedAbbreviation(const QString& line, const QList<bibles::BibleVersion>& versions) const;

    // The versions' abbreviations the pattern below was built from.
    mutable QStringList cachedAbbreviations_;
    mutable QRegularExpression cachedAbbreviationPattern_;
};

} // namespace qv::speech_reading
