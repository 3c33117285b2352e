/*
 * Converts a displayed note to and from JSON, compares two of them and defines the two providers
 * that hold the preview and live notes. Alignments travel as names, looked up in tables indexed by
 * the enum value. Reading is strict about the content, where a wrong type throws, but lenient
 * about alignment, where an unknown value takes the default.
 */
#include "features/notes/note_display_providers.h"

#include "base/errors.h"
#include "platform/delta/json_equal.h"

namespace qv::notes {

namespace {

// The position in each table is the enum's value, in both directions. Reordering or adding an
// enumerator without the same change here gives wrong names or reads past the end.
constexpr const char* kVertical[] = {"top", "middle", "lowerThirds", "fill"};
constexpr const char* kHorizontal[] = {"left", "center", "right"};

template <typename E, std::size_t N>
E fromName(const Json& value, const char* const (&names)[N], E fallback) {
    // Also catches the null that member() gives for a missing key, and keeps get_ref from throwing
    // on another type.
    if (!value.is_string())
        return fallback;
    const std::string& text = value.get_ref<const std::string&>();
    for (std::size_t i = 0; i < N; ++i) {
        // The comparison is exact: "fill" is found at index 3 and becomes NoteVerticalAlign::fill,
        // while "Fill" gives the fallback.
        if (text == names[i])
            return static_cast<E>(i);
    }
    return fallback;
}

// Turns a missing key into null, so fromJson can treat the two cases as one.
Json member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? Json() : *it;
}

} // namespace

QString noteVerticalAlignName(NoteVerticalAlign align) {
    return QString::fromLatin1(kVertical[static_cast<int>(align)]);
}

QString noteHorizontalAlignName(NoteHorizontalAlign align) {
    return QString::fromLatin1(kHorizontal[static_cast<int>(align)]);
}

NoteVerticalAlign noteVerticalAlignFromJson(const Json& value) {
    return fromName(value, kVertical, NoteVerticalAlign::middle);
}

NoteHorizontalAlign noteHorizontalAlignFromJson(const Json& value) {
    return fromName(value, kHorizontal, NoteHorizontalAlign::left);
}

Json NoteDisplay::toJson() const {
    Json out = Json::object();
    out["plainText"] = toStd(plainText);
    out["delta"] = delta;
    out["verticalAlign"] = toStd(noteVerticalAlignName(verticalAlign));
    out["horizontalAlign"] = toStd(noteHorizontalAlignName(horizontalAlign));
    return out;
}

NoteDisplay NoteDisplay::fromJson(const Json& value) {
    if (!value.is_object())
        throw FormatError("A note display is not an object");
    NoteDisplay note;
    const Json text = member(value, "plainText");
    // A null matches neither branch and leaves the field's own default; the delta below works the
    // same way.
    if (text.is_string())
        note.plainText = fromStd(text.get<std::string>());
    else if (!text.is_null())
        throw FormatError("A note display's \"plainText\" is not a text");
    const Json delta = member(value, "delta");
    if (delta.is_array())
        note.delta = delta;
    else if (!delta.is_null())
        throw FormatError("A note display's \"delta\" is not a list");
    note.verticalAlign = noteVerticalAlignFromJson(member(value, "verticalAlign"));
    note.horizontalAlign = noteHorizontalAlignFromJson(member(value, "horizontalAlign"));
    return note;
}

// The short fields come first, so the rich text is walked only when they all agree.
bool operator==(const NoteDisplay& a, const NoteDisplay& b) {
    return a.plainText == b.plainText && a.verticalAlign == b.verticalAlign &&
           a.horizontalAlign == b.horizontalAlign && delta::jsonEquals(a.delta, b.delta);
}

// Both start with no note, and the notes controller sets both back to that when it closes the open
// note.
const state::StateProvider<std::optional<NoteDisplay>>
    previewNoteTextProvider("previewNoteTextProvider", std::nullopt);
const state::StateProvider<std::optional<NoteDisplay>> liveNoteTextProvider("liveNoteTextProvider",
                                                                            std::nullopt);

} // namespace qv::notes
