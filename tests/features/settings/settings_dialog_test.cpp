/*
 * Drives the settings dialog over a shown window and checks the places a change can land: the
 * dialog's draft, the live settings in the container, and the requests recorded by the fake
 * service. A typical test calls open(), edits the draft through setters or real widgets, then
 * saves, cancels or clicks outside, and reads the result. The probe `shown` completes when the
 * dialog closes, so a successful save is awaited through it. Tests about recording call
 * startListening() before open(). Requests pile up during a test, so one with earlier traffic
 * takes a baseline first.
 */
#include "settings_fixture.h"

#include "features/settings/color_picker.h"
#include "features/settings/display_section.h"
#include "features/settings/settings_controls.h"

#include <QLabel>
#include <QPointer>

namespace qv::settings {
namespace {

using display_settings::BackgroundMode;
using display_settings::DisplaySettings;

using SettingsDialogTest = SettingsFixture;

TEST_F(SettingsDialogTest, OpensCleanAndAChangeAndItsRevertLeaveItClean) {
    SettingsModal* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    EXPECT_EQ(dialog->statusLabel()->text(), "No changes");
    EXPECT_LE(dialog->width(), SettingsModal::kMaxWidth);
    EXPECT_LE(dialog->height(), SettingsModal::kMaxHeight);

    // The edit is made on a copy and handed back whole through patch(). The second patch therefore
    // equals the opening draft, which shows that dirtiness is a comparison of values and not a
    // record that something was touched.
    DisplaySettings changed = dialog->draft();
    changed.showKjvItalics = !changed.showKjvItalics;
    dialog->patch(changed);
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    EXPECT_EQ(dialog->statusLabel()->text(), QString::fromUtf8("Editing — unsaved changes"));
    changed.showKjvItalics = !changed.showKjvItalics;
    dialog->patch(changed);
    EXPECT_FALSE(dialog->isDirty());
    EXPECT_EQ(dialog->statusLabel()->text(), "No changes");

    // The microphone label is not part of DisplaySettings, so it has its own setter and its own
    // dirty flag. The closing isDirty() check covers both halves: it holds because the display
    // draft was already put back above.
    dialog->setDraftMicLabel(QStringLiteral("USB Mic"));
    EXPECT_TRUE(dialog->isAudioDirty());
    dialog->setDraftMicLabel(transcription::kDefaultMicLabel);
    EXPECT_FALSE(dialog->isDirty());
}

TEST_F(SettingsDialogTest, AnEngineChangeWhileListeningConfirmsThenSavesStopsAndStarts) {
    startListening();
    // Requests up to here belong to the setup. Starting the loop below at this index keeps the
    // POST that opened the first session from being taken for the restart.
    const qsizetype before = service.requests().size();
    SettingsModal* dialog = open();
    dialog->setSection(1);
    AudioSection* audio = dialog->audioSection();
    ASSERT_NE(audio, nullptr);
    dialog->setDraftEngine(QStringLiteral("cloud7"));
    dialog->saveButton()->click();
    // The question is open as soon as click() returns, with no event turn in between. While it
    // waits for an answer the dialog still reports unsaved changes.
    auto* confirm = window.findChild<QWidget*>(QStringLiteral("confirmRecordingChange"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(dialog->statusLabel()->text(), QString::fromUtf8("Editing — unsaved changes"));
    bool saysWhy = false;
    for (QLabel* l : confirm->findChildren<QLabel*>())
        saysWhy |= l->text() == QString::fromUtf8(kConfirmTitle);
    EXPECT_TRUE(saysWhy);
    confirm->findChild<QPushButton*>(QStringLiteral("confirmContinue"))->click();

    // The probe finishes after the whole chain has run: two writes, the end of the old session and
    // the start of the new one. That is why the requests can be read right after it without
    // further waiting.
    ASSERT_TRUE(shown->wait(30000));
    EXPECT_TRUE(toastMessages().contains("Settings saved"));
    EXPECT_TRUE(txState().isListening);
    QStringList steps;
    const auto requests = service.requests();
    // Other traffic may be mixed in, so just the settings writes, session starts and session ends
    // are kept. The remaining list can then be compared exactly, order included.
    for (qsizetype i = before; i < requests.size(); ++i) {
        const auto& r = requests[i];
        const QString path = QString::fromUtf8(r.target);
        if (path.startsWith("/api/v1/user/") || path == "/api/v1/sessions" || path.endsWith("/end"))
            steps << r.method + ' ' + path;
    }
    // Order is the point of this check. Both writes come before the running session ends, and the
    // new session is asked for last, so it starts after the new engine has been stored.
    EXPECT_EQ(steps, (QStringList{"PUT /api/v1/user/display-settings",
                                  "PUT /api/v1/user/transcription-engine",
                                  "POST /api/v1/sessions/sess-1/end", "POST /api/v1/sessions"}));
    EXPECT_EQ(ends().back().json().value("reason", std::string()), "settings_change");
}

TEST_F(SettingsDialogTest, DecliningTheConfirmationWritesNothing) {
    startListening();
    SettingsModal* dialog = open();
    // A changed microphone label is enough to raise the question while listening; the engine is
    // untouched here.
    dialog->setDraftMicLabel(QStringLiteral("Desk Mic"));
    dialog->saveButton()->click();
    auto* confirm = window.findChild<QWidget*>(QStringLiteral("confirmRecordingChange"));
    ASSERT_NE(confirm, nullptr);
    confirm->findChild<QPushButton*>(QStringLiteral("confirmCancel"))->click();
    // Queued events run before the checks, so a write or a session end that was merely postponed
    // has a chance to show up and fail the test.
    QApplication::processEvents();
    EXPECT_EQ(openSettingsModal(&window), dialog);
    EXPECT_TRUE(dialog->isDirty());
    // Declining has to release the saving state as well, leaving the dialog open with its draft
    // ready for another Save.
    EXPECT_FALSE(dialog->isSaving());
    EXPECT_TRUE(bundlePuts().isEmpty());
    EXPECT_TRUE(ends().isEmpty());
    EXPECT_TRUE(txState().isListening);
}

TEST_F(SettingsDialogTest, OnlyDisplayChangesWhileListeningNeedNoConfirmationNorRestart) {
    startListening();
    SettingsModal* dialog = open();
    DisplaySettings changed = dialog->draft();
    changed.bgColor = 0xFF112233;
    dialog->patch(changed);
    dialog->saveButton()->click();
    // Looking straight after click() is a fair check, because the tests above find the question at
    // this same moment when one is raised.
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("confirmRecordingChange")), nullptr);
    ASSERT_TRUE(shown->wait());
    EXPECT_EQ(bundlePuts().size(), 1);
    EXPECT_TRUE(ends().isEmpty());
    EXPECT_EQ(live().bgColor, 0xFF112233u);
}

TEST_F(SettingsDialogTest, OnlyTheMicrophoneChangedWritesTheBundleAndSwitchesIt) {
    SettingsModal* dialog = open();
    dialog->setSection(1);
    // Row 0 is the system default and the devices follow in list order, so row 2 is the second
    // one, "Desk Mic".
    choose(dialog->audioSection()->micDropdown(), 2);
    EXPECT_EQ(dialog->draftMicLabel(), "Desk Mic");
    dialog->saveButton()->click();
    ASSERT_TRUE(shown->wait());
    EXPECT_EQ(bundlePuts().size(), 1);
    const auto& mics = container.read(transcription::micSelectorProvider);
    // A microphone choice lands in two more places besides the bundle: the selector leaves its
    // default and holds the device, and the preferences keep the label.
    EXPECT_FALSE(mics.useDefault);
    ASSERT_TRUE(mics.selected.has_value());
    EXPECT_EQ(mics.selected->label, "Desk Mic");
    EXPECT_EQ(prefs->getString(transcription::kSelectedMicLabelKey), "Desk Mic");
    EXPECT_TRUE(toastMessages().contains("Settings saved"));
}

TEST_F(SettingsDialogTest, AMicrophoneUnpluggedBeforeSaveLeavesTheChoiceAlone) {
    SettingsModal* dialog = open();
    dialog->setDraftMicLabel(QStringLiteral("Desk Mic"));
    // The draft already names "Desk Mic" when that device disappears. The refresh must finish
    // before Save, otherwise the selector would still know the old list and find the label in it.
    audioSystem.setDevices({{QStringLiteral("a"), QStringLiteral("USB Mic")}});
    test::run(container.notifier(transcription::micSelectorProvider).refresh());
    dialog->saveButton()->click();
    ASSERT_TRUE(shown->wait());
    // With no device matching the drafted label the selector stays on the default, yet the save
    // completes and reports success.
    EXPECT_TRUE(container.read(transcription::micSelectorProvider).useDefault);
    EXPECT_TRUE(toastMessages().contains("Settings saved"));
}

TEST_F(SettingsDialogTest, AFailedWriteKeepsTheDialogDirtyAndTheLiveLookChanged) {
    // Takes the place of the fixture's 200 reply for the same method and path, so it has to be set
    // before Save is clicked.
    service.on("PUT", "/api/v1/user/display-settings",
               test::FakeResponse::json(500, {{"message", "down"}}));
    SettingsModal* dialog = open();
    DisplaySettings changed = dialog->draft();
    changed.verse.size = 140;
    dialog->patch(changed);
    dialog->saveButton()->click();
    // A failed save leaves the dialog open, so `shown` does not complete here. The end of the
    // saving state is what can be awaited.
    ASSERT_TRUE(test::waitUntil([&] { return !dialog->isSaving(); }));
    EXPECT_TRUE(toastMessages().contains(QString::fromUtf8(kSaveFailed)));
    EXPECT_EQ(openSettingsModal(&window), dialog);
    EXPECT_TRUE(dialog->isDirty());
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    EXPECT_EQ(dialog->statusLabel()->text(), QString::fromUtf8("Editing — unsaved changes"));
    // Save puts the draft into the live settings and a failed write does not take it back: the
    // size stays 140 on screen while the dialog stays dirty for a retry.
    EXPECT_EQ(live().verse.size, 140);
}

TEST_F(SettingsDialogTest, ResetThenCancelChangesNothingAnywhere) {
    DisplaySettings mine = DisplaySettings::defaults();
    mine.bgMode = BackgroundMode::image;
    mine.bgImageUrl = QStringLiteral("https://img.example/sky.jpg");
    container.notifier(display_settings::displaySettingsNotifierProvider).update(mine);
    // update() alone may leave its write pending. Flushing it now puts that PUT into the baseline
    // below, so it cannot arrive later and look like something the dialog sent.
    test::run(container.notifier(display_settings::displaySettingsNotifierProvider).flushNow());
    const int putsBefore = int(bundlePuts().size());

    SettingsModal* dialog = open();
    // Moves the engine off "cloud1" first, so the check after the reset proves that the engine is
    // reset too and not just the display settings.
    dialog->setDraftEngine(QStringLiteral("cloud3"));
    dialog->resetButton()->click();
    EXPECT_EQ(dialog->draft(), DisplaySettings::defaults());
    EXPECT_FALSE(dialog->draft().bgImageUrl.has_value());
    EXPECT_EQ(dialog->draftEngine(), "cloud1");
    EXPECT_EQ(dialog->draftMicLabel(), transcription::kDefaultMicLabel);
    // The reset draft differs from the stored image background, so going back to defaults is
    // itself an unsaved change. Cancel must then drop it without touching the live value.
    EXPECT_TRUE(dialog->isDirty());
    dialog->cancelButton()->click();
    EXPECT_TRUE(shown->done);
    EXPECT_EQ(live(), mine);
    EXPECT_EQ(int(bundlePuts().size()), putsBefore);
}

TEST_F(SettingsDialogTest, AClickOutsideClosesWithoutSaving) {
    SettingsModal* dialog = open();
    dialog->onReset();
    // The dialog is a child of the layer that covers the window. A press sent to the layer near
    // its top left corner counts as outside the dialog.
    auto* layer = qobject_cast<ModalLayer*>(dialog->parentWidget());
    ASSERT_NE(layer, nullptr);
    click(layer, QPointF(5, 5));
    EXPECT_TRUE(shown->done);
    EXPECT_TRUE(bundlePuts().isEmpty());
}

TEST_F(SettingsDialogTest, OpenedForTheBackgroundColourThePickedColourStaysInTheDraft) {
    SettingsModal* dialog = open(true);
    // Advancing the fake clock by 0 lets work that is due at once run without moving time, and the
    // event turn then delivers what was posted. The picker is looked up after both.
    time.advance(0);
    QApplication::processEvents();
    auto* picker = window.findChild<ColorPickerPopover*>(QStringLiteral("bgColorPicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(dialog->section(), 0);
    EXPECT_TRUE(dialog->isVisible());
    click(picker->palette()->swatches().at(2));
    EXPECT_EQ(dialog->draft().bgMode, BackgroundMode::solid);
    EXPECT_EQ(dialog->draft().bgColor, 0xFFFEF3C7u);
    // The live colour is still the default: a picked colour belongs to the draft until it is
    // saved.
    EXPECT_EQ(live().bgColor, DisplaySettings::defaults().bgColor);
    // A press outside the picker closes it; the colour stays picked.
    click(qobject_cast<QWidget*>(picker->parent()->parent()), QPointF(2, 2));
    EXPECT_EQ(dialog->draft().bgColor, 0xFFFEF3C7u);
    EXPECT_EQ(openSettingsModal(&window), dialog);
}

TEST_F(SettingsDialogTest, AnUnofferedEngineShowsAsTheOfferedOneAndChoosingItCounts) {
    Json user = test::userJson();
    user["transcription_engine"] = "cloud9";
    // The user must be replaced before open(), so that the dialog starts from the engine that is
    // not on the list.
    auth().setState(AuthState::signedIn(User::fromJson(user)));
    SettingsModal* dialog = open();
    dialog->setSection(1);
    ui::QuorvantisDropdown* engines = dialog->audioSection()->engineDropdown();
    EXPECT_EQ(engines->value().toString(), "cloud1");
    EXPECT_EQ(engines->selectedDisplay(),
              QString::fromUtf8("Cloud transcription 1 — 80%+ accuracy"));
    // Row 0 is already the one displayed, but the draft behind it holds "cloud9". Choosing it must
    // still report the pick, which moves the draft to "cloud1" and makes the audio part dirty.
    choose(engines, 0);
    EXPECT_EQ(dialog->draftEngine(), "cloud1");
    EXPECT_TRUE(dialog->isAudioDirty());
    // The microphone already chosen calls nothing.
    choose(dialog->audioSection()->micDropdown(), 0);
    EXPECT_EQ(dialog->draftMicLabel(), transcription::kDefaultMicLabel);
}

TEST_F(SettingsDialogTest, TheMicrophoneListFollowsTheSelectorAndItsRescan) {
    SettingsModal* dialog = open();
    dialog->setSection(1);
    AudioSection* audio = dialog->audioSection();
    // Three items are the system default plus the fixture's two microphones.
    EXPECT_EQ(audio->micDropdown()->items().size(), 3u);
    EXPECT_EQ(audio->micDropdown()->items()[0].label, "System default");
    EXPECT_FALSE(audio->permissionNote()->isVisibleTo(dialog));
    audioSystem.setDevices({});
    audio->rescanButton()->click();
    // The rescan finishes some time after the click, so the test waits for the list to shrink from
    // three items to the default alone.
    ASSERT_TRUE(test::waitUntil([&] { return audio->micDropdown()->items().size() == 1; }));
    EXPECT_EQ(audio->micDropdown()->items()[0].value.toString(), transcription::kDefaultMicLabel);
}

TEST_F(SettingsDialogTest, PickersOpenedFromTheDialogCloseWithIt) {
    SettingsModal* dialog = open();
    // A QPointer turns null when its object is destroyed. The last check can therefore accept both
    // a picker already deleted and one still on its way out.
    QPointer<ModalLayer> picker = dialog->openBgColorPicker();
    ASSERT_NE(picker, nullptr);
    dialog->closeDialog();
    EXPECT_TRUE(shown->done);
    EXPECT_TRUE(picker.isNull() || picker->isClosing());
}

TEST_F(SettingsDialogTest, TheShortcutsSectionListsEightEntriesAndSixDividers) {
    SettingsModal* dialog = open();
    // Goes through the sidebar entry instead of setSection(), so the path from a user's click to
    // the section change is covered too.
    click(dialog->sidebarEntry(2));
    EXPECT_EQ(dialog->section(), 2);
    QWidget* tab = dialog->sectionWidget();
    ASSERT_EQ(tab->objectName(), "shortcutsTab");
    const auto rows = tab->findChildren<QWidget*>(QStringLiteral("shortcutRow"));
    const auto dividers = tab->findChildren<QWidget*>(QStringLiteral("divider"));
    const auto* caption = tab->findChild<QLabel*>(QStringLiteral("shortcutsCaption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "Keyboard shortcuts active anywhere in the app. Most do not fire "
                               "while a text input has focus.");
    // Seven widgets carry the row name, which the added one brings to the eight in the test's
    // name, and six dividers fit between seven rows. Adding a shortcut row changes both numbers.
    EXPECT_EQ(rows.size() + 1, 8);
    EXPECT_EQ(dividers.size(), 6);
    QStringList texts;
    // The labels are compared in the order findChildren() returns them: keys, description, then
    // scope. Reordering them within a row breaks this check.
    for (QLabel* l : rows.at(4)->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_EQ(texts, (QStringList{"Cmd + F  /  Ctrl + F",
                                  QString::fromUtf8("Focus the active panel’s search box (Verses, "
                                                    "Songs, Dictionary)"),
                                  "Global (any focus)"}));
}

} // namespace
} // namespace qv::settings
