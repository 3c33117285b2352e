// The notes panel typed into as the operator does: key presses and clicks on
// the real panel, shown in a window with the application's style sheet, and
// what the service fake stores afterwards.

#include "features/notes/notes_fixture.h"

#include "app/feature_list.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/ui/app_colors.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/main/global_shortcuts.h"
#include "features/notes/note_display_providers.h"
#include "features/notes/notes_panel_layout.h"
#include "features/notes_panel/note_block_view.h"
#include "features/notes_panel/note_column.h"
#include "features/notes_panel/note_editor_controller.h"
#include "features/notes_panel/note_editor_view.h"
#include "features/notes_panel/note_list_row.h"
#include "features/notes_panel/notes_list_column.h"
#include "features/notes_panel/notes_panel.h"
#include "features/notes_panel/notes_toolbar.h"
#include "features/presenter/active_search.h"
#include "features/presenter/bottom_tabs.h"
#include "features/verses/verses_controller.h"
#include "platform/delta/json_equal.h"
#include "support/drawn_colour.h"
#include "support/look_check.h"
#include "support/mouse_click.h"
#include "support/x_display_run.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

namespace qv::notes_panel::typing_test {
namespace {

using notes::test::ops;
using qv::test::clickAt;
using qv::test::waitUntil;

// A key pressed and released on the widget with the keyboard focus.
void tap(QWidget* window, int code, const QString& text = {},
         Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QKeyEvent down(QEvent::KeyPress, code, mods, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, code, mods, text);
    QApplication::sendEvent(target, &up);
}

// Letters as typed; "\n" is the Enter key.
void typeKeys(QWidget* window, const QString& keys) {
    for (const QChar c : keys) {
        if (c == QLatin1Char('\n'))
            tap(window, Qt::Key_Return, QStringLiteral("\r"));
        else if (c == QLatin1Char(' '))
            tap(window, Qt::Key_Space, QStringLiteral(" "));
        else
            tap(window, Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c));
    }
}

void clickCentre(QWidget* widget) {
    clickAt(widget, widget->rect().center());
}

// The application's own look (palette and style sheet) for one test.
class AppLook {
public:
    explicit AppLook(bool dark) : palette_(QApplication::palette()), sheet_(qApp->styleSheet()) {
        ui::ThemeHost::instance().setDark(dark, false);
        ui::ThemeHost::instance().setApplyToApplication(true);
    }
    void setDark(bool dark) { ui::ThemeHost::instance().setDark(dark, false); }
    ~AppLook() {
        ui::ThemeHost::instance().setApplyToApplication(false);
        ui::ThemeHost::instance().setDark(true, false);
        qApp->setStyleSheet(sheet_);
        QApplication::setPalette(palette_);
    }

private:
    QPalette palette_;
    QString sheet_;
};

class NotesTypingTest : public notes::test::NotesFixture {
protected:
    NotesTypingTest() {
        app::programFeatures();
        container->overrideWith(preferencesProvider, prefsOverride);
        container->notifier(presenter::bottomTabsProvider).setActive(presenter::BottomTab::notes);
    }
    ~NotesTypingTest() override {
        window.reset();
        look.reset();
    }

