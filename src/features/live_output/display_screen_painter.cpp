/*
 * Composes the screen in steps: a frame is worked out from the bounds, the backdrop is filled into
 * its shape, and one kind of content, or the placeholder, goes over it in design units scaled to
 * fit. A caller may also draw the two layers apart; both derive frame and look afresh, so they
 * line up only when given the same bounds, inputs and settings. The entry views and the verse
 * column are given new text only when their source changes, while the glyph drawer's open area and
 * touched record belong to a single content pass.
 */
#include "features/live_output/display_screen_painter.h"

#include "core/ui/app_typography.h"
#include "core/ui/paint_util.h"
#include "core/ui/virtual_canvas.h"
#include "features/live_output/note_body.h"
#include "features/live_output/song_body.h"
#include "features/live_output/verse_body.h"
#include "features/media/image_cache.h"
#include "features/media/image_cache_provider.h"
#include "features/verses/widgets/auto_fit_verse_column.h"
#include "features/verses/widgets/strongs_entry_view.h"
#include "features/verses/widgets/word_entry_view.h"
#include "platform/state/container.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace qv::live_output {

using display_settings::BackgroundMode;
using display_settings::DisplaySettings;

// Several inputs may be set at once, so the order of the tests decides which one shows.
// paintContent dereferences the chosen input without testing it again, so a kind may be returned
// only when its value is present.
ScreenContent screenContent(const DisplayScreenInputs& in) {
    if (in.strongs)
        return ScreenContent::strongs;
    if (in.word)
        return ScreenContent::word;
    if (in.verse)
        return ScreenContent::verse;
    if (in.song)
        return ScreenContent::song;
    if (in.note)
        return ScreenContent::note;
    return ScreenContent::none;
}

double screenRadius(bool edgeToEdge) {
    return edgeToEdge ? 0.0 : kFrameRadius;
}

// With the aspect on, bounds of 1000 by 1000 give a box of 1000 by 562.5 starting at y 218.75, and
// the margin then leaves 980 by 542.5 at (10, 228.75). Bounds of 1920 by 1000 are too low for
// 1080, so the height rules and the width becomes about 1777.8.
QRectF screenFrame(const QRectF& bounds, bool aspect16x9, bool edgeToEdge) {
    QRectF box = bounds;
    if (aspect16x9) {
        const double ratio = 16.0 / 9.0;
        QSizeF size(bounds.width(), bounds.width() / ratio);
        if (size.height() > bounds.height())
            size = QSizeF(bounds.height() * ratio, bounds.height());
        box = QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }
    const double margin = edgeToEdge ? 0.0 : kFrameMargin;
    const QRectF frame = box.adjusted(margin, margin, -margin, -margin);
    // Bounds of 20 or less on a side have nothing left after the margin. They collapse to an empty
    // frame at the centre, which the callers test for before drawing.
    return frame.isValid() ? frame : QRectF(box.center(), QSizeF(0, 0));
}

namespace {

// The smallest the placeholder's text is taken down to in a short screen.
constexpr double kLeastPlaceholderSize = 11;

// The device pixels inside the frame that its rounded corners cannot cut.
QRect openArea(const QTransform& device, const QRectF& frame, double radius) {
    // Rounds inwards so that a pixel the corners might touch is left out, and takes one off
    // because QRect's bottom right corner is inclusive. A 1920 by 1080 screen with its rim, drawn
    // unscaled, has its frame from 10 to 1910 across; less the radius that is 18 to 1902, so
    // columns 18 to 1901 are open.
    const QRectF inner = device.mapRect(frame.adjusted(radius, radius, -radius, -radius));
    const QPoint topLeft(int(std::ceil(inner.left())), int(std::ceil(inner.top())));
    const QPoint bottomRight(int(std::floor(inner.right())) - 1,
                             int(std::floor(inner.bottom())) - 1);
    return QRect(topLeft, bottomRight);
}

} // namespace

DisplayScreenPainter::DisplayScreenPainter(state::Container& container)
    : images_(container.read(media::imageCacheProvider)),
      verseColumn_(std::make_unique<verses::AutoFitVerseColumn>()),
      strongsView_(std::make_unique<verses::StrongsEntryView>()),
      wordView_(std::make_unique<verses::WordEntryView>(&container)) {
    wordView_->setCompact(false);
}

// Defined here because the header only declares the column and view types, and their unique_ptr
// members need the complete types to delete them.
DisplayScreenPainter::~DisplayScreenPainter() = default;

