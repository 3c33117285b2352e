#include "ndi_program_fixture.h"

#include "app/quorvantis_app.h"
#include "fake_ndi_runtime.h"
#include "features/backgrounds/widgets/image_thumbnail_tile.h"
#include "features/backgrounds/widgets/tile_grid.h"
#include "features/casting/casting_notifier.h"
#include "features/casting/ndi_bindings.h"
#include "features/casting/ndi_notifier.h"
#include "features/casting/ndi_sender.h"
#include "features/console_panels/go_live_panel.h"
#include "features/console_panels/live_controls.h"
#include "features/console_panels/preview_panel.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/main/global_shortcuts.h"
#include "features/media/media_panel.h"
#include "features/media/widgets/library_body.h"
#include "features/media/widgets/media_video_tile.h"
#include "features/presenter/bottom_tabs.h"
#include "features/presenter/presenter_page.h"
#include "features/songs/live_song_provider.h"
#include "features/songs_panel/library_sync_column.h"
#include "features/songs_panel/song_folder_picker.h"
#include "features/songs_panel/song_search_column.h"
#include "features/songs_panel/song_sections_column.h"
#include "features/songs_panel/songs_panel.h"
#include "features/songs_panel/songs_panel_widgets.h"
#include "features/verse_context/context_verse_list.h"
#include "features/verse_context/context_widgets.h"
#include "features/verses/verses_controller.h"
#include "platform/cast_host/cast_video.h"
#include "platform/cast_host/cast_window.h"
#include "show_file.h"
#include "support/colour_clip.h"
#include "support/mouse_click.h"
#include "support/test_util.h"
#include "support/thread_stack_sampler.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace qv::test {
namespace {

using StressClock = std::chrono::steady_clock;

// The longest the event loop may keep a call waiting. The sanitizers run the
// program's own code about three times slower and check every allocation, so
// a sanitized build allows four times as much.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kLoopBarMs = 4 * 250;
#else
constexpr qint64 kLoopBarMs = 250;
#endif

// How long the event loop keeps a call waiting, measured from a thread of its
// own: every 20 ms it posts a call and times its answer, less the time the test
// itself spent meanwhile in its own checks (which hold the loop as well, but
// are no work of the program's) and less the time the loop's thread was ready
// to run but had no core (a busy machine's, not the program's). What is left
// is the program running or waiting on the loop's thread. While a call has
// waited over 100 ms, the loop's stack is sampled every 50 ms, and the
// samples of the longest wait are kept. A loop that answers nothing for a
// minute ends the test program with a message instead of waiting for ctest's
// limit.
class LoopAnswerWatch {
public:
    static constexpr qint64 kStuckNs = 60'000'000'000;
    static constexpr qint64 kSampleAfterNs = 100'000'000;
    static constexpr qint64 kSampleEveryNs = 50'000'000;
    static constexpr int kMostSamples = 40;

