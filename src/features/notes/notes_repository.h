#pragma once

// The notes calls of the service: list (optionally searched), get, create,
// update and delete. Holds nothing but the client; failures reach the caller.

#include "features/notes/note.h"
#include "platform/state/providers.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace qv {
class ApiClient;
}

namespace qv::notes {

// A query value as an HTML form writes it: UTF-8; letters, digits and - . _ ~
// kept; a blank as "+"; every other byte as "%" and two upper-case hex digits.
QString formQueryComponent(const QString& text);

class NotesRepository {
public:
    explicit NotesRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

    // GET "/api/v1/notes" (with "?q=" for a non-empty query); the "notes" list.
    QCoro::Task<std::vector<NoteListItem>> list(std::optional<QString> query);
    // GET "/api/v1/notes/<id>"; the "note".
    QCoro::Task<Note> get(QString id);
    // POST "/api/v1/notes" {"content"}.
    QCoro::Task<Note> create(Json content);
    // PUT "/api/v1/notes/<id>": "title" only when sendTitle (null clears it),
    // then "content" when given.
    QCoro::Task<Note> update(QString id, std::optional<Json> content, std::optional<QString> title,
                             bool sendTitle);
    // DELETE "/api/v1/notes/<id>".
    QCoro::Task<> remove(QString id);

    // The path of one note: the id as one escaped path segment.
    static QString notePath(const QString& id);

private:
    std::shared_ptr<ApiClient> api_;
};

// One repository over the run's client.
extern const state::Provider<std::shared_ptr<NotesRepository>> notesRepositoryProvider;

} // namespace qv::notes
