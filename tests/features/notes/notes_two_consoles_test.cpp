// Two consoles of one account, each a controller with its own client, store
// and journal, edit the same note on one service over loopback. A save never
// goes over words the other console saved since this one read the note:
// both are kept, the service loses nothing.

#include "notes_fixture.h"

#include "platform/delta/json_equal.h"

namespace qv::notes::test {
namespace {

using qv::test::run;

Json wordsOps(const QString& text) {
    return Json::array({Json{{"insert", toStd(text) + "\n"}}});
}

class NotesTwoConsolesTest : public NotesFixture {
protected:
    NotesTwoConsolesTest() {
        apiB->setToken(QStringLiteral("tok-2"));
        containerB = std::make_unique<state::Container>();
        containerB->overrideWith(apiClientProvider, apiOverrideB);
        containerB->overrideWith(authNotifierProvider, scriptedAuth);
        containerB->overrideWith(notesJournalProvider, journalOverrideB);
        static_cast<ScriptedAuth&>(containerB->notifier(authNotifierProvider))
            .put(AuthState::signedIn(operatorUser()));
    }
    ~NotesTwoConsolesTest() override {
        containerB.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    NotesController& b() { return containerB->notifier(notesControllerProvider); }
    const NotesState& stateB() { return containerB->read(notesControllerProvider); }
    void startBoth() {
        startLoaded();
        (void)stateB();
        ASSERT_TRUE(waitUntil([&] { return !stateB().list.isLoading(); }));
    }
    void openB(const QString& id) {
        run(b().selectNote(id));
        ASSERT_EQ(stateB().lifecycle, NoteLifecycle::loaded);
    }
    // Typing and the autosave that follows it, until its answer is in: on
    // console A (the fixture's) or B.
    enum Console { A, B };
    void write(Console console, const QString& id, const QString& text) {
        NotesController& notes = console == A ? controller() : b();
        notes.updateLocalDelta(id, wordsOps(text));
        advance(NotesController::kAutosaveMs);
        ASSERT_TRUE(waitUntil([&] {
            const NotesState& s = console == A ? state() : stateB();
            return !notes.saveInFlight() && s.lifecycle == NoteLifecycle::loaded && !s.dirty;
        }));
    }
    // The service refuses A's saves of the note (it is busy for A alone).
    void failSavesOfA(const QString& id) {
        service.on("PUT", "/api/v1/notes/" + id, [this](const RecordedRequest& request) {
            if (request.header("Authorization") == QByteArray("Bearer tok-1"))
                return FakeResponse::json(503, {{"message", "busy"}});
            return store.respond(request);
        });
    }
    // A's reads of the note are refused too, so none of A's sends can check
    // the note before B saves it and write after (the service has no
    // conditional update).
    void refuseA(const QString& id) {
        failSavesOfA(id);
        service.on("GET", "/api/v1/notes/" + id, [this](const RecordedRequest& request) {
            if (request.header("Authorization") == QByteArray("Bearer tok-1"))
                return FakeResponse::json(503, {{"message", "busy"}});
            return store.respond(request);
        });
    }
    // Every note the service holds, as its words.
    QStringList wordsOnService() {
        QStringList words;
        for (const Json& note : store.notes()) {
            QString text;
            for (const Json& op : note["content"])
                if (op.contains("insert") && op["insert"].is_string())
                    text += fromStd(op["insert"].get<std::string>());
            words << text.trimmed();
        }
        words.sort();
        return words;
    }
    Json noteTitled(const QString& title) {
        for (const Json& note : store.notes())
            if (note["title"] == toStd(title))
                return note;
        return nullptr;
    }

    std::shared_ptr<ApiClient> apiB = std::make_shared<ApiClient>(service.baseUrl());
    state::Provider<std::shared_ptr<ApiClient>> apiOverrideB{"testApiB",
                                                             [this](state::Ref&) { return apiB; }};
    QTemporaryDir journalDirB;
    std::shared_ptr<NotesJournal> journalB = std::make_shared<NotesJournal>(journalDirB.path());
    state::Provider<std::shared_ptr<NotesJournal>> journalOverrideB{
        "testJournalB", [this](state::Ref&) { return journalB; }};
    std::unique_ptr<state::Container> containerB;
};

// A writes at the start and saves; B, which opened the note before, writes
// and saves; A writes at the end and saves. The service keeps every word:
// the note holds A's, a note titled after it with "(this computer)" holds
// B's, and B was told. B, opening the note again, reads A's words.
TEST_F(NotesTwoConsolesTest, EachConsolesWordsAreKeptAndTheSecondToSaveIsTold) {
    const QString id = store.add(QStringLiteral("Sunday outline"), wordsOps("Grace"));
    startBoth();
    open(id);
    openB(id);
    write(A, id, QStringLiteral("A first. Grace"));
    ASSERT_EQ(store.note(id)["content"], wordsOps("A first. Grace"));

    write(B, id, QStringLiteral("Grace. B in the middle"));
    EXPECT_EQ(store.note(id)["content"], wordsOps("A first. Grace")) << "B wrote over A";
    ASSERT_TRUE(waitUntil([&] {
        return !noteTitled(QStringLiteral("Sunday outline (this computer)")).is_null() &&
               !stateB().onlyHere && !stateB().dirty;
    }));
    EXPECT_EQ(noteTitled(QStringLiteral("Sunday outline (this computer)"))["content"],
              wordsOps("Grace. B in the middle"));
    ASSERT_TRUE(stateB().keptApart);
    EXPECT_EQ(stateB().keptApart->original, QStringLiteral("Sunday outline"));
    EXPECT_EQ(stateB().keptApart->copy, QStringLiteral("Sunday outline (this computer)"));
    EXPECT_FALSE(stateB().keptApart->originalGone);
    // B goes on writing in its own note, never in A's.
    const QString copy = *stateB().activeNoteId;
    EXPECT_NE(copy, id);
    EXPECT_EQ(stateB().continuesEditorOf, id);
    write(B, copy, QStringLiteral("Grace. B in the middle, more"));
    EXPECT_EQ(noteTitled(QStringLiteral("Sunday outline (this computer)"))["content"],
              wordsOps("Grace. B in the middle, more"));

    write(A, id, QStringLiteral("A first. Grace. A at the end"));
    EXPECT_FALSE(state().keptApart) << "A read the last words saved";
    EXPECT_EQ(wordsOnService(), (QStringList{QStringLiteral("A first. Grace. A at the end"),
                                             QStringLiteral("Grace. B in the middle, more")}));
    // B's list has both; opening the old one shows A's words.
    run(b().loadList());
    openB(id);
    EXPECT_TRUE(
        delta::jsonEquals(stateB().baselineDelta, wordsOps("A first. Grace. A at the end")));
    EXPECT_EQ(store.notes().size(), 2u);
}

// Edits of a note whose save failed wait while another note is open; the
// other console saves the note meanwhile. When the waiting edits go out,
// or when the note is opened again, they become a note of their own.
TEST_F(NotesTwoConsolesTest, EditsThatWaitedAreKeptApartFromTheOtherConsolesSave) {
    for (const bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "opened again" : "sent while another note is open");
        const QString title = reopen ? QStringLiteral("Reopened") : QStringLiteral("Waited");
        const QString id = store.add(title, wordsOps("Start"));
        const QString other = store.add(QStringLiteral("Other"), wordsOps("Other"));
        startBoth();
        open(id);
        refuseA(id);
        controller().updateLocalDelta(id, wordsOps("Start, from A"));
        open(other);
        openB(id);
        write(B, id, QStringLiteral("Start, from B"));
        ASSERT_EQ(store.note(id)["content"], wordsOps("Start, from B"));

        store.install();
        if (reopen) {
            open(id);
            EXPECT_TRUE(delta::jsonEquals(state().baselineDelta, wordsOps("Start, from B")));
            EXPECT_FALSE(state().dirty);
        } else {
            run(controller().loadList());
        }
        ASSERT_TRUE(waitUntil([&] {
            return !noteTitled(title + QStringLiteral(" (this computer)")).is_null() &&
                   !controller().saveInFlight();
        }));
        EXPECT_EQ(noteTitled(title + QStringLiteral(" (this computer)"))["content"],
                  wordsOps("Start, from A"));
        EXPECT_EQ(store.note(id)["content"], wordsOps("Start, from B"));
        ASSERT_TRUE(state().keptApart);
        EXPECT_EQ(state().keptApart->copy, title + QStringLiteral(" (this computer)"));
        open(other);
    }
}

// A save whose answer was lost reached the service: the next save finds its
// own words there and goes as usual, with no note kept apart.
TEST_F(NotesTwoConsolesTest, ASaveWhoseAnswerWasLostIsNoOtherConsolesChange) {
    const QString id = store.add(QStringLiteral("Lost answer"), wordsOps("One"));
    startLoaded();
    open(id);
    service.on("PUT", "/api/v1/notes/*", [&](const RecordedRequest& request) {
        FakeResponse answer = store.respond(request);
        return answer.hang();
    });
    controller().updateLocalDelta(id, wordsOps("One, two"));
    advance(NotesController::kAutosaveMs);
    ASSERT_TRUE(waitUntil([&] { return puts().size() == 1; }));
    ASSERT_EQ(store.note(id)["content"], wordsOps("One, two"));
    advance(int(ApiClient::kDefaultTimeout.count()));
    ASSERT_TRUE(waitUntil([&] { return state().errorMessage.has_value(); }));
    while (service.releaseHeld()) {
    }
    store.install();
    controller().updateLocalDelta(id, wordsOps("One, two, three"));
    for (int i = 0; i < 40 && (state().dirty || state().errorMessage); ++i) {
        advance(1000);
        waitUntil([&] { return !controller().saveInFlight(); });
    }
    EXPECT_EQ(store.note(id)["content"], wordsOps("One, two, three"));
    EXPECT_EQ(store.notes().size(), 1u);
    EXPECT_FALSE(state().keptApart);
    EXPECT_FALSE(state().errorMessage);
}

// A rename while the other console saved new words: the title goes (it
// replaces no words), and the open note shows the other console's words,
// so what is written next builds on them.
TEST_F(NotesTwoConsolesTest, ARenameOverTheOtherConsolesWordsShowsThem) {
    const QString id = store.add(QStringLiteral("Title"), wordsOps("Start"));
    startBoth();
    open(id);
    openB(id);
    write(B, id, QStringLiteral("Start, from B"));
    controller().renameTitle(id, QStringLiteral("Renamed by A"));
    advance(NotesController::kAutosaveMs);
    ASSERT_TRUE(waitUntil([&] {
        return store.note(id)["title"] == "Renamed by A" && !state().dirty &&
               state().lifecycle == NoteLifecycle::loaded;
    }));
    EXPECT_EQ(store.note(id)["content"], wordsOps("Start, from B"));
    EXPECT_TRUE(delta::jsonEquals(state().baselineDelta, wordsOps("Start, from B")));
    EXPECT_EQ(state().reloads, 1);
    write(A, id, QStringLiteral("Start, from B, and A"));
    EXPECT_EQ(wordsOnService(), QStringList{QStringLiteral("Start, from B, and A")});
    EXPECT_FALSE(state().keptApart);
}

// Words kept on disk when the program died, and the other console saved the
// note before it started again: the next run keeps them apart too.
TEST_F(NotesTwoConsolesTest, KeptWordsSentAfterACrashAreKeptApartFromTheOtherConsolesSave) {
    const QString id = store.add(QStringLiteral("Crash"), wordsOps("Start"));
    startBoth();
    open(id);
    failSavesOfA(id);
    controller().updateLocalDelta(id, wordsOps("Start, from A"));
    advance(NotesController::kJournalMs);
    journal->waitForWrites();
    container.reset();
    openB(id);
    write(B, id, QStringLiteral("Start, from B"));
    store.install();
    container = std::make_unique<state::Container>();
    container->overrideWith(apiClientProvider, apiOverride);
    container->overrideWith(authNotifierProvider, scriptedAuth);
    container->overrideWith(notesJournalProvider, journalOverride);
    signIn(operatorUser());
    startLoaded();
    ASSERT_TRUE(waitUntil([&] {
        return !noteTitled(QStringLiteral("Crash (this computer)")).is_null() &&
               !controller().saveInFlight();
    }));
    EXPECT_EQ(noteTitled(QStringLiteral("Crash (this computer)"))["content"],
              wordsOps("Start, from A"));
    EXPECT_EQ(store.note(id)["content"], wordsOps("Start, from B"));
    EXPECT_EQ(store.notes().size(), 2u);
}

} // namespace
} // namespace qv::notes::test
