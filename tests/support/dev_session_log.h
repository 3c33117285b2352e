#pragma once

// The sermon sessions of the local development service, kept in memory for
// the run: each session opened, the lines of its transcript that were saved
// and when it ended. The studio lists the sessions with a saved transcript,
// newest first, so that today's sermon can be studied.
//
// As the service does for one account, a start while a session runs is
// refused (409, naming the running session's device and start) unless it
// takes over, which ends the running one.

#include "base/json/json.h"

#include <QDateTime>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace qv::test {

class FakeService;
class FakeResponse;
struct RecordedRequest;

class DevSessionLog {
public:
    struct Session {
        QString id;
        QString deviceLabel;
        QDateTime startedAt;
        std::optional<QDateTime> endedAt;
        // The saved lines by their number in the session.
        std::map<qint64, QString> lines;
    };

    explicit DevSessionLog(FakeService& service);

    const std::vector<Session>& sessions() const { return sessions_; }
    // The sessions with a saved transcript, as "/api/v1/studio/transcripts"
    // lists them.
    Json studioTranscripts() const;

private:
    FakeResponse open(const RecordedRequest& request);
    FakeResponse act(const RecordedRequest& request);
    Session* find(const QString& id);

    std::vector<Session> sessions_;
    int opened_ = 0;
};

} // namespace qv::test
