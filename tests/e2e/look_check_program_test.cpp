#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/providers/theme_mode_notifier.h"
#include "core/ui/app_notification.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"
#include "features/admin/admin_event.h"
#include "features/admin/admin_events_chart.h"
#include "features/admin/admin_events_notifier.h"
#include "features/admin/admin_people.h"
#include "features/admin/edit_admin_user_dialog.h"
#include "features/admin/events/events_panels.h"
#include "features/backgrounds/widgets/prompt_dialogs.h"
#include "features/bibles/ewb_import_notifier.h"
#include "features/dictionary/dictionary_search.h"
#include "features/main/main_shell.h"
#include "features/main/shell_app_bar.h"
#include "features/media/background_picker.h"
#include "features/notes/notes_controller.h"
#include "features/presenter/bottom_tabs.h"
#include "features/presenter/idle_warning_dialog.h"
#include "features/presenter/presenter_page.h"
#include "features/settings/settings_dialog.h"
#include "features/songs/import/song_import_notifier.h"
#include "features/songs/import/source_not_found_dialog.h"
#include "features/songs/songs_repository.h"
#include "features/studio/data/studio_panel.h"
#include "features/studio/state/studio_controller.h"
#include "features/transcription/transcription_controller.h"
#include "features/transcription/widgets/session_dialogs.h"
#include "features/verse_context/bible_versions_column.h"
#include "features/verses/providers/context_preferences.h"
#include "features/verses/providers/strongs_provider.h"
#include "features/verses/verses_controller.h"
#include "platform/router/router.h"
#include "support/dev_admin_data.h"
#include "support/dev_notes_data.h"
#include "support/look_check.h"
#include "support/test_util.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

namespace qv::test {
namespace {

const QStringList kIgnored{
    // The capture surface draws the live screen for NDI and the cast windows
    // off screen on purpose; the operator never sees it.
    QStringLiteral("live_output::CaptureSurface"),
};

// The whole program as an operator meets it, in both looks, at a full-HD
// window, at 1280 x 720, at the default one and at the narrowest the console
// allows (from 1280 x 720 up the console fits without scrolling): every
// drawer page, every console tab, the studio's tabs, the settings sections
// and the dialogs and messages, filled with content (a verse in preview and
// live, detections, a note, a dictionary word, Strong's mode with a word
// chosen, the staff pages). Nothing may be cut off, and every text reads.
class LookCheckProgramBase : public ProgramFixture {
protected:
    QWidget* window() { return program().root()->window(); }

    // Lets pending layouts, loads and animations finish.
    void settleLook(int ms = 250) {
        waitUntil([] { return false; }, ms);
    }

    void check(QWidget* root, const QString& name, LookCheckOptions options = {}) {
        ASSERT_NE(root, nullptr) << name.toStdString();
        settleLook(60);
        ASSERT_TRUE(waitForStillLook(root)) << name.toStdString();
        options.shotName = QStringLiteral("program_%1_%2_%3").arg(look_, size_, name);
        options.ignoredPaths = kIgnored;
        for (const LookFinding& f : lookCheck(root, options))
            findings_ << QStringLiteral("[%1 %2 %3] %4: %5 \"%6\" (%7)")
                             .arg(look_, size_, name, f.path, f.what, f.text.left(80), f.detail);
    }

    bool dark() { return container().read(themeModeNotifierProvider) == ThemeMode::dark; }

    // The sun or moon of the app bar clicked on an administration page, so
    // the console comes back to a look it was not shown in.
    void toggleLook() {
        go(QStringLiteral("/admin/events"));
        auto* shell = program().root()->findChild<main_shell::MainShell*>();
        ASSERT_NE(shell, nullptr);
        shell->appBar()->themeToggleButton()->click();
        waitUntil([] { return !ui::ThemeHost::instance().isAnimating(); }, 30000);
        settleLook();
        look_ = dark() ? QStringLiteral("to_dark") : QStringLiteral("to_light");
    }

