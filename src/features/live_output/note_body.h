#pragma once

// The note body: the note's size searched so that its plain text fits, its
// rich text scaled by that size and drawn read-only in the verse style's
// family and the screen's text colour. The drawn note is kept as a picture
// at the size it reaches the device, so captures of an unchanged note only
// copy it.

#include "base/json/json.h"
#include "features/live_output/screen_look.h"
#include "features/notes/note_display_providers.h"

#include <QImage>
#include <QRectF>
#include <limits>
#include <optional>

class QPainter;

namespace qv::live_output {

inline constexpr double kNoteLineHeight = 1.3;
inline constexpr double kNoteMinSize = 14;
inline constexpr double kNoteSpaceAbove = 4;

// The largest whole size from min(14, the verse size) up to the verse size
// at which the plain text, at most `width` wide, is no taller than
// height - 8 (halving search); an unbounded height gives the verse size.
int noteFontSize(const QString& plainText, const display_settings::TextStyleSettings& verse,
                 double width, double height = std::numeric_limits<double>::infinity());

// The operations with every positive numeric "size" attribute multiplied by
// the factor, kept within the largest drawn size and rounded; empty attribute
// sets removed. Non-objects unchanged.
Json scaledNoteOps(const Json& ops, double factor);

// Where the note lies in the content area and how it is scaled.
struct NotePlacement {
    int fontSize = 0;
    double scale = 1;  // the laid-out document scaled down (never up) to fit
    QRectF box;        // the scaled document in area coordinates
    QSizeF layoutSize; // the document as laid out, W wide
};

class NoteBody {
public:
    void paint(QPainter& painter, const QRectF& area, const notes::NoteDisplay& note,
               const ScreenLook& look);
    // The placement of the last paint (tests).
    const NotePlacement& placement() const { return placement_; }

private:
    struct Key {
        notes::NoteDisplay note;
        display_settings::TextStyleSettings style;
        QColor text;
        QSizeF area;
        double deviceScale = 0;
        bool operator==(const Key&) const = default;
    };
    void rebuild(const Key& key);

    std::optional<Key> key_;
    NotePlacement placement_;
    QImage layer_;        // shadows and text at device pixels
    QPointF layerOrigin_; // the layer's top left relative to box, device px
};

} // namespace qv::live_output
