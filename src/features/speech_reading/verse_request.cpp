#include "features/speech_reading/verse_request.h"

#include "features/speech_reading/sermon_command_classifier.h"
#include "features/speech_reading/spoken_line.h"

#include <QSet>
#include <algorithm>

namespace qv::speech_reading {

namespace {

bool sameChapterAsRequested(const TargetVerse& a, const TargetVerse& b) {
    return a.book == b.book && a.chapter == b.chapter;
}

// The words of the clause up to its sentence's end, as the cue table reads
// them: lower case, marks gone ("we'll" is "we ll").
QStringList clauseWords(const QStringList& said) {
    QStringList clause;
    for (const QString& word : said) {
        clause.append(word);
        if (endsASentence(word))
            break;
    }
    return SermonCommandClassifier::normalize(clause.join(u' ')).split(u' ', Qt::SkipEmptyParts);
}

// Who sings a verse, or what plays it: "the choir", "just the women".
bool singsOrPlays(const QString& word) {
    static const QSet<QString> words = {
        "choir",   "ladies",      "men",     "women",        "gentlemen", "children", "kids",
        "boys",    "girls",       "youth",   "congregation", "sopranos",  "altos",    "tenors",
        "basses",  "baritones",   "band",    "organ",        "piano",     "guitar",   "musicians",
        "singers", "soloist",     "worship", "praise",       "orchestra", "strings",  "brass",
        "balcony", "instruments", "bells",   "drums",        "solo"};
    return words.contains(word);
}

// Words a clause said of a song's verse may start with ("verse 3 is for
// the choir", "verse two we sing", "verse four, the ladies", "verse one
// everybody sings"): what follows them tells.
bool mayOpenASongsClause(const QString& word) {
    static const QSet<QString> words = {
        "we",    "you",  "they", "i",     "it",    "is",   "s",         "are",
        "was",   "will", "ll",   "shall", "would", "goes", "for",       "with",
        "on",    "at",   "to",   "as",    "when",  "if",   "that",      "which",
        "where", "next", "last", "first", "the",   "our",  "my",        "this",
        "all",   "let",  "lets", "us",    "just",  "only", "everybody", "everyone"};
    return words.contains(word);
}

bool isDeterminer(const QString& word) {
    return word == u"the" || word == u"our" || word == u"my" || word == u"this";
}

// After a determiner at `at`: "the father", "the last word" name no singer;
// "the last verse", "the whole" may still lead to one.
VerseClause afterADeterminer(const QStringList& words, qsizetype at, bool lastOfItsChapter) {
    if (at >= words.size())
        return VerseClause::open;
    static const QSet<QString> apart = {"whole", "rest", "front", "back", "left", "right"};
    if (apart.contains(words[at]))
        return VerseClause::open;
    static const QSet<QString> leading = {"last",  "first",  "final", "next",   "one",   "same",
                                          "other", "second", "third", "fourth", "older", "younger"};
    // "Verse 32, the last word of the chapter": the chapter's last verse is
    // the last of something only in its text.
    if (!leading.contains(words[at]) ||
        (lastOfItsChapter && (words[at] == u"last" || words[at] == u"final")))
        return VerseClause::text;
    if (at + 1 >= words.size())
        return VerseClause::open;
    static const QSet<QString> songParts = {"verse", "verses", "one",   "time", "stanza",
                                            "part",  "line",   "lines", "bit",  "of",
                                            "half",  "side",   "row",   "rows", "section"};
    return songParts.contains(words[at + 1]) ? VerseClause::open : VerseClause::text;
}

// The clause's plain words from `at` on.
VerseClause clauseFrom(const QStringList& words, qsizetype at, bool lastOfItsChapter) {
    if (at >= words.size())
        return VerseClause::open;
    const QString& first = words[at];
    // "verse 30 and Jesus", "and then verse 32, the last word": the clause
    // after the joining word tells.
    if (first == u"and" || first == u"then")
        return clauseFrom(words, at + 1, lastOfItsChapter);
    if (!mayOpenASongsClause(first))
        return VerseClause::text;
    if (isDeterminer(first))
        return afterADeterminer(words, at + 1, lastOfItsChapter);
    if (at + 1 >= words.size())
        return VerseClause::open;
    const QString& second = words[at + 1];
    // "verse 24 for a minute", "verse 7 with me": said of no one who sings.
    static const QSet<QString> linking = {"for", "with", "on", "at", "to"};
    if (linking.contains(first)) {
        if (isDeterminer(second))
            return afterADeterminer(words, at + 2, lastOfItsChapter);
        static const QSet<QString> people = {"everybody", "everyone", "all",  "us",   "you",
                                             "them",      "those",    "each", "both", "whoever",
                                             "anyone",    "that",     "just", "only"};
        return people.contains(second) ? VerseClause::open : VerseClause::text;
    }
    // "verse 3 we see", "verse 3 it says": the text read or told.
    static const QSet<QString> persons = {"we", "you", "they", "i", "it"};
    static const QSet<QString> told = {"see",    "saw",   "read",  "find",     "found", "learn",
                                       "notice", "hear",  "heard", "discover", "meet",  "says",
                                       "said",   "tells", "told",  "reads",    "get",   "got"};
    if (persons.contains(first) && told.contains(second))
        return VerseClause::text;
    // "Verses 44 and 45 are where it gets hard", not "is where the
    // sopranos come in": who or what is said of it.
    static const QSet<QString> being = {"is", "s", "are", "was"};
    static const QSet<QString> said = {"it",  "he",   "she",   "they", "we",
                                       "you", "paul", "jesus", "god",  "things"};
    if (being.contains(first) && (second == u"where" || second == u"when") && at + 2 < words.size())
        return said.contains(words[at + 2]) ? VerseClause::text : VerseClause::open;
    return VerseClause::open;
}

} // namespace

VerseClause clauseAfterAVerse(const QStringList& said, bool lastOfItsChapter) {
    const QStringList words = clauseWords(said);
    if (cuesOf(words) & SentenceCue::song || std::any_of(words.begin(), words.end(), singsOrPlays))
        return VerseClause::song;
    // Its sentence ended with no singing named ("Let's read verses 41 and 42
    // again."): the text's.
    if (std::any_of(said.begin(), said.end(), [](const QString& w) { return endsASentence(w); }))
        return VerseClause::text;
    return clauseFrom(words, 0, lastOfItsChapter);
}

PassageNamedAfter passageNamedAfter(const QStringList& said, const QList<TargetVerse>& candidates,
                                    const std::optional<TargetVerse>& shown) {
    if (said.size() < 3)
        return {};
    const QString belongs = bareWord(said[0]);
    const QString which = bareWord(said[1]);
    const QString noun = bareWord(said[2]);
    if ((belongs != u"of" && belongs != u"in" && belongs != u"from") || endsASentence(said[0]) ||
        endsASentence(said[1]))
        return {};
    static const QSet<QString> determiners = {"that", "this", "the", "our"};
    if (!determiners.contains(which))
        return {};
    PassageNamedAfter named;
    named.words = 3;
    if (noun == u"psalm") {
        // The one psalm among the chapters being read.
        qsizetype found = -1;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            if (candidates[i].book != u"Psalms")
                continue;
            if (found >= 0)
                return named;
            found = i;
        }
        if (found >= 0)
            named.candidate = found;
        return named;
    }
    if (noun == u"chapter") {
        // The chapter on screen, else the place's.
        for (qsizetype i = 0; shown && i < candidates.size(); ++i)
            if (sameChapterAsRequested(candidates[i], *shown))
                named.candidate = i;
        if (!named.candidate && !candidates.isEmpty())
            named.candidate = 0;
        return named;
    }
    // "Of our text": the request already left the main text alone.
    if (which == u"our" && (noun == u"text" || noun == u"passage" || noun == u"reading")) {
        if (candidates.size() == 1)
            named.candidate = 0;
        return named;
    }
    return {};
}

