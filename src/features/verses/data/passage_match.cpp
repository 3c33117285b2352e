/*
 * Turns one search hit from its wire form into a value and formats its reference for display.
 * Reading is forgiving: a missing or unusable member takes a default or stays unset instead of
 * failing the hit.
 */
#include "features/verses/data/passage_match.h"

#include "base/json/json.h"

#include <limits>

namespace qv::verses {

namespace {

// A number truncated towards zero; one that is no number or lies outside
// [min, int max] counts as missing rather than wrapping.
int truncatedInt(const Json& json, const char* key, int min, int missing) {
    const auto it = json.find(key);
    if (it == json.end())
        return missing;
    const auto whole = jsonWhole(*it, min, std::numeric_limits<int>::max(), Fraction::Drop);
    return whole ? int(*whole) : missing;
}

} // namespace

QString PassageMatch::displayRef() const {
    QString ref = book + u' ' + QString::number(chapter) + u':' + QString::number(verseStart);
    if (verseStart < verseEnd)
        ref += u'-' + QString::number(verseEnd);
    return ref;
}

PassageMatch PassageMatch::fromJson(const Json& json) {
    PassageMatch match;
    match.book = jsonString(json, "book").value_or(QString());
    match.chapter = truncatedInt(json, "chapter", 1, 1);
    match.verseStart = truncatedInt(json, "verse_start", 1, 1);
    // A missing end falls back to 1, not to verseStart. With verse_start 16 alone, displayRef
    // tests 16 < 1, which fails, so it still shows one verse, as in "John 3:16".
    match.verseEnd = truncatedInt(json, "verse_end", 1, 1);
    match.version = jsonString(json, "version");
    match.text = jsonString(json, "text").value_or(QString());
    match.score = truncatedInt(json, "score", std::numeric_limits<int>::min(), 0);
    if (const Json* verses = jsonArray(json, "verses")) {
        // Elements that are not text are kept as their JSON dump, so the list keeps its length and
        // order.
        for (const Json& element : *verses)
            match.verses.append(element.is_string() ? fromStd(element.get<std::string>())
                                                    : QString::fromUtf8(dumpJson(element)));
    }
    return match;
}

} // namespace qv::verses
