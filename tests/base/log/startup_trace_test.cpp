/*
 * Checks the start-up trace by having its lines collected in a list instead of printed. Tests
 * switch the trace on or off through setStartupTraceForTests(), call startupTrace() and compare
 * the lines that arrive. The switch and the list are both global, so the fixture empties the list
 * before each test and turns the trace off after it.
 */
#include "base/log/startup_trace.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QList<QByteArray> g_traceLines;

// A plain function that captures nothing, which is why the lines go to a global list.
void keepTraceLine(const QByteArray& line) {
    g_traceLines << line;
}

class StartupTraceTest : public ::testing::Test {
protected:
    StartupTraceTest() { g_traceLines.clear(); }
    ~StartupTraceTest() override { qv::setStartupTraceForTests(false); }
};

TEST_F(StartupTraceTest, OffItPrintsNothing) {
    qv::setStartupTraceForTests(false, keepTraceLine);
    qv::startupTrace("main");
    qv::startupTrace(QStringLiteral("root window shown"));
    EXPECT_FALSE(qv::startupTraceOn());
    EXPECT_TRUE(g_traceLines.isEmpty());
}

TEST_F(StartupTraceTest, OnItGivesTheOriginOnceThenEachStepWithItsTime) {
    qv::setStartupTraceForTests(true, keepTraceLine);
    // Taken before the first step as a lower bound for its time. The check below allows 0.1 ms
    // because printed times carry one decimal.
    const double before = qv::startupTraceElapsedMs();
    qv::startupTrace("main");
    qv::startupTrace(QStringLiteral("root window shown"));
    // Two calls give three lines, because the first call also prints the origin.
    ASSERT_EQ(g_traceLines.size(), 3);
    const QRegularExpression origin(
        R"(^\[start-up\] origin (\d{10}\.\d{6}) s since the epoch \(libraries loaded\)$)");
    const auto o = origin.match(QString::fromUtf8(g_traceLines[0]));
    ASSERT_TRUE(o.hasMatch()) << g_traceLines[0].toStdString();
    const QRegularExpression step(R"(^\[start-up\] +(\d+\.\d) ms  (.+)$)");
    const auto first = step.match(QString::fromUtf8(g_traceLines[1]));
    const auto second = step.match(QString::fromUtf8(g_traceLines[2]));
    ASSERT_TRUE(first.hasMatch()) << g_traceLines[1].toStdString();
    ASSERT_TRUE(second.hasMatch()) << g_traceLines[2].toStdString();
    EXPECT_EQ(first.captured(2), "main");
    EXPECT_EQ(second.captured(2), "root window shown");
    // Counted from the libraries' loading, which came before this test ran.
    EXPECT_GE(first.captured(1).toDouble(), before - 0.1);
    // Equal times are allowed, since both steps can fall within the same tenth of a millisecond.
    EXPECT_LE(first.captured(1).toDouble(), second.captured(1).toDouble());
}

} // namespace
