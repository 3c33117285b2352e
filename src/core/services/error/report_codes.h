#pragma once

// Every code under which the program reports a failure or a milestone to the
// service. A code names one place in the program (a few places share one);
// each reporting feature states its own context texts beside the call.
namespace qv::report_codes {

// auth: session restore, user refresh and the desktop sign-in flow.
inline constexpr const char* kAuthRestoreSessionFetchUser = "auth-001";
inline constexpr const char* kAuthDesktopSignIn = "auth-003";
inline constexpr const char* kAuthUserRefresh = "auth-009";
inline constexpr const char* kAuthGoogleEventStream = "auth-010";
inline constexpr const char* kAuthGoogleInit = "auth-011";
inline constexpr const char* kAuthBrowserNotOpened = "auth-012";
inline constexpr const char* kAuthRedirectTimeout = "auth-013";
inline constexpr const char* kAuthRedirectError = "auth-014";
inline constexpr const char* kAuthRedirectNoCode = "auth-015";
inline constexpr const char* kAuthRedirectStateMismatch = "auth-016";
// Milestones of the sign-in flow.
inline constexpr const char* kAuthLoopbackEnded = "auth-019";
inline constexpr const char* kAuthCodeExchanged = "auth-020";
inline constexpr const char* kAuthAuthenticated = "auth-021";

// bibles: service versions and Bible import.
inline constexpr const char* kBiblesFetchVersions = "bibles-001";
inline constexpr const char* kBiblesImportDiagnostic = "bibles-002";

// det: service detection failed after its attempts.
inline constexpr const char* kDetServiceDetection = "det-001";

// notes: an area word and an operation.
inline constexpr const char* kNotesSave = "notes-001";
inline constexpr const char* kNotesCreate = "notes-create";
inline constexpr const char* kNotesDelete = "notes-delete";
inline constexpr const char* kNotesHydrate = "notes-hydrate";
inline constexpr const char* kNotesList = "notes-list";
inline constexpr const char* kNotesLoad = "notes-load";

// presenter: NDI output and cast windows ("presenter-004" does not exist).
inline constexpr const char* kPresenterNdiStart = "presenter-001";
inline constexpr const char* kPresenterNdiFirstFailedFrame = "presenter-002";
inline constexpr const char* kPresenterBrowserTabFallback = "presenter-003";
inline constexpr const char* kPresenterCastWindowOpen = "presenter-005";
inline constexpr const char* kPresenterCastWindowClose = "presenter-006";
inline constexpr const char* kPresenterCastWindowsCloseAll = "presenter-007";
// Shared by two places each.
inline constexpr const char* kPresenterListDisplays = "presenter-008";
inline constexpr const char* kPresenterCastVideoStart = "presenter-008";
inline constexpr const char* kPresenterCastVideoStop = "presenter-009";
inline constexpr const char* kPresenterCastCrashTrace = "presenter-009";

// stt: the live transcription session and its speech-to-text socket.
inline constexpr const char* kSttEndSessionQueued = "stt-001";
inline constexpr const char* kSttTakeoverEvent = "stt-002";
inline constexpr const char* kSttReconnect = "stt-003";
inline constexpr const char* kSttSwitchMicrophone = "stt-004";
inline constexpr const char* kSttRetryQueuedEnd = "stt-005";
inline constexpr const char* kSttFetchKey = "stt-006";
inline constexpr const char* kSttMessageNotJson = "stt-007";

// update: starting the auto-updater and its events.
inline constexpr const char* kUpdateStart = "update-001";
inline constexpr const char* kUpdateError = "update-002";
inline constexpr const char* kUpdateChecking = "update-003";
inline constexpr const char* kUpdateAvailable = "update-004";
inline constexpr const char* kUpdateUpToDateOrFailed = "update-005";
inline constexpr const char* kUpdateDownloaded = "update-006";
inline constexpr const char* kUpdateAboutToRestart = "update-007";

// ws: the realtime socket, the follow subscriber and the speech-to-text socket.
inline constexpr const char* kWsOpen = "ws-001";
inline constexpr const char* kWsAbnormalCloseCallback = "ws-002";
inline constexpr const char* kWsWrite = "ws-003";
inline constexpr const char* kWsChannelAuth = "ws-004";
inline constexpr const char* kWsFollowSubscriber005 = "ws-005";
inline constexpr const char* kWsFollowSubscriber006 = "ws-006";
inline constexpr const char* kWsFollowSubscriber007 = "ws-007";
inline constexpr const char* kWsSttAbnormalCloseLog = "ws-008";

// Every place above, in order (54 places, 52 distinct codes).
inline constexpr const char* kAllPlaces[] = {
    kAuthRestoreSessionFetchUser,
    kAuthDesktopSignIn,
    kAuthUserRefresh,
    kAuthGoogleEventStream,
    kAuthGoogleInit,
    kAuthBrowserNotOpened,
    kAuthRedirectTimeout,
    kAuthRedirectError,
    kAuthRedirectNoCode,
    kAuthRedirectStateMismatch,
    kAuthLoopbackEnded,
    kAuthCodeExchanged,
    kAuthAuthenticated,
    kBiblesFetchVersions,
    kBiblesImportDiagnostic,
    kDetServiceDetection,
    kNotesSave,
    kNotesCreate,
    kNotesDelete,
    kNotesHydrate,
    kNotesList,
    kNotesLoad,
    kPresenterNdiStart,
    kPresenterNdiFirstFailedFrame,
    kPresenterBrowserTabFallback,
    kPresenterCastWindowOpen,
    kPresenterCastWindowClose,
    kPresenterCastWindowsCloseAll,
    kPresenterListDisplays,
    kPresenterCastVideoStart,
    kPresenterCastVideoStop,
    kPresenterCastCrashTrace,
    kSttEndSessionQueued,
    kSttTakeoverEvent,
    kSttReconnect,
    kSttSwitchMicrophone,
    kSttRetryQueuedEnd,
    kSttFetchKey,
    kSttMessageNotJson,
    kUpdateStart,
    kUpdateError,
    kUpdateChecking,
    kUpdateAvailable,
    kUpdateUpToDateOrFailed,
    kUpdateDownloaded,
    kUpdateAboutToRestart,
    kWsOpen,
    kWsAbnormalCloseCallback,
    kWsWrite,
    kWsChannelAuth,
    kWsFollowSubscriber005,
    kWsFollowSubscriber006,
    kWsFollowSubscriber007,
    kWsSttAbnormalCloseLog,
};

} // namespace qv::report_codes
