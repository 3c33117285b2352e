/*
 * Drives the running program through its song features: syncing a folder of show files into the
 * library, searching it, sending a chunk live, saving the panel layout and matching a sung line.
 * All four tests start the program and sign in, then act either on the panel's widgets or on
 * notifiers in the program's container. Results are read back from widgets, providers and the
 * requests the development service received. Much of this settles later than the call that causes
 * it, so a wait comes before a widget or value that may not be there yet is used.
 */
#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "features/presenter/bottom_tabs.h"
#include "features/presenter/presenter_page.h"
#include "features/song_detection/song_detection_view.h"
#include "features/songs/import/song_import_notifier.h"
#include "features/songs/live_song_provider.h"
#include "features/songs/song_chunk_providers.h"
#include "features/songs/song_selection.h"
#include "features/songs/songs_db.h"
#include "features/songs/songs_panel_layout.h"
#include "features/songs_panel/library_sync_column.h"
#include "features/songs_panel/song_folder_picker.h"
#include "features/songs_panel/song_search_column.h"
#include "features/songs_panel/song_sections_column.h"
#include "features/songs_panel/songs_panel.h"
#include "features/songs_panel/songs_panel_widgets.h"
#include "features/transcription/transcript_stream.h"
#include "show_file.h"
#include "support/fake_service.h"
#include "support/mouse_click.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

namespace qv::test {
namespace {

using SongsProgramTest = ProgramFixture;

// The folder the operator points at when no library was found on the drives.
struct InjectedFolder : songs_panel::SongFolderPicker {
    // Accepts the offer without showing anything and counts it, so a test can prove the
    // hand-picked route was taken and how often.
    bool offerManualPick(songs::SongSource, const songs::SourceNotFoundReport&, QWidget*) override {
        ++offers;
        return true;
    }
    // The optional is filled even when folder is empty, so this picker never plays an operator who
    // cancels.
    std::optional<QString> pickFolder(songs::SongSource, QWidget*) override { return folder; }
    QString folder;
    int offers = 0;
};

// Returns a reference to the shared pointer itself, so a test can swap in a new picker as well as
// change the current one.
std::shared_ptr<InjectedFolder>& injectedFolder() {
    static auto picker = std::make_shared<InjectedFolder>();
    return picker;
}

// The lambda captures nothing and looks the picker up when it runs, so it hands out the one a test
// installed before that moment.
const state::Provider<std::shared_ptr<songs_panel::SongFolderPicker>>
    injectedPickerProvider("e2eSongFolderPicker", [](state::Ref&) {
        return std::shared_ptr<songs_panel::SongFolderPicker>(injectedFolder());
    });

// The operator opens the songs tab, syncs FreeShow from a folder the drive
// search cannot find (so points at it by hand), searches the library, opens a
// song and sends its first chunk live with a double tap.
TEST_F(SongsProgramTest, ALibrarySyncedThroughThePanelIsSearchedAndSentLive) {
    // The directory is deleted when this object goes out of scope, so it has to live until the
    // sync has read the files.
    QTemporaryDir library;
    ASSERT_TRUE(library.isValid());
    ASSERT_TRUE(writeShowFile(
        library.path(), QStringLiteral("Amazing Grace"),
        QStringLiteral("Amazing grace how sweet the sound\nThat saved a wretch like me")));
    ASSERT_TRUE(writeShowFile(library.path(), QStringLiteral("Be Thou My Vision"),
                              QStringLiteral("Be thou my vision\nO Lord of my heart")));
    // A new picker starts with offers at 0, which the later check for exactly one offer depends
    // on.
    injectedFolder() = std::make_shared<InjectedFolder>();
    injectedFolder()->folder = library.path();

    startProgram();
    // Must be in place before the sync button is clicked, so that the click asks the injected
    // picker.
    container().overrideWith(songs_panel::songFolderPickerProvider, injectedPickerProvider);
    signIn();
    songs_panel::SongsPanel* panel = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            panel = program().root()->findChild<songs_panel::SongsPanel*>();
            return panel != nullptr;
        },
        20000));
    container().notifier(presenter::bottomTabsProvider).setActive(presenter::BottomTab::songs);
    ASSERT_TRUE(waitUntil([&] { return panel->isVisible(); }));
    songs_panel::SourceRow* freeShow =
        panel->libraryColumn()->sourceRow(songs::SongSource::freeshow);
    // Fixes the starting point: with nothing synced before, both songs must count as new later.
    ASSERT_TRUE(waitUntil([&] { return freeShow->captionText() == "Not synced yet"; }));

    clickMiddle(freeShow->syncButton());
    ASSERT_TRUE(waitUntil([&] { return panel->searchColumn()->rowTitles().size() == 2; }, 20000));
    EXPECT_EQ(injectedFolder()->offers, 1);
    EXPECT_EQ(freeShow->captionText(), "+2 new · just now");
    EXPECT_TRUE(waitUntil([&] { return panel->libraryColumn()->allRowText() == "All · 2 songs"; }));

    QLineEdit* field = panel->searchColumn()->searchField();
    field->setText(QStringLiteral("vision"));
    // QLineEdit emits textEdited for user typing but not for setText, so the signal is raised by
    // hand to imitate typing.
    Q_EMIT field->textEdited(field->text());
    ASSERT_TRUE(waitUntil(
        [&] { return panel->searchColumn()->rowTitles() == QStringList{"Be Thou My Vision"}; }));
    ASSERT_TRUE(panel->searchColumn()->tapRow(QStringLiteral("Be Thou My Vision")));
    songs_panel::SongSectionsColumn* sections = panel->sectionsColumn();
    // The row is null until the tapped song's chunks are shown, and the next step dereferences it.
    ASSERT_TRUE(waitUntil([&] { return sections->chunkRow(0) != nullptr; }));
    sections->chunkRow(0)->doubleTap();
    ASSERT_TRUE(waitUntil([&] { return container().read(songs::liveSongProvider).has_value(); }));
    const auto live = *container().read(songs::liveSongProvider);
    EXPECT_EQ(live.title, "Be Thou My Vision");
    EXPECT_EQ(live.text, "Be thou my vision\nO Lord of my heart");
}

