#pragma once

// The song body: a lyric chunk in the verse style's family, placed by the
// chunk's alignment (a band at the top or bottom, the whole area, or at its
// own size in the middle).

#include "features/display_settings/live_song.h"
#include "features/live_output/glyph_text.h"
#include "features/live_output/screen_look.h"

#include <QFont>
#include <QRectF>

class QPainter;

namespace qv::live_output {

struct SongLayout {
    QFont font;
    QColor color;
    Qt::Alignment align = Qt::AlignHCenter;
    std::vector<verses::EntryTextShadow> shadows;
    QRectF box;             // where the text block lies in the area, scaled
    double scale = 1;       // applied to the text laid out at the style's size
    double layoutWidth = 0; // the unscaled width it is laid out at
    double textHeight = 0;  // the unscaled height at that width
};

inline constexpr double kSongLineHeight = 1.25;
inline constexpr double kSongBandShare = 0.2;

SongLayout songLayout(const QRectF& area, const display_settings::LiveSong& song,
                      const ScreenLook& look);
void paintSongChunk(QPainter& p, const QRectF& area, const display_settings::LiveSong& song,
                    const ScreenLook& look, GlyphText& glyphs);

} // namespace qv::live_output