namespace {

// A white or black override wins over a library image, and then the content is drawn as usual.
// When this is true the content layer is skipped altogether.
bool showsLibraryOnly(const DisplayScreenInputs& in) {
    return !in.backgroundOverride && in.libraryImage && !in.libraryImage->isEmpty();
}

// The corners must match screenRadius(), from which the open area is measured; a larger radius
// here would cut pixels the glyph drawer was told are uncut.
QPainterPath frameShape(const QRectF& frame, bool edgeToEdge) {
    QPainterPath shape;
    if (edgeToEdge)
        shape.addRect(frame);
    else
        shape.addRoundedRect(frame, kFrameRadius, kFrameRadius);
    return shape;
}

} // namespace

// Must cover every input and setting the backdrop is drawn from: one that is left out would let a
// kept backdrop be reused after it changed. Background settings are copied even while an override
// or library image hides them, since a needless difference costs only a redraw.
BackdropKey backdropKey(const DisplayScreenInputs& in, const DisplaySettings& s) {
    BackdropKey key;
    // The alpha is part of the value, so a transparent base and an opaque one of the same colour
    // differ.
    key.base = screenLook(in, s).base.rgba();
    key.overridden = in.backgroundOverride.has_value();
    key.libraryOnly = showsLibraryOnly(in);
    if (key.libraryOnly)
        key.libraryImage = *in.libraryImage;
    key.bgMode = s.bgMode;
    key.bgImageUrl = s.bgImageUrl;
    key.bgFitMode = s.bgFitMode;
    key.bgVideoPosterPath = s.bgVideoPosterPath;
    key.bgVideoDimPct = s.bgVideoDimPct;
    key.transparentForVideo = in.transparentForVideo;
    key.aspect16x9 = in.aspect16x9;
    key.edgeToEdge = in.edgeToEdge;
    return key;
}

void DisplayScreenPainter::paint(QPainter& p, const QRectF& bounds, const DisplayScreenInputs& in,
                                 const DisplaySettings& s) {
    const QRectF frame = screenFrame(bounds, in.aspect16x9, in.edgeToEdge);
    if (frame.isEmpty())
        return;
    paintBox(p, frame, frameShape(frame, in.edgeToEdge), in, s);
}

void DisplayScreenPainter::paintBackdrop(QPainter& p, const QRectF& bounds,
                                         const DisplayScreenInputs& in, const DisplaySettings& s) {
    const QRectF frame = screenFrame(bounds, in.aspect16x9, in.edgeToEdge);
    if (!frame.isEmpty())
        paintBackdropIn(p, frame, frameShape(frame, in.edgeToEdge), in, s, screenLook(in, s));
}

QRect DisplayScreenPainter::paintContentLayer(QPainter& p, const QRectF& bounds,
                                              const DisplayScreenInputs& in,
                                              const DisplaySettings& s) {
    const QRectF frame = screenFrame(bounds, in.aspect16x9, in.edgeToEdge);
    // An empty rectangle tells the caller that no pixel changed. The library test stands in for
    // the result of paintBackdropIn, which stops the content in paintBox.
    if (frame.isEmpty() || showsLibraryOnly(in))
        return {};
    return paintContentIn(p, frame, frameShape(frame, in.edgeToEdge), in, s, screenLook(in, s));
}

void DisplayScreenPainter::paintBox(QPainter& p, const QRectF& frame, const QPainterPath& shape,
                                    const DisplayScreenInputs& in, const DisplaySettings& s) {
    // Worked out once so that both layers share the same colours.
    const ScreenLook look = screenLook(in, s);
    if (paintBackdropIn(p, frame, shape, in, s, look))
        paintContentIn(p, frame, shape, in, s, look);
}

bool DisplayScreenPainter::paintBackdropIn(QPainter& p, const QRectF& frame,
                                           const QPainterPath& shape, const DisplayScreenInputs& in,
                                           const DisplaySettings& s, const ScreenLook& look) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A fully transparent base would change nothing, so the pixels already there stay as they are.
    if (look.base.alpha() > 0)
        p.fillPath(shape, look.base);
    const bool libraryOnly = showsLibraryOnly(in);
    if (libraryOnly)
        libraryImage_.paint(p, frame, images_->network(*in.libraryImage), s.bgFitMode,
                            media::kBackgroundBlur, &shape);
    else
        paintBackground(p, shape, frame, in, s);
    p.restore();
    return !libraryOnly;
}

