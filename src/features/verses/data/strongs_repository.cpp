/*
 * Fetches Strong's dictionary entries and a chapter's word tags from the service and converts them
 * between JSON and values. Both fetches build an encoded path, go through one shared GET that
 * repeats once after a server error, and hand the reply to the parsers. Parsing is strict about
 * single members, where a wrong type throws FormatError, but several lists are read leniently.
 * Entries and usage phrases can also be written back to JSON in the form their readers accept.
 */
#include "features/verses/data/strongs_repository.h"

#include "base/errors.h"
#include "base/time/time_source.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_exception.h"
#include "core/services/api/uri_component.h"
#include "features/verses/data/json_read.h"

#include <limits>

namespace qv::verses {

using namespace jsonread;

namespace {

Json textOrNull(const std::optional<QString>& v) {
    return v ? Json(toStd(*v)) : Json(nullptr);
}

// Unlike optTextList, a member that is not a list gives an empty result instead of throwing, so
// bad refs never cost the phrase they belong to.
QStringList lenientTextList(const Json& object, std::string_view key) {
    QStringList out;
    auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return out;
    for (const Json& e : *it)
        if (e.is_string())
            out.append(fromStd(e.get<std::string>()));
    return out;
}

} // namespace

UsagePhrase UsagePhrase::fromJson(const Json& json) {
    requireObject(json, "usage phrase");
    UsagePhrase p;
    p.phrase = optText(json, "phrase").value_or(QString());
    p.count = int(optWhole(json, "count", 0, std::numeric_limits<int>::max()).value_or(0));
    p.refs = lenientTextList(json, "refs");
    return p;
}

Json UsagePhrase::toJson() const {
    Json refsJson = Json::array();
    for (const QString& r : refs)
        refsJson.push_back(toStd(r));
    return Json{{"phrase", toStd(phrase)}, {"count", count}, {"refs", refsJson}};
}

StrongsEntry StrongsEntry::fromJson(const Json& json) {
    requireObject(json, "Strong's entry");
    StrongsEntry e;
    // The one required member: absent or null throws here, a wrong type throws in optText, and an
    // empty text passes.
    auto id = optText(json, "id");
    if (!id)
        throw FormatError("Strong's entry without a text \"id\"");
    e.id = *id;
    e.lemma = optText(json, "lemma").value_or(QString());
    e.transliteration = optText(json, "transliteration");
    e.pronunciation = optText(json, "pronunciation");
    e.partsOfSpeech = optText(json, "parts_of_speech");
    e.definition = optText(json, "definition").value_or(QString());
    e.extendedDefinition = optText(json, "extended_definition");
    e.extendedDefinitionHtml = optText(json, "extended_definition_html");
    e.strongsDefinitionHtml = optText(json, "strongs_definition_html");
    e.kjvUsage = optText(json, "kjv_usage");
    e.derivation = optText(json, "derivation");
    e.crossRef = optText(json, "cross_ref");
    // Left without a default so that an unknown total stays distinct from a total of 0.
    e.usageTotalCount = optWhole(json, "usage_total_count", 0, std::numeric_limits<qint64>::max());
    // Anything but a list is ignored, and so are elements that are not objects. An object with a
    // wrongly typed phrase or count still throws and fails the whole entry.
    auto breakdown = json.find("usage_breakdown");
    if (breakdown != json.end() && breakdown->is_array())
        for (const Json& p : *breakdown)
            if (p.is_object())
                e.usageBreakdown.append(UsagePhrase::fromJson(p));
    return e;
}

// Unset members are written as null rather than left out. The reader treats null as absent, so an
// unset text and an empty one stay different after a round trip.
Json StrongsEntry::toJson() const {
    Json breakdown = Json::array();
    for (const UsagePhrase& p : usageBreakdown)
        breakdown.push_back(p.toJson());
    Json j = Json::object();
    j["id"] = toStd(id);
    j["lemma"] = toStd(lemma);
    j["transliteration"] = textOrNull(transliteration);
    j["pronunciation"] = textOrNull(pronunciation);
    j["parts_of_speech"] = textOrNull(partsOfSpeech);
    j["definition"] = toStd(definition);
    j["extended_definition"] = textOrNull(extendedDefinition);
    j["extended_definition_html"] = textOrNull(extendedDefinitionHtml);
    j["strongs_definition_html"] = textOrNull(strongsDefinitionHtml);
    j["kjv_usage"] = textOrNull(kjvUsage);
    j["derivation"] = textOrNull(derivation);
    j["cross_ref"] = textOrNull(crossRef);
    j["usage_total_count"] = usageTotalCount ? Json(*usageTotalCount) : Json(nullptr);
    j["usage_breakdown"] = breakdown;
    return j;
}

VerseWordTag VerseWordTag::fromJson(const Json& json) {
    requireObject(json, "word tag");
    VerseWordTag t;
    auto position = json.find("position");
    // Absent or null leaves the position unset; a value that jsonWhole refuses throws, so unset
    // never hides a bad position.
    if (position != json.end() && !position->is_null()) {
        t.position = jsonWhole(*position, 0, std::numeric_limits<int>::max());
        if (!t.position)
            throw FormatError("\"position\" must be a whole number from 0");
    }
    t.englishWord = optText(json, "english_word").value_or(QString());
    t.originalWord = optText(json, "original_word");
    t.strongsId = optText(json, "strongs_id");
    return t;
}

QString StrongsRepository::entryPath(const QString& id) {
    // Encoded so that an id can never name another path of the service.
    return QStringLiteral("/api/v1/strongs/") + encodeUriComponent(id);
}

// The book is encoded as one path segment, so "1 John" chapter 3 ends in "/1%20John/3".
QString StrongsRepository::chapterTagsPath(const QString& book, int chapter) {
    return QStringLiteral("/api/v1/strongs/verses/") + encodeUriComponent(book) + QLatin1Char('/') +
           QString::number(chapter);
}

// Makes at most two attempts. The client and path are taken by value so that the coroutine's own
// frame keeps them alive across each suspension, even if the repository goes away meanwhile.
QCoro::Task<Json> StrongsRepository::_getWithRetry(std::shared_ptr<ApiClient> api, QString path) {
    try {
        co_return co_await api->get(path);
    } catch (const ApiException& e) {
        // Only 500 to 599 earns a second attempt; other statuses go straight to the caller, as do
        // exceptions of other types.
        if (e.statusCode() < 500 || e.statusCode() > 599)
            throw;
    }
    // The retry sits after the handler because C++ does not allow co_await inside a catch block. A
    // failure of this second attempt reaches the caller unchanged.
    co_await delay(kRetryDelayMs);
    co_return co_await api->get(path);
}

QCoro::Task<std::optional<StrongsEntry>> StrongsRepository::fetchEntry(QString id) {
    // "." and ".." stay as they are under encoding and would be resolved as
    // path steps; no entry has such an id.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        co_return std::nullopt;
    Json reply;
    try {
        reply = co_await _getWithRetry(api_, entryPath(id));
    } catch (const ApiException& e) {
        // Both statuses count as "no such entry" and give an empty result. Everything else is
        // rethrown, including a server error that outlasted the retry.
        if (e.statusCode() == 404 || e.statusCode() == 400)
            co_return std::nullopt;
        throw;
    }
    // Parsed outside the try, so a malformed entry throws FormatError instead of passing for a
    // missing one.
    co_return StrongsEntry::fromJson(reply);
}

QCoro::Task<ChapterTags> StrongsRepository::fetchChapterTags(QString book, int chapter) {
    const Json reply = co_await _getWithRetry(api_, chapterTagsPath(book, chapter));
    co_return chapterTagsFromReply(reply);
}

// A reply without a "tags" object gives an empty result, but one malformed word tag throws and
// loses the whole chapter.
ChapterTags chapterTagsFromReply(const Json& reply) {
    ChapterTags tags;
    auto all = reply.find("tags");
    if (all == reply.end() || !all->is_object())
        return tags;
    for (auto it = all->begin(); it != all->end(); ++it) {
        bool ok = false;
        // Object keys are always text, so the verse number has to be parsed: "16" becomes 16,
        // while a key such as "title" clears ok and is skipped.
        const int verse = QString::fromStdString(it.key()).toInt(&ok, 10);
        if (!ok || !it.value().is_array())
            continue;
        QList<VerseWordTag> words;
        for (const Json& w : it.value())
            if (w.is_object())
                words.append(VerseWordTag::fromJson(w));
        // Stored even when words is empty, so a verse listed without usable tags still has its
        // key, unlike a verse the reply never named.
        tags[verse] = words;
    }
    return tags;
}

} // namespace qv::verses
