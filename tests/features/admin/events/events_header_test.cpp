/*
 * Works the header of the events page with clicks and keys against a fake service, and checks that
 * the cards and chart legends really draw their icons. The fixture registers the replies and signs
 * in while it is constructed; each test then calls open(), which builds the page and waits until
 * charts, cards and accounts have arrived. After that the tests compare what the page shows with
 * the chart state in the container and with the requests the service recorded. Drawing is checked
 * by counting the pixels that differ from the background.
 */
#include "features/admin/admin_fixture.h"
#include "features/admin/events/window_input.h"

#include "features/admin/admin_events_page.h"
#include "features/admin/admin_people.h"
#include "features/admin/events/chart_views.h"
#include "features/admin/events/events_panels.h"
#include "features/admin/events/user_picker_sheet.h"

#include <QImage>
#include <QPushButton>

namespace qv::admin::test {
namespace {

// Two series with one bucket each. The legend test relies on their names and order: the first has
// a description to show, the second has none.
Json headerSeries() {
    const auto b = [](const char* t) {
        return Json{{"t", t}, {"count", 4}, {"fail_count", 1}, {"p95_ms", 900}};
    };
    return Json{
        {"range", "1h"},
        {"bucket_seconds", 60},
        {"to", "2026-03-01T10:00:09Z"},
        {"series",
         {{{"name", "roundtrip.detect-gemini"}, {"buckets", {b("2026-03-01T09:50:00Z")}}},
          {{"name", "roundtrip.transcript-batch"}, {"buckets", {b("2026-03-01T09:50:00Z")}}}}},
        {"deploy_markers", Json::array()}};
}

class EventsHeaderTest : public AdminFixture {
protected:
    // The replies are registered before open() builds the page, as the page starts fetching once
    // it is there.
    EventsHeaderTest() {
        service.on("GET", "/api/v1/admin/events/timeseries", FakeResponse::json(headerSeries()));
        service.on("GET", "/api/v1/admin/events/detect-latency",
                   FakeResponse::json(Json{{"range", "1h"},
                                           {"bucket_seconds", 60},
                                           {"to", "2026-03-01T10:00:09Z"},
                                           {"buckets", Json::array()}}));
        service.on("GET", "/api/v1/admin/events/stats",
                   FakeResponse::json(Json{{"stats",
                                            {{{"category", "api_call"},
                                              {"name", "roundtrip.detect-gemini"},
                                              {"status", "success"},
                                              {"count", 10}}}}}));
        service.on("GET", "/api/v1/admin/events",
                   FakeResponse::json(Json{{"events", Json::array()}}));
        // The reply is not in the picker's order, and one account has an empty name, so the rows
        // expected later show both the ordering by title and the fall back to the email.
        service.on("GET", "/api/v1/admin/users",
                   FakeResponse::json(Json{{"users",
                                            {account("u-3", "samuel", "samuel@church.example"),
                                             account("u-1", "", "zed@church.example"),
                                             account("u-2", "Abigail", "abi@church.example")}}}));
        signIn(staff());
    }

    void open() {
        page = std::make_unique<AdminEventsPage>(*container);
        page->resize(1280, 900);
        page->show();
        // Clicks and grabs need a window that is on the screen. windowHandle() is null until the
        // native window exists, so it is tested first.
        ASSERT_TRUE(
            waitUntil([&] { return page->windowHandle() && page->windowHandle()->isExposed(); }));
        ASSERT_TRUE(waitUntil([&] { return page->chartPanel("volumePanel") != nullptr; }));
        // Five cards are expected although the reply holds a single statistics entry: their number
        // does not follow the entries.
        ASSERT_TRUE(waitUntil([&] { return page->statsStrip()->cards().size() == 5; }));
        // The accounts come with a request of their own; a picker opened before its answer could
        // lack rows.
        ASSERT_TRUE(
            waitUntil([&] { return container->read(adminPeopleProvider).users.size() == 3; }));
        settle();
    }
    // Matches the start of the target, so that requests for different ranges count alike whatever
    // their query. Each match adds 1.
    int timeseriesRequests() {
        int n = 0;
        for (const RecordedRequest& r : service.requests())
            n += r.target.startsWith("/api/v1/admin/events/timeseries");
        return n;
    }
    // Looked up anew on each call, from the window rather than the page. It gives null once a
    // closed sheet has been deleted, which the picker test uses as its sign of closing.
    events::UserPickerSheet* sheet() {
        return page->window()->findChild<events::UserPickerSheet*>();
    }