    // The panel in an active window, wrapped by the shell's shortcuts.
    void showPanel(bool dark = true) {
        look = std::make_unique<AppLook>(dark);
        startLoaded();
        panel = new NotesPanel(*container);
        window = std::make_unique<main_shell::GlobalShortcuts>(*container, panel);
        window->resize(1100, 460);
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        settle();
    }
    void openNote(const QString& noteId) {
        NoteListRow* row = rowOf(noteId);
        ASSERT_NE(row, nullptr);
        clickCentre(row);
        ASSERT_TRUE(qv::test::waitUntil([&] {
            return state().lifecycle == notes::NoteLifecycle::loaded &&
                   column().editorNoteId() == noteId && column().shownPage() == "note";
        }));
        settle();
    }
    NoteListRow* rowOf(const QString& noteId) {
        for (QWidget* w : panel->listColumn()->rows()) {
            auto* row = static_cast<NoteListRow*>(w);
            if (row->noteId() == noteId)
                return row;
        }
        return nullptr;
    }
    // "+" in the list header; waits for the new note to open for editing and
    // to reach the service. The id the service keeps it under (the program
    // names a note it made by an id of its own).
    QString createWithPlus() {
        const QStringList before = listIds();
        const std::size_t stored = store.notes().size();
        QToolButton* plus = nullptr;
        for (auto* b : panel->listColumn()->findChildren<QToolButton*>())
            if (b->toolTip() == QStringLiteral("New note"))
                plus = b;
        EXPECT_NE(plus, nullptr);
        if (!plus)
            return {};
        clickCentre(plus);
        EXPECT_TRUE(qv::test::waitUntil([&] {
            return state().lifecycle == notes::NoteLifecycle::loaded && state().activeNoteId &&
                   !before.contains(*state().activeNoteId) && !state().onlyHere &&
                   column().editorNoteId() == state().activeNoteId && column().editing();
        }));
        settle();
        EXPECT_EQ(store.notes().size(), stored + 1);
        if (store.notes().size() != stored + 1)
            return {};
        return fromStd(store.notes().back()["id"].get<std::string>());
    }
    // A click into the editor's text at a character offset, placing the caret.
    void clickIntoText(qsizetype offset) {
        QTextCursor at(view().document());
        at.setPosition(int(offset));
        const QRect r = view().cursorRect(at);
        clickAt(view().viewport(), QPoint(r.left() + 1, r.center().y()));
        settle();
    }
    // "Save now", then the stored content of the note.
    Json savedContent(const QString& noteId) {
        const int before = puts().size();
        QToolButton* saveNow = nullptr;
        for (auto* b : column().findChildren<QToolButton*>())
            if (b->toolTip() == QStringLiteral("Save now"))
                saveNow = b;
        EXPECT_NE(saveNow, nullptr);
        if (!saveNow)
            return {};
        clickCentre(saveNow);
        EXPECT_TRUE(qv::test::waitUntil([&] { return puts().size() > before; }));
        settle();
        return store.note(noteId)["content"];
    }
    // The end of the first line of the open note.
    qsizetype editorLineEnd() { return view().document()->begin().length() - 1; }
    NoteColumn& column() { return *panel->noteColumn(); }
    NoteEditorView& view() { return *column().editorBody()->view(); }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    state::Provider<std::shared_ptr<Preferences>> prefsOverride{
        "testPrefs", [this](state::Ref&) -> std::shared_ptr<Preferences> { return prefs; }};
    std::unique_ptr<AppLook> look;
    std::unique_ptr<main_shell::GlobalShortcuts> window;
    NotesPanel* panel = nullptr;
};

bool sameJson(const Json& a, const Json& b) {
    return delta::jsonEquals(a, b);
}

// Enter makes a line wherever the caret is: on an empty line, on an empty
// line with an alignment, and twice in a list, where the second press ends
// the list.
TEST_F(NotesTypingTest, EnterMakesALineOnEveryLine) {
    struct Case {
        const char* name;
        const char* content;
        QString keys;
        const char* stored;
    };
    const Case cases[] = {
        {"a new note", nullptr, QStringLiteral("k\n\nm"), R"([{"insert":"k\n\nm\n"}])"},
        {"three blank lines", nullptr, QStringLiteral("a\n\n\n\nb"),
         R"([{"insert":"a\n\n\n\nb\n"}])"},
        {"a centred line", R"([{"insert":"a"},{"insert":"\n","attributes":{"align":"center"}}])",
         QStringLiteral("\n\nb"),
         R"([{"insert":"a"},{"insert":"\n\n","attributes":{"align":"center"}},{"insert":"b"},{"insert":"\n","attributes":{"align":"center"}}])"},
        {"a bullet list", R"([{"insert":"one"},{"insert":"\n","attributes":{"list":"bullet"}}])",
         QStringLiteral("\ntwo\n\nafter"),
         R"([{"insert":"one"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"two"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"after\n"}])"},
    };
    std::vector<QString> ids;
    for (const Case& c : cases)
        ids.push_back(c.content ? store.add(QString::fromLatin1(c.name), ops(c.content))
                                : QString());
    showPanel();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        QString id = ids[i];
        if (id.isEmpty()) {
            id = createWithPlus();
            view().setFocus();
        } else {
            openNote(id);
            column().setEditing(true);
            settle();
            // The caret goes to the end of the first line, as a click there puts it.
            clickIntoText(editorLineEnd());
        }
        ASSERT_EQ(window->focusWidget(), &view());
        typeKeys(window.get(), c.keys);
        const Json stored = savedContent(id);
        EXPECT_TRUE(sameJson(stored, ops(c.stored))) << stored.dump();
    }
}

// Formatting at the caret stays with its note: a new note, or another note
// opened from the list, takes none of the size and weight the caret had.
TEST_F(NotesTypingTest, ANoteOpenedAfterFormattedTextTakesNoneOfItsFormat) {
    const QString bold = store.add(
        QStringLiteral("Bold"),
        ops(R"([{"insert":"Heading","attributes":{"bold":true,"size":"28"}},{"insert":"\n"}])"));
    const QString other = store.add(QStringLiteral("Other"), ops(R"([{"insert":"\n"}])"));
    showPanel();

    openNote(bold);
    column().setEditing(true);
    settle();
    clickIntoText(3);
    ASSERT_TRUE(column().toolbar()->isPressed(QStringLiteral("Bold")));
    const QString fresh = createWithPlus();
    ASSERT_EQ(window->focusWidget(), &view());
    typeKeys(window.get(), QStringLiteral("hello"));
    Json stored = savedContent(fresh);
    EXPECT_TRUE(sameJson(stored, ops(R"([{"insert":"hello\n"}])"))) << stored.dump();

    openNote(bold);
    clickIntoText(3);
    openNote(other);
    view().setFocus();
    typeKeys(window.get(), QStringLiteral("a"));
    stored = savedContent(other);
    EXPECT_TRUE(sameJson(stored, ops(R"([{"insert":"a\n"}])"))) << stored.dump();
}

