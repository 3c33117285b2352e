/*
 * Checks an admin event feed at two levels: the list model by itself, and the whole events page
 * driven through its window. The model tests swap one event list for another and compare the row
 * signals recorded in between. The page tests share a fixture that fills a development service
 * with events before the page exists, then open the page, expand the feed and push further events
 * over the realtime channel. Each push waits until the test's own subscription has heard the
 * events, then moves the test clock on so that the feed merges them.
 */
#include "features/admin/admin_fixture.h"
#include "features/admin/events/window_input.h"

#include "core/services/clipboard/clipboard.h"
#include "core/services/realtime/realtime_client_provider.h"
#include "core/services/realtime/reverb_client.h"
#include "core/ui/app_notification.h"
#include "features/admin/admin_events_notifier.h"
#include "features/admin/admin_events_page.h"
#include "features/admin/events/events_panels.h"
#include "features/admin/events/live_feed_model.h"
#include "features/admin/events/live_feed_section.h"
#include "features/admin/events/live_feed_view.h"
#include "support/dev_admin_data.h"
#include "support/memory_clipboard.h"

#include <QImage>
#include <QPushButton>
#include <QScrollBar>

namespace qv::admin::test {
namespace {

using events::LiveFeedModel;
using events::LiveFeedView;

// Everything but the id and name is fixed, so two records made from the same id are equal and a
// test must change a field itself to get a changed event.
AdminEvent feedRecord(qint64 id, const char* name = "roundtrip.define") {
    AdminEvent e;
    e.id = id;
    e.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 30));
    e.category = QStringLiteral("api_call");
    e.name = QString::fromLatin1(name);
    e.status = QStringLiteral("success");
    return e;
}

QList<AdminEvent> recordsOf(std::initializer_list<qint64> ids) {
    QList<AdminEvent> out;
    for (qint64 id : ids)
        out.append(feedRecord(id));
    return out;
}

QList<qint64> modelIds(const LiveFeedModel& model) {
    QList<qint64> out;
    for (const AdminEvent& e : model.events())
        out.append(e.id);
    return out;
}

// What a model told its views while it moved from one list to the next.
struct ModelLog {
    // The connections live as long as the model and capture this, so the log has to stay where it
    // was built and the model must not change after the log is gone.
    explicit ModelLog(LiveFeedModel& model) {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                         [this](const QModelIndex&, int first, int last) {
                             inserted.append({first, last});
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                         [this](const QModelIndex&, int first, int last) {
                             removed.append({first, last});
                         });
        // Keeps only the first row of each changed range; a range of several rows would show up as
        // one entry.
        QObject::connect(
            &model, &QAbstractItemModel::dataChanged, &model,
            [this](const QModelIndex& from, const QModelIndex&) { changed.append(from.row()); });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [this] { ++resets; });
    }
    QList<std::pair<int, int>> inserted;
    QList<std::pair<int, int>> removed;
    QList<int> changed;
    int resets = 0;
};

