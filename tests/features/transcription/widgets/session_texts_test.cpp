/*
 * Checks the plain functions that build the session widgets' texts: the running time, the notice
 * about a session on another device, and the microphone menu with its pill. Each test passes in
 * state and compares the returned strings or entries, so no widget is made. Where an age is needed
 * the current time is an argument, which keeps the results independent of the real clock. Expected
 * strings are exact down to spaces and line breaks, so a change of wording fails here.
 */
#include "features/transcription/widgets/session_control_button.h"
#include "features/transcription/widgets/session_dialogs.h"
#include "features/transcription/widgets/session_toggles.h"

#include <gtest/gtest.h>

namespace {

using namespace qv::transcription;

// Hours are a running total padded to at least two digits: 123 h and 59 s give 123:00:59, not
// 03:00:59. A negative elapsed time is held at zero.
TEST(SessionTime, FormatsHoursMinutesSecondsWithoutADayWrap) {
    struct Case {
        const char* name;
        // Has no effect while running is false: the first two rows pass five hours and still
        // expect zeros.
        qint64 elapsedMs;
        bool running;
        bool hideSeconds;
        const char* expected;
    };
    const qint64 h = 3'600'000;
    const Case cases[] = {
        {"not running", 5 * h, false, false, "00:00:00"},
        {"not running, seconds hidden", 5 * h, false, true, "00:00"},
        {"just started", 0, true, false, "00:00:00"},
        {"1 h 2 min 3 s", h + 2 * 60'000 + 3'000, true, false, "01:02:03"},
        {"seconds hidden", h + 2 * 60'000 + 3'999, true, true, "01:02"},
        {"27 hours", 27 * h, true, false, "27:00:00"},
        {"over 99 hours", 123 * h + 59'000, true, false, "123:00:59"},
        {"a clock set back", -5'000, true, false, "00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatSessionTime(c.elapsedMs, c.running, c.hideSeconds), c.expected) << c.name;
}

TEST(MultiDeviceTexts, LabelAgeAndBody) {
    const QDateTime now = QDateTime::fromString("2026-12-14T10:00:00Z", Qt::ISODate);
    EXPECT_EQ(multiDeviceLabel(std::nullopt), "another device");
    // Blanks alone count as no label, so the text is trimmed before it is judged empty.
    EXPECT_EQ(multiDeviceLabel(QStringLiteral("  ")), "another device");
    EXPECT_EQ(multiDeviceLabel(QStringLiteral(" Laptop \n")), "Laptop");

    EXPECT_EQ(multiDeviceAge(std::nullopt, now), "");
    // Only whole minutes count. 59 s is zero minutes and reads as just now, and the 42 min 30 s
    // below is cut to 42.
    EXPECT_EQ(multiDeviceAge(now.addSecs(-59), now), " (started just now)");
    EXPECT_EQ(multiDeviceAge(now, now), " (started just now)");
    EXPECT_EQ(multiDeviceAge(now.addSecs(-5 * 60), now), " (started 5 min ago)");
    EXPECT_EQ(multiDeviceAge(now.addSecs(-42 * 60 - 30), now), " (started 42 min ago)");
    // A start in the future (another device's clock) is "just now", not negative.
    EXPECT_EQ(multiDeviceAge(now.addSecs(600), now), " (started just now)");

    EXPECT_EQ(multiDeviceBody(QStringLiteral("Laptop"), now.addSecs(-300), now),
              "You have a QuorVantis session running on \"Laptop\" (started 5 min ago).\n"
              "\n"
              "\u2022 Take over here ends that session and starts a new one on this device.\n"
              "\u2022 Follow instead leaves it running and mirrors its live display here "
              "read-only.");
    // The age brings its own leading space, so without a start time the full stop follows the
    // quoted label directly.
    EXPECT_TRUE(multiDeviceBody(std::nullopt, std::nullopt, now)
                    .startsWith("You have a QuorVantis session running on \"another device\".\n"));
}

TEST(MicMenu, DefaultFirstThenDevicesWithUnnamedOnes) {
    MicSelectorState s;
    s.devices = {{"a", "USB Mic"}, {"b", ""}, {"c", "USB Mic"}};
    s.useDefault = true;
    auto entries = micMenuEntries(s);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], (MicMenuEntry{"__default__", "Default", true}));
    // The first field is the device's label, not its id "a"; the default has the reserved key
    // "__default__" instead.
    EXPECT_EQ(entries[1], (MicMenuEntry{"USB Mic", "USB Mic", false}));
    EXPECT_EQ(entries[2], (MicMenuEntry{"", "Unnamed device", false}));
    EXPECT_EQ(micPillText(s), "Default");

    s.useDefault = false;
    // The default entry takes index 0, so device number i of the list sits at entry i + 1: "b" is
    // entry 2.
    s.selected = InputDevice{"b", ""};
    entries = micMenuEntries(s);
    EXPECT_FALSE(entries[0].checked);
    EXPECT_TRUE(entries[2].checked);
    EXPECT_FALSE(entries[1].checked);
    EXPECT_EQ(micPillText(s), "Unnamed device");

    // Two devices of one label are both checked: the label is the choice.
    s.selected = InputDevice{"c", "USB Mic"};
    entries = micMenuEntries(s);
    EXPECT_TRUE(entries[1].checked);
    EXPECT_TRUE(entries[3].checked);
    EXPECT_EQ(micPillText(s), "USB Mic");

    // No device selected although the default is off: the pill says Default.
    s.selected.reset();
    EXPECT_EQ(micPillText(s), "Default");
}

} // namespace