// Ctrl+F on the notes tab focuses the notes search, hint hidden, also with
// the list collapsed, which it expands.
TEST_F(NotesTypingTest, CtrlFOnTheNotesTabFocusesItsSearch) {
    showPanel();
    NotesListColumn& list = *panel->listColumn();
    const auto& searches = container->read(presenter::activeSearchFocusProvider);
    const auto entry = searches.find(presenter::BottomTab::notes);
    ASSERT_NE(entry, searches.end());
    EXPECT_EQ(entry->second.focusNode, list.searchField());

    for (const bool collapsed : {false, true}) {
        SCOPED_TRACE(collapsed ? "collapsed" : "expanded");
        if (collapsed) {
            container->notifier(notes::notesPanelLayoutProvider).toggleExpanded();
            settle();
            ASSERT_FALSE(list.isVisible());
        }
        list.searchField()->clearFocus();
        settle();
        ASSERT_FALSE(list.searchArmed());
        tap(window.get(), Qt::Key_F, QStringLiteral("f"), Qt::ControlModifier);
        settle();
        EXPECT_TRUE(list.isVisible());
        EXPECT_EQ(window->focusWidget(), list.searchField());
        EXPECT_TRUE(list.searchArmed());
        EXPECT_TRUE(container->read(notes::notesPanelLayoutProvider).listExpanded);
    }

    // On another tab the notes entry does not apply.
    container->notifier(presenter::bottomTabsProvider).setActive(presenter::BottomTab::songs);
    list.searchField()->clearFocus();
    settle();
    tap(window.get(), Qt::Key_F, QStringLiteral("f"), Qt::ControlModifier);
    settle();
    EXPECT_FALSE(list.searchField()->hasFocus());
    EXPECT_FALSE(list.searchArmed());

    // The entry goes with the panel.
    window.reset();
    EXPECT_EQ(
        container->read(presenter::activeSearchFocusProvider).count(presenter::BottomTab::notes),
        0u);
}

// The editing area takes the live screen's background and black or white
// text by it, in the light and the dark look, under the app's style sheet.
TEST_F(NotesTypingTest, TheEditorTakesTheLiveBackgroundInBothLooks) {
    const QString id = store.add(QStringLiteral("Verse"), ops(R"([{"insert":"WWWW WWWW\n"}])"));
    struct Case {
        bool dark;
        QRgb background;
        QColor text;
    };
    const Case cases[] = {{false, 0xFF000000, Qt::white},
                          {true, 0xFF000000, Qt::white},
                          {false, 0xFFFFFFFF, Qt::black},
                          {true, 0xFFFFFFFF, Qt::black}};
    showPanel(false);
    openNote(id);
    column().setEditing(true);
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 look, background %2")
                         .arg(c.dark ? "dark" : "light")
                         .arg(c.background, 8, 16)
                         .toStdString());
        look->setDark(c.dark);
        auto& settings = container->notifier(display_settings::displaySettingsNotifierProvider);
        settings.update(container->read(display_settings::displaySettingsNotifierProvider)
                            .copyWith({.bgColor = c.background}));
        view().setFocus();
        settle();
        const QImage shot = view().grab().toImage();
        const QColor background = QColor::fromRgba(c.background);
        // Nearly all of the area is the background; the letters are in the text colour.
        EXPECT_GT(qv::test::pixelsNear(shot, background, 0), shot.width() * shot.height() * 9 / 10);
        EXPECT_GT(qv::test::pixelsNear(shot, c.text, 60), 40);
        const QImage body = column().editorBody()->grab().toImage();
        EXPECT_EQ(body.pixelColor(3, 3), background) << "the space around the editor";
        const QString dir = QString::fromUtf8(QV_SOURCE_DIR) + QStringLiteral("/build/screenshots");
        QDir().mkpath(dir);
        window->grab().save(QStringLiteral("%1/notes-editor-%2-on-%3.png")
                                .arg(dir, c.dark ? "dark" : "light",
                                     c.background == 0xFF000000 ? "black" : "white"));
    }
}