// One real change of the songs panel layout reaches the development service
// as exactly one PUT of the whole preference bundle; a change too small to
// matter sends nothing.
TEST_F(SongsProgramTest, OneLayoutChangeSendsOneBundle) {
    startProgram();
    signIn();
    // Asks the service afresh at each call, so the waits below see requests that arrive later.
    const auto puts = [&] {
        return dev.service().requests("PUT", "/api/v1/user/display-settings");
    };
    auto& layout = container().notifier(songs::songsPanelLayoutProvider);
    layout.setLibraryWidth(280.4);
    // The condition can't come true, so this spends the full 700 ms and gives an unwanted PUT time
    // to show up.
    waitUntil([] { return false; }, 700);
    EXPECT_EQ(puts().size(), 0) << "0.4 px is no change";

    layout.setChunkLines(4);
    ASSERT_TRUE(waitUntil([&] { return puts().size() == 1; }, 30000));
    const Json body = puts().front().json();
    ASSERT_TRUE(body.is_object());
    EXPECT_EQ(body.size(), 12u);
    EXPECT_EQ(body["songs"]["chunkLines"], 4);
    // The test never set this value; finding it in the body shows that unchanged settings travel
    // along with the changed one.
    EXPECT_EQ(body["songs"]["chunkAlignment"], "middle");
    EXPECT_EQ(dev.user()["display_settings"]["songs"]["chunkLines"], 4);
    // The wait above ends at the first PUT, so a second quiet spell is needed to catch a duplicate
    // sent after it.
    waitUntil([] { return false; }, 700);
    EXPECT_EQ(puts().size(), 1);
    EXPECT_EQ(container().read(songs::songsPanelLayoutProvider).chunkLines, 4);
}

