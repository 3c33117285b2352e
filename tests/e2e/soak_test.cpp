#include "soak_service.h"

#include <iostream>

namespace qv::test {
namespace {

using SoakTest = SoakService;

// Fifteen minutes of a service, sped up: every line the preacher says is
// stored by the service exactly once and in order, every verse named is
// detected, the note keeps every word typed, the cast window
// keeps drawing and the event loop never stalls. The figures of each step
// are printed; their limits belong to the soak benchmark.
TEST_F(SoakTest, AShortServiceStoresEveryLineOnceWithoutAStall) {
    SoakPlan plan;
    plan.sermonMinutes = qEnvironmentVariableIntValue("QV_SOAK_MINUTES");
    if (plan.sermonMinutes <= 0)
        plan.sermonMinutes = 15;
    plan.speed = 15;
    const SoakReport report = runService(plan);
    ASSERT_FALSE(HasFailure());
    std::cout << report.table().toStdString();

    EXPECT_EQ(report.linesSent, report.scriptedLines);
    EXPECT_EQ(report.storedLines, report.scriptedLines);
    EXPECT_EQ(report.missing, QStringList());
    EXPECT_EQ(report.duplicated, QStringList());
    EXPECT_EQ(report.unexpected, QStringList());
    EXPECT_TRUE(report.clientIndexesInOrder);
    // Every verse the preacher names reaches the detections list.
    EXPECT_GT(report.scriptedReferences, 0);
    EXPECT_EQ(report.referencesNotStored, QStringList());
    // A call still answering when the session stops has nowhere to store.
    EXPECT_GT(report.storedMetrics, 0);
    EXPECT_LE(report.storedMetrics, report.serviceDetectCalls);
    EXPECT_GT(report.noteSavesAsked, 0);
    EXPECT_TRUE(report.noteHoldsEveryWord);
    ASSERT_EQ(int(report.steps.size()), plan.sermonMinutes / 5);
    for (const SoakStep& step : report.steps) {
        EXPECT_GT(step.previewSamples, 0) << "minute " << step.sermonMinute;
        EXPECT_GT(step.castSamples, 0) << "minute " << step.sermonMinute;
    }
    // A freeze, not a speed limit.
    EXPECT_LT(report.longestLoopStallMs, 2000);
}

} // namespace
} // namespace qv::test
