#pragma once

// The reading's decisions over a whole sermon: when a request in the words
// still coming is complete, where a move lands, what Auto may send and to
// which side, and when the words read aloud correct the verse up.
//
// It keeps what those decisions remember (the reading place, the words read
// aloud since a verse went up, the verses an echo may not put back, the last
// reference auto-fire passed) and asks its host for the rest: what a side
// shows, the words heard so far, and the Bible's texts, which may come later
// from a database. What it decides it hands to the host to carry out. No
// clock, no widget, no socket: the transcription controller is one host, a
// test can be another.

#include "features/bibles/bible_version.h"
#include "features/speech_reading/read_aloud.h"
#include "features/speech_reading/reading_place.h"
#include "features/speech_reading/sermon_command_classifier.h"
#include "features/speech_reading/spoken_reference_detector.h"
#include "features/speech_reading/target_verse.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

namespace qv::speech_reading {

// What Auto may send: nothing (manual), to the preview, or live.
enum class AutoSends { nothing, preview, live };

// The passage of `verses` from `verse` (to `verseEnd`, at most three verses,
// each after its number) with the last verse it reaches; nothing when the
// chapter lacks the verse.
std::optional<std::pair<QString, int>> passageIn(const std::map<int, QString>& verses, int verse,
                                                 std::optional<int> verseEnd);

// Whether the words said after a verse's numbers (lower case, no marks, as
// `ReferenceCues::wordsAfterNumbers`) are the first words of its text: it is
// read aloud ("james two twenty one was"), not said to be seen somewhere.
bool opensWith(const QString& verseText, const QStringList& said);

// The words the detector reads: the last `windowWords` of the words heard
// (`recentWords`, the kept lines' last words) and the words still coming
// (`partial`), with where each line starts among them; a final line just
// kept (`line`, not yet among the `lineCount` lines `lineAt` gives) longer
// than that is read whole.
SpokenWindow readingWindow(const QStringList& recentWords, qsizetype lineCount,
                           const std::function<const QString&(qsizetype)>& lineAt,
                           const QString& partial, const QString& line, int windowWords);

class ReadingHost {
public:
    virtual ~ReadingHost() = default;

    // The session.
    virtual AutoSends autoSends() const = 0;
    // Something carries the decisions out (a console is there).
    virtual bool acts() = 0;
    // The words heard: every word of the kept lines, those and the words
    // still coming, the last kept ones (the first of them at word
    // `wordsKept() - recentWords().size()`), and the words still coming.
    virtual int wordsKept() const = 0;
    virtual int wordsHeard() const = 0;
    virtual const QStringList& recentWords() const = 0;
    virtual QString wordsComing() const = 0;

    // The side decided for: the live verse (`live`), else the preview's.
    virtual std::optional<TargetVerse> shown(bool live) = 0;
    // A song is live or in the preview: "verse 3" may be its verse.
    virtual bool songUp() = 0;

    // Decisions. A detection goes up: into the preview, and live too with
    // `live`.
    virtual void stage(const TargetVerse& verse, const QString& text, const QString& version,
                       bool live) = 0;
    // A move, or a correction, to that verse of its own chapter.
    virtual void showVerse(const TargetVerse& verse, bool live) = 0;
    // With no place: from the verse shown, or of the chapter loaded.
    virtual void stepShown(int step, bool live) = 0;
    virtual void gotoVerseShown(int verse, std::optional<int> verseEnd, bool live) = 0;

    // The Bible. A chapter read lately, at hand; nothing when it must be
    // read first.
    virtual const std::map<int, QString>* chapterAtHand(const QString& book, int chapter) const = 0;
    // Whether any text can be read at all.
    virtual bool hasBible() const = 0;
    // Reads the verses' passages (an empty text for one its chapter lacks,
    // none at all without a Bible) and hands them to `then`; stops early,
    // calling nothing, once `wanted` says no after a read. `then` may run at
    // once.
    virtual void readTexts(QList<TargetVerse> verses, std::function<bool()> wanted,
                           std::function<void(QStringList)> then) = 0;
};

class SermonReading {
public:
    // A reference read with its book carried over from earlier words.
    static constexpr double kContinuationConfidence = 0.3;
    // A reading that names no verse and not the word "chapter" ("James, 12,
    // asked me"): listed, below both modes' thresholds.
    static constexpr double kGuessConfidence = 0.6;
    static constexpr double kAutoThreshold = 1.0;
    static constexpr double kHybridThreshold = 0.8;
    static constexpr int kSuppressAfterMoveWords = 25;
    // "Verse N" that more than one chapter being read has is compared with
    // each of their verses once at least this many words follow the number:
    // its first words may open one of them alone.
    static constexpr int kWordsToOpenAVerse = 2;
    // The words still coming after such a "verse N" are compared once they
    // hold this many words that tell one verse from another.
    static constexpr int kTellingWordsToCompare = 4;
    // A request in the words still coming followed by the start of a clause
    // ("next verse we ...") acts once this many words follow it.
    static constexpr int kWordsAfterAClause = 3;
    // Words heard after "verse N" before it acts when a clause opens after it
    // ("verse 3 is for the choir alone").
    static constexpr int kWordsAfterAVerse = 5;
    // The words after a chapter named alone that its first verse must open
    // with before it goes up as read aloud ("Psalm 121, I will lift").
    static constexpr qsizetype kWordsReadOfTheFirstVerse = 3;
    // Singing named within this many words before a verse request keeps it
    // waiting for its clause as a song's verse might.
    static constexpr int kSongNearbyWords = 30;
    // A song named within this many words (some 40 s of speech), or one
    // up on a side, is in the service: the clause after "verse N" may still
    // name who sings it. With none, a verse number in a passage being read is
    // the text's from the word after it.
    static constexpr int kSongInServiceWords = 100;

