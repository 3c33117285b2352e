/*
 * Plays the part of the NDI sending library: it exports entry points under that library's names
 * and sends nothing, but records the calls in one global state. A test gets that state from
 * fake_ndi_control, sets in it how initialising and creating senders should turn out, and reads
 * back counts and frames. A synchronous send copies the picture, measures it, files the result in
 * a ring of recent frames and may log it.
 */
#include "fake_ndi_runtime.h"

#include "features/casting/ndi_api.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

using qv::casting::ndi::NdiSendCreateT;
using qv::casting::ndi::NdiVideoFrameV2T;

namespace {

FakeNdiState fresh() {
    FakeNdiState state{};
    state.initializeResult = true;
    return state;
}

FakeNdiState g_state = fresh();
// Only its address matters: each sender created gets this same handle, so the calls can recognise
// it but not tell two senders apart.
int g_instanceToken = 0;
// The pixels of the last frame, copied during the call.
std::vector<std::uint8_t> g_lastPixels;

// With QV_FAKE_NDI_LOG naming a file, a line per frame sent, for a look at a
// running program: the wall clock in ns, the white pixels counted, and the
// small picture's cells row by row as RRGGBB.
void logFrame(const FakeNdiSentFrame& frame) {
    // Opened once, at the first frame, so a later change to the variable has no effect.
    static std::FILE* log = [] {
        const char* path = std::getenv("QV_FAKE_NDI_LOG");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    if (!log)
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(log, "%lld %d", (long long)now.tv_sec * 1000000000LL + now.tv_nsec,
                 frame.whitePixels);
    for (const auto& row : frame.samples)
        for (const auto& px : row)
            std::fprintf(log, " %02x%02x%02x", px[0], px[1], px[2]);
    std::fputc('\n', log);
    // Flushed per line so that a reader can follow the log while the program runs.
    std::fflush(log);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) FakeNdiState* fake_ndi_control() {
    return &g_state;
}

__attribute__((visibility("default"))) void fake_ndi_reset() {
    // Assigned in place, so a pointer from fake_ndi_control stays good. The count of live senders
    // restarts at zero too: one created before the reset and destroyed after it takes the count to
    // -1.
    g_state = fresh();
    g_lastPixels.clear();
}

__attribute__((visibility("default"))) bool NDIlib_initialize() {
    ++g_state.initializeCalls;
    return g_state.initializeResult;
}

__attribute__((visibility("default"))) void NDIlib_destroy() {
    ++g_state.destroyCalls;
}

__attribute__((visibility("default"))) void* NDIlib_send_create(const NdiSendCreateT* create) {
    // Counted before the checks, so refused attempts are included.
    ++g_state.sendCreateCalls;
    if (!create || !create->p_ndi_name)
        return nullptr;
    g_state.lastCreateClockVideo = create->clock_video;
    g_state.lastCreateClockAudio = create->clock_audio;
    g_state.lastCreateGroupsNull = create->p_groups == nullptr;
    // An empty refuseName refuses nobody.
    if (g_state.refuseName[0] && std::strcmp(create->p_ndi_name, g_state.refuseName) == 0)
        return nullptr;
    if (g_state.createdNameCount < 8) {
        std::strncpy(g_state.createdNames[g_state.createdNameCount], create->p_ndi_name, 95);
        ++g_state.createdNameCount;
    }
    ++g_state.liveSenders;
    return &g_instanceToken;
}

__attribute__((visibility("default"))) void NDIlib_send_destroy(void* instance) {
    if (instance == &g_instanceToken) {
        ++g_state.sendDestroyCalls;
        --g_state.liveSenders;
    }
}

__attribute__((visibility("default"))) void
NDIlib_send_send_video_v2(void* instance, const NdiVideoFrameV2T* frame) {
    if (instance != &g_instanceToken || !frame)
        return;
    // The slot is chosen before the count goes up: the first frame lands in slot 0, and the newest
    // is at (sendVideoCalls - 1) % kFakeNdiHistory.
    FakeNdiSentFrame& kept = g_state.history[g_state.sendVideoCalls % kFakeNdiHistory];
    ++g_state.sendVideoCalls;
    FakeNdiFrameRecord& r = g_state.lastFrame;
    r.xres = frame->xres;
    r.yres = frame->yres;
    r.fourCC = frame->fourCC;
    r.frameRateN = frame->frame_rate_N;
    r.frameRateD = frame->frame_rate_D;
    r.aspect = frame->picture_aspect_ratio;
    r.frameFormat = frame->frame_format_type;
    r.timecode = frame->timecode;
    // The caller's own address, kept beside the copy in data; the pixels behind it remain the
    // caller's.
    r.lentData = frame->p_data;
    if (frame->p_data && frame->yres > 0 && frame->line_stride_in_bytes > 0) {
        const auto* pixels = frame->p_data;
        // This may move the buffer, so data from an earlier frame must not be used after the next
        // one.
        g_lastPixels.assign(pixels, pixels + std::size_t(frame->yres) *
                                                 std::size_t(frame->line_stride_in_bytes));
        r.data = g_lastPixels.data();
    } else {
        r.data = nullptr;
    }
    r.stride = frame->line_stride_in_bytes;
    r.metadata = frame->p_metadata;
    r.timestamp = frame->timestamp;
    r.litPixels = 0;
    kept.whitePixels = 0;
    kept.sentAtNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    if (frame->p_data) {
        std::memcpy(r.firstPixel, frame->p_data, 4);
        // Every third pixel of every third row (RGBA), as tests count them.
        for (int y = 0; y < frame->yres; y += 3) {
            const std::uint8_t* row = frame->p_data + std::int64_t(y) * frame->line_stride_in_bytes;
            for (int x = 0; x < frame->xres; x += 3) {
                const std::uint8_t* px = row + x * 4;
                // Lit looks at red alone: opaque pure red counts as lit but not white, pure green
                // as neither.
                if (px[0] > 200 && px[3] > 0)
                    ++r.litPixels;
                if (px[0] > 230 && px[1] > 230 && px[2] > 230 && px[3] > 0)
                    ++kept.whitePixels;
            }
        }
        for (int gy = 0; gy < kFakeNdiSampleRows; ++gy)
            for (int gx = 0; gx < kFakeNdiSampleColumns; ++gx) {
                // The middle of each cell: with four columns and a width of 1920, x would be 240,
                // 720, 1200 and 1680.
                const int x = (2 * gx + 1) * frame->xres / (2 * kFakeNdiSampleColumns);
                const int y = (2 * gy + 1) * frame->yres / (2 * kFakeNdiSampleRows);
                std::memcpy(kept.samples[gy][gx],
                            frame->p_data + std::int64_t(y) * frame->line_stride_in_bytes + x * 4,
                            4);
            }
    } else {
        // The slot may still hold an older frame's samples.
        std::memset(kept.samples, 0, sizeof kept.samples);
    }
    kept.litPixels = r.litPixels;
    logFrame(kept);
}

__attribute__((visibility("default"))) void
NDIlib_send_send_video_async_v2(void*, const NdiVideoFrameV2T*) {
    // Only counted: the last frame and the history stay as they were.
    ++g_state.sendVideoAsyncCalls;
}
}
