/*
 * Finds where a video path is in use by comparing it with the live, preview and background paths,
 * then words the answer for a sentence.
 */
#include "features/media/video_in_use.h"

#include <QDir>
#include <QStringList>

namespace qv::media {

namespace {

// Cleaning both sides lets "a//b.mp4" equal "a/b.mp4"; an unset or empty path matches nothing.
bool samePath(const std::optional<QString>& shown, const QString& path) {
    return shown && !shown->isEmpty() && QDir::cleanPath(*shown) == QDir::cleanPath(path);
}

} // namespace

VideoUse videoUseOf(const QString& path, const verses::VersesState& verses,
                    const display_settings::DisplaySettings& settings) {
    return {.live = samePath(verses.liveVideo, path),
            .preview = samePath(verses.previewVideo, path),
            .background = settings.bgMode == display_settings::BackgroundMode::video &&
                          samePath(settings.bgVideoPath, path)};
}

QString videoUseText(const VideoUse& use) {
    QStringList parts;
    if (use.live)
        parts << QStringLiteral("live");
    if (use.preview)
        parts << QStringLiteral("in preview");
    if (use.background)
        parts << QStringLiteral("the live background");
    // value(0) gives an empty string when the video is in use nowhere.
    if (parts.size() < 2)
        return parts.value(0);
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace qv::media
