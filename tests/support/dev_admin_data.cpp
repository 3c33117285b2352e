/*
 * Serves made-up administration data to a client under development: users, events, statistics and
 * latency series, as JSON over a fake HTTP service. The constructor fills the user list and a
 * first stock of events, then registers the routes, each behind the authorisation check. Users and
 * events are state that requests and callers share, so a change made by one shows in the next
 * answer. New events also go out on the realtime channel, while the statistics and series are
 * computed afresh for each request and do not depend on the stored events.
 */
#include "support/dev_admin_data.h"

#include "support/fake_realtime_server.h"
#include "support/fake_service.h"

#include <QDateTime>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>

namespace qv::test {

namespace {

// A template for one sort of event, used for single events, statistics and series alike. A null
// provider or model becomes a JSON null.
struct Kind {
    const char* category;
    const char* name;
    const char* provider;
    const char* model;
    // The other durations are scaled from this one; it must not be zero, since stats() divides by
    // it.
    int typicalMs;
};

// What the clients and the service report most often.
const Kind kKinds[] = {
    {"api_call", "roundtrip.detect-gemini", nullptr, nullptr, 900},
    {"api_call", "roundtrip.transcript-batch", nullptr, nullptr, 250},
    {"external_call", "gemini.detect_scripture", "gemini", "gemini-2.0-flash", 700},
    {"external_call", "deepgram.stream_open", "deepgram", "nova-3", 180},
    {"client_error", "http_timeout", nullptr, nullptr, 15000},
    {"network_signal", "ndi_capture_slow", nullptr, nullptr, 45},
};

std::string isoUtc(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
        .toStdString();
}

Json sampleUser(int id, const char* first, const char* last, bool blocked, bool admin,
                int daysAgo) {
    // The days are widened before multiplying: from 25 days on, the milliseconds no longer fit in
    // 32 bits.
    const qint64 created = QDateTime::currentMSecsSinceEpoch() - qint64(daysAgo) * 86'400'000;
    Json user{{"id", id},
              {"first_name", first},
              {"last_name", last},
              {"email", QString::fromLatin1(first).toLower().toStdString() + "@church.example"},
              {"avatar", nullptr},
              {"is_blocked", blocked},
              {"is_admin", admin},
              {"created_at", daysAgo < 0 ? Json(nullptr) : Json(isoUtc(created))}};
    return user;
}

// Turns a range code into seconds. "10m" and "30m" are minutes but "1m" is a month of 30 days, and
// "all" stands for 90 days. A missing or unknown code counts as 24 hours.
qint64 rangeSeconds(const QString& range) {
    static const QList<QPair<QString, qint64>> lengths{
        {"10m", 600},    {"30m", 1'800},  {"1h", 3'600},     {"3h", 10'800},    {"6h", 21'600},
        {"24h", 86'400}, {"1w", 604'800}, {"1m", 2'592'000}, {"all", 7'776'000}};
    for (const auto& [code, seconds] : lengths)
        if (code == range)
            return seconds;
    return 86'400;
}

FakeResponse unauthorised() {
    return FakeResponse::json(401, {{"message", "Unauthenticated."}});
}

// QUrlQuery leaves a plus sign as it is, so it is turned into an encoded space first. This has to
// come before the decoding: a real plus arrives as %2B and must survive.
QString queryValue(const RecordedRequest& request, const char* key) {
    QString query = QString::fromUtf8(request.query());
    query.replace(QLatin1Char('+'), QLatin1String("%20"));
    return QUrlQuery(query).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

} // namespace

DevAdminData::DevAdminData(FakeService& service, FakeRealtimeServer& realtime,
                           std::function<bool(const RecordedRequest&)> authorised, QObject* parent)
    : QObject(parent), service_(service), realtime_(realtime), authorised_(std::move(authorised)) {
    // The users come before the events, because makeEvent() picks one of them for each event. The
    // sample covers blocked users, administrators, an empty last name and an unknown creation
    // date.
    users_ = Json::array({sampleUser(1, "Dev", "Operator", false, true, 400),
                          sampleUser(2, "Grace", "Adeyemi", false, false, 3),
                          sampleUser(3, "Samuel", "Okafor", true, false, 40),
                          sampleUser(4, "Miriam", "Hale", false, true, 120),
                          sampleUser(5, "Tomas", "Reyes", false, false, 9),
                          sampleUser(6, "Esther", "Lindqvist", false, false, -1),
                          sampleUser(7, "Joel", "", true, true, 700)});
    users_[0]["email"] = "dev@quorvantis.localhost";
    // Each event goes in at the front, so the list starts newest first with the highest id, the
    // order events() relies on. Nothing is published for these.
    for (int i = 0; i < 120; ++i)
        events_.insert(events_.begin(), makeEvent());
    installRoutes();
}

// The new id is one above the highest in use, 8 after the seven sample users, so ids stay unique
// and updateUser() can stop at its first match.
void DevAdminData::addUser(const QString& firstName, const QString& lastName) {
    int id = 0;
    for (const Json& user : users_)
        id = std::max(id, user["id"].get<int>());
    const std::string first = firstName.toStdString();
    const std::string last = lastName.toStdString();
    users_.push_back(sampleUser(id + 1, first.c_str(), last.c_str(), false, false, 1));
}

// Changes the two names and leaves the email address as it was. An id that matches nobody changes
// nothing.
void DevAdminData::renameUser(int id, const QString& firstName, const QString& lastName) {
    for (Json& user : users_)
        if (user["id"].get<int>() == id) {
            user["first_name"] = firstName.toStdString();
            user["last_name"] = lastName.toStdString();
        }
}

// Advances the seed once and takes every choice from it, so the same seed and user list give the
// same kind, user, duration and status; the id and time move on by themselves. The user list must
// not be empty, as its size is the divisor of a remainder.
Json DevAdminData::makeEvent() {
    // The choices below read the seed from bit 4 upwards, since the lowest bits of such a
    // generator repeat after few steps.
    seed_ = seed_ * 1664525u + 1013904223u;
    const Kind& kind = kKinds[(seed_ >> 8) % std::size(kKinds)];
    // Ranges from 0.5 to 1.499, so a kind that typically takes 900 ms gets 450 to 1349 ms.
    const double jitter = 0.5 + double((seed_ >> 16) % 1000) / 1000.0;
    const bool failed = (seed_ >> 4) % 13 == 0;
    const Json& user = users_[(seed_ >> 12) % users_.size()];
    Json event{{"id", nextId_++},
               {"created_at", isoUtc(QDateTime::currentMSecsSinceEpoch())},
               {"user_id", std::to_string(user["id"].get<int>())},
               {"session_id", nullptr},
               {"category", kind.category},
               {"name", kind.name},
               {"provider", kind.provider ? Json(kind.provider) : Json(nullptr)},
               {"model", kind.model ? Json(kind.model) : Json(nullptr)},
               {"duration_ms", qint64(kind.typicalMs * jitter)},
               {"status", failed ? "error" : "success"},
               {"user_agent", "QuorVantis/dev"},
               {"metadata", {{"source", "development service"}}}};
    return event;
}

// Stores a new event, tells the realtime subscribers and returns the same event, so a caller can
// compare what arrives with its id.
Json DevAdminData::publishEvent() {
    Json event = makeEvent();
    events_.insert(events_.begin(), event);
    // The newest is at the front, so the last one dropped here is the oldest.
    if (events_.size() > kKeptEvents)
        events_.erase(events_.end() - 1);
    realtime_.publish(QString::fromLatin1(kChannel), QStringLiteral("AdminEventCreated"),
                      Json{{"event", event}});
    return event;
}

// Calling it again keeps the timer and restarts it with the new interval; a second connection
// would publish twice at each tick. The first events come after one interval, not at once.
void DevAdminData::startEventStream(int intervalMs) {
    if (!stream_) {
        stream_ = new QTimer(this);
        connect(stream_, &QTimer::timeout, this, [this] {
            // One to three events a tick, fixed before the loop because publishEvent() changes the
            // seed.
            const int count = 1 + int(seed_ % 3);
            for (int i = 0; i < count; ++i)
                publishEvent();
        });
    }
    stream_->start(intervalMs);
}

void DevAdminData::installRoutes() {
    FakeService& s = service_;
    // Wraps a handler so that the check runs on each request. A refused one gets a 401 before its
    // handler runs, so it changes nothing. The routes hold this object by pointer, so it has to
    // live as long as the service may call them.
    auto guarded = [this](auto handler) {
        return [this, handler](const RecordedRequest& r) {
            return authorised_(r) ? handler(r) : unauthorised();
        };
    };
    s.on("GET", "/api/v1/admin/users", guarded([this](const RecordedRequest&) {
             return FakeResponse::json({{"users", users_}});
         }));
    s.on("PATCH", "/api/v1/admin/users/*",
         guarded([this](const RecordedRequest& r) { return updateUser(r); }));
    s.on(
        "GET", "/api/v1/admin/system", guarded([](const RecordedRequest&) {
            return FakeResponse::json(
                {{"detection", {{"gemini_model", "gemini-2.0-flash"}, {"gemini_key_loaded", true}}},
                 {"transcription", {{"deepgram_model", "nova-3"}, {"deepgram_key_loaded", false}}},
                 {"environment", {{"app_env", "local"}, {"ssm_path", "/quorvantis/dev"}}}});
        }));
    s.on("GET", "/api/v1/admin/events",
         guarded([this](const RecordedRequest& r) { return events(r); }));
    s.on("GET", "/api/v1/admin/events/stats",
         guarded([this](const RecordedRequest& r) { return stats(r); }));
    s.on("GET", "/api/v1/admin/events/timeseries",
         guarded([this](const RecordedRequest& r) { return timeseries(r); }));
    s.on("GET", "/api/v1/admin/events/detect-latency",
         guarded([this](const RecordedRequest& r) { return detectLatency(r); }));
}

// The body is parsed before the user is looked up, so broken JSON answers 400 even for an id that
// does not exist.
FakeResponse DevAdminData::updateUser(const RecordedRequest& request) {
    const QByteArray id = request.path().mid(QByteArray("/api/v1/admin/users/").size());
    Json body;
    try {
        body = request.json();
    } catch (...) {
        return FakeResponse::json(400, {{"message", "The body is not JSON."}});
    }
    for (Json& user : users_) {
        // Compared as text, so an id such as "abc" or "007" simply matches nobody and ends in the
        // 404.
        if (std::to_string(user["id"].get<int>()) != id.toStdString())
            continue;
        // Just these two flags can be changed, and a value that is not a boolean is passed over;
        // the answer is still 200 with the user as it now stands.
        for (const char* flag : {"is_blocked", "is_admin"})
            if (body.contains(flag) && body[flag].is_boolean())
                user[flag] = body[flag];
        return FakeResponse::json({{"user", user}});
    }
    return FakeResponse::json(404, {{"message", "No such user."}});
}

FakeResponse DevAdminData::events(const RecordedRequest& request) const {
    // A missing or unreadable limit converts to 0 and is raised to 1, so such a request gets a
    // single event.
    const int limit = std::clamp(queryValue(request, "limit").toInt(), 1, int(kKeptEvents));
    Json list = Json::array();
    for (const Json& e : events_) {
        if (int(list.size()) == limit)
            break;
        list.push_back(e);
    }
    return FakeResponse::json({{"events", list}});
}

// Derives the figures from the typical duration alone, so they are the same at every request. In
// whole numbers, 900 ms gives a count of 40 + 27 = 67, a p50 of 810, a p95 of 1800, and 18, 46 and
// 60 calls under 500, 1000 and 2000 ms. The products come before the divisions, which would
// otherwise round down to 0 too early.
FakeResponse DevAdminData::stats(const RecordedRequest&) const {
    Json list = Json::array();
    for (const Kind& kind : kKinds) {
        const qint64 count = 40 + kind.typicalMs % 97;
        const int ms = kind.typicalMs;
        list.push_back({{"category", kind.category},
                        {"name", kind.name},
                        {"provider", kind.provider ? Json(kind.provider) : Json(nullptr)},
                        {"model", kind.model ? Json(kind.model) : Json(nullptr)},
                        {"status", "success"},
                        {"count", count},
                        {"avg_ms", ms},
                        {"p50_ms", ms * 9 / 10},
                        {"p95_ms", ms * 2},
                        {"under_ms",
                         {{"500", count * std::min(500, ms) / (2 * ms)},
                          {"1000", count * std::min(1000, ms) / ms * 7 / 10},
                          {"2000", count * 9 / 10}}}});
    }
    return FakeResponse::json({{"stats", list}});
}

FakeResponse DevAdminData::timeseries(const RecordedRequest& request) const {
    const QString range = queryValue(request, "range");
    const qint64 seconds = rangeSeconds(range);
    // Thirty steps to a range, but none shorter than a minute: "1h" gives 120 s, while "10m" would
    // give 20 s and gets 60.
    const qint64 bucket = std::max<qint64>(60, seconds / 30);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    Json series = Json::array();
    int index = 0;
    for (const Kind& kind : kKinds) {
        Json buckets = Json::array();
        // Both ends are included, so "1h" has 31 buckets and "10m" has 11.
        for (qint64 t = now - seconds * 1000; t <= now; t += bucket * 1000) {
            // Lies between 0 and 2 and follows the clock time, so a given moment keeps its value
            // from one request to the next. The index shifts the curve, so the kinds do not rise
            // and fall together.
            const double wave = 1 + std::sin(double(t / 1000 + index * 977) / 900.0);
            const qint64 count = qint64(3 + 4 * wave);
            buckets.push_back({{"t", isoUtc(t)},
                               {"count", count},
                               {"fail_count", count / 6},
                               {"p50_ms", qint64(kind.typicalMs * (0.8 + 0.2 * wave))},
                               {"p95_ms", qint64(kind.typicalMs * (1.6 + 0.4 * wave))}});
        }
        series.push_back({{"name", kind.name},
                          {"provider", kind.provider ? Json(kind.provider) : Json(nullptr)},
                          {"buckets", buckets}});
        ++index;
    }
    // The one deployment marker lies 400 ms back for each second of the range, which is 40% of it:
    // 24 minutes ago for "1h". It therefore falls inside whatever range is asked for.
    return FakeResponse::json({{"range", toStd(range)},
                               {"bucket_seconds", bucket},
                               {"from", isoUtc(now - seconds * 1000)},
                               {"to", isoUtc(now)},
                               {"series", series},
                               {"deploy_markers",
                                {{{"t", isoUtc(now - seconds * 400)},
                                  {"kind", "ship_prod_backend"},
                                  {"metadata", nullptr}}}}});
}

// Uses the same buckets as timeseries() with a single curve, and adds up the counts on the way so
// that the total matches the buckets sent.
FakeResponse DevAdminData::detectLatency(const RecordedRequest& request) const {
    const QString range = queryValue(request, "range");
    const qint64 seconds = rangeSeconds(range);
    const qint64 bucket = std::max<qint64>(60, seconds / 30);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    Json buckets = Json::array();
    qint64 total = 0;
    for (qint64 t = now - seconds * 1000; t <= now; t += bucket * 1000) {
        const double wave = 1 + std::sin(double(t / 1000) / 700.0);
        const qint64 count = qint64(2 + 3 * wave);
        total += count;
        buckets.push_back({{"t", isoUtc(t)},
                           {"count", count},
                           {"p50_ms", qint64(650 + 150 * wave)},
                           {"p95_ms", qint64(1300 + 400 * wave)}});
    }
    // The shares are rounded down: a total of 100 gives 90, 5 and 5, but 19 gives 17, 0 and 0, so
    // they need not add up to the total. The empty answers are a separate third, not part of that
    // split.
    return FakeResponse::json({{"range", toStd(range)},
                               {"bucket_seconds", bucket},
                               {"from", isoUtc(now - seconds * 1000)},
                               {"to", isoUtc(now)},
                               {"buckets", buckets},
                               {"kpis",
                                {{"total", total},
                                 {"success", total * 9 / 10},
                                 {"timeout", total / 20},
                                 {"error", total / 20},
                                 {"empty", total / 3}}}});
}

} // namespace qv::test

#include "moc_dev_admin_data.cpp"
