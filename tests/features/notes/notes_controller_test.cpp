/*
 * Drives the notes controller against a fake service, with the clock moved by advance(). Notes are
 * put in the store, startLoaded() brings up the list, open() loads a note and type() stands for
 * the editor. The tests then look at three places: the controller's state, the requests the
 * service recorded and the content the store ends up with. An answer set with service.on() stands
 * in for the store's until store.install() puts those back. run() finishes a call before the next
 * line, while launch() lets a test act during it.
 */
#include "notes_fixture.h"

#include "core/services/auth/sign_out_flushes.h"
#include "features/notes/note_content.h"
#include "features/notes/note_display_providers.h"
#include "platform/delta/json_equal.h"
#include "platform/lifecycle/app_lifecycle.h"

namespace qv::notes::test {
namespace {

using qv::test::launch;
using qv::test::run;

// Ends in a line break, so opening it adds nothing and typing it again matches the baseline
// exactly.
const char* kHello = R"([{"insert": "Hello\n"}])";

class NotesControllerTest : public NotesFixture {
protected:
    QString addNote(const char* content, std::optional<QString> title = std::nullopt) {
        return store.add(title, ops(content));
    }
    // Needs a PUT to have been recorded, since last() may not be called on an empty list; tests
    // wait for or count the requests first.
    Json lastPutBody() { return puts().last().json(); }
    // Hands over the whole document, as the controller takes it, not the difference to the last
    // one.
    void type(const QString& id, const char* content) {
        controller().updateLocalDelta(id, ops(content));
    }
};

TEST_F(NotesControllerTest, LoadsTheListOnCreationNewestFirst) {
    const QString a = addNote(kHello, QStringLiteral("First"));
    const QString b = addNote(R"([{"insert": "Second body\n"}])");
    EXPECT_TRUE(state().list.isLoading());
    startLoaded();
    // The note added last comes first. Its row has no title, so the name shown is taken from its
    // preview.
    EXPECT_EQ(listIds(), (QStringList{b, a}));
    EXPECT_EQ(state().items()->at(0).displayTitle(), QStringLiteral("Second body"));
    EXPECT_EQ(service.requests("GET", "/api/v1/notes").size(), 1);
    EXPECT_EQ(service.requests("GET", "/api/v1/notes").first().target, "/api/v1/notes");
}

TEST_F(NotesControllerTest, AFailedListLoadIsReportedAndShownAsAnError) {
    service.on("GET", "/api/v1/notes", FakeResponse::json(500, {{"message", "down"}}));
    startLoaded();
    EXPECT_TRUE(state().list.hasError());
    // A failed load gives no list at all, which differs from the empty list of a signed-out user.
    EXPECT_EQ(state().items(), nullptr);
    // The state is set before the report has necessarily reached the service, so the report is
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return reports("notes-list").size() == 1; }));
    EXPECT_EQ(reports("notes-list").first().json()["context"], "load notes list");
}

TEST_F(NotesControllerTest, SearchSendsTheQueryFormEncodedAndAnOlderAnswerNeverWins) {
    startLoaded();
    // The first search is answered late; the second one's answer must stand.
    service.on("GET", "/api/v1/notes?q=slow",
               FakeResponse::json({{"notes", Json::array()}}).delay(300));
    // One match for the second search against none for the first: the row count at the end tells
    // whose answer stands.
    addNote(kHello, QStringLiteral("a b&c"));
    auto slow = launch(controller().search(QStringLiteral("slow")));
    run(controller().search(QStringLiteral("a b&c")));
    // The checks prove nothing until the late answer has come in, so the first search must be over
    // before them.
    ASSERT_TRUE(slow->wait());
    EXPECT_EQ(state().searchQuery, QStringLiteral("a b&c"));
    EXPECT_EQ(listIds().size(), 1);
    EXPECT_EQ(service.requests("GET", "/api/v1/notes").last().target, "/api/v1/notes?q=a+b%26c");
}