TEST(LiveFeedModelTest, UpdatesRowsInPlace) {
    struct Case {
        const char* rule;
        QList<AdminEvent> from;
        QList<AdminEvent> to;
        QList<std::pair<int, int>> inserted;
        QList<std::pair<int, int>> removed;
        int resets;
    };
    // Newest first, so an id sits at row 200 - id.
    QList<AdminEvent> full;
    for (qint64 id = 200; id >= 1; --id)
        full.append(feedRecord(id));
    // Ids 213 to 201 are new, which is 13 rows at 0 to 12. Ids 13 to 1 drop out; id 13 was at row
    // 200 - 13 = 187, hence 187 to 199. Those are row numbers of the old list, so the case also
    // requires the removal to come before the insertion, which would have moved them down by 13.
    QList<AdminEvent> merged;
    for (qint64 id = 213; id >= 14; --id)
        merged.append(feedRecord(id));
    // Inserted rows are numbered in the list as it stands at that moment. For the repeated id, 5
    // goes in at row 0 and gives 5, 4, 4, 3; the third 4 then lands at row 3.
    const QList<Case> cases{
        {"a merge inserts the new events on top and drops the oldest",
         full,
         merged,
         {{0, 12}},
         {{187, 199}},
         0},
        {"the seed into an empty feed is one insertion", {}, recordsOf({3, 2, 1}), {{0, 2}}, {}, 0},
        {"a late event lands between kept rows",
         recordsOf({9, 7, 5}),
         recordsOf({9, 8, 7, 5}),
         {{1, 1}},
         {},
         0},
        {"an equal list changes nothing", recordsOf({3, 2, 1}), recordsOf({3, 2, 1}), {}, {}, 0},
        {"a repeated id is a row of its own",
         recordsOf({4, 4, 3}),
         recordsOf({5, 4, 4, 4, 3}),
         {{0, 0}, {3, 3}},
         {},
         0},
        {"kept rows in another order make a new list",
         recordsOf({1, 2, 3}),
         recordsOf({3, 2, 1}),
         {},
         {},
         1},
        {"an empty feed removes every row", recordsOf({3, 2, 1}), {}, {}, {{0, 2}}, 0},
    };
    for (const Case& c : cases) {
        LiveFeedModel model;
        model.setEvents(c.from);
        // Attached after the first fill, so only the signals of the second setEvents are recorded.
        ModelLog log(model);
        model.setEvents(c.to);
        EXPECT_EQ(model.events(), c.to) << c.rule;
        EXPECT_EQ(log.inserted, c.inserted) << c.rule;
        EXPECT_EQ(log.removed, c.removed) << c.rule;
        EXPECT_EQ(log.resets, c.resets) << c.rule;
        EXPECT_TRUE(log.changed.isEmpty()) << c.rule;
    }
}

TEST(LiveFeedModelTest, AKeptEventWithNewFieldsIsRedrawnNotReplaced) {
    LiveFeedModel model;
    model.setEvents(recordsOf({2, 1}));
    ModelLog log(model);
    QList<AdminEvent> next = recordsOf({2, 1});
    // The id stays the same and only a field differs, so the model has to match the rows by id and
    // report row 1 as changed.
    next[1].durationMs = 40;
    model.setEvents(next);
    EXPECT_EQ(log.changed, QList<int>{1});
    EXPECT_TRUE(log.inserted.isEmpty());
    EXPECT_EQ(model.eventAt(1).durationMs, 40);
}

// The events page over the development service's admin data: accounts,
// charts, a seed of its newest events and new ones on the admin channel.
class LiveFeedPageTest : public AdminFixture {
protected:
    // The clipboard override is in place before any test builds the page, so the page gets the
    // memory clipboard that the tests read back.
    LiveFeedPageTest() {
        container->overrideWith(clipboardProvider, clipboardOverride);
        for (int i = 0; i < 200; ++i)
            dev.publishEvent(); // nobody listens yet: they make the seed
        signIn(staff());
    }

    // The ASSERT macros return from the function they stand in, so this helper and the others that
    // use them must return void.
    void open() {
        page = std::make_unique<AdminEventsPage>(*container);
        page->resize(1100, 900);
        page->show();
        ASSERT_TRUE(
            waitUntil([&] { return page->windowHandle() && page->windowHandle()->isExposed(); }));
        // The constructor published 200 events, so this header text means the seed has landed.
        // Events streamed later are then real additions.
        ASSERT_TRUE(waitUntil([&] { return feed()->headerText().startsWith("200 shown"); }));
        const QString channel = QString::fromLatin1(AdminEventsNotifier::kChannel);
        ASSERT_TRUE(realtime.waitForSubscriber(channel));
        // The test hears the channel after the feed: once it has an event,
        // so has the feed.
        auto client = qv::test::run(state::future(*container, realtimeClientProvider));
        stream = client->subscribe(channel);
        stream->listen(&context, [this](const RealtimeEvent&) { ++heard; });
        settle();
    }
    events::LiveFeedSection* feed() { return page->liveFeed(); }
    LiveFeedView* list() { return feed()->list(); }

    // Does not settle, so that a test can look at the very first frame; tests that need a finished
    // layout call settle themselves.
    void expand() {
        clickOn(feed()->headerButton());
        ASSERT_TRUE(feed()->isExpanded());
        // One turn of the event loop: what it paints is the first frame.
        QCoreApplication::processEvents();
        page->ensureWidgetVisible(list(), 0, 0);
    }

