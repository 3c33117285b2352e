/*
 * Builds the notes panel over a fake service and checks what its list, search field, divider and
 * note column show and which requests they send. Each test seeds the note store or the signed-in
 * user where it needs to, calls startLoaded(), then makePanel(), and from there acts through
 * widgets or the controller. Answers arrive asynchronously, so checks follow either settle() or a
 * waitUntil on the expected state. Time-dependent behaviour is stepped with advance(), which lets
 * a test stop one millisecond short of a deadline.
 */
#include "features/notes/notes_fixture.h"

#include "app/feature_list.h"
#include "core/ui/column_split_grip.h"
#include "features/notes/notes_panel_layout.h"
#include "features/notes_panel/note_column.h"
#include "features/notes_panel/note_list_row.h"
#include "features/notes_panel/notes_list_column.h"
#include "features/notes_panel/notes_panel.h"
#include "features/notes_panel/notes_widgets.h"
#include "support/look_scope.h"
#include "support/mouse_click.h"

#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace qv::notes_panel {
namespace {

using notes::test::ops;
using qv::test::clickMiddle;
using qv::test::FakeResponse;
using qv::test::run;

// GoogleTest constructs a new fixture for each test, so no panel carries over from one test to the
// next.
class NotesPanelTest : public notes::test::NotesFixture {
protected:
    NotesPanelTest() { app::programFeatures(); }
    // Must run before list(), rows(), typeSearch() or saveShot(), which all dereference the panel.
    // The closing settle() lets tests read widths and rows straight away.
    void makePanel(int width = 900, int height = 420) {
        panel = std::make_unique<NotesPanel>(*container);
        panel->resize(width, height);
        panel->show();
        settle();
    }
    NotesListColumn& list() { return *panel->listColumn(); }
    // Collects the row pointers afresh on each call, so tests call it again after a change rather
    // than keep rows that a reload may have replaced. The cast is unchecked and relies on the list
    // holding nothing but NoteListRow widgets.
    QList<NoteListRow*> rows() {
        QList<NoteListRow*> out;
        for (QWidget* w : list().rows())
            out << static_cast<NoteListRow*>(w);
        return out;
    }
    // QLineEdit::setText emits textChanged but not textEdited, which Qt keeps for edits by the
    // user, so the signal is emitted by hand to stand for typing.
    void typeSearch(const QString& text) {
        list().searchField()->setText(text);
        Q_EMIT list().searchField()->textEdited(text);
    }
    // Counts plain loads and searches alike, since the query string is not part of the path
    // matched here.
    QList<qv::test::RecordedRequest> listGets() { return service.requests("GET", "/api/v1/notes"); }
    // The result of save() is ignored, so a picture that cannot be written does not fail the test.
    void saveShot(const char* name) {
        const QString dir = QString::fromUtf8(QV_SOURCE_DIR) + QStringLiteral("/build/screenshots");
        QDir().mkpath(dir);
        panel->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name));
    }

    // Declared in the derived fixture, so it is destroyed before the inherited container it was
    // built on.
    std::unique_ptr<NotesPanel> panel;
};

TEST_F(NotesPanelTest, ListShowsRowsNewestFirstWithTheOpenOneMarked) {
    const QString a =
        store.add(QStringLiteral("Sunday outline"), ops(R"([{"insert": "Grace\n"}])"));
    // Stored without a title, so its row must take the title from the note's text. Added second,
    // it must also come first in the list.
    const QString b = store.add(
        std::nullopt,
        ops(R"([{"insert": "Welcome everyone to the service this morning, coffee after\n"}])"));
    startLoaded();
    makePanel();
    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(rows()[0]->noteId(), b);
    EXPECT_EQ(rows()[0]->titleText(),
              QStringLiteral("Welcome everyone to the service this morning, coffee after"));
    EXPECT_EQ(rows()[0]->dateText(), QStringLiteral("Just now"));
    clickMiddle(rows()[1]);
    ASSERT_TRUE(
        qv::test::waitUntil([&] { return state().lifecycle == notes::NoteLifecycle::loaded; }));
    settle();
    EXPECT_TRUE(rows()[1]->active());
    EXPECT_FALSE(rows()[0]->active());
    EXPECT_EQ(panel->noteColumn()->shownPage(), QStringLiteral("note"));
    EXPECT_EQ(panel->noteColumn()->titleText(), QStringLiteral("Sunday outline"));
    EXPECT_EQ(panel->noteColumn()->saveText(), QStringLiteral("Saved"));
    saveShot("notes-panel-dark.png");
    // Deletes b, the note that is not open; the row left must be a, and b must be gone from the
    // store too.
    rows()[0]->deleteButton()->click();
    ASSERT_TRUE(qv::test::waitUntil([&] { return rows().size() == 1; }));
    EXPECT_EQ(rows()[0]->noteId(), a);
    EXPECT_TRUE(store.note(b).is_null());
}

