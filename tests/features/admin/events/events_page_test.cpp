#include "features/admin/admin_fixture.h"
#include "features/admin/events/window_input.h"

#include "core/services/api/api_exception.h"
#include "core/services/clipboard/clipboard.h"
#include "core/services/realtime/realtime_client_provider.h"
#include "core/services/realtime/reverb_client.h"
#include "core/ui/app_typography.h"
#include "core/ui/look.h"
#include "features/admin/admin_events_page.h"
#include "features/admin/admin_people.h"
#include "features/admin/events/chart_views.h"
#include "features/admin/events/events_format.h"
#include "features/admin/events/events_panels.h"
#include "features/admin/events/live_feed_view.h"
#include "support/look_check.h"
#include "support/look_scope.h"
#include "support/memory_clipboard.h"
#include "support/x_display_run.h"

#include <QChart>
#include <QChartView>
#include <QDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

namespace qv::admin::test {
namespace {

using events::LegendChip;

Json bucket(const char* t, qint64 count, qint64 fail, qint64 p95) {
    return Json{{"t", t}, {"count", count}, {"fail_count", fail}, {"p95_ms", p95}};
}

Json timeseries() {
    return Json{
        {"range", "1h"},
        {"bucket_seconds", 60},
        {"to", "2026-03-01T10:00:09Z"},
        {"series",
         {{{"name", "roundtrip.detect-gemini"},
           {"buckets",
            {bucket("2026-03-01T09:50:00Z", 40, 2, 1900),
             bucket("2026-03-01T09:55:00Z", 30, 0, 1500)}}},
          {{"name", "gemini.detect_scripture"},
           {"buckets",
            {bucket("2026-03-01T09:50:00Z", 40, 1, 1700),
             bucket("2026-03-01T09:55:00Z", 30, 0, 1400)}}},
          {{"name", "http_timeout"}, {"buckets", {bucket("2026-03-01T09:52:00Z", 3, 3, 0)}}}}},
        {"deploy_markers", {{{"t", "2026-03-01T09:53:00Z"}, {"kind", "ship_prod_web"}}}}};
}

Json latency() {
    return Json{
        {"range", "1h"},
        {"bucket_seconds", 60},
        {"to", "2026-03-01T10:00:09Z"},
        {"buckets",
         {{{"t", "2026-03-01T09:50:00Z"}, {"count", 40}, {"p50_ms", 700}, {"p95_ms", 2730}}}},
        {"kpis", {{"total", 100}, {"success", 80}, {"timeout", 6}, {"error", 0}, {"empty", 30}}}};
}

Json stats() {
    return Json{{"stats",
                 {{{"category", "external_call"},
                   {"name", "gemini.detect_scripture"},
                   {"status", "success"},
                   {"count", 200},
                   {"p50_ms", 400},
                   {"p95_ms", 2100},
                   {"under_ms", {{"1000", 175}, {"3000", 192}}}},
                  {{"category", "external_call"},
                   {"name", "gemini.detect_scripture"},
                   {"status", "timeout"},
                   {"count", 3}}}}};
}

Json feedEvent(qint64 id, Json metadata) {
    return Json{{"id", id},
                {"created_at", "2026-03-01T09:30:00Z"},
                {"category", "api_call"},
                {"name", "roundtrip.define"},
                {"status", "success"},
                {"metadata", metadata}};
}

class EventsPageTest : public AdminFixture {
protected:
    EventsPageTest() {
        service.on("GET", "/api/v1/admin/events/timeseries", FakeResponse::json(timeseries()));
        service.on("GET", "/api/v1/admin/events/detect-latency", FakeResponse::json(latency()));
        service.on("GET", "/api/v1/admin/events/stats", FakeResponse::json(stats()));
        service.on("GET", "/api/v1/admin/users",
                   FakeResponse::json(Json{{"users", Json::array()}}));
        service.on("GET", "/api/v1/admin/events",
                   FakeResponse::json(Json{
                       {"events",
                        {feedEvent(2, Json{{"word", "<grace>"}}), feedEvent(1, Json::object())}}}));
        // The page's check of the service while it is shown.
        service.on("GET", AdminEventsChartNotifier::kCheckPath,
                   FakeResponse::json(Json{{"user", {{"id", "1"}}}}));
        container->overrideWith(clipboardProvider, clipboardOverride);
        signIn(staff());
    }

    AdminEventsPage* open(int width) {
        page = std::make_unique<AdminEventsPage>(*container);
        page->resize(width, 2400);
        page->show();
        EXPECT_TRUE(waitUntil([&] { return page->chartPanel("volumePanel") != nullptr; }));
        EXPECT_TRUE(waitUntil([&] { return page->statsStrip()->cards().size() == 5; }));
        settle();
        return page.get();
    }