QRect DisplayScreenPainter::paintContentIn(QPainter& p, const QRectF& frame,
                                           const QPainterPath& shape, const DisplayScreenInputs& in,
                                           const DisplaySettings& s, const ScreenLook& look) {
    // Whether the rounded shape is the only clip the content meets.
    const bool ownClipOnly = !p.hasClipping();
    // In device pixels and rounded outwards, so edge pixels the frame covers only in part are
    // counted too: an edge at 218.75 starts at 218.
    const QRect everything = p.transform().mapRect(frame).toAlignedRect();
    QRect touched;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Text and pictures that reach the corners are cut by the rounded shape.
    p.setClipPath(shape, Qt::IntersectClip);
    const ScreenContent content = screenContent(in);
    if (content != ScreenContent::none) {
        const ui::CanvasPlacement placed = ui::VirtualCanvas::placeInBox(frame.size());
        // Under a clip of the caller's the open area cannot be promised, as that clip may cut
        // inside it. The test was made before setClipPath, after which the painter would always
        // report a clip.
        if (ownClipOnly)
            glyphs_.setOpenArea(openArea(p.transform(), frame, screenRadius(in.edgeToEdge)));
        // Cleared first so that the extent read after drawing does not include an earlier frame's
        // glyphs.
        glyphs_.resetTouched();
        p.save();
        // Moved before scaling, so the offset counts in frame units and everything after it in
        // design units.
        p.translate(frame.topLeft() + placed.offset);
        p.scale(placed.scale, placed.scale);
        // The same size for every output, since only the painter's scale follows the frame. A
        // verse is therefore fitted alike in a small preview and in the full capture.
        const QRectF area(ui::VirtualCanvas::kInset.left(), ui::VirtualCanvas::kInset.top(),
                          ui::VirtualCanvas::kDesignWidth - ui::VirtualCanvas::kInset.left() -
                              ui::VirtualCanvas::kInset.right(),
                          ui::VirtualCanvas::kDesignHeight - ui::VirtualCanvas::kInset.top() -
                              ui::VirtualCanvas::kInset.bottom());
        paintContent(p, area, content, in, look, s);
        // The area holds for this transform and frame only; left set, it would carry over into a
        // later pass that runs under a caller's clip.
        glyphs_.setOpenArea(std::nullopt);
        p.restore();
        // Verses are glyphs and lines alone; the other kinds may fill bands
        // and pictures anywhere in the frame.
        const std::optional<QRect> glyphs = glyphs_.touched();
        // A verse without a recorded extent also reports the whole frame. Reporting too much only
        // makes a capture restore more, while too little would leave old pixels behind.
        touched = content == ScreenContent::verse && glyphs ? *glyphs & everything : everything;
    } else if (in.showPlaceholder) {
        paintPlaceholder(p, frame, in, look);
        touched = everything;
    }
    p.restore();
    return touched;
}

void DisplayScreenPainter::paintBackground(QPainter& p, const QPainterPath& shape,
                                           const QRectF& frame, const DisplayScreenInputs& in,
                                           const DisplaySettings& s) {
    // The base colour filled before this is the whole backdrop of an overridden screen.
    if (in.backgroundOverride)
        return;
    if (s.bgMode == BackgroundMode::image && s.bgImageUrl && !s.bgImageUrl->isEmpty()) {
        backgroundImage_.paint(p, frame, images_->network(*s.bgImageUrl), s.bgFitMode,
                               media::kBackgroundBlur, &shape);
        return;
    }
    // A solid background ends here too, and a video without a poster path gets no dimming either.
    if (s.bgMode != BackgroundMode::video || in.transparentForVideo || !s.bgVideoPosterPath ||
        s.bgVideoPosterPath->isEmpty())
        return;
    // A poster that gives no image skips only the drawing; the dimming below still applies.
    const QImage poster = images_->localFile(*s.bgVideoPosterPath);
    if (!poster.isNull()) {
        // Fitted whole and centred, scaled up as well: the outputs play the
        // video itself across the screen, and its still stands in for it.
        const double scale =
            std::min(frame.width() / poster.width(), frame.height() / poster.height());
        // In a frame of 1900 by 1060 a 1280 by 720 poster could grow by 1.484 across but only
        // 1.472 down. The smaller factor gives about 1884 by 1060, with the base showing in a
        // strip of about 8 at each side.
        const QSizeF size = QSizeF(poster.size()) * scale;
        const QRectF at(frame.center() - QPointF(size.width() / 2, size.height() / 2), size);
        p.save();
        p.setClipPath(shape, Qt::IntersectClip);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(at, poster);
        p.restore();
    }
    // Clamped because the colour's alpha must lie between 0 and 1; a setting of 40 lays black at
    // 0.4 over the whole shape, strips beside the poster included.
    const double dim = std::clamp(s.bgVideoDimPct, 0, 100) / 100.0;
    if (dim > 0)
        p.fillPath(shape, QColor::fromRgbF(0, 0, 0, dim));
}

