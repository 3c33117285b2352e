#pragma once

// The session channel's follow events as they travel: the channel name, the
// event names, the live-state object a publishing device sends and the
// strict reading of it on a following device. Everything read here comes
// from another device and is untrusted.

#include "base/json/json.h"
#include "features/display_settings/live_song.h"
#include "features/notes/note_display_providers.h"
#include "features/verses/models/live_state.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace qv::follow {

namespace events {
inline const QString kLiveState = QStringLiteral("client-live-state");
inline const QString kTranscriptLine = QStringLiteral("client-transcript-line");
inline const QString kDetection = QStringLiteral("client-detection");
inline const QString kSessionTimer = QStringLiteral("client-session-timer");
inline const QString kSessionKicked = QStringLiteral("client-session-kicked");
inline const QString kRequestState = QStringLiteral("client-request-state");
inline const QString kRequestPrefs = QStringLiteral("client-request-prefs");
inline const QString kUserPrefs = QStringLiteral("client-user-prefs");
} // namespace events

// "private-user.<id>.session": every device of the account meets there.
QString sessionChannel(const QString& userId);

// What is live on the publishing device when the event is built.
struct LiveStateSnapshot {
    verses::VerseRefPtr verse;
    verses::WordEntryPtr word;
    int wordPage = 0;
    verses::StagedStrongsPtr strongs;
    int strongsPage = 0;
    verses::LiveBg liveBg = verses::LiveBg::live;
    std::optional<QString> libraryImage;
    std::optional<display_settings::LiveSong> song;
    std::optional<notes::NoteDisplay> note;
    // The file name of the live video, when one plays on this device's outputs.
    std::optional<QString> videoName;
    // That file holds sound alone: the outputs show the background alone.
    bool videoSoundAlone = false;
};

// The key of the live video in "client-live-state": {"name": <file name>},
// only while one is live, with "soundAlone": true once the file shows to hold
// no picture. A follower cannot play a file of the presenting computer, but it
// can say that one plays; followers that do not know the key pass it by.
inline constexpr const char* kLiveVideoKey = "liveVideo";

// The "client-live-state" object, keys in their fixed order; the optional
// ones only when present.
Json liveStateToJson(const LiveStateSnapshot& live);

// The "verse" object: the first verse only (a range keeps its text).
Json verseToJson(const verses::VerseRef& verse);

// "startedAt": local time without a zone, milliseconds (microseconds when
// they are not zero); null without a session.
Json startedAtJson(const std::optional<QDateTime>& startedAt);
// A non-empty ISO 8601 date-time text, else none.
std::optional<QDateTime> startedAtFromJson(const Json& value);

// The live side of a received "client-live-state", read before anything is
// applied. Throws FormatError for a value of the wrong kind, or a number out
// of range, anywhere in it.
struct ReceivedLiveState {
    verses::VerseRefPtr verse;
    verses::WordEntryPtr word;
    int wordPage = 0;
    verses::StagedStrongsPtr strongs;
    int strongsPage = 0;
    verses::LiveBg liveBg = verses::LiveBg::live;
    std::optional<QString> libraryImage;
    // A video is live: its file name ("" when the presenter gave none).
    std::optional<QString> videoName;
    bool videoSoundAlone = false;
};
ReceivedLiveState readLiveState(const Json& data);

// The "verse" and "word" objects; FormatError for a field of the wrong kind.
verses::VerseRef verseFromJson(const Json& json);
verses::WordEntry wordFromJson(const Json& json);

} // namespace qv::follow