TEST_F(NotesControllerTest, OpeningValidatesAndCompletesTheContent) {
    struct Case {
        const char* content;
        const char* baseline;
    };
    // An absent or empty document becomes a single line break. Text without one gets it appended
    // to its own insert, while after an embed it becomes an insert of its own. Attributes that are
    // null are dropped, and a set left empty goes with them.
    const Case cases[] = {
        {"null", R"([{"insert": "\n"}])"},
        {"[]", R"([{"insert": "\n"}])"},
        {R"([{"insert": "No break"}])", R"([{"insert": "No break\n"}])"},
        {R"([{"insert": "a\n"}, {"insert": {"image": "x.png"}}])",
         R"([{"insert": "a\n"}, {"insert": {"image": "x.png"}}, {"insert": "\n"}])"},
        {R"([{"insert": "a\n", "attributes": {"bold": null, "color": null}}])",
         R"([{"insert": "a\n"}])"},
        {R"([{"insert": "a\n", "attributes": {"bold": true, "color": null}}])",
         R"([{"insert": "a\n", "attributes": {"bold": true}}])"},
    };
    startLoaded();
    for (const Case& c : cases) {
        const QString id = addNote(c.content);
        open(id);
        ASSERT_TRUE(state().baselineDelta) << c.content;
        EXPECT_TRUE(delta::jsonEquals(*state().baselineDelta, ops(c.baseline)))
            << c.content << " -> " << state().baselineDelta->dump();
        // Completing the content is not an edit; if it were, merely opening such a note would send
        // a save.
        EXPECT_FALSE(state().dirty);
    }
}

TEST_F(NotesControllerTest, ContentTheModelRefusesDisablesEditing) {
    startLoaded();
    // A retain is valid in a change but not in a document, so the fetch succeeds and the parsing
    // fails.
    const QString id = addNote(R"([{"retain": 4}, {"insert": "x\n"}])");
    run(controller().selectNote(id));
    EXPECT_EQ(state().lifecycle, NoteLifecycle::hydrateFailed);
    EXPECT_FALSE(state().baselineDelta);
    EXPECT_EQ(state().errorMessage, QString::fromUtf8(NotesController::kHydrateFailedMessage));
    ASSERT_TRUE(waitUntil([&] { return reports("notes-hydrate").size() == 1; }));
    EXPECT_EQ(reports("notes-hydrate").first().json()["context"], toStd("parse note " + id));
    // Editing calls are ignored in this state.
    type(id, kHello);
    run(controller().flushSave());
    // With no PUT sent, the content the controller could not read stays as it is at the service.
    EXPECT_TRUE(puts().isEmpty());
}

TEST_F(NotesControllerTest, AFailedFetchShowsTheLoadMessage) {
    startLoaded();
    run(controller().selectNote(QStringLiteral("missing")));
    // The lifecycle is the same as for unreadable content; the message and the report's name,
    // notes-load instead of notes-hydrate, tell the two apart.
    EXPECT_EQ(state().lifecycle, NoteLifecycle::hydrateFailed);
    EXPECT_EQ(state().errorMessage, QString::fromUtf8(NotesController::kLoadFailedMessage));
    ASSERT_TRUE(waitUntil([&] { return reports("notes-load").size() == 1; }));
}

TEST_F(NotesControllerTest, AnAnswerForANoteNoLongerOpenChangesNothing) {
    const QString a = addNote(kHello);
    const QString b = addNote(R"([{"insert": "B\n"}])");
    startLoaded();
    // Delaying the answer for a alone makes b's arrive first, so a's comes in when b is already
    // open.
    service.on("GET", "/api/v1/notes/" + a,
               FakeResponse::json({{"note", store.note(a)}}).delay(200));
    auto first = launch(controller().selectNote(a));
    run(controller().selectNote(b));
    ASSERT_TRUE(first->wait());
    // Gives any late effect of a's answer the chance to show before the state is checked.
    settle();
    EXPECT_EQ(state().activeNoteId, b);
    EXPECT_EQ(state().activeNote->id, b);
    // The same with a failure: nothing changes and nothing is reported.
    service.on("GET", "/api/v1/notes/" + a, FakeResponse::json(500, {{"message", "x"}}).delay(200));
    auto failing = launch(controller().selectNote(a));
    run(controller().selectNote(b));
    ASSERT_TRUE(failing->wait());
    settle();
    EXPECT_EQ(state().lifecycle, NoteLifecycle::loaded);
    EXPECT_TRUE(reports("notes-load").isEmpty());
}

