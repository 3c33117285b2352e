#include "features/live_output/capture_surface.h"

#include "base/async/deferred.h"
#include "base/time/time_source.h"
#include "core/services/auth/sign_out_screens.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/live_output/render_capture_service_provider.h"
#include "features/live_output/rgba_readback.h"
#include "features/media/image_cache.h"
#include "features/media/image_cache_provider.h"
#include "features/notes/note_display_providers.h"
#include "features/songs/live_song_provider.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/strongs_entry_view.h"
#include "features/verses/widgets/word_entry_view.h"
#include "platform/paint/banded_paint.h"
#include "platform/state/container.h"

#include <QElapsedTimer>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv::live_output {

namespace {

using verses::VersesState;

} // namespace

CaptureSurface::InnerPixels CaptureSurface::innerPixels(const QImage& image, const QRect& inside) {
    InnerPixels out;
    if (inside.isEmpty())
        return out;
    const auto* first = reinterpret_cast<const quint32*>(image.constScanLine(inside.top()));
    const quint32 word = first[inside.left()];
    bool same = true;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const quint32 alpha = row[x] >> 24;
            if (alpha != 0 && alpha != 255) {
                out.opaqueOrClear = false;
                return out;
            }
            out.opaque = out.opaque && alpha == 255;
            same = same && row[x] == word;
        }
    }
    if (same)
        out.uniform = word;
    return out;
}

namespace {

// The pixels of an opaque screen's frame that are opaque whatever is drawn:
// inside the rounded corners, whole pixels only.
QRect opaqueInside(const QRectF& bounds, bool aspect16x9, bool edgeToEdge) {
    const double inset = edgeToEdge ? 0.0 : kFrameRadius + 2;
    const QRectF inner =
        screenFrame(bounds, aspect16x9, edgeToEdge).adjusted(inset, inset, -inset, -inset);
    return QRect(QPoint(int(std::ceil(inner.left())), int(std::ceil(inner.top()))),
                 QPoint(int(std::floor(inner.right())) - 1, int(std::floor(inner.bottom())) - 1));
}

// Everything of `all` around `inside`: four bands.
std::array<QRect, 4> around(const QRect& all, const QRect& inside) {
    return {QRect(all.left(), all.top(), all.width(), inside.top() - all.top()),
            QRect(all.left(), inside.bottom() + 1, all.width(), all.bottom() - inside.bottom()),
            QRect(all.left(), inside.top(), inside.left() - all.left(), inside.height()),
            QRect(inside.right() + 1, inside.top(), all.right() - inside.right(), inside.height())};
}

void fillRect(uchar* to, quint32 rgba, qsizetype stride, const QRect& rect) {
    if (rect.isEmpty())
        return;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        auto* row = reinterpret_cast<quint32*>(to + y * stride) + rect.left();
        int x = 0;
#if defined(__SSE2__)
        // The compiler leaves the plain loop a word at a time.
        const __m128i four = _mm_set1_epi32(int(rgba));
        for (; x + 4 <= rect.width(); x += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), four);
#endif
        for (; x < rect.width(); ++x)
            row[x] = rgba;
    }
}

void copyRect(uchar* to, const uchar* from, qsizetype stride, const QRect& rect) {
    if (rect.isEmpty())
        return;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const qsizetype at = y * stride + qsizetype(rect.left()) * 4;
        std::memcpy(to + at, from + at, size_t(rect.width()) * 4);
    }
}

void unpremultiplyRect(uchar* pixels, qsizetype stride, const QRect& rect) {
    if (rect.isEmpty())
        return;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        unpremultiplyRgba(pixels + y * stride + qsizetype(rect.left()) * 4, rect.width());
}

// At a sign-out, the blanked screen reaches the cast windows and NDI (each
// gets every frame before the next subscriber) before the session ends: a
// capture of it is asked for and waited for, within the limit.
QCoro::Task<> deliverBlankScreen(std::shared_ptr<RenderCaptureService> service) {
    if (service->subscriberCount() == 0)
        co_return;
    Deferred<bool> delivered;
    RenderCaptureSubscription subscription =
        service->subscribe([delivered](const CaptureFrame&) mutable { delivered.resolve(true); });
    QObject context;
    Timer::singleShot(SignOutScreens::kLimitMs, &context,
                      [delivered]() mutable { delivered.resolve(false); });
    service->markDirty(QString::fromLatin1(RenderCaptureService::kSurfaceId),
                       RenderCaptureService::Change::live);
    co_await delivered;
    subscription.cancel();
}

// The page shown: the live page clamped to the pages there are.
int clampedPage(int page, int count) {
    return count >= 1 ? std::clamp(page, 0, count - 1) : 0;
}

} // namespace