void DisplayScreenPainter::paintContent(QPainter& p, const QRectF& area, ScreenContent content,
                                        const DisplayScreenInputs& in, const ScreenLook& look,
                                        const DisplaySettings& s) {
    switch (content) {
    case ScreenContent::strongs:
        paintStrongs(p, area, in, look);
        break;
    case ScreenContent::word:
        paintWord(p, area, in, look);
        break;
    case ScreenContent::verse:
        paintVerse(p, area, in.verse, look, s);
        break;
    case ScreenContent::song:
        paintSong(p, area, *in.song, look);
        break;
    case ScreenContent::note:
        paintNote(p, area, *in.note, look);
        break;
    case ScreenContent::none:
        break;
    }
}

namespace {

// The entry slides are drawn at 1920 by 1080 and scaled into the area.
void paintSlide(QPainter& p, const QRectF& area, const verses::PagedEntryWidget& view) {
    // The area is the canvas less its insets, so a slide comes out smaller than the full canvas.
    // It is placed at the top left, not centred: an area of 1824 by 984 would give a scale of
    // about 0.911, a slide about 1749 wide, and the spare width at the right.
    const double scale = std::min(area.width() / ui::VirtualCanvas::kDesignWidth,
                                  area.height() / ui::VirtualCanvas::kDesignHeight);
    p.save();
    p.translate(area.topLeft());
    p.scale(scale, scale);
    view.paintCanvas(p);
    p.restore();
}

} // namespace

void DisplayScreenPainter::paintStrongs(QPainter& p, const QRectF& area,
                                        const DisplayScreenInputs& in, const ScreenLook& look) {
    if (shownStrongs_ != in.strongs) {
        // A new entry is measured once, not on every redraw.
        strongsView_->setEntry(in.strongs->entry);
        strongsView_->setTag(in.strongs->tag);
        shownStrongs_ = in.strongs;
    }
    // Page, colours and shadows are passed on each draw, as they can change while the entry stays
    // the same.
    strongsView_->setPage(in.strongsPage);
    strongsView_->setTextColor(look.text);
    strongsView_->setMutedColor(look.muted);
    strongsView_->setShadows(look.entryShadows);
    paintSlide(p, area, *strongsView_);
}

void DisplayScreenPainter::paintWord(QPainter& p, const QRectF& area, const DisplayScreenInputs& in,
                                     const ScreenLook& look) {
    // Compared by identity, so a word staged anew is set again even if its text is equal.
    if (shownWord_ != in.word) {
        wordView_->setEntry(*in.word);
        shownWord_ = in.word;
    }
    wordView_->setPage(in.wordPage);
    wordView_->setTextColor(look.text);
    wordView_->setMutedColor(look.muted);
    wordView_->setShadows(look.entryShadows);
    paintSlide(p, area, *wordView_);
}

void DisplayScreenPainter::paintVerse(QPainter& p, const QRectF& area,
                                      const verses::VerseRefPtr& verse, const ScreenLook& look,
                                      const DisplaySettings& s) {
    // The fit depends on the verse, the look and the italics setting together. Anything else that
    // comes to feed verseColumnInputs must join this test, or the column keeps its old text or
    // sizes.
    if (fittedVerse_ != verse || !(fittedLook_ == look) || fittedItalics_ != s.showKjvItalics) {
        verseColumn_->setInputs(verseColumnInputs(*verse, look, s.showKjvItalics));
        fittedVerse_ = verse;
        fittedLook_ = look;
        fittedItalics_ = s.showKjvItalics;
    }
    // The column needs its size before it is painted.
    verseColumn_->resize(area.size().toSize());
    paintVerseColumn(p, area.topLeft(), *verseColumn_, look, glyphs_);
}

void DisplayScreenPainter::paintSong(QPainter& p, const QRectF& area,
                                     const display_settings::LiveSong& song,
                                     const ScreenLook& look) {
    // Shares the glyph drawer with verses, yet paintContentIn still reports the whole frame for a
    // song.
    paintSongChunk(p, area, song, look, glyphs_);
}

void DisplayScreenPainter::paintNote(QPainter& p, const QRectF& area,
                                     const notes::NoteDisplay& note, const ScreenLook& look) {
    noteBody_.paint(p, area, note, look);
}

void DisplayScreenPainter::paintPlaceholder(QPainter& p, const QRectF& frame,
                                            const DisplayScreenInputs& in, const ScreenLook& look) {
    // A short console row gives the screen little height: the padding and
    // then the text shrink so the message stays whole.
    const double pad = std::min(20.0, frame.height() / 10.0);
    // The padding is 20 from a height of 200 up and a tenth of the height below that, so 10 at a
    // height of 100. A transparent look takes a fixed translucent black in place of its muted
    // colour.
    ui::drawFittedText(p, in.placeholder, ui::AppTypography::body(),
                       look.transparent ? QColor(0, 0, 0, 138) : look.muted,
                       frame.adjusted(pad, pad, -pad, -pad), kLeastPlaceholderSize);
}

} // namespace qv::live_output