TEST_F(NotesControllerTest, EditsTwoSecondsApartSaveOnceFiveSecondsAfterTheLast) {
    const QString id = addNote(kHello);
    startLoaded();
    open(id);
    type(id, R"([{"insert": "Hello a\n"}])");
    advance(2000);
    type(id, R"([{"insert": "Hello ab\n"}])");
    advance(2000);
    type(id, R"([{"insert": "Hello abc\n"}])");
    EXPECT_TRUE(state().dirty);
    // The last edit came at 4000 ms, so the save is due at 9000. This step ends at 8999, past the
    // 5000 and 7000 at which the first two edits would have been saved had the wait not started
    // over.
    advance(4999);
    EXPECT_TRUE(puts().isEmpty());
    advance(1);
    // The request is recorded before its answer is handled, so the wait also asks for dirty to
    // clear.
    ASSERT_TRUE(waitUntil([&] { return !puts().isEmpty() && !state().dirty; }));
    EXPECT_EQ(puts().size(), 1);
    // The title was not touched, so the body carries the content alone and cannot overwrite a
    // title.
    EXPECT_EQ(dumpJson(lastPutBody()), R"({"content":[{"insert":"Hello abc\n"}]})");
    EXPECT_EQ(state().lifecycle, NoteLifecycle::loaded);
    EXPECT_TRUE(delta::jsonEquals(*state().baselineDelta, ops(R"([{"insert": "Hello abc\n"}])")));
    // The list row follows the save without a new load of the list.
    EXPECT_EQ(state().items()->front().preview, QStringLiteral("Hello abc"));
}

TEST_F(NotesControllerTest, ChangingBackToTheSavedContentClearsDirtyAndSendsNothing) {
    const QString id = addNote(kHello);
    startLoaded();
    open(id);
    type(id, R"([{"insert": "Hello!\n"}])");
    EXPECT_TRUE(state().dirty);
    // Dirty comes from comparing with the baseline, not from having typed, so returning to the
    // saved text ends it.
    type(id, kHello);
    EXPECT_FALSE(state().dirty);
    // Longer than the pause of five seconds, so a save still pending from the first edit would
    // have gone out by now.
    advance(6000);
    EXPECT_TRUE(puts().isEmpty());
}

TEST_F(NotesControllerTest, AnEmptyDocumentIsSavedOnlyWhenTheUserEmptiedTheNote) {
    const QString id = addNote(kHello);
    startLoaded();
    open(id);
    // The note held text before, so this lone line break is the user's own deletion and must reach
    // the service, not be taken for a document that has not loaded.
    type(id, R"([{"insert": "\n"}])");
    advance(5000);
    ASSERT_TRUE(waitUntil([&] { return puts().size() == 1; }));
    EXPECT_EQ(dumpJson(lastPutBody()), R"({"content":[{"insert":"\n"}]})");

    EXPECT_TRUE(store.note(id)["content"] == ops(R"([{"insert": "\n"}])"));
}

TEST_F(NotesControllerTest, AFailedSaveShowsTheRetryMessageAndResendsAtTheNextFlush) {
    const QString id = addNote(kHello);
    startLoaded();
    open(id);
    service.on("PUT", "/api/v1/notes/*", FakeResponse::json(500, {{"message", "down"}}));
    type(id, R"([{"insert": "Edited\n"}])");
    run(controller().flushSave());
    // A failed save leaves the note open for editing; the failure shows in the message and in
    // dirty.
    EXPECT_EQ(state().lifecycle, NoteLifecycle::loaded);
    EXPECT_EQ(state().errorMessage, QString::fromUtf8(NotesController::kSaveFailedMessage));
    EXPECT_TRUE(state().dirty);
    ASSERT_TRUE(waitUntil([&] { return reports("notes-001").size() == 1; }));
    EXPECT_EQ(reports("notes-001").first().json()["context"], toStd("save note " + id));
    // Tried again by itself a moment later, the same content.
    advance(NotesController::kRetryDelaysMs[0]);
    ASSERT_TRUE(waitUntil([&] { return puts().size() == 2 && !reports("notes-001").isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return state().lifecycle == NoteLifecycle::loaded; }));
    EXPECT_EQ(dumpJson(lastPutBody()), R"({"content":[{"insert":"Edited\n"}]})");

    // Nothing is typed between the failure and this flush: the controller still holds the edits,
    // sends them a third time, and clears the message and dirty once the save is taken.
    store.install();
    run(controller().flushSave());
    EXPECT_EQ(puts().size(), 3);
    EXPECT_EQ(dumpJson(lastPutBody()), R"({"content":[{"insert":"Edited\n"}]})");
    EXPECT_FALSE(state().errorMessage);
    EXPECT_FALSE(state().dirty);
}

