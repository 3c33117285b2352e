/*
 * Checks a recorder that streams a file's samples as though a microphone had picked them up,
 * either at the pace of the clock or as fast as the event loop allows. Tests write a raw or WAV
 * file into a temporary folder, start a stream and attach a capture, whose bytes are compared with
 * those written. The capture is attached after startStream has returned, so no chunk may go out
 * before then. Real-time tests move a fake clock by hand; fast ones wait on the event loop.
 */
#include "platform/audio/file_audio_recorder.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using qv::audio::AudioError;
using qv::audio::FileAudioRecorder;
using qv::audio::InputDevice;
using qv::audio::PcmStream;
using qv::audio::RecordConfig;
using Pace = FileAudioRecorder::Pace;

// 100 ms of 16 kHz mono PCM.
constexpr int kChunk = 3200;

// RIFF stores its numbers little-endian, so the bytes are laid out explicitly instead of copied in
// the host's order.
QByteArray le16(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Samples that differ from chunk to chunk, so a lost or repeated chunk shows.
QByteArray pattern(int bytes) {
    // A sample depends on its index alone, so a short pattern is the beginning of any longer one;
    // the tests compare prefixes on that ground.
    QByteArray out;
    out.reserve(bytes);
    // Samples wrap at 65536: i = 9 gives 71284, stored as 5748. The step is odd, so no value
    // returns within 65536 samples. An odd size overshoots by one byte, which left() cuts off.
    for (int i = 0; out.size() < bytes; ++i)
        out.append(le16(quint16(i * 7919 + 13)));
    return out.left(bytes);
}

// Byte rate and frame size are derived from the other fields: 16000 Hz, mono, 16 bits gives 32000
// bytes a second and 2 bytes a frame. With its id and length the block takes 24 bytes.
QByteArray fmtBlock(quint16 format, quint16 channels, quint32 rate, quint16 bits) {
    return "fmt " + le32(16) + le16(format) + le16(channels) + le32(rate) +
           le32(rate * channels * bits / 8) + le16(channels * bits / 8) + le16(bits);
}

// The bytes in before land between the format and the data, where a reader has to skip them.
// dataSize changes only the length that the header states, not the samples that follow.
QByteArray wav(const QByteArray& pcm, const QByteArray& fmt, const QByteArray& before = {},
               std::optional<quint32> dataSize = std::nullopt) {
    const QByteArray body =
        "WAVE" + fmt + before + "data" + le32(dataSize.value_or(quint32(pcm.size()))) + pcm;
    // The RIFF length leaves out its own 8-byte header: 100 bytes of samples give 4 + 24 + 8 + 100
    // = 136.
    return "RIFF" + le32(quint32(body.size())) + body;
}

// Recorders are locals of the tests, so they are gone before the clock and the folder here are
// destroyed.
class FileAudioRecorderTest : public ::testing::Test {
protected:
    // The file is flushed and closed when f goes out of scope, so a recorder that opens the
    // returned path finds every byte. Writing to a name again replaces the old contents.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    struct Capture {
        QByteArray bytes;
        int chunks = 0;
        bool ended = false;
        QString error;
    };
    // Both handlers share ownership of the Capture, so it lives as long as the connections. The
    // stream is not kept alive: where a test passes in a temporary, the recorder must hold the
    // stream for chunks to keep coming.
    std::shared_ptr<Capture> capture(const std::shared_ptr<PcmStream>& stream) {
        auto c = std::make_shared<Capture>();
        QObject::connect(stream.get(), &PcmStream::chunk, [c](const QByteArray& pcm) {
            c->bytes += pcm;
            ++c->chunks;
        });
        QObject::connect(stream.get(), &PcmStream::ended, [c](const QString& error) {
            c->ended = true;
            c->error = error;
        });
        return c;
    }

    qv::test::FakeTimeSource time;
    QTemporaryDir dir;
};

struct FileCase {
    const char* name;
    Pace pace;
    bool asWav;
    // GoogleTest finds this by argument-dependent lookup; without it a failing case would be
    // printed as raw bytes.
    friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
};