// The sun/moon toggle with a note open for editing and a search typed: the
// toolbar's texts and icons, the pill and the list's icons take the new look
// in place, and nothing the operator made is lost.
TEST_F(NotesTypingTest, AThemeChangeRestylesThePanelInPlace) {
    const QString id = store.add(QStringLiteral("Verse"), ops(R"([{"insert":"Grace\n"}])"));
    showPanel(true);
    openNote(id);
    column().setEditing(true);
    settle();
    clickIntoText(2);
    QLineEdit* search = panel->listColumn()->searchField();
    search->setText(QStringLiteral("Gra"));
    search->setSelection(1, 2);
    QToolButton* font = column().toolbar()->control(QStringLiteral("Font"));
    QToolButton* bold = column().toolbar()->control(QStringLiteral("Bold"));
    QToolButton* pill = column().showAllPill();
    QToolButton* rename = nullptr;
    for (auto* b : column().findChildren<QToolButton*>())
        if (b->toolTip() == QStringLiteral("Rename"))
            rename = b;
    ASSERT_TRUE(font && bold && pill && rename);
    const QPointer<QWidget> toolbar = column().toolbar();
    const QColor light = QColor::fromRgba(ui::AppColors::slate900);
    const QColor dark = QColor::fromRgba(ui::AppColors::slate50);
    EXPECT_GT(qv::test::pixelsNear(font->grab().toImage(), dark, 60), 10);
    EXPECT_EQ(qv::test::iconInk(bold->icon()), dark);

    look->setDark(false);
    settle();
    EXPECT_GT(qv::test::pixelsNear(font->grab().toImage(), light, 60), 10)
        << "the font name in dark ink";
    EXPECT_EQ(qv::test::iconInk(bold->icon()), light);
    EXPECT_EQ(qv::test::iconInk(rename->icon()), ui::mutedText().light());
    EXPECT_GT(qv::test::pixelsNear(pill->grab().toImage(), light, 60), 5)
        << "the Block pill's text";
    // Kept: the same widgets, the typed search and its selection, the caret.
    EXPECT_EQ(column().toolbar(), toolbar.data());
    EXPECT_EQ(search->text(), QStringLiteral("Gra"));
    EXPECT_EQ(search->selectedText(), QStringLiteral("ra"));
    EXPECT_EQ(view().textCursor().position(), 2);
    EXPECT_EQ(view().document()->toPlainText(), QStringLiteral("Grace"));

    look->setDark(true);
    settle();
    EXPECT_EQ(qv::test::iconInk(bold->icon()), dark);
    EXPECT_EQ(qv::test::iconInk(rename->icon()), QColor::fromRgba(ui::AppColors::slate400));
}

// The list at its narrowest, in both looks: the search field keeps its hint
// whole beside the header's buttons.
TEST_F(NotesTypingTest, LookCheckTheNarrowestListKeepsItsSearchHintWhole) {
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        window.reset();
        look.reset();
        container->notifier(notes::notesPanelLayoutProvider)
            .setListWidth(notes::NotesPanelLayout::kMinListWidth);
        showPanel(dark);
        NotesListColumn* list = panel->listColumn();
        ASSERT_EQ(list->width(), int(notes::NotesPanelLayout::kMinListWidth));
        QLineEdit* field = list->searchField();
        EXPECT_GE(field->width(),
                  field->fontMetrics().horizontalAdvance(field->placeholderText()) + 4)
            << "the hint \"" << field->placeholderText().toStdString() << "\" in " << field->width()
            << " px";
        EXPECT_TRUE(qv::test::looksRight(list, dark ? QStringLiteral("notes_list_220_dark")
                                                    : QStringLiteral("notes_list_220_light")));
    }
}

// The size menu marks the size at the caret; "Centre (whole note)" reaches a
// trailing empty line, and the whole-note control then shows it.
TEST_F(NotesTypingTest, TheSizeMenuMarksTheShownSizeAndCentreReachesTheLastLine) {
    const QString id =
        store.add(QStringLiteral("Sizes"),
                  ops(R"([{"insert":"big","attributes":{"size":"28"}},{"insert":"\nsmall\n\n"}])"));
    showPanel();
    openNote(id);
    column().setEditing(true);
    settle();
    clickIntoText(2);
    QMenu* menu = column().toolbar()->fontSizeMenu();
    ASSERT_NE(menu, nullptr);
    auto marked = [&] {
        QStringList out;
        for (QAction* a : menu->actions())
            if (a->isChecked() && a->font().bold())
                out << a->text();
        return out;
    };
    EXPECT_EQ(marked(), QStringList{QStringLiteral("XL")});
    clickIntoText(6);
    EXPECT_EQ(marked(), QStringList{QStringLiteral("Default")});

    // Drawn: the marked entry's row holds the accent colour, the others none.
    clickIntoText(2);
    menu->popup(window->mapToGlobal(QPoint(40, 40)));
    settle();
    const QImage shot = menu->grab().toImage();
    const QColor accent = QColor::fromRgba(ui::AppColors::sky500);
    for (QAction* a : menu->actions()) {
        const QRect row = menu->actionGeometry(a);
        const int inAccent = qv::test::pixelsNear(shot.copy(row), accent, 60);
        if (a->text() == QLatin1String("XL"))
            EXPECT_GT(inAccent, 5) << "the shown entry";
        else
            EXPECT_EQ(inAccent, 0) << a->text().toStdString();
    }
    const QString dir = QString::fromUtf8(QV_SOURCE_DIR) + QStringLiteral("/build/screenshots");
    QDir().mkpath(dir);
    shot.save(dir + QStringLiteral("/notes-size-menu.png"));
    menu->hide();

    clickCentre(column().globalAlign()->button(QStringLiteral("center")));
    settle();
    EXPECT_EQ(column().globalAlign()->highlighted(), QStringLiteral("center"));
    const Json stored = savedContent(id);
    EXPECT_TRUE(sameJson(
        stored,
        ops(R"([{"insert":"big","attributes":{"size":"28"}},{"insert":"\n","attributes":{"align":"center"}},{"insert":"small"},{"insert":"\n\n","attributes":{"align":"center"}}])")))
        << stored.dump();
}

