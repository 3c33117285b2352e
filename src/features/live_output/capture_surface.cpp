#include "features/live_output/capture_surface.h"

#include "features/display_settings/display_settings_notifier.h"
#include "features/live_output/frame_scheduler.h"
#include "features/live_output/render_capture_service_provider.h"
#include "features/media/image_cache.h"
#include "features/media/image_cache_provider.h"
#include "features/notes/note_display_providers.h"
#include "features/songs/live_song_provider.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/strongs_entry_view.h"
#include "features/verses/widgets/word_entry_view.h"
#include "platform/state/container.h"

#include <QPainter>
#include <algorithm>

namespace qv::live_output {

namespace {

using verses::VersesState;

// The page shown: the live page clamped to the pages there are.
int clampedPage(int page, int count) {
    return count >= 1 ? std::clamp(page, 0, count - 1) : 0;
}

} // namespace

CaptureSurface::CaptureSurface(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container),
      service_(container.read(renderCaptureServiceProvider)),
      scheduler_(container.read(frameSchedulerProvider)),
      settings_(container.read(display_settings::displaySettingsNotifierProvider)),
      painter_(container) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kLogicalSize);
    auto rebuild = [this](const auto&) { build(); };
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
    container.listenWhile(this, songs::liveSongProvider, rebuild);
    container.listenWhile(this, notes::liveNoteTextProvider, rebuild);
    container.listenWhile(this, display_settings::displaySettingsNotifierProvider,
                          [this](const display_settings::DisplaySettings& next) {
                              // The notifier also tells of an equal new state.
                              if (next == settings_)
                                  return;
                              settings_ = next;
                              build();
                          });
    connect(&painter_.images(), &media::ImageCache::settled, this, [this] { build(); });
    build();
}

CaptureSurface::~CaptureSurface() {
    *alive_ = false;
    service_->acquireSurface().unmount(this);
}

void CaptureSurface::build() {
    const VersesState& s = container_.read(verses::versesControllerProvider);
    DisplayScreenInputs in;
    in.placeholder = QString();
    in.showPlaceholder = false;
    in.aspect16x9 = false;
    in.transparentForVideo = true;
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
    scheduler_->addPostFrameCallback([this, alive = alive_] {
        if (*alive)
            service_->markDirty(surfaceId());
    });
    update();
}

void CaptureSurface::renderInto(QPainter& painter) {
    painter_.paint(painter, QRectF(QPointF(0, 0), QSizeF(kLogicalSize)), inputs_, settings_);
}

} // namespace qv::live_output