    explicit SermonReading(ReadingHost& host) : host_(host) {}
    SermonReading(const SermonReading&) = delete;
    SermonReading& operator=(const SermonReading&) = delete;

    // ------------------------------------------------------------ words
    // A final line kept, its first word at `start` of the session's words.
    void keep(const QStringList& words, qint64 start);

    // ------------------------------------------------------------ requests
    // The request a final line makes, if any (`line` as said: its marks tell
    // where its sentences end).
    std::optional<SermonCommand> requestIn(const QString& line,
                                           const QList<bibles::BibleVersion>& versions) const;
    // The first word after the request of a final line, of the session's
    // words (the line's words are heard).
    qint64 requestEndInLine(const QString& normalizedLine) const;

    // A move asked for in the words still coming, once its words are
    // complete and the rest of its sentence can no longer make it none;
    // nothing means wait. `end`: how many of the words are the request's.
    struct RequestComing {
        SermonCommand command;
        qsizetype end = 0;
    };
    std::optional<RequestComing> requestComing(const QString& partial,
                                               const QList<bibles::BibleVersion>& versions);

    // Carries out a move (next, previous, a verse, a chapter) asked for in
    // the normalised `line`; `from`: the first word after the request, from
    // which what is read aloud is compared with the verse it shows.
    void move(const SermonCommand& command, const QString& line, qint64 from);

    // ------------------------------------------------------------ detections
    // A reference the local detector read, as the reading takes it.
    struct HeardReference {
        SpokenRefResult result;
        // Verse 1 for a chapter named alone.
        int verse = 0;
        bool chapterOnly = false;
        double confidence = 1.0;
        // Auto-fire may put it on screen: not a chapter alone, nor a verse
        // joined by "and", from words still coming.
        bool mayStage = true;
        // What the whole line says of a reference listed from its words
        // still coming: its confidence stands on the card.
        bool restates = false;
        ReferenceCues cues;
        // The chapter-only guess this device listed, which the named verse
        // replaces in the list.
        std::optional<TargetVerse> guessGivesWay;
        // Held back only for the words after its numbers, its text not at
        // hand: once read, its own first words there (`opensWith`) put it up.
        bool itsTextMayDecide = false;
    };
    // What a detection pass heard in the words still coming (`partial`), or
    // in the final line just kept (`line`, with no partial), of line number
    // `heardIn`; nothing when it is the reading heard last said again.
    std::optional<HeardReference> hear(SpokenRefResult result, const QString& partial,
                                       const QString& line, quint64 heardIn);
    // Whether `heard` is the chapter-only guess this device listed itself.
    bool isOwnGuess(const TargetVerse& heard) const;
    // The reference was listed; `ownGuess`: as a guess of this device's own,
    // which gives way when its verse is named.
    void listed(const TargetVerse& heard, bool ownGuess);
    // The reference held back for the words after its numbers goes up after
    // all (its text shows it is read aloud): what follows confirms no more.
    void heldBackGoesUp(const TargetVerse& heard);
    // The detections were cleared, or a new session starts: nothing heard.
    void forgetHeard();

    struct Detection {
        // With the end of a range as heard.
        TargetVerse reference;
        QString text;
        QString version;
        bool verified = false;
        double confidence = 0.0;
    };
    // Stages a detection heard at word `wordCount` when Auto may send it;
    // true when it did.
    bool autoFire(const Detection& detection, int wordCount, const ReferenceCues& cues);

    // ------------------------------------------------------------ read aloud
    // Shows the verse the words read instead of the one the reading put up,
    // once they clearly read it. `partial`: the words still coming.
    void checkReadAloud(const QString& partial);