TEST_F(NotesControllerTest, AKeystrokeDuringAHeldSaveIsSavedAfterTheAnswer) {
    const QString id = addNote(kHello);
    startLoaded();
    open(id);
    // The store takes the save at once but the body of the answer is held, which keeps the save in
    // flight until releaseHeld().
    service.on("PUT", "/api/v1/notes/*", [&](const RecordedRequest& r) {
        FakeResponse answer = store.respond(r);
        return answer.holdBody();
    });
    type(id, R"([{"insert": "one\n"}])");
    auto save = launch(controller().flushSave());
    ASSERT_TRUE(waitUntil([&] { return puts().size() == 1; }));
    EXPECT_EQ(state().lifecycle, NoteLifecycle::saving);
    // Both changes come after the request went out with "one", so its answer may not mark them as
    // saved.
    type(id, R"([{"insert": "one two\n"}])");
    controller().renameTitle(id, QStringLiteral("Named"));
    service.releaseHeld();
    ASSERT_TRUE(save->wait());
    EXPECT_EQ(state().lifecycle, NoteLifecycle::loaded);
    EXPECT_TRUE(state().dirty) << "not shown as saved";
    // The answer describes the note without a title, and it must not undo the newer name in the
    // list.
    EXPECT_EQ(state().items()->front().displayTitle(), QStringLiteral("Named"));
    advance(5000);
    ASSERT_TRUE(waitUntil([&] { return puts().size() == 2; }));
    // The handler is still in place, so the second answer is held as well and needs its own
    // release.
    service.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !state().dirty; }));
    // What changed during the first save goes out together in one request, title and content.
    EXPECT_EQ(dumpJson(lastPutBody()), R"({"title":"Named","content":[{"insert":"one two\n"}]})");
}

TEST_F(NotesControllerTest, RenamingToBlanksSendsANullTitleAndClearsTheListTitleAtOnce) {
    const QString id = addNote(kHello, QStringLiteral("Old"));
    startLoaded();
    open(id);
    // Blanks count as no title: the row loses its title before anything is sent, and the service
    // gets an explicit null, as leaving the key out would mean no change.
    controller().renameTitle(id, QStringLiteral("   "));
    EXPECT_FALSE(state().items()->front().title);
    EXPECT_TRUE(state().dirty);
    advance(5000);
    ASSERT_TRUE(waitUntil([&] { return puts().size() == 1 && !state().dirty; }));
    EXPECT_EQ(dumpJson(lastPutBody()), R"({"title":null})");
    EXPECT_TRUE(store.note(id)["title"].is_null());
}

TEST_F(NotesControllerTest, OpeningAnotherNoteSavesPendingEditsFirst) {
    const QString a = addNote(kHello);
    const QString b = addNote(R"([{"insert": "B\n"}])");
    startLoaded();
    open(a);
    type(a, R"([{"insert": "Hello A\n"}])");
    open(b);
    // Checked without waiting or moving the clock: the save is sent as part of opening the other
    // note, not by the autosave.
    EXPECT_EQ(puts().size(), 1);
    EXPECT_EQ(store.note(a)["content"], ops(R"([{"insert": "Hello A\n"}])"));
}

TEST_F(NotesControllerTest, EditsLeftByAFailedSaveAreKeptForTheirNoteAndSentLater) {
    const QString a = addNote(kHello);
    const QString b = addNote(R"([{"insert": "B\n"}])");
    startLoaded();
    open(a);
    // Just the saves of a fail; b can still be loaded, so the switch goes through.
    service.on("PUT", "/api/v1/notes/" + a, FakeResponse::json(503, {{"message", "busy"}}));
    type(a, R"([{"insert": "Kept\n"}])");
    open(b);
    EXPECT_EQ(state().activeNoteId, b);
    EXPECT_EQ(puts().size(), 1) << "the retry before switching";
    // Reopening shows the unsent edits as unsaved.
    open(a);
    // The unsent edits come back as the draft, apart from the baseline, which is why the note
    // shows as dirty.
    ASSERT_TRUE(state().draftDelta);
    EXPECT_TRUE(delta::jsonEquals(*state().draftDelta, ops(R"([{"insert": "Kept\n"}])")));
    EXPECT_TRUE(state().dirty);
    // Switching away once the service takes saves again sends them.
    store.install();
    open(b);
    EXPECT_EQ(store.note(a)["content"], ops(R"([{"insert": "Kept\n"}])"));

    // Edits kept for a note that is not open go out after the next list load
    // that reaches the service.
    open(a);
    service.on("PUT", "/api/v1/notes/" + a, FakeResponse::json(503, {{"message", "busy"}}));
    type(a, R"([{"insert": "Kept again\n"}])");
    open(b);
    // The 503 kept the second edit from the store, so the change seen after the list load can come
    // from nowhere else.
    EXPECT_EQ(store.note(a)["content"], ops(R"([{"insert": "Kept\n"}])"));
    store.install();
    run(controller().loadList());
    ASSERT_TRUE(waitUntil(
        [&] { return store.note(a)["content"] == ops(R"([{"insert": "Kept again\n"}])"); }));
    EXPECT_EQ(state().activeNoteId, b);
}

