#pragma once

// Asks the service which song a stretch of transcript comes from.

#include "base/json/json.h"
#include "platform/state/providers.h"

#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv {
class ApiClient;
}

namespace qv::song_detection {

struct SongIdentification {
    std::optional<QString> anchorLine;
    double confidence = 0;
    std::optional<QString> songTitle;

    bool operator==(const SongIdentification&) const = default;
};

// "confidence" (absent: 0) clamped to 0..1, "anchor_line" and "song_title"
// trimmed (absent, null or blank: none). FormatError for a value of another
// kind or an answer that is not an object.
SongIdentification songIdentificationFromJson(const Json& answer);

class GeminiSongMatcher {
public:
    static inline const QString kPath = QStringLiteral("/api/v1/detect-song-gemini");
    static constexpr int kTimeoutMs = 5000;

    explicit GeminiSongMatcher(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
    virtual ~GeminiSongMatcher() = default;

    // Never fails: a failed or unreadable answer is logged and reads as
    // confidence 0 without line or title.
    virtual QCoro::Task<SongIdentification> identify(QString transcript);

private:
    std::shared_ptr<ApiClient> api_;
};

extern const state::Provider<std::shared_ptr<GeminiSongMatcher>> geminiSongMatcherProvider;

} // namespace qv::song_detection
