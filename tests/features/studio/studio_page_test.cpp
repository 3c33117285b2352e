/*
 * Drives the studio page and its tabs as real widgets against a fake service and a fake clock, and
 * checks what is shown, copied, exported, requested and saved. The fixture installs provider
 * overrides and a default transcript list; a test registers the replies it needs, acts through
 * clicks or the controller, and then looks at the widgets, the recorded requests and the
 * container's state. Where a change reaches the widgets through the event loop, settle() or
 * waitUntil() has to come between the action and the check.
 */
#include "core/services/auth/auth_notifier.h"
#include "core/services/clipboard/clipboard.h"
#include "core/services/preferences/display_settings_writer.h"
#include "core/ui/app_notification.h"
#include "core/ui/column_split_grip.h"
#include "core/ui/look.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"
#include "document_tools.h"
#include "features/studio/data/studio_repository.h"
#include "features/studio/page/studio_tabs.h"
#include "features/studio/page/studio_texts.h"
#include "features/studio/page/studio_widgets.h"
#include "features/studio/state/studio_controller.h"
#include "features/studio/state/studio_layout.h"
#include "features/studio/studio_page.h"
#include "studio_fixture.h"
#include "studio_generations.h"
#include "support/look_check.h"
#include "support/memory_clipboard.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qv::studio {
namespace {

using qv::test::FakeResponse;
using qv::test::waitUntil;

// As the first base of the test class it is constructed before the base that holds the fake time
// source. The theme host therefore exists before a test's clock does, and is not first created
// under a clock that ends with that test.
struct ThemeHostOnSystemClock {
    ThemeHostOnSystemClock() { ui::ThemeHost::instance(); }
};

class SignedOutAuth : public AuthNotifier {
public:
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
};

// Without a start time the key is left out. An empty title is still sent, which is how the tests
// get a sermon that has to be named from its date or id.
Json transcriptJson(const char* id, const char* title, int seconds, const char* started = nullptr) {
    Json t{{"id", id}, {"title", title}, {"duration_seconds", seconds}};
    if (started)
        t["started_at"] = started;
    return t;
}

// The service's reply wraps the record in a "generation" object. The panel given here has to be
// the one the test generates, since the stub answers a POST with it whatever was asked for.
Json generationReply(const char* panel, Json items) {
    return Json{{"generation",
                 {{"id", std::string("g-") + panel},
                  {"panel", panel},
                  {"status", "complete"},
                  {"items", std::move(items)}}}};
}

// Five titles, t1 to t5, each in a "day" group of its own with index 1 to 5, so a devotional made
// of them has one card per day.
Json fiveDays() {
    Json items = Json::array();
    for (int d = 1; d <= 5; ++d)
        items.push_back(test::item(("t" + std::to_string(d)).c_str(), "title",
                                   ("Day title " + std::to_string(d)).c_str(), "day", d));
    return items;
}

// The order of the bases matters: theme host first, service and container last. The widgets and
// provider overrides are members of this class, so they are destroyed before the container and the
// fake service in the last base.
class StudioPageTest : private ThemeHostOnSystemClock,
                       public ::testing::Test,
                       public test::StudioServiceFixture {
protected:
    StudioPageTest() {
        container.overrideWith(authNotifierProvider, auth);
        container.overrideWith(clipboardProvider, clipboardSeam);
        container.overrideWith(studioExportFoldersProvider, foldersSeam);
        container.overrideWith(studioRevealerProvider, revealerSeam);
        // This is the default list. A test that needs another one registers its own reply for the
        // same path before it opens the page, and the later registration is the one that answers.
        service.on(
            "GET", StudioRepository::kTranscriptsPath,
            FakeResponse::json({{"transcripts",
                                 {transcriptJson("1a2b3c4d-aaaa", "", 45, "2023-03-05T00:05:00Z"),
                                  transcriptJson("b2", "Easter morning", 3600)}}}));
    }
    ~StudioPageTest() override {
        // Requests still in flight end before the clock goes.
        service.shutdown();
        // The page holds a reference to the container and reads the overridden providers, so it
        // goes while all of these are still alive.
        window.reset();
    }

    // May be called again within a test: the assignment destroys the previous window together with
    // its page, and the page pointer moves to the new one. Widget pointers taken from the earlier
    // window are dangling after that.
    StudioPage* open(int width, int height = 800) {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new StudioPage(container, window.get());
        layout->addWidget(page);
        window->resize(width, height);
        window->show();
        settle();
        return page;
    }
    // Handles the events that are already pending, such as layout and repaints, and returns. It
    // does not wait for a reply from the service; waitUntil() is for that.
    void settle() { QCoreApplication::processEvents(); }
    // Waits for the provider to hold the list, not for the rows to exist. Tests that look at the
    // rows call settle() afterwards.
    bool listLoaded() {
        return waitUntil([&] { return container.read(studioTranscriptsProvider).hasValue(); });
    }
    StudioController& controller() { return container.notifier(studioControllerProvider); }
    // Counts the requests that reached the fake, failed ones included, so a test can tell a new
    // request from a change of display.
    int posts() { return int(service.requests("POST", StudioRepository::kGenerationsPath).size()); }
    QList<ui::ToastSpec> toasts() const {
        QList<ui::ToastSpec> out;
        for (auto* t : window->findChildren<ui::ToastCard*>())
            out << t->spec();
        return out;
    }
    bool hasToast(const QString& message) const {
        for (const auto& t : toasts())
            if (t.message == message || t.title == message)
                return true;
        return false;
    }
    // Visibility is judged relative to the window: a widget is left out when it, or a parent below
    // the window, is hidden. A widget that is merely scrolled out of view or covered still counts.
    // The default name is a null string, which findChildren takes as a match for any object name.
    template <typename T> QList<T*> visible(const QString& name = {}) const {
        QList<T*> out;
        for (auto* w : window->findChildren<T*>(name))
            if (w->isVisibleTo(window.get()))
                out << w;
        return out;
    }
    // Null when no generate button is displayed, for instance while a panel shows something else,
    // so value(0) is used instead of an index that must exist.
    QPushButton* generateButton() { return visible<QPushButton>("generate").value(0); }
    QStringList visibleTitles() const {
        QStringList out;
        for (auto* l : visible<QLabel>("title"))
            out << l->text();
        return out;
    }
    int saves() { return container.read(qv::displaySettingsWriterProvider).scheduled; }

    state::NotifierProvider<AuthNotifier> auth{"auth", state::Lifetime::KeepAlive,
                                               [] { return std::make_unique<SignedOutAuth>(); }};
    std::shared_ptr<qv::test::MemoryClipboard> clipboard =
        std::make_shared<qv::test::MemoryClipboard>();
    state::Provider<std::shared_ptr<Clipboard>> clipboardSeam{
        "clipboard", [this](state::Ref&) -> std::shared_ptr<Clipboard> { return clipboard; }};
    QTemporaryDir downloads;
    // Both functions lead to the temporary folder, so an export writes there and nowhere in the
    // user's own folders. The path is asked for at the time of the call, not when the provider is
    // built.
    state::Provider<ExportFolders> foldersSeam{
        "folders", [this](state::Ref&) {
            return ExportFolders{[this] { return std::optional<QString>(downloads.path()); },
                                 [this] { return downloads.path(); }};
        }};
    QStringList revealed;
    // Stands in for opening the file manager: the path is only recorded, and the test compares it
    // with the exported file.
    state::Provider<std::function<void(QString)>> revealerSeam{
        "revealer", [this](state::Ref&) -> std::function<void(QString)> {
            return [this](QString path) { revealed << path; };
        }};
    // Declared after the clipboard, folders and revealer it depends on, and therefore destroyed
    // ahead of them.
    std::unique_ptr<QWidget> window;
    StudioPage* page = nullptr;
};

// The release carries no held buttons, as Qt reports it, because the left button is already up by
// then. Events go straight to the given widget without hit testing, so a covered widget would
// receive them too.
void tap(QWidget* w, QPointF pos) {
    QMouseEvent press(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// Positions are the pointer's along the screen, from the grip's place at the
// press: the grip itself moves during the drag.
void drag(QWidget* grip, std::initializer_list<double> xs) {
    // The list needs at least one value, the press. With {4, 54, 104} the press is at 4, two moves
    // follow and the release repeats 104, so the pointer travels 100 px. Only the differences
    // between the values matter to the result, not the starting 4.
    const QPointF origin = grip->mapToGlobal(QPointF(0, 10));
    auto send = [grip, origin](QEvent::Type type, double x, Qt::MouseButton b,
                               Qt::MouseButtons held) {
        const QPointF global = origin + QPointF(x, 0);
        QMouseEvent e(type, grip->mapFromGlobal(global), global, b, held, Qt::NoModifier);
        QCoreApplication::sendEvent(grip, &e);
    };
    auto it = xs.begin();
    send(QEvent::MouseButtonPress, *it, Qt::LeftButton, Qt::LeftButton);
    double last = *it;
    for (++it; it != xs.end(); ++it) {
        send(QEvent::MouseMove, *it, Qt::NoButton, Qt::LeftButton);
        last = *it;
    }
    send(QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
}

// The grip's 8 px come off first: (1000 - 8) / 3 = 330.67. At 880 the share would be 872 * 0.15 =
// 130.8, which is raised to 260; at 1000 and 0.85 it would be 843.2, which is cut to 512 so that
// 480 remain for the other pane. Below 880 there is no width at all, meaning the panes are
// stacked. The quotes column keeps 220 on both sides: 792 - 220 = 572.
TEST(StudioPageLayout, PaneWidthFollowsTheSplitWithinItsBounds) {
    EXPECT_NEAR(*transcriptsPaneWidth(1000, 1.0 / 3.0), 330.67, 0.01);
    EXPECT_DOUBLE_EQ(*transcriptsPaneWidth(880, 0.15), 260);
    EXPECT_DOUBLE_EQ(*transcriptsPaneWidth(1000, 0.85), 512);
    EXPECT_FALSE(transcriptsPaneWidth(879, 0.5));
    EXPECT_DOUBLE_EQ(quotesColumnWidth(800, 0.15), 220);
    EXPECT_DOUBLE_EQ(quotesColumnWidth(800, 0.85), 572);
}

// The page is inset by 8 px on every side, so its layout gets the width less 16.
TEST_F(StudioPageTest, WideLayoutPlacesTheGripAndStackedLayoutHasNone) {
    open(1016);
    EXPECT_NEAR(page->transcriptsPane()->width(), 330.67, 0.5);
    EXPECT_TRUE(page->grip()->isVisible());
    EXPECT_EQ(page->grip()->x(), 8 + page->transcriptsPane()->width());

    // A window of 896 gives the layout 880, the narrowest that still stands side by side, and the
    // smallest split puts the pane at its 260 px minimum.
    container.notifier(studioLayoutProvider).setSplit(0.15);
    window->resize(896, 800);
    settle();
    EXPECT_EQ(page->transcriptsPane()->width(), 260);
    const QImage wide = page->grab().toImage();
    // Taken while the grip is shown and used again on the stacked picture below, where the same
    // point must no longer have the grip's colour.
    const QPoint gripCentre = page->grip()->geometry().center();
    EXPECT_EQ(wide.pixelColor(gripCentre), ui::ColumnSplitGrip::idleColor());

    // One pixel less leaves 879, which is under the limit. The heights follow from 800 - 16 - 8 =
    // 776, two fifths of which is 310.4, laid out as 310.
    window->resize(895, 800);
    settle();
    EXPECT_TRUE(page->stacked());
    EXPECT_FALSE(page->grip()->isVisible());
    EXPECT_EQ(page->transcriptsPane()->width(), 879);
    EXPECT_EQ(page->transcriptsPane()->height(), 310) << "two fifths of 800 - 16 - 8";
    EXPECT_EQ(page->generationPane()->y(), 8 + 310 + 8);
    const QImage narrow = page->grab().toImage();
    EXPECT_NE(narrow.pixelColor(gripCentre), ui::ColumnSplitGrip::idleColor());
}

TEST_F(StudioPageTest, TheGripSavesOnlyOnReleaseAfterAMove) {
    open(1016);
    const int before = saves();
    // The second 4 sends a move event that covers no distance, so the grip has to look at the
    // travel and not just at whether a move arrived.
    drag(page->grip(), {4, 4});
    EXPECT_EQ(saves(), before) << "a press without movement saves nothing";
    EXPECT_DOUBLE_EQ(container.read(studioLayoutProvider).split, 1.0 / 3.0);

    // The events are sent one at a time here because the test has to look at the pane and the save
    // count between the move and the release, which drag() does not allow.
    auto* grip = page->grip();
    const QPointF start(4, 10);
    QMouseEvent press(QEvent::MouseButtonPress, start, grip->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grip, &press);
    const QPointF moved(104, 10);
    QMouseEvent move(QEvent::MouseMove, moved, grip->mapToGlobal(start) + QPointF(100, 0),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grip, &move);
    EXPECT_EQ(page->transcriptsPane()->width(), 431) << "the pane follows during the drag";
    EXPECT_EQ(saves(), before) << "nothing is saved during the drag";
    QMouseEvent release(QEvent::MouseButtonRelease, moved,
                        grip->mapToGlobal(start) + QPointF(100, 0), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(grip, &release);
    EXPECT_EQ(saves(), before + 1);
    // The pane started at 330.67 and was pulled by 100, giving 430.67 of the 992 px left after the
    // grip, a split of about 0.434. The tolerance allows for widths rounded to whole pixels.
    EXPECT_NEAR(container.read(studioLayoutProvider).split, 430.67 / 992, 0.002);
}

TEST_F(StudioPageTest, TranscriptRowsSelectionCopyAndDelete) {
    open(1200);
    ASSERT_TRUE(listLoaded());
    settle();
    auto rows = visible<QWidget>("transcriptRow");
    ASSERT_EQ(rows.size(), 2);
    // The titles are gathered from the whole window, and the generation pane has title labels too,
    // so only the first two are compared. The untitled sermon is named after its start date.
    EXPECT_EQ(visibleTitles().mid(0, 2),
              (QStringList{"Sermon \u00B7 Sun 5 Mar", "Easter morning"}));
    auto* pane = page->transcriptsPane();
    EXPECT_FALSE(pane->copyButton()->isEnabled());
    EXPECT_EQ(pane->copyButton()->toolTip(), "Copy (select rows first)");
    EXPECT_FALSE(pane->badge()->isVisibleTo(pane));

    tap(rows[0], QPointF(20, 10));
    settle();
    EXPECT_TRUE(hasToast("Pick the panel on the right."));
    EXPECT_EQ(container.read(studioControllerProvider).selectedSessionIds,
              QStringList{"1a2b3c4d-aaaa"});
    EXPECT_EQ(pane->badge()->text(), "1 selected");
    EXPECT_TRUE(pane->copyButton()->isEnabled());
    EXPECT_EQ(pane->copyButton()->toolTip(), "Copy selected to clipboard");
    EXPECT_EQ(pane->deleteButton()->toolTip(), "Delete selected (coming soon)");

    // The second sermon is ticked through the controller. The count taken next must still be one,
    // so the hint is raised by the first selection and not repeated.
    controller().toggleSession("b2");
    settle();
    int pickToasts = 0;
    for (const auto& t : toasts())
        pickToasts += t.message == "Pick the panel on the right.";
    pane->copyButton()->click();
    // An untitled transcript is copied under the first eight characters of its id, not under the
    // date its row shows. Durations below a minute stay in seconds, so 45 gives "45 sec" and 3600
    // gives "60 min".
    EXPECT_EQ(clipboard->text(),
              "Sermon 1a2b3c4d (45 sec) \u2014 1a2b3c4d-aaaa\nEaster morning (60 min) \u2014 b2");
    EXPECT_TRUE(hasToast("Copied 2 transcript(s) to clipboard"));
    pane->deleteButton()->click();
    EXPECT_TRUE(hasToast("Delete is coming soon."));
    EXPECT_EQ(pickToasts, 1);
    EXPECT_EQ(service.requests("DELETE", "*").size(), 0);
}

TEST_F(StudioPageTest, FailedAndEmptyTranscriptLists) {
    // Registered before the page opens, because opening it is what loads the list.
    service.on("GET", StudioRepository::kTranscriptsPath, FakeResponse::status(500));
    open(1200);
    ASSERT_TRUE(waitUntil([&] { return container.read(studioTranscriptsProvider).hasError(); }));
    settle();
    ASSERT_EQ(visible<QWidget>("loadFailed").size(), 1);
    service.on("GET", StudioRepository::kTranscriptsPath,
               FakeResponse::json({{"transcripts", Json::array()}}));
    visible<QPushButton>("retry").value(0)->click();
    // The predicate runs settle() itself: the provider may already have the new list while the
    // label that shows it has yet to be built.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return visible<QLabel>("emptyList").size() == 1;
    }));
    EXPECT_EQ(visible<QLabel>("emptyList")[0]->text(),
              "No transcripts yet.\nFinish a Presenter session to see it here.");
    // One request from opening and one from the retry button, so a failure is not repeated without
    // a click.
    EXPECT_EQ(service.requests("GET", StudioRepository::kTranscriptsPath).size(), 2);
}

// Walks through what the panel shows, in order: no selection, nothing generated yet, work in
// progress, then failure. Selection is checked first, which is why the title changes as soon as a
// sermon is ticked.
TEST_F(StudioPageTest, OrderOfChecksSkeletonErrorAndRetry) {
    controller().setActiveTab(StudioPanel::summary);
    open(1200);
    EXPECT_TRUE(visibleTitles().contains("Select transcripts"));
    controller().toggleSession("b2");
    settle();
    EXPECT_TRUE(visibleTitles().contains("Summary not yet"));
    // The hanging reply keeps the request in flight, so the skeleton stays up while the fake clock
    // is moved by hand.
    service.on("POST", StudioRepository::kGenerationsPath, FakeResponse::status(500).hang());
    ASSERT_NE(generateButton(), nullptr);
    EXPECT_EQ(generateButton()->text(), "Generate summary");
    generateButton()->click();
    settle();
    auto cards = visible<StudioSkeletonCard>();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ((QList<int>{cards[0]->lines(), cards[1]->lines(), cards[2]->lines()}),
              (QList<int>{4, 2, 2}));
    // The pulse: 1100 ms up, 1100 ms down, on the fake clock.
    EXPECT_DOUBLE_EQ(cards[0]->barOpacity(), 0.4);
    // Half of the 1100 ms rise takes the opacity from 0.4 to 0.6, the second half to 0.8, and a
    // full 1100 ms brings it back to 0.4.
    time.advance(550);
    EXPECT_NEAR(cards[0]->barOpacity(), 0.6, 1e-9);
    time.advance(550);
    EXPECT_NEAR(cards[0]->barOpacity(), 0.8, 1e-9);
    time.advance(1100);
    EXPECT_NEAR(cards[0]->barOpacity(), 0.4, 1e-9);
    // The last bar is held to 480 px and takes the full width only in a card narrower than that.
    EXPECT_EQ(cards[2]->lastBarWidth(), std::min(480, cards[2]->bars()->width()));

    // Stopping the service ends the hanging request, and the panel has to turn that into its error
    // state. The destructor calls shutdown() once more, so it must stay callable twice.
    service.shutdown();
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return visibleTitles().contains("Couldn't generate");
    }));
    controller().setActiveTab(StudioPanel::devotional);
    settle();
    EXPECT_TRUE(visibleTitles().contains("Devotional not yet")) << "other tabs are unaffected";
}

