/*
 * Follows an update check from the feed's XML to the reports it leaves behind. The first tests
 * take the parts alone: engine events turned into reports by UpdaterDiagnostics, the comparison of
 * versions, and the parsing of a feed into an Appcast. The later ones run initAutoUpdater with a
 * real AppcastUpdateEngine, most of them against a fake service, and read the outcome from a
 * Recorder. One recorder serves both the diagnostics and initAutoUpdater, so its list holds the
 * reports of both in the order they came.
 */
#include "base/errors.h"
#include "core/update/appcast_update_engine.h"
#include "core/update/auto_updater.h"
#include "support/fake_service.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace qv::update;
using qv::test::FakeResponse;

// The fields stand in the order of the reporter's arguments. The defaulted comparison lets a test
// check a whole report at once.
struct Report {
    QString code, error, context;
    bool operator==(const Report&) const = default;
};
// GoogleTest finds this operator through the namespace of Report, so it has to stay beside the
// type; without it a failed comparison would print raw bytes instead of the three texts.
std::ostream& operator<<(std::ostream& os, const Report& r) {
    return os << r.code.toStdString() << " | " << r.error.toStdString() << " | "
              << r.context.toStdString();
}

// The reporter captures this, so a recorder must stay where it is and outlive whatever may still
// report to it.
struct Recorder {
    std::vector<Report> reports;
    UpdaterDiagnostics::Reporter reporter() {
        return [this](QString code, QString error, QString context) {
            reports.push_back({code, error, context});
        };
    }
};

// The arguments are the version, the display version and the file address, in that order. Passing
// {} leaves a field unset, which is not the same as an empty string.
UpdateItem item(std::optional<QString> v, std::optional<QString> d, std::optional<QString> f) {
    return {std::move(v), std::move(d), std::move(f)};
}