CaptureSurface::CaptureSurface(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container),
      service_(container.read(renderCaptureServiceProvider)),
      settings_(container.read(display_settings::displaySettingsNotifierProvider)),
      painter_(container) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kLogicalSize);
    using Change = RenderCaptureService::Change;
    auto rebuild = [this](const auto&) { build(Change::live); };
    const auto& live = verses::versesControllerProvider;
    container.listenWhile(
        this, state::select(live, [](const VersesState& s) { return s.liveVerse; }), rebuild);
    container.listenWhile(
        this, state::select(live, [](const VersesState& s) { return s.liveWord; }), rebuild);
    container.listenWhile(
        this, state::select(live, [](const VersesState& s) { return s.liveWordPage; }), rebuild);
    container.listenWhile(
        this, state::select(live, [](const VersesState& s) { return s.liveStrongs; }), rebuild);
    container.listenWhile(
        this, state::select(live, [](const VersesState& s) { return s.liveStrongsPage; }), rebuild);
    container.listenWhile(
        this, state::select(live, [](const VersesState& s) { return s.liveLibraryImage; }),
        rebuild);
    container.listenWhile(this, state::select(live, [](const VersesState& s) { return s.liveBg; }),
                          rebuild);
    container.listenWhile(
        this, state::select(live, [](const VersesState& s) { return s.liveVideo.has_value(); }),
        rebuild);
    container.listenWhile(this, songs::liveSongProvider, rebuild);
    container.listenWhile(this, notes::liveNoteTextProvider, rebuild);
    container.listenWhile(this, display_settings::displaySettingsNotifierProvider,
                          [this](const display_settings::DisplaySettings& next) {
                              // The notifier also tells of an equal new state.
                              if (next == settings_)
                                  return;
                              settings_ = next;
                              build(Change::repaint);
                          });
    connect(&painter_.images(), &media::ImageCache::settled, this, [this] {
        ++imagesSettled_;
        build(Change::repaint);
    });
    build(Change::repaint);
    signOutScreens_ = container.read(signOutScreensProvider);
    signOutKey_ = signOutScreens_->add(SignOutScreens::Step::deliver, [service = service_] {
        return deliverBlankScreen(service);
    });
}

CaptureSurface::~CaptureSurface() {
    signOutScreens_->remove(signOutKey_);
    service_->acquireSurface().unmount(this);
}

void CaptureSurface::build(RenderCaptureService::Change change) {
    const VersesState& s = container_.read(verses::versesControllerProvider);
    DisplayScreenInputs in;
    in.placeholder = QString();
    in.showPlaceholder = false;
    in.aspect16x9 = false;
    in.edgeToEdge = true;
    // See-through over the background video the outputs play under it; a
    // live video wins over that one, which then plays nowhere, and what shows
    // in the live video's place (under the broom) is the background whole.
    in.transparentForVideo = !s.liveVideo;
    if (s.liveBg == verses::LiveBg::white)
        in.backgroundOverride = QColor(Qt::white);
    else if (s.liveBg == verses::LiveBg::black)
        in.backgroundOverride = QColor(Qt::black);
    if (s.liveBg == verses::LiveBg::live) {
        in.verse = s.liveVerse;
        in.word = s.liveWord;
        if (s.liveWord)
            in.wordPage =
                clampedPage(s.liveWordPage, verses::WordEntryView::pageCount(*s.liveWord, this));
        in.strongs = s.liveStrongs;
        if (s.liveStrongs)
            in.strongsPage = clampedPage(
                s.liveStrongsPage, verses::StrongsEntryView::pageCount(s.liveStrongs->entry, this));
        in.libraryImage = s.liveLibraryImage;
        in.song = container_.read(songs::liveSongProvider);
        in.note = container_.read(notes::liveNoteTextProvider);
    }
    inputs_ = std::move(in);
    ++version_;
    ++builds_;
    service_->acquireSurface().mount(this);
    // The service's pass already waits for the next frame, by which every
    // change of this turn is built in; asking from a frame callback of our own
    // put the capture a turn later, behind the console's queued work.
    service_->markDirty(surfaceId(), change);
    update();
}