TEST_F(NotesControllerTest, QuittingSendsPendingEditsAtOnce) {
    const QString id = addNote(kHello);
    startLoaded();
    open(id);
    type(id, R"([{"insert": "Last words\n"}])");
    // The clock is not moved, so the PUT that follows comes from this signal and not from the
    // autosave.
    Q_EMIT AppLifecycle::instance().stateChanged(AppLifecycleState::detached);
    ASSERT_TRUE(waitUntil([&] { return puts().size() == 1; }));
    // A recorded request may still await its answer, so the save is over only when this turns
    // false.
    ASSERT_TRUE(waitUntil([&] { return !controller().saveInFlight(); }));
    EXPECT_EQ(store.note(id)["content"], ops(R"([{"insert": "Last words\n"}])"));
}

TEST_F(NotesControllerTest, ASignOutSendsPendingEditsWhileTheTokenIsGood) {
    const QString id = addNote(kHello);
    startLoaded();
    open(id);
    type(id, R"([{"insert": "Before sign-out\n"}])");
    run(container->read(signOutFlushesProvider)->runAll());
    // No wait is needed: runAll() finishes after the save, so a sign-out that awaits it can drop
    // the token afterwards.
    ASSERT_EQ(puts().size(), 1);
    EXPECT_EQ(puts().first().header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(store.note(id)["content"], ops(R"([{"insert": "Before sign-out\n"}])"));
}

TEST_F(NotesControllerTest, CreatingPutsTheNewNoteFirstAndOpensIt) {
    addNote(kHello);
    startLoaded();
    run(controller().createNote());
    EXPECT_EQ(listIds().size(), 2);
    EXPECT_EQ(listIds().first(), state().activeNoteId);
    EXPECT_TRUE(delta::jsonEquals(*state().baselineDelta, ops(R"([{"insert": "\n"}])")));
    // The note is open and listed before the service has it; onlyHere turns false when its
    // creation is confirmed.
    ASSERT_TRUE(waitUntil([&] { return !state().onlyHere; }));
    EXPECT_EQ(state().lifecycle, NoteLifecycle::loaded);
    EXPECT_FALSE(state().errorMessage);
    // The one key the service knows, the empty note with the mark of its
    // creation, which the save after it takes off.
    const Json created = service.requests("POST", "/api/v1/notes").first().json();
    EXPECT_EQ(created.size(), 1u);
    EXPECT_EQ(created["content"],
              markedForCreation(ops(R"([{"insert": "\n"}])"), *state().activeNoteId));
    EXPECT_EQ(store.notes().size(), 2u);
    EXPECT_EQ(store.notes().back()["content"], ops(R"([{"insert": "\n"}])"));
    EXPECT_EQ(listIds().first(), state().activeNoteId) << "named as it was made";
}

// What "+" meets when the service is away: refused at once, or holding the
// request until the client gives up.
struct CreateOutage {
    const char* name;
    // Called once for the POST and once for the PUT, so each route gets an answer of its own.
    std::function<FakeResponse()> answer;
    // How long the failure takes to show, on the application's clock.
    int failsAfterMs;
};

// Takes the typing helpers from the one base and the kind of outage from the other, through
// GetParam().
class NotesCreateOutageTest : public NotesControllerTest,
                              public ::testing::WithParamInterface<CreateOutage> {};

// "+" makes the note here at once and opens it for typing; the header says
// it is not saved; nothing typed is lost, and the note with every word
// reaches the service once it answers, under the id it was shown with.
TEST_P(NotesCreateOutageTest, PlusMakesTheNoteAtOnceAndSendsItWhenTheServiceAnswers) {
    const QString other = addNote(kHello);
    startLoaded();
    open(other);
    // Leaves unsaved words in another note, so creating one is tried while a save is also failing.
    type(other, R"([{"insert": "Hello there\n"}])");
    service.on("POST", "/api/v1/notes", GetParam().answer());
    service.on("PUT", "/api/v1/notes/*", GetParam().answer());
    auto plus = launch(controller().createNote());
    // Checked straight after the launch, before any answer could be waited for.
    ASSERT_TRUE(plus->done) << "\"+\" waits for nothing";
    ASSERT_TRUE(state().activeNoteId);
    const QString id = *state().activeNoteId;
    EXPECT_NE(id, other);
    EXPECT_EQ(listIds(), (QStringList{id, other}));
    EXPECT_TRUE(state().onlyHere);
    ASSERT_TRUE(waitUntil([&] { return !service.requests("POST", "/api/v1/notes").isEmpty(); }));
    // Typed while the service has not answered (the editor reports it).
    type(id, R"([{"insert": "Points for Sunday\n"}])");
    EXPECT_TRUE(state().dirty);
    // A dropped connection fails without the clock, so this is 0; a hanging one fails when the
    // client's timeout has passed.
    advance(GetParam().failsAfterMs);
    ASSERT_TRUE(waitUntil([&] { return state().errorMessage.has_value(); }));
    EXPECT_EQ(state().errorMessage, QString::fromUtf8(NotesController::kSaveFailedMessage));
    EXPECT_EQ(state().lifecycle, NoteLifecycle::loaded);
    EXPECT_EQ(state().activeNoteId, id);
    EXPECT_TRUE(state().onlyHere);
    ASSERT_TRUE(waitUntil([&] { return reports("notes-create").size() == 1; }));
    // Both notes' words are in the journal on disk meanwhile.
    advance(NotesController::kJournalMs);
    // The journal is written after a pause and then on disk; moving the clock covers the first and
    // this call the second, and reading earlier could miss an entry.
    journal->waitForWrites();
    // Entries are kept per service address and user, so the key must be built from the same two
    // values as the controller's.
    const auto kept = journal->read(NotesJournal::accountKey(api->baseUrl(), "u1"));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].noteId, other);
    EXPECT_EQ(kept[1].noteId, id);
    EXPECT_TRUE(kept[1].madeHere);
    ASSERT_TRUE(kept[1].delta);
    EXPECT_EQ(*kept[1].delta, ops(R"([{"insert": "Points for Sunday\n"}])"));
    // The store still holds the other note alone: the outage let no creation through.
    EXPECT_EQ(store.notes().size(), 1u);

    service.releaseHeld();
    store.install();
    type(id, R"([{"insert": "Points for Sunday: grace\n"}])");
    advance(NotesController::kAutosaveMaxWaitMs);
    ASSERT_TRUE(waitUntil([&] { return !state().onlyHere && !state().dirty; }));
    EXPECT_FALSE(state().errorMessage);
    EXPECT_EQ(state().activeNoteId, id);
    ASSERT_EQ(store.notes().size(), 2u);
    const Json made = store.notes().back();
    EXPECT_EQ(made["content"], ops(R"([{"insert": "Points for Sunday: grace\n"}])"));
    // The other note's edits follow once the service took this one.
    ASSERT_TRUE(waitUntil(
        [&] { return store.note(other)["content"] == ops(R"([{"insert": "Hello there\n"}])"); }));
    // Later edits go to the service's note, not to a new one.
    type(id, R"([{"insert": "Points for Sunday: grace, faith\n"}])");
    run(controller().flushSave());
    EXPECT_EQ(store.notes().size(), 2u);
    // The service gave the note its own id. The controller goes on showing the one made here and
    // uses the service's in the path.
    EXPECT_EQ(puts().last().path(),
              "/api/v1/notes/" + QByteArray::fromStdString(made["id"].get<std::string>()));
    EXPECT_EQ(store.note(fromStd(made["id"].get<std::string>()))["content"],
              ops(R"([{"insert": "Points for Sunday: grace, faith\n"}])"));
    run(controller().loadList());
    // Two rows, not three: the service's row stands under the id made here instead of beside it.
    EXPECT_EQ(listIds().size(), 2);
    EXPECT_TRUE(listIds().contains(id)) << "the list names it as it was made";
    advance(NotesController::kJournalMs);
    journal->waitForWrites();
    // Once everything is saved nothing is left to keep, so the account's journal is empty.
    EXPECT_TRUE(journal->read(NotesJournal::accountKey(api->baseUrl(), "u1")).empty());
}