TEST_F(NotesPanelTest, EmptyAndFailedListsSayWhy) {
    startLoaded();
    makePanel();
    EXPECT_EQ(list().bodyMessage(), QStringLiteral("No notes yet.\nTap + to create one."));
    EXPECT_EQ(panel->noteColumn()->shownPage(), QStringLiteral("idle"));
    // Searches through the controller and leaves the field empty, so the message must quote the
    // stored query.
    run(controller().search(QStringLiteral("psalm")));
    settle();
    EXPECT_EQ(list().bodyMessage(), QStringLiteral("No notes match \u201cpsalm\u201d."));
    // Right after typing, before the pause, the stored query still shows.
    typeSearch(QStringLiteral("hymn"));
    settle();
    EXPECT_EQ(list().bodyMessage(), QStringLiteral("No notes match \u201cpsalm\u201d."));
    service.on("GET", "/api/v1/notes", FakeResponse::json(500, {{"message", "down"}}));
    run(controller().loadList());
    settle();
    EXPECT_EQ(list().bodyMessage(), QStringLiteral("Failed to load notes"));
    EXPECT_TRUE(list().reloadButton()->isVisible());
}

TEST_F(NotesPanelTest, TypingSearchesOnce300MsAfterTheLastKeyWithoutSurroundingSpace) {
    store.add(QStringLiteral("a b&c"), ops(R"([{"insert": "x\n"}])"));
    startLoaded();
    makePanel();
    // Loading has already fetched the list, so later counts are compared with this baseline.
    const int before = listGets().size();
    typeSearch(QStringLiteral(" a"));
    advance(100);
    typeSearch(QStringLiteral(" a b"));
    advance(100);
    typeSearch(QStringLiteral(" a b&c "));
    // The keys came at 0, 100 and 200 ms, so the search is due at 500 ms and this stops at 499. A
    // timer not restarted by each key would have fired at 300.
    advance(299);
    EXPECT_EQ(listGets().size(), before);
    advance(1);
    ASSERT_TRUE(qv::test::waitUntil([&] { return listGets().size() == before + 1; }));
    // The outer spaces are trimmed, the inner one becomes "+", and "&" becomes "%26" so that it
    // does not start another parameter.
    EXPECT_EQ(listGets().last().target, "/api/v1/notes?q=a+b%26c");
    ASSERT_TRUE(qv::test::waitUntil([&] { return rows().size() == 1; }));
}

TEST_F(NotesPanelTest, SearchShortcutExpandsClearsReloadsAndHidesTheHint) {
    startLoaded();
    makePanel();
    clickMiddle(list().findChild<QToolButton*>()); // the collapse chevron comes first
    settle();
    EXPECT_FALSE(container->read(notes::notesPanelLayoutProvider).listExpanded);
    EXPECT_TRUE(panel->rail()->isVisible());
    EXPECT_EQ(panel->listAreaWidth(), CollapsedListRail::kWidth);
    // Leaves a search for "old" waiting on its pause, which activateSearch() must cancel as it
    // clears the field and reloads without a query.
    typeSearch(QStringLiteral("old"));
    const int before = listGets().size();
    list().activateSearch();
    settle();
    EXPECT_TRUE(container->read(notes::notesPanelLayoutProvider).listExpanded);
    EXPECT_TRUE(list().isVisible());
    EXPECT_EQ(list().searchField()->text(), QString());
    EXPECT_TRUE(list().searchArmed());
    EXPECT_EQ(list().searchField()->placeholderText(), QString());
    ASSERT_TRUE(qv::test::waitUntil([&] { return listGets().size() == before + 1; }));
    EXPECT_EQ(listGets().last().target, "/api/v1/notes");
    advance(400);
    EXPECT_EQ(listGets().size(), before + 1) << "the pending search was cancelled";
    typeSearch(QStringLiteral("g"));
    EXPECT_FALSE(list().searchArmed());
    EXPECT_EQ(list().searchField()->placeholderText(), QStringLiteral("Search\u2026"));
}

