// The live screen from a change of the live state to the RGBA frame that the
// cast windows and NDI get, at 1920 by 1080: a new verse (the longest of the
// King James text and a short one), the 2 s safety capture of an unchanged
// screen, a song chunk; and the parts: drawing alone and the RGBA read-back.
#include "base/time/time_source.h"
#include "core/services/auth/auth_notifier.h"
#include "core/ui/app_typography.h"
#include "core/ui/theme_host.h"
#include "features/bibles/kjv_asset.h"
#include "features/display_settings/display_settings.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/live_output/capture_surface.h"
#include "features/live_output/frame_scheduler.h"
#include "features/live_output/glyph_text.h"
#include "features/live_output/render_capture_service_provider.h"
#include "features/live_output/rgba_readback.h"
#include "features/notes/note_display_providers.h"
#include "features/songs/song_chunk_providers.h"
#include "features/verses/verses_controller.h"
#include "platform/state/container.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <benchmark/benchmark.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

namespace {

using namespace qv;

// A clock that only moves when told, so that every capture is past the
// 67 ms rule without waiting for it.
class SteppedClock final : public TimeSource {
public:
    qint64 nowMs() const override { return now_; }
    void step(qint64 ms) {
        now_ += ms;
        std::vector<Timer*> due;
        for (auto& [timer, at] : timers_)
            if (at <= now_)
                due.push_back(timer);
        for (Timer* t : due) {
            if (!timers_.contains(t))
                continue; // stopped by an earlier one
            const qint64 at = timers_[t];
            timers_.erase(t);
            fire(*t);
            // A periodic timer goes on from where it fell due.
            if (timers_.contains(t) || !alive_.contains(t))
                continue;
            if (t->isActive() && !t->isSingleShot())
                timers_[t] = at + t->interval();
        }
    }

protected:
    void startTimer(Timer& timer, int ms) override {
        timers_[&timer] = now_ + ms;
        alive_.insert(&timer);
    }
    void stopTimer(Timer& timer) override {
        timers_.erase(&timer);
        // Timers stop before they go: one stopped while firing is not re-armed.
        alive_.erase(&timer);
    }

private:
    qint64 now_ = 1'700'000'000'000;
    std::map<Timer*, qint64> timers_;
    std::set<Timer*> alive_;
};

class SignedOut : public AuthNotifier {
public:
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
};

QString kjv(const char* book, const char* chapter, const char* verse) {
    static const auto text = [] {
        const QByteArray bytes = bibles::loadAsset(bibles::kKjvAssetPath);
        return nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
    }();
    return QString::fromStdString(text.at(book).at(chapter).at(verse).get<std::string>());
}

// The program's capture path: the live state, the capture surface, the
// capture service and one subscriber, with frames pumped by hand.
struct LivePath {
    LivePath() {
        ui::ThemeHost::instance();
        ui::loadAppFonts();
        setTimeSource(&clock);
        container.overrideWith(authNotifierProvider, signedOut);
        container.overrideWith(live_output::frameSchedulerProvider, manualProvider);
        surface = std::make_unique<live_output::CaptureSurface>(container);
        subscription = container.read(live_output::renderCaptureServiceProvider)
                           ->subscribe([this](const live_output::CaptureFrame& f) {
                               ++delivered;
                               last = f;
                           });
        deliver();
    }
    ~LivePath() {
        subscription.cancel();
        surface.reset();
        setTimeSource(nullptr);
    }
    verses::VersesController& controller() {
        return container.notifier(verses::versesControllerProvider);
    }
    // Draws frames until the capture went out.
    void deliver() {
        const int before = delivered;
        while (delivered == before && frames->pumpFrame() > 0) {
        }
    }