// The names become part of the test names, for which GoogleTest allows no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotesCreateOutageTest,
    ::testing::Values(CreateOutage{"ServiceDown", [] { return FakeResponse().drop(); }, 0},
                      CreateOutage{"ServiceHanging",
                                   [] { return FakeResponse::json(201, {}).hang(); },
                                   int(ApiClient::kDefaultTimeout.count())}),
    [](const auto& info) { return std::string(info.param.name); });

// A note made here that was never typed into and left for another one is
// still sent to the service when it answers; one deleted before that is not.
TEST_F(NotesControllerTest, NotesMadeHereAndLeftAreSentOrForgottenAsTheOperatorLeftThem) {
    startLoaded();
    // Every creation fails until the store is installed again, so the notes made meanwhile exist
    // in the controller alone.
    service.on("POST", "/api/v1/notes", FakeResponse().drop());
    run(controller().createNote());
    ASSERT_TRUE(state().activeNoteId);
    const QString kept = *state().activeNoteId;
    ASSERT_TRUE(waitUntil([&] { return state().errorMessage.has_value(); }));
    run(controller().createNote());
    ASSERT_TRUE(state().activeNoteId);
    const QString dropped = *state().activeNoteId;
    ASSERT_TRUE(waitUntil([&] { return state().errorMessage.has_value(); }));
    run(controller().deleteNote(dropped));
    EXPECT_EQ(listIds(), QStringList{kept});
    EXPECT_EQ(state().lifecycle, NoteLifecycle::idle);
    // Shown again from here, with nothing to fetch.
    run(controller().selectNote(kept));
    EXPECT_EQ(state().activeNoteId, kept);
    EXPECT_TRUE(state().onlyHere);
    // The service does not know this id and could only refuse a fetch, so the note must be shown
    // from memory.
    EXPECT_TRUE(service.requests("GET", "/api/v1/notes/*").isEmpty());
    // The third note stays open during the outage, so the list load below has both an open and a
    // left note to send.
    run(controller().createNote());
    ASSERT_TRUE(waitUntil([&] { return state().errorMessage.has_value(); }));
    const QString open = *state().activeNoteId;

    store.install();
    run(controller().loadList());
    // Three notes were made and one deleted, so two arrive; the deleted one brings neither a
    // creation nor, as checked last, a DELETE.
    ASSERT_TRUE(waitUntil([&] { return store.notes().size() == 2 && !state().onlyHere; }));
    EXPECT_EQ(state().activeNoteId, open);
    EXPECT_EQ(listIds().size(), 2);
    EXPECT_TRUE(listIds().contains(kept));
    EXPECT_TRUE(listIds().contains(open));
    EXPECT_FALSE(listIds().contains(dropped));
    EXPECT_EQ(service.requests("DELETE", "/api/v1/notes/*").size(), 0);
}

