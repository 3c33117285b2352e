/*
 * Keeps notes in a vector in memory and answers the requests that list, read, create, change and
 * delete them. Requests arrive through the routes set up by install, whose wrapper checks the
 * sign-in and reports to the log, or through respond, which picks the same methods itself and does
 * not log. Creating or changing a note takes a fresh time from stamp, and the order of the list
 * rests on those times. The routes hold this object's address, so it must stay in place for as
 * long as the service may call them.
 */
#include "support/dev_notes_data.h"

#include "base/time/time_source.h"
#include "support/fake_service.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

namespace qv::test {

namespace {

// The routes, the cut in idOf and the test in respond all build on this one path, so they move
// together if it changes.
constexpr const char* kNotesPath = "/api/v1/notes";

// Drops the notes path and its slash, so "/api/v1/notes/note-3" gives "note-3". The prefix is not
// checked: callers must already know that the path names a single note.
QString idOf(const RecordedRequest& request) {
    const QByteArray path = request.path();
    const QByteArray prefix = QByteArray(kNotesPath) + "/";
    return QUrl::fromPercentEncoding(path.mid(prefix.size()));
}

// Without a "q" the result is empty, which matches every note; with several, the last one counts.
QString searchTextOf(const RecordedRequest& request) {
    QByteArray q;
    for (const QByteArray& pair : request.query().split('&')) {
        if (pair.startsWith("q="))
            q = pair.mid(2);
    }
    // Plus signs turn into spaces before decoding, so that an encoded plus survives: "a+b%2Bc"
    // becomes "a b+c".
    q.replace('+', ' ');
    return QUrl::fromPercentEncoding(q);
}

// Leaves the content out and sends its preview instead, or null when the content has no text.
Json listItem(const Json& note) {
    Json item = Json::object();
    item["id"] = note["id"];
    item["title"] = note["title"];
    const auto preview = DevNotesData::preview(note["content"]);
    item["preview"] = preview ? Json(*preview) : Json(nullptr);
    item["created_at"] = note["created_at"];
    item["updated_at"] = note["updated_at"];
    return item;
}

// Looks in the title and the preview only, so words beyond the preview's 120 characters are not
// found. The space added between the two keeps the last word of the title apart from the first of
// the preview.
bool matches(const Json& note, const QString& query) {
    if (query.trimmed().isEmpty())
        return true;
    QString text =
        note["title"].is_string() ? fromStd(note["title"].get<std::string>()) : QString();
    text += QLatin1Char(' ') + fromStd(DevNotesData::preview(note["content"]).value_or(""));
    return text.contains(query.trimmed(), Qt::CaseInsensitive);
}

} // namespace

DevNotesData::DevNotesData(FakeService& service,
                           std::function<bool(const RecordedRequest&)> signedIn)
    : service_(service), signedIn_(std::move(signedIn)) {
    install();
}

void DevNotesData::install() {
    FakeService& service = service_;
    // Turns a member function into a route handler. It reads log_ at each request, so a log set
    // after install still takes effect, and refused requests are logged as well.
    const auto guarded = [this](auto method) {
        return [this, method](const RecordedRequest& r) {
            FakeResponse answer =
                signedIn_(r) ? (this->*method)(r) : FakeResponse::message(401, "Unauthenticated.");
            if (log_)
                log_(r, answer.statusCode);
            return answer;
        };
    };
    service.on("GET", QString::fromLatin1(kNotesPath), guarded(&DevNotesData::list));
    service.on("POST", QString::fromLatin1(kNotesPath), guarded(&DevNotesData::create));
    const QString one = QString::fromLatin1(kNotesPath) + QStringLiteral("/*");
    service.on("GET", one, guarded(&DevNotesData::get));
    service.on("PUT", one, guarded(&DevNotesData::update));
    service.on("DELETE", one, guarded(&DevNotesData::remove));
}

FakeResponse DevNotesData::respond(const RecordedRequest& request) {
    if (!signedIn_(request))
        return FakeResponse::message(401, "Unauthenticated.");
    // Any path other than the bare notes path counts as one note. POST to a single note, or PUT
    // and DELETE on the whole list, therefore end in 405.
    const bool one = request.path() != QByteArray(kNotesPath);
    if (request.method == "GET")
        return one ? get(request) : list(request);
    if (request.method == "POST" && !one)
        return create(request);
    if (request.method == "PUT" && one)
        return update(request);
    if (request.method == "DELETE" && one)
        return remove(request);
    return FakeResponse::message(405, "Method not allowed.");
}

// Joins the text of the inserts and skips those that are not strings. The content "Grace that
// saves", "\n", "\nEphesians 2:8-9\n" gives "Grace that saves Ephesians 2:8-9".
std::optional<std::string> DevNotesData::preview(const Json& content) {
    if (!content.is_array())
        return std::nullopt;
    QString text;
    for (const Json& op : content) {
        if (op.is_object() && op.contains("insert") && op["insert"].is_string())
            text += fromStd(op["insert"].get<std::string>());
    }
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Runs of white space shrink to one space before the cut, so line breaks do not use up the 120
    // characters.
    text = text.replace(space, QStringLiteral(" ")).trimmed().left(120);
    if (text.isEmpty())
        return std::nullopt;
    return toStd(text);
}

// If the clock has not moved on, the last time plus one is used: two calls at 5000 ms give 5000
// and 5001.
std::string DevNotesData::stamp() {
    // Strictly increasing, so the newest change sorts first.
    lastStampMs_ = std::max(nowMs(), lastStampMs_ + 1);
    return toStd(QDateTime::fromMSecsSinceEpoch(lastStampMs_, Qt::UTC).toString(Qt::ISODateWithMs));
}

// Ids come from a counter that never goes back, so a deleted note's id is not given out again. The
// content is stored unchecked; create tests it beforehand.
QString DevNotesData::add(const std::optional<QString>& title, const Json& content) {
    Json note = Json::object();
    const std::string id = "note-" + std::to_string(nextId_++);
    note["id"] = id;
    note["title"] = title ? Json(toStd(*title)) : Json(nullptr);
    note["content"] = content;
    note["created_at"] = stamp();
    note["updated_at"] = note["created_at"];
    notes_.push_back(std::move(note));
    return fromStd(id);
}

Json DevNotesData::note(const QString& id) const {
    for (const Json& n : notes_) {
        if (n["id"] == toStd(id))
            return n;
    }
    return nullptr;
}

// The pointer leads into notes_ and is good only until a note is added or removed.
Json* DevNotesData::find(const QString& id) {
    for (Json& n : notes_) {
        if (n["id"] == toStd(id))
            return &n;
    }
    return nullptr;
}

// Covers a note with formatting, one without a title and a bulleted list. The last one added is
// the newest and so comes first in the list.
void DevNotesData::seed() {
    add(QStringLiteral("Sunday outline"),
        Json::parse(R"([{"insert": "Grace that saves", "attributes": {"bold": true}},
            {"insert": "\n", "attributes": {"align": "center"}}, {"insert": "\nEphesians 2:8-9\n"},
            {"insert": "\nNot by works, so no one can boast.\n"}])"));
    add(std::nullopt,
        Json::array({Json{{"insert", "Welcome everyone! Coffee after the service in the hall, "
                                     "and the youth meet at six.\n"}}}));
    add(QStringLiteral("Prayer list"),
        Json::parse(
            R"([{"insert": "The Okafor family"}, {"insert": "\n", "attributes": {"list": "bullet"}},
            {"insert": "Our missionaries"}, {"insert": "\n", "attributes": {"list": "bullet"}}])"));
}

FakeResponse DevNotesData::list(const RecordedRequest& request) const {
    const QString query = searchTextOf(request);
    std::vector<Json> found;
    for (const Json& n : notes_) {
        if (matches(n, query))
            found.push_back(n);
    }
    // Comparing the times as text works because stamp writes them all in UTC and in one
    // fixed-width form. The copies are sorted, so notes_ keeps its order of creation.
    std::stable_sort(found.begin(), found.end(), [](const Json& a, const Json& b) {
        return a["updated_at"].get<std::string>() > b["updated_at"].get<std::string>();
    });
    Json items = Json::array();
    for (const Json& n : found)
        items.push_back(listItem(n));
    return FakeResponse::json({{"notes", items}});
}

FakeResponse DevNotesData::get(const RecordedRequest& request) const {
    const Json n = note(idOf(request));
    if (n.is_null())
        return FakeResponse::message(404, "Note not found.");
    return FakeResponse::json({{"note", n}});
}

// Takes only the content from the body. A new note starts with a null title, which update can fill
// in later.
FakeResponse DevNotesData::create(const RecordedRequest& request) {
    const Json body = request.json();
    if (!body.is_object() || !body.contains("content") || !body["content"].is_array())
        return FakeResponse::message(422, "The content must be a list.");
    const QString id = add(std::nullopt, body["content"]);
    return FakeResponse::json(201, {{"note", note(id)}});
}

// All checks come before the first write, so a refused request leaves the note as it was. Fields
// missing from the body keep their values, a null title clears the title, and even an empty object
// renews updated_at.
FakeResponse DevNotesData::update(const RecordedRequest& request) {
    Json* n = find(idOf(request));
    if (!n)
        return FakeResponse::message(404, "Note not found.");
    const Json body = request.json();
    if (!body.is_object())
        return FakeResponse::message(422, "The body must be an object.");
    if (body.contains("title") && !body["title"].is_string() && !body["title"].is_null())
        return FakeResponse::message(422, "The title must be a text.");
    if (body.contains("content") && !body["content"].is_array())
        return FakeResponse::message(422, "The content must be a list.");
    if (body.contains("title"))
        (*n)["title"] = body["title"];
    if (body.contains("content"))
        (*n)["content"] = body["content"];
    (*n)["updated_at"] = stamp();
    return FakeResponse::json({{"note", *n}});
}

// Finds out whether the note existed by comparing sizes, so deleting the same id twice gives 404
// the second time.
FakeResponse DevNotesData::remove(const RecordedRequest& request) {
    const QString id = idOf(request);
    const auto before = notes_.size();
    std::erase_if(notes_, [&](const Json& n) { return n["id"] == toStd(id); });
    if (notes_.size() == before)
        return FakeResponse::message(404, "Note not found.");
    return FakeResponse::json({{"ok", true}});
}

} // namespace qv::test