// The toolbar leaves the keyboard with the editor: "start ", a click on a
// formatting button, then more typing, and every letter is in the note with
// the button's format.
const struct ToolbarCase {
    const char* button;
    const char* stored;
} kToolbarCases[] = {
    {"Bold",
     R"([{"insert":"start "},{"insert":"boldword","attributes":{"bold":true}},{"insert":"\n"}])"},
    {"Italic",
     R"([{"insert":"start "},{"insert":"boldword","attributes":{"italic":true}},{"insert":"\n"}])"},
    {"Bullet list",
     R"([{"insert":"start boldword"},{"insert":"\n","attributes":{"list":"bullet"}}])"},
};

// A numbered list: Tab makes the caret's item one deeper, Shift+Tab takes it
// back, also past the top level, and the focus never leaves the editor.
constexpr const char* kNumberedList =
    R"([{"insert":"one"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"two"},{"insert":"\n","attributes":{"list":"ordered"}}])";
constexpr const char* kAfterTab =
    R"([{"insert":"one"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"twox"},{"insert":"\n","attributes":{"indent":1,"list":"ordered"}}])";
constexpr const char* kAfterShiftTabs =
    R"([{"insert":"one"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"twoxyz"},{"insert":"\n","attributes":{"list":"ordered"}}])";

// QTest's clicks and keys are spontaneous, as the window system's are: a
// press gives the focus to what takes it, a key goes to the focus and an
// unused one on to its parents.
TEST_F(NotesTypingTest, TypingGoesOnIntoTheEditorAfterAToolbarClick) {
    showPanel();
    for (const ToolbarCase& c : kToolbarCases) {
        SCOPED_TRACE(c.button);
        const QString id = createWithPlus();
        QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        settle();
        ASSERT_EQ(window->focusWidget(), &view());
        QTest::keyClicks(window->focusWidget(), QStringLiteral("start "));
        QToolButton* button = column().toolbar()->control(QString::fromLatin1(c.button));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        settle();
        EXPECT_EQ(window->focusWidget(), &view())
            << "the toolbar took the focus: "
            << (window->focusWidget() ? window->focusWidget()->metaObject()->className() : "none")
            << " "
            << (window->focusWidget() ? window->focusWidget()->objectName().toStdString() : "");
        QTest::keyClicks(window->focusWidget(), QStringLiteral("boldword"));
        const Json stored = savedContent(id);
        EXPECT_TRUE(sameJson(stored, ops(c.stored))) << stored.dump();
    }
}