TEST_F(StudioPageTest, AServiceErrorShowsCouldntGenerateAndRetryPostsAgain) {
    controller().setActiveTab(StudioPanel::summary);
    controller().toggleSession("b2");
    open(1200);
    service.on("POST", StudioRepository::kGenerationsPath,
               FakeResponse::json(500, {{"message", "boom"}}));
    generateButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return visibleTitles().contains("Couldn't generate");
    }));
    EXPECT_EQ(visible<QLabel>("errorText").value(0)->text(), "ApiException(500): boom");
    EXPECT_EQ(posts(), 1);
    // The good reply replaces the 500 before retry is clicked. The count then goes from 1 to 2,
    // which shows that the retry sends a fresh request and that the error alone sent none.
    service.on("POST", StudioRepository::kGenerationsPath,
               FakeResponse::json(
                   generationReply("summary", Json::array({test::item("t", "title", "Grace")}))));
    visible<QPushButton>("retry").value(0)->click();
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !visible<StudioCard>().isEmpty();
    }));
    EXPECT_EQ(posts(), 2);
}

TEST_F(StudioPageTest, CopyFlagLasts1400MsAndEveryCopyWritesAndToasts) {
    controller().setActiveTab(StudioPanel::summary);
    controller().toggleSession("b2");
    service.on("POST", StudioRepository::kGenerationsPath,
               FakeResponse::json(generationReply(
                   "summary", Json::array({test::item("t", "title", "Grace that saves"),
                                           test::item("r", "summary", "the recap text")}))));
    open(1200);
    qv::test::run(controller().generate(StudioPanel::summary));
    settle();
    auto cards = visible<StudioCard>();
    ASSERT_EQ(cards.size(), 1);
    // Changing the tab later may delete the card, and a QPointer turns null when that happens,
    // where a plain pointer would dangle.
    QPointer<StudioCard> card = cards[0];
    EXPECT_EQ(card->copyButton()->toolTip(), "Copy summary");
    card->copyButton()->click();
    EXPECT_EQ(clipboard->text(), "Grace that saves\n\nRecap: the recap text");
    EXPECT_TRUE(card->copied());
    EXPECT_EQ(card->copyButton()->toolTip(), "Copied");
    // The second copy comes at 700 ms and the flag still falls at 700 + 699 + 1 = 1400. A further
    // copy therefore writes and toasts again but does not extend the time the flag is up.
    time.advance(700);
    card->copyButton()->click();
    EXPECT_EQ(clipboard->history.size(), 2);
    time.advance(699);
    EXPECT_TRUE(card->copied());
    time.advance(1);
    EXPECT_FALSE(card->copied()) << "1400 ms after the first copy";
    EXPECT_EQ(card->copyButton()->toolTip(), "Copy summary");
    int copiedToasts = 0;
    for (const auto& t : toasts())
        copiedToasts += t.message == "Copied to clipboard";
    EXPECT_EQ(copiedToasts, 2);
    controller().setActiveTab(StudioPanel::quotes);
    settle();
    // Runs the clock past 1400 ms from the second copy as well, after the card has left the
    // screen, so a timer still pending would fire now. Either a deleted or a hidden card is
    // accepted.
    time.advance(2000);
    EXPECT_TRUE(card.isNull() || !card->isVisible());
}