// Every engine event gives exactly one report of the table.
TEST(UpdaterDiagnosticsTest, EachEventGivesItsOneReport) {
    const QString url = QStringLiteral("https://quorvantis.app/d/QuorVantis-1.5.0.exe");
    struct Case {
        const char* name;
        std::function<void(UpdaterDiagnostics&)> fire;
        Report expected;
    };
    // What is absent still has to show in the text, and not in one way: a version becomes "?", a
    // display version or file address "null", an error message "unknown", and a feed that is not
    // there counts as 0 items.
    const Case cases[] = {
        {"internal error",
         [](auto& d) { d.onUpdaterError(UpdateError{"bad signature"}); },
         {"update-002", "bad signature", "Sparkle/WinSparkle internal error"}},
        {"internal error without message",
         [](auto& d) { d.onUpdaterError(std::nullopt); },
         {"update-002", "unknown", "Sparkle/WinSparkle internal error"}},
        {"checking with feed",
         [](auto& d) {
             d.onCheckingForUpdate(Appcast{{UpdateItem{}, UpdateItem{}, UpdateItem{}}});
         },
         {"update-003", "checking for update", "feed has 3 items"}},
        {"checking without feed",
         [](auto& d) { d.onCheckingForUpdate(std::nullopt); },
         {"update-003", "checking for update", "feed has 0 items"}},
        {"available",
         [&](auto& d) { d.onUpdateAvailable(item("1.5.0+60", "1.5.0", url)); },
         {"update-004", "update available: 1.5.0+60", "displayVersion=1.5.0 fileURL=" + url}},
        {"available without fields",
         [](auto& d) { d.onUpdateAvailable(UpdateItem{}); },
         {"update-004", "update available: ?", "displayVersion=null fileURL=null"}},
        {"not available",
         [](auto& d) { d.onUpdateNotAvailable(std::nullopt); },
         {"update-005", "no update available", "up to date or check failed"}},
        {"not available after error",
         [](auto& d) { d.onUpdateNotAvailable(UpdateError{"HTTP 404"}); },
         {"update-005", "no update available (HTTP 404)", "up to date or check failed"}},
        {"downloaded",
         [&](auto& d) { d.onUpdateDownloaded(item("1.5.0+60", {}, url)); },
         {"update-006", "update downloaded: 1.5.0+60", "pre-install, fileURL=" + url}},
        {"about to quit",
         [](auto& d) { d.onBeforeQuitForUpdate(UpdateItem{}); },
         {"update-007", "about to quit for update to ?", "last event before restart"}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh recorder, so the count of one is its own. The size is asserted
        // before the first report is read, since indexing an empty vector is undefined.
        Recorder rec;
        UpdaterDiagnostics diagnostics(rec.reporter());
        c.fire(diagnostics);
        ASSERT_EQ(rec.reports.size(), 1u) << c.name;
        EXPECT_EQ(rec.reports[0], c.expected) << c.name;
    }
}

TEST(AppcastTest, ComparesVersionsNumerically) {
    // Compared as text, 1.10.0 would come before 1.9.9, because the character 1 sorts before 9.
    EXPECT_GT(compareVersions("1.10.0", "1.9.9"), 0);
    // A version without a build number equals the one with build 0. The build decides only when
    // the parts before it are equal: 1.4.2+57 is still below 1.4.3.
    EXPECT_EQ(compareVersions("1.4.2", "1.4.2+0"), 0);
    EXPECT_GT(compareVersions("1.4.2+58", "1.4.2+57"), 0);
    EXPECT_LT(compareVersions("1.4.2+57", "1.4.3"), 0);
}

// The two items carry their versions in the two forms a feed may use: attributes of the enclosure
// in the first, elements of their own in the second. The newer item comes last, so taking the
// first one would not pass. The text starts right after the opening bracket because an XML
// declaration must be the very first thing in a document.
const QByteArray kFeed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>QuorVantis</title>
    <item>
      <title>1.4.2</title>
      <enclosure url="https://quorvantis.app/d/QuorVantis-1.4.2.exe" sparkle:version="1.4.2+57"
                 sparkle:shortVersionString="1.4.2" length="1" type="application/octet-stream"/>
    </item>
    <item>
      <title>1.5.0</title>
      <sparkle:version>1.5.0+61</sparkle:version>
      <sparkle:shortVersionString>1.5.0</sparkle:shortVersionString>
      <enclosure url="https://quorvantis.app/d/QuorVantis-1.5.0.exe" length="1" type="application/octet-stream"/>
    </item>
  </channel>
</rss>)";

TEST(AppcastTest, ReadsItemsFromAttributesAndElements) {
    const Appcast feed = parseAppcast(kFeed);
    ASSERT_EQ(feed.items.size(), 2u);
    EXPECT_EQ(feed.items[0].versionString, QStringLiteral("1.4.2+57"));
    EXPECT_EQ(feed.items[0].displayVersionString, QStringLiteral("1.4.2"));
    EXPECT_EQ(feed.items[1].versionString, QStringLiteral("1.5.0+61"));
    EXPECT_EQ(feed.items[1].fileUrl,
              QStringLiteral("https://quorvantis.app/d/QuorVantis-1.5.0.exe"));
    // The first text is broken XML, with an item that is never closed; the second is well formed
    // but no feed. Both must end in the same error type, not in an empty feed.
    EXPECT_THROW(parseAppcast("<rss><channel><item></channel>"), qv::FormatError);
    EXPECT_THROW(parseAppcast("<html/>"), qv::FormatError);
}

class AutoUpdaterTest : public ::testing::Test {
protected:
    // Runs one whole check for the given installed version and returns its reports. A test must
    // register the service's answer before it calls this.
    std::vector<Report> check(const QString& installed) {
        AppcastUpdateEngine engine(installed);
        Recorder rec;
        UpdaterDiagnostics diagnostics(rec.reporter());
        qv::test::run(
            initAutoUpdater(engine, diagnostics, service.baseUrl() + "/", rec.reporter()));
        // Checked after every run through here, so it holds for a failed fetch as well as for a
        // feed that was read.
        EXPECT_EQ(engine.checkInterval(), 0);
        return rec.reports;
    }
    qv::test::FakeService service;
};