TEST_F(NotesPanelTest, ListWidthIsClampedByThePanelAndDraggedWithoutDeadZone) {
    // The saved width of 500 is more than either panel size below allows, so both widths checked
    // first are results of clamping.
    signIn(notes::test::operatorUser("u2", R"({"notes": {"listWidth": 500}})"));
    startLoaded();
    makePanel(700);
    EXPECT_EQ(panel->listAreaWidth(), 350);
    panel->resize(300, 400);
    settle();
    EXPECT_EQ(panel->listAreaWidth(), 220);
    EXPECT_EQ(panel->noteColumn()->width(), NotesPanel::kMinEditorWidth);

    panel->resize(700, 400);
    settle();
    // A drag far past the widest width and back moves the list at once.
    panel->grip()->findChild<QWidget*>();
    auto* grip = panel->grip();
    // Sends press, move and release straight to the grip. As in Qt's own events, the move names no
    // causing button but reports the left one as held, and the release reports none held.
    const auto drag = [&](double dx) {
        const QPointF start(4, 100);
        QMouseEvent press(QEvent::MouseButtonPress, start, grip->mapToGlobal(start), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grip, &press);
        const QPointF to(4 + dx, 100);
        QMouseEvent move(QEvent::MouseMove, to, grip->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(grip, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, grip->mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grip, &release);
        settle();
    };
    // Starts from the 350 shown, not the saved 500: 350 - 60 = 290. Counting from 500 would give
    // 440, clamped back to 350, and the list would not move.
    drag(-60);
    EXPECT_EQ(panel->listAreaWidth(), 290);
    EXPECT_EQ(container->read(notes::notesPanelLayoutProvider).listWidth, 290.0);
    // 290 + 200 = 490 is clamped to 350, and the excess must be forgotten: the next drag gives 350
    // - 30 = 320.
    drag(200);
    EXPECT_EQ(panel->listAreaWidth(), 350);
    drag(-30);
    EXPECT_EQ(panel->listAreaWidth(), 320);
}

TEST_F(NotesPanelTest, AFailedNoteOffersTryAgainAndTheLightLookDraws) {
    // A number is neither text nor an embedded object, so this content cannot be turned into a
    // document and the note fails to open.
    const QString id = store.add(QStringLiteral("Broken"), ops(R"([{"insert": 5}])"));
    store.add(QStringLiteral("Prayer list"), ops(R"([{"insert": "The Okafor family"},
        {"insert": "\n", "attributes": {"list": "bullet"}}])"));
    startLoaded();
    qv::test::LookScope light(false);
    makePanel(900, 420);
    run(controller().selectNote(id));
    settle();
    EXPECT_EQ(panel->noteColumn()->shownPage(), QStringLiteral("failed"));
    EXPECT_EQ(panel->noteColumn()->failureText(),
              QString::fromUtf8(notes::NotesController::kHydrateFailedMessage));
    saveShot("notes-panel-failed-light.png");
    // The note is still broken in the store, so the retry is judged by its one extra request, not
    // by the page shown.
    const int gets = service.requests("GET", "/api/v1/notes/*").size();
    panel->noteColumn()->retryButton()->click();
    ASSERT_TRUE(qv::test::waitUntil(
        [&] { return service.requests("GET", "/api/v1/notes/*").size() == gets + 1; }));
}

} // namespace
} // namespace qv::notes_panel
