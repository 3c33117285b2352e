/*
 * Checks that a log line pads its time fields with zeros and copes with a null message.
 */
#include "base/log/debug_print.h"

#include <gtest/gtest.h>

TEST(DebugPrintTest, StampsHoursMinutesSecondsAndMilliseconds) {
    EXPECT_EQ(qv::formatLogLine(QTime(9, 5, 7, 42), "ready"), "[09:05:07.042] ready");
}

TEST(DebugPrintTest, AbsentMessagePrintsStampAndBlank) {
    EXPECT_EQ(qv::formatLogLine(QTime(23, 59, 59, 999), QString()), "[23:59:59.999] ");
}
