/*
 * Supplies the explanatory texts for event names, from a table compiled into the program.
 * describeEvent() searches that table from the front and returns the text for an exact name, or
 * nothing when the name has no entry. LegendChip uses the mere presence of a text to decide
 * whether a square chip gets an information icon, so adding or removing an entry also changes
 * which chips show one. The table is constant, so lookups share no changing state and need no
 * set-up call.
 */
#include "features/admin/events/events_format.h"

#include <array>
#include <utility>

namespace qv::admin::events {

namespace {
// Held apart from the table because two keys use it, "roundtrip.client-events" and the plain
// "client-events"; an edit here changes both descriptions at once.
constexpr const char* kClientEvents =
    "POST /client-events — the batched upload of this application's telemetry queue. Should "
    "never appear in the chart (we skip it from logging to avoid a feedback loop). If you see it, "
    "the skip-list is broken.";

// Pairs of event name and description. The size is written out and must follow the entries: one
// entry too many does not compile, while a size too large leaves null pairs at the end, and a null
// key compares equal to an empty name. Keys are distinct, so the order does not affect the result.
// Names marked as legacy are entries in their own right: "gemini_define_word" returns its own
// short pointer text, and nothing follows that pointer to the entry for "gemini.define_word". Keep
// keys in ASCII, as they are compared as Latin-1.
constexpr std::array<std::pair<const char*, const char*>, 38> kDescriptions{{
    {"roundtrip.broadcasting.auth",
     "Reverb WebSocket channel authorisation. Fires once per private channel subscribe (follow "
     "display, admin events). Should be millisecond-fast; spikes here = backend slowness on the "
     "auth check (rare)."},
    {"roundtrip.config.stt-key",
     "Mints a fresh Deepgram JWT for streaming STT. Fires when the operator hits Start + on every "
     "reconnect. Count ≈ how many session starts happened."},
    {"roundtrip.config.realtime",
     "Returns the realtime server's host, port and key so the app can open its WebSocket. Made "
     "once per page load; low volume, low stakes."},
    {"roundtrip.detect-gemini",
     "POST /detect-gemini — full handler for scripture detection from the client's perspective. "
     "Fires every 5-second transcript window. Total time = middleware + auth + Gemini call + "
     "post-filter + response. Compare against gemini.detect_scripture to see how much overhead "
     "the backend stack adds on top of Gemini itself."},
    {"roundtrip.detect-fts",
     "Postgres FTS scripture-detection path. Fires alongside detect-gemini as a deterministic "
     "fallback. Should be <200ms even at scale."},
    {"roundtrip.detect-song-gemini",
     "Songs detector LLM call. Fires when the Songs pill is active and FTS5 found no local hymn "
     "match."},
    {"roundtrip.sessions",
     "CRUD for transcription sessions. Hits when the operator hits Start (creates), and on "
     "history page reads."},
    {"roundtrip.sessions.end",
     "POST /sessions/{id}/end — Stop button. Records the end reason (manual / idle / kicked / "
     "etc). One per real session."},
    {"roundtrip.client-events", kClientEvents},
    {"roundtrip.define",
     "POST /define — Gemini-backed dictionary lookup. Fires when the operator taps a word in the "
     "live display."},
    {"roundtrip.define-mw",
     "POST /define-mw — Merriam-Webster dictionary lookup (fallback / preferred for "
     "higher-quality definitions)."},
    {"roundtrip.passage.lookup-fts",
     "POST /passage/lookup-fts — Postgres FTS free-text passage search from the Context panel."},
    {"roundtrip.passage.lookup-gemini",
     "POST /passage/lookup-gemini — Gemini-backed free-text passage search fallback when FTS "
     "misses."},
    {"gemini.detect_scripture",
     "Outbound HTTPS to Google Gemini for scripture detection. This is the time GEMINI took — "
     "backend overhead lives in the roundtrip.detect-gemini event. Long tail here = Gemini "
     "congestion or input-complexity variance."},
    {"gemini.match_song",
     "Outbound HTTPS to Gemini for worship-song identification. Fires only when the local FTS "
     "hymn index can't resolve."},
    {"gemini.define_word",
     "Outbound HTTPS to Gemini for dictionary lookups (when the operator taps a word)."},
    {"gemini.lookup_passage",
     "Outbound HTTPS to Gemini for free-text \"find me this verse\" queries from the "
     "Context-panel input."},
    {"deepgram.auth_grant",
     "Outbound HTTPS to Deepgram /v1/auth/grant — mints the JWT returned to the desktop app. "
     "Normally <300ms."},
    {"broadcasting.auth",
     "[legacy name] Reverb WebSocket channel authorisation. See roundtrip.broadcasting.auth for "
     "current rows."},
    {"config.stt-key", "[legacy name] Deepgram JWT mint. See roundtrip.config.stt-key."},
    {"config.realtime", "[legacy name] Reverb config fetch. See roundtrip.config.realtime."},
    {"detect-gemini", "[legacy name] See roundtrip.detect-gemini."},
    {"detect-fts", "[legacy name] See roundtrip.detect-fts."},
    {"gemini_detect_scripture", "[legacy name] See gemini.detect_scripture."},
    {"gemini_match_song", "[legacy name] See gemini.match_song."},
    {"gemini_define_word", "[legacy name] See gemini.define_word."},
    {"gemini_lookup_passage", "[legacy name] See gemini.lookup_passage."},
    {"deepgram_auth_grant", "[legacy name] See deepgram.auth_grant."},
    {"http_timeout",
     "Client-observed HTTP timeout — request exceeded the per-call budget (15s default, 5s for "
     "background calls). Almost always network-quality, occasionally a slow backend."},
    {"http_5xx",
     "Client-observed 5xx response. Mirrors backend error logs from the client side, catches "
     "edge cases the server itself didn't see."},
    {"http_network_error",
     "Connection-level failure — a socket error or a failed network reply, DNS error, "
     "connection-reset-by-peer, request abort. Distinct from http_5xx because the server never "
     "sent a response. Usually network instability or backend mid-deploy."},
    {"ws_disconnect_abnormal",
     "WebSocket dropped unexpectedly. metadata.service tells you whether it was Deepgram "
     "(mid-sermon STT loss) or Reverb (follow-display / admin-feed glitch)."},
    {"stt_permission_denied",
     "Mic permission was refused. Operator hits Start, OS prompt fires, user says No. Tagged "
     "with platform (chrome, safari, etc)."},
    {"stt_device_lost",
     "Selected mic disappeared mid-session — USB unplug, BT drop, driver glitch. Auto-falls-back "
     "to system default."},
    {"uncaught_exception",
     "An error of the UI framework caught by a global catcher. metadata.source names which one "
     "caught it (framework error hook, platform dispatcher hook or the guarded zone); the stack "
     "is cut to 20 lines."},
    {"client-events", kClientEvents},
    {"ndi_capture_slow",
     "A single NDI frame where GPU readback (framebuffer read-back > 50ms) or send (> 20ms) ran "
     "slow. Fires per slow frame, capped at 5/sec by the NDI loop. Indicates receiver "
     "back-pressure or thermal throttling."},
    {"ndi_capture_baseline",
     "NDI healthy heartbeat — one event per minute while NDI is broadcasting. Used to confirm "
     "\"NDI is alive and timings are normal\" between slow-event spikes."},
}};
} // namespace

// Returns the description for a name, or nullopt, which callers can test without reading the text.
// The whole name must match, including case: "roundtrip.sessions.end" does not fall back to
// "roundtrip.sessions", and the "roundtrip." prefix is not stripped. A new event name therefore
// has no description until it gets an entry of its own.
std::optional<QString> describeEvent(const QString& name) {
    // A plain scan is enough for a table this small; a name without an entry costs one comparison
    // per row. The text is decoded as UTF-8 because descriptions contain characters such as long
    // dashes, which a Latin-1 conversion would garble. Each hit builds a new QString, so the
    // caller owns its copy.
    for (const auto& [key, text] : kDescriptions)
        if (name == QLatin1String(key))
            return QString::fromUtf8(text);
    // An unlisted name is a normal result, not an error: LegendChip then leaves out the icon and
    // the room for it.
    return std::nullopt;
}

} // namespace qv::admin::events
