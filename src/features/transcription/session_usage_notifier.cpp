/*
 * Keeps the running session's id and start time in notifier state and mirrors them in the
 * preferences, so they come back after a restart. The build returns an empty state, and a queued
 * call then fills it from the stored keys; starting, ending or clearing a session changes the keys
 * first and the state second. A pending end lives under keys of its own and never touches the
 * state.
 */
#include "features/transcription/session_usage_notifier.h"

#include "core/services/auth/signed_in_session.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/transcription/service_time.h"

#include <QCoreApplication>

namespace qv::transcription {

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

// The id and start time can only be kept or emptied here, by the flags; an empty endedElsewhere
// keeps the old value.
SessionUsageState SessionUsageState::copyWith(bool clearSessionId, bool clearSessionStartedAt,
                                              std::optional<bool> endedElsewhere) const {
    SessionUsageState next = *this;
    if (clearSessionId)
        next.sessionId.reset();
    if (clearSessionStartedAt)
        next.sessionStartedAt.reset();
    if (endedElsewhere)
        next.sessionEndedElsewhere = *endedElsewhere;
    return next;
}

SessionUsageNotifier::SessionUsageNotifier() : alive_(std::make_shared<bool>(true)) {}

SessionUsageNotifier::~SessionUsageNotifier() {
    *alive_ = false;
}

SessionUsageState SessionUsageNotifier::build(state::Ref& ref) {
    bindToSignedInSession(ref);
    // After the build has returned, so the stored session replaces its state.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive = alive_] {
            // The flag is tested first because mounted() reads the notifier, which may be gone
            // when the queued call runs; the lambda's own copy of alive_ outlives it.
            if (*alive && mounted())
                _hydrateFromPrefs();
        },
        Qt::QueuedConnection);
    return {};
}

Preferences& SessionUsageNotifier::_prefs() {
    if (!prefs_)
        prefs_ = ref().read(preferencesProvider);
    return *prefs_;
}

void SessionUsageNotifier::_hydrateFromPrefs() {
    const auto id = _prefs().getString(key(kSessionIdKey));
    const auto startedAt = _prefs().getString(key(kSessionStartedAtKey));
    // One key without the other counts as no session. A start time that does not parse still
    // restores the id, with an empty time.
    if (id && startedAt)
        setState(SessionUsageState{*id, parseIsoTime(*startedAt), false});
    else
        setState({});
}

void SessionUsageNotifier::_removeSessionKeys() {
    _prefs().remove(key(kSessionIdKey));
    _prefs().remove(key(kSessionStartedAtKey));
}

// Nothing is awaited inside, and QCoro tasks start at once, so keys and state are already set when
// the call returns.
QCoro::Task<> SessionUsageNotifier::hydrateFromStart(QString sessionId, QDateTime startedAt) {
    _prefs().setString(key(kSessionIdKey), sessionId);
    // Stored in UTC, so the same instant is read back after a change of time zone: 10:05 at +01:00
    // is kept as 09:05Z.
    _prefs().setString(key(kSessionStartedAtKey), isoUtcText(startedAt));
    setState(SessionUsageState{sessionId, startedAt, false});
    co_return;
}

QCoro::Task<> SessionUsageNotifier::applyEndedUsage() {
    _removeSessionKeys();
    setState({});
    co_return;
}

// Unlike applyEndedUsage, which resets the whole state, this can leave an empty session with
// sessionEndedElsewhere raised, until acknowledgeKick or a new session lowers it.
QCoro::Task<> SessionUsageNotifier::clearLocal(bool kickedFromElsewhere) {
    _removeSessionKeys();
    setState(state().copyWith(true, true, kickedFromElsewhere));
    co_return;
}

void SessionUsageNotifier::acknowledgeKick() {
    setState(state().copyWith(false, false, false));
}

// There is one slot: a second pending end overwrites the first.
void SessionUsageNotifier::storePendingEnd(Preferences& prefs, const PendingSessionEnd& end) {
    prefs.setString(key(kPendingEndIdKey), end.sessionId);
    prefs.setString(key(kPendingEndReasonKey), end.reason);
    // An absent value removes its key; otherwise the time or owner of an earlier pending end would
    // be read back with this id.
    if (end.startedAt)
        prefs.setString(key(kPendingEndStartedAtKey), isoUtcText(*end.startedAt));
    else
        prefs.remove(key(kPendingEndStartedAtKey));
    if (end.owner)
        prefs.setString(key(kPendingEndOwnerKey), *end.owner);
    else
        prefs.remove(key(kPendingEndOwnerKey));
    // Must outlive a program closed at once.
    prefs.flush();
}

QCoro::Task<> SessionUsageNotifier::queuePendingEnd(QString reason, QString sessionId,
                                                    std::optional<QDateTime> startedAt,
                                                    std::optional<QString> owner) {
    storePendingEnd(_prefs(), {sessionId, reason, startedAt, owner});
    co_return;
}

// Reading leaves the keys in place, so the same end is returned until clearPendingEnd. Id and
// reason are both required; a missing or malformed time only leaves startedAt empty.
QCoro::Task<std::optional<PendingSessionEnd>> SessionUsageNotifier::readPendingEnd() {
    const auto id = _prefs().getString(key(kPendingEndIdKey));
    const auto reason = _prefs().getString(key(kPendingEndReasonKey));
    std::optional<PendingSessionEnd> pending;
    if (id && reason) {
        std::optional<QDateTime> startedAt;
        if (const auto text = _prefs().getString(key(kPendingEndStartedAtKey)))
            startedAt = parseIsoTime(*text);
        pending = PendingSessionEnd{*id, *reason, startedAt,
                                    _prefs().getString(key(kPendingEndOwnerKey))};
    }
    co_return pending;
}

QCoro::Task<> SessionUsageNotifier::clearPendingEnd() {
    _prefs().remove(key(kPendingEndIdKey));
    _prefs().remove(key(kPendingEndReasonKey));
    _prefs().remove(key(kPendingEndStartedAtKey));
    _prefs().remove(key(kPendingEndOwnerKey));
    co_return;
}

const state::NotifierProvider<SessionUsageNotifier> sessionUsageProvider("sessionUsageProvider");

} // namespace qv::transcription