TEST_F(StudioPageTest, DevotionalsShowTheDaysTheLengthAllows) {
    controller().setActiveTab(StudioPanel::devotional);
    controller().toggleSession("b2");
    service.on("POST", StudioRepository::kGenerationsPath,
               FakeResponse::json(generationReply("devotional", fiveDays())));
    open(1200);
    qv::test::run(controller().generate(StudioPanel::devotional));
    settle();
    EXPECT_EQ(visible<StudioCard>("dayCard").size(), 5);
    ASSERT_EQ(visible<QLabel>("supportNote").size(), 1);
    EXPECT_EQ(visible<QLabel>("supportNote")[0]->text(), "This sermon supports 5 days.");
    // A shorter length hides days of the generation already held. The note goes with it, and the
    // request count stays at one.
    controller().setDevoDays(3);
    settle();
    EXPECT_EQ(visible<StudioCard>("dayCard").size(), 3);
    EXPECT_TRUE(visible<QLabel>("supportNote").isEmpty());
    EXPECT_EQ(posts(), 1) << "the length is not part of the request";
    auto selector = window->findChildren<StudioDaySelector*>();
    ASSERT_FALSE(selector.isEmpty());
    EXPECT_EQ(selector.last()->valueLabel()->text(), "3 days");
}

// The devotionals tab as wide as the generation pane of a 1280 px window
// (813 px) and lower than its cards, so that it scrolls: two 400 px cards
// side by side need 812 px, more than is left beside the scroll bar, and go
// one to a row; in a wider pane two stand side by side. No card runs under
// the bar.
TEST_F(StudioPageTest, LookCheckDayCardsStayClearOfTheScrollBar) {
    ui::installLook(true);
    controller().toggleSession("b2");
    service.on("POST", StudioRepository::kGenerationsPath,
               FakeResponse::json(generationReply("devotional", fiveDays())));
    qv::test::run(controller().generate(StudioPanel::devotional));
    for (const auto& [width, perRow] : {std::pair{813, 1}, std::pair{1000, 2}}) {
        SCOPED_TRACE(width);
        // Only the tab is placed in the window, so its width is exactly the one under test. The
        // page pointer stays null in this test, and helpers that go through the window still work.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new DevotionalsTab(container));
        window->resize(width, 260);
        window->show();
        settle();
        const auto cards = visible<StudioCard>("dayCard");
        ASSERT_EQ(cards.size(), 5);
        auto* area = window->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        // Without a visible scroll bar the cards would have nothing to run under and the checks
        // below would prove nothing.
        ASSERT_TRUE(area->verticalScrollBar()->isVisible()) << "the cards are taller than the tab";
        QWidget* viewport = area->viewport();
        for (StudioCard* card : cards) {
            // The card is mapped into the viewport, which excludes the scroll bar. QRect::right()
            // is x + width - 1, so a card that ends exactly at the edge has right() equal to the
            // viewport's width - 1 and passes.
            const QRect inViewport(card->mapTo(viewport, QPoint()), card->size());
            EXPECT_LE(inViewport.right(), viewport->width() - 1)
                << inViewport.x() << " + " << card->width() << " in " << viewport->width();
        }
        // The first two cards share a row exactly when their tops are level, so one comparison
        // covers both widths.
        EXPECT_EQ(cards[1]->mapTo(viewport, QPoint()).y() ==
                      cards[0]->mapTo(viewport, QPoint()).y(),
                  perRow == 2);
        EXPECT_TRUE(
            qv::test::looksRight(window.get(), QStringLiteral("studio_devotionals_%1").arg(width)));
    }
}