    QList<QLineSeries*> lines(const char* panel) {
        QList<QLineSeries*> out;
        auto* view = page->chartPanel(panel)->findChild<QChartView*>();
        if (!view)
            return out;
        for (QAbstractSeries* s : view->chart()->series())
            if (auto* line = qobject_cast<QLineSeries*>(s);
                line && line->pen().style() == Qt::SolidLine)
                out.append(line);
        return out;
    }

    QList<LegendChip*> chips(const char* panel) {
        return page->chartPanel(panel)->findChildren<LegendChip*>();
    }

    std::shared_ptr<qv::test::MemoryClipboard> clipboard =
        std::make_shared<qv::test::MemoryClipboard>();
    state::Provider<std::shared_ptr<Clipboard>> clipboardOverride{
        "testClipboard", [this](state::Ref&) -> std::shared_ptr<Clipboard> { return clipboard; }};
    std::unique_ptr<AdminEventsPage> page;
};

TEST_F(EventsPageTest, HeaderCardsAndChartsFollowTheService) {
    open(1280);
    EXPECT_EQ(page->updatedText(),
              "updated " + QDateTime(QDate(2026, 3, 1), QTime(10, 0, 9), Qt::UTC)
                               .toLocalTime()
                               .toString("HH:mm:ss"));
    EXPECT_TRUE(page->userButton()->text().endsWith("Everyone"));
    EXPECT_TRUE(page->rangePill("1h")->isChecked());
    const auto cards = page->statsStrip()->cards();
    EXPECT_EQ(cards[0]->model().second, QString::fromUtf8("88% under 1s · 4% over 3s"));
    EXPECT_EQ(cards[4]->model().second, "3 fail / 203 total");

    // One line per visible series, palette colours by position.
    const auto volume = lines("volumePanel");
    ASSERT_EQ(volume.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(volume[i]->pen().color(), events::seriesColor(i)) << i;
    EXPECT_EQ(lines("failurePanel").size(), 2) << "http_timeout has no dot in its name";
    auto* overhead = qobject_cast<events::ChartPanel*>(page->chartPanel("overheadPanel"));
    EXPECT_TRUE(overhead->subtitle().startsWith(
        QString::fromUtf8("watch — Laravel adds 100ms · latest bucket ")));
    const QStringList kpis = [&] {
        QStringList out;
        for (auto* l : page->chartPanel("detectPanel")->findChildren<QLabel*>("kpiValue"))
            out << l->text();
        return out;
    }();
    EXPECT_EQ(kpis, (QStringList{"100", "50.0%", "30.0%", "6.0%", "0.0%"}));

    // Hiding a series from the volume legend hides it in both charts.
    chips("volumePanel")[0]->click();
    ASSERT_TRUE(waitUntil([&] { return lines("volumePanel").size() == 2; }));
    EXPECT_TRUE(chips("volumePanel")[0]->isSeriesHidden());
    EXPECT_TRUE(chips("volumePanel")[0]->font().strikeOut());
    EXPECT_TRUE(chips("failurePanel")[0]->isSeriesHidden());
    EXPECT_EQ(lines("failurePanel").size(), 1);
}

TEST_F(EventsPageTest, RowsStackBelowNineHundredAndRenderInBothWidths) {
    for (const auto& [width, side] : {std::pair{1280, true}, std::pair{700, false}}) {
        open(width);
        const auto rows = page->widget()->findChildren<events::ChartRow*>();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0]->sideBySide(), side) << width;
        QImage image(page->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        page->render(&image);
        int painted = 0;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                painted += qAlpha(image.pixel(x, y)) != 0;
        EXPECT_GT(painted, 1000) << width;
    }
}

TEST_F(EventsPageTest, FeedShowsCountsTilesDetailsAndCopies) {
    open(1280);
    auto* feed = page->liveFeed();
    ASSERT_TRUE(waitUntil([&] { return feed->headerText().startsWith("2 shown"); }));
    EXPECT_EQ(feed->headerText(), QString::fromUtf8("2 shown · 0/s"));
    EXPECT_TRUE(feed->resumeButton()->isHidden()) << "live, not paused";
    feed->headerButton()->click();
    auto* list = page->liveFeed()->list();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible() && list->model()->rowCount() == 2; }));
    EXPECT_TRUE(page->feedExpanded());

    clickOn(list->viewport(), list->tileRect(1).center());
    auto* dialog = page->window()->findChild<events::EventDetailsDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->metadata(), "(empty)");
    EXPECT_TRUE(dialog->summary().startsWith("id: 1\n"));
    dialog->action("Copy metadata")->click();
    EXPECT_EQ(clipboard->text(), "(empty)");
    dialog->action("Copy full event")->click();
    EXPECT_TRUE(clipboard->text().startsWith("{\n  \"id\": 1,\n  \"created_at\": "));
    EXPECT_TRUE(clipboard->text().endsWith(
        "\"name\": \"roundtrip.define\",\n  \"status\": \"success\",\n  \"metadata\": {}\n}"));
    dialog->action("Close")->click();

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clickOn(list->viewport(), list->copyRect(0).center());
    EXPECT_TRUE(clipboard->text().contains("\"word\": \"<grace>\""));
}