    // Every page, console tab, settings section and dialog, at full HD, at
    // 1280 x 720 (the smallest window the console fills whole) and at the
    // smallest; the console again at the default window size, 1280 x 800,
    // whose pages and dialogs are those of 1280 x 720 with more room.
    void walkEverything() {
        struct Size {
            QSize size;
            QString name;
            bool everything;
        };
        for (const Size& at : {Size{QSize(1920, 1080), QStringLiteral("full_hd"), true},
                               Size{QSize(1280, 720), QStringLiteral("hd"), true},
                               Size{QSize(1280, 800), QStringLiteral("default"), false},
                               Size{QSize(600, 600), QStringLiteral("smallest"), true}}) {
            setSize(at.size, at.name);
            checkPresenter(at.size.width() >= 1280 && at.size.height() >= 720);
            if (at.size.width() >= 1920)
                checkStates();
            if (!at.everything)
                continue;
            checkDrawer();
            checkPages();
            checkSettings();
            checkDialogs();
        }
    }

    // From 1280 x 720 up the console fits the window: it does not scroll,
    // and Start, the microphone and the preview and live controls are in
    // view; on the context tab the Bible sync note too.
    static LookCheckOptions consoleFits(presenter::BottomTab tab) {
        LookCheckOptions options;
        options.wholePages = {QStringLiteral("consoleScrollArea")};
        options.inView = {
            QStringLiteral("sessionControlButton"), QStringLiteral("micPickerSubHeader"),
            QStringLiteral("previewSendButton"),    QStringLiteral("ndiToggleButton"),
            QStringLiteral("castingMenuButton"),    QStringLiteral("autoFireToggle"),
            QStringLiteral("bgImagePill"),          QStringLiteral("liveBgSelector"),
            QStringLiteral("bottomTabPill_media")};
        if (tab == presenter::BottomTab::context)
            options.inView << QStringLiteral("ewbSyncStatus");
        return options;
    }

    // States the walk does not otherwise show, each checked where it is
    // drawn: the detections header at the thresholds whose percentage takes
    // the gradient's amber and green hues, and the Bible sync row before any
    // sync ("Tap to sync").
    void checkStates() {
        go(QStringLiteral("/presenter"));
        container()
            .notifier(presenter::bottomTabsProvider)
            .setActive(presenter::BottomTab::context);
        auto& ewb = container().notifier(bibles::ewbImportProvider);
        const bibles::EwbImportStatus synced = container().read(bibles::ewbImportProvider);
        ewb.setState({bibles::EwbImportPhase::idle, std::nullopt});
        settleLook();
        check(window()->findChild<verse_context::BibleVersionsColumn*>(),
              QStringLiteral("versions_not_synced"));
        ewb.setState(synced);
        auto& controller = container().notifier(transcription::transcriptionControllerProvider);
        const double kept =
            container().read(transcription::transcriptionControllerProvider).threshold;
        for (double threshold : {0.3, 0.6, 0.7}) {
            controller.setThreshold(threshold);
            settleLook();
            check(window()->findChild<QWidget*>(QStringLiteral("detectionsPanel")),
                  QStringLiteral("detections_%1").arg(std::lround(threshold * 100)));
        }
        controller.setThreshold(kept);
        settleLook();
        checkStatusTexts();
    }