// One and seven are the ends of the range, where the button that would leave it is disabled; two
// has both enabled. The label is singular for one day only.
TEST_F(StudioPageTest, DaySelectorBounds) {
    for (const auto& [value, minus, plus, text] : {std::tuple{1, false, true, "1 day"},
                                                   {7, true, false, "7 days"},
                                                   {2, true, true, "2 days"}}) {
        StudioDaySelector s(value, [](int) {});
        EXPECT_EQ(s.minus()->isEnabled(), minus);
        EXPECT_EQ(s.plus()->isEnabled(), plus);
        EXPECT_EQ(s.valueLabel()->text(), text);
        EXPECT_EQ(s.minus()->toolTip(), "One fewer day");
        EXPECT_EQ(s.plus()->toolTip(), "One more day");
    }
}

TEST_F(StudioPageTest, PdfExportWritesTheFileAndOffersShowInFolder) {
    controller().setActiveTab(StudioPanel::summary);
    controller().toggleSession("b2");
    service.on("POST", StudioRepository::kGenerationsPath,
               FakeResponse::json(
                   generationReply("summary", Json::array({test::item("t", "title", "Grace")}))));
    open(1200);
    ASSERT_TRUE(listLoaded());
    EXPECT_FALSE(page->generationPane()->exportButton("PDF")->isEnabled());
    qv::test::run(controller().generate(StudioPanel::summary));
    settle();
    auto* pdf = page->generationPane()->exportButton("PDF");
    ASSERT_TRUE(pdf->isEnabled());
    pdf->click();
    // The folder is read straight after the click with no waiting, so this relies on the export
    // having finished by the time click() returns.
    const QStringList files = QDir(downloads.path()).entryList({"*.pdf"});
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith("quorvantis-studio-"));
    const QString path = QDir(downloads.path()).filePath(files[0]);
    ui::ToastSpec done;
    for (const auto& t : toasts())
        if (t.title == "Export complete")
            done = t;
    EXPECT_EQ(done.message, "Click \"Show in folder\" to see the exported file.\nSaved to " + path);
    EXPECT_EQ(done.durationMs, 10000);
    ASSERT_TRUE(done.action);
    EXPECT_EQ(done.action->label, "Show in folder");
    // The action is called directly, as the toast's button would call it, and the recorded path
    // must be the very file found in the folder.
    done.action->handler();
    EXPECT_EQ(revealed, QStringList{path});

    // A folder that cannot be written fails the export with its reason.
    const QString folder = downloads.path();
    // The path is saved first, then an ordinary file takes the folder's place. With a file of that
    // name there, the export can neither write inside it nor create the folder again.
    downloads.remove();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    page->generationPane()->exportButton("Word")->click();
    bool failed = false;
    for (const auto& t : toasts())
        failed |= t.title == "Export failed" && t.message.startsWith("Try again. (");
    EXPECT_TRUE(failed);
}

