// A note deleted here stays deleted whatever the service answers late: a save
// it took before or after the delete, the check of its copy that comes
// before a save, a list it was asked for before. Nothing of the note shows
// again in the list, in the editor, in the journal or on the service, also
// after the program starts again.

#include "notes_fixture.h"

#include "features/notes/notes_repository.h"

namespace qv::notes::test {
namespace {

using qv::test::launch;
using qv::test::run;

Json lateWords(const QString& text) {
    return Json::array({Json{{"insert", toStd(text) + "\n"}}});
}

// The note's save at the moment of the delete.
enum class Whose {
    // open in the editor, saving
    open,
    // its save on its way when another note was opened
    left,
    // its words waited for the service and went from there
    waiting,
};
// Which request of that save is held.
enum class Held { put, check };

struct LateCase {
    const char* name;
    Whose whose;
    Held held;
    // The service takes the held request only after the delete.
    bool takenAfterDelete;
    // Its answer comes before the delete's.
    bool answeredFirst;
    // Another computer saved other words into the note before the save.
    bool changedElsewhere;
};

void PrintTo(const LateCase& c, std::ostream* os) {
    *os << c.name;
}

class NotesLateAnswersTest : public NotesFixture {
protected:
    NotesLateAnswersTest() { other->setToken(QStringLiteral("tok-2")); }

    QString path(const QString& id) { return QStringLiteral("/api/v1/notes/") + id; }
    // The next request of this method and path is held; the service takes it
    // at once (its answer waits) or only when it is released.
    void holdNext(const char* method, const QString& pattern, bool takenAtRelease) {
        auto used = std::make_shared<bool>(false);
        service.on(method, pattern, [this, used, takenAtRelease](const RecordedRequest& r) {
            if (*used)
                return store.respond(r);
            *used = true;
            if (takenAtRelease)
                return FakeResponse::later([this, r] { return store.respond(r); });
            FakeResponse answer = store.respond(r);
            return answer.hang();
        });
    }
    void type(const QString& id, const QString& text) {
        controller().updateLocalDelta(id, lateWords(text));
    }
    // Another computer of the account saves these words into the note.
    void saveElsewhere(const QString& id, const QString& text) {
        run(other->put(path(id), Json{{"content", lateWords(text)}}));
    }
    // Lets everything due in a minute happen: autosaves, retries, the
    // journal.
    void aMinuteGoesBy() {
        for (int ms = 0; ms < 60'000; ms += 1000) {
            advance(1000);
            waitUntil([&] {
                return !controller().saveInFlight() && !controller().deleteInFlight() &&
                       !controller().lookingForLostCreations() && !state().list.isLoading();
            });
        }
    }
    std::vector<UnsentNote> journalled() {
        journal->waitForWrites();
        return journal->read(NotesJournal::accountKey(service.baseUrl(), QStringLiteral("u1")));
    }
    QStringList idsOnService() {
        QStringList ids;
        for (const Json& note : store.notes())
            ids << fromStd(note["id"].get<std::string>());
        return ids;
    }
    // After the delete of `deleted` and whatever answered late: the list, the
    // service, the journal and a restart know only `kept`.
    void expectOnly(const QString& deleted, const QString& kept) {
        aMinuteGoesBy();
        EXPECT_EQ(listIds().join(u' ').toStdString(), kept.toStdString())
            << "the deleted note is back";
        EXPECT_FALSE(state().keptApart) << "its words were kept as a note of their own";
        EXPECT_EQ(idsOnService().join(u' ').toStdString(), kept.toStdString())
            << "the service holds more";
        EXPECT_TRUE(store.note(deleted).is_null());
        EXPECT_TRUE(journalled().empty()) << "the journal keeps something of it";
        run(controller().loadList());
        EXPECT_EQ(listIds(), QStringList{kept});
        const int requestsBefore = service.requestCount();
        restart();
        startLoaded();
        aMinuteGoesBy();
        EXPECT_EQ(listIds().join(u' ').toStdString(), kept.toStdString()) << "after a restart";
        EXPECT_EQ(idsOnService().join(u' ').toStdString(), kept.toStdString()) << "after a restart";
        for (const RecordedRequest& r : service.requests().mid(requestsBefore))
            if (r.path().startsWith("/api/v1/notes"))
                EXPECT_EQ(r.method, QByteArray("GET"))
                    << "sent after a restart: " << r.target.data();
    }

