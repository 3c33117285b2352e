/*
 * Drives the notes panel through its widgets with keys, toolbar choices, taps and pastes, then
 * checks the note's operations, what is in preview or live, and what the service received.
 * openInPanel() stores a note, loads the list, builds the panel on the fixture's container and
 * opens the note; column(), editor() and view() reach into that panel, so they need this call
 * first. Tests use advance() to get through the autosave, the retries and the double-tap window.
 * The two tests at the end need no panel and check the drawing and staging rules directly.
 */
#include "features/notes/notes_fixture.h"

#include "app/feature_list.h"
#include "core/services/clipboard/clipboard.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/notes/notes_panel_layout.h"
#include "features/notes_panel/note_block_view.h"
#include "features/notes_panel/note_column.h"
#include "features/notes_panel/note_editor_controller.h"
#include "features/notes_panel/note_editor_view.h"
#include "features/notes_panel/note_staging.h"
#include "features/notes_panel/note_verse_ops.h"
#include "features/notes_panel/notes_list_column.h"
#include "features/notes_panel/notes_panel.h"
#include "features/notes_panel/notes_toolbar.h"
#include "features/presenter/bottom_tabs.h"
#include "features/verses/providers/last_passage_store.h"
#include "features/verses/verses_controller.h"
#include "platform/delta/json_equal.h"
#include "support/memory_clipboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTextDocument>
#include <QToolButton>

namespace qv::notes_panel {
namespace {

using notes::NotesController;
using notes::test::ops;
using qv::test::FakeResponse;
using qv::test::run;

// Counts a controller's content reports.
struct Reports {
    explicit Reports(NoteEditorController& editor) {
        // The editor is the context object, so Qt drops the connection when that editor is
        // destroyed. Counting starts here, which leaves out whatever was reported while the note
        // was being opened.
        QObject::connect(&editor, &NoteEditorController::documentChanged, &editor,
                         [this] { ++count; });
    }
    int size() const { return count; }
    int count = 0;
};

bool same(const Json& a, const Json& b) {
    return delta::jsonEquals(a, b);
}

void key(QWidget* target, int code, Qt::KeyboardModifiers mods = Qt::NoModifier,
         const QString& text = {}) {
    // sendEvent delivers the press before it returns, so a test can check the result on its next
    // line. The inserted characters come from the text argument, not from the key code.
    QKeyEvent press(QEvent::KeyPress, code, mods, text);
    QCoreApplication::sendEvent(target, &press);
}

class NotesEditorTest : public notes::test::NotesFixture {
protected:
    NotesEditorTest() {
        app::programFeatures();
        container->overrideWith(clipboardProvider, clipboardOverride);
        container->overrideWith(preferencesProvider, prefsOverride);
    }
    // The panel has to go while the clipboard, the preferences and the container still exist. The
    // first two are declared after it and would otherwise be destroyed before it.
    ~NotesEditorTest() override { panel.reset(); }

    // A note opened in a shown panel, editing on.
    void openInPanel(const char* content, bool editing = true) {
        // The note is stored before the list is loaded, so that the list already holds it when it
        // is opened. The settle() calls let the panel follow the state before the page is checked
        // and again after editing is switched.
        id = store.add(QStringLiteral("Sermon"), ops(content));
        startLoaded();
        panel = std::make_unique<NotesPanel>(*container);
        panel->resize(1100, 460);
        panel->show();
        open(id);
        settle();
        ASSERT_EQ(column().shownPage(), QStringLiteral("note"));
        column().setEditing(editing);
        settle();
    }
    NoteColumn& column() { return *panel->noteColumn(); }
    // Looked up on each call, because opening another note changes the controller behind the
    // column. A test that wants to compare controllers has to keep the pointer itself.
    NoteEditorController& editor() { return *column().editorController(); }
    NoteEditorView& view() { return *column().editorBody()->view(); }
    const std::optional<notes::NoteDisplay>& preview() {
        return container->read(notes::previewNoteTextProvider);
    }
    const std::optional<notes::NoteDisplay>& live() {
        return container->read(notes::liveNoteTextProvider);
    }
    void saveShot(QWidget* widget, const char* name) {
        const QString dir = QString::fromUtf8(QV_SOURCE_DIR) + QStringLiteral("/build/screenshots");
        QDir().mkpath(dir);
        widget->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name));
    }

