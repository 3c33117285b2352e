/*
 * Cuts the words of a speech window into sentences and weighs each one for phrases that ask for a
 * Bible passage, name another time, tell how often, tell of it or speak of a song. The phrases
 * stand in one constant table, which is indexed once and then shared by the scan of whole
 * sentences and by the two checks on the words around a passage. Reading a window finds where its
 * sentences end, turns their words into plain lower-case ones, then runs the cue scan on each
 * sentence. The matching compares words exactly, so text must be made plain in the same way before
 * it reaches the cue functions.
 */
#include "features/speech_reading/spoken_line.h"

#include "features/references/bible_book_maps.h"
#include "features/references/reference_text.h"
#include "features/speech_reading/spoken_numbers.h"

#include <QSet>

#include <algorithm>

namespace qv::speech_reading {

namespace {

// One row per form. "#" stands for any number (digits or a number word), "*"
// for one to six words (a passage said inside the form). A
// row without cues is a form that would otherwise read as one ("once more"
// asks again now, "at once" is no other time). Longer rows win where two
// start at the same word.
struct CueRow {
    // Words split at single blanks and compared as they stand, so a row must be written the way
    // plainSentenceWords leaves speech: lower case, no marks, an apostrophe turned into a blank
    // ("it s in", "t shirt"). A row with a capital or an apostrophe matches nothing.
    const char* words;
    unsigned cues;
};

// Plain unsigned copies of the cue flags, so that rows can join them with "|" in a constant table;
// cuesOf turns the sum back into SentenceCues.
constexpr unsigned kRequest = unsigned(SentenceCue::request);
constexpr unsigned kDestination = unsigned(SentenceCue::destination);
constexpr unsigned kTime = unsigned(SentenceCue::time);
constexpr unsigned kCount = unsigned(SentenceCue::count);
constexpr unsigned kTelling = unsigned(SentenceCue::telling);
constexpr unsigned kSong = unsigned(SentenceCue::song);

// Rows may stand in any order by length, since cueTable sorts them. A "*" needs words on both
// sides: the part after it must match at least one word, or the row counts as not found.
constexpr CueRow kCueRows[] = {
    // Asking now.
    {"let s", kRequest},
    {"lets", kRequest},
    {"let us", kRequest},
    {"please", kRequest},
    {"now", kRequest},
    {"today", kRequest},
    {"tonight", kRequest},
    {"this morning", kRequest},
    {"this evening", kRequest},
    {"open your bibles", kRequest | kDestination},
    {"turn to", kRequest | kDestination},
    {"turn with me", kRequest | kDestination},
    {"go to", kDestination},
    {"go with me", kRequest | kDestination},
    {"come with me", kRequest | kDestination},
    {"look at", kDestination},
    {"find it in", kDestination},
    {"find him in", kDestination},
    {"find her in", kDestination},
    {"find them in", kDestination},
    {"it s in", kDestination},
    {"its in", kDestination},
    {"the story is in", kDestination},
    {"is found in", kDestination},
    {"read with me", kRequest},
    {"follow along", kRequest},
    // Another time than now.
    {"ago", kTime},
    {"once", kTime},
    {"once more", 0},
    {"once again", 0},
    {"at once", 0},
    {"all at once", 0},
    {"once and for all", 0},
    {"yesterday", kTime},
    {"last week", kTime},
    {"last year", kTime},
    {"last month", kTime},
    {"last sunday", kTime},
    {"last night", kTime},
    {"last time", kTime},
    {"next week", kTime},
    {"next sunday", kTime},
    {"next year", kTime},
    {"next month", kTime},
    {"someday", kTime},
    {"decades", kTime},
    {"back in college", kTime},
    {"back in school", kTime},
    {"back in the day", kTime},
    {"back then", kTime},
    {"used to", kTime},
    {"growing up", kTime},
    {"grew up", kTime},
    {"when i was", kTime},
    {"when we were", kTime},
    {"as a boy", kTime},
    {"as a girl", kTime},
    {"as a child", kTime},
    {"as a kid", kTime},
    {"as a student", kTime},
    {"as a teenager", kTime},
    {"as a young man", kTime},
    {"as a young woman", kTime},
    {"for # years", kTime | kCount},
    {"for years", kTime | kCount},
    // How often.
    {"# times", kCount},
    {"a hundred times", kCount},
    {"a thousand times", kCount},
    {"a million times", kCount},
    {"many times", kCount},
    {"so often", kCount},
    {"over and over", kCount},
    {"again and again", kCount},
    {"every morning", kCount},
    {"every night", kCount},
    {"every day", kCount},
    {"every week", kCount},
    {"every sunday", kCount},
    {"every year", kCount},
    // Telling of it.
    {"i heard", kTelling},
    {"we heard", kTelling},
    {"hearing", kTelling},
    {"i remember", kTelling},
    {"we remember", kTelling},
    {"quoted", kTelling},
    {"memorised", kTelling},
    {"memorized", kTelling},
    {"read me", kTelling},
    {"told me", kTelling},
    {"taught us", kTelling},
    {"preached", kTelling},
    {"i must have read", kTelling},
    {"learned", kTelling},
    {"learnt", kTelling},
    {"from memory", kTelling},
    {"can quote", kTelling},
    {"everybody knows", kTelling},
    {"everyone knows", kTelling},
    {"can recite", kTelling},
    {"could recite", kTelling},
    {"know by heart", kTelling},
    {"knew by heart", kTelling},
    // Learned elsewhere, said around the passage ("learns John 3:16 by
    // heart"; "*" is one to six words). "You know Psalm 23 by heart" is no
    // row: the listeners are asked to say it now.
    {"learn * by heart", kTelling},
    {"learns * by heart", kTelling},
    {"learning * by heart", kTelling},
    {"learned * by heart", kTelling},
    {"knows * by heart", kTelling},
    {"knew * by heart", kTelling},
    {"quote * by heart", kTelling},
    {"could say * by heart", kTelling},
    {"can say * by heart", kTelling},
    {"will say * by heart", kTelling},
    // Seen written somewhere, not read now.
    {"on signs", kTelling},
    {"on the signs", kTelling},
    {"on the sign", kTelling},
    {"ball games", kTelling},
    {"ball game", kTelling},
    {"football games", kTelling},
    {"on a sign", kTelling},
    {"on banners", kTelling},
    {"on a banner", kTelling},
    {"bumper sticker", kTelling},
    {"bumper stickers", kTelling},
    {"t shirt", kTelling},
    {"t shirts", kTelling},
    {"mug", kTelling},
    {"mugs", kTelling},
    {"poster", kTelling},
    {"posters", kTelling},
    {"billboard", kTelling},
    {"billboards", kTelling},
    {"tattoo", kTelling},
    {"tattoos", kTelling},
    {"tattooed", kTelling},
    {"fridge", kTelling},
    {"refrigerator", kTelling},
    {"on the wall", kTelling},
    {"painted", kTelling},
    {"printed", kTelling},
    {"stitched", kTelling},
    {"sympathy card", kTelling},
    {"sympathy cards", kTelling},
    {"greeting card", kTelling},
    {"greeting cards", kTelling},
    {"graduation card", kTelling},
    {"graduation cards", kTelling},
    {"birthday card", kTelling},
    {"birthday cards", kTelling},
    {"embroidered", kTelling},
    // Fixed to a thing: "taped to my mirror", "pinned to the corkboard",
    // "written inside the cover".
    {"taped to", kTelling},
    {"taped on", kTelling},
    {"taped inside", kTelling},
    {"taped above", kTelling},
    {"taped over", kTelling},
    {"pinned to", kTelling},
    {"pinned on", kTelling},
    {"pinned above", kTelling},
    {"pinned over", kTelling},
    // Not "stuck on Romans 7", "written inside us": a thing follows.
    {"stuck on the", kTelling},
    {"stuck on a", kTelling},
    {"stuck on my", kTelling},
    {"stuck on his", kTelling},
    {"stuck on her", kTelling},
    {"stuck on our", kTelling},
    {"stuck on their", kTelling},
    {"stuck to the", kTelling},
    {"stuck to a", kTelling},
    {"stuck to my", kTelling},
    {"stuck to his", kTelling},
    {"stuck to her", kTelling},
    {"stuck inside", kTelling},
    {"glued to", kTelling},
    {"glued on", kTelling},
    {"clipped to", kTelling},
    {"tacked to", kTelling},
    {"tacked on", kTelling},
    {"tacked above", kTelling},
    {"stapled to", kTelling},
    {"written inside the", kTelling},
    {"written inside a", kTelling},
    {"written inside my", kTelling},
    {"written inside his", kTelling},
    {"written inside her", kTelling},
    {"written inside their", kTelling},
    {"written on the back", kTelling},
    {"written in the front", kTelling},
    {"written in the back", kTelling},
    {"engraved on", kTelling},
    {"etched on", kTelling},
    {"etched into", kTelling},
    {"inked on", kTelling},
    {"scribbled", kTelling},
    {"scrawled", kTelling},
    {"sticky note", kTelling},
    {"sticky notes", kTelling},
    {"corkboard", kTelling},
    {"lock screen", kTelling},
    {"screensaver", kTelling},
    {"bookmark", kTelling},
    {"keychain", kTelling},
    // First heard somewhere else.
    {"i first heard", kTelling},
    {"we first heard", kTelling},
    {"i first read", kTelling},
    {"we first read", kTelling},
    {"first time i heard", kTelling},
    {"first time i read", kTelling},
    {"first time we heard", kTelling},
    // A song.
    {"hymn", kSong},
    {"hymns", kSong},
    {"hymnal", kSong},
    {"song", kSong},
    {"songs", kSong},
    {"sing", kSong | kTelling},
    {"sings", kSong | kTelling},
    {"sang", kSong | kTelling},
    {"sung", kSong | kTelling},
    {"singing", kSong | kTelling},
    {"singer", kSong},
    {"soloist", kSong},
    {"chorus", kSong},
    {"choir", kSong},
    {"carol", kSong},
    {"anthem", kSong},
    {"stanza", kSong},
    {"refrain", kSong},
    {"lyrics", kSong},
    {"band", kSong},
    {"organ", kSong},
    {"piano", kSong},
    {"bells", kSong},
    {"hum", kSong},
    {"soprano", kSong},
    {"sopranos", kSong},
    {"alto", kSong},
    {"altos", kSong},
    {"tenors", kSong},
    {"harmony", kSong},
    {"a cappella", kSong},
    {"organist", kSong},
    {"pianist", kSong},
    {"worship team", kSong},
    {"just the women", kSong},
    {"just the men", kSong},
    {"just the ladies", kSong},
    {"just for the women", kSong},
    {"just for the men", kSong},
    {"just for the ladies", kSong},
    {"women only", kSong},
    {"men only", kSong},
    {"ladies only", kSong},
    {"the ladies take", kSong},
    {"the men take", kSong},
    {"the women take", kSong},
    {"on their own", kSong},
    {"by themselves", kSong},
    {"everyone joins", kSong},
    {"everybody joins", kSong},
    {"all join", kSong},
    {"join in", kSong},
    {"joins in", kSong},
    {"join at", kSong},
    {"join us at", kSong},
};

struct CueTableRow {
    QStringList words;
    unsigned cues = 0;
};

// The rows by their first word, longest first among those of one word, for a
// binary search: most words of a sermon start no row.
struct CueTable {
    // The other lists hold indexes into this one, so its order must not change once they are
    // filled.
    QList<CueTableRow> rows;
    QList<std::pair<QString, qsizetype>> byFirstWord;
    // Rows that start with a number.
    QList<qsizetype> numberFirst;
    // Rows said around a passage: where their "*" stands.
    QList<std::pair<qsizetype, qsizetype>> gapped;
};

// Built on the first call and constant from then on, so references to its rows stay good while the
// program runs.
const CueTable& cueTable() {
    static const CueTable table = [] {
        CueTable t;
        for (const CueRow& row : kCueRows)
            t.rows.append({QString::fromLatin1(row.words).split(u' '), row.cues});
        // The longest rows come first here, and the indexes taken below follow that order. Rows of
        // equal length keep the order of the constant table.
        std::stable_sort(t.rows.begin(), t.rows.end(),
                         [](const CueTableRow& a, const CueTableRow& b) {
                             return a.words.size() > b.words.size();
                         });
        for (qsizetype i = 0; i < t.rows.size(); ++i) {
            // Such a row is also filed under its first word below: cuesOf finds it inside a whole
            // sentence, while mentionAround uses this list to match its two halves apart.
            if (const qsizetype gap = t.rows[i].words.indexOf(QStringLiteral("*")); gap > 0)
                t.gapped.append({i, gap});
            if (t.rows[i].words.first() == u"#")
                t.numberFirst.append(i);
            else
                t.byFirstWord.append({t.rows[i].words.first(), i});
        }
        // The sort must be stable, since it alone keeps the longer rows ahead among those of one
        // first word. Were "once" tried before "once more", "read it once more" would count as
        // another time.
        std::stable_sort(t.byFirstWord.begin(), t.byFirstWord.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return t;
    }();
    return table;
}

// What "#" accepts: digits worth more than zero, a known number word, or "hundred", which is asked
// for on its own.
bool isCueNumber(const QString& word) {
    int value = 0;
    return (references::detail::parseInt(word, value) && value > 0) ||
           references::numberWords().contains(word) || word == u"hundred";
}

// Keeps a head and a tail that lie far apart from being joined: "learns" and "by heart" with seven
// words between them are no match.
constexpr qsizetype kMostWordsInAGap = 6;

// The words a row takes from `at` (0: it does not start there).
qsizetype cueRowLength(const QStringList& words, qsizetype at, const QStringList& row,
                       qsizetype from = 0) {
    // The row is matched a stretch at a time: from `from` to the next "*" or to the end of the
    // row. What follows a "*" is left to a further call.
    qsizetype gapAt = from;
    while (gapAt < row.size() && row[gapAt] != u"*")
        ++gapAt;
    const qsizetype fixed = gapAt - from;
    // This check also keeps the two loops below inside the list of words.
    if (at + fixed > words.size())
        return 0;
    // The words first: a number is the dearer test, and most rows fail on
    // a word.
    for (qsizetype i = 0; i < fixed; ++i)
        if (row[from + i] != u"#" && words[at + i] != row[from + i])
            return 0;
    for (qsizetype i = 0; i < fixed; ++i)
        if (row[from + i] == u"#" && !isCueNumber(words[at + i]))
            return 0;
    // The last stretch has matched, so the row ends here and its own length is the answer.
    if (gapAt == row.size())
        return fixed;
    const qsizetype w = at + fixed;
    // The shortest gap that lets the rest match wins. For "learns john 3 16 by heart" the stretch
    // "learns" takes 1 word, gaps of 1 and 2 fail on "by", a gap of 3 finds "by heart" (2), and
    // the row takes 1 + 3 + 2 = 6 words.
    for (qsizetype gap = 1; gap <= kMostWordsInAGap && w + gap <= words.size(); ++gap)
        if (const qsizetype rest = cueRowLength(words, w + gap, row, gapAt + 1))
            return fixed + gap + rest;
    return 0;
}

// For callers that need no length. Both lists may be cut short beforehand, which is how the
// opening of a row is compared with words that break off.
bool cueRowAt(const QStringList& words, qsizetype at, const QStringList& row) {
    return cueRowLength(words, at, row) > 0;
}

// A colon and a semicolon part sentences too. endsASentence looks at the last character alone, so
// the colon inside "3:16" does not split the reference.
bool isSentenceMark(QChar c) {
    return c == u'.' || c == u'!' || c == u'?' || c == u':' || c == u';';
}

// Wider than the marks that end a sentence: a comma, an ellipsis or a dash shows that a line was
// written with punctuation, which SpokenLine::read asks before it takes the line's end for a
// sentence's end.
bool isAnyMark(QChar c) {
    return isSentenceMark(c) || c == u',' || c == u'\u2026' || c == u'\u2014';
}

// Lower case, marks and quotes gone, "let's" as "let s" like the moves read it.
QStringList plainSentenceWords(const QStringList& words) {
    // The result may hold more or fewer words than came in: "3:16" becomes "3" and "16", and a
    // lone dash disappears. An index into the plain words is therefore no index into the words as
    // heard.
    QStringList out;
    out.reserve(words.size());
    for (const QString& word : words) {
        // Most words are plain already.
        if (std::all_of(word.cbegin(), word.cend(), [](QChar c) {
                return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
            })) {
            out.append(word);
            continue;
        }
        QString plain;
        plain.reserve(word.size());
        // A mark turns into a blank instead of being dropped, so the parts on both sides of it
        // stay separate words: "Let's" gives "let" and "s", as the rows spell it.
        for (QChar c : word.toLower())
            plain.append(c.isLetterOrNumber() ? c : QChar(u' '));
        for (const QString& part : plain.split(u' ', Qt::SkipEmptyParts))
            out.append(part);
    }
    return out;
}

} // namespace

// Unlike plainSentenceWords this joins what a mark parts: "let's" becomes "lets" and "3:16"
// becomes "316". One word in gives one word out, empty when it holds marks alone, so positions are
// kept.
QString bareWord(const QString& word) {
    QString bare;
    for (const QChar c : word.toLower())
        if (c.isLetterOrNumber())
            bare += c;
    return bare;
}

// Expects a word already passed through bareWord; "V." or "Verse," would not match as written.
bool namesVerses(QStringView bare) {
    return bare == u"verse" || bare == u"verses" || bare == u"v" || bare == u"vs";
}

bool endsASentence(QStringView word) {
    // Closing quotes and brackets may follow the mark: "3:16.)" loses its bracket and then ends in
    // a full stop. Only the view gets shorter, the caller's text stays whole.
    while (!word.isEmpty() &&
           (word.back() == u'"' || word.back() == u'\u201d' || word.back() == u'\'' ||
            word.back() == u'\u2019' || word.back() == u')'))
        word.chop(1);
    // An ellipsis is a pause: "hymn 23… verses 1, 2 and 4" goes on.
    return !word.isEmpty() && isSentenceMark(word.back());
}

// Stricter than endsASentence: a colon or a semicolon does not count, so "verse 3:" ends a
// sentence but no statement.
bool endsAStatement(QStringView word) {
    while (!word.isEmpty() &&
           (word.back() == u'"' || word.back() == u'\u201d' || word.back() == u'\'' ||
            word.back() == u'\u2019' || word.back() == u')'))
        word.chop(1);
    return !word.isEmpty() && (word.back() == u'.' || word.back() == u'!' || word.back() == u'?');
}

// Goes through plain words from left to right, takes the longest row that starts at each word and
// then jumps past it, so the words inside a match add no cues of their own. `mentions` may be
// null. It tells whether the passage is spoken of rather than asked for, which the cues alone
// cannot show, since they hold no order.
SentenceCues cuesOf(const QStringList& words, bool* mentions) {
    SentenceCues cues;
    bool mentioned = false;
    const CueTable& table = cueTable();
    for (qsizetype i = 0; i < words.size();) {
        const CueTableRow* found = nullptr;
        auto it = std::lower_bound(table.byFirstWord.cbegin(), table.byFirstWord.cend(), words[i],
                                   [](const std::pair<QString, qsizetype>& entry,
                                      const QString& w) { return entry.first < w; });
        qsizetype length = 0;
        // Rows come longest first, so the first match is the right one and ends the loop. `length`
        // keeps the words it took for the jump below.
        for (; !found && it != table.byFirstWord.cend() && it->first == words[i]; ++it)
            if ((length = cueRowLength(words, i, table.rows[it->second].words)))
                found = &table.rows[it->second];
        // Rows that open with a number are not filed under a word, so "three times" can be found
        // here alone, and only where no row matched by its first word.
        for (qsizetype r : table.numberFirst)
            if (!found && (length = cueRowLength(words, i, table.rows[r].words)))
                found = &table.rows[r];
        if (!found) {
            ++i;
            continue;
        }
        const SentenceCues here = SentenceCues::fromInt(found->cues);
        cues |= here;
        // The later phrase decides: "last week" sets the mention, "today" after it clears it, and
        // the other way round it would stay set. Rows for a song or a destination alone leave it
        // as it was. The cues themselves are not taken back, so a sentence can hold the time cue
        // and still be no mention.
        if (here & (SentenceCue::time | SentenceCue::count | SentenceCue::telling))
            mentioned = true;
        // "Last week we read Psalm 22, and today turn to Psalm 23": a request
        // after the words of another time asks now.
        else if (here & SentenceCue::request)
            mentioned = false;
        i += length;
    }
    // "Learn Romans 10:9 by heart this week": handed to the church now,
    // whatever it is to be written on or learned by.
    if (mentioned && opensWithACharge(words))
        mentioned = false;
    if (mentions)
        *mentions = mentioned;
    return cues;
}

// Steps over lead words until it meets a verb of the charge; the first word that is neither ends
// the search with no. "i want every one of you to learn" passes seven words and is a charge at
// "learn". "i learn" stops at once, because "i" passes only before a word of asking. The words
// must be plain, and an empty list is no charge.
bool opensWithACharge(const QStringList& words) {
    static const QSet<QString> verbs = {
        QStringLiteral("learn"), QStringLiteral("memorize"), QStringLiteral("memorise"),
        QStringLiteral("write"), QStringLiteral("copy"),     QStringLiteral("tape"),
        QStringLiteral("stick"), QStringLiteral("pin"),      QStringLiteral("post"),
        QStringLiteral("put"),   QStringLiteral("take"),     QStringLiteral("keep"),
        QStringLiteral("carry"), QStringLiteral("hide"),     QStringLiteral("hang"),
    };
    // What may come before the verb of a charge: "so", "this week", "let's",
    // "go home and", "I want every one of you to", "please try to".
    static const QSet<QString> leads = {
        QStringLiteral("so"),      QStringLiteral("and"),       QStringLiteral("now"),
        QStringLiteral("okay"),    QStringLiteral("ok"),        QStringLiteral("please"),
        QStringLiteral("then"),    QStringLiteral("just"),      QStringLiteral("church"),
        QStringLiteral("friends"), QStringLiteral("everyone"),  QStringLiteral("everybody"),
        QStringLiteral("this"),    QStringLiteral("week"),      QStringLiteral("tonight"),
        QStringLiteral("today"),   QStringLiteral("all"),       QStringLiteral("let"),
        QStringLiteral("s"),       QStringLiteral("lets"),      QStringLiteral("us"),
        QStringLiteral("go"),      QStringLiteral("home"),      QStringLiteral("why"),
        QStringLiteral("not"),     QStringLiteral("will"),      QStringLiteral("you"),
        QStringLiteral("to"),      QStringLiteral("each"),      QStringLiteral("every"),
        QStringLiteral("one"),     QStringLiteral("of"),        QStringLiteral("try"),
        QStringLiteral("make"),    QStringLiteral("sure"),      QStringLiteral("can"),
        QStringLiteral("should"),  QStringLiteral("need"),      QStringLiteral("ought"),
        QStringLiteral("want"),    QStringLiteral("challenge"), QStringLiteral("encourage"),
        QStringLiteral("urge"),    QStringLiteral("ask"),       QStringLiteral("invite"),
    };
    // "I" only as the one who asks: "I want you to", not "I learn".
    static const QSet<QString> asking = {
        QStringLiteral("want"), QStringLiteral("challenge"), QStringLiteral("encourage"),
        QStringLiteral("urge"), QStringLiteral("ask"),       QStringLiteral("invite"),
    };
    // The verb may come after ten lead words at the most.
    constexpr qsizetype mostLeads = 10;
    for (qsizetype i = 0; i < words.size() && i <= mostLeads; ++i) {
        if (verbs.contains(words[i]))
            return true;
        // Only the "i" is let through here; the word of asking after it is itself a lead and
        // passes on the next turn.
        const bool asks = words[i] == u"i" && i + 1 < words.size() && asking.contains(words[i + 1]);
        if (!asks && !leads.contains(words[i]))
            return false;
    }
    return false;
}

// Judges the words right after a passage, which may break off in the middle of a phrase. `said`
// means that a mention is complete and no longer row can still grow from it; `mayFollow` means
// that the next words decide. "last" alone may follow, since "last week" begins so; "last week" is
// said; "once more" is none.
MentionOpening mentionOpening(const QStringList& words) {
    if (words.isEmpty())
        return MentionOpening::none;
    constexpr unsigned mentionCues = kTime | kCount | kTelling;
    const CueTable& table = cueTable();
    const CueTableRow* whole = nullptr;
    bool mayGoOn = false;
    bool mayGoOnToAMention = false;
    auto it = std::lower_bound(table.byFirstWord.cbegin(), table.byFirstWord.cend(), words.first(),
                               [](const std::pair<QString, qsizetype>& entry, const QString& w) {
                                   return entry.first < w;
                               });
    // Longer rows first among those of one first word.
    for (; it != table.byFirstWord.cend() && it->first == words.first(); ++it) {
        const CueTableRow& row = table.rows[it->second];
        // A row with a "*" has its head before the passage, so mentionAround matches it. Rows with
        // a song cue are passed over even when they carry telling as well, such as "sang".
        if ((row.cues & kSong) || row.words.contains(QStringLiteral("*")))
            continue;
        // Only as many words as both sides have are compared, so a row still being spoken counts
        // as a possible one.
        const qsizetype shared = std::min(row.words.size(), words.size());
        if (!cueRowAt(words.mid(0, shared), 0, row.words.mid(0, shared)))
            continue;
        // A longer row holds the answer open even if it carries no mention itself: after "once"
        // the next word may be "more", which would undo the mention.
        if (row.words.size() > words.size()) {
            mayGoOn = true;
            mayGoOnToAMention = mayGoOnToAMention || (row.cues & mentionCues);
        } else if (!whole) {
            // The first complete row is the longest, and shorter ones must not replace it: for
            // "once more" the row without cues stays, although "once" matches too.
            whole = &row;
        }
    }
    // "once" followed by nothing gives mayFollow; "once i" rules the longer rows out and gives
    // said.
    if (whole && (whole->cues & mentionCues))
        return mayGoOn ? MentionOpening::mayFollow : MentionOpening::said;
    return mayGoOnToAMention ? MentionOpening::mayFollow : MentionOpening::none;
}

// Adds to mentionOpening the rows said around a passage, whose "*" is the passage itself with up
// to two words before it. The head is looked for in `before` and the tail in `after`. With "she
// learns all of" before, "by" gives mayFollow and "by heart" gives said. The result can only rise
// from what mentionOpening found.
MentionOpening mentionAround(const QStringList& before, const QStringList& after) {
    constexpr unsigned mentionCues = kTime | kCount | kTelling;
    MentionOpening opening = mentionOpening(after);
    if (opening == MentionOpening::said || after.isEmpty())
        return opening;
    const CueTable& table = cueTable();
    for (const auto& [index, gap] : table.gapped) {
        const CueTableRow& row = table.rows[index];
        if (!(row.cues & mentionCues))
            continue;
        // Its head ends at most two words before the passage: "learns all
        // of | John 3:16 | by heart".
        const QStringList head = row.words.mid(0, gap);
        bool headSaid = false;
        // Tries at most three places, from two words short of the end up to the end itself. For
        // four words and a head of one, these are the indexes 1, 2 and 3. A head longer than
        // `before` enters no turn of the loop.
        for (qsizetype at = std::max<qsizetype>(0, before.size() - head.size() - 2);
             !headSaid && at + head.size() <= before.size(); ++at)
            headSaid = cueRowAt(before, at, head);
        if (!headSaid)
            continue;
        const QStringList tail = row.words.mid(gap + 1);
        const qsizetype shared = std::min(tail.size(), after.size());
        if (!cueRowAt(after.mid(0, shared), 0, tail.mid(0, shared)))
            continue;
        if (shared == tail.size())
            return MentionOpening::said;
        // No return yet: a later row may be complete and would give `said`.
        opening = MentionOpening::mayFollow;
    }
    return opening;
}

// Takes the words as heard, with their marks, and the index where each line starts, in rising
// order. The marks are needed to part the sentences, so making the words plain first would leave
// one long sentence wherever the line ends do not split it.
SpokenLine SpokenLine::read(const QStringList& words, const QList<qsizetype>& lineStarts) {
    SpokenLine line;
    // Where a line ends without any mark, its end ends a sentence.
    QList<qsizetype> unmarkedLineEnds;
    for (qsizetype l = 0; l < lineStarts.size(); ++l) {
        const qsizetype start = lineStarts[l];
        const qsizetype end = l + 1 < lineStarts.size() ? lineStarts[l + 1] : words.size();
        // One mark anywhere in the line is enough. A punctuated line without a closing mark is
        // taken to go on, so its sentence may run into the next line.
        bool marked = false;
        for (qsizetype i = start; i < end && !marked; ++i)
            marked = std::any_of(words[i].cbegin(), words[i].cend(), isAnyMark);
        // Two lines without marks, "turn to john" and "chapter three", with starts 0 and 3, give
        // the ends 3 and 5 and so two sentences. An empty line adds no end.
        if (!marked && end > start)
            unmarkedLineEnds.append(end);
    }
    qsizetype start = 0;
    // Ends the open sentence before word `end` and starts the next one there. As `start` moves
    // along with it, the sentences follow each other without gaps and in rising order, which
    // sentenceAt relies on.
    const auto close = [&](qsizetype end) {
        // Keeps out an empty sentence, as when the last word has already closed one and the call
        // after the loop comes with the same end.
        if (end <= start)
            return;
        SpokenSentence sentence;
        // `first` and `size` count words as heard, while `words` below holds the plain ones, which
        // may differ in number.
        sentence.first = start;
        sentence.size = end - start;
        sentence.words = plainSentenceWords(words.mid(start, end - start));
        sentence.cues = cuesOf(sentence.words, &sentence.mentions);
        line.sentences_.append(std::move(sentence));
        start = end;
    };
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (endsASentence(words[i]) || unmarkedLineEnds.contains(i + 1))
            close(i + 1);
    }
    // What follows the last end is kept as a sentence too, though it may still be going on.
    close(words.size());
    return line;
}

// Finds the sentence around a word as heard, by its index in the list given to read(). An index
// past the end gives the last sentence and one below zero the first. The reference points into
// this line, except for a line without sentences, which gives a shared empty one.
const SpokenSentence& SpokenLine::sentenceAt(qsizetype index) const {
    static const SpokenSentence none;
    if (sentences_.isEmpty())
        return none;
    // From the back, the first sentence that starts at or before the word is the one that holds
    // it, since each ends where the next begins.
    for (qsizetype s = sentences_.size() - 1; s >= 0; --s)
        if (sentences_[s].first <= index)
            return sentences_[s];
    return sentences_.first();
}

} // namespace qv::speech_reading