    SteppedClock clock;
    std::shared_ptr<live_output::ManualFrameScheduler> frames =
        std::make_shared<live_output::ManualFrameScheduler>();
    state::Provider<std::shared_ptr<live_output::FrameScheduler>> manualProvider{
        "benchFrames",
        [this](state::Ref&) -> std::shared_ptr<live_output::FrameScheduler> { return frames; }};
    state::NotifierProvider<AuthNotifier> signedOut{"benchSignedOut", state::Lifetime::KeepAlive,
                                                    [] { return std::make_unique<SignedOut>(); }};
    state::Container container;
    std::unique_ptr<live_output::CaptureSurface> surface;
    live_output::RenderCaptureSubscription subscription;
    int delivered = 0;
    live_output::CaptureFrame last;
};

verses::VerseRefPtr verseRef(const char* book, int chapter, int verse, QString text) {
    auto ref = std::make_shared<verses::VerseRef>();
    ref->book = QString::fromLatin1(book);
    ref->chapter = chapter;
    ref->verse = verse;
    ref->text = std::move(text);
    ref->version = QStringLiteral("KJV");
    return ref;
}

void newVerse(benchmark::State& state, const verses::VerseRefPtr& a, const verses::VerseRefPtr& b,
              std::optional<display_settings::BackgroundMode> mode = std::nullopt) {
    LivePath path;
    if (mode) {
        auto settings = display_settings::DisplaySettings::defaults();
        settings.bgMode = *mode;
        path.container.notifier(display_settings::displaySettingsNotifierProvider)
            .applyRemote(settings);
    }
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        path.clock.step(100);
        // A newly staged verse, even with the same text, is a new screen.
        auto next = std::make_shared<verses::VerseRef>(*(flip ? a : b));
        flip = !flip;
        state.ResumeTiming();
        path.controller().applyRemoteLiveState({.liveVerse = next});
        path.deliver();
    }
    state.counters["toImageMs"] = path.last.toImageSyncMs;
    state.counters["readBackMs"] = path.last.toByteDataMs;
}