TEST_F(EventsPageTest, AFailedChartFetchLeavesCardsAndFeed) {
    service.on("GET", "/api/v1/admin/events/timeseries",
               FakeResponse::json(500, {{"message", "down"}}));
    page = std::make_unique<AdminEventsPage>(*container);
    page->resize(1280, 1600);
    page->show();
    ASSERT_TRUE(waitUntil([&] {
        return page->chartMessage().startsWith("Error: could not load the event charts: ");
    }));
    EXPECT_EQ(page->chartPanel("volumePanel"), nullptr);
    EXPECT_TRUE(waitUntil([&] { return page->statsStrip()->cards().size() == 5; }));
    EXPECT_NE(page->liveFeed(), nullptr);
}

} // namespace
} // namespace qv::admin::test

namespace qv::admin::test {
namespace {

TEST_F(EventsPageTest, ResumeShowsOnlyWhileTheFeedIsPaused) {
    const QString channel = QString::fromLatin1(AdminEventsNotifier::kChannel);
    open(1280);
    ASSERT_TRUE(realtime.waitForSubscriber(channel));
    // The test hears the channel after the feed: once it has an event, so has the feed.
    auto client = qv::test::run(state::future(*container, realtimeClientProvider));
    auto stream = client->subscribe(channel);
    int heard = 0;
    QObject context;
    stream->listen(&context, [&](const RealtimeEvent&) { ++heard; });
    settle();
    for (int id = 10; id < 10 + AdminEventsNotifier::kPauseRate; ++id)
        realtime.publish(channel, QStringLiteral("AdminEventCreated"),
                         Json{{"event", feedEvent(id, Json::object())}});
    ASSERT_TRUE(waitUntil([&] { return heard == AdminEventsNotifier::kPauseRate; }));
    time.advance(AdminEventsNotifier::kRateMs);
    auto* feed = page->liveFeed();
    ASSERT_TRUE(container->read(adminEventsProvider).paused);
    EXPECT_FALSE(feed->resumeButton()->isHidden());
    EXPECT_EQ(feed->headerText(), QString::fromUtf8("52 shown · 50/s"));
    feed->resumeButton()->click();
    EXPECT_TRUE(feed->resumeButton()->isHidden());
    EXPECT_FALSE(container->read(adminEventsProvider).paused);
}

} // namespace
} // namespace qv::admin::test

