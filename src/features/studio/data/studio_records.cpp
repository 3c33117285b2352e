/*
 * Reads the service's JSON records into plain value structs and sorts a generation's items into
 * keyed groups. Each fromJson first insists on a JSON object, then reads the required fields, then
 * the optional ones, and a generation reads its items through StudioContentItem::fromJson.
 * Grouping happens on demand from the flat item list, so the list stays the single source and its
 * order decides the order of groups and of the items in them.
 */
#include "features/studio/data/studio_records.h"

#include "features/studio/data/studio_json.h"

namespace qv::studio {

using namespace studio::json;

StudioTranscript StudioTranscript::fromJson(const Json& j) {
    requireObject(j, "transcript");
    StudioTranscript t;
    t.id = requiredText(j, "id");
    t.title = optText(j, "title").value_or(QString());
    t.durationSeconds = optWhole(j, "duration_seconds").value_or(0);
    t.status = optText(j, "status");
    t.startedAt = optDate(j, "started_at");
    t.endedAt = optDate(j, "ended_at");
    // A panel_status that is not an object leaves the map empty, and an entry whose value is not a
    // string is passed over, so neither rejects the transcript.
    auto panels = j.find("panel_status");
    if (panels != j.end() && panels->is_object())
        for (auto it = panels->begin(); it != panels->end(); ++it)
            if (it.value().is_string())
                t.panelStatus.insert(fromStd(it.key()), fromStd(it.value().get<std::string>()));
    return t;
}

StudioContentItem StudioContentItem::fromJson(const Json& j) {
    requireObject(j, "content item");
    StudioContentItem i;
    i.id = requiredText(j, "id");
    i.kind = requiredText(j, "kind");
    i.groupKind = optText(j, "group_kind");
    i.groupIndex = optWhole(j, "group_index");
    i.position = optWhole(j, "position");
    i.text = optText(j, "text").value_or(QString());
    i.chunkId = optText(j, "chunk_id");
    i.startTime = optReal(j, "start_time");
    i.endTime = optReal(j, "end_time");
    i.score = optReal(j, "score");
    i.ref = optText(j, "ref");
    i.bookId = optWhole(j, "book_id");
    i.chapter = optWhole(j, "chapter");
    i.verseStart = optWhole(j, "verse_start");
    i.verseEnd = optWhole(j, "verse_end");
    i.bibleVersionId = optWhole(j, "bible_version_id");
    return i;
}

StudioGeneration StudioGeneration::fromJson(const Json& j) {
    requireObject(j, "generation");
    StudioGeneration g;
    g.id = requiredText(j, "id");
    g.panel = requiredText(j, "panel");
    g.status = requiredText(j, "status");
    g.model = optText(j, "model");
    g.sessionsHash = optText(j, "sessions_hash");
    g.stale = optFlag(j, "stale");
    g.error = optText(j, "error");
    g.startedAt = optDate(j, "started_at");
    g.completedAt = optDate(j, "completed_at");
    // Elements that are not strings are dropped, so sessionIds can be shorter than the array
    // received.
    if (const Json* ids = optArray(j, "session_ids"))
        for (const Json& id : *ids)
            if (id.is_string())
                g.sessionIds.append(fromStd(id.get<std::string>()));
    auto params = j.find("params");
    if (params != j.end() && params->is_object())
        g.params = *params;
    // Elements that are not objects are skipped, but an object that StudioContentItem::fromJson
    // rejects fails the whole generation.
    if (const Json* items = optArray(j, "items"))
        for (const Json& item : *items)
            if (item.is_object())
                g.items.append(StudioContentItem::fromJson(item));
    return g;
}

// Items need not be adjacent to share a group: keys "point:2", "head:0", "point:2" give two
// groups, "point:2" with two items and then "head:0". An index without a group kind is ignored and
// the item lands under "".
StudioItemGroups StudioGeneration::itemsGrouped() const {
    StudioItemGroups groups;
    for (const StudioContentItem& item : items) {
        QString key;
        if (item.groupKind)
            key = *item.groupKind + QLatin1Char(':') +
                  (item.groupIndex ? QString::number(*item.groupIndex) : QStringLiteral("null"));
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const StudioItemGroup& g) { return g.key == key; });
        if (it == groups.end())
            groups.append(StudioItemGroup{key, {item}});
        else
            it->items.append(item);
    }
    return groups;
}

QList<StudioContentItem> StudioGeneration::itemsOfKind(const QString& kind) const {
    QList<StudioContentItem> out;
    for (const StudioContentItem& item : items)
        if (item.kind == kind)
            out.append(item);
    return out;
}

// The pointer leads into groups, so it holds only while that list lives and is not changed.
const QList<StudioContentItem>* groupItems(const StudioItemGroups& groups, const QString& key) {
    for (const StudioItemGroup& g : groups)
        if (g.key == key)
            return &g.items;
    return nullptr;
}

} // namespace qv::studio