void BM_NewLongestVerseToFrame(benchmark::State& state) {
    const auto v = verseRef("Esther", 8, 9, kjv("Esther", "8", "9"));
    newVerse(state, v, v);
}
BENCHMARK(BM_NewLongestVerseToFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NewShortVerseToFrame(benchmark::State& state) {
    const auto v = verseRef("John", 11, 35, kjv("John", "11", "35"));
    newVerse(state, v, v);
}
BENCHMARK(BM_NewShortVerseToFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first verse at a size no glyph was drawn at yet: every glyph picture
// is made (filled as a path, and its shadow blurred) before it is copied.
void BM_FirstLongestVerseWithNoGlyphsMade(benchmark::State& state) {
    const auto v = verseRef("Esther", 8, 9, kjv("Esther", "8", "9"));
    for (auto _ : state) {
        state.PauseTiming();
        auto path = std::make_unique<LivePath>();
        path->clock.step(100);
        auto next = std::make_shared<verses::VerseRef>(*v);
        state.ResumeTiming();
        path->controller().applyRemoteLiveState({.liveVerse = next});
        path->deliver();
        state.PauseTiming();
        path.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLongestVerseWithNoGlyphsMade)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every glyph picture of a verse made anew, as when auto-fit gives the next
// verse a size of its own, drawn into the capture's RGBA frame.
void BM_GlyphsOfAVerseAtANewSize(benchmark::State& state) {
    ui::loadAppFonts();
    const QString text = kjv("John", "3", "16");
    QImage frame(1920, 1080, QImage::Format_RGBA8888_Premultiplied);
    int px = 80;
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(px);
        font.setWeight(QFont::Bold);
        font.setHintingPreference(QFont::PreferNoHinting);
        px = px == 110 ? 80 : px + 1;
        QTextLayout layout(text, font);
        layout.beginLayout();
        double y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(1800);
            line.setPosition(QPointF(0, y));
            y += line.height() * 1.25;
        }
        layout.endLayout();
        live_output::GlyphText glyphs;
        state.ResumeTiming();
        QPainter p(&frame);
        p.scale(0.981, 0.981);
        glyphs.draw(p, layout, QPointF(30, 20), Qt::white);
        made = glyphs.cachedGlyphs();
    }
    state.counters["pictures"] = made;
}
BENCHMARK(BM_GlyphsOfAVerseAtANewSize)->Unit(benchmark::kMillisecond);

// The video background: the capture is transparent for keying, and the
// shadows show.
void BM_NewLongestVerseToFrameOnATransparentScreen(benchmark::State& state) {
    const auto v = verseRef("Esther", 8, 9, kjv("Esther", "8", "9"));
    newVerse(state, v, v, display_settings::BackgroundMode::video);
}
BENCHMARK(BM_NewLongestVerseToFrameOnATransparentScreen)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SafetyCaptureOfAnUnchangedScreen(benchmark::State& state) {
    LivePath path;
    path.controller().applyRemoteLiveState(
        {.liveVerse = verseRef("John", 3, 16, kjv("John", "3", "16"))});
    path.clock.step(100);
    path.deliver();
    const int before = path.delivered;
    for (auto _ : state) {
        path.clock.step(2000); // the safety tick asks for a capture
        path.deliver();
    }
    // Every iteration must have delivered a frame, or nothing was measured.
    if (path.delivered - before != int(state.iterations()))
        state.SkipWithError("a safety tick delivered no frame");
}
BENCHMARK(BM_SafetyCaptureOfAnUnchangedScreen)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_NewSongChunkToFrame(benchmark::State& state) {
    // Drawn straight through the painter: the song's live holder is the
    // songs feature's and reaches the surface through it.
    LivePath path;
    live_output::DisplayScreenPainter painter(path.container);
    live_output::DisplayScreenInputs in;
    in.transparentForVideo = true;
    QByteArray pixels(1920 * 1080 * 4, Qt::Uninitialized);
    QImage image(reinterpret_cast<uchar*>(pixels.data()), 1920, 1080, 1920 * 4,
                 QImage::Format_RGBA8888_Premultiplied);
    const auto settings = display_settings::DisplaySettings::defaults();
    int n = 0;
    for (auto _ : state) {
        in.song = display_settings::LiveSong{
            QStringLiteral("Amazing grace how sweet the sound %1\nThat saved a wretch like me")
                .arg(++n % 7),
            {},
            QStringLiteral("lowerThirds")};
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            painter.paint(p, QRectF(0, 0, 1920, 1080), in, settings);
        }
        live_output::unpremultiplyRgba(pixels);
        benchmark::DoNotOptimize(pixels.constData());
    }
}
BENCHMARK(BM_NewSongChunkToFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NewNoteToFrame(benchmark::State& state) {
    LivePath path;
    auto& live = path.container.notifier(notes::liveNoteTextProvider);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        path.clock.step(100);
        notes::NoteDisplay note;
        note.plainText = QStringLiteral("Three things to take home %1\nGrace is a gift\nFaith is "
                                        "the hand that takes it\nWorks are the thanks")
                             .arg(++n % 7);
        note.delta = Json::array(
            {Json{{"insert", "Three things to take home " + std::to_string(n % 7)},
                  {"attributes", {{"bold", true}, {"size", "24"}}}},
             Json{{"insert", "\nGrace is a gift\nFaith is the hand that takes it\nWorks are "
                             "the thanks\n"}}});
        state.ResumeTiming();
        live.set(note);
        path.deliver();
    }
    state.counters["toImageMs"] = path.last.toImageSyncMs;
    state.counters["readBackMs"] = path.last.toByteDataMs;
}
BENCHMARK(BM_NewNoteToFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadBackAsRgba(benchmark::State& state) {
    // An opaque screen with a transparent rim, as captured.
    QByteArray pixels(1920 * 1080 * 4, Qt::Uninitialized);
    QImage image(reinterpret_cast<uchar*>(pixels.data()), 1920, 1080, 1920 * 4,
                 QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(10, 10, 1900, 1060, QColor(20, 40, 60));
    for (auto _ : state) {
        live_output::unpremultiplyRgba(pixels);
        benchmark::DoNotOptimize(pixels.constData());
    }
}
BENCHMARK(BM_ReadBackAsRgba)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