// The sermon is ticked, the tab chosen and the summary generated after the
// pane was built, as an operator does it: every file and the PDF's title
// carry that sermon's slug.
TEST_F(StudioPageTest, ExportsAreNamedAfterTheSermonTickedOnThePage) {
    // The first sermon has no title, so a slug taken from the wrong transcript could not read
    // "grace-that-saves".
    service.on("GET", StudioRepository::kTranscriptsPath,
               FakeResponse::json({{"transcripts",
                                    {transcriptJson("7f3c9a21-5b1e", "", 2710),
                                     transcriptJson("2b8e4f10-9c3d", "Grace that saves", 3300)}}}));
    service.on("POST", StudioRepository::kGenerationsPath,
               FakeResponse::json(
                   generationReply("summary", Json::array({test::item("t", "title", "Grace")}))));
    open(1200);
    ASSERT_TRUE(listLoaded());
    settle();
    QWidget* grace = nullptr;
    // The row is found through its title label instead of its position, so the test does not
    // depend on the order of the list.
    for (auto* row : visible<QWidget>("transcriptRow"))
        for (auto* title : row->findChildren<QLabel*>("title"))
            if (title->text() == "Grace that saves")
                grace = row;
    ASSERT_TRUE(grace);
    tap(grace, QPointF(30, grace->height() / 2.0));
    ASSERT_EQ(container.read(studioControllerProvider).selectedSessionIds,
              QStringList{"2b8e4f10-9c3d"});
    page->generationPane()->findChild<QPushButton*>("summary")->click();
    ASSERT_TRUE(waitUntil([&] { return generateButton() != nullptr; }));
    generateButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        auto* pdf = page->generationPane()->exportButton("PDF");
        return pdf && pdf->isEnabled();
    }));
    // The hint that the tick raised has gone by now.
    qDeleteAll(window->findChildren<ui::ToastCard*>());
    settle();
    page->generationPane()->exportButton("PDF")->click();
    ASSERT_TRUE(hasToast("Export complete"));
    settle();
    // The ten-second message leaves the bar to the next clicks.
    for (const char* name : {"Word", "Export all"}) {
        QPushButton* button = page->generationPane()->exportButton(name);
        const QPoint centre = button->mapTo(window.get(), button->rect().center());
        QWidget* hit = window->childAt(centre);
        ASSERT_EQ(hit, button) << name << " is covered by "
                               << (hit ? hit->metaObject()->className() : "nothing");
        tap(hit, hit->mapFrom(window.get(), centre));
    }

    const QStringList files = QDir(downloads.path()).entryList(QDir::Files, QDir::Name);
    // Three exports give three files: the panel as PDF, the panel as Word and the combined one. In
    // each name come the slug, "summary" or "all", eight digits and the extension.
    const QRegularExpression named(
        "^quorvantis-studio-grace-that-saves-(summary|all)-\\d{8}\\.(pdf|docx)$");
    ASSERT_EQ(files.size(), 3) << files.join(", ").toStdString();
    for (const QString& file : files)
        EXPECT_TRUE(named.match(file).hasMatch()) << file.toStdString();
    QString panelPdf;
    // The panel's PDF is singled out by "-summary-", since the combined export may be a PDF as
    // well.
    for (const QString& file : files)
        if (file.contains("-summary-") && file.endsWith(".pdf"))
            panelPdf = QDir(downloads.path()).filePath(file);
    ASSERT_FALSE(panelPdf.isEmpty());
    // Reads the title back from the written file with the external pdfinfo tool, which has to be
    // installed where the test runs. The multiline option lets the pattern match one line of its
    // output.
    const auto info = test::runTool("pdfinfo", {panelPdf});
    EXPECT_TRUE(info.out.contains(
        QRegularExpression("^Title: +QuorVantis Studio: Summary \\(grace-that-saves\\)$",
                           QRegularExpression::MultilineOption)))
        << info.out.toStdString();
}