TEST_F(AutoUpdaterTest, NewerItemInFeedIsAvailable) {
    service.on("GET", "/updates/appcast-windows.xml",
               FakeResponse::raw(200, kFeed, "application/rss+xml"));
    // The installed version equals the first item, so only 1.5.0+61 is newer.
    const auto reports = check("1.4.2+57");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], (Report{"update-003", "checking for update", "feed has 2 items"}));
    EXPECT_EQ(reports[1].code, "update-004");
    EXPECT_EQ(reports[1].error, "update available: 1.5.0+61");
    EXPECT_EQ(service.requests("GET", "/updates/appcast-windows.xml").size(), 1);
}

TEST_F(AutoUpdaterTest, NothingNewerIsUpToDate) {
    service.on("GET", "/updates/appcast-windows.xml",
               FakeResponse::raw(200, kFeed, "application/rss+xml"));
    // Equal to the newest item: an update has to be strictly newer to be offered.
    const auto reports = check("1.5.0+61");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1],
              (Report{"update-005", "no update available", "up to date or check failed"}));
}

TEST_F(AutoUpdaterTest, FailedFetchIsReportedAndTheProgramGoesOn) {
    service.on("GET", "/updates/appcast-windows.xml", FakeResponse::status(404));
    const auto reports = check("1.0.0+1");
    // A failed fetch gives three reports where a good one gives two: the check with 0 items, the
    // error, and then the usual end with the error's text in brackets.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], (Report{"update-003", "checking for update", "feed has 0 items"}));
    EXPECT_EQ(reports[1].code, "update-002");
    EXPECT_EQ(reports[2].code, "update-005");
    EXPECT_TRUE(reports[2].error.startsWith("no update available ("));
}

// The engine going while the feed has not answered (the program closing soon
// after its start) ends the check at once, with nothing reported: a check
// left waiting on a reply deleted unanswered would stay suspended for good.
TEST_F(AutoUpdaterTest, AFetchStillWaitingEndsWithTheEngine) {
    service.on("GET", "/updates/appcast-windows.xml",
               FakeResponse::raw(200, kFeed, "application/rss+xml").hang());
    // Held by pointer so that it can be destroyed in the middle of the check, while the recorder
    // and the diagnostics live on.
    auto engine = std::make_unique<AppcastUpdateEngine>("1.0.0+1");
    Recorder rec;
    UpdaterDiagnostics diagnostics(rec.reporter());
    auto check = qv::test::launch(
        initAutoUpdater(*engine, diagnostics, service.baseUrl(), rec.reporter()));
    // The request must have reached the service first; otherwise the engine might go before any
    // fetch was waiting, and the test would show nothing.
    ASSERT_TRUE(service.waitForRequests(1));
    EXPECT_FALSE(check->done);
    engine.reset();
    // No events are processed after the reset, so the check has to finish inside the engine's
    // destruction.
    EXPECT_TRUE(check->done);
    EXPECT_NO_THROW(check->get());
    EXPECT_TRUE(rec.reports.empty());
    service.releaseHeld();
}

TEST(AutoUpdaterStartTest, BrokenSetupIsReportedAsUpdate001) {
    AppcastUpdateEngine engine("1.0.0+1");
    Recorder rec;
    UpdaterDiagnostics diagnostics(rec.reporter());
    qv::test::run(initAutoUpdater(engine, diagnostics, "not a site", rec.reporter()));
    // The setup fails before any check starts, so not even update-003 is reported. None of the
    // engine events in the table above gives update-001.
    ASSERT_EQ(rec.reports.size(), 1u);
    EXPECT_EQ(rec.reports[0].code, "update-001");
    EXPECT_EQ(rec.reports[0].context,
              "auto-updater init and feed fetch failed (appcast-windows.xml)");
}

} // namespace
