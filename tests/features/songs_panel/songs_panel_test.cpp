/*
 * Drives a whole SongsPanel on the fixture's provider container and song library, and checks both
 * what the operator sees and what the providers hold. A test prepares songs or show files, builds
 * the panel, then taps, types, presses keys or calls sync(). Providers are the state shared
 * between test and panel: widgets write the selected, preview and live chunks there, and a test
 * may also set them itself to see the panel follow. Work that finishes later is reached by moving
 * time with advance() and by polling with waitUntil(), so a check placed before those calls looks
 * at the state in between.
 */
#include "songs_panel_fixture.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_notification.h"
#include "core/ui/column_split_grip.h"
#include "features/presenter/active_search.h"
#include "features/presenter/bottom_tabs.h"
#include "features/songs/live_song_provider.h"
#include "features/songs/song_chunk_providers.h"
#include "features/songs/song_selection.h"
#include "features/songs/songs_panel_layout.h"
#include "features/songs_panel/library_sync_column.h"
#include "features/songs_panel/song_pills.h"
#include "features/songs_panel/song_search_column.h"
#include "features/songs_panel/song_sections_column.h"
#include "features/songs_panel/songs_panel.h"
#include "features/songs_panel/songs_panel_widgets.h"
#include "features/verses/verses_controller.h"

#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/songs/import/source_not_found_dialog.h"
#include "features/songs/songs_db.h"
#include "platform/db/database.h"
#include "support/drawn_colour.h"
#include "support/drawn_text_recorder.h"
#include "support/look_scope.h"
#include "support/small_disk.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <sqlite3.h>

namespace qv::songs_panel::test {
namespace {

using songs::SongChunkRef;
using songs::SongSource;

// Sends the key straight to the widget, so keyboard focus plays no part. The event starts out
// unaccepted, because Qt creates key events as accepted and an ignoring handler could not
// otherwise be told from one that took the key.
void press(QWidget* widget, Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    event.setAccepted(false);
    QCoreApplication::sendEvent(widget, &event);
}

// The songs tab's size in a console of 1280 by 720 and of 1920 by 1080
// pixels (the bottom tabs under the deck, preview and live columns).
constexpr QSize kSongsTabAt1280{940, 400};
constexpr QSize kSongsTabAt1920{1420, 700};

// Another program's connection to the song library.
class LockingConnection {
public:
    // Without SQLITE_OPEN_CREATE a path with no file fails to open instead of leaving an empty
    // database there, so the library must exist before this is built.
    explicit LockingConnection(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    }
    // Closing rolls back a transaction still open, so an ASSERT that returns early from the test
    // does not leave the library locked.
    ~LockingConnection() { sqlite3_close(db_); }
    // The handle has one owner; a copy would close it a second time.
    LockingConnection(const LockingConnection&) = delete;
    LockingConnection& operator=(const LockingConnection&) = delete;
    // Returns false for any result but SQLITE_OK. No busy timeout is set on this connection, so a
    // lock held elsewhere shows up as false at once.
    bool exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3* db_ = nullptr;
};

// Adds the panel and shorthands for driving it. Tests call makePanel() themselves instead of
// finding a panel ready, so that songs, folders or another repository can be put in place first.
class SongsPanelTest : public SongsPanelFixture {
protected:
    // Shows the panel and lets it settle, so widths and positions read afterwards come from a
    // finished layout.
    void makePanel(int width = 1200, int height = 480) {
        panel = std::make_unique<SongsPanel>(*container);
        panel->resize(width, height);
        panel->show();
        settle();
    }
    // QLineEdit::setText() emits textChanged but not textEdited, which Qt keeps for input by the
    // user. The signal is therefore emitted by hand, after the text is in the field.
    void typeSearch(const QString& text) {
        QLineEdit* field = panel->searchColumn()->searchField();
        field->setText(text);
        Q_EMIT field->textEdited(text);
    }
    // Opens a song through the provider, not through a row of the list, and returns once the
    // sections column has items. A failing ASSERT in here leaves this helper alone; the calling
    // test runs on.
    void selectSong(qint64 id) {
        container->notifier(songs::selectedSongIdProvider).set(id);
        ASSERT_TRUE(waitUntil([&] { return !sections().items().empty(); }));
        settle();
    }
    SongSectionsColumn& sections() { return *panel->sectionsColumn(); }
    std::optional<SongChunkRef> live() { return container->read(songs::liveSongChunkProvider); }
    std::optional<SongChunkRef> preview() {
        return container->read(songs::previewSongChunkProvider);
    }
    // Keeps a picture for people to look at. No test compares it, and the result of save() is not
    // checked, so an image that cannot be written fails nothing.
    void saveShot(const char* name) {
        const QString folder =
            QString::fromUtf8(QV_SOURCE_DIR) + QStringLiteral("/build/screenshots");
        QDir().mkpath(folder);
        panel->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name));
    }
    // Four lines and then two, chosen for how they cut. At two lines a chunk, Verse 1 gives chunks
    // 0 and 1 and Verse 2 gives chunk 2; at four lines a chunk, each verse is one chunk, 0 and 1.
    qint64 graceSong() {
        return insert(
            QStringLiteral("Amazing Grace"), SongSource::freeshow,
            {{QStringLiteral("Verse 1"), 0,
              QStringLiteral("Amazing grace how sweet the sound\nThat saved a wretch like "
                             "me\nI once was lost\nBut now am found")},
             {QStringLiteral("Verse 2"), 1,
              QStringLiteral("T'was grace that taught my heart to fear\nAnd grace my "
                             "fears relieved")}});
    }