namespace qv::admin::test {
namespace {

TEST_F(EventsPageTest, TheStripSaysWhyItHasNoCards) {
    struct Case {
        FakeResponse reply;
        QString message;
    };
    const QList<Case> cases{
        {FakeResponse::json(Json{{"stats", Json::array()}}), "No events in the last hour window"},
        {FakeResponse::json(503, {{"message", "busy"}}), "Stats unavailable: "}};
    for (const Case& c : cases) {
        container->invalidate(adminEventsStatsProvider(QStringLiteral("1h")));
        service.on("GET", "/api/v1/admin/events/stats", c.reply);
        page = std::make_unique<AdminEventsPage>(*container);
        page->show();
        EXPECT_TRUE(waitUntil([&] { return page->statsStrip()->message().startsWith(c.message); }))
            << page->statsStrip()->message().toStdString();
        EXPECT_TRUE(page->statsStrip()->cards().isEmpty());
    }
}

// The service stopped and started again while the page is open: whatever
// happened to the statistics during the outage (the page opened then, or the
// range changed then), the cards show figures again after one refresh.
TEST_F(EventsPageTest, TheCardsComeBackWithTheService) {
    struct Case {
        const char* name;
        bool openDuringOutage;
        QString rangeDuringOutage; // empty: the range is left alone
    };
    const QList<Case> cases{{"range changed during the outage", false, QStringLiteral("3h")},
                            {"page opened during the outage", true, QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quint16 port = service.port();
        if (!c.openDuringOutage)
            open(1280);
        service.shutdown();
        if (c.openDuringOutage) {
            container->invalidate(adminEventsStatsProvider(QStringLiteral("1h")));
            page = std::make_unique<AdminEventsPage>(*container);
            page->resize(1280, 2400);
            page->show();
        }
        if (!c.rangeDuringOutage.isEmpty())
            page->rangePill(c.rangeDuringOutage)->click();
        ASSERT_TRUE(waitUntil([&] {
            return page->statsStrip()->message().startsWith("Stats unavailable: ");
        })) << page->statsStrip()->message().toStdString();
        EXPECT_TRUE(page->statsStrip()->cards().isEmpty());

        ASSERT_TRUE(service.listenOn(port));
        page->refreshButton()->click();
        EXPECT_TRUE(waitUntil([&] { return page->statsStrip()->cards().size() == 5; }, 10000))
            << page->statsStrip()->message().toStdString();
        EXPECT_TRUE(page->chartMessage().isEmpty()) << page->chartMessage().toStdString();
        page.reset();
        qv::test::run(container->notifier(adminEventsChartProvider).setRange(QStringLiteral("1h")));
    }
}

// The local clock time of a moment on the test's clock, as the page writes it.
QString clockAt(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString("HH:mm:ss");
}

// The time named after "Since " (or "since ") in a mark.
QString namedTime(const QString& text) {
    const qsizetype at = text.indexOf(QStringLiteral("ince "));
    return at < 0 ? QString() : text.mid(at + 5, 8);
}

// Whether a mark names a time no later than 5 s after the outage began.
bool namesTheOutage(const QString& text, qint64 outageMs) {
    for (qint64 late = 0; late <= 5'000; late += 1'000)
        if (namedTime(text) == clockAt(outageMs + late))
            return true;
    return false;
}

// The page's clock runs on in half seconds, each given the time to hear the
// service (on loopback), until the page's notice shows; how long that took,
// or -1 after 20 s.
qint64 untilMarked(qv::test::FakeTimeSource& time, QLabel* notice) {
    for (qint64 waited = 0; waited <= 20'000; waited += 500) {
        if (waitUntil([&] { return notice->isVisible(); }, 150))
            return waited;
        time.advance(500);
    }
    return -1;
}

// The page's clock moved on in half seconds, each given a moment for the
// requests it starts (the page's check among them) to hear the service on
// loopback: moved at once, every check would still be on its way when its
// no-answer time came.
void advanceGently(qv::test::FakeTimeSource& time, state::Container& container, qint64 ms) {
    auto& chart = container.notifier(adminEventsChartProvider);
    while (ms > 0) {
        const qint64 step = std::min<qint64>(500, ms);
        time.advance(step);
        ms -= step;
        waitUntil([] { return false; }, 40);
        // A check that the service answers has its answer before the clock
        // goes on (one the service holds goes on waiting).
        waitUntil([&] { return !chart.checkInFlight(); }, 300);
    }
}

// The service goes away while the page is open and comes back: the figures
// are marked as old (since when, and why) for as long as it is away, a
// refresh then says that it failed and keeps saying so, and within a few
// seconds of the service's return the charts and the cards, with the
// service's new figures, are back and the marks gone.
TEST_F(EventsPageTest, TheStatsThroughAnOutage) {
    open(1280);
    const qint64 pollAt = time.nowMs() + AdminEventsChartNotifier::kPollMs;
    auto* notice = page->findChild<QLabel*>("outageNotice");
    ASSERT_NE(notice, nullptr) << "nothing on the page can say that the figures are old";
    EXPECT_TRUE(notice->isHidden());
    const quint16 port = service.port();

    // The service stops: the page's check finds it gone within seconds, not
    // the minute's poll.
    const qint64 stoppedAt = time.nowMs();
    service.shutdown();
    const qint64 took = untilMarked(time, notice);
    ASSERT_GE(took, 0) << "never marked";
    EXPECT_LE(took, 10'000);
    const QString since = namedTime(notice->text());
    EXPECT_TRUE(namesTheOutage(notice->text(), stoppedAt)) << notice->text().toStdString();
    EXPECT_EQ(notice->text(), "Since " + since +
                                  " the service could not be reached. The figures shown are not "
                                  "current. Trying again every few seconds.");
    EXPECT_EQ(page->statsStrip()->cards().size(), 5) << "the old figures stay, marked";
    // The minute's fetch of the charts fails too, and they say so.
    advanceGently(time, *container, pollAt - time.nowMs());
    ASSERT_TRUE(waitUntil([&] {
        return page->chartMessage().startsWith(
            "Error: could not load the event charts: the service could not be reached.");
    })) << page->chartMessage().toStdString();
    EXPECT_TRUE(notice->text().startsWith("Since " + since + " ")) << "the first failure's time";

    // The refresh button, pressed now, says that it failed.
    const QString pressed = clockAt(time.nowMs());
    page->refreshButton()->click();
    const QString refreshFailed = "Refresh at " + pressed + " failed.";
    ASSERT_TRUE(waitUntil([&] { return notice->text().contains(refreshFailed); }))
        << notice->text().toStdString();
    EXPECT_TRUE(page->refreshButton()->isEnabled());
    EXPECT_TRUE(page->refreshButton()->toolTip().startsWith(
        "Refresh at " + pressed + " failed: the service could not be reached."));

    // The page asks again by itself, sooner each time at first, then every
    // few seconds; the marks stay as long as nothing answers. (A retry is
    // armed once the one before has failed: the test waits for that.)
    const QList<int> waits{1'000, 2'000, 4'000, 5'000, 5'000, 5'000, 5'000, 5'000, 5'000};
    for (int i = 0; i + 1 < waits.size(); ++i) {
        advanceGently(time, *container, waits[i]);
        ASSERT_TRUE(waitUntil([&] { return time.hasTimerDueIn(waits[i + 1]); }))
            << "not asked again " << waits[i + 1] << " ms after failure " << i + 2;
        EXPECT_TRUE(notice->isVisible());
        EXPECT_TRUE(notice->text().startsWith("Since " + since + " the service could not be"));
        EXPECT_TRUE(notice->text().contains(refreshFailed)) << "the failed refresh stays said";
    }

    // The service is back, with newer figures.
    Json newer = stats();
    newer["stats"][0]["count"] = 250;
    service.on("GET", "/api/v1/admin/events/stats", FakeResponse::json(newer));
    ASSERT_TRUE(service.listenOn(port));
    advanceGently(time, *container, 5'000);
    ASSERT_TRUE(waitUntil([&] { return page->chartPanel("volumePanel") != nullptr; }))
        << page->chartMessage().toStdString();
    EXPECT_TRUE(page->chartMessage().isEmpty());
    ASSERT_TRUE(waitUntil([&] {
        const auto cards = page->statsStrip()->cards();
        return cards.size() == 5 && cards[0]->model().value == "250";
    })) << "the cards show the service's figures of now";
    EXPECT_TRUE(notice->isHidden());
    EXPECT_TRUE(notice->text().isEmpty());
    EXPECT_EQ(page->refreshButton()->toolTip(), "Re-fetch timeseries from server");
}

// The service stops, its realtime link with it: the cards, the charts and the
// live feed are marked at once, from the moment the link was lost; the
// failed requests that follow keep that time and say why.
TEST_F(EventsPageTest, AStopMarksTheFiguresAndTheFeedFromTheFirstSignOfIt) {
    open(1280);
    ASSERT_TRUE(realtime.waitForSubscriber(QString::fromLatin1(AdminEventsNotifier::kChannel)));
    auto* notice = page->findChild<QLabel*>("outageNotice");
    auto* lost = page->findChild<QLabel*>("feedConnection");
    ASSERT_TRUE(notice && lost);
    time.advance(1'500);
    const qint64 stoppedAt = time.nowMs();
    service.shutdown();
    realtime.stop();
    const qint64 took = untilMarked(time, notice);
    ASSERT_GE(took, 0) << "never marked";
    EXPECT_LE(took, 10'000);
    ASSERT_TRUE(waitUntil([&] { return lost->isVisible(); }));
    EXPECT_EQ(namedTime(notice->text()), clockAt(stoppedAt)) << notice->text().toStdString();
    EXPECT_EQ(lost->text(), "Not receiving since " + clockAt(stoppedAt) + ": reconnecting…");
    // The page's check fails next: the time stays, the words say why.
    for (int i = 0; i < 10 && !notice->text().contains("could not be reached"); ++i) {
        time.advance(1'000);
        waitUntil([&] { return notice->text().contains("could not be reached"); }, 200);
    }
    EXPECT_EQ(notice->text(), "Since " + clockAt(stoppedAt) +
                                  " the service could not be reached. The figures shown are not "
                                  "current. Trying again every few seconds.");
}

// The service hangs (every request held, the realtime channel open and
// quiet): within 10 s the cards, the charts and the live feed say since
// when, dated from the page's first request that got no answer, within 5 s
// of the hang; the time-out's failure keeps the date.
TEST_F(EventsPageTest, AHangIsMarkedWithinTenSecondsFromTheFirstUnansweredRequest) {
    open(1280);
    ASSERT_TRUE(realtime.waitForSubscriber(QString::fromLatin1(AdminEventsNotifier::kChannel)));
    auto* notice = page->findChild<QLabel*>("outageNotice");
    auto* lost = page->findChild<QLabel*>("feedConnection");
    ASSERT_TRUE(notice && lost);
    time.advance(2'500);
    const qint64 hungAt = time.nowMs();
    for (const char* path : {"/api/v1/admin/events/timeseries",
                             "/api/v1/admin/events/detect-latency", "/api/v1/admin/events/stats",
                             "/api/v1/admin/events", AdminEventsChartNotifier::kCheckPath})
        service.on("GET", path, FakeResponse::json({}).hang());
    const qint64 took = untilMarked(time, notice);
    ASSERT_GE(took, 0) << "never marked";
    EXPECT_LE(took, 10'000);
    const QString since = namedTime(notice->text());
    EXPECT_TRUE(namesTheOutage(notice->text(), hungAt)) << notice->text().toStdString();
    EXPECT_EQ(notice->text(), "Since " + since +
                                  " the service has not answered. The figures shown are not "
                                  "current. Still waiting for its answer.");
    ASSERT_TRUE(waitUntil([&] { return lost->isVisible(); }));
    EXPECT_EQ(lost->text(),
              "No answer from the service since " + since + ": events may be missing");

    advanceGently(time, *container, ApiClient::kDefaultTimeout.count());
    ASSERT_TRUE(waitUntil([&] { return notice->text().contains("did not answer in time"); }))
        << notice->text().toStdString();
    EXPECT_TRUE(notice->text().startsWith("Since " + since + " ")) << notice->text().toStdString();
    service.releaseHeld();
}

// A service that hangs keeps the realtime channel open and quiet: a few
// seconds after the minute's fetch got no answer, the page and the live feed
// say since when, dated from that fetch; the time-out's failure keeps the date.
TEST_F(EventsPageTest, AHangingServiceIsMarkedOnTheFiguresAndTheFeed) {
    open(1280);
    ASSERT_TRUE(realtime.waitForSubscriber(QString::fromLatin1(AdminEventsNotifier::kChannel)));
    auto* notice = page->findChild<QLabel*>("outageNotice");
    auto* lost = page->findChild<QLabel*>("feedConnection");
    ASSERT_TRUE(notice && lost);
    service.on("GET", "/api/v1/admin/events/timeseries", FakeResponse::json({}).hang());
    const QString sent = clockAt(time.nowMs() + AdminEventsChartNotifier::kPollMs);
    advanceGently(time, *container, AdminEventsChartNotifier::kPollMs);
    ASSERT_TRUE(service.waitForRequests(1));
    advanceGently(time, *container, AdminEventsChartNotifier::kNoAnswerMs);
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible() && lost->isVisible(); }));
    EXPECT_EQ(notice->text(), "Since " + sent +
                                  " the service has not answered. The figures shown are not "
                                  "current. Still waiting for its answer.");
    EXPECT_EQ(lost->text(), "No answer from the service since " + sent + ": events may be missing");

    advanceGently(time, *container, ApiClient::kDefaultTimeout.count());
    ASSERT_TRUE(waitUntil([&] { return notice->text().contains("did not answer in time"); }))
        << notice->text().toStdString();
    EXPECT_TRUE(notice->text().startsWith("Since " + sent + " ")) << notice->text().toStdString();
    EXPECT_EQ(lost->text(), "No answer from the service since " + sent + ": events may be missing");
    service.releaseHeld();
}

// What says that the service is away stands out from the page at 4.5:1 in
// the look's error colour, in both looks: the page's notice over the
// figures and the live feed's, once its channel is lost too.
TEST_F(EventsPageTest, TheOutageMarksReadInBothLooks) {
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        qv::test::LookScope look(dark);
        const quint16 port = service.port();
        const quint16 realtimePort = realtime.port();
        open(1280);
        page->resize(1280, 900);
        ASSERT_TRUE(realtime.waitForSubscriber(QString::fromLatin1(AdminEventsNotifier::kChannel)));
        service.shutdown();
        realtime.stop();
        advanceGently(time, *container, AdminEventsChartNotifier::kPollMs);
        QLabel* notice = nullptr;
        QLabel* lost = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            notice = page->findChild<QLabel*>("outageNotice");
            lost = page->findChild<QLabel*>("feedConnection");
            return notice && notice->isVisible() && lost && lost->isVisible();
        }));
        EXPECT_TRUE(lost->text().startsWith("Not receiving since ")) << lost->text().toStdString();
        settle();
        const QImage drawn = qv::test::renderLook(page->widget());
        for (QLabel* label : {notice, lost}) {
            const QRect box(label->mapTo(page->widget(), QPoint(0, 0)), label->size());
            const auto measured = qv::test::measureDrawnContrast(drawn, box);
            EXPECT_GE(measured.ratio, 4.5) << label->objectName().toStdString();
            const int hue = measured.text.hslHue();
            EXPECT_TRUE(hue <= 15 || hue >= 345)
                << label->objectName().toStdString() << " drawn in "
                << measured.text.name().toStdString();
        }
        const QString shot = dark ? "dark" : "light";
        EXPECT_TRUE(qv::test::looksRight(notice, "events_outage_notice_" + shot));
        EXPECT_TRUE(qv::test::looksRight(page->liveFeed(), "events_outage_feed_" + shot));
        page.reset();
        ASSERT_TRUE(service.listenOn(port));
        ASSERT_TRUE(realtime.listenOn(realtimePort));
        advanceGently(time, *container, 5'000);
        container->invalidate(adminEventsChartProvider);
        container->invalidate(adminEventsProvider);
    }
}

// The wheel turned over the latency slider as the pointer passes it scrolls
// the page and leaves the threshold alone; once the slider is clicked (it has
// the focus) the wheel moves it. Through the X server's own pointer.
TEST_F(EventsPageTest, TheWheelScrollsPastTheLatencySlider) {
    if (!qv::test::runningUnderX()) {
        const auto run =
            qv::test::runTestUnderX("EventsPageTest.TheWheelScrollsPastTheLatencySlider");
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
        return;
    }
    page = std::make_unique<AdminEventsPage>(*container);
    page->setGeometry(0, 0, 1280, 800);
    page->show();
    ASSERT_TRUE(waitUntil([&] { return page->windowHandle()->isExposed(); }));
    QSlider* slider = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (slider = page->distribution()->slider()) != nullptr; }));
    settle();
    page->ensureWidgetVisible(slider, 0, 300);
    settle();
    QScrollBar* bar = page->verticalScrollBar();
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0) << "the page can scroll back up";
    // The wheel turned up (button 4) over the slider's middle.
    const auto wheelUpOver = [&](QWidget* w) {
        const QPoint at = w->mapToGlobal(w->rect().center());
        return qv::test::xdotool(
            {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "4"});
    };
    ASSERT_TRUE(wheelUpOver(slider));
    EXPECT_TRUE(waitUntil([&] { return bar->value() < scrolled; })) << "the page did not scroll";
    settle();
    EXPECT_EQ(page->distributionThreshold(), 1000);
    EXPECT_EQ(slider->value(), 1000);

