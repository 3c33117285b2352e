/*
 * Turns one window's event statistics into the texts and alert flags of five summary cards. The
 * entry point makes the range label once and passes it, with the same list of records, to one
 * builder per card. Each builder scans the list on its own and keeps no state between calls, so
 * the cards can be changed independently. What they share are the success and failure tests and
 * the list of detection names, and a change to either moves several cards at once.
 */
#include "features/admin/events/stat_cards.h"

#include "features/admin/events/events_format.h"

#include <cmath>

namespace qv::admin::events {

namespace {
// The order matters to detectionRecord(), which tries the first spelling against the whole list
// before the second. failRateCard() only asks whether a name is in the list, so there both
// spellings count alike.
const QStringList& detectionNames() {
    static const QStringList names{QStringLiteral("gemini.detect_scripture"),
                                   QStringLiteral("gemini_detect_scripture")};
    return names;
}

// The status is optional. A record without one fails this test and isFailure() too, so it is
// neither a success nor a failure in the cards that use them.
bool isSuccess(const AdminEventStat& s) {
    return s.status == QStringLiteral("success");
}
// The presence check must come first, because the status is dereferenced right after it.
bool isFailure(const AdminEventStat& s) {
    return s.status && *s.status != QLatin1String("success");
}
QString num(qint64 v) {
    return QString::number(v);
}

// One static record, so that a lookup without a match can still return a reference or pointer that
// stays valid after the call.
const AdminEventStat& emptyStat() {
    static const AdminEventStat e{QStringLiteral("-"), QStringLiteral("-")};
    return e;
}

// Returns the first successful record under the first name that has one; counts are not added up
// across records. The result usually refers into the caller's list, so it must not outlive that
// list.
const AdminEventStat& detectionRecord(const QList<AdminEventStat>& stats) {
    for (const QString& name : detectionNames())
        for (const AdminEventStat& s : stats)
            if (s.name == name && isSuccess(s))
                return s;
    return emptyStat();
}

StatCardModel speedCard(const QList<AdminEventStat>& stats, const QString& l) {
    const AdminEventStat& d = detectionRecord(stats);
    StatCardModel card;
    card.title = QStringLiteral("Gemini detect · ") + l;
    card.value = d.count == 0 ? QStringLiteral("—") : num(d.count);
    // Without calls the second line stays empty, which the card model defines as no second line,
    // and no percentages are worked out.
    if (d.count != 0) {
        // percentUnder() is used as a share from 0 to 1: 0.876 under 1000 ms gives "88% under 1s",
        // and 0.97 under 3000 ms leaves "3% over 3s". The two are rounded separately and leave out
        // the calls in between, so they need not add up to 100.
        const auto under = qint64(std::round(100 * d.percentUnder(1000)));
        const auto over = qint64(std::round(100 * (1 - d.percentUnder(3000))));
        card.second =
            num(under) + QStringLiteral("% under 1s · ") + num(over) + QStringLiteral("% over 3s");
    }
    card.help = QStringLiteral("Scripture-detection LLM calls in the ") + l +
                QStringLiteral(" window. \"% under 1s\" = fast calls (operator sees the verse "
                               "appear nearly in sync). \"% over 3s\" = the slow tail — each one "
                               "risks tipping over the 8s backend timeout. Underlying numbers: "
                               "count ") +
                num(d.count) + QStringLiteral(", p50 ") + num(d.p50Ms.value_or(0)) +
                QStringLiteral("ms, p95 ") + num(d.p95Ms.value_or(0)) + QStringLiteral("ms.");
    return card;
}

StatCardModel failuresCard(const QList<AdminEventStat>& stats, const QString& l) {
    qint64 e = 0;
    for (const AdminEventStat& s : stats)
        if (isFailure(s))
            e += s.count;
    // Filled by position: title, value, second line, help, alert. The first four are all strings,
    // so a swapped pair or a reordered struct would still compile and show the wrong text. A
    // single failure is enough for the alert.
    return {QStringLiteral("Errors / timeouts · ") + l, num(e),
            e != 0 ? QStringLiteral("across all categories") : QStringLiteral("all green"),
            QStringLiteral("Every event with status ≠ success in the ") + l +
                QStringLiteral(" window: HTTP timeouts, 5xx, ws_disconnect_abnormal, parse "
                               "failures, uncaught exceptions, permission denials. Compare "
                               "against the success counts in the other cards to judge "
                               "severity. Drill in via the Status filter chip (in the live feed "
                               "below) to see which events are failing."),
            e > 0};
}

StatCardModel ndiCard(const QList<AdminEventStat>& stats, const QString& l) {
    // A pointer rather than a reference, because it is moved to the matching record when there is
    // one.
    const AdminEventStat* n = &emptyStat();
    for (const AdminEventStat& s : stats)
        if (s.name == QLatin1String("ndi_capture_slow")) {
            // The first record with this name wins, whatever its status; later ones are not added.
            n = &s;
            break;
        }
    return {QStringLiteral("NDI slow frames · ") + l, num(n->count),
            n->count != 0
                ? QStringLiteral("avg ") + num(n->avgMs.value_or(0)) + QStringLiteral("ms · p95 ") +
                      num(n->p95Ms.value_or(0)) + QStringLiteral("ms")
                : QStringLiteral("no slow captures"),
            QStringLiteral("Frames where GPU readback (framebuffer read-back > 50ms) or send "
                           "(> 20ms) ran slow during the ") +
                l +
                QStringLiteral(" window. Indicates receiver back-pressure (WiFi congestion), "
                               "operator-side thermal throttling, or NDI library queue "
                               "saturation. Zero = NDI is healthy."),
            n->count > 50};
}

// Adds up all records with this name without looking at their status. The alert starts at 6
// disconnects; 5 is still quiet.
StatCardModel websocketCard(const QList<AdminEventStat>& stats, const QString& l) {
    qint64 w = 0;
    for (const AdminEventStat& s : stats)
        if (s.name == QLatin1String("ws_disconnect_abnormal"))
            w += s.count;
    return {QStringLiteral("WS disconnects · ") + l, num(w),
            w != 0 ? QStringLiteral("service = deepgram or reverb")
                   : QStringLiteral("no abnormal closes"),
            QStringLiteral("Abnormal WebSocket closes (operator didn't hit Stop) during the ") + l +
                QStringLiteral(" window. Deepgram drops = mid-sermon STT loss. Reverb drops = "
                               "follow-display / admin-feed glitch. Check metadata.service to "
                               "distinguish."),
            w > 5};
}

StatCardModel failRateCard(const QList<AdminEventStat>& stats, const QString& l) {
    qint64 ok = 0;
    qint64 failed = 0;
    for (const AdminEventStat& s : stats) {
        if (!detectionNames().contains(s.name))
            continue;
        if (isSuccess(s))
            ok += s.count;
        else if (isFailure(s))
            failed += s.count;
    }
    // Only records with a status reach the total. The zero check avoids dividing by zero when
    // there were no calls, and the rate of 0 then keeps the alert off.
    const qint64 total = ok + failed;
    const double rate = total != 0 ? double(failed) / double(total) * 100 : 0;
    StatCardModel card;
    card.title = QStringLiteral("Gemini fail rate · ") + l;
    // One decimal below 10, none from there on: 3 failures in 40 calls show "7.5%", 12 in 80 show
    // "15%".
    card.value = total == 0 ? QStringLiteral("—")
                            : QString::number(rate, 'f', rate < 10 ? 1 : 0) + QLatin1Char('%');
    card.second = total != 0 ? num(failed) + QStringLiteral(" fail / ") + num(total) +
                                   QStringLiteral(" total")
                             : QStringLiteral("no gemini calls");
    card.help =
        QStringLiteral("Percentage of Gemini scripture-detection calls that failed (timeout / "
                       "error / network-reset) in the ") +
        l +
        QStringLiteral(" window. <5% = healthy. 5-10% = watch (transient Gemini congestion or "
                       "network instability). >10% sustained = operator is losing detections + "
                       "paying for failed Gemini calls — check Gemini status page + the Failure "
                       "Rate chart below for which endpoint is dominating.");
    // Tests the unrounded rate, not the text on the card.
    card.alert = rate >= 10;
    return card;
}
} // namespace

QList<StatCardModel> statCards(const QList<AdminEventStat>& stats, const QString& range) {
    const QString l = rangeLabel(range);
    return {speedCard(stats, l), failuresCard(stats, l), ndiCard(stats, l), websocketCard(stats, l),
            failRateCard(stats, l)};
}

} // namespace qv::admin::events