// A new line goes on in the format of the line before, and the toolbar says
// so: Bold shows pressed there and a click on it ends the bold.
TEST_F(NotesTypingTest, AfterEnterBoldShowsPressedAndAClickEndsIt) {
    showPanel();
    const QString id = createWithPlus();
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    settle();
    QToolButton* bold = column().toolbar()->control(QStringLiteral("Bold"));
    QTest::mouseClick(bold, Qt::LeftButton, {}, bold->rect().center());
    QTest::keyClicks(window->focusWidget(), QStringLiteral("loud"));
    QTest::keyClick(window->focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(bold->isChecked()) << "the new line types bold but Bold shows off";
    QTest::mouseClick(bold, Qt::LeftButton, {}, bold->rect().center());
    settle();
    EXPECT_FALSE(bold->isChecked());
    QTest::keyClicks(window->focusWidget(), QStringLiteral("soft"));
    const Json stored = savedContent(id);
    EXPECT_TRUE(sameJson(
        stored, ops(R"([{"insert":"loud","attributes":{"bold":true}},{"insert":"\nsoft\n"}])")))
        << stored.dump();
}

TEST_F(NotesTypingTest, TabAndShiftTabMoveAListItemAndKeepTheFocus) {
    const QString id = store.add(QStringLiteral("List"), ops(kNumberedList));
    showPanel();
    openNote(id);
    column().setEditing(true);
    settle();
    clickIntoText(7); // the end of "two"
    ASSERT_EQ(window->focusWidget(), &view());
    QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(window->focusWidget(), QStringLiteral("x"));
    EXPECT_EQ(window->focusWidget(), &view());
    EXPECT_TRUE(sameJson(view().controller()->operations(), ops(kAfterTab)))
        << view().controller()->operations().dump();
    // Qt names Shift+Tab Backtab, with the Shift held.
    QTest::keyClick(window->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window->focusWidget(), &view()) << "Shift+Tab left the editor";
    QTest::keyClicks(window->focusWidget(), QStringLiteral("y"));
    QTest::keyClick(window->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window->focusWidget(), &view()) << "Shift+Tab at the top level left the editor";
    QTest::keyClicks(window->focusWidget(), QStringLiteral("z"));
    const Json stored = savedContent(id);
    EXPECT_TRUE(sameJson(stored, ops(kAfterShiftTabs))) << stored.dump();
}

// The same, with the X server's own pointer and keyboard: the click goes
// through the window system's focus rules, and the keys to whatever has the
// focus afterwards.
TEST_F(NotesTypingTest, ThroughTheWindowSystemTypingAndTabsStayInTheEditor) {
    if (!qv::test::runningUnderX()) {
        const auto run = qv::test::runTestUnderX(
            "NotesTypingTest.ThroughTheWindowSystemTypingAndTabsStayInTheEditor");
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
        return;
    }
    const QString listId = store.add(QStringLiteral("List"), ops(kNumberedList));
    showPanel();
    window->move(0, 0);
    ASSERT_TRUE(waitUntil([&] {
        return window->windowHandle()->isExposed() && QApplication::activeWindow() == window.get();
    }));
    auto clickOn = [&](QWidget* widget, QPoint at) {
        const QPoint global = widget->mapToGlobal(at);
        ASSERT_TRUE(qv::test::xdotool(
            {"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"}));
        settle();
    };
    // Keys go to the X server; the editor's text shows when they arrived.
    auto keys = [&](const QStringList& args, const QString& shows) {
        ASSERT_TRUE(qv::test::xdotool(args));
        EXPECT_TRUE(waitUntil([&] { return view().toPlainText().contains(shows); }, 30000))
            << "typed text went elsewhere: " << view().toPlainText().toStdString();
        settle();
    };
    for (const ToolbarCase& c : kToolbarCases) {
        SCOPED_TRACE(c.button);
        const QString id = createWithPlus();
        clickOn(view().viewport(), QPoint(20, 10));
        ASSERT_EQ(QApplication::focusWidget(), &view());
        keys({"type", "--delay", "20", "start "}, "start ");
        QToolButton* button = column().toolbar()->control(QString::fromLatin1(c.button));
        clickOn(button, button->rect().center());
        EXPECT_EQ(QApplication::focusWidget(), &view()) << "the toolbar took the focus";
        keys({"type", "--delay", "20", "boldword"}, "start boldword");
        const Json stored = savedContent(id);
        EXPECT_TRUE(sameJson(stored, ops(c.stored))) << stored.dump();
    }

    openNote(listId);
    column().setEditing(true);
    settle();
    QTextCursor end(view().document());
    end.setPosition(7);
    const QRect caret = view().cursorRect(end);
    clickOn(view().viewport(), QPoint(caret.left() + 2, caret.center().y()));
    ASSERT_EQ(QApplication::focusWidget(), &view());
    keys({"key", "Tab", "x"}, "twox");
    EXPECT_TRUE(sameJson(view().controller()->operations(), ops(kAfterTab)))
        << view().controller()->operations().dump();
    keys({"key", "shift+Tab", "y"}, "twoxy");
    keys({"key", "shift+Tab", "z"}, "twoxyz");
    EXPECT_EQ(QApplication::focusWidget(), &view());
    const Json stored = savedContent(listId);
    EXPECT_TRUE(sameJson(stored, ops(kAfterShiftTabs))) << stored.dump();
}

// Enter through the window system: in the title field it confirms the new
// title and sends nothing live; with a note block in preview (nothing the
// go-live button sends) it sends nothing either; where no field has the
// focus it sends the preview live, as the go-live button does.
TEST_F(NotesTypingTest, ThroughTheWindowSystemEnterGoesLiveOnlyWhereNoFieldTakesIt) {
    if (!qv::test::runningUnderX()) {
        const auto run = qv::test::runTestUnderX(
            "NotesTypingTest.ThroughTheWindowSystemEnterGoesLiveOnlyWhereNoFieldTakesIt");
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
        return;
    }
    const QString id =
        store.add(QStringLiteral("Sunday"), ops(R"([{"insert":"Alpha\n\nBeta\n"}])"));
    showPanel();
    window->move(0, 0);
    ASSERT_TRUE(waitUntil([&] {
        return window->windowHandle()->isExposed() && QApplication::activeWindow() == window.get();
    }));
    openNote(id);
    column().setEditing(false);
    settle();
    auto& verses = container->notifier(verses::versesControllerProvider);
    const QString image = QStringLiteral("https://example.org/psalm.png");
    auto live = [&] { return container->read(verses::versesControllerProvider); };
    auto clickOn = [&](QWidget* widget) {
        const QPoint global = widget->mapToGlobal(widget->rect().center());
        ASSERT_TRUE(qv::test::xdotool(
            {"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"}));
        settle();
    };

    // Renaming: Enter confirms the title only.
    verses.sendLibraryImageToPreview(image);
    QToolButton* rename = nullptr;
    for (auto* b : column().findChildren<QToolButton*>())
        if (b->toolTip() == QStringLiteral("Rename"))
            rename = b;
    ASSERT_NE(rename, nullptr);
    clickOn(rename);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == column().titleField(); }));
    ASSERT_TRUE(qv::test::xdotool({"key", "ctrl+a"}));
    ASSERT_TRUE(qv::test::xdotool({"type", "--delay", "20", "Easter"}));
    ASSERT_TRUE(waitUntil([&] { return column().titleField()->text() == "Easter"; }, 30000));
    ASSERT_TRUE(qv::test::xdotool({"key", "Return"}));
    ASSERT_TRUE(waitUntil([&] { return column().titleText() == "Easter"; }, 30000))
        << "the title was not confirmed";
    settle();
    EXPECT_FALSE(live().liveLibraryImage) << "Enter in the title field sent the preview live";
    EXPECT_EQ(live().previewLibraryImage, image);

    // A block tapped into preview: the go-live button has nothing to send,
    // and Enter sends nothing.
    BlockView& blocks = *column().blockView();
    ASSERT_EQ(blocks.blockCount(), 2);
    clickOn(blocks.tile(1));
    advance(1000); // the double-tap window passes
    ASSERT_TRUE(container->read(notes::previewNoteTextProvider).has_value());
    ASSERT_EQ(QApplication::focusWidget(), &blocks);
    QStringList wentLive;
    const state::Subscription watch = container->listen(
        notes::liveNoteTextProvider, [&](const std::optional<notes::NoteDisplay>& note) {
            wentLive << (note ? note->plainText : QStringLiteral("-"));
        });
    ASSERT_TRUE(qv::test::xdotool({"key", "Return"}));
    // Up is the block view's own key: once it has acted, Enter was handled.
    ASSERT_TRUE(qv::test::xdotool({"key", "Up"}));
    ASSERT_TRUE(waitUntil([&] { return !wentLive.isEmpty(); }, 30000));
    settle();
    EXPECT_EQ(wentLive, QStringList{QStringLiteral("Alpha")})
        << "Enter put the previewed block live before Up did";
    EXPECT_FALSE(live().liveLibraryImage);

    // What the go-live button sends, Enter sends, here too.
    verses.sendLibraryImageToPreview(image);
    ASSERT_TRUE(qv::test::xdotool({"key", "Return"}));
    ASSERT_TRUE(waitUntil([&] { return live().liveLibraryImage == image; }, 30000));
    EXPECT_FALSE(container->read(notes::liveNoteTextProvider).has_value());
}