    // Every status text in its colour, where it is drawn: the speech
    // connection's "Reconnecting…" in the microphone row, the open note's
    // save states in its header, a Bible sync's amber note and its failures,
    // and the staff console's outage marks over the figures and the feed.
    void checkStatusTexts() {
        auto& controller = container().notifier(transcription::transcriptionControllerProvider);
        const auto listening = container().read(transcription::transcriptionControllerProvider);
        auto reconnecting = listening;
        reconnecting.isListening = true;
        reconnecting.reconnecting = true;
        controller.setState(reconnecting);
        settleLook();
        check(window()->findChild<QWidget*>(QStringLiteral("liveTranscriptPanel")),
              QStringLiteral("status_reconnecting"));
        controller.setState(listening);

        container().notifier(presenter::bottomTabsProvider).setActive(presenter::BottomTab::notes);
        auto& notes = container().notifier(notes::notesControllerProvider);
        const auto saved = container().read(notes::notesControllerProvider);
        struct NoteStatus {
            const char* name;
            std::function<void(notes::NotesState&)> set;
        };
        const NoteStatus noteStatuses[] = {
            {"saving", [](notes::NotesState& s) { s.lifecycle = notes::NoteLifecycle::saving; }},
            {"failed",
             [](notes::NotesState& s) {
                 s.errorMessage = QString::fromUtf8(notes::NotesController::kSaveFailedMessage);
             }},
            {"typing", [](notes::NotesState& s) { s.dirty = true; }},
            {"only_here", [](notes::NotesState& s) { s.onlyHere = true; }},
            {"not_kept",
             [](notes::NotesState& s) {
                 s.notKeptMessage = QString::fromUtf8(notes::NotesController::kDiskFullMessage);
             }},
        };
        for (const NoteStatus& status : noteStatuses) {
            auto shown = saved;
            status.set(shown);
            notes.setState(shown);
            settleLook();
            check(window(), QStringLiteral("status_note_") + QString::fromLatin1(status.name));
        }
        notes.setState(saved);

        container()
            .notifier(presenter::bottomTabsProvider)
            .setActive(presenter::BottomTab::context);
        auto& ewb = container().notifier(bibles::ewbImportProvider);
        const bibles::EwbImportStatus synced = container().read(bibles::ewbImportProvider);
        ewb.setState({bibles::EwbImportPhase::diff, QStringLiteral("2 new bibles to sync")});
        settleLook();
        check(window()->findChild<verse_context::BibleVersionsColumn*>(),
              QStringLiteral("status_bibles_new"));
        bibles::EwbImportStatus failed;
        failed.phase = bibles::EwbImportPhase::fail;
        failed.details = {QStringLiteral("1 imported \u00b7 31,102 verses"),
                          QStringLiteral("AMP.ewb could not be read: the file is damaged or cut "
                                         "short"),
                          QStringLiteral("NASB.ewb could not be read: the file is damaged or cut "
                                         "short")};
        failed.message = failed.details.join(QStringLiteral(" \u00b7 "));
        failed.finishedAt = QDateTime::currentDateTime();
        ewb.setState(failed);
        settleLook();
        check(window(), QStringLiteral("status_bibles_failed"),
              consoleFits(presenter::BottomTab::context));
        ewb.setState(synced);

        container().notifier(presenter::bottomTabsProvider).setActive(presenter::BottomTab::songs);
        auto& songSync =
            container().notifier(songs::songImportProvider(songs::SongSource::propresenter));
        const songs::SongImportStatus songsSynced =
            container().read(songs::songImportProvider(songs::SongSource::propresenter));
        songs::SongImportStatus songsFailed;
        songsFailed.phase = songs::SongImportPhase::fail;
        songsFailed.message = QStringLiteral("Sync failed: the disk is full \u2014 tap to retry");
        songsFailed.at = QDateTime::currentDateTimeUtc();
        songSync.setState(songsFailed);
        settleLook();
        check(window(), QStringLiteral("status_songs_failed"));
        songSync.setState(songsSynced);
        container()
            .notifier(presenter::bottomTabsProvider)
            .setActive(presenter::BottomTab::context);

        go(QStringLiteral("/admin/events"));
        auto& chart = container().notifier(admin::adminEventsChartProvider);
        chart.noteOutage(QDateTime::currentDateTime(),
                         QStringLiteral("the service could not be reached"));
        auto& feed = container().notifier(admin::adminEventsProvider);
        const auto receiving = container().read(admin::adminEventsProvider);
        feed.setState(receiving.copyWith({.disconnectedSince = QDateTime::currentDateTime()}));
        settleLook();
        check(window(), QStringLiteral("status_admin_outage"));
        feed.setState(receiving);
        run(chart.refresh(), 30000);
        go(QStringLiteral("/presenter"));
    }