    std::shared_ptr<ApiClient> other = std::make_shared<ApiClient>(service.baseUrl());
};

class NotesLateSaveTest : public NotesLateAnswersTest,
                          public ::testing::WithParamInterface<LateCase> {};

TEST_P(NotesLateSaveTest, ADeletedNoteNeverComesBack) {
    const LateCase& c = GetParam();
    const QString a = store.add(QStringLiteral("Sunday outline"), lateWords("Grace"));
    const QString b = store.add(QStringLiteral("Prayer list"), lateWords("The Okafor family"));
    startLoaded();
    open(a);
    type(a, QStringLiteral("Words typed here"));
    std::shared_ptr<qv::test::TaskProbe<void>> save;
    if (c.whose == Whose::waiting) {
        // Refused while it was open: the words wait under their note.
        service.on("PUT", path(a), FakeResponse::message(503, "busy"));
        run(controller().flushSave());
        ASSERT_TRUE(state().errorMessage);
        open(b);
        store.install();
    }
    if (c.changedElsewhere)
        saveElsewhere(a, QStringLiteral("Words of the other computer"));
    holdNext(c.held == Held::put ? "PUT" : "GET", path(a), c.takenAfterDelete);
    if (c.whose == Whose::waiting) {
        // The next list that reaches the service sends what waits.
        run(controller().loadList());
    } else {
        save = launch(controller().flushSave());
    }
    ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 1; }));
    if (c.whose == Whose::left)
        open(b);

    if (c.answeredFirst)
        holdNext("DELETE", path(a), false);
    auto deleted = launch(controller().deleteNote(a));
    if (c.answeredFirst) {
        ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 2; }));
        ASSERT_TRUE(service.releaseHeld()); // the save's
        waitUntil([&] { return !controller().saveInFlight(); }, 3000);
        settle();
        ASSERT_TRUE(service.releaseHeld()); // the delete's
        ASSERT_TRUE(deleted->wait());
    } else {
        ASSERT_TRUE(deleted->wait());
        EXPECT_FALSE(listIds().contains(a));
        ASSERT_TRUE(service.releaseHeld());
    }
    ASSERT_TRUE(waitUntil([&] { return !controller().saveInFlight(); }));
    settle();
    EXPECT_FALSE(listIds().contains(a)) << "the row came back with the late answer";
    if (c.whose == Whose::open) {
        EXPECT_EQ(state().lifecycle, NoteLifecycle::idle);
        EXPECT_FALSE(state().activeNoteId) << "the editor holds a note again";
    } else {
        EXPECT_EQ(state().activeNoteId, b);
        EXPECT_EQ(store.note(b)["content"], lateWords("The Okafor family"));
    }
    expectOnly(a, b);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotesLateSaveTest,
    ::testing::Values(
        LateCase{"OpenSavedThenDeleted", Whose::open, Held::put, false, false, false},
        LateCase{"OpenSavedAfterTheDelete", Whose::open, Held::put, true, false, false},
        LateCase{"OpenRefusedBeforeTheDeletesAnswer", Whose::open, Held::put, true, true, false},
        LateCase{"OpenSavedBeforeTheDeletesAnswer", Whose::open, Held::put, false, true, false},
        LateCase{"OpenCheckedBeforeTheDeletesAnswer", Whose::open, Held::check, false, true, false},
        LateCase{"OpenCheckedAfterTheDelete", Whose::open, Held::check, false, false, false},
        LateCase{"OpenChangedElsewhereBeforeTheDeletesAnswer", Whose::open, Held::check, false,
                 true, true},
        LateCase{"OpenChangedElsewhereAfterTheDelete", Whose::open, Held::check, false, false,
                 true},
        LateCase{"OpenCheckFindsItGoneBeforeTheDeletesAnswer", Whose::open, Held::check, true, true,
                 false},
        LateCase{"LeftSavedThenDeleted", Whose::left, Held::put, false, false, false},
        LateCase{"LeftRefusedBeforeTheDeletesAnswer", Whose::left, Held::put, true, true, false},
        LateCase{"LeftChangedElsewhereBeforeTheDeletesAnswer", Whose::left, Held::check, false,
                 true, true},
        LateCase{"WaitingSavedThenDeleted", Whose::waiting, Held::put, false, false, false},
        LateCase{"WaitingRefusedAfterTheDelete", Whose::waiting, Held::put, true, false, false},
        LateCase{"WaitingChangedElsewhereBeforeTheDeletesAnswer", Whose::waiting, Held::check,
                 false, true, true},
        LateCase{"WaitingCheckFindsItGoneBeforeTheDeletesAnswer", Whose::waiting, Held::check, true,
                 true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A list asked for before the delete and answered after it: the row stays
// gone.
TEST_F(NotesLateAnswersTest, AListAskedBeforeTheDeleteDoesNotBringItBack) {
    const QString a = store.add(QStringLiteral("Sunday outline"), lateWords("Grace"));
    const QString b = store.add(QStringLiteral("Prayer list"), lateWords("The Okafor family"));
    startLoaded();
    holdNext("GET", QStringLiteral("/api/v1/notes"), false);
    auto list = launch(controller().loadList());
    ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 1; }));
    run(controller().deleteNote(a));
    EXPECT_EQ(listIds(), QStringList{b});
    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(list->wait());
    EXPECT_EQ(listIds(), QStringList{b}) << "the list answered late brought it back";
    expectOnly(a, b);
}