    page->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return page->isActiveWindow(); }));
    slider->setFocus();
    ASSERT_TRUE(waitUntil([&] { return slider->hasFocus(); }));
    ASSERT_TRUE(wheelUpOver(slider));
    EXPECT_TRUE(waitUntil([&] { return slider->value() != 1000; }))
        << "a focused slider takes the wheel";
}

// At 1280 and 1920 pixels, in both looks: every card's help text reads whole
// (cut to four lines it stopped mid-word), and the overhead chart's reference
// labels stand clear of its curve (whose last value lies on the 300 ms line,
// where "300ms problem" stood) and read on the panel ("100ms healthy" in the
// green alone stood at 2.5:1 on the light look).
TEST_F(EventsPageTest, LookCheckCardsAndChartLabelsReadWhole) {
    Json series = timeseries();
    series["series"][0]["buckets"][1]["p95_ms"] = 1700;
    service.on("GET", "/api/v1/admin/events/timeseries", FakeResponse::json(series));
    for (const bool dark : {true, false}) {
        qv::test::LookScope look(dark);
        for (const int width : {1280, 1920}) {
            SCOPED_TRACE(
                QStringLiteral("%1 %2").arg(dark ? "dark" : "light").arg(width).toStdString());
            open(width);
            const QString name = QStringLiteral("%1_%2").arg(dark ? "dark" : "light").arg(width);
            EXPECT_TRUE(qv::test::looksRight(page->statsStrip(), "events_cards_" + name));
            EXPECT_TRUE(
                qv::test::looksRight(page->chartPanel("overheadPanel"), "events_overhead_" + name));
            page.reset();
        }
    }
}