    void expectNoFindings() {
        EXPECT_TRUE(findings_.isEmpty()) << findings_.size() << " look finding(s):\n"
                                         << findings_.join(QLatin1Char('\n')).toStdString();
    }

    void setSize(QSize size, const QString& name) {
        size_ = name;
        window()->resize(size);
        settleLook();
    }

    void go(const QString& path) {
        program().root()->router().go(path);
        waitUntil([&] { return program().root()->router().path() == path; }, 30000);
        settleLook(400);
    }

    void checkPresenter(bool fits) {
        go(QStringLiteral("/presenter"));
        for (presenter::BottomTab tab : presenter::kBottomTabs) {
            container().notifier(presenter::bottomTabsProvider).setActive(tab);
            settleLook();
            if (tab == presenter::BottomTab::songs)
                searchSongs();
            check(window(), QStringLiteral("presenter_") + presenter::bottomTabName(tab),
                  fits ? consoleFits(tab) : LookCheckOptions{});
            if (tab == presenter::BottomTab::context)
                checkStrongsColumns();
            if (tab == presenter::BottomTab::notes)
                checkNoteTitleField();
            if (tab == presenter::BottomTab::dictionary && word_) {
                // The word's card as it shows while the word waits in preview.
                auto& verses = container().notifier(verses::versesControllerProvider);
                verses.sendWordToPreview(word_);
                settleLook();
                check(window(), QStringLiteral("presenter_dictionary_previewed"));
                verses.sendToPreview(16);
                settleLook();
            }
        }
    }

    // The open note's title being renamed: its field in the header.
    void checkNoteTitleField() {
        QToolButton* rename = nullptr;
        for (auto* b : window()->findChildren<QToolButton*>())
            if (b->toolTip() == QLatin1String("Rename") && b->isVisible())
                rename = b;
        if (!rename)
            return;
        rename->click();
        settleLook();
        check(window(), QStringLiteral("presenter_notes_renaming"));
        if (auto* field = window()->findChild<QLineEdit*>(QStringLiteral("noteTitleField"))) {
            field->setFocus();
            emit field->returnPressed();
        }
        settleLook();
    }

    // The drawer over the console, its first entry chosen.
    void checkDrawer() {
        auto* shell = program().root()->findChild<main_shell::MainShell*>();
        if (!shell || !shell->hasDrawer())
            return;
        shell->openDrawer();
        settleLook(400);
        check(window(), QStringLiteral("drawer"));
        shell->closeDrawer();
        settleLook(400);
    }

    // The context tab in Strong's mode (its own column and header), with the
    // versions column dragged to the narrowest it goes.
    void checkStrongsColumns() {
        const double versions = container().read(verses::versionsColWidthProvider);
        container().notifier(verses::strongsModeNotifierProvider).set(true);
        container().notifier(verses::versionsColWidthProvider).set(60);
        // "loved" of John 3:16 chosen: its entry in the Strong's card.
        container()
            .notifier(verses::selectedStrongsTagProvider)
            .set(std::make_shared<const verses::SelectedStrongsTag>(verses::SelectedStrongsTag{
                QStringLiteral("G25"), QStringLiteral("John 3:16"), QStringLiteral("loved")}));
        settleLook(800);
        check(window(), QStringLiteral("presenter_context_strongs"));
        // The card as it shows while its entry waits in preview.
        auto& verses = container().notifier(verses::versesControllerProvider);
        const auto& entry = container().read(verses::strongsEntryProvider(QStringLiteral("G25")));
        if (entry.hasValue() && entry.value()) {
            verses.sendStrongsToPreview(*entry.value(),
                                        *container().read(verses::selectedStrongsTagProvider), 0);
            settleLook(400);
            check(window(), QStringLiteral("presenter_context_strongs_previewed"));
            verses.sendToPreview(16);
            settleLook();
        }
        container().notifier(verses::strongsModeNotifierProvider).set(false);
        container().notifier(verses::versionsColWidthProvider).set(versions);
        settleLook();
    }

