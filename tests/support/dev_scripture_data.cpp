/*
 * Serves word studies and passage searches from fixed tables, through four routes that all require
 * a signed-in request. The tables are tied together by word ids: a chapter request returns the ids
 * tagged in its verses, and an entry request takes one such id and returns its details, with a
 * longer text where one is held. The two search routes share one function and differ only in the
 * score they report. The tables are built on first use and never change, so requests do not affect
 * each other.
 */
#include "support/dev_scripture_data.h"

#include "base/json/json.h"
#include "support/fake_service.h"

#include <QRegularExpression>
#include <QString>
#include <QUrl>
#include <map>
#include <string>
#include <vector>

namespace qv::test {

namespace {

// The English side may be a phrase: "only begotten" and "In the beginning" each stand for one
// tagged word.
struct TaggedWord {
    const char* english;
    const char* id;
};

// The words follow the order of the verse but are not its full text; those without a tag are left
// out.
struct TaggedVerse {
    const char* book;
    int chapter;
    int verse;
    std::vector<TaggedWord> words;
};

// Each id used here has a row in entries(), so following a tagged word leads to an entry and not
// to 404. A verse added here needs its ids added there too.
const std::vector<TaggedVerse>& taggedVerses() {
    static const std::vector<TaggedVerse> verses{
        {"John",
         3,
         16,
         {{"For", "G1063"},
          {"God", "G2316"},
          {"so", "G3779"},
          {"loved", "G25"},
          {"world", "G2889"},
          {"gave", "G1325"},
          {"only begotten", "G3439"},
          {"Son", "G5207"},
          {"believeth", "G4100"},
          {"perish", "G622"},
          {"everlasting", "G166"},
          {"life", "G2222"}}},
        {"Genesis",
         1,
         1,
         {{"In the beginning", "H7225"},
          {"God", "H430"},
          {"created", "H1254"},
          {"heaven", "H8064"},
          {"earth", "H776"}}},
        {"Psalms", 23, 1, {{"LORD", "H3068"}, {"shepherd", "H7462"}, {"want", "H2637"}}},
    };
    return verses;
}

// Text is kept as pointers to literals, with the lemma in its own script. The definition is plain
// text; marked-up text belongs in lexicons().
struct Entry {
    const char* lemma;
    const char* transliteration;
    const char* partOfSpeech;
    const char* definition;
    const char* kjvUsage;
};

// Short glosses written for trying the views, not a lexicon.
const std::map<std::string, Entry>& entries() {
    // Ids are matched as exact text, a capital letter and a number without leading zeros: "G25" is
    // found, "g25" and "G0025" are not.
    static const std::map<std::string, Entry> table{
        {"G1063", {"γάρ", "gar", "conjunction", "for; giving the reason", "for (1027x)"}},
        {"G2316", {"θεός", "theos", "noun", "God; a deity", "God (1320x), god (13x)"}},
        {"G3779", {"οὕτω", "houtō", "adverb", "in this way, so", "so (164x), thus (16x)"}},
        {"G25",
         {"ἀγαπάω", "agapaō", "verb",
          "to love, to hold dear; to welcome with care, to be well pleased with",
          "love (135x), beloved (7x)"}},
        {"G2889", {"κόσμος", "kosmos", "noun", "the world; an ordered whole", "world (186x)"}},
        {"G1325", {"δίδωμι", "didōmi", "verb", "to give", "give (365x)"}},
        {"G3439", {"μονογενής", "monogenēs", "adjective", "only, one of a kind", "only (2x)"}},
        {"G5207", {"υἱός", "huios", "noun", "a son", "son (85x), Son (297x)"}},
        {"G4100", {"πιστεύω", "pisteuō", "verb", "to believe, to trust", "believe (239x)"}},
        {"G622",
         {"ἀπόλλυμι", "apollymi", "verb", "to destroy; to perish, be lost", "perish (33x)"}},
        {"G166", {"αἰώνιος", "aiōnios", "adjective", "without end, everlasting", "eternal (42x)"}},
        {"G2222", {"ζωή", "zōē", "noun", "life", "life (133x)"}},
        {"H7225", {"רֵאשִׁית", "rēʾšîṯ", "noun", "the beginning; the first", "beginning (18x)"}},
        {"H430", {"אֱלֹהִים", "ʾĕlōhîm", "noun", "God; gods", "God (2346x)"}},
        {"H1254", {"בָּרָא", "bārāʾ", "verb", "to create, to shape", "create (42x)"}},
        {"H8064", {"שָׁמַיִם", "šāmayim", "noun", "the heavens, the sky", "heaven (398x)"}},
        {"H776", {"אֶרֶץ", "ʾereṣ", "noun", "the earth, a land", "land (1543x), earth (712x)"}},
        {"H3068", {"יְהֹוָה", "YHWH", "proper noun", "the LORD, the name of God", "LORD (6510x)"}},
        {"H7462", {"רָעָה", "rāʿâ", "verb", "to tend a flock, to shepherd", "feed (75x)"}},
        {"H2637", {"חָסֵר", "ḥāsēr", "verb", "to lack, to be in want", "want (7x), lack (6x)"}},
    };
    return table;
}

// A fuller lexicon for the word that most often comes up, so that its entry
// runs over several slides; written for trying the pages, not a lexicon.
const std::map<std::string, const char*>& lexicons() {
    // Uses the ids of entries() as keys, but need not cover them all: an id without a row here
    // just lacks the longer text in its reply. The adjoining literals join into one string, so a
    // piece that stops in the middle of a sentence must end with its own space.
    static const std::map<std::string, const char*> table{
        {"G25",
         "<p>A verb of the will as much as of the feelings.</p><ol>"
         "<li>of persons: to love, to hold in warm regard and to seek the good of another"
         "<ol><li>of God toward people, shown above all in the sending of his Son</li>"
         "<li>of the Father toward the Son, before the world was made</li>"
         "<li>of Christ toward his own, to the end</li></ol></li>"
         "<li>of people toward God: to love him with the whole heart, shown in keeping his "
         "word</li>"
         "<li>of people toward one another"
         "<ol><li>toward a neighbour, as toward oneself</li>"
         "<li>toward an enemy, by doing good and praying for him</li>"
         "<li>among believers, without pretence and in deed</li>"
         "<li>of a husband toward his wife, giving himself for her</li></ol></li>"
         "<li>of things: to prize, to set store by, to be fond of</li>"
         "<li>used also of a wrong attachment, as to the praise of people, to the darkness "
         "rather than the light, or to the present age</li>"
         "<li>to show love in what one does: to welcome, to receive gladly, to treat with "
         "kindness, to care for the weak</li>"
         "<li>to long for, to look forward to, as to the appearing of the Lord</li>"
         "<li>of the love that gives: to give freely and without return, to lay down one's "
         "life for one's friends</li>"
         "<li>in the perfect passive: beloved, the one on whom love rests"
         "<ol><li>of the Son, the Beloved</li><li>of the church, loved of God</li>"
         "<li>of believers, called and kept</li></ol></li>"
         "<li>set beside a word of fondness between friends, the two often meet; the one of "
         "the will, the other of affection</li>"
         "<li>in commands: love one another, love your enemies, love not the world</li>"
         "<li>with a negative: not to love, to hold of less account, as one's own life beside "
         "the Lord</li>"
         "<li>of love made complete: the one who keeps his word, in him love is made "
         "perfect</li>"
         "<li>as the mark of a disciple: by this all shall know, if you have love one to "
         "another</li></ol>"},
    };
    return table;
}

// One text covers the verses from verseStart to verseEnd, both included. A single verse has the
// same number twice, while 1 Corinthians 13 runs from 4 to 5.
struct Passage {
    const char* book;
    int chapter;
    int verseStart;
    int verseEnd;
    const char* text;
};

// The order here is also the order of the matches in a reply.
const std::vector<Passage>& passages() {
    static const std::vector<Passage> list{
        {"John", 3, 16, 16,
         "For God so loved the world, that he gave his only begotten Son, that whosoever "
         "believeth in him should not perish, but have everlasting life."},
        {"Genesis", 1, 1, 1, "In the beginning God created the heaven and the earth."},
        {"Psalms", 23, 1, 1, "The LORD is my shepherd; I shall not want."},
        {"Romans", 8, 28, 28,
         "And we know that all things work together for good to them that love God, to them "
         "who are the called according to his purpose."},
        {"1 Corinthians", 13, 4, 5,
         "Charity suffereth long, and is kind; charity envieth not; charity vaunteth not "
         "itself, is not puffed up, doth not behave itself unseemly, seeketh not her own, is "
         "not easily provoked, thinketh no evil;"},
        {"Ephesians", 2, 8, 8,
         "For by grace are ye saved through faith; and that not of yourselves: it is the gift "
         "of God:"},
    };
    return list;
}

// Every word of the query in the passage, ignoring case and punctuation.
bool passageHas(const Passage& passage, const QString& query) {
    // Words are sought as parts of the text, so "love" matches "loved" in John 3:16 as well as
    // "love" in Romans 8:28. Only the text is searched, not the book or the chapter.
    const QString text = QString::fromUtf8(passage.text).toLower();
    // Lower case comes first because the pattern treats capitals as separators. "Grace, through
    // FAITH!" splits into "grace", "through" and "faith", which together match only Ephesians 2:8.
    // Apostrophes stay inside their words.
    const QStringList words = query.toLower().split(
        QRegularExpression(QStringLiteral("[^a-z0-9']+")), Qt::SkipEmptyParts);
    // Without this, a query of nothing but punctuation would pass the loop below untested and
    // match every passage.
    if (words.isEmpty())
        return false;
    for (const QString& word : words)
        if (!text.contains(word))
            return false;
    return true;
}

// The score is handed in by the route and is the same for every match, so it does not rank them.
Json lookup(const RecordedRequest& request, int score) {
    std::string q;
    // A body that cannot be parsed, or whose "q" is not a string, leaves the query empty. The
    // reply is then an empty list of matches and not an error.
    try {
        q = request.json().value("q", std::string());
    } catch (...) {
    }
    Json matches = Json::array();
    for (const Passage& p : passages())
        if (passageHas(p, QString::fromStdString(q)))
            matches.push_back({{"book", p.book},
                               {"chapter", p.chapter},
                               {"verse_start", p.verseStart},
                               {"verse_end", p.verseEnd},
                               {"version", "KJV"},
                               {"text", p.text},
                               {"score", score}});
    return {{"matches", matches}};
}

// The last two steps of a "/strongs/verses/<book>/<chapter>" path.
Json chapterTags(const QByteArray& path) {
    // For "/api/v1/strongs/verses/John/3" the last two steps are "John" and "3".
    const QList<QByteArray> steps = path.split('/');
    // Starts as an object, so a chapter without tags answers with {} and not null.
    Json tags = Json::object();
    // Keeps the index of the second last step from falling below zero.
    if (steps.size() < 2)
        return {{"tags", tags}};
    // Decoded after the split, so "1%20Corinthians" becomes "1 Corinthians". The name must then
    // equal the table's spelling, "Psalms" and not "Psalm".
    const QString book = QUrl::fromPercentEncoding(steps[steps.size() - 2]);
    // A step that is not a number becomes 0, which no tagged verse has as its chapter, so the tags
    // stay empty.
    const int chapter = steps.last().toInt();
    for (const TaggedVerse& v : taggedVerses()) {
        if (book != QLatin1String(v.book) || chapter != v.chapter)
            continue;
        Json words = Json::array();
        // Counts the tagged words from 0, not the words of the whole verse: in John 3:16 "loved"
        // has position 3, after "For", "God" and "so".
        int position = 0;
        for (const TaggedWord& w : v.words)
            words.push_back(
                {{"position", position++}, {"english_word", w.english}, {"strongs_id", w.id}});
        // JSON object keys are text, so verse 16 is stored under "16".
        tags[std::to_string(v.verse)] = words;
    }
    return {{"tags", tags}};
}

} // namespace

void serveDevScripture(FakeService& service, std::function<bool(const RecordedRequest&)> signedIn) {
    // Wraps any handler with the sign-in check, so that no route has to repeat it. Both captures
    // are copies, since the handlers run after this function has returned.
    auto guarded = [signedIn](auto answer) {
        return [signedIn, answer](const RecordedRequest& r) {
            if (!signedIn(r))
                return FakeResponse::json(401, {{"message", "Unauthenticated."}});
            return answer(r);
        };
    };
    // Later routes are tried first: the verse tags before the entries.
    service.on("GET", "/api/v1/strongs/*", guarded([](const RecordedRequest& r) {
                   const QByteArray path = r.path();
                   // The id is whatever follows the last slash: "/api/v1/strongs/G25" gives "G25".
                   const std::string id =
                       QUrl::fromPercentEncoding(path.mid(path.lastIndexOf('/') + 1)).toStdString();
                   const auto found = entries().find(id);
                   if (found == entries().end())
                       return FakeResponse::json(404, {{"message", "Not found."}});
                   const Entry& e = found->second;
                   Json entry{{"id", id},
                              {"lemma", e.lemma},
                              {"transliteration", e.transliteration},
                              {"parts_of_speech", e.partOfSpeech},
                              {"definition", e.definition},
                              {"kjv_usage", e.kjvUsage}};
                   // The field is added only when there is a longer text, so its absence, not an
                   // empty value, tells a reader that there is none.
                   if (const auto lexicon = lexicons().find(id); lexicon != lexicons().end())
                       entry["extended_definition_html"] = lexicon->second;
                   return FakeResponse::json(entry);
               }));
    // Were the entries route asked first, "/api/v1/strongs/verses/John/3" would be taken as a
    // request for the id "3" and answered with 404.
    service.on("GET", "/api/v1/strongs/verses/*", guarded([](const RecordedRequest& r) {
                   return FakeResponse::json(chapterTags(r.path()));
               }));
    // Both searches return the same passages for the same query; only the score, 10 here and 8
    // below, tells their replies apart.
    service.on("POST", "/api/v1/passage/lookup-fts",
               guarded([](const RecordedRequest& r) { return FakeResponse::json(lookup(r, 10)); }));
    service.on("POST", "/api/v1/passage/lookup",
               guarded([](const RecordedRequest& r) { return FakeResponse::json(lookup(r, 8)); }));
}

} // namespace qv::test