// Renaming a note: the title field stands in the 40 px header with room for
// a whole line of its text (the theme's field padding cut its lower half).
TEST_F(NotesTypingTest, LookCheckTheTitleFieldShowsItsWholeLine) {
    const QString id = store.add(QStringLiteral("Prayer list"), ops(R"([{"insert":"x\n"}])"));
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        window.reset();
        look.reset();
        showPanel(dark);
        openNote(id);
        column().startTitleEditing();
        settle();
        QLineEdit* field = column().titleField();
        ASSERT_TRUE(field->isVisible());
        EXPECT_EQ(field->text(), QStringLiteral("Prayer list"));
        EXPECT_TRUE(qv::test::looksRight(field->parentWidget(),
                                         dark ? QStringLiteral("note_title_field_dark")
                                              : QStringLiteral("note_title_field_light")));
        // The field's text drawn whole: ink both in its upper and its lower half.
        const QImage shot = field->grab().toImage();
        const auto apart = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue());
        };
        const QColor fill = shot.pixelColor(shot.width() - 4, shot.height() / 2);
        int top = shot.height(), bottom = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 8; x < shot.width() / 2; ++x)
                if (apart(shot.pixelColor(x, y), fill) > 120) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        EXPECT_GE(bottom - top + 1, field->fontMetrics().ascent() * 2 / 3)
            << "ink rows " << top << " to " << bottom;
        column().commitTitle();
    }
}

// A title longer than the header has room for, in the notes tab of a
// 1280-pixel window: it is cut with an ellipsis (it was cut mid-letter), and
// renaming it shows the field from the title's start, as wide as the title's
// place (a 200 px field showed only its end).
TEST_F(NotesTypingTest, ALongTitleEndsInAnEllipsisAndItsFieldShowsItsStart) {
    const QString title =
        QStringLiteral("Sunday morning announcements and the prayer list for the evening service");
    const QString id = store.add(title, ops(R"([{"insert":"x\n"}])"));
    showPanel(false);
    window->resize(940, 460);
    openNote(id);
    settle();
    auto* label = column().findChild<ui::StyledLabel*>(QStringLiteral("noteTitle"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), title);
    ASSERT_LT(label->width(), label->fontMetrics().horizontalAdvance(title)) << "no room for it";
    EXPECT_TRUE(label->elides());
    EXPECT_TRUE(qv::test::looksRight(label->parentWidget(), QStringLiteral("note_title_long")));

    column().startTitleEditing();
    settle();
    QLineEdit* field = column().titleField();
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(field->selectedText(), title) << "all of it selected";
    EXPECT_EQ(field->cursorPosition(), 0) << "the view at its start";
    EXPECT_GT(field->width(), 200);
    column().commitTitle();
}

// The size menu draws no box beside its entries (it showed chequered squares
// beside S, M, L and XL, each as tall as its entry): the top and bottom
// lines of every entry hold only the entry's background, its text keeping
// clear of them.
TEST_F(NotesTypingTest, TheSizeMenuDrawsNoBoxesBesideItsEntries) {
    const QString id =
        store.add(QStringLiteral("Sizes"),
                  ops(R"([{"insert":"big","attributes":{"size":"28"}},{"insert":"\nsmall\n"}])"));
    showPanel();
    openNote(id);
    column().setEditing(true);
    settle();
    clickIntoText(2);
    QMenu* menu = column().toolbar()->fontSizeMenu();
    ASSERT_NE(menu, nullptr);
    menu->popup(window->mapToGlobal(QPoint(40, 40)));
    settle();
    const QImage shot = menu->grab().toImage();
    const auto apart = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
    };
    ASSERT_EQ(menu->actions().size(), 5);
    for (QAction* a : menu->actions()) {
        const QRect row = menu->actionGeometry(a);
        const QColor fill = shot.pixelColor(row.right() - 2, row.center().y());
        int marked = 0;
        for (int y : {row.top() + 1, row.top() + 2, row.bottom() - 2, row.bottom() - 1})
            for (int x = row.left() + 1; x < row.right() - 1; ++x)
                marked += apart(shot.pixelColor(x, y), fill) > 40;
        EXPECT_EQ(marked, 0) << a->text().toStdString() << ": something drawn beside it";
    }
    menu->hide();
}