    void checkPages() {
        for (const char* path :
             {"/studio", "/follow/display", "/profile", "/admin/people", "/admin/events"}) {
            go(QString::fromLatin1(path));
            if (QLatin1String(path) == QLatin1String("/admin/events"))
                fillFeed();
            if (QLatin1String(path) == QLatin1String("/studio")) {
                checkStudioTabs();
                continue;
            }
            check(window(), QString::fromLatin1(path + 1).replace(QLatin1Char('/'), '_'));
        }
    }

    // Every tab of the studio with a transcript ticked and its material
    // made (the counts beside the quotes' columns among them).
    void checkStudioTabs() {
        auto& studio = container().notifier(studio::studioControllerProvider);
        if (!studioFilled_) {
            studioFilled_ = true;
            studio.toggleSession(QStringLiteral("7f3c9a21-5b1e-4c2a-9d1f-2a6b8e4c1d01"));
            for (studio::StudioPanel panel : studio::kStudioPanels)
                run(studio.generate(panel), 30000);
        }
        for (studio::StudioPanel panel :
             {studio::StudioPanel::summary, studio::StudioPanel::quotes,
              studio::StudioPanel::devotional, studio::StudioPanel::bibleStudy}) {
            studio.setActiveTab(panel);
            settleLook(400);
            check(window(), QStringLiteral("studio_") + studio::panelSlug(panel));
        }
    }