class FileAudioRecorderPaceTest : public FileAudioRecorderTest,
                                  public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileAudioRecorderPaceTest, ConcatenatedChunksEqualTheFilesPcmData) {
    // 2.5 chunks plus an odd byte: the last chunk is short and nothing is lost.
    const QByteArray pcm = pattern(kChunk * 2 + kChunk / 2 + 1);
    // RIFF pads a chunk of odd length to an even one: five bytes are stated and a sixth, zero,
    // follows. A reader that skipped only five would look for the data chunk one byte too early.
    const QByteArray extra = "LIST" + le32(5) + "abcde" + QByteArray(1, '\0');
    const QString path = GetParam().asWav
                             ? write("in.wav", wav(pcm, fmtBlock(1, 1, 16000, 16), extra))
                             : write("in.pcm", pcm);
    FileAudioRecorder recorder(path, GetParam().pace);
    auto stream = qv::test::run(recorder.startStream(RecordConfig::speech()));
    auto c = capture(stream);

    if (GetParam().pace == Pace::RealTime) {
        // One millisecond short of a whole chunk, then the one that completes it, pins the moment
        // of sending from both sides.
        time.advance(99);
        EXPECT_EQ(c->chunks, 0) << "the first 100 ms are still being recorded";
        time.advance(1);
        EXPECT_EQ(c->chunks, 1);
        EXPECT_EQ(c->bytes.size(), kChunk);
        // Now at 350 ms. The second chunk was due at 200, and the last 1601 bytes, at 32 bytes a
        // millisecond, run out just after 250.
        time.advance(250);
    }
    ASSERT_TRUE(qv::test::waitUntil([&] { return c->ended; }));
    EXPECT_EQ(c->bytes, pcm);
    EXPECT_EQ(c->chunks, 3);
    EXPECT_TRUE(c->error.isEmpty());
    EXPECT_EQ(stream->bytesDelivered(), pcm.size());
}

