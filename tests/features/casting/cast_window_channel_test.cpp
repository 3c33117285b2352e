/*
 * Exercises the method channel between the casting classes and the window host in both directions,
 * with a scripted fake in the host's place. Outgoing calls run through the service or the manager;
 * the fake records them and gives the answer or failure set for that method. Incoming calls are
 * injected with fromHost and end in the manager's handlers. Failures are checked by the error code
 * and context that reach the report sink, whose count runs on through a test.
 */
#include "features/casting/cast_window_manager.h"
#include "features/casting/casting_service.h"

#include "fake_cast_host.h"
#include "platform/state/providers.h"
#include "report_sink.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using casting::CastingService;
using casting::CastWindowManager;
using casting::DisplayInfo;
using channels::MethodCall;
using channels::MethodChannel;

// Members are destroyed in reverse order, so the container and whatever it still holds go before
// the fake host and the sink they may call.
class CastWindowChannelTest : public ::testing::Test {
public:
    // Plays the host's side: delivers a call to the handler the application has on the channel and
    // returns its reply. An error reply comes out as an exception, which the wrong-type check in
    // the last test relies on.
    Json fromHost(const char* method, Json args = Json()) {
        MethodCall call{QString::fromLatin1(method), std::move(args), {}};
        return run(MethodChannel::invokeOnApplication(FakeCastHost::kChannel, std::move(call)));
    }

    ReportSink sink;
    FakeCastHost host;
    CastingService service;
    state::Container container;
};

TEST_F(CastWindowChannelTest, DisplayListsSkipThePrimaryAndTextsButFailWhole) {
    // Three entries, one result: A is the primary, "HDMI" is a text instead of a map, and only B
    // is left.
    host.answer("getDisplays", Json::array({display("A", true), display("B"), "HDMI"}));
    const auto listed = run(service.enumerateExtendedDisplays());
    ASSERT_EQ(listed.size(), 1u);
    const DisplayInfo& b = listed[0];
    EXPECT_EQ(b.id, "B");
    EXPECT_EQ(b.name, "Display B");
    EXPECT_EQ(b.widthPx, 1920);
    EXPECT_EQ(b.resolutionLabel(), QStringLiteral("1920×1080"));
    EXPECT_EQ(b.visibleHeight, 1040.5);
    EXPECT_FALSE(b.isPrimary);
    EXPECT_TRUE(sink.reports().empty());

    // One entry without "visibleHeight" hides them all, with one report.
    Json broken = display("C");
    // The valid B is listed beside this entry, so an empty result shows that one bad map discards
    // the whole list instead of being skipped as the text was.
    broken.erase("visibleHeight");
    host.answer("getDisplays", Json::array({display("B"), broken}));
    EXPECT_TRUE(run(service.enumerateExtendedDisplays()).empty());
    const auto reports = sink.awaitReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["error_code"], "presenter-008");
    EXPECT_EQ(reports[0]["context"], "CastingService.enumerate native invoke");

    // A null answer is no display, without a report.
    host.answer("getDisplays", Json());
    EXPECT_TRUE(run(service.enumerateExtendedDisplays()).empty());
    // The one report is still that of the broken entry.
    EXPECT_EQ(sink.reports().size(), 1u);
}

TEST_F(CastWindowChannelTest, DisplaysCompareByTheirEightValues) {
    const DisplayInfo a = DisplayInfo::fromMap(display("B"));
    DisplayInfo b = a;
    // The primary flag takes no part in equality, so a display that only becomes primary still
    // compares equal.
    b.isPrimary = true;
    EXPECT_EQ(a, b);
    b.visibleWidth = 1919.5;
    EXPECT_NE(a, b);
    Json text = display("B");
    // A number sent as text is refused, not converted.
    text["widthPx"] = "1920";
    EXPECT_THROW(DisplayInfo::fromMap(text), FormatError);
}

TEST_F(CastWindowChannelTest, OpeningAnswersFalseForNullAndForErrorsWithAReport) {
    const DisplayInfo b = DisplayInfo::fromMap(display("B"));
    CastWindowManager manager;
    host.answer("openCastWindow", true);
    EXPECT_TRUE(run(manager.openOnDisplay(b)));
    EXPECT_EQ(host.of("openCastWindow")[0].arguments,
              (Json{{"displayId", "B"}, {"displayName", "Display B"}}));
    // A new answer replaces the one before. Null counts as "not opened" but is no error, hence the
    // empty sink below.
    host.answer("openCastWindow", Json());
    EXPECT_FALSE(run(manager.openOnDisplay(b)));
    EXPECT_TRUE(sink.reports().empty());
    host.fail("openCastWindow", "no window");
    EXPECT_FALSE(run(manager.openOnDisplay(b)));
    const auto reports = sink.awaitReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["error_code"], "presenter-005");
    EXPECT_EQ(reports[0]["context"], "openCastWindow native invoke for Display B");
    // A wrongly typed answer is a failure too.
    host.answer("openCastWindow", "yes");
    EXPECT_FALSE(run(manager.openOnDisplay(b)));
    EXPECT_EQ(sink.awaitReports(2).size(), 2u);
}

