/*
 * Sends the note calls through the API client and turns the JSON replies into notes and list
 * items. A call builds its path and, where needed, its body, awaits the client and takes the
 * expected member out of the reply. A reply without that member raises a FormatError, so a caller
 * can tell a malformed answer from an empty list.
 */
#include "features/notes/notes_repository.h"

#include "base/errors.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/api/uri_component.h"

namespace qv::notes {

namespace {

constexpr const char* kNotesPath = "/api/v1/notes";

// Plain ASCII ranges, independent of the locale; the bytes of a multi-byte UTF-8 character fail
// them all and are escaped.
bool keptAsIs(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

Note noteOf(const Json& reply) {
    const auto it = reply.find("note");
    if (it == reply.end() || !it->is_object())
        throw FormatError("The notes reply holds no \"note\" object");
    return Note::fromJson(*it);
}

} // namespace

QString formQueryComponent(const QString& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString out;
    for (const char c : text.toUtf8()) {
        if (keptAsIs(c)) {
            out += QLatin1Char(c);
        } else if (c == ' ') {
            out += QLatin1Char('+');
        } else {
            // Where char is signed, a byte such as 0xC3 is negative and would index outside kHex;
            // the cast brings it back to 0-255. The two bytes of "é", C3 and A9, come out as
            // "%C3%A9".
            const auto byte = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[byte >> 4]);
            out += QLatin1Char(kHex[byte & 0xF]);
        }
    }
    return out;
}

QString NotesRepository::notePath(const QString& id) {
    return QString::fromLatin1(kNotesPath) + QLatin1Char('/') + encodeUriComponent(id);
}

QCoro::Task<std::vector<NoteListItem>> NotesRepository::list(std::optional<QString> query) {
    QString path = QString::fromLatin1(kNotesPath);
    // An absent query and an empty one both leave "?q=" out.
    if (query && !query->isEmpty())
        path += QStringLiteral("?q=") + formQueryComponent(*query);
    const Json reply = co_await api_->get(path);
    const auto notes = reply.find("notes");
    if (notes == reply.end() || !notes->is_array())
        throw FormatError("The notes reply holds no \"notes\" list");
    std::vector<NoteListItem> items;
    items.reserve(notes->size());
    for (const Json& element : *notes)
        items.push_back(NoteListItem::fromJson(element));
    co_return items;
}

// The id is taken by value so that the coroutine owns it across the await, whatever the caller
// does with its own string.
QCoro::Task<Note> NotesRepository::get(QString id) {
    const Json reply = co_await api_->get(notePath(id));
    co_return noteOf(reply);
}

QCoro::Task<Note> NotesRepository::create(Json content) {
    Json body = Json::object();
    body["content"] = std::move(content);
    const Json reply = co_await api_->post(QString::fromLatin1(kNotesPath), std::move(body));
    co_return noteOf(reply);
}

QCoro::Task<Note> NotesRepository::update(QString id, std::optional<Json> content,
                                          std::optional<QString> title, bool sendTitle) {
    Json body = Json::object();
    // With sendTitle false the key is left out, even if a title was given. With it true, an empty
    // title goes out as "" and only a missing one as null.
    if (sendTitle)
        body["title"] = title ? Json(toStd(*title)) : Json(nullptr);
    if (content)
        body["content"] = std::move(*content);
    const Json reply = co_await api_->put(notePath(id), std::move(body));
    co_return noteOf(reply);
}

QCoro::Task<> NotesRepository::remove(QString id) {
    co_await api_->del(notePath(id));
}

const state::Provider<std::shared_ptr<NotesRepository>>
    notesRepositoryProvider("notesRepositoryProvider", [](state::Ref& ref) {
        return std::make_shared<NotesRepository>(ref.watch(apiClientProvider));
    });

} // namespace qv::notes
