#include "support/dev_dictionary_data.h"

#include "base/json/json.h"
#include "support/fake_service.h"

#include <QUrl>
#include <map>
#include <string>
#include <vector>

namespace qv::test {

namespace {

struct Sense {
    const char* partOfSpeech;
    std::vector<const char*> definitions;
    std::vector<const char*> synonyms;
};

// The seeded words: the same senses for every source, told apart by the
// source's own wording at the front of each definition.
const std::map<std::string, std::vector<Sense>>& words() {
    static const std::map<std::string, std::vector<Sense>> table{
        {"grace",
         {{"noun",
           {"Favour shown freely, without being earned.", "A short prayer of thanks before a meal.",
            "Simple elegance or refinement of movement.", "A period allowed for a duty to be met."},
           {"favour", "mercy", "kindness"}},
          {"verb", {"To honour or adorn by one's presence."}, {"honour", "adorn"}}}},
        {"faith",
         {{"noun",
           {"Complete trust or confidence in someone or something.",
            "Strong belief in God or in the teachings of a religion."},
           {"trust", "belief"}}}},
        {"love",
         {{"noun", {"A deep care for another person."}, {"affection"}},
          {"verb", {"To care deeply for someone."}, {"cherish"}}}},
    };
    return table;
}

Json serviceEntry(const std::string& word, const std::vector<Sense>& senses, const char* voice) {
    Json meanings = Json::array();
    for (const Sense& sense : senses) {
        Json definitions = Json::array();
        for (const char* d : sense.definitions)
            definitions.push_back({{"definition", std::string(voice) + d}});
        meanings.push_back({{"partOfSpeech", sense.partOfSpeech},
                            {"definitions", definitions},
                            {"examples", Json::array()},
                            {"synonyms", sense.synonyms},
                            {"antonyms", Json::array()}});
    }
    return {{"word", word}, {"phonetic", "/" + word + "/"}, {"meanings", meanings}};
}

Json publicEntry(const std::string& word, const std::vector<Sense>& senses) {
    Json meanings = Json::array();
    for (const Sense& sense : senses) {
        Json definitions = Json::array();
        for (const char* d : sense.definitions)
            definitions.push_back({{"definition", d}, {"example", ""}});
        meanings.push_back({{"partOfSpeech", sense.partOfSpeech},
                            {"definitions", definitions},
                            {"synonyms", sense.synonyms}});
    }
    return Json::array({{{"word", word},
                         {"phonetics", Json::array({{{"text", "/" + word + "/"}}})},
                         {"meanings", meanings}}});
}

} // namespace

void serveDevDictionary(FakeService& service,
                        std::function<bool(const RecordedRequest&)> signedIn) {
    const std::vector<std::pair<const char*, const char*>> sources{
        {"/api/v1/define-mw", ""},
        {"/api/v1/define", "In plain words: "},
        {"/api/v1/define-webster", "Anciently: "}};
    for (const auto& [path, voice] : sources)
        service.on(
            "POST", QString::fromLatin1(path), [signedIn, voice = voice](const RecordedRequest& r) {
                if (!signedIn(r))
                    return FakeResponse::json(401, {{"message", "Unauthenticated."}});
                Json body;
                try {
                    body = r.json();
                } catch (...) {
                }
                const std::string word =
                    body.is_object() ? body.value("word", std::string()) : std::string();
                const auto found = words().find(word);
                if (found == words().end())
                    return FakeResponse::json({{"entry", nullptr}});
                return FakeResponse::json({{"entry", serviceEntry(word, found->second, voice)}});
            });
    service.on("GET", "/api/v2/entries/en/*", [](const RecordedRequest& r) {
        const QByteArray path = r.path();
        const std::string word =
            QUrl::fromPercentEncoding(path.mid(path.lastIndexOf('/') + 1)).toStdString();
        const auto found = words().find(word);
        if (found == words().end())
            return FakeResponse::json(404, {{"title", "No Definitions Found"}});
        return FakeResponse::json(publicEntry(word, found->second));
    });
}

} // namespace qv::test
