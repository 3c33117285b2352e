#include "features/speech_reading/spoken_moves.h"

#include "features/references/bible_book_maps.h"
#include "features/speech_reading/spoken_book_names.h"
#include "features/speech_reading/spoken_line.h"
#include "features/speech_reading/spoken_numbers.h"
#include "features/speech_reading/spoken_reference_detector.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace qv::speech_reading {

namespace {

using Phrase = QStringList;

enum class Move { next, previous };

struct Target {
    Phrase words;
    Move move;
    // "next", "the previous": the word that follows is what it is next of
    // ("next week", "the previous page"), so nothing may follow but closing
    // words.
    bool endsInAdjective = false;
};

// Phrases written as "go to|go back to|look at".
QList<Phrase> phrases(const char* list) {
    QList<Phrase> out;
    for (const QString& phrase : QString::fromLatin1(list).split(u'|'))
        out.append(phrase.split(u' '));
    // Longest first, so that "go back to" is tried before "go".
    std::stable_sort(out.begin(), out.end(),
                     [](const Phrase& a, const Phrase& b) { return a.size() > b.size(); });
    return out;
}

struct Vocabulary {
    // Words from which a request may start inside a line.
    QList<Phrase> openers = phrases("now|okay|ok|alright|all right|lets|let s|let us|please");
    // Words before the request that change nothing.
    QList<Phrase> fillers = phrases(
        "now|okay|ok|alright|all right|so|and|then|well|right|yes|yeah|amen|um|uh|oh|church|"
        "friends|everybody|everyone|please|just|lets|let s|let us|can we|could we|can you|"
        "could you|would you|will you|we ll|we will|we re going to|we are going to|"
        "were going to|i want to|i want us to|want to|going to|gonna|go ahead and|quickly|"
        "together|no|sorry|oops|wait|actually|hold on|hang on|"
        "finally|lastly|and finally|last of all|here is|here s|heres|and here is|"
        // The open chapter named as such: "back in our text, verse 7".
        "back in our text|back in the text|back to our text|in our text|here in our text|"
        "back in our passage|back in the passage|back to our passage|in our passage|"
        "back to the main text|back in the main text|in the main text|"
        // The readings of a service: "now back to the Gospel, verse 16".
        "back to the gospel|back in the gospel|return to the gospel|in the gospel|"
        "to the gospel|back to the first reading|back in the first reading|"
        "return to the first reading|in the first reading|to the first reading|"
        "back to the second reading|back in the second reading|in the second reading|"
        "return to the second reading|to the second reading|back to the psalm|"
        "back in the psalm|in the psalm|return to the psalm|to the psalm|back to the epistle|"
        "back in the epistle|in the epistle|to the epistle|back to the reading|"
        "back in the reading|in the reading");
    // Verbs that move the listeners' eyes, with the small words that may
    // follow them in any order ("skip on down to", "come on back to", "back
    // up with me to"): a new verb or particle is a word of these lists.
    QSet<QString> motionVerbs = {
        "go",   "come",   "drop", "skip", "slide", "hop",      "jump",     "move",   "turn",
        "flip", "head",   "get",  "step", "scoot", "scroll",   "listen",   "hear",   "attend",
        "look", "glance", "read", "see",  "check", "notice",   "back",     "take",   "swing",
        "run",  "zip",    "walk", "keep", "carry", "continue", "straight", "return", "returning"};
    QList<Phrase> particles =
        phrases("on|back|up|down|over|ahead|forward|right|along|again|now|here|real quick|quickly|"
                "going|reading|straight|"
                "with me|with us|a little|a bit|the words of|a look|a glance|"
                "in our text|in the text|to our text|to the text|in our passage|to our passage|"
                "to the main text|in the main text|"
                "to the gospel|in the gospel|to the first reading|in the first reading|"
                "to the second reading|in the second reading|to the psalm|in the psalm");
    // Where the particles end: the verse follows.
    QList<Phrase> motionEnds = phrases("to|at|into|unto|in|on to|onto");
    // Verbs of showing.
    QList<Phrase> verbs = phrases(
        "go|go to|go on to|go back to|go down to|go up to|move|move to|move on to|move back to|"
        "step|jump|jump to|jump back to|jump down to|skip|skip to|skip down to|skip ahead to|"
        "turn to|turn back to|look at|take a look at|read|read with me|show|show me|show us|"
        "put up|bring up|pull up|give me|give us|see|on to|onto|down to|over to|up to|back to|"
        "to|continue with|continue to|get|"
        "go with me to|go back with me to|go down with me to|go on with me to|turn with me to|"
        "turn back with me to|come with me to|come back with me to|come back to|come down to|"
        "look with me at|jump back with me to|jump down with me to|skip down with me to|flip to|"
        "flip back to|drop down to|on into|into|over in|turn over to|over into|go on into|"
        "read on to|read on into|direct your attention to|i direct your attention to|"
        "turn your attention to|let me direct your attention to|let me take you to|"
        "i want you to look at|i want you to see|attend to|at");
    QList<Target> targets = [] {
        QList<Target> list;
        const auto add = [&](const char* words, Move move, bool adjective) {
            for (const Phrase& p : phrases(words))
                list.append({p, move, adjective});
        };
        add("next|the next", Move::next, true);
        add("previous|the previous", Move::previous, true);
        add("next verse|the next verse|next one|the next one|next scripture|the next scripture|"
            "the following verse|following verse|the verse after|the verse after that|"
            "forward a verse|forward one verse|forward 1 verse|ahead a verse|ahead one verse|"
            "on a verse|on one verse|one verse forward|a verse forward|one verse on|"
            // Reading on.
            "keep going|keep reading|keep on reading|read on|carry on|carry on reading|"
            "continue|continue reading|go on reading|read the next verse|read the next one",
            Move::next, false);
        add("previous verse|the previous verse|previous one|the previous one|the verse before|"
            "the verse before that|back a verse|back one verse|back 1 verse|back one|back 1|"
            "a verse back|one verse back|back up a verse|back up one|back up one verse",
            Move::previous, false);
        std::stable_sort(list.begin(), list.end(), [](const Target& a, const Target& b) {
            return a.words.size() > b.words.size();
        });
        return list;
    }();
    // Words that may close a request.
    QList<Phrase> closing =
        phrases("please|now|church|together|everybody|everyone|again|then|there|thanks|thank you|"
                "with me|with us|for me|for us|on the screen|on screen|up|if you would|if you will|"
                "if you can|for a moment|real quick|quickly|as well|too|friends|amen|"
                "for a second|for a minute|in our text|in our passage|in the text|y all|"
                "with me real quick|right now");
    // Bible version names, as "in the king james" may close a request.
    QList<Phrase> versions = [] {
        QList<Phrase> list;
        for (const auto& [spoken, abbreviation] : bibleVersionNames())
            list.append(spoken.split(u' '));
        return list;
    }();
};

const Vocabulary& vocabulary() {
    static const Vocabulary v;
    return v;
}

bool matchAt(const QStringList& tokens, qsizetype at, const Phrase& phrase) {
    if (at + phrase.size() > tokens.size())
        return false;
    for (qsizetype i = 0; i < phrase.size(); ++i)
        if (tokens[at + i] != phrase[i])
            return false;
    return true;
}

qsizetype skipAll(const QStringList& tokens, qsizetype at, const QList<Phrase>& list) {
    for (bool more = true; more;) {
        more = false;
        for (const Phrase& p : list) {
            if (matchAt(tokens, at, p)) {
                at += p.size();
                more = true;
                break;
            }
        }
    }
    return at;
}

// "in the new king james", "from the niv version" after the request.
qsizetype skipVersionName(const QStringList& tokens, qsizetype at) {
    qsizetype from = at;
    if (from < tokens.size() && (tokens[from] == u"in" || tokens[from] == u"from"))
        ++from;
    if (from < tokens.size() && tokens[from] == u"the")
        ++from;
    for (const Phrase& name : vocabulary().versions) {
        for (const qsizetype start : {from, at}) {
            if (matchAt(tokens, start, name))
                return start + name.size();
        }
    }
    return at;
}

// Nothing after the request but closing words.
bool closes(const QStringList& tokens, qsizetype at) {
    at = skipAll(tokens, at, vocabulary().closing);
    at = skipVersionName(tokens, at);
    return skipAll(tokens, at, vocabulary().closing) == tokens.size();
}

bool isDigits(const QString& token) {
    return !token.isEmpty() && std::all_of(token.cbegin(), token.cend(),
                                           [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// 1 to 999, in digits or one number word (compounds are folded already).
std::optional<int> verseNumber(const QString& token) {
    int value = 0;
    if (isDigits(token) && token.size() <= 3) {
        value = token.toInt();
    } else {
        const auto word = references::numberWords().constFind(token);
        if (word == references::numberWords().constEnd())
            return std::nullopt;
        value = word->toInt();
    }
    if (value < 1 || value > 999)
        return std::nullopt;
    return value;
}

bool oneOf(const QStringList& tokens, qsizetype at, std::initializer_list<const char16_t*> words) {
    if (at >= tokens.size())
        return false;
    return std::any_of(words.begin(), words.end(),
                       [&](const char16_t* w) { return tokens[at] == QStringView(w); });
}

struct Verses {
    GotoVerseCommand command;
    // Index of the first token after them.
    qsizetype next = 0;
};

// "verse 12", "verses 4 through 7", "verses eight and nine".
std::optional<Verses> versesAt(const QStringList& tokens, qsizetype at) {
    if (at + 1 >= tokens.size() || (tokens[at] != u"verse" && tokens[at] != u"verses"))
        return std::nullopt;
    const auto first = verseNumber(tokens[at + 1]);
    // "verse one thousand" is no verse one.
    if (!first || oneOf(tokens, at + 2, {u"hundred", u"thousand"}))
        return std::nullopt;
    Verses verses{GotoVerseCommand{*first, std::nullopt}, at + 2};
    const qsizetype connector = verses.next;
    if (connector + 1 < tokens.size()) {
        const QString& word = tokens[connector];
        const auto last = verseNumber(tokens[connector + 1]);
        // "and" joins the next verse alone: "verses 4 and 7" are two verses.
        if (last && ((joinsARange(word) && *last > *first) ||
                     (joinsTheNextVerse(word) && *last == *first + 1))) {
            verses.command.verseEnd = *last;
            verses.next = connector + 2;
        } else if (joinsTheNextVerse(word) && tokens[connector + 1] == u"verse" &&
                   connector + 2 < tokens.size()) {
            // "verse 26 and verse 27": the two verses, as "verses 26 and 27".
            if (const auto next = verseNumber(tokens[connector + 2]); next && *next == *first + 1) {
                verses.command.verseEnd = *next;
                verses.next = connector + 3;
            }
        }
    }
    return verses;
}

// "verse 3 of Amazing Grace" is a hymn's; "verse 12 of chapter 3", "verse
// 176 of the psalm" are the open chapter's, "verse 5 of psalm 91" is not.
bool goesOnAboutAnotherText(const QStringList& tokens, qsizetype at) {
    if (oneOf(tokens, at, {u"in", u"from"}))
        return true;
    if (!oneOf(tokens, at, {u"of"}))
        return false;
    qsizetype word = at + 1;
    if (oneOf(tokens, word, {u"the", u"this", u"that", u"our", u"your"}))
        ++word;
    if (oneOf(tokens, word, {u"psalm"}))
        return word + 1 < tokens.size() && verseNumber(tokens[word + 1]).has_value();
    return !oneOf(tokens, word, {u"chapter", u"passage", u"text", u"reading"});
}

bool isNumberToken(const QString& token) {
    return isDigits(token) || references::numberWords().contains(token) || token == u"chapter";
}

// A book named before `end`, with or without a number: "Matthew tells it
// too, in the ninth chapter" is Matthew's chapter, not the open book's.
bool namesABookBefore(const QStringList& tokens, qsizetype end) {
    for (qsizetype i = 0; i < end; ++i) {
        QString form;
        for (qsizetype n = 0; n < 3 && i + n < end; ++n) {
            form += (n ? QStringLiteral(" ") : QString()) + tokens[i + n];
            if (form == u"psalm" || spokenBookNames().find(form) != nullptr)
                return true;
        }
    }
    return false;
}

// A book named with a number before `end`: the line holds a reference.
bool namesAReferenceBefore(const QStringList& tokens, qsizetype end) {
    for (qsizetype i = 0; i < end; ++i) {
        QString form;
        for (qsizetype n = 0; n < 3 && i + n < end; ++n) {
            form += (n ? QStringLiteral(" ") : QString()) + tokens[i + n];
            const bool book = form == u"psalm" || spokenBookNames().find(form) != nullptr;
            if (book && i + n + 1 < tokens.size() && isNumberToken(tokens[i + n + 1]))
                return true;
        }
    }
    return false;
}

struct Chapter {
    GotoChapterCommand command;
    qsizetype next = 0;
    // Said as the next or the previous chapter ("the very next chapter,
    // chapter 12").
    bool stepped = false;
};

// "starting at", "beginning with", "from": words between a chapter and the
// verse it starts at.
qsizetype skipToTheVerse(const QStringList& tokens, qsizetype at) {
    static const QList<Phrase> leadIns =
        phrases("starting at|starting in|starting with|starting from|beginning at|beginning in|"
                "beginning with|beginning from|from|at|and|in");
    const qsizetype after = skipAll(tokens, at, leadIns);
    if (after < tokens.size() && (tokens[after] == u"verse" || tokens[after] == u"verses"))
        return after;
    return at;
}

// "chapter 6 verses 1 and 2", "the next chapter", "the chapter before", "the
// following chapter, chapter 6": a chapter of the book being read.
std::optional<Chapter> chapterAt(const QStringList& tokens, qsizetype at) {
    static const QList<Phrase> after =
        phrases("the next chapter|next chapter|the following chapter|following chapter|"
                "the chapter after|the chapter after that|the chapter after this|"
                "the very next chapter|very next chapter");
    static const QList<Phrase> before =
        phrases("the previous chapter|previous chapter|the chapter before|"
                "the chapter before that|the chapter before this");
    Chapter chapter;
    qsizetype next = at;
    for (const Phrase& p : after)
        if (next == at && matchAt(tokens, at, p)) {
            chapter.command.step = 1;
            next = at + p.size();
        }
    for (const Phrase& p : before)
        if (next == at && matchAt(tokens, at, p)) {
            chapter.command.step = -1;
            next = at + p.size();
        }
    // The chapter itself, said after the words that lead to it.
    if (next + 1 < tokens.size() && tokens[next] == u"chapter") {
        const auto number = verseNumber(tokens[next + 1]);
        if (!number || oneOf(tokens, next + 2, {u"hundred", u"thousand"}))
            return std::nullopt;
        chapter.command.chapter = *number;
        chapter.command.step = 0;
        next += 2;
    }
    if (next == at)
        return std::nullopt;
    chapter.stepped = chapter.command.step != 0 || next - at > 2;
    if (const auto verses = versesAt(tokens, skipToTheVerse(tokens, next))) {
        chapter.command.verse = verses->command.verse;
        chapter.command.verseEnd = verses->command.verseEnd;
        next = verses->next;
    }
    chapter.next = next;
    return chapter;
}

bool verseNumberCounts(const QStringList& tokens, qsizetype at);

// "what does the next verse say", "what does the following verse say".
std::optional<SermonCommand> askedWhatItSays(const QStringList& tokens, qsizetype at) {
    if (!matchAt(tokens, at, {QStringLiteral("what"), QStringLiteral("does")}))
        return std::nullopt;
    at += 2;
    for (const Target& target : vocabulary().targets) {
        if (target.endsInAdjective || !matchAt(tokens, at, target.words))
            continue;
        const qsizetype said = at + target.words.size();
        if (!oneOf(tokens, said, {u"say"}) || !closes(tokens, said + 1))
            return std::nullopt;
        if (target.move == Move::next)
            return NextVerseCommand{};
        return PreviousVerseCommand{};
    }
    return std::nullopt;
}

std::optional<SermonCommand> requestAt(const QStringList& tokens, qsizetype start) {
    const Vocabulary& v = vocabulary();
    const qsizetype afterFillers = skipAll(tokens, start, v.fillers);
    QList<std::pair<qsizetype, bool>> verbEnds;
    for (const Phrase& verb : v.verbs)
        if (matchAt(tokens, afterFillers, verb))
            verbEnds.append({afterFillers + verb.size(), true});
    if (afterFillers < tokens.size() && v.motionVerbs.contains(tokens[afterFillers])) {
        const qsizetype particles = skipAll(tokens, afterFillers + 1, v.particles);
        verbEnds.append({particles, true});
        for (const Phrase& end : v.motionEnds)
            if (matchAt(tokens, particles, end))
                verbEnds.append({particles + end.size(), true});
    }
    verbEnds.append({afterFillers, false});

    if (auto asked = askedWhatItSays(tokens, afterFillers))
        return asked;
    for (const auto& [at, hasVerb] : verbEnds) {
        if (const auto chapter = chapterAt(tokens, at)) {
            // "the very next chapter, chapter 12 verse 1 and 2 wherefore
            // seeing ...": a verse named goes on with what is read there.
            if (closes(tokens, chapter->next) ||
                ((hasVerb || chapter->stepped) && chapter->command.verse &&
                 !goesOnAboutAnotherText(tokens, chapter->next) &&
                 !verseNumberCounts(tokens, chapter->next)))
                return chapter->command;
            continue;
        }
        if (const auto verses = versesAt(tokens, at)) {
            if (closes(tokens, verses->next) || !goesOnAboutAnotherText(tokens, verses->next))
                return verses->command;
            continue;
        }
        for (const Target& target : v.targets) {
            if (!matchAt(tokens, at, target.words))
                continue;
            const qsizetype after = at + target.words.size();
            const bool asked =
                closes(tokens, after) || (!target.endsInAdjective && hasVerb &&
                                          !oneOf(tokens, after, {u"of", u"in", u"from"}));
            if (!asked)
                continue;
            if (target.move == Move::next)
                return NextVerseCommand{};
            return PreviousVerseCommand{};
        }
    }
    return std::nullopt;
}

// A request may also start inside a line at a verb that tells the screen
// where to go ("I love this. Go back a verse."; the sentence marks are gone),
// but not where the verb has a subject or is said of something to come
// ("where do we go next", "I want you to go back a verse someday").
bool startsARequestInside(const QStringList& tokens, qsizetype at) {
    static const QSet<QString> verbs = {"go",   "move", "jump", "skip",
                                        "turn", "look", "take", "flip"};
    static const QSet<QString> saidBefore = {"do",    "does",   "did",   "will",  "would", "can",
                                             "could", "should", "shall", "must",  "might", "may",
                                             "let",   "make",   "to",    "ll",    "d",     "s",
                                             "re",    "ve",     "not",   "never", "always"};
    static const QSet<QString> subjects = {"i",      "we",     "they", "he",    "she",
                                           "who",    "people", "god",  "jesus", "lord",
                                           "christ", "which",  "that"};
    if (at == 0 || !verbs.contains(tokens[at]))
        return false;
    const QString& before = tokens[at - 1];
    const QString twoBefore = at > 1 ? tokens[at - 2] : QString();
    // "Read it. Look at verse 12." but "does it go next"; "Thank you. Go
    // back a verse." but "if you go back a verse".
    if (before == u"it")
        return !saidBefore.contains(twoBefore);
    if (before == u"you")
        return twoBefore == u"thank";
    return !subjects.contains(before) && !saidBefore.contains(before);
}

bool holdsAnyOf(const QStringList& tokens, const QSet<QString>& words) {
    return std::any_of(tokens.cbegin(), tokens.cend(),
                       [&](const QString& t) { return words.contains(t); });
}

// A verse of a song or a poem: "we sang it in verse 2", "in verse 3 the
// hymn writer says".
bool speaksOfASong(const QStringList& tokens) {
    static const QSet<QString> words = {
        "hymn",   "hymns",   "hymnal", "song",   "songs",      "sing",   "sings",  "sang",
        "sung",   "singing", "singer", "chorus", "choir",      "carol",  "carols", "anthem",
        "poem",   "poems",   "poet",   "poetry", "lyric",      "lyrics", "stanza", "rhyme",
        "ballad", "tune",    "album",  "band",   "songwriter", "refrain"};
    return holdsAnyOf(tokens, words);
}

// Said of another time than now: "next week we will look in verse 17",
// "last week we saw in verse 3", "we will see that in verse 17".
bool saidOfAnotherTimeThanNow(const QStringList& tokens, qsizetype end) {
    static const QSet<QString> times = {"week", "sunday", "time", "year", "month", "night"};
    for (qsizetype i = 0; i < end; ++i) {
        const QString& word = tokens[i];
        if (word == u"yesterday" || word == u"tomorrow" || word == u"ago" || word == u"will" ||
            word == u"ll" || word == u"shall" || word == u"gonna")
            return true;
        if ((word == u"last" || word == u"next") && i + 1 < tokens.size() &&
            times.contains(tokens[i + 1]))
            return true;
        if (word == u"going" && oneOf(tokens, i + 1, {u"to"}))
            return true;
    }
    return false;
}

// A number that counts: "written in verse 400 years ago".
bool verseNumberCounts(const QStringList& tokens, qsizetype at) {
    return oneOf(tokens, at,
                 {u"years", u"year", u"times", u"days", u"weeks", u"months", u"people", u"hours",
                  u"minutes", u"percent", u"dollars", u"pages", u"lines"});
}

// A line that points the listeners at a verse of the open chapter, as the
// preacher reads on: "it says in verse 16", "in verse 16 he says", "down
// in verse 20", "Paul tells us in verse 3". Not a verse of a song or a poem,
// of another text ("in verse 3 of Amazing Grace", "in verse 16 of John 3"),
// of a reference named before it, or of another time.
std::optional<SermonCommand> verseInTheText(const QStringList& tokens) {
    if (speaksOfASong(tokens))
        return std::nullopt;
    for (qsizetype i = 0; i + 2 < tokens.size(); ++i) {
        if (tokens[i] != u"in")
            continue;
        // "back in chapter 1, verse 7, he told them": a verse of another
        // chapter of the book being read, named whole.
        if (const std::optional<Chapter> chapter = chapterAt(tokens, i + 1);
            chapter && chapter->command.chapter > 0 && chapter->command.verse) {
            if (goesOnAboutAnotherText(tokens, chapter->next) ||
                verseNumberCounts(tokens, chapter->next))
                continue;
            if (namesABookBefore(tokens, i) || saidOfAnotherTimeThanNow(tokens, i))
                return std::nullopt;
            return chapter->command;
        }
        const std::optional<Verses> verses = versesAt(tokens, i + 1);
        if (!verses || goesOnAboutAnotherText(tokens, verses->next) ||
            verseNumberCounts(tokens, verses->next))
            continue;
        if (namesAReferenceBefore(tokens, i) || saidOfAnotherTimeThanNow(tokens, i))
            return std::nullopt;
        return verses->command;
    }
    return std::nullopt;
}

// Most lines hold none of these words and are no move.
bool mayAskForAMove(const QStringList& tokens) {
    return std::any_of(tokens.cbegin(), tokens.cend(), [](const QString& t) {
        return t == u"next" || t == u"previous" || t == u"verse" || t == u"verses" ||
               t == u"back" || t == u"forward" || t == u"ahead" || t == u"following" ||
               t == u"before" || t == u"chapter" || t == u"keep" || t == u"on" ||
               t == u"continue" || t == u"carry";
    });
}

} // namespace

std::optional<SermonCommand> spokenMove(const QString& normalizedLine) {
    if (normalizedLine.isEmpty())
        return std::nullopt;
    // Compounds ("twenty five") as one number, ordinals as places ("the
    // 21st verse" is verse 21).
    QStringList tokens = normalizedLine.split(u' ');
    placeOrdinals(tokens);
    tokens = foldSpokenNumbers(tokens);
    if (!mayAskForAMove(tokens))
        return std::nullopt;
    if (auto move = requestAt(tokens, 0))
        return move;
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        bool opens = startsARequestInside(tokens, i);
        for (const Phrase& opener : vocabulary().openers)
            opens = opens || matchAt(tokens, i, opener);
        if (!opens)
            continue;
        if (namesAReferenceBefore(tokens, i))
            return std::nullopt;
        if (auto move = requestAt(tokens, i))
            return move;
    }
    return verseInTheText(tokens);
}

std::optional<SermonCommand> spokenMoveInLine(const QString& line) {
    QStringList said;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool blank = i == line.size() || line[i].isSpace();
        if (!blank && start < 0)
            start = i;
        if (blank && start >= 0) {
            said.append(line.sliced(start, i - start));
            start = -1;
        }
    }
    const SpokenLine reading = SpokenLine::read(said);
    for (const SpokenSentence& sentence : reading.sentences()) {
        const QString normalized =
            SermonCommandClassifier::normalize(said.mid(sentence.first, sentence.size).join(u' '));
        if (normalized.isEmpty())
            continue;
        const QStringList tokens = normalized.split(u' ');
        // A verse of a song, or one told of, counted or of another time, is
        // asked of nobody.
        const bool asks = !(sentence.cues & SentenceCue::song) && !sentence.mentions;
        if (asks) {
            if (auto move = spokenMove(normalized))
                return move;
        }
        // A request in a later sentence is the reference's, which the line's
        // detection shows.
        if (namesAReferenceBefore(tokens, tokens.size()))
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace qv::speech_reading
