/*
 * Answers the session requests of the application and keeps what they say in one vector, in the
 * order the sessions were added. open() starts a session after dealing with those still running,
 * act() ends one or stores its transcript lines, and studioTranscripts() turns the same records
 * into the studio's list. A session counts as running as long as it has no end time; there is no
 * separate flag.
 */
#include "support/dev_session_log.h"

#include "support/fake_service.h"

#include <cstdio>

namespace qv::test {

namespace {

FakeResponse loggedAnswer(const RecordedRequest& request, FakeResponse response) {
    std::fprintf(stderr, "[dev-service] %s %s -> %d\n", request.method.constData(),
                 request.path().constData(), response.statusCode);
    return response;
}

// UTC with milliseconds, so the text does not depend on the machine's time zone: 12:05:00.250 at
// two hours ahead of UTC ends in "T10:05:00.250Z".
std::string isoText(const QDateTime& at) {
    return at.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

} // namespace

// Both handlers hold on to this object, so it must not be moved or destroyed while the service
// still answers requests.
DevSessionLog::DevSessionLog(FakeService& service) {
    service.on("POST", "/api/v1/sessions",
               [this](const RecordedRequest& r) { return loggedAnswer(r, open(r)); });
    service.on("POST", "/api/v1/sessions/*",
               [this](const RecordedRequest& r) { return loggedAnswer(r, act(r)); });
}

FakeResponse DevSessionLog::open(const RecordedRequest& request) {
    Json body;
    try {
        body = request.json();
    } catch (...) {
        return FakeResponse::message(422, "The body is not JSON.");
    }
    const bool takeover = body.is_object() && body.value("force_takeover", false) == true;
    // A takeover goes through the whole list and does not stop at the first hit, because act() can
    // add a session while another one runs.
    for (Session& running : sessions_) {
        if (running.endedAt)
            continue;
        if (!takeover)
            return FakeResponse::json(
                409, {{"message", "A session is already running for this account."},
                      {"conflicting_session",
                       {{"device_label", toStd(running.deviceLabel)},
                        {"started_at", isoText(running.startedAt)}}}});
        running.endedAt = QDateTime::currentDateTimeUtc();
    }
    Session session;
    if (body.is_object() && body.value("device_label", Json()).is_string())
        session.deviceLabel = fromStd(body["device_label"].get<std::string>());
    // The number is tried again while it is taken, since act() may have brought back an id from an
    // earlier run. If "dev-session-1" came back that way after a restart, the count goes from 0 to
    // 1, finds it in use, and the new session becomes "dev-session-2".
    do
        session.id = QStringLiteral("dev-session-%1").arg(++opened_);
    while (find(session.id));
    session.startedAt = QDateTime::currentDateTimeUtc();
    sessions_.push_back(session);
    return FakeResponse::json(
        201,
        {{"session", {{"id", toStd(session.id)}, {"started_at", isoText(session.startedAt)}}}});
}

// "/api/v1/sessions/<id>/end", ".../transcript-batch", ".../detect-metrics-batch".
FakeResponse DevSessionLog::act(const RecordedRequest& request) {
    const QList<QByteArray> steps = request.path().split('/');
    // "", "api", "v1", "sessions", id, action
    if (steps.size() != 6)
        return FakeResponse::message(404, "Not found.");
    const QString id = QString::fromUtf8(steps[4]);
    Session* session = find(id);
    if (!session) {
        // Opened before this service was restarted: the program goes on with
        // it, and so does the log, from now.
        sessions_.push_back({id, QString(), QDateTime::currentDateTimeUtc(), std::nullopt, {}});
        // Taken after the push_back, which may move the whole vector and leave older pointers into
        // it dangling.
        session = &sessions_.back();
    }
    const QByteArray action = steps[5];
    if (action == "end") {
        // The first end time stays. A program that was taken over and then ends its session does
        // not move it.
        if (!session->endedAt)
            session->endedAt = QDateTime::currentDateTimeUtc();
    } else if (action == "transcript-batch") {
        // There is no test for an end time here, so lines uploaded late, after the session ended,
        // are still kept.
        Json body;
        try {
            body = request.json();
        } catch (...) {
            return FakeResponse::message(422, "The body is not JSON.");
        }
        const Json chunks = body.is_object() ? body.value("chunks", Json()) : Json();
        if (!chunks.is_array())
            return FakeResponse::message(422, "The chunks must be a list.");
        // An entry without a whole-number index or a text is passed over and the rest is stored;
        // the answer is ok either way. The map sorts by index, so batches may arrive in any order.
        for (const Json& chunk : chunks) {
            if (!chunk.is_object() || !chunk.value("client_idx", Json()).is_number_integer() ||
                !chunk.value("content", Json()).is_string())
                continue;
            // A line sent again (after a failed upload) is kept once.
            session->lines[chunk["client_idx"].get<qint64>()] =
                fromStd(chunk["content"].get<std::string>());
        }
    } else if (action != "detect-metrics-batch") {
        // Metrics batches do not enter this branch: they are answered ok below and dropped.
        return FakeResponse::message(404, "Not found.");
    }
    return FakeResponse::json({{"ok", true}});
}

// The pointer is good only until the next session is added to the vector.
DevSessionLog::Session* DevSessionLog::find(const QString& id) {
    for (Session& s : sessions_)
        if (s.id == id)
            return &s;
    return nullptr;
}

Json DevSessionLog::studioTranscripts() const {
    Json list = Json::array();
    // Read once, so that the lengths of all running sessions are measured to the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto s = sessions_.rbegin(); s != sessions_.rend(); ++s) {
        if (s->lines.empty())
            continue;
        const QDateTime end = s->endedAt.value_or(now);
        // Whole seconds, from the start to the end or to now: 10:00:00 to 10:45:30 gives 2730. The
        // lower bound of 0 covers a clock that was set back in between.
        list.push_back({{"id", toStd(s->id)},
                        {"title", ""},
                        {"duration_seconds", std::max<qint64>(0, s->startedAt.secsTo(end))},
                        {"status", s->endedAt ? "ended" : "live"},
                        {"started_at", isoText(s->startedAt)},
                        {"ended_at", s->endedAt ? Json(isoText(*s->endedAt)) : Json(nullptr)}});
    }
    return list;
}

} // namespace qv::test
