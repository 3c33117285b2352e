#pragma once

#include "features/speech_reading/spoken_book_names.h"
#include "features/speech_reading/spoken_line.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace qv::speech_reading {

// A Bible reference heard in the newest words of the transcript.
struct SpokenRefResult {
    // Canonical book name ("1 Corinthians").
    QString book;
    int chapter = 0;
    // Absent when only a chapter was said.
    std::optional<int> verse;
    // End of a spoken range; always greater than verse when present.
    std::optional<int> verseEnd;
    // The cleaned words from their start through the last word of the reference.
    QString matchedText;
    // The book was not in the words but carried over from recent speech.
    bool isContinuation = false;
    // As often a name and a number ("James, 12, asked me", "John 3 times a
    // week") as a reference, so nothing to put on screen by itself: a verse
    // named only by cutting one number in two, or a chapter said alone that
    // the words do not send the listeners to ("turn to Mark 4") and whose
    // book's name could be a person's or an everyday word ("Psalm 23" can be
    // nothing else), or whose number counts something or is said of another
    // time ("we sang psalm 23 last week").
    bool guess = false;
    // The verse was joined to its chapter by "and" ("Acts 2 and 4"): the
    // words after it may make both numbers chapters ("Romans 8 and 12 are my
    // favourite chapters"), so only its whole line names it.
    bool joinedByAnd = false;
    // A few words stood between the book and its chapter ("Matthew tells it
    // too, in his ninth chapter"): most likely the book's, but far enough
    // from it that the operator should see it before it goes live.
    bool farFromBook = false;
    // The verse was named a few words after a chapter said alone ("Romans
    // 8, and look at verse 28"): whether the chapter alone was a guess. The
    // words read are the last few; a reader of the whole line checks that
    // what they cut off ("Next week we'll be in | Ephesians 2 again, verses
    // 11 through 22") does not make the verse no place to read.
    std::optional<bool> chapterAloneGuess;

    bool operator==(const SpokenRefResult&) const = default;
};

// Words handed to the detector, with where each of the lines they come from
// starts among them.
struct SpokenWindow {
    QStringList words;
    QList<qsizetype> lineStarts;
};

// A word, lower case, that joins a verse to the end of its range: "through",
// "to", "till", a dash ("Romans 8:28 through 30", "3:5-6").
bool joinsARange(QStringView word);
// "and", which joins only the next verse ("verses eight and nine").
bool joinsTheNextVerse(QStringView word);

// Finds a reference in the last words a preacher said, on this device and
// without the network. Knows canonical book names, a few spoken forms, chapter
// counts, verse counts and number words; a number it cuts into chapter and
// verse names a verse that exists, otherwise it never checks. Its only state
// is the book heard most recently, which a following utterance may continue
// for 15 seconds ("... John." then "chapter three verse sixteen").
class SpokenReferenceDetector {
public:
    // How long a heard book may be continued by words that name none.
    static constexpr qint64 kBookMemoryMs = 15'000;

    // The reference after the last book name in the words (or opening them,
    // for a continuation); nullopt when there is none. Remembers any book it
    // sees, also when the words after it are no reference. `lineStarts`:
    // where each line of the words starts, when they span several (a line
    // without any punctuation ends its sentence). The reference is judged
    // by its whole sentence: one mentioned (another time, a count, someone
    // telling of it) is a guess; a name with an age or a count after it is
    // none.
    std::optional<SpokenRefResult> detect(const QStringList& words,
                                          const QList<qsizetype>& lineStarts = {});
    // Forgets the remembered book.
    void reset();

    // The cues of the sentence the last detect() read its reference in (a
    // request, a destination, another time, a count, telling, song words;
    // spoken_line.h), and whether that sentence only mentions the passage:
    // what tells a place the preacher sends people to from one cited in
    // passing. Empty when the last call found no reference in a sentence
    // naming its book.
    SentenceCues lastCues() const { return lastCues_; }
    bool lastMentioned() const { return lastMentioned_; }

    // The last `count` words, as detect() is given them: one or two more when
    // the cut would fall inside a book's name, so "first | John 4 4" is not
    // read as the Gospel.
    static QStringList window(const QStringList& words, qsizetype count);

    // Whether the words name the book (a canonical name): said in them, not
    // carried over.
    static bool namesBook(const QStringList& words, const QString& book);

private:
    // The reading of words that start at the sentence naming the book.
    std::optional<SpokenRefResult> detectIn(const QStringList& words);

    SentenceCues lastCues_;
    bool lastMentioned_ = false;
    std::optional<SpokenBook> lastBook_;
    qint64 lastBookAt_ = 0;
};

} // namespace qv::speech_reading
