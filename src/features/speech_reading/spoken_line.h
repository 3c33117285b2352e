#pragma once

// One reading of what a preacher said: the words split into sentences, each
// with the cues that tell whether a passage in it is asked for, read, or
// only mentioned. The reference detector and the moves both judge a passage
// by the sentence it stands in, never by the word next to its number.

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv::speech_reading {

enum class SentenceCue : unsigned {
    // Asks now: "let's", "please", "now", "today", "turn to".
    request = 1u << 0,
    // Sends the listeners somewhere: "turn to", "go to", "you find it in".
    destination = 1u << 1,
    // Said of another time: "years ago", "once", "last week", "as a boy".
    time = 1u << 2,
    // Says how often: "a thousand times", "over and over", "every morning".
    count = 1u << 3,
    // Tells of someone saying or hearing it: "I heard", "I remember", "quoted".
    telling = 1u << 4,
    // A song's words: "hymn", "choir", "sing", "stanza", "chorus".
    song = 1u << 5,
};
Q_DECLARE_FLAGS(SentenceCues, SentenceCue)
Q_DECLARE_OPERATORS_FOR_FLAGS(SentenceCues)

struct SpokenSentence {
    // The sentence's words as the moves read them: lower case, every mark a
    // blank ("let's" is "let s").
    QStringList words;
    // Index in the words read of its first word, and how many it has there.
    qsizetype first = 0;
    qsizetype size = 0;
    SentenceCues cues;
    // A time, count or telling cue not overruled by a request after it: the
    // passages of the sentence are mentioned, not asked for.
    bool mentions = false;
};

class SpokenLine {
public:
    // Reads words of one or more lines; `lineStarts` holds the index where
    // each line starts. A sentence ends at ".", "!", "?" or ":" after a
    // word, and at the end of a line that has no punctuation at all (a
    // recogniser's lowercase text).
    static SpokenLine read(const QStringList& words, const QList<qsizetype>& lineStarts = {});

    const QList<SpokenSentence>& sentences() const { return sentences_; }
    // The sentence holding word `index` of the reading; the last one for an
    // index past the end.
    const SpokenSentence& sentenceAt(qsizetype index) const;
    bool isEmpty() const { return sentences_.isEmpty(); }

private:
    QList<SpokenSentence> sentences_;
};

// A word as the readers compare it: lower case, letters and digits only
// ("Verse:" is "verse", "thirty-two" is "thirtytwo").
QString bareWord(const QString& word);

// Whether a bare word is the word for verses as said or printed: "verse",
// "verses", "v", "vs".
bool namesVerses(QStringView bare);

// Whether a word ends its sentence: ".", "!", "?", ":" or ";" after it, with
// any closing quotes or brackets ("23.", "me?”", "verse:"). The one rule of
// where a sentence ends, for every reader of the words.
bool endsASentence(QStringView word);
// Whether a word ends a statement: ".", "!" or "?". A colon or semicolon ends
// a sentence but joins the clauses of one statement, which the cues around a
// reference are read from ("Our text this morning: Romans 8").
bool endsAStatement(QStringView word);

// The cues of a sentence's words (lower case, no marks), read by the table in
// spoken_line.cpp.
SentenceCues cuesOf(const QStringList& words, bool* mentions = nullptr);

// Whether a sentence's words (lower case, no marks) open by handing the
// church a verse to keep now: "Learn Romans 10:9 by heart this week", "I want
// you to write Joshua 1:9 on a card", "so tape it to your mirror". What it is
// to be written on, learned by or seen every morning then says no mention.
bool opensWithACharge(const QStringList& words);

// Whether words (lower case, no marks) open with a row of that table that
// says a passage is only mentioned (another time, a count, told of, seen
// elsewhere; not a song's): `said` for a whole row ("from memory", "on the
// wall"), `mayFollow` while the next word may still complete or cancel one
// ("from", "on the", "once").
enum class MentionOpening { none, mayFollow, said };
MentionOpening mentionOpening(const QStringList& words);
// The same for the words after a passage, with the words of its sentence
// before it: a row said around the passage counts too ("learns | John 3:16
// | by heart").
MentionOpening mentionAround(const QStringList& before, const QStringList& after);

} // namespace qv::speech_reading
