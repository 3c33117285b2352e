#pragma once

// The one painting function of the projected screen over a plain value of
// inputs and settings, with the few caches that make redraws cheap (measured
// entry pages, the fitted verse, composed background pictures). Every output
// draws through it: the DisplayScreen widget and the capture surface alike.

#include "features/display_settings/display_settings.h"
#include "features/live_output/display_screen_inputs.h"
#include "features/live_output/glyph_text.h"
#include "features/live_output/note_body.h"
#include "features/live_output/screen_look.h"
#include "features/media/blurred_fill_image.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <memory>
#include <optional>

class QPainter;

namespace qv::state {
class Container;
}

namespace qv::media {
class ImageCache;
}

namespace qv::verses {
class AutoFitVerseColumn;
class StrongsEntryView;
class WordEntryView;
} // namespace qv::verses

namespace qv::live_output {

enum class ScreenContent { none, strongs, word, verse, song, note };

// The content drawn: the first given of Strong's, word, verse, song, note.
ScreenContent screenContent(const DisplayScreenInputs& inputs);

// The box the layers lie in: the bounds (or their largest centred 16:9
// part) less a margin of 10 on every side; edge to edge, the whole of it.
QRectF screenFrame(const QRectF& bounds, bool aspect16x9, bool edgeToEdge = false);
// The corner radius of a screen: none edge to edge.
double screenRadius(bool edgeToEdge);
inline constexpr double kFrameMargin = 10;
inline constexpr double kFrameRadius = 8;

// What the layer under the content is drawn from. Equal keys draw the same
// backdrop as long as the image cache holds the same pictures.
struct BackdropKey {
    QRgb base = 0;
    // A white or black screen is that colour alone, whatever the settings'
    // background: black and a picture over a black colour are not one
    // backdrop.
    bool overridden = false;
    bool libraryOnly = false;
    QString libraryImage;
    display_settings::BackgroundMode bgMode = display_settings::BackgroundMode::solid;
    std::optional<QString> bgImageUrl;
    display_settings::BgFitMode bgFitMode = display_settings::BgFitMode::fill;
    std::optional<QString> bgVideoPosterPath;
    int bgVideoDimPct = 0;
    bool transparentForVideo = false;
    bool aspect16x9 = false;
    bool edgeToEdge = false;
    bool operator==(const BackdropKey&) const = default;
};
BackdropKey backdropKey(const DisplayScreenInputs& inputs,
                        const display_settings::DisplaySettings& settings);

class DisplayScreenPainter {
public:
    explicit DisplayScreenPainter(state::Container& container);
    ~DisplayScreenPainter();

    void paint(QPainter& painter, const QRectF& bounds, const DisplayScreenInputs& inputs,
               const display_settings::DisplaySettings& settings);
    // The layers alone in a box of the caller's, clipped to its shape: no rim,
    // no rounding of its own (the settings dialog's preview has its own).
    void paintBox(QPainter& painter, const QRectF& box, const QPainterPath& shape,
                  const DisplayScreenInputs& inputs,
                  const display_settings::DisplaySettings& settings);

    // The two layers of paint() apart, for a capture that keeps the first
    // between frames: the backdrop (base colour, background picture or
    // poster, or the library image alone), and the content over it, clipped
    // to the rounded frame. The content layer returns the device pixels it
    // may have changed.
    void paintBackdrop(QPainter& painter, const QRectF& bounds, const DisplayScreenInputs& inputs,
                       const display_settings::DisplaySettings& settings);
    QRect paintContentLayer(QPainter& painter, const QRectF& bounds,
                            const DisplayScreenInputs& inputs,
                            const display_settings::DisplaySettings& settings);

    media::ImageCache& images() const { return *images_; }
    // The verse column as last fitted (tests read its sizes).
    const verses::AutoFitVerseColumn& verseColumn() const { return *verseColumn_; }
    // The note as last drawn (tests read its size and place).
    const NoteBody& noteBody() const { return noteBody_; }

private:
    // False when nothing goes over the backdrop (the library image alone).
    bool paintBackdropIn(QPainter& p, const QRectF& frame, const QPainterPath& shape,
                         const DisplayScreenInputs& in, const display_settings::DisplaySettings& s,
                         const ScreenLook& look);
    QRect paintContentIn(QPainter& p, const QRectF& frame, const QPainterPath& shape,
                         const DisplayScreenInputs& in, const display_settings::DisplaySettings& s,
                         const ScreenLook& look);
    void paintBackground(QPainter& p, const QPainterPath& frame, const QRectF& rect,
                         const DisplayScreenInputs& in, const display_settings::DisplaySettings& s);
    void paintContent(QPainter& p, const QRectF& area, ScreenContent content,
                      const DisplayScreenInputs& in, const ScreenLook& look,
                      const display_settings::DisplaySettings& s);
    void paintStrongs(QPainter& p, const QRectF& area, const DisplayScreenInputs& in,
                      const ScreenLook& look);
    void paintWord(QPainter& p, const QRectF& area, const DisplayScreenInputs& in,
                   const ScreenLook& look);
    void paintVerse(QPainter& p, const QRectF& area, const verses::VerseRefPtr& verse,
                    const ScreenLook& look, const display_settings::DisplaySettings& s);
    void paintSong(QPainter& p, const QRectF& area, const display_settings::LiveSong& song,
                   const ScreenLook& look);
    void paintNote(QPainter& p, const QRectF& area, const notes::NoteDisplay& note,
                   const ScreenLook& look);
    void paintPlaceholder(QPainter& p, const QRectF& frame, const DisplayScreenInputs& in,
                          const ScreenLook& look);

    std::shared_ptr<media::ImageCache> images_;
    std::unique_ptr<verses::AutoFitVerseColumn> verseColumn_;
    std::unique_ptr<verses::StrongsEntryView> strongsView_;
    std::unique_ptr<verses::WordEntryView> wordView_;
    verses::StagedStrongsPtr shownStrongs_;
    verses::WordEntryPtr shownWord_;
    // What the verse column was last given.
    verses::VerseRefPtr fittedVerse_;
    ScreenLook fittedLook_;
    bool fittedItalics_ = true;
    GlyphText glyphs_;
    NoteBody noteBody_;
    media::BlurredFillImage libraryImage_;
    media::BlurredFillImage backgroundImage_;
};

} // namespace qv::live_output
