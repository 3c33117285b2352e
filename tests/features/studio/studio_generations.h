/*
 * Builds JSON in the service's shape and passes it through StudioGeneration::fromJson, so that the
 * export tests work on records the real parser made. One helper makes a single entry, another
 * wraps a list of entries, and longSummary() uses both to make a document of a chosen length.
 */
#pragma once

// Generations for the export tests, written as the service sends them.

#include "base/json/json.h"
#include "features/studio/data/studio_records.h"

#include <QString>

namespace qv::studio::test {

inline Json item(const char* id, const char* kind, const char* text,
                 const char* groupKind = nullptr, Json groupIndex = nullptr,
                 const char* ref = nullptr) {
    Json j = Json::object();
    j["id"] = id;
    j["kind"] = kind;
    j["text"] = text;
    // An optional field that was not given is left out of the object instead of being written as
    // null.
    if (groupKind)
        j["group_kind"] = groupKind;
    if (!groupIndex.is_null())
        j["group_index"] = groupIndex;
    if (ref)
        j["ref"] = ref;
    return j;
}

inline StudioGeneration generation(const char* panel, Json items, const char* status = "complete") {
    Json j = Json::object();
    j["id"] = std::string("gen-") + panel;
    j["panel"] = panel;
    j["status"] = status;
    j["items"] = std::move(items);
    return StudioGeneration::fromJson(j);
}

// A summary with a title, a recap and `points` main points of two sub-points.
inline StudioGeneration longSummary(int points) {
    Json items = Json::array();
    items.push_back(item("t", "title", "Grace upon grace"));
    items.push_back(item("s", "summary", "A sermon on the fullness of grace."));
    // A point adds three items sharing one group index, so points = 2 gives 2 + 6 = 8 items; zero
    // leaves the title and recap alone.
    for (int p = 1; p <= points; ++p) {
        const std::string n = std::to_string(p);
        items.push_back(
            item(("m" + n).c_str(), "main_point", ("Point number " + n).c_str(), "point", p));
        items.push_back(item(("a" + n).c_str(), "sub_point", "First thought", "point", p));
        items.push_back(
            item(("b" + n).c_str(), "sub_point", "Second thought", "point", p, "John 1:16"));
    }
    return generation("summary", items);
}

} // namespace qv::studio::test