    void checkSettings() {
        go(QStringLiteral("/presenter"));
        auto* shell = program().root()->findChild<main_shell::MainShell*>();
        ASSERT_NE(shell, nullptr);
        shell->appBar()->settingsButton()->click();
        settings::SettingsModal* modal = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (modal = settings::openSettingsModal(window())); }));
        for (int section = 0; section < int(settings::sidebarItems().size()); ++section) {
            modal->setSection(section);
            settleLook();
            check(window(), QStringLiteral("settings_%1").arg(section));
        }
        modal->closeDialog();
        settleLook();
    }

    void checkDialogs() {
        QWidget* parent = window();
        const auto checkDialog = [&](QWidget* dialog, const QString& name) {
            QPointer<QWidget> guard(dialog);
            dialog->show();
            settleLook();
            check(dialog, name);
            delete guard.data();
        };
        checkDialog(new transcription::MultiDeviceDialog(
                        QStringLiteral("Sanctuary booth projection computer (second floor)"),
                        QDateTime::currentDateTimeUtc().addSecs(-42 * 60), parent),
                    QStringLiteral("multi_device"));
        checkDialog(new transcription::KickedElsewhereDialog(parent),
                    QStringLiteral("kicked_elsewhere"));
        checkDialog(new presenter::IdleWarningDialog([] {}, [] {}, parent),
                    QStringLiteral("idle_warning"));
        checkDialog(new backgrounds::NewCollectionPrompt(parent), QStringLiteral("new_collection"));
        auto* blankName = new backgrounds::NewCollectionPrompt(parent);
        blankName->show();
        blankName->confirmButton()->click(); // says under the field what is missing
        checkDialog(blankName, QStringLiteral("new_collection_blank"));
        checkDialog(new backgrounds::RenameCollectionPrompt(
                        QStringLiteral("Easter and Resurrection Sunday"), parent),
                    QStringLiteral("rename_collection"));
        checkDialog(new backgrounds::ConfirmDialog(
                        QStringLiteral("Delete collection?"),
                        QStringLiteral("Delete \"Easter\"? Every image in it will be removed too."),
                        QStringLiteral("Delete"), parent),
                    QStringLiteral("delete_collection"));
        checkDialog(new songs::SourceNotFoundDialog(
                        songs::SongSource::propresenter,
                        QStringLiteral("/home/operator/Documents/ProPresenter/Libraries/Default"),
                        parent),
                    QStringLiteral("source_not_found"));
        auto* picker = new media::BackgroundPickerDialog(container(), parent);
        picker->show();
        settleLook(800);
        checkDialog(picker, QStringLiteral("background_picker"));
        const admin::AdminEvent event = admin::AdminEvent::fromJson(dev.admin().publishEvent());
        checkDialog(new admin::events::EventDetailsDialog(container(), event, parent),
                    QStringLiteral("event_details"));

        go(QStringLiteral("/admin/people"));
        const auto& users = container().read(admin::adminPeopleProvider).users;
        if (!users.isEmpty()) {
            auto* edit = admin::EditAdminUserDialog::open(container(), users.front(), parent);
            settleLook();
            check(window(), QStringLiteral("people_edit"));
            edit->finish(std::nullopt);
        }

        go(QStringLiteral("/studio"));
        ui::AppNotification::success(
            parent,
            QStringLiteral("Click \"Show in folder\" to see the exported file.\nSaved to ") +
                homePath(QStringLiteral("Documents/QuorVantis/sermon-2026-12-13.pdf")),
            {.title = QStringLiteral("Export complete"),
             .durationMs = 10000,
             .actionLabel = QStringLiteral("Show in folder"),
             .onAction = [] {}});
        settleLook(400);
        check(window(), QStringLiteral("export_message"));
        // Closed as the operator closes it: a message still fading out over
        // the next page is not what that page looks like.
        for (auto* toast : window()->findChildren<ui::ToastCard*>())
            toast->dismiss();
        waitUntil([&] { return window()->findChildren<ui::ToastCard*>().isEmpty(); }, 30000);
    }

    // What the service holds before the operator signs in: long names of
    // people and notes.
    void seedService() {
        dev.renameUser(QStringLiteral("Bartholomew Alexander"),
                       QStringLiteral("Montgomery-Fitzgerald"));
        dev.admin().addUser(QStringLiteral("Maria-Esperanza Guadalupe"),
                            QStringLiteral("de los Santos Villanueva"));
        noteId_ = dev.notes().add(
            QStringLiteral("Announcements for the combined Sunday morning and evening services"),
            Json::array({Json{{"insert", "Baptism class after the service in the fellowship "
                                         "hall; the youth retreat sign-up closes on Friday.\n"}}}));
    }

    void fillContent() {
        // A sync that found no Bibles and a sermon's detection calls: the
        // versions column's status and the detections panel's counter at
        // their longest.
        container()
            .notifier(bibles::ewbImportProvider)
            .setState(
                {bibles::EwbImportPhase::fail, QStringLiteral("No EasyWorship bibles found")});
        auto calls = container().read(transcription::transcriptionControllerProvider);
        calls.detectCallCount = 58;
        calls.lastDetectCallAt = QDateTime::currentDateTimeUtc();
        container().notifier(transcription::transcriptionControllerProvider).setState(calls);
        // Detections of every confidence the pills colour, in both columns
        // that list them.
        auto found = container().read(transcription::transcriptionControllerProvider);
        found.detections = {detection("John", 3, 16, 1.0), detection("Romans", 8, 28, 0.9),
                            detection("Psalms", 23, 1, 0.8), detection("Genesis", 1, 1, 0.62)};
        container().notifier(transcription::transcriptionControllerProvider).setState(found);
        // The longest verse live; John 3 in the reader with John 3:16 waiting
        // in the preview, its words tagged for Strong's mode.
        auto& verses = container().notifier(verses::versesControllerProvider);
        run(verses.presentRef(QStringLiteral("Esther"), 8, 9), 120000);
        run(verses.loadChapter(QStringLiteral("John"), 3), 120000);
        verses.sendToPreview(16);
        verses.scrollToVerse(16);
        // The long-titled note open in the notes tab.
        if (!noteId_.isEmpty())
            run(container().notifier(notes::notesControllerProvider).selectNote(noteId_), 30000);
        // A word of forty definitions in the dictionary.
        auto& dictionary = container().notifier(dictionary::dictionarySearchProvider);
        dictionary.startLookup(QStringLiteral("set"));
        waitUntil([&] {
            for (const auto& [source, result] :
                 container().read(dictionary::dictionarySearchProvider).results)
                if (result.entry)
                    word_ = result.entry;
            return word_ != nullptr;
        });
        // Songs with long titles, found by the songs tab's search.
        const auto songs = container().read(songs::songsRepositoryProvider);
        for (const QString& title :
             {QStringLiteral("Great Is Thy Faithfulness (Morning by Morning New Mercies I See)"),
              QStringLiteral(
                  "Come Thou Fount of Every Blessing, Tune My Heart to Sing Thy Grace")}) {
            songs::Song song;
            song.title = title;
            song.author = QStringLiteral("Thomas Obadiah Chisholm and William Marion Runyan");
            song.importedAt = QDateTime::currentDateTimeUtc();
            run(songs->insertSong(song, {songs::SongSection{QStringLiteral("Verse 1"), 0,
                                                            QStringLiteral("Great is Thy "
                                                                           "faithfulness")}}));
        }
    }

    // Two hundred events in the staff console's live feed.
    void fillFeed() {
        if (feedFilled_)
            return;
        feedFilled_ = true;
        for (int i = 0; i < 200; ++i)
            dev.admin().publishEvent();
        settleLook(1200);
    }

    void searchSongs() {
        auto* field = window()->findChild<QLineEdit*>(QStringLiteral("SongsSearchInput"));
        if (!field || field->text() == QLatin1String("thy"))
            return;
        field->setFocus();
        // As typed: the field reacts to edits, not to set text.
        field->setText(QStringLiteral("thy"));
        emit field->textEdited(field->text());
        settleLook(800);
    }

    static Json detection(const char* book, int chapter, int verse, double confidence) {
        return Json{{"book", book},
                    {"chapter", chapter},
                    {"verse_start", verse},
                    {"verse_end", verse},
                    {"confidence", confidence},
                    {"verified", true},
                    {"version", "KJV"},
                    {"text", "For God so loved the world, that he gave his only begotten Son."},
                    {"source", "local"},
                    {"source_text", "turn with me to the gospel"}};
    }

    QStringList findings_;
    std::shared_ptr<const verses::WordEntry> word_;
    QString noteId_;
    bool studioFilled_ = false;
    bool feedFilled_ = false;
    QString look_;
    QString size_;
};