    // ------------------------------------------------------------ forgetting
    // A new session: the place and the words read aloud go.
    void forgetPlace();
    // The transcript cleared: also auto-fire's memory.
    void clear();

    const ReadingPlace& place() const { return place_; }

private:
    // Where a move asked for in `line` acts while the side shows `shown`.
    struct MovePlaces {
        std::optional<TargetVerse> mainText;
        bool inMainText = false;
        std::optional<TargetVerse> detour;
        std::optional<TargetVerse> place;
    };
    bool live() const { return host_.autoSends() == AutoSends::live; }
    // A song named in the words heard just before the first `requestEnd`
    // words of `partial`, or in those.
    bool songNearby(const QString& partial, qsizetype requestEnd) const;
    // A song up on a side, or named within kSongInServiceWords words.
    bool songInService(const QString& partial, qsizetype requestEnd);
    std::optional<TargetVerse> shown() { return host_.acts() ? host_.shown(live()) : std::nullopt; }
    MovePlaces movePlaces(const QString& line, const std::optional<TargetVerse>& shown) const;
    // "Verse N" acts in the place at its number: the preacher sent the
    // listeners there by name and cited nothing since.
    bool sentToPlace(const MovePlaces& places) const;
    // The verses "verse N" may name there: the place's first, then the
    // citation shown, the main text's and the last citation's; the cited
    // chapter's alone when only it has that verse; none without a place or
    // such a verse.
    QList<TargetVerse> verseCandidates(const MovePlaces& places, int verse,
                                       std::optional<int> verseEnd) const;
    // The words said after "verse N" in `line` already read one of its
    // verses clearly, from chapters at hand.
    bool readsOneClearly(const GotoVerseCommand& command, const QString& line,
                         const std::optional<TargetVerse>& shown) const;
    // The texts of these verses from chapters at hand (empty for a verse its
    // chapter lacks); nothing when a chapter must be read first.
    std::optional<QStringList> textsAtHand(const QList<TargetVerse>& verses) const;
    // A move to `to` (nothing when it leads out of the chapter), from the
    // reading place; `shown` is what the side it acts on shows. `watchFrom`:
    // the words from this one on are compared with the verse shown.
    void moveInReadingPlace(const std::optional<TargetVerse>& to,
                            const std::optional<TargetVerse>& shown, bool live,
                            std::optional<qint64> watchFrom = std::nullopt);
    // The reading put `shown` up: the words said from word `from` on are
    // compared with it and the verses they may read instead.
    void watchReadAloud(const TargetVerse& shown, qint64 from);

    // The reading of the newest pass that went on to list one, as that pass
    // decided it: what a newer line says is measured against it.
    struct HeardRef {
        QString book;
        int chapter = 0;
        bool chapterOnly = false;
        int verse = 0;
        // The end of a range as heard.
        std::optional<int> verseEnd;
        // Listed from an interim text that named the chapter alone, and not
        // staged: the words still coming may name the verse.
        bool heldBack = false;
        // As the record was listed: 1.0, a guess's or a continuation's.
        double confidence = 1.0;
        // The line it was heard in: only that line's words confirm it.
        quint64 line = 0;
        // A chapter named alone put up from the words still coming: the
        // line's final text is read for it once more.
        bool upBeforeItsLine = false;
    };

    ReadingHost& host_;
    std::optional<HeardRef> heardRef_;
    // The chapter-only guess whose record this device put in the list
    // itself; only such a record gives way when its verse is named.
    std::optional<TargetVerse> ownGuess_;
    // The readings listed and held back from the words of line `heldLine_`
    // while it was coming.
    quint64 heldLine_ = 0;
    QSet<QString> heldThisLine_;
    SermonCommandClassifier classifier_;
    // Where verse moves act: the chapter the preacher named last.
    ReadingPlace place_;
    // The words read aloud since the reading put its last verse up.
    ReadAloud readAloud_;
    // The verse the reading put up last, once the words said since read it
    // aloud.
    std::optional<TargetVerse> readAloudShown_;
    // What that side showed as the reading put its last verse up: the verse
    // is on its way while it still shows this.
    std::optional<TargetVerse> readAloudBefore_;
    int lastAutoFireWordCount_ = -1;
    // The word after the last kept line that named singing or a song.
    std::optional<qint64> songNamedAt_;
    // The reference that passed auto-fire's word count last: a range that
    // widens it, said with the same words (a final line after its interim
    // text), may pass too.
    std::optional<TargetVerse> lastAutoFireReference_;
    // Verses left by a move, which an echo does not put back before word N.
    std::map<QString, int> suppressedUntil_;
};

} // namespace qv::speech_reading