std::optional<qsizetype> verseKnownAtItsNumber(const QList<TargetVerse>& candidates,
                                               const std::optional<TargetVerse>& shown,
                                               const std::optional<TargetVerse>& place,
                                               const std::optional<TargetVerse>& mainText,
                                               const std::optional<TargetVerse>& readAloud) {
    if (candidates.size() == 1)
        return 0;
    if (candidates.isEmpty() || !shown)
        return std::nullopt;
    const auto inShownChapter = [&](const TargetVerse& c) {
        return sameChapterAsRequested(c, *shown);
    };
    // The main text's verse shown was read aloud: the preacher is reading
    // there. A citation read aloud is not held so ("Verse 2 tells us" after
    // Isaiah 64:6 was read goes back to the main text).
    const bool shownReadAloud = readAloud && mainText && readAloud->book == shown->book &&
                                readAloud->chapter == shown->chapter &&
                                readAloud->verse == shown->verse &&
                                sameChapterAsRequested(*shown, *mainText);
    // On from the end of a range shown: "verses 22 through 24", then "verse
    // 25"; or one verse of the range shown ("verses 1 and 2", then "verse
    // two").
    const int shownLast = shown->verseEnd.value_or(shown->verse);
    const auto readsOn = [&](const TargetVerse& c) {
        const bool inRange = shown->verseEnd && c.verse >= shown->verse && c.verse <= shownLast;
        return inShownChapter(c) &&
               (shownReadAloud || inRange ||
                (c.verse > shownLast && c.verse <= shownLast + kVersesOnFromTheShown));
    };
    const auto known = std::find_if(candidates.begin(), candidates.end(), readsOn);
    if (known == candidates.end())
        return std::nullopt;
    // A text being read elsewhere that has the verse, left before it: the
    // preacher may read on there too.
    for (const std::optional<TargetVerse>& read : {place, mainText}) {
        if (!read)
            continue;
        const TargetVerse& text = *read;
        if (sameChapterAsRequested(text, *shown) ||
            known->verse <= text.verseEnd.value_or(text.verse))
            continue;
        if (std::any_of(candidates.begin(), candidates.end(),
                        [&](const TargetVerse& c) { return sameChapterAsRequested(c, text); }))
            return std::nullopt;
    }
    return known - candidates.begin();
}

} // namespace qv::speech_reading