    // A member of the derived fixture, so it is destroyed before the base's container, which the
    // page was built on.
    std::unique_ptr<AdminEventsPage> page;
};

// Pixels of an image that are not the most common colour.
int inkIn(const QImage& image, const QRect& area) {
    // The background is taken from the whole image, not from the area alone, since an icon may
    // cover most of its own small rectangle. The area is in image pixels and has to lie within the
    // image.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > most)
            most = it.value(), background = it.key();
    int ink = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=: a 12 pixel
    // icon with its top at 10 covers rows 10 to 21.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ink += image.pixel(x, y) != background;
    return ink;
}

TEST_F(EventsHeaderTest, TheSelectedRangeStaysSelectedWhenClickedAgain) {
    open();
    // Taken after open(), so the requests of the first load do not count against the click.
    const int before = timeseriesRequests();
    clickOn(page->rangePill("1h"));
    // Gives a request that the click might have started the time to arrive; without it the counts
    // could match too early.
    settle();
    EXPECT_TRUE(page->rangePill("1h")->isChecked());
    EXPECT_EQ(timeseriesRequests(), before) << "the range it has is not fetched again";

    clickOn(page->rangePill("6h"));
    EXPECT_TRUE(page->rangePill("6h")->isChecked());
    EXPECT_FALSE(page->rangePill("1h")->isChecked());
    // A second click on a checked pill, this time one that the user chose: it must not toggle off.
    clickOn(page->rangePill("6h"));
    EXPECT_TRUE(page->rangePill("6h")->isChecked());
}

TEST_F(EventsHeaderTest, HeaderCardsAndLegendsDrawTheirIcons) {
    open();
    auto* user = page->userButton();
    EXPECT_EQ(user->text(), "Everyone");
    EXPECT_EQ(user->iconSize(), QSize(18, 18));
    EXPECT_GT(inkIn(user->grab().toImage(), QRect(QPoint(0, 0), user->size())), 0);
    auto* refresh = page->refreshButton();
    EXPECT_TRUE(refresh->text().isEmpty()) << "an icon, not a text glyph";
    EXPECT_FALSE(refresh->icon().isNull());
    EXPECT_EQ(refresh->toolTip(), "Re-fetch timeseries from server");
    EXPECT_GT(inkIn(refresh->grab().toImage(), QRect(QPoint(0, 0), refresh->size())), 20);

    for (events::StatCard* card : page->statsStrip()->cards()) {
        auto* info = card->findChild<QWidget*>("statInfoIcon");
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->size(), QSize(12, 12));
        // At the right end of the title row.
        EXPECT_GE(info->geometry().right(), card->width() - 12 - 2);
        EXPECT_LT(info->geometry().top(), 24);
        // The whole card is drawn, so that the card's own colour is the background, and then only
        // the icon's rectangle is counted.
        const QImage drawn = card->grab().toImage();
        EXPECT_GT(inkIn(drawn, info->geometry()), 8);
    }

    QList<events::LegendChip*> chips =
        page->chartPanel("volumePanel")->findChildren<events::LegendChip*>();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_TRUE(chips[0]->hasInfoIcon()) << "roundtrip.detect-gemini has a description";
    EXPECT_EQ(chips[0]->infoIconRect().size(), QSize(11, 11));
    EXPECT_GT(inkIn(chips[0]->grab().toImage(), chips[0]->infoIconRect()), 4);
    EXPECT_FALSE(chips[1]->hasInfoIcon()) << "no description, no icon";
    EXPECT_EQ(chips[1]->toolTip(), "Tap to toggle this series");
}

TEST_F(EventsHeaderTest, ThePickerListsAccountsWithTheirEmailBelowTheName) {
    open();
    clickOn(page->userButton());
    ASSERT_NE(sheet(), nullptr);
    ASSERT_TRUE(sheet()->isVisible());
    // The panel may take 60% of the page, with one pixel for rounding: 541 at a page height of
    // 900.
    EXPECT_LE(sheet()->panel()->height(), page->height() * 0.6 + 1);
    const QList<events::UserPickerRow*> rows = sheet()->rows();
    // The three accounts and "Everyone".
    ASSERT_EQ(rows.size(), 4);
    struct Row {
        QString title, subtitle;
        bool selected;
    };
    // "Everyone" is selected as no user has been chosen yet. The account without a name shows its
    // email as the title and so has no second line.
    const QList<Row> expected{{"Everyone", "", true},
                              {"Abigail Doe", "abi@church.example", false},
                              {"samuel Doe", "samuel@church.example", false},
                              {"zed@church.example", "", false}};
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->title(), expected[i].title) << i;
        EXPECT_EQ(rows[i]->subtitle(), expected[i].subtitle) << i;
        EXPECT_EQ(rows[i]->isSelected(), expected[i].selected) << i;
        if (!expected[i].subtitle.isEmpty()) {
            EXPECT_EQ(rows[i]->subtitleFont().pixelSize(), 11) << i;
            EXPECT_GT(rows[i]->subtitleRect().top(), rows[i]->titleRect().bottom()) << i;
            EXPECT_GT(inkIn(rows[i]->grab().toImage(), rows[i]->subtitleRect()), 20) << i;
        }
    }
    // A tap on the shade closes it without a choice.
    clickOn(sheet(), QPoint(5, 5));
    // A closed sheet is deleted later, through a posted event. Sending those events now makes the
    // deletion happen before sheet() looks for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_FALSE(container->read(adminEventsChartProvider).userId);

    clickOn(page->userButton());
    // Row 2 is samuel, after "Everyone" and Abigail, so the filter becomes u-3.
    clickOn(sheet()->rows()[2]);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(container->read(adminEventsChartProvider).userId, QString("u-3"));
    // The button shows the first name alone, where the row says "samuel Doe".
    ASSERT_TRUE(waitUntil([&] { return page->userButton()->text() == "samuel"; }))
        << page->userButton()->text().toStdString();
    clickOn(page->userButton());
    // The earlier sheet is gone, so this new one has to take its selection from the chosen filter.
    EXPECT_TRUE(sheet()->rows()[2]->isSelected());
    EXPECT_FALSE(sheet()->rows()[0]->isSelected());
    keyClick(sheet(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet(), nullptr);
}

} // namespace
} // namespace qv::admin::test
