#pragma once

// Our declarations of the six NDI runtime functions and the two records they
// take, written from the runtime's public documentation (x86-64 layout, C
// linkage). The runtime is loaded at run time; nothing of its SDK is used.

#include <cstddef>
#include <cstdint>

namespace qv::casting::ndi {

// The sender's options (the runtime's send-create record).
struct NdiSendCreateT {
    const char* p_ndi_name; // NUL-terminated UTF-8 source name
    const char* p_groups;   // null: the runtime's default groups
    bool clock_video;
    bool clock_audio;
};

// One video frame (the runtime's video frame record, version 2).
struct NdiVideoFrameV2T {
    int xres;
    int yres;
    int fourCC;
    int frame_rate_N;
    int frame_rate_D;
    float picture_aspect_ratio;
    int frame_format_type;
    std::int64_t timecode;
    std::uint8_t* p_data;
    int line_stride_in_bytes;
    const char* p_metadata;
    std::int64_t timestamp;
};

static_assert(sizeof(NdiSendCreateT) == 24);
static_assert(offsetof(NdiSendCreateT, p_groups) == 8);
static_assert(offsetof(NdiSendCreateT, clock_video) == 16);
static_assert(offsetof(NdiSendCreateT, clock_audio) == 17);
static_assert(sizeof(NdiVideoFrameV2T) == 72);
static_assert(offsetof(NdiVideoFrameV2T, fourCC) == 8);
static_assert(offsetof(NdiVideoFrameV2T, picture_aspect_ratio) == 20);
static_assert(offsetof(NdiVideoFrameV2T, frame_format_type) == 24);
static_assert(offsetof(NdiVideoFrameV2T, timecode) == 32);
static_assert(offsetof(NdiVideoFrameV2T, p_data) == 40);
static_assert(offsetof(NdiVideoFrameV2T, line_stride_in_bytes) == 48);
static_assert(offsetof(NdiVideoFrameV2T, p_metadata) == 56);
static_assert(offsetof(NdiVideoFrameV2T, timestamp) == 64);

// The bytes R, G, B, A as a little-endian four-character code.
inline constexpr int kFourCcRgba = 'R' | ('G' << 8) | ('B' << 16) | ('A' << 24);
inline constexpr int kFrameFormatProgressive = 1;
// Asks the runtime to make the time code itself.
inline constexpr std::int64_t kTimecodeSynthesize = INT64_MAX;

using InitializeFn = bool (*)();
using DestroyFn = void (*)();
using SendCreateFn = void* (*)(const NdiSendCreateT*);
using SendDestroyFn = void (*)(void*);
using SendVideoFn = void (*)(void*, const NdiVideoFrameV2T*);

} // namespace qv::casting::ndi