    // New events arrive and the feed merges them, as on a busy Sunday.
    void stream_in(int count) {
        // The count runs on through the whole test, so each call measures from where it stood.
        const int before = heard;
        for (int i = 0; i < count; ++i)
            dev.publishEvent();
        ASSERT_TRUE(waitUntil([&] { return heard == before + count; }));
        // Hearing the events only shows that they were delivered. The merge waits for the flush
        // interval, which passes on the test clock and not in real time.
        time.advance(AdminEventsNotifier::kFlushMs);
        settle();
    }

    // A point on a row's tile (clear of the copy icon), in the page window.
    QPoint onRow(int row, int dx = 60) {
        // The tile is in viewport coordinates while pointer events go to the page's window, hence
        // the mapping. The row has to be scrolled into view.
        const QRect tile = list()->tileRect(row);
        return list()->viewport()->mapTo(page.get(), QPoint(tile.left() + dx, tile.center().y()));
    }
    QWindow* window() { return page->windowHandle(); }

    qv::test::DevAdminData dev{service, realtime, [](const RecordedRequest&) { return true; }};
    std::shared_ptr<qv::test::MemoryClipboard> clipboard =
        std::make_shared<qv::test::MemoryClipboard>();
    // Hands out the fixture's own instance, so what the page copies can be read from the clipboard
    // member.
    state::Provider<std::shared_ptr<Clipboard>> clipboardOverride{
        "liveFeedClipboard",
        [this](state::Ref&) -> std::shared_ptr<Clipboard> { return clipboard; }};
    // As a member of the derived fixture it is destroyed before the base fixture's container,
    // which it was built from.
    std::unique_ptr<AdminEventsPage> page;
    QObject context;
    std::shared_ptr<RealtimeStream> stream;
    int heard = 0;
};

TEST_F(LiveFeedPageTest, TheFirstFrameAfterExpandingHasItsRowsFourPixelsApart) {
    open();
    expand();
    const QRect shown(list()->viewport()->mapTo(page.get(), QPoint(0, 0)),
                      list()->viewport()->size());
    const QImage frame = page->grab(shown).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(list()->height(), LiveFeedView::kMaxHeight);
    EXPECT_GT(list()->verticalScrollBar()->maximum(), 0) << "scrolls inside";

    // Down a column inside the tiles: a border line, the tile, a border line,
    // four pixels of the background, the next tile's border.
    const QRgb background = frame.pixel(frame.width() / 2, list()->tileRect(0).bottom() + 2);
    const int x = list()->tileRect(0).left() + 22;
    // Holds the y where each run of non-background pixels starts. Inside a tile this column has
    // the background colour, so each tile adds two entries: its top border at an even index and
    // its bottom border at the odd one after it.
    QList<int> borders;
    for (int y = 0; y < frame.height(); ++y) {
        const bool line = frame.pixel(x, y) != background;
        const bool above = y > 0 && frame.pixel(x, y - 1) != background;
        if (line && !above)
            borders.append(y);
    }
    const int tile = list()->tileRect(0).height();
    ASSERT_GE(borders.size(), 2 * 8) << "at least eight whole tiles shown";
    // With a tile 40 pixels high at y 0, the entries are 0, 39 and 44: 39 - 0 is the height less
    // one, and 44 - 39 is one plus the gap of four. The condition stops before a tile that the
    // lower edge may cut off.
    for (int i = 0; i + 2 < borders.size() && borders[i + 2] < frame.height() - tile; i += 2) {
        EXPECT_EQ(borders[i + 1] - borders[i], tile - 1) << "tile " << i / 2;
        EXPECT_EQ(borders[i + 2] - borders[i + 1], 1 + events::EventTileDelegate::kGap)
            << "gap after tile " << i / 2;
    }
    // Each tile shows its name in the text colour.
    for (int row = 0; row < 8; ++row) {
        const QRect t = list()->tileRect(row);
        int ink = 0;
        // Leaves out four pixels at the top and bottom so that the border lines don't count as
        // ink.
        for (int y = t.top() + 4; y < t.bottom() - 4; ++y)
            for (int px = t.left() + 26; px < t.left() + 120; ++px)
                ink += frame.pixel(px, y) != background;
        EXPECT_GT(ink, 20) << "row " << row;
    }
}

