#pragma once

// The notes endpoints of the local development service, kept in memory:
// list (searched by "q"), get, create, update and delete, with the service's
// reply shapes. Tests use it on its own over a FakeService too.

#include "base/json/json.h"

#include <QString>
#include <functional>
#include <vector>

namespace qv::test {

class FakeService;
class FakeResponse;
struct RecordedRequest;

class DevNotesData {
public:
    // signedIn tells whether a request carries a signed-in user's token.
    DevNotesData(FakeService& service, std::function<bool(const RecordedRequest&)> signedIn);

    // Adds a note as the service would keep it; returns its id.
    QString add(const std::optional<QString>& title, const Json& content);
    // The stored note (null when there is none).
    Json note(const QString& id) const;
    const std::vector<Json>& notes() const { return notes_; }
    // A few sample notes for the development service.
    void seed();
    // Registers the routes again, so they win over routes added since.
    void install();
    // Told of each notes request and the status of its answer (the
    // development service prints them).
    void logWith(std::function<void(const RecordedRequest&, int status)> log) {
        log_ = std::move(log);
    }
    // What the service does with a notes request and its answer, for a route
    // of a test that changes how the answer goes (held, lost).
    FakeResponse respond(const RecordedRequest& request);

    // The preview the service sends in list replies.
    static std::optional<std::string> preview(const Json& content);

private:
    FakeResponse list(const RecordedRequest& request) const;
    FakeResponse get(const RecordedRequest& request) const;
    FakeResponse create(const RecordedRequest& request);
    FakeResponse update(const RecordedRequest& request);
    FakeResponse remove(const RecordedRequest& request);
    Json* find(const QString& id);
    std::string stamp();

    FakeService& service_;
    std::function<bool(const RecordedRequest&)> signedIn_;
    std::function<void(const RecordedRequest&, int status)> log_;
    std::vector<Json> notes_;
    int nextId_ = 1;
    qint64 lastStampMs_ = 0;
};

} // namespace qv::test