const CaptureSurface::Backdrop& CaptureSurface::currentBackdrop() {
    const BackdropKey key = backdropKey(inputs_, settings_);
    if (backdrop_.drawn && backdrop_.key == key && backdrop_.images == imagesSettled_)
        return backdrop_;
    const QRectF bounds(QPointF(0, 0), QSizeF(kLogicalSize));
    // Painted into the buffers of the last backdrop: two fresh 8 MB buffers
    // per change cost their page faults on the event loop at each go-live.
    QImage& image = backdrop_.premultiplied;
    if (image.size() != kLogicalSize)
        image = QImage(kLogicalSize, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        // In bands: a picture or a shape across the screen waited on the
        // event loop for Qt's pool threads.
        paint::paintInBands(p, image.rect(),
                            [&] { painter_.paintBackdrop(p, bounds, inputs_, settings_); });
    }
    if (backdrop_.straight.size() != image.sizeInBytes())
        backdrop_.straight = QByteArray(image.sizeInBytes(), Qt::Uninitialized);
    std::memcpy(backdrop_.straight.data(), image.constBits(), size_t(image.sizeInBytes()));
    unpremultiplyRgba(backdrop_.straight);
    backdrop_.inside = opaqueInside(bounds, inputs_.aspect16x9, inputs_.edgeToEdge);
    backdrop_.inner = innerPixels(image, backdrop_.inside);
    backdrop_.key = key;
    backdrop_.images = imagesSettled_;
    backdrop_.drawn = true;
    ++backdrop_.generation;
    return backdrop_;
}

bool CaptureSurface::renderStraight(StraightFrame& frame) {
    if (frame.slot < 0 || frame.slot >= int(slots_.size()))
        return false;
    Slot& slot = slots_[size_t(frame.slot)];
    QElapsedTimer watch;
    watch.start();
    const Backdrop& backdrop = currentBackdrop();
    // Translucent pixels read differently straight and premultiplied, and
    // the painter needs the latter wherever it may draw: a backdrop with such
    // pixels inside is drawn whole.
    if (!backdrop.inner.opaqueOrClear) {
        slot = {};
        return false;
    }
    const QRectF bounds(QPointF(0, 0), QSizeF(kLogicalSize));
    const qsizetype stride = qsizetype(kLogicalSize.width()) * 4;
    const auto* straight = reinterpret_cast<const uchar*>(backdrop.straight.constData());
    const QRect& inside = backdrop.inside;
    if (frame.kept && slot.known && slot.backdrop == backdrop.generation) {
        // One colour inside is filled, not copied.
        const QRect content = slot.content & inside;
        if (backdrop.inner.uniform)
            fillRect(frame.pixels, *backdrop.inner.uniform, stride, content);
        else
            copyRect(frame.pixels, straight, stride, content);
    } else {
        std::memcpy(frame.pixels, straight, size_t(backdrop.straight.size()));
    }
    // Inside, opaque and clear pixels read the same straight or
    // premultiplied; the rim and the rounded corners start premultiplied.
    const QRect all(QPoint(0, 0), kLogicalSize);
    const auto rim = around(all, inside);
    for (const QRect& band : rim)
        copyRect(frame.pixels, backdrop.premultiplied.constBits(), stride, band);
    QRect touched;
    {
        QImage canvas(frame.pixels, kLogicalSize.width(), kLogicalSize.height(), stride,
                      QImage::Format_RGBA8888_Premultiplied);
        QPainter p(&canvas);
        touched = painter_.paintContentLayer(p, bounds, inputs_, settings_);
    }
    frame.drawMs = int(watch.elapsed());
    watch.restart();
    // Over opaque pixels the content leaves them opaque; over clear ones it
    // may leave them translucent.
    for (const QRect& band : rim)
        unpremultiplyRect(frame.pixels, stride, band);
    if (!backdrop.inner.opaque)
        unpremultiplyRect(frame.pixels, stride, touched & inside);
    frame.readBackMs = int(watch.elapsed());
    slot = {true, backdrop.generation, touched};
    ++straightFrames_;
    return true;
}

bool CaptureSurface::picturesPending() const {
    if (inputs_.backgroundOverride)
        return false;
    const media::ImageCache& images = painter_.images();
    const auto loading = [&](const QString& key) {
        return images.status(key) == media::ImageCache::Status::loading;
    };
    if (inputs_.libraryImage && !inputs_.libraryImage->isEmpty())
        return loading(*inputs_.libraryImage);
    using display_settings::BackgroundMode;
    if (settings_.bgMode == BackgroundMode::image && settings_.bgImageUrl &&
        !settings_.bgImageUrl->isEmpty())
        return loading(*settings_.bgImageUrl);
    if (settings_.bgMode == BackgroundMode::video && !inputs_.transparentForVideo &&
        settings_.bgVideoPosterPath && !settings_.bgVideoPosterPath->isEmpty())
        return loading(media::localFileKey(*settings_.bgVideoPosterPath));
    return false;
}

void CaptureSurface::renderInto(QPainter& painter) {
    painter_.paint(painter, QRectF(QPointF(0, 0), QSizeF(kLogicalSize)), inputs_, settings_);
}

} // namespace qv::live_output

#include "moc_capture_surface.cpp"