TEST_F(LiveFeedPageTest, TwentyOfTwentyTapsOpenTheTappedRowWhileEventsStreamIn) {
    open();
    expand();
    settle();
    int opened = 0;
    for (int tap = 0; tap < 20; ++tap) {
        // A point of the list as the operator sees it, and the row shown there.
        QPoint inList(list()->tileRect(0).left() + 60, 20 + (tap % 6) * 50);
        // In a gap indexAt still gives a row, though its tile doesn't contain the point. Ten
        // pixels clear the gap of four but may lead into the next row, so the row is looked up
        // again.
        int row = list()->indexAt(inList).row();
        if (!list()->tileRect(row).contains(inList))
            inList.ry() += 10; // the gap between two rows
        row = list()->indexAt(inList).row();
        ASSERT_TRUE(list()->tileRect(row).contains(inList));
        const QPoint at = list()->viewport()->mapTo(page.get(), inList);
        // Remembered by id because the merge below shifts the row numbers: the same row may hold
        // another event by the time of the release.
        const qint64 id = list()->feedModel()->eventAt(row).id;
        moveTo(window(), at);
        pressAt(window(), at);
        stream_in(1 + tap % 3); // a merge between press and release
        releaseAt(window(), at);
        settle();
        events::EventDetailsDialog* dialog = feed()->detailsDialog();
        if (!dialog) {
            // Records the failure and goes on, so the remaining taps are still tried and the final
            // count tells how many worked.
            ADD_FAILURE() << "no details after tap " << tap << " on row " << row;
            continue;
        }
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Event #%1").arg(id)) << "tap " << tap;
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        opened += dialog->windowTitle() == QStringLiteral("Event #%1").arg(id);
        // Still one dialog: another tap while it is open opens none.
        stream_in(2);
        // Emitted directly because the open dialog is window modal and would keep a real tap from
        // reaching the list.
        emit list()->detailsRequested(list()->feedModel()->eventAt(0));
        EXPECT_EQ(page->window()->findChildren<events::EventDetailsDialog*>().size(), 1);
        dialog->action("Close")->click();
        // Carries out pending deferred deletes now, so that the next tap starts without the closed
        // dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(feed()->detailsDialog(), nullptr);
    }
    EXPECT_EQ(opened, 20);
}

TEST_F(LiveFeedPageTest, NewEventsComeInOnTopUnlessThePointerIsOverTheList) {
    open();
    expand();
    settle();
    // Pointer elsewhere: the newest event is the first row.
    moveTo(window(), QPoint(5, 5));
    stream_in(3);
    EXPECT_EQ(list()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(list()->feedModel()->eventAt(0).id,
              container->read(adminEventsProvider).events.first().id);
    // Pointer over a row: that row stays under it while events come in.
    const QPoint at = onRow(2);
    moveTo(window(), at);
    settle();
    // Looks up the row at the same window point each time it is called. Merges may change the row
    // number there, so the test compares event ids.
    const auto rowAt = [&] {
        return list()->indexAt(list()->viewport()->mapFrom(page.get(), at)).row();
    };
    const qint64 under = list()->feedModel()->eventAt(rowAt()).id;
    // Two merges in a row, so the position has to hold repeatedly and not just once.
    stream_in(4);
    stream_in(2);
    EXPECT_EQ(list()->feedModel()->eventAt(rowAt()).id, under);
    // Pointer gone: back to the newest.
    moveTo(window(), QPoint(5, 5));
    settle();
    EXPECT_EQ(list()->verticalScrollBar()->value(), 0);
}

TEST_F(LiveFeedPageTest, TheCopyIconCopiesTheEventAndSaysSoForTwoSeconds) {
    open();
    expand();
    settle();
    const qint64 id = list()->feedModel()->eventAt(1).id;
    const QRect copy = list()->copyRect(1);
    const QPoint at = list()->viewport()->mapTo(page.get(), copy.center());
    clickAt(window(), at);
    settle();
    // Ties down the start of the copied JSON: two-space indentation with id as the first key.
    EXPECT_TRUE(clipboard->text().startsWith(QStringLiteral("{\n  \"id\": %1,").arg(id)));
    EXPECT_EQ(feed()->detailsDialog(), nullptr) << "the copy icon opens no details";
    QList<ui::ToastCard*> toasts = page->window()->findChildren<ui::ToastCard*>();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0]->spec().message, QStringLiteral("Copied event #%1 to clipboard").arg(id));
    // Checks the duration the toast was given; the test doesn't wait for it to disappear.
    EXPECT_EQ(toasts[0]->spec().durationMs, 2000);
}

} // namespace
} // namespace qv::admin::test