    QString id;
    std::unique_ptr<NotesPanel> panel;
    std::shared_ptr<qv::test::MemoryClipboard> clipboard =
        std::make_shared<qv::test::MemoryClipboard>();
    state::Provider<std::shared_ptr<Clipboard>> clipboardOverride{
        "testClipboard", [this](state::Ref&) -> std::shared_ptr<Clipboard> { return clipboard; }};
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    state::Provider<std::shared_ptr<Preferences>> prefsOverride{
        "testPrefs", [this](state::Ref&) -> std::shared_ptr<Preferences> { return prefs; }};
};

TEST_F(NotesEditorTest, OneKeystrokeReportsTheWholeDocumentAndLeavingTheTabSaves) {
    // The notes tab has to be the active one first, or going to the context tab below would not
    // count as leaving it.
    container->notifier(presenter::bottomTabsProvider).setActive(presenter::BottomTab::notes);
    openInPanel(
        R"([{"insert":"Grace","attributes":{"bold":true,"link":"x"}},{"insert":"\n","attributes":{"align":"center"}}])");
    EXPECT_FALSE(editor().canUndo());
    EXPECT_FALSE(column().toolbar()->control(QStringLiteral("Undo"))->isEnabled());
    EXPECT_FALSE(column().toolbar()->control(QStringLiteral("Redo"))->isEnabled());
    Reports reports(editor());
    QTextCursor at = view().textCursor();
    // Position 5 is the end of "Grace", before the line break. The typed letter joins the run to
    // its left, so the saved note has one run "Graces" that is still bold and linked.
    at.setPosition(5);
    view().setTextCursor(at);
    key(&view(), Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(state().dirty, true);
    EXPECT_EQ(column().saveText(), QStringLiteral("Typing\u2026"));
    EXPECT_TRUE(column().toolbar()->control(QStringLiteral("Undo"))->isEnabled());
    const int before = puts().size();
    // Leaving the tab saves at once, without waiting for the autosave.
    container->notifier(presenter::bottomTabsProvider).setActive(presenter::BottomTab::context);
    ASSERT_TRUE(qv::test::waitUntil([&] { return puts().size() == before + 1; }));
    EXPECT_TRUE(same(
        puts().last().json()["content"],
        ops(R"([{"insert":"Graces","attributes":{"bold":true,"link":"x"}},{"insert":"\n","attributes":{"align":"center"}}])")));
}

TEST_F(NotesEditorTest, ACentredBoldLineHighlightsCentreAndOneRightLineMixesIt) {
    openInPanel(
        R"([{"insert":"Title","attributes":{"bold":true}},{"insert":"\n","attributes":{"align":"center"}},{"insert":"Body"},{"insert":"\n","attributes":{"align":"center"}}])");
    EXPECT_EQ(column().globalAlign()->highlighted(), QStringLiteral("center"));
    // "Title" and its break take positions 0 to 5, so 7 is a caret inside "Body". Only that line
    // turns right; one centred and one right line have no alignment in common, and no button is
    // highlighted.
    editor().setSelection(7, 7);
    column().toolbar()->chooseLineAlign(QStringLiteral("right"));
    EXPECT_EQ(column().globalAlign()->highlighted(), QString());
    // Left is written, not removed, and counts as a line without "align".
    column().globalAlign()->choose(QStringLiteral("left"));
    EXPECT_TRUE(same(
        editor().operations(),
        ops(R"([{"insert":"Title","attributes":{"bold":true}},{"insert":"\n","attributes":{"align":"left"}},{"insert":"Body"},{"insert":"\n","attributes":{"align":"left"}}])")));
    EXPECT_EQ(column().globalAlign()->highlighted(), QStringLiteral("left"));
    // The line "a" has no "align" and the line "b" has "left" written out; the two count as the
    // same. A document with no content reads as left too.
    EXPECT_EQ(commonNoteAlignment(delta::Document::fromJson(
                  ops(R"([{"insert":"a\nb"},{"insert":"\n","attributes":{"align":"left"}}])"))),
              QStringLiteral("left"));
    EXPECT_EQ(commonNoteAlignment(delta::Document()), QStringLiteral("left"));
    saveShot(panel.get(), "notes-editor-dark.png");
}

TEST_F(NotesEditorTest, AnEmptyNoteIgnoresTheWholeNoteButtons) {
    openInPanel(R"([{"insert":"\n"}])");
    Reports reports(editor());
    // The note's one line break could have taken an "align" attribute. The count shows that the
    // click does not even send a report, beyond leaving the operations as they were.
    column().globalAlign()->choose(QStringLiteral("center"));
    EXPECT_EQ(reports.size(), 0);
    EXPECT_TRUE(same(editor().operations(), ops(R"([{"insert":"\n"}])")));
}

TEST_F(NotesEditorTest, ToolbarWritesExactlyItsAttributes) {
    openInPanel(R"([{"insert":"Hello world\n"}])");
    NotesToolbar& bar = *column().toolbar();
    // This selection of "Hello" stays in place for the choices that follow, so the attributes all
    // gather on one run.
    editor().setSelection(0, 5);
    bar.control(QStringLiteral("Bold"))->click();
    EXPECT_TRUE(bar.isPressed(QStringLiteral("Bold")));
    bar.chooseFontSize(QStringLiteral("XL"));
    EXPECT_EQ(bar.control(QStringLiteral("Font size"))->text(), QStringLiteral("XL"));
    bar.chooseFont(QStringLiteral("ibarra-real-nova"));
    EXPECT_EQ(bar.control(QStringLiteral("Font"))->text(), QStringLiteral("Ibarra Real Nova"));
    // Colours are written with the alpha first: red 0xAA, green 0xBB, blue 0xCC with alpha 0x80
    // becomes "#80AABBCC", and an opaque colour starts with FF. The size is stored as text, "28"
    // for XL.
    bar.chooseColor("color", QColor(0x11, 0x22, 0x33));
    bar.chooseColor("background", QColor(0xAA, 0xBB, 0xCC, 0x80));
    EXPECT_TRUE(same(
        editor().operations(),
        ops(R"([{"insert":"Hello","attributes":{"bold":true,"size":"28","font":"ibarra-real-nova","color":"#FF112233","background":"#80AABBCC"}},{"insert":" world\n"}])")));
    // "Default" removes "size" rather than writing "0".
    bar.chooseFontSize(QStringLiteral("Default"));
    bar.chooseFont(QStringLiteral("Clear"));
    // An empty colour removes "background" altogether, as "Clear" does for "font". The text colour
    // and bold were not touched and stay.
    bar.chooseColor("background", std::nullopt);
    EXPECT_EQ(bar.control(QStringLiteral("Font size"))->text(), QStringLiteral("Default"));
    EXPECT_TRUE(same(
        editor().operations(),
        ops(R"([{"insert":"Hello","attributes":{"bold":true,"color":"#FF112233"}},{"insert":" world\n"}])")));
    // Toggled off only where the whole selection has it.
    editor().setSelection(0, 8);
    // The selection "Hello wo" is bold only in its first five characters, so the button is not
    // pressed and the click makes all eight bold.
    EXPECT_FALSE(bar.isPressed(QStringLiteral("Bold")));
    bar.control(QStringLiteral("Bold"))->click();
    // "ll" is bold throughout, so here the click takes bold away from these two letters and leaves
    // it on "He", "o" and " wo".
    editor().setSelection(2, 4);
    bar.control(QStringLiteral("Bold"))->click();
    bar.control(QStringLiteral("Italic"))->click();
    bar.control(QStringLiteral("Underline"))->click();
    // A list belongs to the line: with only "ll" selected, the attribute goes on the line break
    // and not on the letters.
    bar.control(QStringLiteral("Bullet list"))->click();
    EXPECT_TRUE(bar.isPressed(QStringLiteral("Bullet list")));
    EXPECT_TRUE(same(
        editor().operations(),
        ops(R"([{"insert":"He","attributes":{"bold":true,"color":"#FF112233"}},{"insert":"ll","attributes":{"color":"#FF112233","italic":true,"underline":true}},{"insert":"o","attributes":{"bold":true,"color":"#FF112233"}},{"insert":" wo","attributes":{"bold":true}},{"insert":"rld"},{"insert":"\n","attributes":{"list":"bullet"}}])")));
    // Bullet and numbered share the key "list", so one replaces the other. A second click on the
    // active kind removes the key, and the break is left with no "attributes" at all rather than
    // an empty object.
    bar.control(QStringLiteral("Numbered list"))->click();
    EXPECT_EQ(editor().operations().back()["attributes"], Json({{"list", "ordered"}}));
    bar.control(QStringLiteral("Numbered list"))->click();
    EXPECT_FALSE(editor().operations().back().contains("attributes"));
    EXPECT_EQ(fontSizeLabel(Json{{"size", "18"}}), QStringLiteral("Default"));
    EXPECT_EQ(fontSizeLabel(Json{{"size", "24"}}), QStringLiteral("L"));
    EXPECT_EQ(noteColorAttribute(QColor(0x0a, 0xb0, 0x0c)), QStringLiteral("#FF0AB00C"));
    // Undo walks back one change at a time; Redo goes forward again.
    bar.control(QStringLiteral("Undo"))->click();
    EXPECT_EQ(editor().operations().back()["attributes"], Json({{"list", "ordered"}}));
    bar.control(QStringLiteral("Redo"))->click();
    EXPECT_FALSE(editor().operations().back().contains("attributes"));
}

TEST_F(NotesEditorTest, ClearFormattingRemovesBulletAlignmentAndBold) {
    openInPanel(
        R"([{"insert":"Point","attributes":{"bold":true,"strike":true}},{"insert":"\n","attributes":{"list":"bullet","align":"center"}}])");
    // The selection covers the five letters but not the line break after them. The list and the
    // alignment sit on that break and have to go as well, along with bold and strike on the text.
    editor().setSelection(0, 5);
    column().toolbar()->control(QStringLiteral("Clear formatting"))->click();
    EXPECT_TRUE(same(editor().operations(), ops(R"([{"insert":"Point\n"}])")));
}

TEST_F(NotesEditorTest, ACaretTakesATypingStyle) {
    openInPanel(R"([{"insert":"ab\n"}])");
    QTextCursor at = view().textCursor();
    at.setPosition(2);
    view().setTextCursor(at);
    // With a bare caret there is no text to change, so the style is held for what is typed next:
    // the "c" is bold and "ab" stays plain.
    column().toolbar()->control(QStringLiteral("Bold"))->click();
    EXPECT_TRUE(column().toolbar()->isPressed(QStringLiteral("Bold")));
    key(&view(), Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    EXPECT_TRUE(same(
        editor().operations(),
        ops(R"([{"insert":"ab"},{"insert":"c","attributes":{"bold":true}},{"insert":"\n"}])")));
}

TEST_F(NotesEditorTest, SmartPastePutsTheVerseBeforeTheFinalBreakWithTheCaretAfter) {
    openInPanel(R"([{"insert":"Notes\n"}])");
    const verses::CopiedVerse verse{QStringLiteral("John 3:16 \u2014 For God so loved"),
                                    QStringLiteral("John 3:16"),
                                    QStringLiteral("For God so [loved]")};
    container->notifier(verses::copiedVerseProvider).set(verse);
    // The clipboard holds exactly the copied verse's own text. That match is what marks the verse
    // as the thing to paste; the next test has a copied verse with other text on the clipboard and
    // gets a plain paste.
    clipboard->setText(verse.clipboardText);
    EXPECT_FALSE(editor().hasSelection());
    column().editorBody()->smartPaste();
    // The expected operations come from the same builder and the settings now in the container, so
    // this test is about where the verse lands and not about its styles.
    const Json verseOps = buildNoteVerseOps(
        verse, container->read(display_settings::displaySettingsNotifierProvider));
    Json expected = ops(R"([{"insert":"Notes"}])");
    for (const Json& op : verseOps)
        expected.push_back(op);
    expected.push_back(Json{{"insert", "\n"}}); // the note's own final break stays last
    // Reading the hand-built list into a Document and writing it out again gives it the form the
    // editor returns, since a list put together piece by piece may split its runs differently.
    EXPECT_TRUE(same(editor().operations(), delta::Document::fromJson(expected).toJson()))
        << editor().operations().dump();
    qsizetype inserted = 0;
    for (const Json& op : verseOps)
        inserted += fromStd(op["insert"].get<std::string>()).size();
    // "Notes" has 5 characters, and the lengths are taken from QString because cursor positions
    // count UTF-16 units, not UTF-8 bytes. The controller's selection and the view's own cursor
    // have to agree.
    EXPECT_EQ(editor().selectionStart(), 5 + inserted);
    EXPECT_EQ(editor().selectionEnd(), 5 + inserted);
    EXPECT_EQ(view().textCursor().position(), 5 + inserted);
}

TEST_F(NotesEditorTest, UsualPastesArePlainTextAndShiftEnterStartsALine) {
    openInPanel(R"([{"insert":"ab","attributes":{"italic":true}},{"insert":"\n"}])");
    // A verse copied earlier but another text on the clipboard now.
    container->notifier(verses::copiedVerseProvider)
        .set(verses::CopiedVerse{QStringLiteral("old"), QStringLiteral("R"), QStringLiteral("T")});
    QTextCursor at = view().textCursor();
    at.setPosition(1);
    view().setTextCursor(at);
    QMimeData html;
    // The HTML carries a colour and an image, but only the plain "X" is taken. It lands between
    // "a" and "b" and gets their italics, so all three form one run.
    html.setHtml(QStringLiteral("<b style='color:red'>X</b><img src='a.png'>"));
    html.setText(QStringLiteral("X"));
    view().insertFromMimeData(&html);
    EXPECT_TRUE(same(editor().operations(),
                     ops(R"([{"insert":"aXb","attributes":{"italic":true}},{"insert":"\n"}])")));
    // Left to itself, QTextEdit puts a line separator character inside the paragraph for
    // Shift+Enter. The note must get a real "\n" here, because its lines and their attributes hang
    // on that character.
    key(&view(), Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
    EXPECT_EQ(editor().document().plainText(), QStringLiteral("aX\nb\n"));
    // Ctrl+V with an unknown text: typed in at the caret.
    clipboard->setText(QStringLiteral("yz"));
    // The clipboard text "yz" is not the copied verse's "old", so the verse is left alone. The
    // caret is at the start of the second line after the Enter above.
    key(&view(), Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));
    EXPECT_EQ(editor().document().plainText(), QStringLiteral("aX\nyzb\n"));
}

TEST_F(NotesEditorTest, PasteWithoutFormattingUsesTheSelectionAndIgnoresAnEmptyClipboard) {
    openInPanel(R"([{"insert":"abcd","attributes":{"bold":true}},{"insert":"\n"}])");
    Reports reports(editor());
    clipboard->setText(QString());
    key(&view(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("V"));
    EXPECT_EQ(reports.size(), 0);
    clipboard->setText(QStringLiteral("ZZ"));
    // Positions 1 to 3 are "bc". The pasted "ZZ" has no bold although both neighbours have it,
    // unlike the usual paste, which takes the style around it. The caret ends at 1 + 2 = 3.
    editor().setSelection(1, 3);
    key(&view(), Qt::Key_V, Qt::MetaModifier | Qt::ShiftModifier, QStringLiteral("V"));
    EXPECT_TRUE(same(
        editor().operations(),
        ops(R"([{"insert":"a","attributes":{"bold":true}},{"insert":"ZZ"},{"insert":"d","attributes":{"bold":true}},{"insert":"\n"}])")));
    EXPECT_EQ(editor().selectionStart(), 3);
}

TEST_F(NotesEditorTest, BlockModeFollowsTheCursorAndAllModeTheWholeNote) {
    const char* three =
        R"([{"insert":"One\n\nTwo"},{"insert":"\n","attributes":{"align":"center"}},{"insert":"\nThree\n"}])";
    openInPanel(three);
    QTextCursor at = view().textCursor();
    // "One" and two breaks fill positions 0 to 4, so "Two" starts at 5 and 6 lies between "T" and
    // "w". The "x" typed below therefore gives "Txwo".
    at.setPosition(6); // inside "Two"
    view().setTextCursor(at);
    ASSERT_TRUE(preview().has_value());
    EXPECT_EQ(preview()->plainText, QStringLiteral("Two"));
    EXPECT_TRUE(same(preview()->delta,
                     ops(R"([{"insert":"Two"},{"insert":"\n","attributes":{"align":"center"}}])")));
    // Typing restages the block at the cursor.
    key(&view(), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    ASSERT_TRUE(preview().has_value());
    EXPECT_EQ(preview()->plainText, QStringLiteral("Txwo"));
    column().toggleShowAll();
    EXPECT_EQ(column().showAllPill()->text(), QStringLiteral("All"));
    ASSERT_TRUE(preview().has_value());
    // The plain text drops the empty lines between blocks, so three blocks are joined by two
    // breaks, while the delta is the whole note with its empty lines.
    EXPECT_EQ(preview()->plainText.count(QLatin1Char('\n')), 2);
    EXPECT_TRUE(same(preview()->delta, editor().operations()));
    // The vertical alignment restages with the new placement at once.
    column().verticalAlign()->choose(notes::NoteVerticalAlign::top);
    EXPECT_EQ(preview()->verticalAlign, notes::NoteVerticalAlign::top);
    EXPECT_EQ(container->read(notes::notesPanelLayoutProvider).verticalAlign,
              notes::NoteVerticalAlign::top);
}

TEST_F(NotesEditorTest, BlockViewStagesPromotesAndStepsWithKeys) {
    openInPanel(
        R"([{"insert":"Alpha\n\nBeta"},{"insert":"\n","attributes":{"align":"right"}},{"insert":"\n"},{"insert":"Gamma","attributes":{"color":"#ff0000"}},{"insert":"\n"}])",
        false);
    BlockView& blocks = *column().blockView();
    ASSERT_EQ(blocks.blockCount(), 3);
    auto& verses = container->notifier(verses::versesControllerProvider);
    // An image is put in preview first, so that the check after the tap proves that staging a
    // block takes the image's place.
    verses.sendLibraryImageToPreview(QStringLiteral("https://example.org/a.png"));
    blocks.tap(1);
    advance(1000); // the double-tap window passes
    EXPECT_FALSE(container->read(verses::versesControllerProvider).previewLibraryImage);
    ASSERT_TRUE(preview().has_value());
    EXPECT_EQ(preview()->plainText, QStringLiteral("Beta"));
    EXPECT_FALSE(live().has_value());
    // Down, Down with nothing selected puts blocks 0 then 1 live.
    column().clearFromDisplay();
    // With no block selected, Down starts at block 0 instead of moving on from block 1, which was
    // tapped before the clearing.
    EXPECT_FALSE(column().staging().selectedBlock());
    key(&blocks, Qt::Key_Down);
    ASSERT_TRUE(live().has_value());
    EXPECT_EQ(live()->plainText, QStringLiteral("Alpha"));
    key(&blocks, Qt::Key_Down);
    EXPECT_EQ(live()->plainText, QStringLiteral("Beta"));
    EXPECT_TRUE(same(live()->delta,
                     ops(R"([{"insert":"Beta"},{"insert":"\n","attributes":{"align":"right"}}])")));
    EXPECT_EQ(preview()->plainText, QStringLiteral("Beta"));
    // Enter is not the block view's: a note in preview is nothing the go-live
    // button sends, and neither does Enter.
    container->notifier(notes::liveNoteTextProvider).set(std::nullopt);
    for (const auto mods : {Qt::KeyboardModifiers(Qt::KeypadModifier), Qt::KeyboardModifiers()}) {
        // The event is built here and not through key(), because its accepted flag has to be read
        // after delivery. Qt creates key events as accepted, so false means that the key was
        // passed on.
        QKeyEvent enter(QEvent::KeyPress,
                        mods.testFlag(Qt::KeypadModifier) ? Qt::Key_Enter : Qt::Key_Return, mods);
        QApplication::sendEvent(&blocks, &enter);
        EXPECT_FALSE(enter.isAccepted()) << "the block view kept the key";
        EXPECT_FALSE(live().has_value());
    }
    key(&blocks, Qt::Key_Down);
    ASSERT_TRUE(live().has_value());
    EXPECT_EQ(live()->plainText, QStringLiteral("Gamma"));
    key(&blocks, Qt::Key_Up);
    EXPECT_EQ(live()->plainText, QStringLiteral("Beta"));
    key(&blocks, Qt::Key_Up);
    // The first of these two steps goes from block 1 to block 0; the second has nowhere to go and
    // leaves "Alpha" live.
    key(&blocks, Qt::Key_Up);
    EXPECT_EQ(live()->plainText, QStringLiteral("Alpha"));
    // A double tap puts block 2 live without staging it by a tap first.
    blocks.doubleTap(2);
    EXPECT_EQ(live()->plainText, QStringLiteral("Gamma"));
    settle();
    saveShot(panel.get(), "notes-blocks-dark.png");
    // Changing the vertical alignment changes only the preview.
    column().verticalAlign()->choose(notes::NoteVerticalAlign::lowerThirds);
    EXPECT_EQ(live()->verticalAlign, notes::NoteVerticalAlign::middle);
    column().clearFromDisplay();
    EXPECT_FALSE(live().has_value());
    EXPECT_FALSE(preview().has_value());
}

TEST_F(NotesEditorTest, TurningEditOffSavesAndTurningItOnDoesNot) {
    openInPanel(R"([{"insert":"a\n"}])");
    editor().replaceRange(1, 1, delta::Delta().insert("b"));
    const int before = puts().size();
    // Editing is already on and "b" is still unsaved, so a save made by this call would show up in
    // the count. Only the switch to off below sends it.
    column().setEditing(true);
    settle();
    EXPECT_EQ(puts().size(), before);
    column().setEditing(false);
    ASSERT_TRUE(qv::test::waitUntil([&] { return puts().size() == before + 1; }));
}

TEST_F(NotesEditorTest, ReopeningTheOpenNoteKeepsTheEditor) {
    openInPanel(R"([{"insert":"a\n"}])");
    NoteEditorController* first = column().editorController();
    editor().replaceRange(1, 1, delta::Delta().insert("b"));
    // Opening the same id again must not rebuild the editor: the controller pointer stays the same
    // and the "b" typed but not yet saved is still in the document.
    open(id);
    settle();
    EXPECT_EQ(column().editorController(), first);
    EXPECT_EQ(editor().document().plainText(), QStringLiteral("ab\n"));
    // Another note gets its own controller and title.
    const QString other = store.add(QStringLiteral("Other"), ops(R"([{"insert":"z\n"}])"));
    open(other);
    settle();
    EXPECT_NE(column().editorController(), nullptr);
    EXPECT_EQ(column().editorNoteId(), other);
    EXPECT_EQ(column().titleField()->text(), QStringLiteral("Other"));
    EXPECT_EQ(editor().document().plainText(), QStringLiteral("z\n"));
}

// "+" while the service holds every request: the new note is in the list and
// open for typing at once, the header says it is being saved, then that the
// save failed; once the service answers, what was typed is on it.
TEST_F(NotesEditorTest, PlusWhileTheServiceHangsOpensANoteToTypeIntoAtOnce) {
    openInPanel(R"([{"insert":"a\n"}])", false);
    // The answer to the create request is held, so everything checked up to the failure happens
    // without the service's word on the new note.
    service.on("POST", "/api/v1/notes", FakeResponse::json(201, {}).hang());
    QToolButton* plus = nullptr;
    for (auto* button : panel->listColumn()->findChildren<QToolButton*>())
        if (button->toolTip() == QStringLiteral("New note"))
            plus = button;
    ASSERT_NE(plus, nullptr);
    plus->click();
    settle();
    ASSERT_EQ(panel->listColumn()->rows().size(), 2);
    EXPECT_EQ(column().shownPage(), QStringLiteral("note"));
    EXPECT_TRUE(column().editing());
    EXPECT_EQ(column().saveText(), QStringLiteral("Saving\u2026"));
    // This id exists before the service has answered. The editor must keep it through the failure
    // and the later success, or the text would move to another editor while someone is typing.
    const QString made = *state().activeNoteId;
    EXPECT_EQ(column().editorNoteId(), made);
    for (const char* letter : {"G", "o", "d"})
        key(&view(), Qt::Key_A, Qt::NoModifier, QString::fromLatin1(letter));
    EXPECT_EQ(editor().document().plainText(), QStringLiteral("God\n"));
    // The client's own timeout is what ends the held request and turns "Saving…" into a failure.
    advance(int(ApiClient::kDefaultTimeout.count()));
    ASSERT_TRUE(qv::test::waitUntil([&] { return state().errorMessage.has_value(); }));
    EXPECT_EQ(column().saveText(), QStringLiteral("Save failed"));
    EXPECT_EQ(column().editorNoteId(), made) << "the same editor, nothing typed lost";

    // The held requests are let go first, then the store's own answers are put back. The "s" typed
    // next is one more edit to save, and the whole word "Gods" has to arrive.
    service.releaseHeld();
    store.install();
    key(&view(), Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
    advance(NotesController::kAutosaveMaxWaitMs);
    ASSERT_TRUE(
        qv::test::waitUntil([&] { return column().saveText() == QStringLiteral("Saved"); }));
    EXPECT_EQ(column().editorNoteId(), made);
    EXPECT_EQ(store.notes().back()["content"], ops(R"([{"insert":"Gods\n"}])"));
}

// A save the service holds: "Saving…" for its first 5 s, then "Not saved
// yet"; once it failed, "Save failed" stays while it is tried again, until
// the service has the words.
TEST_F(NotesEditorTest, ASaveWithNoAnswerSaysNotSavedYetAfterFiveSeconds) {
    openInPanel(R"([{"insert":"a\n"}])");
    service.on("PUT", "/api/v1/notes/*", FakeResponse::json(200, {}).hang());
    // Reads are held as well as writes, because a save may check the note on the service before it
    // writes; either way it gets no answer.
    service.on("GET", "/api/v1/notes/*", FakeResponse::json(200, {}).hang());
    editor().replaceRange(1, 1, delta::Delta().insert("b"));
    advance(NotesController::kAutosaveMs);
    ASSERT_TRUE(
        qv::test::waitUntil([&] { return state().lifecycle == notes::NoteLifecycle::saving; }));
    EXPECT_EQ(column().saveText(), QStringLiteral("Saving\u2026"));
    // Stops 100 ms short of the limit, so the two checks pin the moment at which the text changes.
    advance(NotesController::kSaveUnansweredMs - 100);
    EXPECT_EQ(column().saveText(), QStringLiteral("Saving\u2026"));
    advance(100);
    EXPECT_EQ(column().saveText(), QStringLiteral("Not saved yet"));
    // Together with the wait already made, this adds up to the client's full timeout, at which the
    // held request fails.
    advance(int(ApiClient::kDefaultTimeout.count()) - NotesController::kSaveUnansweredMs);
    ASSERT_TRUE(qv::test::waitUntil([&] { return state().errorMessage.has_value(); }));
    EXPECT_EQ(column().saveText(), QStringLiteral("Save failed"));
    // The next try, held as well: the failure stays said.
    advance(NotesController::kRetryDelaysMs[0]);
    ASSERT_TRUE(
        qv::test::waitUntil([&] { return state().lifecycle == notes::NoteLifecycle::saving; }));
    EXPECT_EQ(column().saveText(), QStringLiteral("Save failed"));
    advance(NotesController::kSaveUnansweredMs);
    EXPECT_EQ(column().saveText(), QStringLiteral("Save failed"));

    // releaseHeld() is called until it reports nothing more to let go, as both the first try and
    // the retry may have left requests waiting.
    while (service.releaseHeld()) {
    }
    store.install();
    // The next retry comes after a delay this test does not fix, so time moves in steps of one
    // second, 40 at most, and stops as soon as the header says "Saved".
    for (int i = 0; i < 40 && column().saveText() != QStringLiteral("Saved"); ++i) {
        advance(1000);
        settle();
    }
    EXPECT_EQ(column().saveText(), QStringLiteral("Saved"));
    EXPECT_EQ(store.note(id)["content"], ops(R"([{"insert":"ab\n"}])"));
}

TEST(BlockDeltaTextTest, DrawsColoursAndFlagsOnly) {
    // The operation with the number 5 and the bare "x" are skipped, and the final break is not
    // drawn, which leaves "redbad". The colour "zz" cannot be read, so that run takes the white
    // passed in, and its size is ignored.
    const auto text = blockDeltaDocument(
        Json::parse(
            R"([{"insert":"red","attributes":{"color":"#ff0000","bold":true}},{"insert":5},"x",{"insert":"bad","attributes":{"color":"zz","italic":true,"underline":true,"size":"28"}},{"insert":"\n"}])"),
        Qt::white);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("redbad"));
    QTextCursor cursor(text.get());
    // charFormat() describes the character before the cursor: position 1 reads the "r" of "red",
    // position 5 the "a" of "bad".
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::red));
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    cursor.setPosition(5);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::white));
    EXPECT_TRUE(cursor.charFormat().fontItalic());
    EXPECT_TRUE(cursor.charFormat().fontUnderline());
    EXPECT_FALSE(cursor.charFormat().hasProperty(QTextFormat::FontPixelSize));
}

TEST(NoteStagingRulesTest, CursorBlocksAndWholeNotes) {
    const delta::Document doc =
        delta::Document::fromJson(Json::parse(R"([{"insert":"A\n\n\nB\n"}])"));
    // "A" is at 0 and "B" at 4, with breaks at 1, 2, 3 and 5. The empty lines belong to neither
    // block, so there are two spans and position 3 falls between them.
    const auto spans = noteSpansOf(doc);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(cursorBlockIndex(spans, 0), 0);
    EXPECT_EQ(cursorBlockIndex(spans, 2), 0); // the end counts
    EXPECT_EQ(cursorBlockIndex(spans, 3), 1); // a gap: the last block
    EXPECT_EQ(cursorBlockIndex({}, 3), std::nullopt);
    const notes::NotesPanelLayout layout;
    EXPECT_EQ(wholeNoteDisplay(doc, layout)->plainText, QStringLiteral("A\nB"));
    // A note of nothing but spaces and breaks gives no display at all, rather than an empty one.
    EXPECT_FALSE(
        wholeNoteDisplay(delta::Document::fromPlainText(QStringLiteral(" \n \n")), layout));
    // Two spans have the indexes 0 and 1, so 2 is past the end and also gives no display.
    EXPECT_FALSE(noteBlockDisplay(doc, spans, 2, layout));
}

} // namespace
} // namespace qv::notes_panel
