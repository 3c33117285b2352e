#pragma once

// A stand-in NDI runtime built by the project for tests: it exports the six
// runtime functions by their names and records every call and frame field;
// tests steer it through fake_ndi_control().

#include <cstdint>

extern "C" {

struct FakeNdiFrameRecord {
    int xres;
    int yres;
    int fourCC;
    int frameRateN;
    int frameRateD;
    float aspect;
    int frameFormat;
    std::int64_t timecode;
    // The runtime's own copy of the pixels (stride bytes a row), as a
    // receiver keeps them: the sender lends its buffer for the call only.
    const std::uint8_t* data;
    // The sender's buffer as it was lent, to compare, never to read.
    const std::uint8_t* lentData;
    int stride;
    // Null when the frame had none; the text itself is not kept.
    const char* metadata;
    std::int64_t timestamp;
    std::uint8_t firstPixel[4];
    // Sampled pixels of the frame whose red is above 200 (light text or a
    // white screen), counted while the frame was being sent.
    int litPixels;
};

// What is kept of every frame sent, in order: its lit pixels (counted as
// above), its white ones (red, green and blue above 230, sampled alike: text
// on a coloured ground), when it was sent (the steady clock's nanoseconds) and
// a small picture of it, the pixel at the centre of each cell of a grid of
// kFakeNdiSampleColumns by kFakeNdiSampleRows (R, G, B, A).
enum { kFakeNdiSampleColumns = 16, kFakeNdiSampleRows = 9, kFakeNdiHistory = 1024 };
struct FakeNdiSentFrame {
    int litPixels;
    int whitePixels;
    std::int64_t sentAtNs;
    std::uint8_t samples[kFakeNdiSampleRows][kFakeNdiSampleColumns][4];
};

struct FakeNdiState {
    // Steering.
    bool initializeResult;
    // A name send_create refuses (when set), compared whole.
    char refuseName[96];
    // Counters.
    int initializeCalls;
    int destroyCalls;
    int sendCreateCalls;
    int sendDestroyCalls;
    int sendVideoCalls;
    int sendVideoAsyncCalls;
    int liveSenders;
    bool lastCreateClockVideo;
    bool lastCreateClockAudio;
    bool lastCreateGroupsNull;
    char createdNames[8][96];
    int createdNameCount;
    FakeNdiFrameRecord lastFrame;
    // The last kFakeNdiHistory frames sent: frame n (counted from 0 since the
    // reset) at history[n % kFakeNdiHistory].
    FakeNdiSentFrame history[kFakeNdiHistory];
};

// The runtime's own state, shared with whoever opened it.
FakeNdiState* fake_ndi_control();
// Back to a runtime that accepts everything, with every counter at zero.
void fake_ndi_reset();
}
