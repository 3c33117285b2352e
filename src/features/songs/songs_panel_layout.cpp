/*
 * Keeps the songs panel's layout in step with the signed-in user's stored settings. The notifier
 * reads a layout from the user record at the start and again when the selected user changes. Its
 * setters copy the state, change one field and hand the copy to save, which publishes it and
 * schedules the settings writer. A re-read goes through setState alone, so loading never schedules
 * a write.
 */
#include "features/songs/songs_panel_layout.h"

#include "core/services/auth/auth_notifier.h"
#include "core/services/preferences/display_settings_writer.h"

#include <algorithm>
#include <cmath>

namespace qv::songs {

namespace {

// Indexed by the enum's numeric value, so the order must match the declaration of
// SongChunkAlignment and a new member needs an entry here.
constexpr const char* kAlignmentCodes[] = {"top", "middle", "lowerThirds", "fill"};

SongsPanelLayout layoutOf(const std::optional<User>& user) {
    if (!user || !user->displaySettings || !user->displaySettings->is_object())
        return {};
    const Json& bundle = *user->displaySettings;
    const auto songs = bundle.find("songs");
    if (songs == bundle.end())
        return {};
    return SongsPanelLayout::fromJson(*songs);
}

} // namespace

QString songChunkAlignmentCode(SongChunkAlignment alignment) {
    return QString::fromLatin1(kAlignmentCodes[static_cast<int>(alignment)]);
}

SongChunkAlignment songChunkAlignmentFromCode(const QString& code) {
    // A new member must join this list too, or its stored code reads back as middle.
    for (auto a :
         {SongChunkAlignment::top, SongChunkAlignment::lowerThirds, SongChunkAlignment::fill})
        if (code == songChunkAlignmentCode(a))
            return a;
    return SongChunkAlignment::middle;
}

Json SongsPanelLayout::toJson() const {
    Json j = Json::object();
    j["libraryExpanded"] = libraryExpanded;
    j["libraryWidth"] = libraryWidth;
    j["detectionsRatio"] = detectionsRatio;
    j["chunkLines"] = chunkLines;
    j["chunkAlignment"] = songChunkAlignmentCode(chunkAlignment).toStdString();
    return j;
}

SongsPanelLayout SongsPanelLayout::fromJson(const Json& value) {
    SongsPanelLayout layout;
    if (!value.is_object())
        return layout;
    // For example 2.9 gives 2, 0 gives 1 and 1e12 gives 8.
    if (auto it = value.find("chunkLines"); it != value.end() && it->is_number()) {
        // Clamped before truncating so that no stored figure overflows an int.
        const double lines =
            std::clamp(it->get<double>(), double(kMinChunkLines), double(kMaxChunkLines));
        layout.chunkLines = static_cast<int>(std::trunc(lines));
    }
    if (auto it = value.find("libraryExpanded"); it != value.end() && it->is_boolean())
        layout.libraryExpanded = it->get<bool>();
    if (auto it = value.find("libraryWidth"); it != value.end() && it->is_number())
        layout.libraryWidth = it->get<double>();
    if (auto it = value.find("detectionsRatio"); it != value.end() && it->is_number())
        layout.detectionsRatio = it->get<double>();
    if (auto it = value.find("chunkAlignment"); it != value.end() && it->is_string())
        layout.chunkAlignment =
            songChunkAlignmentFromCode(QString::fromStdString(it->get<std::string>()));
    return layout;
}

SongsPanelLayout SongsPanelLayoutNotifier::build(state::Ref& ref) {
    // The second function decides when the listener runs: a change of AuthState that leaves the
    // user equal stays silent.
    auto user = state::select(
        authNotifierProvider, [](const AuthState& auth) { return auth.user; },
        [](const std::optional<User>& a, const std::optional<User>& b) { return a == b; });
    ref.listen(user, [this](const std::optional<User>&, const std::optional<User>& next) {
        SongsPanelLayout read = layoutOf(next);
        if (read != state())
            setState(read);
    });
    return layoutOf(ref.read(authNotifierProvider).user);
}

void SongsPanelLayoutNotifier::toggleExpanded() {
    SongsPanelLayout next = state();
    next.libraryExpanded = !next.libraryExpanded;
    save(next);
}

void SongsPanelLayoutNotifier::setLibraryWidth(double width) {
    // NaN needs its own test, since its difference compares false with 0.5 and would get through
    // to the saved state. The comparison is with the width in the state, not with the last call,
    // so a slow drag from 280 in steps of 0.25 takes effect at 280.5.
    if (!std::isfinite(width) || std::abs(width - state().libraryWidth) < 0.5)
        return;
    SongsPanelLayout next = state();
    next.libraryWidth = width;
    save(next);
}

void SongsPanelLayoutNotifier::setDetectionsRatio(double ratio) {
    if (!std::isfinite(ratio) || std::abs(ratio - state().detectionsRatio) < 0.001)
        return;
    SongsPanelLayout next = state();
    next.detectionsRatio = ratio;
    save(next);
}

void SongsPanelLayoutNotifier::setChunkLines(int lines) {
    // Clamping comes before the comparison, so asking for 9 lines while 8 are set saves nothing.
    lines = std::clamp(lines, SongsPanelLayout::kMinChunkLines, SongsPanelLayout::kMaxChunkLines);
    if (lines == state().chunkLines)
        return;
    SongsPanelLayout next = state();
    next.chunkLines = lines;
    save(next);
}

void SongsPanelLayoutNotifier::setChunkAlignment(SongChunkAlignment alignment) {
    if (alignment == state().chunkAlignment)
        return;
    SongsPanelLayout next = state();
    next.chunkAlignment = alignment;
    save(next);
}

// The state is set before the write is scheduled, because the bundle's "songs" part is built from
// this provider's state.
void SongsPanelLayoutNotifier::save(SongsPanelLayout next) {
    setState(next);
    ref().notifier(displaySettingsWriterProvider).schedule();
}

const state::NotifierProvider<SongsPanelLayoutNotifier>
    songsPanelLayoutProvider("songsPanelLayoutProvider");

} // namespace qv::songs