    LoopAnswerWatch()
        : schedstat_(QStringLiteral("/proc/self/task/%1/schedstat").arg(::gettid())),
          thread_([this] { watch(); }) {}
    ~LoopAnswerWatch() { stop(); }
    // Ends the watch: what follows (symbolizing the stacks, which takes
    // minutes in a sanitized build) is no work of the program's.
    void stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    // Runs a check of the test's own; its time is not the program's.
    template <typename F> bool testWork(F&& check) {
        const auto from = StressClock::now();
        const bool result = check();
        busyNs_ += (StressClock::now() - from).count();
        return result;
    }
    void setStep(const QString& step) {
        const std::lock_guard lock(mutex_);
        step_ = step;
    }
    qint64 worstMs() const { return worstNs_ / 1000000; }
    // The longest wait by the clock alone, starved time included.
    qint64 worstWallMs() const { return worstWallNs_ / 1000000; }
    QString worstStep() {
        const std::lock_guard lock(mutex_);
        return worstStep_;
    }
    int answers() const { return answers_; }
    // Every wait over 100 ms, with its step, the longest first.
    QString longWaits() {
        std::vector<std::pair<qint64, QString>> waits;
        {
            const std::lock_guard lock(mutex_);
            waits = longWaits_;
        }
        std::stable_sort(waits.begin(), waits.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        QStringList lines;
        for (const auto& [ms, step] : waits)
            lines.append(QStringLiteral("%1 ms during %2").arg(ms).arg(step));
        return lines.join(QStringLiteral("; "));
    }
    // The loop's stacks during the longest wait, alike ones counted once,
    // the most frequent first.
    QString worstStacks() {
        std::vector<std::vector<void*>> samples;
        {
            const std::lock_guard lock(mutex_);
            samples = worstSamples_;
        }
        QList<QPair<int, QStringList>> stacks;
        for (const auto& frames : samples) {
            const QStringList lines = ThreadStackSampler::describe(frames);
            auto same = std::find_if(stacks.begin(), stacks.end(),
                                     [&](const auto& s) { return s.second == lines; });
            if (same != stacks.end())
                ++same->first;
            else
                stacks.append({1, lines});
        }
        std::stable_sort(stacks.begin(), stacks.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        QString text =
            QStringLiteral("%1 stack samples of the event loop's thread\n").arg(samples.size());
        for (const auto& [count, lines] : stacks)
            text += QStringLiteral("%1 of them:\n  %2\n").arg(count).arg(lines.join("\n  "));
        return text;
    }

private:
    static qint64 now() { return StressClock::now().time_since_epoch().count(); }
    // The loop's thread: nanoseconds spent ready to run without a core.
    qint64 starvedNs() const {
        QFile file(schedstat_);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        return fields.size() >= 2 ? fields[1].toLongLong() : 0;
    }
    void watch() {
        while (!stop_) {
            const qint64 sent = now();
            const qint64 busyAtSend = busyNs_;
            const qint64 starvedAtSend = starvedNs();
            // When the call ran, with the test's and the starved time by then.
            struct Answer {
                std::atomic<qint64> at{-1};
                std::atomic<qint64> busy{0};
                std::atomic<qint64> starved{0};
            };
            auto answer = std::make_shared<Answer>();
            QMetaObject::invokeMethod(
                &receiver_,
                [this, answer] {
                    answer->busy = busyNs_.load();
                    answer->starved = starvedNs();
                    answer->at = now();
                },
                Qt::QueuedConnection);
            std::vector<std::vector<void*>> samples;
            qint64 sampledAt = 0;
            while (answer->at < 0 && !stop_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                const qint64 waited =
                    now() - sent - (busyNs_ - busyAtSend) - (starvedNs() - starvedAtSend);
                if (waited > kStuckNs) {
                    std::fprintf(stderr,
                                 "The event loop answered nothing for a minute (step: %s)\n",
                                 qPrintable(step()));
                    std::abort();
                }
                if (waited > kSampleAfterNs && now() - sampledAt > kSampleEveryNs &&
                    int(samples.size()) < kMostSamples) {
                    sampledAt = now();
                    if (auto frames = sampler_.sample(); !frames.empty())
                        samples.push_back(std::move(frames));
                }
            }
            if (answer->at >= 0) {
                ++answers_;
                const qint64 waited = answer->at - sent - (answer->busy - busyAtSend) -
                                      (answer->starved - starvedAtSend);
                worstWallNs_ = std::max<qint64>(worstWallNs_, answer->at - sent);
                if (waited > 100'000'000) {
                    const std::lock_guard lock(mutex_);
                    longWaits_.emplace_back(waited / 1000000, step_);
                }
                if (waited > worstNs_) {
                    worstNs_ = waited;
                    const std::lock_guard lock(mutex_);
                    worstStep_ = step_;
                    worstSamples_ = std::move(samples);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    QString step() {
        const std::lock_guard lock(mutex_);
        return step_;
    }

    QObject receiver_;
    ThreadStackSampler sampler_;
    const QString schedstat_;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> busyNs_{0};
    std::atomic<qint64> worstNs_{0};
    std::atomic<qint64> worstWallNs_{0};
    std::atomic<int> answers_{0};
    std::mutex mutex_;
    QString step_;
    QString worstStep_;
    std::vector<std::vector<void*>> worstSamples_;
    std::vector<std::pair<qint64, QString>> longWaits_;
    std::thread thread_;
};

// The songs folder the operator points at (the drive search finds none).
struct StressSongFolder : songs_panel::SongFolderPicker {
    bool offerManualPick(songs::SongSource, const songs::SourceNotFoundReport&, QWidget*) override {
        return true;
    }
    std::optional<QString> pickFolder(songs::SongSource, QWidget*) override { return folder; }
    QString folder;
};

std::shared_ptr<StressSongFolder>& stressSongFolder() {
    static auto picker = std::make_shared<StressSongFolder>();
    return picker;
}

const state::Provider<std::shared_ptr<songs_panel::SongFolderPicker>>
    stressSongFolderProvider("stressSongFolder", [](state::Ref&) {
        return std::shared_ptr<songs_panel::SongFolderPicker>(stressSongFolder());
    });

// A looping clip of one colour in the media folder the program reads.
QString makeStressClip(const char* name, const char* colour) {
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                               .filePath(QStringLiteral("QuorVantis/Media"));
    if (!QDir().mkpath(folder))
        return {};
    const QString clip = QDir(folder).filePath(QString::fromLatin1(name));
    if (!makeColourClip(clip, QString::fromLatin1(colour), 2))
        return {};
    return clip;
}

// What an output shows, from a grid of sampled pixels (R, G, B) and the light
// pixels among every third of every third row.
struct StressLook {
    std::vector<QColor> samples;
    int lit = 0;
};

StressLook lookOfRgba(const uchar* rgba, int width, int height, int stride) {
    StressLook look;
    if (!rgba || width <= 0 || height <= 0)
        return look;
    for (int gy = 0; gy < kFakeNdiSampleRows; ++gy)
        for (int gx = 0; gx < kFakeNdiSampleColumns; ++gx) {
            const int x = (2 * gx + 1) * width / (2 * kFakeNdiSampleColumns);
            const int y = (2 * gy + 1) * height / (2 * kFakeNdiSampleRows);
            const uchar* px = rgba + qint64(y) * stride + x * 4;
            look.samples.emplace_back(px[0], px[1], px[2]);
        }
    for (int y = 0; y < height; y += 3)
        for (int x = 0; x < width; x += 3) {
            const uchar* px = rgba + qint64(y) * stride + x * 4;
            look.lit += px[0] > 200 && px[3] > 0;
        }
    return look;
}

StressLook lookOfSent(const FakeNdiSentFrame& frame) {
    StressLook look;
    for (const auto& row : frame.samples)
        for (const auto& px : row)
            look.samples.emplace_back(px[0], px[1], px[2]);
    look.lit = frame.litPixels;
    return look;
}

int stressCount(const StressLook& look, const std::function<bool(QColor)>& is) {
    return int(std::count_if(look.samples.begin(), look.samples.end(), is));
}

bool stressBlue(QColor c) {
    return c.blue() > 150 && c.red() < 80 && c.green() < 80;
}
bool stressGreen(QColor c) {
    return c.green() > 40 && c.green() > 2 * c.red() && c.green() > 2 * c.blue();
}
bool stressWhite(QColor c) {
    return c.red() > 245 && c.green() > 245 && c.blue() > 245;
}
bool stressNear(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// Two looks of one picture: the same colours nearly everywhere, as many light
// pixels within a tenth.
bool stressSame(const StressLook& a, const StressLook& b) {
    if (a.samples.empty() || a.samples.size() != b.samples.size())
        return false;
    int differ = 0;
    for (size_t i = 0; i < a.samples.size(); ++i)
        differ += !stressNear(a.samples[i], b.samples[i]);
    return differ <= 4 && std::abs(a.lit - b.lit) <= std::max(30, std::max(a.lit, b.lit) / 10);
}

QString describeLook(const StressLook& look) {
    if (look.samples.empty())
        return QStringLiteral("nothing");
    const int n = int(look.samples.size());
    return QStringLiteral("%1/%2 blue, %3 green, %4 white, %5 lit, centre %6")
        .arg(stressCount(look, stressBlue))
        .arg(n)
        .arg(stressCount(look, stressGreen))
        .arg(stressCount(look, stressWhite))
        .arg(look.lit)
        .arg(look.samples[size_t(n / 2)].name());
}

// The program as `main` starts it, with a projector window on the second
// offscreen screen and NDI on the project's stand-in runtime.
class LiveVideoStressProgramTest : public NdiProgramFixture {};

// Fifty go-lives of a video from the media tab (double click, the preview's
// send button, Enter), each followed by a verse, a picture, a song, white and
// back, or a verse over a background video, all through clicks, with the
// projector window and NDI on: the event loop answers within 250 ms
// throughout, and every output reaches every step. A video sent live often
// stopped the console for good: the player of the preview card, released
// while its file opened, was freed inside its own event drain, which then
// spun on the freed engine.
TEST_F(LiveVideoStressProgramTest, FiftyVideoGoLivesBetweenOtherContentKeepTheConsoleAnswering) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "needs the second offscreen screen";
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        << "ffmpeg makes the clips (scripts/install-deps.sh)";
    const QString blue = makeStressClip("Blue.mp4", "blue");
    const QString green = makeStressClip("Green.mp4", "0x20C040");
    ASSERT_FALSE(blue.isEmpty());
    ASSERT_FALSE(green.isEmpty());
    QTemporaryDir songFolder;
    ASSERT_TRUE(songFolder.isValid());
    ASSERT_TRUE(writeShowFile(songFolder.path(), QStringLiteral("Be Thou My Vision"),
                              QStringLiteral("Be thou my vision\nO Lord of my heart")));
    stressSongFolder() = std::make_shared<StressSongFolder>();
    stressSongFolder()->folder = songFolder.path();

    startProgram();
    container().overrideWith(songs_panel::songFolderPickerProvider, stressSongFolderProvider);
    signIn();
    presenter::PresenterPage* page = shownConsole(*program().root());
    ASSERT_NE(page, nullptr);
    auto* preview = page->findChild<console_panels::PreviewPanel*>();
    auto* livePanel = page->findChild<console_panels::GoLivePanel*>();
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(livePanel, nullptr);
    auto* covers = livePanel->findChild<console_panels::LiveBgSelector*>();
    ASSERT_NE(covers, nullptr);
    auto& tabs = container().notifier(presenter::bottomTabsProvider);
    const auto state = [&]() -> const verses::VersesState& {
        return container().read(verses::versesControllerProvider);
    };

    // A plain maroon background, so that a bare screen tells itself apart.
    const QColor maroon(0x8B, 0x1E, 0x3F);
    auto& looks = container().notifier(display_settings::displaySettingsNotifierProvider);
    display_settings::DisplaySettings plain =
        container().read(display_settings::displaySettingsNotifierProvider);
    plain.bgMode = display_settings::BackgroundMode::solid;
    plain.bgColor = maroon.rgba();
    looks.update(plain);

    // The projector and NDI on.
    cast_host::CastWindow* window = castAndBroadcast();
    ASSERT_NE(window, nullptr);

    // The song library, synced through the songs tab.
    tabs.setActive(presenter::BottomTab::songs);
    auto* songs = page->findChild<songs_panel::SongsPanel*>();
    ASSERT_NE(songs, nullptr);
    ASSERT_TRUE(waitUntil([&] { return songs->isVisible(); }));
    clickMiddle(songs->libraryColumn()->sourceRow(songs::SongSource::freeshow)->syncButton());
    ASSERT_TRUE(waitUntil([&] { return songs->searchColumn()->rowTitles().size() == 1; }, 30000));
    ASSERT_TRUE(songs->searchColumn()->tapRow(QStringLiteral("Be Thou My Vision")));
    ASSERT_TRUE(waitUntil([&] { return songs->sectionsColumn()->chunkRow(0) != nullptr; }));

    // John 3 in the verse context tab.
    run(container().notifier(verses::versesControllerProvider).loadChapter("John", 3), 120000);
    tabs.setActive(presenter::BottomTab::context);
    auto* verseList = page->findChild<verse_context::ContextVerseList*>();
    ASSERT_NE(verseList, nullptr);
    ASSERT_TRUE(waitUntil([&] { return verseList->isVisible() && verseList->rowOf(16); }, 30000));

    // The media tab's tiles (built anew when a poster comes in).
    const auto mediaTile = [&](auto* kind, const QString& name) -> QWidget* {
        using Tile = std::remove_pointer_t<decltype(kind)>;
        auto* panel = page->findChild<media::MediaPanel*>();
        if (!panel || !panel->isVisible() || !panel->body())
            return nullptr;
        for (QWidget* w : panel->body()->grid()->tiles())
            if (auto* t = qobject_cast<Tile*>(w); t && t->isVisible()) {
                if constexpr (std::is_same_v<Tile, media::MediaVideoTile>) {
                    if (!t->hasPoster() || !t->item().displayName.contains(name))
                        continue;
                }
                return t;
            }
        return nullptr;
    };
    tabs.setActive(presenter::BottomTab::media);
    ASSERT_TRUE(waitUntil(
        [&] {
            return mediaTile(static_cast<media::MediaVideoTile*>(nullptr), "Blue") &&
                   mediaTile(static_cast<backgrounds::ImageThumbnailTile*>(nullptr), {});
        },
        30000))
        << "the media tab shows no blue clip with its poster, or no picture";

    LoopAnswerWatch watch;
    const auto sent = [&] {
        const int n = ndiRuntime().sendVideoCalls;
        return n > 0 ? lookOfSent(ndiRuntime().history[(n - 1) % kFakeNdiHistory]) : StressLook{};
    };
    const auto castFrame = [&] {
        // Captured at 1920 x 1080; none while a live video plays.
        const QByteArray& f = window->frame();
        if (f.size() != 1920 * 1080 * 4)
            return StressLook{};
        return lookOfRgba(reinterpret_cast<const uchar*>(f.constData()), 1920, 1080, 1920 * 4);
    };
    const auto castGrab = [&] {
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGBA8888);
        return lookOfRgba(shot.constBits(), shot.width(), shot.height(), shot.bytesPerLine());
    };
    const int samples = kFakeNdiSampleColumns * kFakeNdiSampleRows;
    const auto mostly = [&](const StressLook& l, bool (*is)(QColor)) {
        return stressCount(l, is) > samples * 3 / 4;
    };
    // Waits for an output state, the checks counted as the test's own time.
    const auto reach = [&](const QString& step, const std::function<bool()>& reached) {
        QDeadlineTimer deadline(30000);
        while (!watch.testWork(reached)) {
            if (deadline.hasExpired()) {
                ADD_FAILURE() << step.toStdString() << ": not reached; NDI "
                              << describeLook(sent()).toStdString() << "; projector frame "
                              << describeLook(castFrame()).toStdString() << ", video "
                              << (window->video()
                                      ? (window->video()->background() ? "background" : "live")
                                      : "none");
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    };
    const auto videoShown = [&] {
        cast_host::CastVideo* video = window->video();
        if (!state().liveVideo || !state().liveVideo->endsWith(QLatin1String("/Blue.mp4")) ||
            !video || video->background() || video->picture().isNull())
            return false;
        const QImage& picture = video->picture();
        return stressBlue(picture.pixelColor(picture.width() / 2, picture.height() / 2)) &&
               mostly(sent(), stressBlue);
    };
    // Content on the screens: the projector's frame and NDI's agree, and
    // neither plays the live video.
    const auto screensShow = [&](const std::function<bool(const StressLook&)>& is) {
        if (window->video() && !window->video()->background())
            return false;
        const StressLook ndi = sent();
        const StressLook frame = castFrame();
        return is(frame) && is(ndi) && stressSame(frame, ndi);
    };
    const auto text = [&](const StressLook& l) {
        return l.lit > 300 &&
               stressCount(l, [&](QColor c) { return stressNear(c, maroon); }) > samples / 2;
    };
    const auto picture = [&](const StressLook& l) {
        return stressCount(l, [&](QColor c) {
                   return !stressNear(c, maroon) && !stressBlue(c) && !stressWhite(c);
               }) > samples / 2;
    };
    const auto enter = [&] {
        QWidget* top = page->window();
        QWidget* target = top->focusWidget() ? top->focusWidget() : top;
        ASSERT_FALSE(main_shell::GlobalShortcuts::insideTextInput(target));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    };

    int verse = 16;
    constexpr int kGoLives = 50;
    for (int round = 0; round < kGoLives && !HasFatalFailure(); ++round) {
        // The video, by a double click, the send button or Enter.
        const int road = round % 3;
        const QString videoStep = QStringLiteral("go-live %1 of the video (%2)")
                                      .arg(round + 1)
                                      .arg(road == 0   ? "double click"
                                           : road == 1 ? "send button"
                                                       : "Enter");
        SCOPED_TRACE(videoStep.toStdString());
        watch.setStep(videoStep);
        tabs.setActive(presenter::BottomTab::media);
        QWidget* tile = nullptr;
        ASSERT_TRUE(reach(videoStep + ": its tile", [&] {
            tile = mediaTile(static_cast<media::MediaVideoTile*>(nullptr), "Blue");
            return tile != nullptr;
        }));
        if (road == 0) {
            doubleClickMiddle(tile);
        } else {
            clickMiddle(tile);
            ASSERT_TRUE(reach(videoStep + ": in Preview", [&] {
                return state().previewVideo &&
                       state().previewVideo->endsWith(QLatin1String("/Blue.mp4"));
            }));
            if (road == 1)
                clickMiddle(preview->sendButton());
            else
                enter();
        }
        ASSERT_TRUE(reach(videoStep, videoShown));

        // Then something else.
        const int other = round % 5;
        const QString otherStep =
            QStringLiteral("after go-live %1: %2")
                .arg(round + 1)
                .arg(QStringList{"a verse", "a picture", "a song", "white and back",
                                 "a verse over a background video"}[other]);
        SCOPED_TRACE(otherStep.toStdString());
        watch.setStep(otherStep);
        switch (other) {
        case 0:
        case 4: {
            if (other == 4) {
                display_settings::DisplaySettings withVideo = plain;
                withVideo.bgMode = display_settings::BackgroundMode::video;
                withVideo.bgVideoPath = green;
                withVideo.bgVideoDimPct = 30;
                looks.update(withVideo);
            }
            verse = verse == 21 ? 16 : verse + 1;
            tabs.setActive(presenter::BottomTab::context);
            verse_context::TapRow* row = nullptr;
            ASSERT_TRUE(reach(otherStep + ": its row", [&] {
                row = verseList->isVisible() ? verseList->rowOf(verse) : nullptr;
                return row != nullptr;
            }));
            doubleClickMiddle(row);
            if (other == 0) {
                ASSERT_TRUE(reach(otherStep, [&] {
                    return state().liveVerse && !state().liveVideo && screensShow(text);
                }));
                break;
            }
            // The verse over the dimmed background video: the projector's
            // frame holds the verse, NDI the verse over the video.
            ASSERT_TRUE(reach(otherStep, [&] {
                cast_host::CastVideo* video = window->video();
                const StressLook ndi = sent();
                return state().liveVerse && video && video->background() &&
                       !video->picture().isNull() && castFrame().lit > 300 && ndi.lit > 300 &&
                       stressCount(ndi, stressGreen) > samples / 2;
            }));
            looks.update(plain);
            ASSERT_TRUE(reach(otherStep + ": the background video off",
                              [&] { return !window->video() && screensShow(text); }));
            break;
        }
        case 1: {
            tabs.setActive(presenter::BottomTab::media);
            QWidget* image = nullptr;
            ASSERT_TRUE(reach(otherStep + ": its tile", [&] {
                image = mediaTile(static_cast<backgrounds::ImageThumbnailTile*>(nullptr), {});
                return image != nullptr;
            }));
            doubleClickMiddle(image);
            ASSERT_TRUE(reach(otherStep, [&] {
                return state().liveLibraryImage && !state().liveVideo && screensShow(picture);
            }));
            break;
        }
        case 2: {
            tabs.setActive(presenter::BottomTab::songs);
            songs_panel::TapArea* part = nullptr;
            ASSERT_TRUE(reach(otherStep + ": its part", [&] {
                part = songs->isVisible() ? songs->sectionsColumn()->chunkRow(0) : nullptr;
                return part != nullptr;
            }));
            doubleClickMiddle(part);
            ASSERT_TRUE(reach(otherStep, [&] {
                return container().read(songs::liveSongProvider).has_value() &&
                       !state().liveVideo && screensShow(text);
            }));
            break;
        }
        case 3:
            clickMiddle(covers->square(verses::LiveBg::white));
            ASSERT_TRUE(reach(otherStep + ": white", [&] {
                return mostly(sent(), stressWhite) && mostly(castGrab(), stressWhite);
            }));
            clickMiddle(covers->square(verses::LiveBg::live));
            ASSERT_TRUE(reach(otherStep + ": back to the video", videoShown));
            break;
        }
    }
    watch.stop();
    EXPECT_GT(watch.answers(), 100) << "the watch measured too little";
    EXPECT_LT(watch.worstMs(), kLoopBarMs)
        << "the event loop answered nothing for " << watch.worstMs() << " ms during "
        << watch.worstStep().toStdString() << "\n"
        << watch.worstStacks().toStdString();
    if (qEnvironmentVariableIsSet("QV_LOOP_STACKS"))
        std::printf("%s", qPrintable(watch.worstStacks()));
    std::printf("longest wait of the event loop: %lld ms (%lld ms by the clock, starved time "
                "included), over %d answers; over 100 ms: %s\n",
                static_cast<long long>(watch.worstMs()),
                static_cast<long long>(watch.worstWallMs()), watch.answers(),
                qPrintable(watch.longWaits()));
    run(container().notifier(casting::castingProvider).stopAll());
}

} // namespace
} // namespace qv::test