// A note made here is opened again while it is being sent from the notes
// left unsent, and its autosave comes and goes meanwhile: once the service
// has it, it is no longer shown as only here, and its words are saved
// without waiting for another keystroke.
TEST_F(NotesControllerTest, ANoteMadeHereOpenedWhileItsCreationIsOutIsSavedWhenItArrives) {
    const QString other = addNote(kHello);
    startLoaded();
    service.on("POST", "/api/v1/notes", FakeResponse().drop());
    run(controller().createNote());
    ASSERT_TRUE(state().activeNoteId);
    const QString id = *state().activeNoteId;
    ASSERT_TRUE(waitUntil([&] { return state().errorMessage.has_value(); }));
    type(id, R"([{"insert": "Points for Sunday\n"}])");
    open(other);
    // The service has the note while the client does not know it yet, the state in which a second
    // creation would make a duplicate.
    service.on("POST", "/api/v1/notes", [&](const RecordedRequest& request) {
        // Kept by the service at once, its answer held back.
        const QString made = store.add(std::nullopt, request.json()["content"]);
        FakeResponse held = FakeResponse::json(201, {{"note", store.note(made)}});
        held.hang();
        return held;
    });
    const auto creates = [&] { return service.requests("POST", "/api/v1/notes").size(); };
    // Counted here because the attempts that failed earlier are recorded too; what matters is the
    // one after the list load.
    const auto before = creates();
    run(controller().loadList());
    ASSERT_TRUE(waitUntil([&] { return creates() == before + 1; }));
    open(id);
    EXPECT_TRUE(state().onlyHere);
    EXPECT_TRUE(state().dirty);
    // Lets the autosave come due while the creation is out. The count must stay the same, or the
    // note would be made twice.
    advance(NotesController::kAutosaveMaxWaitMs);
    EXPECT_EQ(creates(), before + 1);
    service.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !state().onlyHere; }));
    // No type() comes before this: the words left over from the creation must be saved by the
    // autosave alone.
    advance(NotesController::kAutosaveMaxWaitMs);
    ASSERT_TRUE(waitUntil([&] { return !state().dirty; }));
    EXPECT_FALSE(state().errorMessage);
    // The other note and one new note; a repeated creation would show here as a third.
    ASSERT_EQ(store.notes().size(), 2u);
    EXPECT_EQ(store.notes().back()["content"], ops(R"([{"insert": "Points for Sunday\n"}])"));
}

