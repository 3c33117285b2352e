#pragma once

#include "platform/state/providers.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv {
class Preferences;
}

namespace qv::transcription {

struct SessionUsageState {
    // The service's id of the running session.
    std::optional<QString> sessionId;
    // When the service started it.
    std::optional<QDateTime> sessionStartedAt;
    // Another device took the session over and the operator has not yet
    // acknowledged it.
    bool sessionEndedElsewhere = false;

    bool operator==(const SessionUsageState&) const = default;

    SessionUsageState copyWith(bool clearSessionId, bool clearSessionStartedAt,
                               std::optional<bool> sessionEndedElsewhere = std::nullopt) const;
};

// A session end that could not reach the service, kept until it does.
struct PendingSessionEnd {
    QString sessionId;
    QString reason;
    // When the service started that session, so a refused start can tell it
    // as this device's own (kept when known).
    std::optional<QDateTime> startedAt;
    // The signed-in operator whose session it is (kept when known): nobody
    // else's token ends it.
    std::optional<QString> owner;

    bool operator==(const PendingSessionEnd&) const = default;
};

// Remembers on this device which service session runs, so the one ended is
// the one started; keeps an end that could not be sent; raises a flag when
// another device took the session over.
class SessionUsageNotifier : public state::Notifier<SessionUsageState> {
public:
    static constexpr const char* kSessionIdKey = "quorvantis_session_id";
    static constexpr const char* kSessionStartedAtKey = "quorvantis_session_started_at";
    static constexpr const char* kPendingEndIdKey = "quorvantis_session_pending_end_id";
    static constexpr const char* kPendingEndReasonKey = "quorvantis_session_pending_end_reason";
    static constexpr const char* kPendingEndStartedAtKey =
        "quorvantis_session_pending_end_started_at";
    static constexpr const char* kPendingEndOwnerKey = "quorvantis_session_pending_end_owner";

    SessionUsageNotifier();
    ~SessionUsageNotifier() override;

    // The empty state; the stored session is read right after.
    SessionUsageState build(state::Ref& ref) override;

    // The service has started a session.
    QCoro::Task<> hydrateFromStart(QString sessionId, QDateTime startedAt);
    // The service has accepted the end of the session.
    QCoro::Task<> applyEndedUsage();
    // Forgets the local session; kickedFromElsewhere raises the flag.
    QCoro::Task<> clearLocal(bool kickedFromElsewhere = false);
    // The operator has seen the takeover message.
    void acknowledgeKick();
    // Keeps one end to send later (an earlier one is replaced).
    QCoro::Task<> queuePendingEnd(QString reason, QString sessionId,
                                  std::optional<QDateTime> startedAt = std::nullopt,
                                  std::optional<QString> owner = std::nullopt);
    // The kept end, when both its id and its reason are stored.
    QCoro::Task<std::optional<PendingSessionEnd>> readPendingEnd();
    QCoro::Task<> clearPendingEnd();
    // The same keys, written straight into a store (the end of a session
    // whose notifier is gone).
    static void storePendingEnd(Preferences& prefs, const PendingSessionEnd& end);

private:
    Preferences& _prefs();
    void _hydrateFromPrefs();
    void _removeSessionKeys();

    std::shared_ptr<Preferences> prefs_;
    std::shared_ptr<bool> alive_;
};

// Lives for the whole run; signing out resets it.
extern const state::NotifierProvider<SessionUsageNotifier> sessionUsageProvider;

} // namespace qv::transcription