// Pixels of the label's own drawing (children and background left out) in
// the given colour, give or take antialiasing at the stems' centres.
int pixelsOf(QWidget* label, QRgb colour) {
    QImage image(label->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The flags leave out the window background, so the image stays transparent wherever nothing
    // was painted.
    label->render(&image, {}, {}, QWidget::DrawChildren);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Only fully opaque pixels count, within 6 per channel: for a red of 0xE2 = 226 that
            // means 220 to 232. Blended edge pixels drop out, which is why the callers ask for a
            // small minimum and not an exact number.
            count += qAlpha(p) == 255 && std::abs(qRed(p) - qRed(colour)) <= 6 &&
                     std::abs(qGreen(p) - qGreen(colour)) <= 6 &&
                     std::abs(qBlue(p) - qBlue(colour)) <= 6;
        }
    return count;
}

TEST_F(StudioPageTest, TextsUseTheSharedTypographyAndTheStudioColoursInBothLooks) {
    // The fonts are loaded before any label is built, because the family comparisons below need
    // them to be available.
    ui::loadAppFonts();
    controller().setActiveTab(StudioPanel::summary);
    controller().toggleSession("b2");
    service.on("POST", StudioRepository::kGenerationsPath,
               FakeResponse::json(generationReply(
                   "summary", Json::array({test::item("t", "title", "Grace that saves"),
                                           test::item("r", "summary", "The recap text")}))));
    // The theme host is one object shared by the whole process, so the look found here is put back
    // at the end for the tests that follow.
    const bool wasDark = ui::ThemeHost::instance().isDark();
    struct Look {
        bool dark;
        QRgb text;
        const char* shot;
    };
    for (const Look& look : {Look{true, 0xFFE2E8F0, "studio-summary-dark.png"},
                             Look{false, 0xFF1E293B, "studio-summary-light.png"}}) {
        SCOPED_TRACE(look.dark ? "dark" : "light");
        // The look is set before the page opens, so the second round builds a new window in the
        // other colours.
        ui::ThemeHost::instance().setDark(look.dark, false);
        open(1200);
        ASSERT_TRUE(listLoaded());
        // The container outlives the window, so the summary from the first round is still there in
        // the second and is not generated again.
        if (!controller().generationFor(StudioPanel::summary))
            qv::test::run(controller().generate(StudioPanel::summary));
        ASSERT_TRUE(waitUntil([&] { return !visible<StudioCard>().isEmpty(); }));
        settle();
        ui::StyledLabel* title = nullptr;
        ui::StyledLabel* recap = nullptr;
        for (auto* l : visible<ui::StyledLabel>()) {
            if (l->text() == "Grace that saves")
                title = l;
            if (l->text() == "The recap text")
                recap = l;
        }
        ASSERT_TRUE(title && recap);
        EXPECT_EQ(title->style().family, ui::AppTypography::heading(20).family);
        EXPECT_EQ(recap->style().family, ui::AppTypography::body().family);
        // QFontInfo reports the font really in use, so a family that was asked for but replaced by
        // a fallback would fail here although the style above looks right.
        EXPECT_EQ(QFontInfo(recap->font()).family(), ui::AppTypography::body().family);
        EXPECT_EQ(title->palette().color(QPalette::WindowText).rgba(), look.text);
        EXPECT_GT(pixelsOf(title, look.text), 20);
        EXPECT_GT(pixelsOf(recap, look.text), 5);
        auto* tab = page->generationPane()->findChild<QPushButton*>("summary");
        ASSERT_TRUE(tab);
        EXPECT_EQ(QFontInfo(tab->font()).family(), ui::AppTypography::label().family);
        // Screenshots are written only when the environment variable names a folder; an ordinary
        // run leaves no files.
        if (const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !dir.isEmpty())
            window->grab().save(QDir(dir).filePath(look.shot));
    }
    ui::ThemeHost::instance().setDark(wasDark, false);
}

