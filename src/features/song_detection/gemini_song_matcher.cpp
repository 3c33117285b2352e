/*
 * Sends a stretch of transcript to the service and turns the JSON answer into a
 * SongIdentification. Parsing is strict and throws, while identify catches whatever goes wrong in
 * the request or the parsing and returns the default result, so callers handle a failure like an
 * answer of no confidence.
 */
#include "features/song_detection/gemini_song_matcher.h"

#include "base/errors.h"
#include "base/log/debug_print.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/startup/uncaught_errors.h"

#include <algorithm>
#include <chrono>

namespace qv::song_detection {

namespace {

std::optional<QString> optionalText(const Json& answer, const char* key) {
    const auto it = answer.find(key);
    if (it == answer.end() || it->is_null())
        return std::nullopt;
    // A wrong type rejects the whole answer rather than passing for a missing value.
    if (!it->is_string())
        throw FormatError(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
    const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

SongIdentification songIdentificationFromJson(const Json& answer) {
    if (!answer.is_object())
        throw FormatError(QStringLiteral("song match answer is not an object"));
    SongIdentification out;
    if (const auto it = answer.find("confidence"); it != answer.end() && !it->is_null()) {
        if (!it->is_number())
            throw FormatError(QStringLiteral("\"confidence\" is not a number"));
        // 1.4 becomes 1.0 and -0.2 becomes 0.0, so callers can compare the value with fixed
        // thresholds.
        out.confidence = std::clamp(it->get<double>(), 0.0, 1.0);
    }
    out.anchorLine = optionalText(answer, "anchor_line");
    out.songTitle = optionalText(answer, "song_title");
    return out;
}

QCoro::Task<SongIdentification> GeminiSongMatcher::identify(QString transcript) {
    // Named first: temporaries inside a co_await expression are destroyed twice.
    std::optional<Json> body = Json{{"transcript", transcript.toStdString()}};
    const auto limit = std::chrono::milliseconds(kTimeoutMs);
    try {
        const Json answer = co_await api_->post(kPath, body, limit);
        // Parsed inside the try, so a FormatError ends in the same fallback as a failed request.
        co_return songIdentificationFromJson(answer);
    } catch (...) {
        // current_exception() is set only while the handler runs, so the text is made here.
        debugPrint(QStringLiteral("[songs] gemini match HTTP fail: ") +
                   describeException(std::current_exception()));
        debugPrint(QStringLiteral("[songs] stack: ") + startup::currentStackTrace());
    }
    co_return SongIdentification{};
}

const state::Provider<std::shared_ptr<GeminiSongMatcher>>
    geminiSongMatcherProvider("geminiSongMatcherProvider", [](state::Ref& ref) {
        return std::make_shared<GeminiSongMatcher>(ref.watch(apiClientProvider));
    });

} // namespace qv::song_detection
