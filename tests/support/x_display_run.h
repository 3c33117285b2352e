#pragma once

// Runs one test of this test program again on the xcb platform, on an X
// server of its own (Xvfb), so that the test can click and type with the X
// server's own pointer and keyboard (xdotool): those events meet the window
// system's rules (modality, focus, grabs) before any widget or filter does.

#include <QString>
#include <QStringList>

namespace qv::test {

struct XRunResult {
    int exitCode = -1;
    QString output;
};

// True in the copy started by runTestUnderX.
bool runningUnderX();

// Starts Xvfb (on the display named by QV_TEST_DISPLAY when set, else on a
// free one), runs this program with only `testName` there and gives its exit
// code and output. A missing Xvfb fails the caller's test.
// `screen` is Xvfb's screen, width x height x depth.
XRunResult runTestUnderX(const QString& testName, int timeoutMs = 120000,
                         const QString& screen = QStringLiteral("1280x800x24"));

// xdotool against the display this process runs on; true when it succeeded.
bool xdotool(const QStringList& args);

} // namespace qv::test