// The count beside a column's title is a filled pill, not bare text.
TEST_F(StudioPageTest, TheFoundCountIsAPill) {
    controller().setActiveTab(StudioPanel::quotes);
    controller().toggleSession("b2");
    service.on("POST", StudioRepository::kGenerationsPath,
               FakeResponse::json(generationReply(
                   "quotes",
                   Json::array({test::item("q1", "quote", "One"), test::item("q2", "quote", "Two"),
                                test::item("q3", "quote", "Three")}))));
    open(1200);
    ASSERT_TRUE(listLoaded());
    qv::test::run(controller().generate(StudioPanel::quotes));
    ASSERT_TRUE(waitUntil([&] { return !visible<QLabel>("foundPill").isEmpty(); }));
    settle();
    QLabel* pill = visible<QLabel>("foundPill").front();
    EXPECT_EQ(pill->text(), "3 found");
    // Its own fill shows around the text; the corners are cut round.
    QImage image(pill->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    pill->render(&image, {}, {}, QWidget::DrawChildren);
    // Four pixels in from the left, at mid height, lies beside the text, so any opacity there
    // comes from the pill's fill. The corner pixel must have stayed transparent.
    const QRgb inside = image.pixel(4, pill->height() / 2);
    EXPECT_GT(qAlpha(inside), 0) << "no fill beside the text";
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "square corners";
}

TEST_F(StudioPageTest, TheQuotesTabIsDoneWhenEitherOfItsColumnsIs) {
    controller().toggleSession("b2");
    open(1200);
    // Reads the "done" property that the tab buttons carry and returns their object names, so the
    // comparison shows which tabs are marked and not just how many.
    auto doneTabs = [&] {
        QStringList out;
        for (auto* b : page->generationPane()->tabBar()->findChildren<QPushButton*>())
            if (b->property("done").toBool())
                out << b->objectName();
        return out;
    };
    EXPECT_TRUE(doneTabs().isEmpty());
    EXPECT_FALSE(page->generationPane()->exportButton("Export all")->isEnabled());
    service.on("POST", StudioRepository::kGenerationsPath,
               FakeResponse::json(generationReply(
                   "application", Json::array({test::item("a", "application", "Pray")}))));
    qv::test::run(controller().generate(StudioPanel::application));
    settle();
    // The application points share the quotes tab, so finishing them marks that tab although no
    // quotes were generated.
    EXPECT_EQ(doneTabs(), QStringList{"quotes"});
    EXPECT_TRUE(page->generationPane()->exportButton("Export all")->isEnabled());
    EXPECT_TRUE(page->generationPane()->exportButton("PDF")->isEnabled())
        << "the application generation stands in";
    EXPECT_EQ(visible<StudioCard>("itemCard").size(), 1);
    EXPECT_EQ(visible<QLabel>("foundPill").value(0)->text(), "1 found");
}

TEST_F(StudioPageTest, QuotesColumnsSplitAt720AndFollowTheDivider) {
    controller().toggleSession("b2");
    // The tab is a direct child of the window with no layout around it, so resize() on the tab
    // sets its width exactly. The window member is used because the title helpers search in it.
    window = std::make_unique<QWidget>();
    auto* tab = new QuotesApplicationTab(container, window.get());
    tab->resize(800, 600);
    window->show();
    settle();
    // Of the 792 px beside the grip, 0.15 would be 118.8, so the column is held at its 220 px
    // minimum.
    container.notifier(studioLayoutProvider).setQaSplit(0.15);
    settle();
    ASSERT_NE(tab->quotesColumn(), nullptr);
    EXPECT_EQ(tab->quotesColumn()->width(), 220);
    EXPECT_EQ(visibleTitles().count("Quotes not yet"), 1);
    EXPECT_EQ(visibleTitles().count("Application points not yet"), 1);
    tab->resize(719, 600);
    settle();
    EXPECT_EQ(tab->quotesColumn(), nullptr) << "stacked below 720";
    tab->resize(720, 600);
    settle();
    // The column and grip are asked for afresh after the tab has been stacked and unstacked, since
    // the stacked form has no column to point at.
    ASSERT_NE(tab->grip(), nullptr);
    const int before = saves();
    // At 720 px the stored 0.15 would be 106.8 of 712, but the column stands at 220, and the drag
    // starts from that displayed width. Travelling 104 - 4 = 100 gives 320 and a split of 320 /
    // 712, about 0.449. Two moves lead to one save.
    drag(tab->grip(), {4, 54, 104});
    EXPECT_EQ(saves(), before + 1) << "stored once, at the end of the drag";
    EXPECT_NEAR(container.read(studioLayoutProvider).qaSplit, (220.0 + 100) / 712, 0.002);
    EXPECT_EQ(tab->quotesColumn()->width(), 320);
}

} // namespace
} // namespace qv::studio