    // As a member of the derived class it is destroyed before the members of SongsPanelFixture.
    // One test resets it early to see what it withdraws from the container.
    std::unique_ptr<SongsPanel> panel;
};

// Checks the widths in effect, columns(), apart from the stored ones in songsPanelLayoutProvider;
// during a drag the two differ. The search column starts at 288, which is the library's 280 and a
// gap of 8, and the 16 in the sum counts that gap twice.
TEST_F(SongsPanelTest, ColumnsFollowTheStoredLayoutAndAGripSavesOnceAtTheCommit) {
    makePanel(1200);
    const int width = panel->libraryColumn()->parentWidget()->width();
    const SongsPanelColumns shown = panel->columns();
    EXPECT_DOUBLE_EQ(shown.library, 280);
    EXPECT_DOUBLE_EQ(shown.search + shown.sections + 16 + 280, width);
    EXPECT_EQ(panel->searchColumn()->x(), 288);

    // The grip reports movements; the layout changes once, at the release.
    // The pointer moves on the screen while the grip follows the column.
    ui::ColumnSplitGrip* grip = panel->libraryGrip();
    // Taken in screen coordinates once, before the drag, so later offsets do not depend on where
    // the grip has moved to.
    const QPoint start = grip->mapToGlobal(QPoint(4, 100));
    auto send = [&](QEvent::Type type, int dx, Qt::MouseButtons buttons) {
        const QPoint global = start + QPoint(dx, 0);
        // The local position is worked out afresh for each event, since the grip's own origin may
        // have shifted after the last one.
        QMouseEvent e(type, grip->mapFromGlobal(global), global, Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(grip, &e);
    };
    send(QEvent::MouseButtonPress, 0, Qt::LeftButton);
    // Offsets count from the press and do not add up: 30 and then 60 leaves the library at 280 +
    // 60 = 340, not 370.
    send(QEvent::MouseMove, 30, Qt::LeftButton);
    send(QEvent::MouseMove, 60, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(panel->columns().library, 340);
    // Still the old width: the drag has changed the panel's columns but not yet the provider.
    EXPECT_DOUBLE_EQ(container->read(songs::songsPanelLayoutProvider).libraryWidth, 280);
    send(QEvent::MouseButtonRelease, 60, Qt::NoButton);
    EXPECT_DOUBLE_EQ(container->read(songs::songsPanelLayoutProvider).libraryWidth, 340);
    advance(600);
    // Asks for exactly one request, so a save for each movement would fail here as surely as none.
    EXPECT_TRUE(waitUntil(
        [&] { return service.requests("PUT", "/api/v1/user/display-settings").size() == 1; }));

    panel->libraryColumn()->toggleButton()->click();
    settle();
    EXPECT_FALSE(container->read(songs::songsPanelLayoutProvider).libraryExpanded);
    EXPECT_DOUBLE_EQ(panel->columns().library, 40);
    EXPECT_EQ(panel->libraryColumn()->toggleButton()->toolTip(), "Show song library");
}

// Follows one search field through a debounced query, a query with no match, a blank one and a
// source filter, with the same two songs throughout.
TEST_F(SongsPanelTest, TwoEditsWithinTheDebounceRunOneSearchAndABlankQueryShowsTheList) {
    graceSong();
    insert(QStringLiteral("How Great Thou Art"), SongSource::propresenter,
           {{std::nullopt, 0, QStringLiteral("O Lord my God\nWhen I in awesome wonder")}});
    makePanel();
    ASSERT_TRUE(waitUntil([&] { return panel->searchColumn()->rowTitles().size() == 2; }));
    EXPECT_EQ(panel->searchColumn()->rowTitles(),
              (QStringList{"Amazing Grace", "How Great Thou Art"}));

    typeSearch(QStringLiteral("won"));
    // The first edit would fall due at 250 ms. The second, at 200 ms, moves that to 450, so
    // nothing has run at 400 and one search has run by 460.
    advance(200);
    typeSearch(QStringLiteral("gra"));
    advance(200);
    EXPECT_EQ(panel->searchColumn()->searchesRun(), 0) << "250 ms after the last edit";
    advance(60);
    ASSERT_TRUE(waitUntil([&] { return !panel->searchColumn()->isSearching(); }));
    settle();
    EXPECT_EQ(panel->searchColumn()->searchesRun(), 1);
    EXPECT_EQ(panel->searchColumn()->query(), "gra");
    EXPECT_EQ(panel->searchColumn()->rowTitles(), QStringList{"Amazing Grace"});

    typeSearch(QStringLiteral("zebra"));
    advance(260);
    ASSERT_TRUE(waitUntil([&] { return !panel->searchColumn()->isSearching(); }));
    settle();
    EXPECT_EQ(panel->searchColumn()->bodyMessage(), "No songs match \"zebra\".");

    // Spaces alone count as no query: query() reads back empty. The full list is checked without
    // waiting for a search to end.
    typeSearch(QStringLiteral("   "));
    advance(260);
    EXPECT_EQ(panel->searchColumn()->query(), "");
    EXPECT_EQ(panel->searchColumn()->rowTitles().size(), 2) << "the library list again";

    // A source filter narrows the list; a tap on a row selects the song.
    panel->libraryColumn()->sourceRow(SongSource::propresenter)->tapArea()->tap();
    // Filtering by source is separate from the text search, and the highlight moves from the row
    // for all songs to the chosen source.
    ASSERT_TRUE(waitUntil([&] { return panel->searchColumn()->rowTitles().size() == 1; }));
    EXPECT_TRUE(panel->libraryColumn()->sourceRow(SongSource::propresenter)->isHighlighted());
    EXPECT_FALSE(panel->libraryColumn()->allRowHighlighted());
    ASSERT_TRUE(panel->searchColumn()->tapRow("How Great Thou Art"));
    EXPECT_TRUE(container->read(songs::selectedSongIdProvider).has_value());
}

// The sun/moon toggle with a search typed and a song open: the icons and the
// painted pills take the new look in place; the search and the panel stay.
TEST_F(SongsPanelTest, AThemeChangeRestylesThePanelInPlace) {
    // The colours below assume a dark start. ThemeHost is one instance for the whole process, so a
    // test that left it light would break this one.
    ASSERT_TRUE(ui::ThemeHost::instance().isDark());
    const qint64 grace = graceSong();
    makePanel();
    selectSong(grace);
    typeSearch(QStringLiteral("gra"));
    QToolButton* hide = nullptr;
    // The button is found by its tooltip, so a changed kHideTooltip still works as long as the
    // button uses the constant.
    for (auto* b : panel->findChildren<QToolButton*>())
        if (b->toolTip() == LibrarySyncColumn::kHideTooltip)
            hide = b;
    auto* wheel = panel->findChild<LinesWheel*>();
    ASSERT_TRUE(hide && wheel);
    // QPointer turns null when the column is deleted. Comparing it later with the panel's column
    // thus proves that the same object lived through the change of look, which a raw pointer to
    // reused memory could not.
    const QPointer<SongSectionsColumn> column = panel->sectionsColumn();
    // Named after the look, not the shade: `dark` is the pale ink drawn in the dark look and
    // `light` the dark ink drawn in the light one.
    const QColor dark = QColor::fromRgba(ui::AppColors::slate50);
    const QColor light = QColor::fromRgba(ui::AppColors::slate900);
    EXPECT_EQ(qv::test::iconInk(hide->icon()), dark);
    EXPECT_GT(qv::test::pixelsNear(wheel, dark), 3);

    ui::ThemeHost::instance().setDark(false, false);
    settle();
    // The icon is asked for again from the button, because a restyle replaces the QIcon and one
    // kept from before would still show the old ink.
    EXPECT_EQ(qv::test::iconInk(hide->icon()), light) << "no white icon on the light band";
    EXPECT_GT(qv::test::pixelsNear(wheel, light), 3) << "the lines number in dark ink";
    EXPECT_EQ(panel->searchColumn()->searchField()->text(), QStringLiteral("gra"));
    EXPECT_EQ(panel->sectionsColumn(), column.data());
    EXPECT_FALSE(sections().items().empty());

    // Goes back to dark both to check the return trip and to leave the shared ThemeHost as the
    // test found it.
    ui::ThemeHost::instance().setDark(true, false);
    settle();
    EXPECT_EQ(qv::test::iconInk(hide->icon()), dark);
}

// Reaches the field the way a shortcut does, through the entry the panel publishes for its tab in
// activeSearchFocusProvider.
TEST_F(SongsPanelTest, TheSearchShortcutClearsTheFieldAndHidesTheHint) {
    makePanel();
    advance(1);
    const auto entries = container->read(presenter::activeSearchFocusProvider);
    ASSERT_TRUE(entries.count(presenter::BottomTab::songs));
    EXPECT_EQ(entries.at(presenter::BottomTab::songs).focusNode.data(),
              panel->searchColumn()->searchField());
    typeSearch(QStringLiteral("grace"));
    // No time has passed since the typing, so its search is still pending. Waiting 300 ms, beyond
    // the 250 ms debounce, shows that clearing the field also cancelled it.
    entries.at(presenter::BottomTab::songs).onFocus();
    EXPECT_EQ(panel->searchColumn()->searchField()->text(), "");
    EXPECT_TRUE(panel->searchColumn()->hintHidden());
    advance(300);
    EXPECT_EQ(panel->searchColumn()->searchesRun(), 0) << "the pending search was cancelled";
    typeSearch(QStringLiteral("g"));
    EXPECT_FALSE(panel->searchColumn()->hintHidden());
    // The entry must go with the panel, since its callback and focus node belong to a field that
    // no longer exists. The provider is read again because `entries` is a copy taken earlier.
    panel.reset();
    EXPECT_FALSE(
        container->read(presenter::activeSearchFocusProvider).count(presenter::BottomTab::songs));
}

// A tap sets the selected and preview chunks and leaves live alone; a double tap sets preview and
// live. Chunks are numbered through the whole song, so ordinal 2 is the first chunk of Verse 2.
TEST_F(SongsPanelTest, ChunksGoToPreviewOnATapAndLiveOnADoubleTap) {
    const qint64 id = graceSong();
    makePanel();
    EXPECT_EQ(sections().bodyMessage(), SongSectionsColumn::kNoSongText);
    selectSong(id);
    EXPECT_EQ(sections().titleText(), "Amazing Grace");
    ASSERT_EQ(chunkCount(sections().items()), 3);

    sections().chunkRow(1)->tap();
    EXPECT_EQ(preview(), (SongChunkRef{id, 1}));
    EXPECT_EQ(container->read(songs::selectedSongChunkProvider), (SongChunkRef{id, 1}));
    EXPECT_FALSE(live());
    sections().chunkRow(2)->doubleTap();
    EXPECT_EQ(preview(), (SongChunkRef{id, 2}));
    EXPECT_EQ(live(), (SongChunkRef{id, 2}));
    EXPECT_EQ(sections().activeChunks(), std::vector<int>{2});
    ASSERT_TRUE(container->read(songs::liveSongProvider).has_value());
    EXPECT_EQ(container->read(songs::liveSongProvider)->text,
              "T'was grace that taught my heart to fear\nAnd grace my fears relieved");

    // Four lines a chunk: the same ordinal names the new cut.
    sections().linesPill()->upButton()->click();
    // Two clicks take the lines of a chunk from 2 to 4, which cuts the song into chunks 0 and 1.
    sections().linesPill()->upButton()->click();
    settle();
    EXPECT_EQ(container->read(songs::songsPanelLayoutProvider).chunkLines, 4);
    EXPECT_EQ(chunkCount(sections().items()), 2);
    // The live reference is kept by ordinal and still says 2, which the new cut does not have, so
    // liveSongProvider yields nothing instead of some other words.
    EXPECT_FALSE(container->read(songs::liveSongProvider).has_value()) << "past the last chunk";
    sections().alignmentPill()->segment(songs::SongChunkAlignment::fill)->tap();
    EXPECT_EQ(container->read(songs::songsPanelLayoutProvider).chunkAlignment,
              songs::SongChunkAlignment::fill);
    EXPECT_TRUE(sections().alignmentPill()->segment(songs::SongChunkAlignment::fill)->isCurrent());
}

// Down and Up put a chunk on live and preview at once. The steps stop at the song's ends, with no
// wrap from chunk 2 back to 0.
TEST_F(SongsPanelTest, ArrowKeysStepTheLiveChunkWithinTheSong) {
    const qint64 id = graceSong();
    makePanel();
    selectSong(id);
    SongSectionsColumn* column = &sections();

    press(column, Qt::Key_Down);
    EXPECT_EQ(live(), (SongChunkRef{id, 0})) << "Down with nothing selected: the first chunk";
    EXPECT_EQ(preview(), (SongChunkRef{id, 0}));
    press(column, Qt::Key_Down);
    press(column, Qt::Key_Down);
    EXPECT_EQ(live(), (SongChunkRef{id, 2}));
    // Built here instead of through press(), because the accepted flag is needed afterwards. Qt
    // hands an unaccepted key on to the parent widget, so consuming it at the end of the song
    // keeps it from acting elsewhere.
    QKeyEvent last(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    last.setAccepted(false);
    QCoreApplication::sendEvent(column, &last);
    EXPECT_TRUE(last.isAccepted()) << "Down on the last chunk is consumed";
    EXPECT_EQ(live(), (SongChunkRef{id, 2}));

    // Left and Right must come back unaccepted and leave live at chunk 2, so that other handlers
    // can use them.
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right}) {
        QKeyEvent side(QEvent::KeyPress, key, Qt::NoModifier);
        side.setAccepted(false);
        QCoreApplication::sendEvent(column, &side);
        EXPECT_FALSE(side.isAccepted()) << "passes through";
    }
    EXPECT_EQ(live(), (SongChunkRef{id, 2}));

    // Both providers are cleared, so the key has neither a live nor a selected chunk to step from.
    container->notifier(songs::liveSongChunkProvider).set(std::nullopt);
    container->notifier(songs::selectedSongChunkProvider).set(std::nullopt);
    press(column, Qt::Key_Up);
    EXPECT_EQ(live(), (SongChunkRef{id, 2})) << "Up with nothing selected: the last chunk";
}

TEST_F(SongsPanelTest, FollowingScrollsAnUnseenChunkTo6PercentBelowTheTop) {
    std::vector<songs::SongSection> many;
    // Two lines to a verse make one chunk each at the starting cut, so ordinal 25 is the row of
    // Verse 26, far below the view of a panel 300 high.
    for (int i = 0; i < 30; ++i)
        many.push_back({QStringLiteral("Verse %1").arg(i + 1), i,
                        QStringLiteral("line %1 a\nline %1 b").arg(i)});
    const qint64 id = insert(QStringLiteral("Long Song"), SongSource::manual, many);
    makePanel(1200, 300);
    selectSong(id);
    container->notifier(songs::selectedSongChunkProvider).set(SongChunkRef{id, 25});
    advance(1);
    ASSERT_TRUE(sections().lastScrollTarget().has_value());
    const int viewport = sections().scrollArea()->viewport()->height();
    // The row is placed 6 percent of the viewport below its top: with a viewport of 200 the target
    // is the row's y less 12. Near the end of the list the scroll bar's maximum is smaller and
    // wins.
    EXPECT_EQ(*sections().lastScrollTarget(),
              std::min(sections().scrollArea()->verticalScrollBar()->maximum(),
                       int(sections().chunkRow(25)->y() - 0.06 * viewport)));
    // The target is known as soon as the scroll begins; the bar holds that value once kScrollMs
    // has run out, with 20 ms to spare.
    advance(SongSectionsColumn::kScrollMs + 20);
    EXPECT_EQ(sections().scrollArea()->verticalScrollBar()->value(),
              *sections().lastScrollTarget());
}

// The shows lie in a folder the sync does not find by itself, so it must offer to ask. The first
// run declines the offer and the second accepts it, on the same panel.
TEST_F(SongsPanelTest, ASyncWithNoFolderFoundAsksForOneAndImportsIt) {
    const QString folder = dir.filePath(QStringLiteral("elsewhere/Shows"));
    writeShow(folder, QStringLiteral("Amazing Grace"),
              {QStringLiteral("Amazing grace how sweet the sound\nThat saved a wretch like me")});
    writeShow(folder, QStringLiteral("Be Thou My Vision"),
              {QStringLiteral("Be thou my vision\nO Lord of my heart")});
    makePanel();
    SourceRow* row = panel->libraryColumn()->sourceRow(SongSource::freeshow);
    // The first look at the disk has to end before the sync, or its caption could arrive later and
    // replace the one under test.
    ASSERT_TRUE(waitUntil([&] { return row->captionText() == "Not synced yet"; }));

    picker->acceptOffer = false;
    // The last argument is false for a tap and true for the long press that searches the drives.
    qv::test::run(panel->sync(SongSource::freeshow, songs::SyncMode::add, false));
    EXPECT_EQ(picker->offered.size(), 1u);
    EXPECT_EQ(picker->picks, 0) << "declined: no folder asked for";

    picker->acceptOffer = true;
    picker->folder = folder;
    qv::test::run(panel->sync(SongSource::freeshow, songs::SyncMode::add, false));
    EXPECT_EQ(picker->picks, 1);
    ASSERT_TRUE(waitUntil([&] { return panel->searchColumn()->rowTitles().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return panel->libraryColumn()->allRowText() == "All · 2 songs"; }));
    EXPECT_EQ(row->captionText(), "+2 new · just now");
    saveShot("songs-panel-dark.png");
    // Shown for a while, the caption says how long ago the sync was.
    advance(13 * 60'000);
    EXPECT_EQ(row->captionText(), "+2 new · 13 min ago");
    // 13 and 47 minutes make 60, the point at which the caption changes from minutes to hours.
    advance(47 * 60'000);
    EXPECT_EQ(row->captionText(), "+2 new · 1 h ago");
}

// A show file too large to read is skipped, and the operator is told which
// and why; the other songs of the folder come in.
TEST_F(SongsPanelTest, ASkippedShowFileIsNamedWithItsReason) {
    const QString folder = dir.filePath(QStringLiteral("library/Shows"));
    writeShow(folder, QStringLiteral("Amazing Grace"),
              {QStringLiteral("Amazing grace how sweet the sound\nThat saved a wretch like me")});
    {
        // The enclosing block closes the file before the panel is built, so its contents and size
        // are on disk when the folder is read.
        QFile big(QDir(folder).filePath(QStringLiteral("Christmas Special.show")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write("[\"id\",");
        // Extending by resize() writes no data for the added length. The 50 MB are well over the
        // 32 MB named in the notice.
        ASSERT_TRUE(big.resize(50LL * 1024 * 1024)); // 50 MB, holes and all
    }
    makePanel();
    picker->folder = folder;
    qv::test::run(panel->sync(SongSource::freeshow, songs::SyncMode::add, false));
    ASSERT_TRUE(waitUntil([&] { return panel->libraryColumn()->allRowText() == "All · 1 song"; }));
    std::vector<ui::ToastSpec> shown;
    // Notices are looked for under the panel's window, not under the panel. Exactly one is
    // expected, so a second notice for the same sync would fail the test.
    for (auto* toast : panel->window()->findChildren<ui::ToastCard*>())
        shown.push_back(toast->spec());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, ui::ToastKind::warning);
    EXPECT_EQ(shown[0].title, "1 file was skipped");
    EXPECT_EQ(shown[0].message, "Christmas Special.show: larger than 32 MB");
    EXPECT_EQ(container->read(songs::songImportProvider(SongSource::freeshow)).skipped.size(), 1u);
}

// A sync that cannot store its songs (the disk is full) says so in the row,
// in the failure colour, with the reason, and in a notice; the songs waiting
// on disk do not hide it.
TEST_F(SongsPanelTest, ASyncOnAFullDiskShowsTheFailureWithItsReason) {
    const QString folder = dir.filePath(QStringLiteral("home/Documents/FreeShow"));
    // Songs of many lines: more than the free room of a new library.
    for (int i = 0; i < 12; ++i) {
        QStringList lines;
        // Twelve songs of 40 lines, at some 47 characters a line, come to about 22 KB of text.
        for (int l = 0; l < 40; ++l)
            lines
                << QStringLiteral("Line %1 of hymn %2, long enough to take its room").arg(l).arg(i);
        writeShow(folder, QStringLiteral("Hymn %1").arg(i), {lines.join(u'\n')});
    }
    // A disk of its own, filled, where root may mount one; elsewhere the
    // library may grow by no page, which SQLite reports the same way.
    qv::test::SmallDisk disk(1024);
    const QString path = disk.mounted() ? disk.filePath(QStringLiteral("songs.db"))
                                        : dir.filePath(QStringLiteral("support/songs.db"));
    auto db = qv::test::run(songs::SongsDb::openAt(path));
    repository = std::make_shared<songs::SongsRepository>(
        [db]() -> QCoro::Task<std::shared_ptr<db::Database>> { co_return db; });
    // Reading the count shows that the library opens and starts empty, so the zero at the end
    // means that nothing was stored.
    EXPECT_EQ(qv::test::run(repository->count()), 0);
    if (disk.mounted()) {
        ASSERT_TRUE(disk.fill());
    } else {
        // The limit is set to the size the file has now. With 20 pages, say, a write that needs a
        // 21st is refused with SQLITE_FULL, as on a full disk.
        const qint64 pages =
            qv::test::run(db->rawQuery(QStringLiteral("PRAGMA page_count")))[0].integer(
                QStringLiteral("page_count"));
        // The limit holds for this connection, the one the library uses.
        qv::test::run(db->execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
    }
    // Nothing left over from an earlier run of this source.
    container->read(preferencesProvider)->setInt(songs::kLastSkippedKey + "freeshow", 0);
    container->read(preferencesProvider)->remove(songs::kLastFoundPathKey + "freeshow");
    makePanel();
    SourceRow* row = panel->libraryColumn()->sourceRow(SongSource::freeshow);
    // This caption is what the failure has to replace: the twelve songs are still on disk after
    // the sync and would give the same text again.
    ASSERT_TRUE(waitUntil([&] { return row->captionText() == "+12 songs on disk"; }))
        << row->captionText().toStdString();

    qv::test::run(panel->sync(SongSource::freeshow, songs::SyncMode::add, false));
    settle();
    EXPECT_EQ(row->captionText(), "Sync failed — the disk is full");
    EXPECT_TRUE(row->captionIsFailure());
    EXPECT_FALSE(row->isBusy());
    std::vector<ui::ToastSpec> shown;
    for (auto* toast : panel->window()->findChildren<ui::ToastCard*>())
        shown.push_back(toast->spec());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, ui::ToastKind::error);
    EXPECT_EQ(shown[0].title, "FreeShow sync failed");
    EXPECT_EQ(shown[0].message, "Sync failed — the disk is full");
    // None of the twelve remains, so a sync that runs out of room leaves no part of its songs
    // behind.
    EXPECT_EQ(qv::test::run(repository->count()), 0);
    saveShot("songs-panel-disk-full.png");
}

// Another program holding the song library: the row's caption gives the whole
// reason, wrapped where the library column is narrower than it, at the width
// the panel has in a 1280 and in a 1920 pixel wide console.
TEST_F(SongsPanelTest, ALockedLibraryCaptionIsDrawnWhole) {
    const QString folder = dir.filePath(QStringLiteral("home/Documents/FreeShow"));
    writeShow(folder, QStringLiteral("Hymn"), {QStringLiteral("Holy, holy, holy")});
    makePanel();
    SourceRow* row = panel->libraryColumn()->sourceRow(SongSource::freeshow);
    ASSERT_TRUE(waitUntil([&] { return row->captionText() == "+1 song on disk"; }))
        << row->captionText().toStdString();
    {
        // Opened after the panel has come up, when the library file exists. The block ends the
        // lock before the caption is examined.
        LockingConnection other(dir.filePath(QStringLiteral("support/songs.db")));
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything, so the
        // sync's own write finds the database busy.
        ASSERT_TRUE(other.exec("BEGIN IMMEDIATE"));
        // Given a longer wait, since a writer may retry for a while before it reports the lock.
        qv::test::run(panel->sync(SongSource::freeshow, songs::SyncMode::add, false), 30'000);
        // Succeeds only if the transaction was still open, which shows that the lock was held for
        // the whole sync.
        ASSERT_TRUE(other.exec("ROLLBACK"));
    }
    settle();
    const QString caption =
        QStringLiteral("Sync failed — the song library is in use by another program (locked)");
    ASSERT_EQ(row->captionText(), caption);
    ASSERT_TRUE(row->captionIsFailure());

    auto* label = row->findChild<QLabel*>(QStringLiteral("caption"));
    ASSERT_TRUE(label);
    // The songs tab's width in the console at 1280 and at 1920 pixels.
    for (const QSize size : {kSongsTabAt1280, kSongsTabAt1920}) {
        SCOPED_TRACE(size.width());
        panel->resize(size);
        settle();
        std::vector<qv::test::DrawnText> texts;
        // Records each text as it is painted, with the part shown and the whole of it, so a
        // caption cut short when drawn is caught though the label's text() is complete.
        qv::test::renderNotingTexts(panel.get(), texts);
        QStringList lines;
        for (const auto& text : texts) {
            if (text.widget != label)
                continue;
            // A wrapped line may carry the space at which it was broken. Trimming it lets the
            // lines be joined by single spaces and compared with the caption.
            lines << text.text.trimmed();
            EXPECT_EQ(text.shown, text.whole) << text.text.toStdString() << " is cut";
        }
        EXPECT_EQ(lines.join(u' '), caption) << lines.join(u'|').toStdString();
        EXPECT_GE(lines.size(), 2) << "wrapped in the column";
        // The label's lower edge, in the panel's coordinates, must lie within the panel; wrapping
        // makes the row taller and could push it out.
        EXPECT_LE(label->mapTo(panel.get(), QPoint(0, label->height())).y(), panel->height());
    }
    saveShot("songs-panel-locked.png");
}

// A long press searches every drive; when it finds nothing the offer to pick
// the folder says where it searched, and the row keeps what happened instead
// of "Not synced yet".
TEST_F(SongsPanelTest, AWholeDiskSearchThatFindsNothingSaysWhereItSearched) {
    const QString drive = dir.filePath(QStringLiteral("drive"));
    QDir().mkpath(drive + QStringLiteral("/Music"));
    // Three files, none of them a song library, give the count of 3 that the report and the
    // caption repeat.
    for (const char* name : {"Music/a.txt", "Music/b.mp3", "c.txt"}) {
        QFile f(drive + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    makePanel();
    SourceRow* row = panel->libraryColumn()->sourceRow(SongSource::propresenter);
    ASSERT_TRUE(waitUntil([&] { return row->captionText() == "Not synced yet"; }));
    picker->acceptOffer = false;
    qv::test::run(panel->sync(SongSource::propresenter, songs::SyncMode::add, true));
    ASSERT_EQ(picker->reports.size(), 1u);
    // Used only before the second sync, which adds a report and may move the elements this refers
    // to.
    const songs::SourceNotFoundReport& report = picker->reports[0];
    EXPECT_EQ(report.searchedRoots, QStringList{drive});
    EXPECT_EQ(report.filesSeen, 3);
    EXPECT_FALSE(report.defaultFolder) << "a long press looks at no default folder";
    EXPECT_EQ(
        songs::sourceNotFoundBody(SongSource::propresenter, report),
        QStringLiteral("We searched %1 (3 files) and found no ProPresenter library.").arg(drive));
    settle();
    EXPECT_EQ(row->captionText(), "No library found · 3 files searched");
    EXPECT_TRUE(row->captionIsFailure());

    // A tap looks in the default folder first, and says so too.
    qv::test::run(panel->sync(SongSource::propresenter, songs::SyncMode::add, false));
    // Reports pile up in the picker, so the tap's is at index 1. Its text names the default folder
    // before the drive, which the long press left out.
    ASSERT_EQ(picker->reports.size(), 2u);
    EXPECT_EQ(
        songs::sourceNotFoundBody(SongSource::propresenter, picker->reports[1]),
        QStringLiteral("We looked in:\n%1\n\nThen we searched %2 (3 files) and found no "
                       "ProPresenter library.")
            .arg(dir.filePath(QStringLiteral("home/Documents/ProPresenter/Libraries")), drive));
}

TEST_F(SongsPanelTest, ALightPanelWithASongOpen) {
    const qint64 id = graceSong();
    // Set before makePanel(), so the panel is built in the light look, unlike the test above that
    // changes the look of one already open.
    qv::test::LookScope light(false);
    makePanel(1200, 420);
    selectSong(id);
    sections().chunkRow(1)->doubleTap();
    settle();
    saveShot("songs-panel-light.png");
    EXPECT_EQ(sections().activeChunks(), std::vector<int>{1});
}

} // namespace
} // namespace qv::songs_panel::test