INSTANTIATE_TEST_SUITE_P(Paces, FileAudioRecorderPaceTest,
                         ::testing::Values(FileCase{"WavRealTime", Pace::RealTime, true},
                                           FileCase{"WavFast", Pace::Fast, true},
                                           FileCase{"RawRealTime", Pace::RealTime, false},
                                           FileCase{"RawFast", Pace::Fast, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileAudioRecorderTest, RealTimePaceCatchesUpWhenTheClockJumps) {
    const QByteArray pcm = pattern(kChunk * 10);
    FileAudioRecorder recorder(write("in.pcm", pcm), Pace::RealTime);
    auto stream = qv::test::run(recorder.startStream(RecordConfig::speech()));
    auto c = capture(stream);
    // The event loop was held up for 450 ms: the first late tick sends all that is due.
    time.setNowMs(time.nowMs() + 450);
    // Moves no time, only lets the timers already due run. 450 ms hold four whole chunks; the
    // half-recorded fifth must wait.
    time.advance(0);
    EXPECT_EQ(c->bytes, pcm.left(kChunk * 4));
    // 450 + 650 = 1100 ms, past the 1000 ms that ten chunks last, so the end is reached too.
    time.advance(650);
    EXPECT_EQ(c->bytes, pcm);
    EXPECT_TRUE(c->ended);
}

TEST_F(FileAudioRecorderTest, StopEndsTheStreamAndNothingFollows) {
    FileAudioRecorder recorder(write("in.pcm", pattern(kChunk * 10)), Pace::RealTime);
    auto stream = qv::test::run(recorder.startStream(RecordConfig::speech()));
    auto c = capture(stream);
    time.advance(200);
    qv::test::run(recorder.stop());
    EXPECT_TRUE(c->ended);
    time.advance(1000);
    EXPECT_EQ(c->chunks, 2);
    // The timer itself must be gone, not just its ticks ignored.
    EXPECT_EQ(time.activeTimers(), 0);

    // The same recorder records again from the start of the file.
    auto again = capture(qv::test::run(recorder.startStream(RecordConfig::speech())));
    time.advance(100);
    EXPECT_EQ(again->bytes, pattern(kChunk));
}

TEST_F(FileAudioRecorderTest, FastPaceOfAStoppedRecordingDoesNotFeedTheNextOne) {
    const QByteArray pcm = pattern(kChunk * 3);
    FileAudioRecorder recorder(write("in.pcm", pcm), Pace::Fast);
    auto first = capture(qv::test::run(recorder.startStream(RecordConfig::speech())));
    // Stopped before the first chunk went out. A send still queued from this recording would show
    // up as chunks in first or as extra bytes in second.
    qv::test::run(recorder.stop());
    auto second = capture(qv::test::run(recorder.startStream(RecordConfig::speech())));
    ASSERT_TRUE(qv::test::waitUntil([&] { return second->ended; }));
    EXPECT_EQ(first->chunks, 0);
    EXPECT_EQ(second->bytes, pcm);
}

TEST_F(FileAudioRecorderTest, WavWithUnknownDataSizeStreamsToTheEndOfTheFile) {
    const QByteArray pcm = pattern(kChunk + 10);
    // The header claims far more than the 3210 bytes present, so the end of the file has to bound
    // the reading, not the stated size.
    FileAudioRecorder recorder(
        write("live.wav", wav(pcm, fmtBlock(1, 1, 16000, 16), {}, 0xFFFFFFFF)), Pace::Fast);
    auto c = capture(qv::test::run(recorder.startStream(RecordConfig::speech())));
    ASSERT_TRUE(qv::test::waitUntil([&] { return c->ended; }));
    EXPECT_EQ(c->bytes, pcm);
}

TEST_F(FileAudioRecorderTest, RefusesWavFilesInAnotherFormat) {
    // The first three rows change one field of the accepted 16 kHz mono 16-bit format, so each
    // check is tried alone; the float row changes both format tag and sample width.
    const struct {
        const char* name;
        QByteArray fmt;
    } cases[] = {
        {"stereo", fmtBlock(1, 2, 16000, 16)},
        {"44.1 kHz", fmtBlock(1, 1, 44100, 16)},
        {"8-bit", fmtBlock(1, 1, 16000, 8)},
        {"float", fmtBlock(3, 1, 16000, 32)},
    };
    for (const auto& c : cases) {
        FileAudioRecorder recorder(write("bad.wav", wav(pattern(100), c.fmt)), Pace::Fast);
        EXPECT_THROW(qv::test::run(recorder.startStream(RecordConfig::speech())), AudioError)
            << c.name;
    }
    // The length 4 + 24 covers WAVE and the format block: a consistent header that simply has no
    // data chunk.
    FileAudioRecorder noData(
        write("nodata.wav", "RIFF" + le32(4 + 24) + "WAVE" + fmtBlock(1, 1, 16000, 16)),
        Pace::Fast);
    EXPECT_THROW(qv::test::run(noData.startStream(RecordConfig::speech())), AudioError);
}

TEST_F(FileAudioRecorderTest, ListsTheFileAsItsOneDeviceAndRecordsOnlyFromIt) {
    const QString path = write("sermon.wav", wav(pattern(100), fmtBlock(1, 1, 16000, 16)));
    FileAudioRecorder recorder(path, Pace::Fast);
    const auto devices = qv::test::run(recorder.listInputDevices());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].label, "sermon.wav");
    EXPECT_EQ(time.activeTimers(), 0) << "listing starts nothing";

    EXPECT_THROW(
        qv::test::run(recorder.startStream(RecordConfig::speech(InputDevice{"usb-1", "USB Mic"}))),
        AudioError);
    // The refused start above must leave nothing running, or this one would fail as a second
    // recording.
    auto stream = qv::test::run(recorder.startStream(RecordConfig::speech(devices[0])));
    EXPECT_THROW(qv::test::run(recorder.startStream(RecordConfig::speech())), qv::StateError)
        << "one recording at a time";

    // An absent file makes an empty list, not an error; only starting on it throws.
    FileAudioRecorder missing(dir.filePath("gone.wav"), Pace::Fast);
    EXPECT_TRUE(qv::test::run(missing.listInputDevices()).empty());
    EXPECT_THROW(qv::test::run(missing.startStream(RecordConfig::speech())), AudioError);
}

TEST_F(FileAudioRecorderTest, DisposeEndsTheRecordingAndRetiresTheRecorder) {
    FileAudioRecorder recorder(write("in.pcm", pattern(kChunk * 3)), Pace::RealTime);
    auto c = capture(qv::test::run(recorder.startStream(RecordConfig::speech())));
    qv::test::run(recorder.dispose());
    EXPECT_TRUE(c->ended);
    // Unlike stop, dispose is final: even listing throws from here on.
    EXPECT_THROW(qv::test::run(recorder.startStream(RecordConfig::speech())), qv::StateError);
    EXPECT_THROW(qv::test::run(recorder.listInputDevices()), qv::StateError);
}

} // namespace