// The charts failing: the message says in words what failed, and the five
// cards keep the height they have beside working charts (not the page's
// spare room, with the raw exception under them).
TEST_F(EventsPageTest, FailedChartsAreToldInWordsAndTheCardsKeepTheirSize) {
    open(1280);
    page->resize(1280, 800);
    settle();
    const auto cards = page->statsStrip()->cards();
    ASSERT_EQ(cards.size(), 5);
    const int height = cards.first()->height();
    ASSERT_GT(height, 0);

    // The refresh button, with the service down.
    service.on("GET", "/api/v1/admin/events/timeseries",
               FakeResponse::raw(503, "<html>Service Unavailable</html>", "text/html"));
    page->refreshButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->chartMessage().isEmpty(); }));
    settle();
    EXPECT_EQ(page->chartMessage(),
              "Error: could not load the event charts: the service is unavailable (HTTP 503). They "
              "are fetched again every few seconds.");
    EXPECT_FALSE(page->chartMessage().contains("ApiException"));
    for (events::StatCard* card : page->statsStrip()->cards())
        EXPECT_EQ(card->height(), height);
}

// A staff account's failures, in words.
TEST(EventsFormatTest, FailuresAreToldInWords) {
    const auto told = [](auto error) {
        return events::failureInWords(std::make_exception_ptr(error));
    };
    EXPECT_EQ(told(ApiException(503, "HTTP 503")), "the service is unavailable (HTTP 503)");
    EXPECT_EQ(told(ApiException(503, "Invalid JSON response")),
              "the service is unavailable (HTTP 503)");
    EXPECT_EQ(told(ApiException(500, "latency down")),
              "the service failed (HTTP 500): latency down");
    EXPECT_EQ(told(ApiException(403, "HTTP 403")), "the service refused it (HTTP 403)");
    EXPECT_EQ(told(ApiException(200, "Expected JSON array, got object")),
              "the service's answer could not be read");
    EXPECT_EQ(told(TimeoutError("Service request timed out after 15000 ms")),
              "the service did not answer in time");
    EXPECT_EQ(told(NetworkError("Service request failed: Connection refused")),
              "the service could not be reached");
}