// "+" and typing: the creation is answered, the save that takes its mark off
// is held, the note is deleted meanwhile; its answer brings nothing back.
TEST_F(NotesLateAnswersTest, ANewNoteDeletedWhileItsFirstSaveIsOutStaysDeleted) {
    const QString b = store.add(QStringLiteral("Prayer list"), lateWords("The Okafor family"));
    startLoaded();
    service.on("PUT", "/api/v1/notes/*", [this](const RecordedRequest& r) {
        FakeResponse answer = store.respond(r);
        return answer.hang();
    });
    run(controller().createNote());
    const QString made = *state().activeNoteId;
    type(made, QStringLiteral("New words"));
    ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 1; }));
    ASSERT_EQ(store.notes().size(), 2u);
    store.install();
    run(controller().deleteNote(made));
    EXPECT_EQ(listIds(), QStringList{b});
    ASSERT_EQ(store.notes().size(), 1u);
    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(waitUntil([&] { return !controller().saveInFlight(); }));
    settle();
    EXPECT_EQ(listIds(), QStringList{b}) << "the row came back with the late answer";
    EXPECT_FALSE(state().activeNoteId);
    expectOnly(made, b);
}

// The program ends while a delete has no answer, with words of the note not
// yet saved: the next start does not send them anywhere.
TEST_F(NotesLateAnswersTest, WordsOfANoteBeingDeletedAreNotSentByTheNextStart) {
    const QString a = store.add(QStringLiteral("Sunday outline"), lateWords("Grace"));
    const QString b = store.add(QStringLiteral("Prayer list"), lateWords("The Okafor family"));
    startLoaded();
    open(a);
    type(a, QStringLiteral("Words typed here"));
    advance(NotesController::kJournalMs);
    ASSERT_TRUE(waitUntil([&] { return !journalled().empty(); }));
    holdNext("DELETE", path(a), false);
    auto deleted = launch(controller().deleteNote(a));
    ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 1; }));
    for (const UnsentNote& kept : journalled()) {
        EXPECT_FALSE(kept.delta) << "the words of a note being deleted stay in the journal";
        EXPECT_TRUE(kept.deleted);
    }
    restart();
    startLoaded();
    aMinuteGoesBy();
    EXPECT_EQ(listIds(), QStringList{b});
    EXPECT_EQ(idsOnService(), QStringList{b});
    EXPECT_TRUE(service.requests("POST", "/api/v1/notes").isEmpty()) << "made again";
    EXPECT_TRUE(service.requests("PUT", "/api/v1/notes/*").isEmpty());
    EXPECT_TRUE(journalled().empty());
}

