#pragma once

// The staff endpoints of the local development service: a handful of sample
// accounts that can be blocked and promoted, the service's set-up, telemetry
// events with their statistics and charts, and a stream of new events on the
// admin channel of the realtime server.

#include "base/json/json.h"

#include <QObject>
#include <QString>
#include <functional>

class QTimer;

namespace qv::test {

class FakeRealtimeServer;
class FakeResponse;
class FakeService;
struct RecordedRequest;

class DevAdminData : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannel = "private-admin.events";
    static constexpr int kKeptEvents = 500;

    // authorised tells whether a request comes from a signed-in staff account.
    DevAdminData(FakeService& service, FakeRealtimeServer& realtime,
                 std::function<bool(const RecordedRequest&)> authorised, QObject* parent = nullptr);

    // Publishes one to three new events every intervalMs (real time).
    void startEventStream(int intervalMs = 800);
    // Makes one event, keeps it and publishes it on the admin channel.
    Json publishEvent();

    const Json& users() const { return users_; }
    // Adds an account to the people list (a new id; a fresh, unblocked user).
    void addUser(const QString& firstName, const QString& lastName);
    // Renames an account of the list (the signed-in one is id 1).
    void renameUser(int id, const QString& firstName, const QString& lastName);

private:
    void installRoutes();
    FakeResponse updateUser(const RecordedRequest& request);
    FakeResponse events(const RecordedRequest& request) const;
    FakeResponse stats(const RecordedRequest& request) const;
    FakeResponse timeseries(const RecordedRequest& request) const;
    FakeResponse detectLatency(const RecordedRequest& request) const;
    Json makeEvent();

    FakeService& service_;
    FakeRealtimeServer& realtime_;
    std::function<bool(const RecordedRequest&)> authorised_;
    Json users_ = Json::array();
    Json events_ = Json::array(); // newest first
    qint64 nextId_ = 1;
    quint32 seed_ = 20240305;
    QTimer* stream_ = nullptr;
};

} // namespace qv::test