// Typing into a note, its save held by the service, then the note's trash:
// the row goes once the service deleted it, and the save's late answer
// brings back neither the row nor the words in the editor: answered after
// the delete's, or refused (the note gone) before the delete's answer came.
TEST_F(NotesTypingTest, ANoteDeletedWhileItsSaveHasNoAnswerStaysGone) {
    showPanel();
    for (const bool saveAnsweredFirst : {false, true}) {
        SCOPED_TRACE(saveAnsweredFirst ? "the save refused first" : "the delete answered first");
        const QString a =
            store.add(QStringLiteral("Sunday outline"), ops(R"([{"insert":"Grace\n"}])"));
        qv::test::run(controller().loadList());
        settle();
        openNote(a);
        column().setEditing(true);
        settle();
        clickIntoText(editorLineEnd());
        service.on("PUT", "/api/v1/notes/" + a,
                   [this, saveAnsweredFirst](const qv::test::RecordedRequest& r) {
                       if (saveAnsweredFirst)
                           return qv::test::FakeResponse::later(
                               [this, r] { return store.respond(r); });
                       qv::test::FakeResponse answer = store.respond(r);
                       return answer.hang();
                   });
        service.on("DELETE", "/api/v1/notes/" + a,
                   [this, saveAnsweredFirst](const qv::test::RecordedRequest& r) {
                       qv::test::FakeResponse answer = store.respond(r);
                       return saveAnsweredFirst ? answer.hang() : answer;
                   });
        typeKeys(window.get(), QStringLiteral(" abounds"));
        advance(notes::NotesController::kAutosaveMs);
        ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 1; }));
        ASSERT_NE(rowOf(a), nullptr);
        clickCentre(rowOf(a)->deleteButton());
        if (saveAnsweredFirst) {
            ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 2; }));
            ASSERT_TRUE(service.releaseHeld());
            ASSERT_TRUE(waitUntil([&] { return !controller().saveInFlight(); }));
            settle();
            ASSERT_TRUE(service.releaseHeld());
        }
        ASSERT_TRUE(waitUntil([&] { return !rowOf(a) && column().shownPage() == "idle"; }));
        if (!saveAnsweredFirst)
            ASSERT_TRUE(service.releaseHeld());
        ASSERT_TRUE(waitUntil([&] { return !controller().saveInFlight(); }));
        for (int ms = 0; ms < 30'000; ms += 1000)
            advance(1000);
        EXPECT_EQ(rowOf(a), nullptr) << "the row came back with the save's answer";
        EXPECT_EQ(panel->listColumn()->rows().size(), 0);
        EXPECT_EQ(column().shownPage(), QStringLiteral("idle")) << "the editor holds a note";
        EXPECT_TRUE(store.notes().empty()) << "the service holds a note";
    }
}

// "+" while the service holds the creation: the new note's row shows the
// words being typed, not "Untitled".
TEST_F(NotesTypingTest, ANewNotesRowShowsItsWordsWhileTheServiceHasNotAnswered) {
    showPanel();
    service.on("POST", "/api/v1/notes", [](const qv::test::RecordedRequest&) {
        return qv::test::FakeResponse::json(201, {}).hang();
    });
    QToolButton* plus = nullptr;
    for (auto* b : panel->listColumn()->findChildren<QToolButton*>())
        if (b->toolTip() == QStringLiteral("New note"))
            plus = b;
    ASSERT_NE(plus, nullptr);
    clickCentre(plus);
    ASSERT_TRUE(waitUntil([&] {
        return state().activeNoteId && column().editing() &&
               column().editorNoteId() == state().activeNoteId;
    }));
    settle();
    const QString id = *state().activeNoteId;
    typeKeys(window.get(), QStringLiteral("Psalm twenty three"));
    advance(notes::NotesController::kAutosaveMs);
    ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 1; }));
    typeKeys(window.get(), QStringLiteral(" verse one"));
    advance(notes::NotesController::kJournalMs);
    ASSERT_TRUE(waitUntil([&] {
        return rowOf(id) &&
               rowOf(id)->titleText() == QStringLiteral("Psalm twenty three verse one");
    })) << (rowOf(id) ? rowOf(id)->titleText().toStdString() : "no row");
    // The row drawn again keeps the typing in the editor.
    typeKeys(window.get(), QStringLiteral(" again"));
    EXPECT_EQ(view().document()->toPlainText().trimmed(),
              QStringLiteral("Psalm twenty three verse one again"));
    ASSERT_TRUE(service.releaseHeld());
}

} // namespace
} // namespace qv::notes_panel::typing_test