// The header, the five cards and the people table are drawn in the program's
// own type (Baloo 2 headings, Nunito text), not the system's face.
TEST_F(EventsPageTest, TheHeaderAndCardsUseTheProgramsTypography) {
    ui::loadAppFonts();
    open(1280);
    auto* title = page->widget()->findChildren<QLabel*>().value(0);
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->text(), "Events");
    EXPECT_EQ(QFontInfo(title->font()).family(), "Baloo 2");
    EXPECT_EQ(title->font().pixelSize(), 22);
    for (events::StatCard* card : page->statsStrip()->cards()) {
        for (QLabel* label : card->findChildren<QLabel*>()) {
            const QString family = QFontInfo(label->font()).family();
            if (label->text() == card->model().value) {
                EXPECT_EQ(family, "Baloo 2") << label->text().toStdString();
                EXPECT_EQ(label->font().pixelSize(), 22);
            } else {
                EXPECT_EQ(family, "Nunito") << label->text().toStdString();
            }
        }
    }
}

// The details of an event open over the program, with room around their
// texts and the program's own buttons.
TEST_F(EventsPageTest, LookCheckEventDetailsOpenOverTheProgram) {
    ui::installLook(true);
    // The program's window on the screen, the dialog smaller than it.
    QWidget program;
    program.setGeometry(
        QGuiApplication::primaryScreen()->availableGeometry().adjusted(20, 20, -20, -20));
    auto* layout = new QVBoxLayout(&program);
    layout->setContentsMargins(0, 0, 0, 0);
    page = std::make_unique<AdminEventsPage>(*container, &program);
    layout->addWidget(page.get());
    program.show();
    ASSERT_TRUE(waitUntil([&] { return page->statsStrip()->cards().size() == 5; }));
    auto* feed = page->liveFeed();
    feed->headerButton()->click();
    auto* list = feed->list();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible() && list->model()->rowCount() == 2; }));
    clickOn(list->viewport(), list->tileRect(0).center());
    events::EventDetailsDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = feed->detailsDialog()) && dialog->isVisible(); }));
    settle();
    EXPECT_TRUE(qv::test::looksRight(dialog, QStringLiteral("event_details_over_program")));
    const QPoint off = dialog->frameGeometry().center() - program.frameGeometry().center();
    EXPECT_LE(std::abs(off.x()), 12) << "centred over the program";
    EXPECT_LE(std::abs(off.y()), 12) << "centred over the program";
    // The summary on the dialog's own background, not on a box of its own.
    auto* summary = dialog->findChild<QLabel*>(QStringLiteral("summary"));
    ASSERT_NE(summary, nullptr);
    const QImage drawn = dialog->grab().toImage();
    const QPoint inSummary = summary->mapTo(dialog, QPoint(summary->width() - 2, 1));
    EXPECT_EQ(drawn.pixelColor(inSummary), drawn.pixelColor(QPoint(dialog->width() - 4, 4)))
        << "behind the summary as behind the dialog";
    const QMargins margins = dialog->layout()->contentsMargins();
    EXPECT_GE(std::min({margins.left(), margins.top(), margins.right()}), 16);
    for (const char* action : {"Copy metadata", "Copy full event", "Close"})
        EXPECT_TRUE(dialog->action(QString::fromLatin1(action))->property("qvButton").isValid())
            << action;
    dialog->action(QStringLiteral("Close"))->click();
    // The fixture owns the page: it outlives the window.
    page->setParent(nullptr);
}

TEST_F(EventsPageTest, WithNoAccountsTheUserFilterTakesAnId) {
    open(1280);
    const auto pickWith = [&](const QString& typed, const QString& action) {
        page->userButton()->click();
        QDialog* dialog = nullptr;
        for (auto* d : page->findChildren<QDialog*>("userIdDialog"))
            if (d->isVisible())
                dialog = d;
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>()->setText(typed);
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->text() == action)
                b->click();
        settle();
    };
    pickWith("  4f0c2a9e-77aa  ", "Apply");
    ASSERT_TRUE(waitUntil([&] {
        return container->read(adminEventsChartProvider).userId == QString("4f0c2a9e-77aa");
    }));
    EXPECT_EQ(page->userButton()->text(), QString::fromUtf8("4f0c2a9e…"));
    pickWith("ignored", "Cancel");
    EXPECT_EQ(container->read(adminEventsChartProvider).userId, QString("4f0c2a9e-77aa"));
    pickWith("   ", "Apply");
    ASSERT_TRUE(waitUntil([&] { return !container->read(adminEventsChartProvider).userId; }));
    EXPECT_EQ(page->userButton()->text(), "Everyone");
}

} // namespace
} // namespace qv::admin::test