class LookCheckProgramTest : public LookCheckProgramBase {};

// Started dark with only the console's first tab seen, the look toggled to
// light and then back to dark: everything shows whole and every text reads,
// the tabs opened for the first time after the toggle among them.
TEST_F(LookCheckProgramTest, EveryPageDialogAndMessageShowsWholeAndReadsAfterEachToggle) {
    seedService();
    startProgram();
    signIn();
    window()->show();
    fillContent();
    ASSERT_TRUE(dark());
    toggleLook();
    ASSERT_FALSE(dark());
    walkEverything();
    toggleLook();
    ASSERT_TRUE(dark());
    walkEverything();
    expectNoFindings();
}

class LookCheckStartedLightProgramTest : public LookCheckProgramBase {};

// Started in the light look the account holds: everything reads as it
// starts (fields' placeholders included, which no toggle has touched yet),
// and again after the look is toggled to dark.
TEST_F(LookCheckStartedLightProgramTest, EveryPageReadsAsItStartsAndAfterTheToggleToDark) {
    seedService();
    dev.setDisplaySettings(Json{{"theme", "light"}});
    startProgram();
    signIn();
    window()->show();
    fillContent();
    ASSERT_FALSE(dark());
    look_ = QStringLiteral("light");
    walkEverything();
    toggleLook();
    ASSERT_TRUE(dark());
    walkEverything();
    expectNoFindings();
}

} // namespace
} // namespace qv::test
