// The sermon bench's replay through the running program: what goes up is
// noted with the line being said, at its time on the virtual clock, on Live
// in Auto and on Preview alone in Hybrid.

#include "sermon_replay.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::sermon_bench {
namespace {

class SermonReplayTest : public ::testing::Test {
protected:
    // The program looks for its profile where a user's is, as it does in
    // the end-to-end tests.
    SermonReplayTest() { QStandardPaths::setTestModeEnabled(false); }
    ~SermonReplayTest() override { QStandardPaths::setTestModeEnabled(true); }

    Replay replayIn(const char* mode) {
        ReplayOptions options;
        options.sermon = QStringLiteral("X1");
        options.mode = QString::fromUtf8(mode);
        // Four seconds a line; the numbers end their lines, so each goes up
        // with the final line, at the line's end.
        options.script = {{4.0, QStringLiteral("Turn with me to Romans 8:28.")},
                          {8.0, QStringLiteral("Next verse.")},
                          {12.0, QStringLiteral("Church, grace carries us through the night.")},
                          {16.0, QStringLiteral("And John 3:16")}};
        options.tail = 2.0;
        return replay(options, home.path());
    }

    static std::vector<QString> on(const Replay& r, Side side) {
        std::vector<QString> shown;
        for (const ShownEvent& e : r.events)
            if (e.side == side)
                shown.push_back(QStringLiteral("%1 %2 @%3")
                                    .arg(e.line + 1)
                                    .arg(e.passage ? e.passage->text() : QStringLiteral("none"))
                                    .arg(e.at));
        return shown;
    }

    QTemporaryDir home;
};

TEST_F(SermonReplayTest, WhatGoesUpIsNotedWithItsLineAtItsTime) {
    const Replay live = replayIn("Auto");
    EXPECT_EQ(on(live, Side::live),
              (std::vector<QString>{"1 Romans 8:28 @4", "2 Romans 8:29 @8", "4 John 3:16 @16"}));

    const Replay preview = replayIn("Hybrid");
    EXPECT_EQ(on(preview, Side::preview),
              (std::vector<QString>{"1 Romans 8:28 @4", "2 Romans 8:29 @8", "4 John 3:16 @16"}));
    EXPECT_TRUE(on(preview, Side::live).empty()) << "nothing goes live by itself in Hybrid";
}

} // namespace
} // namespace qv::sermon_bench