// An import run from the program's own container stores the songs in the
// profile's song library, and the song list shows them.
TEST_F(SongsProgramTest, AFreeShowImportFillsTheLibraryList) {
    startProgram();
    signIn();
    const QString folder = homePath("Documents/Shows");
    QDir().mkpath(folder);
    QFile file(folder + "/Amazing Grace.show");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The active layout "L" lists slide "a", and that slide's only text value is "Amazing grace",
    // which is the preview expected below.
    file.write(R"(["id", {"name": "Amazing Grace", "category": "song",
        "settings": {"activeLayout": "L"}, "layouts": {"L": {"slides": [{"id": "a"}]}},
        "slides": {"a": {"group": "Verse", "items": [{"lines": [{"text": [{"value": "Amazing grace"}]}]}]}}}])");
    // Closing flushes the buffered text to disk before the importer opens the file.
    file.close();

    auto& importer = container().notifier(songs::songImportProvider(songs::SongSource::freeshow));
    run(importer.runSync(folder));
    const auto& status = container().read(songs::songImportProvider(songs::SongSource::freeshow));
    EXPECT_EQ(status.message, QString("+1 new · just now"));
    const auto list = run(state::future(container(), songs::browseSongsProvider));
    // Stops the test on an empty list, where front() would be undefined behaviour.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().song.title, "Amazing Grace");
    EXPECT_EQ(list.front().preview, "Amazing grace");
    // Guards against the import writing to a library outside the test's own home folder.
    EXPECT_TRUE(songs::SongsDb::defaultPath().startsWith(homePath())) << "the fresh profile's";
    EXPECT_TRUE(QFile::exists(songs::SongsDb::defaultPath()));
}

// In song mode a sung line of a library song reaches the detections panel as
// a card (the development service names the words it heard as the anchor
// line), and a tap on the card opens the song in the songs tab.
TEST_F(SongsProgramTest, ASungLineIsListedAndOpensItsSong) {
    startProgram();
    signIn();
    auto& library = container().notifier(songs::songImportProvider(songs::SongSource::freeshow));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(writeShowFile(
        folder.path(), QStringLiteral("Amazing Grace"),
        QStringLiteral("Amazing grace how sweet the sound\nThat saved a wretch like me")));
    // The song has to be in the library before the line is heard, as the line is matched to a
    // library song.
    run(library.runSync(folder.path()));
    song_detection::SongDetectionView* view = nullptr;
    // This flips the mode instead of setting it, so it relies on the program not starting in song
    // mode.
    container().notifier(presenter::detectionModeProvider).toggle();
    ASSERT_TRUE(waitUntil(
        [&] {
            view = program().root()->findChild<song_detection::SongDetectionView*>();
            return view != nullptr && view->isVisible();
        },
        10000));
    // The line goes straight into the transcript, with no microphone or speech session. It is in
    // lower case, while the card is expected to show the library's own "That".
    container()
        .read(transcription::transcriptSinkProvider)
        .add({QStringLiteral("that saved a wretch like me")});
    ASSERT_TRUE(waitUntil(
        [&] {
            view = program().root()->findChild<song_detection::SongDetectionView*>();
            return view && view->cards().size() == 1;
        },
        10000));
    song_detection::SongMatchCard* card = view->cards().front();
    EXPECT_EQ(card->titleText(), "Amazing Grace");
    EXPECT_EQ(card->lineText(), "\"That saved a wretch like me\"");
    card->tap();
    // Read without a wait: the tap must have switched the tab by the time it returns. The section
    // title further down may take longer, so that one is polled.
    EXPECT_EQ(container().read(presenter::bottomTabsProvider), presenter::BottomTab::songs);
    const auto selected = container().read(songs::selectedSongIdProvider);
    ASSERT_TRUE(selected.has_value());
    auto* panel = program().root()->findChild<songs_panel::SongsPanel*>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitUntil([&] { return panel->sectionsColumn()->titleText() == "Amazing Grace"; }));
}

} // namespace
} // namespace qv::test
