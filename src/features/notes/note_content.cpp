/*
 * Cleans, completes and marks the operation lists of notes. validatedDelta chains the steps for a
 * note being opened: sanitize, add the closing line break, then parse as proof. markedForCreation
 * writes an id into the last line break, and creationMarkOf finds it again. The functions work on
 * copies and leave their arguments unchanged.
 */
#include "features/notes/note_content.h"

#include "platform/delta/document.h"

namespace qv::notes {

namespace {

Json cleanedOp(const Json& op) {
    if (!op.is_object() || !op.contains("attributes"))
        return op;
    Json copy = op;
    const Json& attributes = op["attributes"];
    Json kept = Json::object();
    if (attributes.is_object()) {
        for (const auto& [key, value] : attributes.items()) {
            if (!value.is_null())
                kept[key] = value;
        }
    }
    // Attributes that were not an object also end here, since nothing was kept from them.
    if (kept.empty())
        copy.erase("attributes");
    else
        copy["attributes"] = std::move(kept);
    return copy;
}

} // namespace

Json emptyNoteDelta() {
    return Json::array({Json{{"insert", "\n"}}});
}

bool isEmptyNoteDelta(const std::optional<Json>& ops) {
    if (!ops || !ops->is_array() || ops->empty())
        return true;
    if (ops->size() != 1)
        return false;
    const Json& op = ops->front();
    if (!op.is_object())
        return false;
    const auto insert = op.find("insert");
    const auto attributes = op.find("attributes");
    // An attributes object, even an empty one, makes the note count as not empty.
    return insert != op.end() && *insert == "\n" &&
           (attributes == op.end() || attributes->is_null());
}

std::optional<Json> sanitizeDelta(const std::optional<Json>& ops) {
    // Something other than a list comes back as it is, so the caller still has to check the type.
    if (!ops || !ops->is_array())
        return ops;
    Json out = Json::array();
    for (const Json& op : *ops)
        out.push_back(cleanedOp(op));
    return out;
}

// The list must not be empty, as back() has no meaning there; both callers here test that first.
Json ensureTrailingNewline(const Json& ops) {
    const Json& last = ops.back();
    const bool textInsert =
        last.is_object() && last.contains("insert") && last["insert"].is_string();
    if (!textInsert) {
        Json copy = ops;
        copy.push_back(Json{{"insert", "\n"}});
        return copy;
    }
    const std::string& text = last["insert"].get_ref<const std::string&>();
    if (!text.empty() && text.back() == '\n')
        return ops;
    Json copy = ops;
    copy.back()["insert"] = text + "\n";
    return copy;
}

// "Hi\n" in bold becomes a bold "Hi" followed by a "\n" that carries only the mark. A last
// operation that is just "\n" is not split and keeps its formats beside the mark.
Json markedForCreation(const Json& ops, const QString& ownId) {
    Json marked = ops.is_array() && !ops.empty() ? ensureTrailingNewline(ops) : emptyNoteDelta();
    Json& last = marked.back();
    if (!last.is_object())
        return marked;
    std::string text = last["insert"].get<std::string>();
    Json attributes = last.contains("attributes") && last["attributes"].is_object()
                          ? last["attributes"]
                          : Json::object();
    if (text != "\n") {
        // The line break goes on its own, with the formats of a line only.
        text.pop_back();
        // Written before push_back, which may move the elements and leave the reference last
        // dangling; after it, only marked.back() is used.
        last["insert"] = text;
        attributes = Json::object();
        marked.push_back(Json{{"insert", "\n"}});
    }
    attributes[kMadeHereMark] = toStd(ownId);
    marked.back()["attributes"] = std::move(attributes);
    return marked;
}

std::optional<QString> creationMarkOf(const std::optional<Json>& ops) {
    if (!ops || !ops->is_array())
        return std::nullopt;
    // Searches the whole list, not just its end, and returns the first mark that is a text.
    for (const Json& op : *ops) {
        if (!op.is_object())
            continue;
        const auto attributes = op.find("attributes");
        if (attributes == op.end() || !attributes->is_object())
            continue;
        const auto mark = attributes->find(kMadeHereMark);
        if (mark != attributes->end() && mark->is_string())
            return fromStd(mark->get<std::string>());
    }
    return std::nullopt;
}

Json validatedDelta(const std::optional<Json>& ops) {
    const std::optional<Json> clean = sanitizeDelta(ops);
    if (!clean || !clean->is_array() || clean->empty())
        return emptyNoteDelta();
    // The parse that follows is run only for the FormatError it may throw; the JSON itself is
    // returned.
    Json completed = ensureTrailingNewline(*clean);
    (void)delta::Document::fromJson(completed);
    return completed;
}

} // namespace qv::notes