TEST_F(CastWindowChannelTest, EveryCallCarriesItsExactKeysAndNeverThrows) {
    CastWindowManager manager;
    // Two pixels by one at four bytes each, so 8 bytes in all.
    const QByteArray rgba(2 * 1 * 4, '\x7f');
    run(manager.pushCastFrame("B", rgba, 2, 1));
    // No answer is scripted for videoGoLive yet, and that must read as false; the same call
    // succeeds once the host says true.
    EXPECT_TRUE(run(manager.videoGoLive("B", "/v/clip.mp4", true, 40)) == false);
    host.answer("videoGoLive", true);
    EXPECT_TRUE(run(manager.videoGoLive("B", "/v/clip.mp4", true, 40)));
    run(manager.videoBlackout("B", "white"));
    run(manager.bestEffort("videoSeek",
                           {{"displayId", "B"}, {"positionMs", 1500}, {"exact", true}}));
    // A QByteArray shares its data until someone writes to it, and constData does not detach it,
    // so the equal pointers checked below mean that the pixels were not copied.
    const MethodCall push = host.of("pushCastFrame")[0];
    EXPECT_EQ(push.arguments, (Json{{"displayId", "B"}, {"width", 2}, {"height", 1}}));
    // The bytes cross as the caller's own buffer.
    EXPECT_EQ(push.buffers.at("rgba").constData(), rgba.constData());
    // Comparing the dumped text also fixes the order of the keys and the form of the values, such
    // as 40 and not "40".
    EXPECT_EQ(host.of("videoGoLive")[0].arguments.dump(),
              R"({"displayId":"B","path":"/v/clip.mp4","background":true,"dimPct":40})");
    EXPECT_EQ(host.of("videoBlackout")[0].arguments,
              (Json{{"displayId", "B"}, {"variant", "white"}}));

    // Failures are reported or logged, never thrown.
    struct Case {
        const char* method;
        // Kept as a function so that the call starts only after the loop has set the host to fail.
        std::function<QCoro::Task<>()> call;
        const char* code; // nullptr: logged only
        const char* context;
    };
    const Case cases[] = {
        {"closeCastWindow", [&] { return manager.closeForDisplay("B"); }, "presenter-006",
         "closeCastWindow native invoke"},
        {"closeAll", [&] { return manager.closeAll(); }, "presenter-007",
         "closeAll cast windows native invoke"},
        {"videoStop", [&] { return manager.videoStop("B"); }, "presenter-009",
         "videoStop native invoke for B"},
        {"pushCastFrame", [&] { return manager.pushCastFrame("B", rgba, 2, 1); }, nullptr, ""},
        {"videoBlackout", [&] { return manager.videoBlackout("B", "black"); }, nullptr, ""},
        {"videoPause",
         [&] {
             return manager.bestEffort("videoPause", {{"displayId", "B"}});
         },
         nullptr, ""},
    };
    // Counts reports over the whole loop. Three cases carry a code, so it ends at 3 and the
    // videoGoLive failure after the loop is the fourth.
    size_t expected = 0;
    for (const Case& c : cases) {
        host.fail(c.method, "host gone");
        EXPECT_NO_THROW(run(c.call())) << c.method;
        if (!c.code)
            continue;
        const auto reports = sink.awaitReports(++expected);
        ASSERT_EQ(reports.size(), expected) << c.method;
        EXPECT_EQ(reports.back()["error_code"], c.code);
        EXPECT_EQ(reports.back()["context"], c.context);
    }
    host.fail("videoGoLive", "host gone");
    // Unlike the calls in the table, this one has a result, so a failure must give false as well
    // as a report.
    EXPECT_FALSE(run(manager.videoGoLive("B", "/v/clip.mp4", false, 0)));
    EXPECT_EQ(sink.awaitReports(expected + 1).back()["error_code"], "presenter-008");
}

TEST_F(CastWindowChannelTest, CallsFromTheHostFillTheirDefaults) {
    auto manager = container.read(casting::castWindowManagerProvider);
    // Before the handlers are set the calls are ignored.
    EXPECT_EQ(fromHost("videoError"), Json());
    std::vector<std::pair<QString, QString>> errors;
    std::vector<std::tuple<QString, qint64, qint64, bool>> positions;
    // The handlers refer to vectors local to this test, so they must not be called once its body
    // has ended.
    manager->onVideoError = [&](const QString& id, const QString& m) {
        errors.emplace_back(id, m);
    };
    manager->onVideoPosition = [&](const QString& id, qint64 p, qint64 d, bool playing) {
        positions.emplace_back(id, p, d, playing);
    };
    // With no arguments at all the id is empty and the message falls back to a fixed text.
    fromHost("videoError");
    fromHost("videoError", {{"displayId", "B"}, {"message", "codec"}});
    fromHost("videoPosition", {{"displayId", "B"}});
    fromHost("videoPosition",
             {{"displayId", "B"}, {"positionMs", 1200}, {"durationMs", 9000}, {"playing", true}});
    // An unknown method is ignored without throwing, and neither list grows.
    fromHost("somethingElse", {{"x", 1}});
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], (std::pair<QString, QString>{"", "Unsupported video format"}));
    EXPECT_EQ(errors[1], (std::pair<QString, QString>{"B", "codec"}));
    ASSERT_EQ(positions.size(), 2u);
    // Missing times become 0 and a missing playing flag becomes false.
    EXPECT_EQ(positions[0], (std::tuple<QString, qint64, qint64, bool>{"B", 0, 0, false}));
    EXPECT_EQ(positions[1], (std::tuple<QString, qint64, qint64, bool>{"B", 1200, 9000, true}));
    // A value of the wrong type is an error reply; nothing changes.
    EXPECT_THROW(fromHost("videoPosition", {{"displayId", "B"}, {"positionMs", "12"}}),
                 FormatError);
    // The bad position was refused before the handler ran, so no half-filled entry was added.
    EXPECT_EQ(positions.size(), 2u);
    // Disposing the manager's provider closes every window.
    container.invalidate(casting::castWindowManagerProvider);
    // Disposal does not hand back a task to run, so the test waits until the call shows up at the
    // host.
    EXPECT_TRUE(waitUntil([&] { return !host.of("closeAll").empty(); }));
}

} // namespace
} // namespace qv::test
