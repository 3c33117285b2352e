/*
 * Offers one Bible version and a small table of its verses to signed-in requests. Two routes are
 * registered: one lists the version, the other reads book, chapter, verse range and version id
 * from the query, picks the chapter out of the table and keeps the verses within the range. The
 * version id in the list is the one the verse route compares with, so a client can pass on what it
 * was given. The table is constant and nothing is stored between requests, so the same query gets
 * the same answer.
 */
#include "support/dev_bible_versions.h"

#include "support/fake_service.h"

#include <QUrl>
#include <QUrlQuery>
#include <vector>

namespace qv::test {

namespace {

// One row of the table. The pointers refer to string literals, which live as long as the program,
// so rows can be copied freely. The book is later compared as Latin-1 and the text read as UTF-8.
struct WebVerse {
    const char* book;
    int chapter;
    int verse;
    const char* text;
};

// Typed in from the World English Bible, which is in the public domain: the
// passages the development sermon and the speech script name, and a little
// around them.
const std::vector<WebVerse>& webVerses() {
    // Built on the first call and shared by later ones, so the reference handed out stays valid.
    // Rows may stand in any order, as devWebChapter sorts them by verse; a book must be spelled
    // the same in all its rows, or a chapter would come out with gaps.
    static const std::vector<WebVerse> verses{
        {"Genesis", 1, 1, "In the beginning, God created the heavens and the earth."},
        {"Genesis", 1, 2,
         "The earth was formless and empty. Darkness was on the surface of the deep and God's "
         "Spirit was hovering over the surface of the waters."},
        {"Genesis", 1, 3, "God said, \"Let there be light,\" and there was light."},
        {"Genesis", 1, 4,
         "God saw the light, and saw that it was good. God divided the light from the darkness."},
        {"Genesis", 1, 5,
         "God called the light \"day\", and the darkness he called \"night\". There was evening "
         "and there was morning, the first day."},
        {"Psalms", 23, 1, "Yahweh is my shepherd; I shall lack nothing."},
        {"Psalms", 23, 2,
         "He makes me lie down in green pastures. He leads me beside still waters."},
        {"Psalms", 23, 3,
         "He restores my soul. He guides me in the paths of righteousness for his name's sake."},
        {"Psalms", 23, 4,
         "Even though I walk through the valley of the shadow of death, I will fear no evil, for "
         "you are with me. Your rod and your staff, they comfort me."},
        {"Psalms", 23, 5,
         "You prepare a table before me in the presence of my enemies. You anoint my head with "
         "oil. My cup runs over."},
        {"Psalms", 23, 6,
         "Surely goodness and loving kindness shall follow me all the days of my life, and I will "
         "dwell in Yahweh's house forever."},
        {"John", 3, 1,
         "Now there was a man of the Pharisees named Nicodemus, a ruler of the Jews."},
        {"John", 3, 2,
         "He came to Jesus by night and said to him, \"Rabbi, we know that you are a teacher come "
         "from God, for no one can do these signs that you do, unless God is with him.\""},
        {"John", 3, 3,
         "Jesus answered him, \"Most certainly I tell you, unless one is born anew, he can't see "
         "God's Kingdom.\""},
        {"John", 3, 4,
         "Nicodemus said to him, \"How can a man be born when he is old? Can he enter a second "
         "time into his mother's womb and be born?\""},
        {"John", 3, 5,
         "Jesus answered, \"Most certainly I tell you, unless one is born of water and spirit, he "
         "can't enter into God's Kingdom."},
        {"John", 3, 6,
         "That which is born of the flesh is flesh. That which is born of the Spirit is spirit."},
        {"John", 3, 7, "Don't marvel that I said to you, 'You must be born anew.'"},
        {"John", 3, 8,
         "The wind blows where it wants to, and you hear its sound, but don't know where it comes "
         "from and where it is going. So is everyone who is born of the Spirit.\""},
        {"John", 3, 9, "Nicodemus answered him, \"How can these things be?\""},
        {"John", 3, 10,
         "Jesus answered him, \"Are you the teacher of Israel, and don't understand these "
         "things?"},
        {"John", 3, 11,
         "Most certainly I tell you, we speak that which we know and testify of that which we "
         "have seen, and you don't receive our witness."},
        {"John", 3, 12,
         "If I told you earthly things and you don't believe, how will you believe if I tell you "
         "heavenly things?"},
        {"John", 3, 13,
         "No one has ascended into heaven but he who descended out of heaven, the Son of Man, who "
         "is in heaven."},
        {"John", 3, 14,
         "As Moses lifted up the serpent in the wilderness, even so must the Son of Man be lifted "
         "up,"},
        {"John", 3, 15, "that whoever believes in him should not perish, but have eternal life."},
        {"John", 3, 16,
         "For God so loved the world, that he gave his one and only Son, that whoever believes "
         "in him should not perish, but have eternal life."},
        {"John", 3, 17,
         "For God didn't send his Son into the world to judge the world, but that the world "
         "should be saved through him."},
        {"John", 3, 18,
         "He who believes in him is not judged. He who doesn't believe has been judged already, "
         "because he has not believed in the name of the one and only Son of God."},
        {"John", 3, 19,
         "This is the judgment, that the light has come into the world, and men loved the "
         "darkness rather than the light, for their works were evil."},
        {"John", 3, 20,
         "For everyone who does evil hates the light and doesn't come to the light, lest his "
         "works would be exposed."},
        {"John", 3, 21,
         "But he who does the truth comes to the light, that his works may be revealed, that "
         "they have been done in God.\""},
        {"Romans", 8, 28,
         "We know that all things work together for good for those who love God, for those who "
         "are called according to his purpose."},
        {"Romans", 8, 29,
         "For whom he foreknew, he also predestined to be conformed to the image of his Son, that "
         "he might be the firstborn among many brothers."},
        {"Romans", 8, 30,
         "Whom he predestined, those he also called. Whom he called, those he also justified. "
         "Whom he justified, those he also glorified."},
        {"Romans", 8, 31,
         "What then shall we say about these things? If God is for us, who can be against us?"},
        {"Romans", 8, 32,
         "He who didn't spare his own Son, but delivered him up for us all, how would he not "
         "also with him freely give us all things?"},
        {"Romans", 8, 33,
         "Who could bring a charge against God's chosen ones? It is God who justifies."},
        {"Romans", 8, 34,
         "Who is he who condemns? It is Christ who died, yes rather, who was raised from the "
         "dead, who is at the right hand of God, who also makes intercession for us."},
        {"Romans", 8, 35,
         "Who shall separate us from the love of Christ? Could oppression, or anguish, or "
         "persecution, or famine, or nakedness, or peril, or sword?"},
        {"Romans", 8, 36,
         "Even as it is written, \"For your sake we are killed all day long. We were accounted as "
         "sheep for the slaughter.\""},
        {"Romans", 8, 37,
         "No, in all these things, we are more than conquerors through him who "
         "loved us."},
        {"Romans", 8, 38,
         "For I am persuaded that neither death, nor life, nor angels, nor principalities, nor "
         "things present, nor things to come, nor powers,"},
        {"Romans", 8, 39,
         "nor height, nor depth, nor any other created thing will be able to separate us from "
         "God's love which is in Christ Jesus our Lord."},
    };
    return verses;
}

// A query value with "+" for a blank, as the program sends a book name.
QString formValue(const QUrlQuery& query, const char* key) {
    // The value is taken still encoded, because the order matters: plus signs turn into blanks
    // first and percent codes are decoded after that. "1+John" becomes "1 John", and an encoded
    // plus sign survives as a plus. A key that is not in the query gives an empty string.
    QString value = query.queryItemValue(QString::fromLatin1(key), QUrl::FullyEncoded);
    value.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(value.toUtf8());
}

Json versesAnswer(const RecordedRequest& request) {
    const QUrlQuery query(QString::fromUtf8(request.query()));
    const QString book = formValue(query, "book");
    // A missing or unreadable chapter becomes 0, which no row has, so the answer is then empty
    // rather than an error.
    const int chapter = formValue(query, "chapter").toInt();
    bool ok = false;
    int first = formValue(query, "verse_start").toInt(&ok);
    // Either end of the range may be left out. Both ends are inclusive: John 3 with verse_start 16
    // and verse_end 18 gives three verses, and with verse_start alone it gives 16 to 21, the rest
    // of the chapter in the table.
    if (!ok)
        first = 1;
    int last = formValue(query, "verse_end").toInt(&ok);
    // Stands for the end of the chapter: it lies above the highest verse number in the table, and
    // above the 176 verses of Psalm 119, the longest chapter.
    if (!ok)
        last = 200;
    // Without the id the service answers its default text, which the device
    // holds itself: nothing to send.
    if (formValue(query, "version_id").toInt() != DevBibleVersion::kWebId)
        return {{"verses", Json::array()}};
    // Found verses go out as an object with the verse number as a text key, such as "16", so a
    // reader takes the number from the key and not from a position.
    Json verses = Json::object();
    // devWebChapter returns its map by value; the loop keeps that temporary alive until it ends,
    // so the references to verse and text hold.
    for (const auto& [verse, text] : devWebChapter(book, chapter))
        if (verse >= first && verse <= last)
            verses[std::to_string(verse)] = toStd(text);
    // When nothing matches, "verses" is an empty array and not an empty object, the same form as
    // for another version id. This covers an unknown book, a chapter outside the table and a range
    // whose start lies after its end. A reader has to accept both forms.
    if (verses.empty())
        return {{"verses", Json::array()}};
    return {{"verses", verses}};
}

} // namespace

// The answer is a bare list with no key around it, unlike the one for verses. Json::array keeps it
// a list although it holds a single version, and the pairs inside the inner braces form one
// object.
Json devBibleVersions() {
    return Json::array({{{"id", DevBibleVersion::kWebId},
                         {"name", DevBibleVersion::kWebName},
                         {"abbreviation", DevBibleVersion::kWebAbbreviation},
                         {"year", 2000}}});
}

// Collects the verses of one chapter in ascending order, keyed by number: "Psalms" 23 gives 1 to
// 6. The book must match the table exactly, including case, so "Psalm" or "psalms" finds nothing
// and the map comes back empty. Should a verse stand in the table twice, the first row wins, since
// emplace does not overwrite.
std::map<int, QString> devWebChapter(const QString& book, int chapter) {
    std::map<int, QString> verses;
    for (const WebVerse& v : webVerses())
        if (chapter == v.chapter && book == QLatin1String(v.book))
            verses.emplace(v.verse, QString::fromUtf8(v.text));
    return verses;
}

// Both handlers hold their own copy of signedIn, so the caller's function object may go away after
// this call. Whatever that function refers to must still live as long as the service can call the
// handlers.
void serveDevBibleVersions(FakeService& service,
                           std::function<bool(const RecordedRequest&)> signedIn) {
    service.on("GET", "/api/v1/bible-versions", [signedIn](const RecordedRequest& r) {
        if (!signedIn(r))
            return FakeResponse::message(401, "Unauthenticated.");
        return FakeResponse::json(200, devBibleVersions());
    });
    service.on("GET", "/api/v1/verses", [signedIn](const RecordedRequest& r) {
        // Asked before the query is read, so a request that is not signed in gets 401 even when
        // its query is empty or malformed.
        if (!signedIn(r))
            return FakeResponse::message(401, "Unauthenticated.");
        return FakeResponse::json(versesAnswer(r));
    });
}

} // namespace qv::test
