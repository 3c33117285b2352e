/*
 * Turns the JSON of a dictionary answer into a WordEntry. Both readers at the end go through
 * readEntry(), which walks the meanings and their definitions; its publicRule flag selects where
 * examples are taken from. Absent or wrongly typed fields become empty values, but an entry,
 * meaning or definition that is not an object throws out of the whole read, so no partial entry is
 * returned.
 */
#include "features/dictionary/dictionary_entry_rules.h"

#include "base/errors.h"

#include <QStringList>
#include <string_view>

namespace qv::dictionary {
namespace {

QString textOr(const Json& object, std::string_view key, QString fallback = {}) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return fallback;
    return fromStd(it->get<std::string>());
}

std::optional<QString> nonEmptyText(const Json& object, std::string_view key) {
    QString text = textOr(object, key);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// An absent key or a value that is no array gives an empty list, and elements that are not strings
// are dropped. With skipEmpty, ["a", "", 3] becomes ["a"]; without it, ["a", ""].
QStringList textElements(const Json& object, std::string_view key, bool skipEmpty) {
    QStringList out;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return out;
    for (const Json& element : *it)
        if (element.is_string() && !(skipEmpty && element.get<std::string>().empty()))
            out.append(fromStd(element.get<std::string>()));
    return out;
}

// Hands back the reference it was given, so the check can wrap an argument in place. The text in
// what only serves the error message.
const Json& requireObject(const Json& json, const char* what) {
    if (!json.is_object())
        throw FormatError(
            QStringLiteral("Dictionary %1 is not an object").arg(QLatin1String(what)));
    return json;
}

// The list's element type is whatever read returns. An absent array is an empty list, while one
// element that is no object throws and discards the elements already read.
template <typename Read>
QList<std::invoke_result_t<Read, const Json&>> objectList(const Json& object, std::string_view key,
                                                          const char* what, Read read) {
    QList<std::invoke_result_t<Read, const Json&>> out;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return out;
    for (const Json& element : *it)
        out.append(read(requireObject(element, what)));
    return out;
}

verses::WordMeaning readMeaning(const Json& json, bool publicRule) {
    verses::WordMeaning meaning;
    meaning.partOfSpeech = textOr(json, "partOfSpeech");
    meaning.definitions = objectList(json, "definitions", "definition", [&](const Json& d) {
        verses::WordDefinition definition;
        definition.definition = textOr(d, "definition");
        // Under the public rule a definition carries its own single "example", so its list holds
        // one text or none. Otherwise the examples are an array beside the definitions and are
        // stored on the meaning, below.
        if (publicRule)
            if (auto example = nonEmptyText(d, "example"))
                definition.examples.append(*example);
        return definition;
    });
    if (!publicRule)
        meaning.examples = textElements(json, "examples", true);
    meaning.synonyms = textElements(json, "synonyms", false);
    meaning.antonyms = textElements(json, "antonyms", false);
    return meaning;
}

verses::WordEntry readEntry(const Json& json, DictionarySource source, bool publicRule) {
    requireObject(json, "entry");
    verses::WordEntry entry;
    entry.word = textOr(json, "word");
    // An empty phonetic is stored as no value, not as an empty string; readPublicEntry() relies on
    // this to decide whether to look further.
    entry.phonetic = nonEmptyText(json, "phonetic");
    entry.source = dictionarySourceLabel(source);
    entry.meanings = objectList(json, "meanings", "meaning",
                                [&](const Json& m) { return readMeaning(m, publicRule); });
    return entry;
}

} // namespace

verses::WordEntry readServiceEntry(const Json& entry, DictionarySource source) {
    return readEntry(entry, source, false);
}

verses::WordEntry readPublicEntry(const Json& json) {
    verses::WordEntry entry = readEntry(json, DictionarySource::dictionary, true);
    if (entry.phonetic)
        return entry;
    const auto phonetics = json.find("phonetics");
    if (phonetics == json.end() || !phonetics->is_array())
        return entry;
    // The first non-empty "text" wins: [{}, {"text": ""}, {"text": "x"}] yields "x". Elements that
    // are not objects are skipped here rather than thrown on, so a bad phonetic does not cost the
    // entry.
    for (const Json& element : *phonetics) {
        if (!element.is_object())
            continue;
        if (auto text = nonEmptyText(element, "text")) {
            entry.phonetic = text;
            break;
        }
    }
    return entry;
}

} // namespace qv::dictionary