TEST_F(NotesControllerTest, DeletingTheOpenNoteClearsItsDisplaysDeletingAnotherOnlyTheRow) {
    const QString a = addNote(kHello);
    const QString b = addNote(R"([{"insert": "B\n"}])");
    startLoaded();
    open(a);
    // The displays are filled by hand so that each deletion can be checked for what it clears.
    container->notifier(previewNoteTextProvider).set(NoteDisplay{.plainText = "p"});
    container->notifier(liveNoteTextProvider).set(NoteDisplay{.plainText = "l"});
    run(controller().deleteNote(b));
    EXPECT_EQ(listIds(), QStringList{a});
    // The deleted note was not the open one, so what is live must stay on show.
    EXPECT_TRUE(container->read(liveNoteTextProvider));
    run(controller().deleteNote(a));
    EXPECT_TRUE(listIds().isEmpty());
    EXPECT_EQ(state().lifecycle, NoteLifecycle::idle);
    EXPECT_FALSE(state().activeNoteId);
    EXPECT_FALSE(container->read(previewNoteTextProvider));
    EXPECT_FALSE(container->read(liveNoteTextProvider));
    // The service has no such note, so the deletion fails and is reported.
    run(controller().deleteNote(QStringLiteral("gone")));
    ASSERT_TRUE(waitUntil([&] { return reports("notes-delete").size() == 1; }));
}

TEST_F(NotesControllerTest, AFailedListStaysFailedAfterASave) {
    const QString id = addNote(kHello);
    startLoaded();
    open(id);
    service.on("GET", "/api/v1/notes", FakeResponse::json(500, {{"message", "down"}}));
    run(controller().loadList());
    // A save normally refreshes the note's row in the list; here there is no list, and the save
    // must not turn the error into one.
    type(id, R"([{"insert": "x\n"}])");
    run(controller().flushSave());
    EXPECT_FALSE(state().dirty);
    EXPECT_TRUE(state().list.hasError());
}

TEST_F(NotesControllerTest, NoteIdsTravelAsOneEscapedPathSegment) {
    startLoaded();
    run(controller().selectNote(QStringLiteral("../admin?x=1")));
    ASSERT_FALSE(service.requests("GET", "/api/v1/notes/*").isEmpty());
    // The slash, question mark and equals sign are escaped, so an id can neither reach another
    // path nor add a query. Dots need no escaping.
    EXPECT_EQ(service.requests("GET", "/api/v1/notes/*").last().target,
              "/api/v1/notes/..%2Fadmin%3Fx%3D1");
}

TEST_F(NotesControllerTest, SignedOutNothingIsLoaded) {
    startLoaded();
    // The cast is unchecked and holds as long as the fixture's container supplies a ScriptedAuth
    // for this provider.
    static_cast<ScriptedAuth&>(container->notifier(authNotifierProvider))
        .put(AuthState::signedOut());
    settle();
    EXPECT_FALSE(state().list.isLoading());
    // An empty list, not a null one: being signed out is no failure, which is also why nothing is
    // reported.
    EXPECT_TRUE(state().items() && state().items()->empty());
    // The one request is from startLoaded(), before the sign-out.
    EXPECT_EQ(service.requests("GET", "/api/v1/notes").size(), 1);
    EXPECT_TRUE(reports("notes-list").isEmpty());
}

TEST_F(NotesControllerTest, ASignInOfAnotherUserStartsEmptyAndLoadsAgain) {
    const QString id = addNote(kHello);
    startLoaded();
    open(id);
    type(id, R"([{"insert": "x\n"}])");
    signIn(operatorUser("u2"));
    // Checked without waiting: the first user's open note is gone as soon as the second signs in,
    // before the new list has arrived.
    EXPECT_FALSE(state().activeNoteId);
    EXPECT_TRUE(state().list.isLoading());
    ASSERT_TRUE(waitUntil([&] { return !state().list.isLoading(); }));
    // One load for each of the two users.
    EXPECT_EQ(service.requests("GET", "/api/v1/notes").size(), 2);
}

} // namespace
} // namespace qv::notes::test
