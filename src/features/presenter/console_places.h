#pragma once

// The named places of the console that other features fill: each owner adds
// one line to its registerFeature, e.g.
//   registry.addPanel(presenter::places::kNotesPanel, [](auto& c, QWidget* p) {
//       return new NotesPanel(c, true, p); });
// A place nobody filled shows a placeholder card with the place's name.

#include "core/registry/panel_slots.h"

#include <memory>

namespace qv::presenter {

namespace places {
// The transcript column.
inline const QString kLiveTranscriptPanel = QStringLiteral("LiveTranscriptPanel");
inline const QString kDetectionsPanel = QStringLiteral("DetectionsPanel");
// The row over the bottom tabs.
inline const QString kDeckPanel = QStringLiteral("DeckPanel");
inline const QString kPreviewPanel = QStringLiteral("PreviewPanel");
inline const QString kGoLivePanel = QStringLiteral("GoLivePanel");
// The bottom tabs, in tab order.
inline const QString kContextPanel = QStringLiteral("ContextPanel");
inline const QString kSongsPanel = QStringLiteral("SongsPanel");
inline const QString kNotesPanel = QStringLiteral("NotesPanel");
inline const QString kDictionaryPanel = QStringLiteral("DictionaryPanel");
inline const QString kMediaPanel = QStringLiteral("MediaPanel");
// The go-live panel's header, filled by the casting feature.
inline const QString kNdiToggle = QStringLiteral("NdiToggle");
inline const QString kCastingMenu = QStringLiteral("CastingMenu");
// Takes the live screen's place in the go-live panel for as long as the built
// widget is visible, so the panel need not know what casting is.
inline const QString kProjectorVideo = QStringLiteral("ProjectorVideo");
// Shows a failed cast video's notice by itself, once per failure.
inline const QString kCastingVideoError = QStringLiteral("CastingVideoError");
// Not drawn: a hidden widget that holds the follow publisher for as long as
// the console page lives. Nothing is built while nobody fills it.
inline const QString kFollowPublisher = QStringLiteral("FollowPublisher");
} // namespace places

using ConsolePlaces = std::shared_ptr<const registry::PanelSlots>;

// The filled panel, or a placeholder card named after the place.
QWidget* buildConsolePanel(const ConsolePlaces& places, const QString& place,
                           state::Container& container, QWidget* parent);

} // namespace qv::presenter