// The service takes the delete and the check of the save's copy, then hangs
// until both time out (the program cannot know that the note is gone): the
// delete is sent again until it is answered, and the words never come back
// as a note, whether the program goes on or starts again.
TEST_F(NotesLateAnswersTest, ADeleteWithoutAnAnswerIsSentAgainAndTheNoteStaysGone) {
    for (const bool restartMeanwhile : {false, true}) {
        SCOPED_TRACE(restartMeanwhile ? "started again" : "went on");
        store.install();
        const QString a = store.add(QStringLiteral("Sunday outline"), lateWords("Grace"));
        const QString b = restartMeanwhile ? idsOnService().value(0)
                                           : store.add(QStringLiteral("Prayer list"),
                                                       lateWords("The Okafor family"));
        run(controller().loadList());
        open(a);
        type(a, QStringLiteral("Words typed here"));
        service.on("GET", path(a), [this](const RecordedRequest& r) {
            FakeResponse answer = store.respond(r);
            return answer.hang();
        });
        auto save = launch(controller().flushSave());
        ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 1; }));
        service.on("DELETE", path(a), [this](const RecordedRequest& r) {
            FakeResponse answer = store.respond(r);
            return answer.hang();
        });
        auto deleted = launch(controller().deleteNote(a));
        ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 2; }));
        ASSERT_TRUE(store.note(a).is_null());
        advance(16'000);
        ASSERT_TRUE(deleted->wait());
        ASSERT_TRUE(save->wait());
        store.install();
        if (restartMeanwhile) {
            restart();
            startLoaded();
        }
        aMinuteGoesBy();
        EXPECT_EQ(listIds(), QStringList{b});
        EXPECT_FALSE(state().activeNoteId);
        EXPECT_FALSE(state().keptApart);
        EXPECT_EQ(idsOnService(), QStringList{b}) << "the words came back as a note";
        EXPECT_TRUE(service.requests("POST", "/api/v1/notes").isEmpty());
        EXPECT_TRUE(journalled().empty());
    }
}

// A delete that fails leaves the note as it was: words whose save waited for
// its answer go after all, and over another computer's words they become a
// note of their own, as any save's would.
TEST_F(NotesLateAnswersTest, WordsHeldForAFailedDeleteAreSavedAfterIt) {
    const QString a = store.add(QStringLiteral("Sunday outline"), lateWords("Grace"));
    startLoaded();
    open(a);
    type(a, QStringLiteral("Words typed here"));
    saveElsewhere(a, QStringLiteral("Words of the other computer"));
    holdNext("GET", path(a), false);
    auto save = launch(controller().flushSave());
    ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 1; }));
    service.on("DELETE", path(a), [](const RecordedRequest&) {
        FakeResponse refused = FakeResponse::message(403, "This action is unauthorized.");
        return refused.hang();
    });
    auto deleted = launch(controller().deleteNote(a));
    ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 2; }));
    ASSERT_TRUE(service.releaseHeld()); // the check finds the other computer's words
    ASSERT_TRUE(save->wait());
    ASSERT_TRUE(service.releaseHeld()); // the delete is refused
    ASSERT_TRUE(deleted->wait());
    ASSERT_TRUE(waitUntil([&] { return reports("notes-delete").size() == 1; }));
    EXPECT_TRUE(listIds().contains(a));
    store.install();
    aMinuteGoesBy();
    ASSERT_TRUE(state().keptApart);
    EXPECT_EQ(state().keptApart->copy, QStringLiteral("Sunday outline (this computer)"));
    EXPECT_EQ(store.note(a)["content"], lateWords("Words of the other computer"));
    QStringList words;
    for (const Json& note : store.notes())
        words << fromStd(note["content"][0]["insert"].get<std::string>()).trimmed();
    words.sort();
    EXPECT_EQ(words, (QStringList{QStringLiteral("Words of the other computer"),
                                  QStringLiteral("Words typed here")}));
    EXPECT_EQ(listIds().size(), 2);
}

} // namespace
} // namespace qv::notes::test
