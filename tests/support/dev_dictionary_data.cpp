/*
 * Answers dictionary requests from one fixed table of words, through routes registered on a fake
 * service. Three POST routes read the word from a JSON body, demand a signed-in request and share
 * one handler, which varies only in the wording put before each definition. A GET route takes the
 * word from the end of its path and asks for no sign-in. Both kinds look in the same table and
 * pass the senses they find to a builder of their own reply shape. Requests change nothing, so
 * their order does not matter.
 */
#include "support/dev_dictionary_data.h"

#include "base/json/json.h"
#include "support/fake_service.h"

#include <QUrl>
#include <map>
#include <string>
#include <vector>

namespace qv::test {

namespace {

// The pointers refer to string literals, which last for the whole run, so a sense can be copied
// without owning its text.
struct Sense {
    const char* partOfSpeech;
    std::vector<const char*> definitions;
    std::vector<const char*> synonyms;
};

// The seeded words: the same senses for every source, told apart by the
// source's own wording at the front of each definition.
const std::map<std::string, std::vector<Sense>>& words() {
    // Built on the first call and then shared, so references and iterators into it stay valid for
    // the handlers. Keys are compared exactly and written in lower case: "grace" is found, "Grace"
    // is not.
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
        // A word of forty definitions, as the longest entries run.
        {"set",
         {{"verb",
           {"To put something in a particular place or position.",
            "To cause someone or something to be in a given state.",
            "To fix a time, a value or a limit for something.",
            "To adjust a clock or a device so that it works as wanted.",
            "To arrange cutlery and dishes on a table for a meal.",
            "To give someone a task to do.",
            "To establish an example, a record or a pattern for others.",
            "Of the sun or the moon: to go down below the horizon.",
            "Of a liquid or a soft mass: to become firm or solid.",
            "To put a broken bone into the right position to heal.",
            "To write music to go with words, or words to go with music.",
            "To place a story or a play in a certain time and place.",
            "To fix a precious stone into a ring or a piece of jewellery.",
            "To arrange hair while it is damp so that it dries in a style.",
            "To start something moving or happening.",
            "To direct one's mind or attention towards a goal.",
            "To plant seeds or young plants in the ground.",
            "To arrange type or text for printing.",
            "Of a hen: to sit on eggs to hatch them.",
            "To put the sails of a boat in position to catch the wind.",
            "To decide firmly on a course of action.",
            "To value something at a certain amount.",
            "To make a blade sharp by grinding or honing it."},
           {"place", "put", "fix", "arrange", "establish"}},
          {"noun",
           {"A group of things that belong together or are used together.",
            "A collection of distinct elements, in mathematics.",
            "A group of people with shared interests or a common position.",
            "The scenery and furniture on a stage or at a film studio.",
            "A device for receiving radio or television signals.",
            "A group of games forming part of a tennis match.",
            "A series of songs or pieces played in one performance.",
            "The way in which something is fixed, placed or held.",
            "A young plant, a cutting or a bulb ready for planting.", "The burrow of a badger.",
            "A number of exercises done one after another without a rest.",
            "An arrangement of the hair, made while it is damp."},
           {"group", "collection", "series"}},
          {"adjective",
           {"Fixed or arranged in advance.", "Firmly resolved or determined to do something.",
            "Ready and prepared to do something.", "Unlikely to change; held in a fixed position."},
           {"fixed", "ready", "determined"}},
          {"idiom", {"Set apart: to keep something for a special purpose."}, {}}}},
    };
    return table;
}

// The voice goes before every definition, so that one table can pass for several sources: with "In
// plain words: " the noun "faith" starts "In plain words: Complete trust or confidence in someone
// or something."
Json serviceEntry(const std::string& word, const std::vector<Sense>& senses, const char* voice) {
    Json meanings = Json::array();
    for (const Sense& sense : senses) {
        Json definitions = Json::array();
        // The voice becomes a std::string first, because two plain character pointers cannot be
        // joined with +.
        for (const char* d : sense.definitions)
            definitions.push_back({{"definition", std::string(voice) + d}});
        // Examples and antonyms are sent as empty lists, so a reader finds the keys in each
        // meaning. The idiom sense of "set" likewise gives an empty synonyms list, not null.
        meanings.push_back({{"partOfSpeech", sense.partOfSpeech},
                            {"definitions", definitions},
                            {"examples", Json::array()},
                            {"synonyms", sense.synonyms},
                            {"antonyms", Json::array()}});
    }
    // The phonetic text is just the word between slashes, "/grace/", and not a real pronunciation.
    return {{"word", word}, {"phonetic", "/" + word + "/"}, {"meanings", meanings}};
}

// Takes no voice, so definitions go out exactly as the table has them. Unlike the service shape,
// each definition is paired with an example, and the meanings carry no antonyms.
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
    // The reply is a list holding a single entry, and the phonetics are a list too. Json::array
    // says so outright instead of leaving it to how nested braces are read.
    return Json::array({{{"word", word},
                         {"phonetics", Json::array({{{"text", "/" + word + "/"}}})},
                         {"meanings", meanings}}});
}

} // namespace

void serveDevDictionary(FakeService& service,
                        std::function<bool(const RecordedRequest&)> signedIn) {
    // Pairs of route and voice. The vector ends with this function, but the handlers keep only
    // pointers to literals, which outlive it.
    const std::vector<std::pair<const char*, const char*>> sources{
        {"/api/v1/define-mw", ""},
        {"/api/v1/define", "In plain words: "},
        {"/api/v1/define-webster", "Anciently: "}};
    // Each handler gets its own copy of signedIn and of the voice pointer, since it runs long
    // after the loop variables are gone.
    for (const auto& [path, voice] : sources)
        service.on(
            "POST", QString::fromLatin1(path), [signedIn, voice = voice](const RecordedRequest& r) {
                // Checked before the body is read, so a request that is not signed in gets 401
                // whatever it carries.
                if (!signedIn(r))
                    return FakeResponse::json(401, {{"message", "Unauthenticated."}});
                // Stays null when the body cannot be parsed. The word is then empty and the
                // request is answered like one for an unknown word, not with an error.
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
    // Registered without the signedIn check, as this path stands for a public dictionary.
    service.on("GET", "/api/v2/entries/en/*", [](const RecordedRequest& r) {
        const QByteArray path = r.path();
        // Cuts after the last slash and decodes only then: "/api/v2/entries/en/grace" gives
        // "grace".
        const std::string word =
            QUrl::fromPercentEncoding(path.mid(path.lastIndexOf('/') + 1)).toStdString();
        const auto found = words().find(word);
        if (found == words().end())
            return FakeResponse::json(404, {{"title", "No Definitions Found"}});
        return FakeResponse::json(publicEntry(word, found->second));
    });
}

} // namespace qv::test
