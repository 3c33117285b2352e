// One "+" is one note, on the list and on the service, whatever the service
// does meanwhile: answers at once, refuses, hangs, loses the answer to a
// creation or comes back after the program started again. What waits for it
// goes out once it answers, without a keystroke.

#include "notes_fixture.h"

#include "core/services/api/api_client.h"
#include "platform/delta/json_equal.h"

#include <set>

namespace qv::notes::test {
namespace {

using qv::test::run;

Json textOps(const QString& text) {
    return Json::array({Json{{"insert", toStd(text) + "\n"}}});
}

class NotesOutageTest : public NotesFixture {
protected:
    void type(const QString& id, const QString& text) {
        controller().updateLocalDelta(id, textOps(text));
    }
    qsizetype creates() { return service.requests("POST", "/api/v1/notes").size(); }
    // The note the program names `id`, as the service keeps it (null if none).
    Json onService(const QString& text) {
        for (const Json& note : store.notes())
            if (note["content"] == textOps(text))
                return note;
        return nullptr;
    }
    // Moves the clock in steps until the condition holds or `ms` have passed;
    // the service answers, so each step waits for the answers of its requests
    // (the application's clock must not run past their time-outs).
    bool advanceUntil(const std::function<bool()>& condition, int ms, int step = 250) {
        for (int passed = 0; passed <= ms; passed += step) {
            if (condition())
                return true;
            advance(step);
            waitUntil([&] {
                return !controller().saveInFlight() && !controller().lookingForLostCreations() &&
                       !state().list.isLoading();
            });
        }
        return waitUntil(condition, 2000);
    }
};

// Service up: "+", a title, four blocks, "Saved": the list has one row for
// it and the service one note, three notes in a row; a reload agrees.
TEST_F(NotesOutageTest, EachNewNoteIsOneRowAfterItIsSaved) {
    store.add(QStringLiteral("Older"), textOps("Kept from before"));
    startLoaded();
    for (int n = 1; n <= 3; ++n) {
        run(controller().createNote());
        ASSERT_TRUE(state().activeNoteId);
        const QString id = *state().activeNoteId;
        ASSERT_TRUE(waitUntil([&] { return !state().onlyHere; }));
        controller().renameTitle(id, QStringLiteral("Sermon %1").arg(n));
        const QString text =
            QStringLiteral("Block one %1\n\nBlock two\n\nBlock three\n\nBlock four").arg(n);
        type(id, text);
        advance(NotesController::kAutosaveMs);
        ASSERT_TRUE(waitUntil(
            [&] { return !state().dirty && state().lifecycle == NoteLifecycle::loaded; }));
        const QStringList ids = listIds();
        EXPECT_EQ(ids.size(), n + 1) << ids.join(u' ').toStdString();
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << "a row twice";
        EXPECT_EQ(ids.first(), id);
        EXPECT_EQ(state().items()->front().displayTitle(), QStringLiteral("Sermon %1").arg(n));
        EXPECT_EQ(store.notes().size(), std::size_t(n + 1));
        run(controller().loadList());
        EXPECT_EQ(listIds(), ids) << "the reloaded list names the same notes";
    }
    EXPECT_EQ(creates(), 3);
}

// How the service is away, and how it comes back.
struct Comeback {
    const char* name;
    std::function<FakeResponse()> away;
    // How long a request takes to fail meanwhile, on the application's clock.
    int failsAfterMs;
    // Another request of the program answered (the realtime link's
    // authorisation, for one) rather than only the retry's own clock.
    bool otherAnswer;
};

class NotesComebackTest : public NotesOutageTest, public ::testing::WithParamInterface<Comeback> {};

// The service away at "+": the note is typed, the save fails. The service
// comes back: within the retry's time the note is on the service once with
// its words and the header says saved, without a keystroke.
TEST_P(NotesComebackTest, ANoteWaitingForTheServiceGoesOutWhenItAnswers) {
    startLoaded();
    service.on("POST", "/api/v1/notes", GetParam().away());
    service.on("PUT", "/api/v1/notes/*", GetParam().away());
    service.on("GET", "/api/v1/notes", GetParam().away());
    run(controller().createNote());
    const QString id = *state().activeNoteId;
    type(id, QStringLiteral("Written in the outage"));
    // A minute of outage: every try fails.
    for (int ms = 0; ms < 60'000; ms += 1000) {
        advance(std::max(1000, GetParam().failsAfterMs));
    }
    ASSERT_TRUE(waitUntil([&] { return state().errorMessage.has_value(); }));
    EXPECT_TRUE(state().onlyHere);
    EXPECT_TRUE(store.notes().empty());
    service.releaseHeld();

    store.install();
    if (GetParam().otherAnswer) {
        // No move of the clock: the answer itself is the sign.
        run(api->get(QStringLiteral("/api/v1/notes")));
        ASSERT_TRUE(waitUntil([&] { return !onService("Written in the outage").is_null(); }));
    } else {
        EXPECT_TRUE(advanceUntil([&] { return !onService("Written in the outage").is_null(); },
                                 NotesController::kRetryLateMs));
    }
    ASSERT_TRUE(waitUntil([&] {
        return !state().onlyHere && !state().dirty && !state().errorMessage &&
               state().lifecycle == NoteLifecycle::loaded;
    }));
    EXPECT_EQ(store.notes().size(), 1u);
    EXPECT_EQ(listIds(), QStringList{id});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotesComebackTest,
    ::testing::Values(
        Comeback{"RefusedThenRetried", [] { return FakeResponse().drop(); }, 0, false},
        Comeback{"RefusedThenAnotherAnswer", [] { return FakeResponse().drop(); }, 0, true},
        Comeback{"HangingThenRetried", [] { return FakeResponse::json(201, {}).hang(); },
                 int(ApiClient::kDefaultTimeout.count()), false},
        Comeback{"FailingWithServerErrors",
                 [] {
                     return FakeResponse::json(503, {{"message", "maintenance"}});
                 },
                 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed save of a note the service has is tried again after 1, 2 and 4 s,
// then every 15 s, until it goes through.
TEST_F(NotesOutageTest, AFailedSaveIsTriedAgainWithGrowingPauses) {
    const QString id = store.add(std::nullopt, textOps("Hello"));
    startLoaded();
    open(id);
    service.on("PUT", "/api/v1/notes/*", FakeResponse::json(500, {{"message", "down"}}));
    type(id, QStringLiteral("Edited"));
    run(controller().flushSave());
    ASSERT_EQ(puts().size(), 1);
    // When each try began, in ms after the failure.
    const qint64 failedAt = time.nowMs();
    std::vector<qint64> triesAt;
    QObject watch;
    container->listenWhile(&watch, notesControllerProvider,
                           [&](const NotesState& before, const NotesState& after) {
                               if (after.lifecycle == NoteLifecycle::saving &&
                                   before.lifecycle != NoteLifecycle::saving)
                                   triesAt.push_back(time.nowMs() - failedAt);
                           });
    for (int ms = 250; ms <= 40'000; ms += 250) {
        advance(250);
        // Each try's failure is in before the clock moves on.
        ASSERT_TRUE(waitUntil([&] { return state().lifecycle == NoteLifecycle::loaded; }));
    }
    EXPECT_EQ(puts().size(), 1 + qsizetype(triesAt.size()));
    EXPECT_EQ(triesAt, (std::vector<qint64>{1000, 3000, 7000, 22000, 37000}));
    store.install();
    ASSERT_TRUE(advanceUntil([&] { return !state().dirty; }, NotesController::kRetryLateMs));
    EXPECT_EQ(store.note(id)["content"], textOps("Edited"));
    EXPECT_FALSE(state().errorMessage);
    // Nothing waits: nothing more is sent.
    const auto after = puts().size();
    advance(NotesController::kRetryLateMs * 2);
    EXPECT_EQ(puts().size(), after);
}

// What became of the creation the service got.
struct LostAnswer {
    const char* name;
    // The service keeps the note it is sent and then answers like this.
    std::function<void(FakeResponse&)> answer;
    int failsAfterMs;
    // The program is started again before the service answers anything.
    bool restart;
};

class NotesLostAnswerTest : public NotesOutageTest,
                            public ::testing::WithParamInterface<LostAnswer> {};

// The service makes the note but its answer never reaches the program (late,
// lost, or the program restarted meanwhile); the operator types on. Once the
// service answers again it holds one note, with the words, and the list one
// row: no second creation went while the first may have been on its way.
TEST_P(NotesLostAnswerTest, OnePlusIsOneNoteOnTheService) {
    const QString older = store.add(std::nullopt, textOps("From last week"));
    startLoaded();
    service.on("POST", "/api/v1/notes", [&](const RecordedRequest& request) {
        const QString made = store.add(std::nullopt, request.json()["content"]);
        FakeResponse answer = FakeResponse::json(201, {{"note", store.note(made)}});
        GetParam().answer(answer);
        return answer;
    });
    // Everything else hangs as long as the service does.
    service.on("GET", "/api/v1/notes", FakeResponse::json(200, {}).hang());
    service.on("PUT", "/api/v1/notes/*", FakeResponse::json(200, {}).hang());
    run(controller().createNote());
    const QString id = *state().activeNoteId;
    ASSERT_TRUE(waitUntil([&] { return creates() == 1; }));
    service.on("POST", "/api/v1/notes", FakeResponse::json(201, {}).hang());
    type(id, QStringLiteral("Typed while nobody answered"));
    // Well over a minute of tries while the service answers nothing.
    for (int ms = 0; ms < 90'000; ms += 1000)
        advance(std::max(1000, GetParam().failsAfterMs));
    ASSERT_TRUE(waitUntil([&] { return state().errorMessage.has_value(); }));
    EXPECT_EQ(creates(), 1) << "a second creation while the first may be on its way";
    if (GetParam().restart) {
        advance(NotesController::kJournalMs);
        journal->waitForWrites();
        restart();
    }
    service.releaseHeld();

    store.install();
    if (GetParam().restart) {
        startLoaded();
    }
    ASSERT_TRUE(advanceUntil([&] { return !onService("Typed while nobody answered").is_null(); },
                             NotesController::kRetryLateMs));
    EXPECT_EQ(store.notes().size(), 2u);
    EXPECT_EQ(creates(), 1);
    if (!GetParam().restart) {
        ASSERT_TRUE(waitUntil([&] { return !state().onlyHere && !state().dirty; }));
        EXPECT_EQ(listIds(), (QStringList{id, older}));
        // Later words go to the same note.
        type(id, QStringLiteral("Typed while nobody answered, and after"));
        advance(NotesController::kAutosaveMs);
        ASSERT_TRUE(waitUntil([&] { return !state().dirty; }));
        EXPECT_FALSE(onService("Typed while nobody answered, and after").is_null());
    } else {
        ASSERT_TRUE(waitUntil([&] { return listIds().size() == 2; }));
    }
    EXPECT_EQ(store.notes().size(), 2u);
    EXPECT_EQ(creates(), 1);
    // Once the answers are in, nothing is kept on disk any more.
    ASSERT_TRUE(waitUntil([&] { return !controller().saveInFlight(); }));
    advance(NotesController::kJournalMs);
    journal->waitForWrites();
    EXPECT_TRUE(journal->read(NotesJournal::accountKey(api->baseUrl(), "u1")).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotesLostAnswerTest,
    ::testing::Values(LostAnswer{"AnsweredTooLate", [](FakeResponse& r) { r.hang(); },
                                 int(ApiClient::kDefaultTimeout.count()), false},
                      LostAnswer{"AnsweredAfterARestart", [](FakeResponse& r) { r.hang(); },
                                 int(ApiClient::kDefaultTimeout.count()), true}),
    [](const auto& info) { return std::string(info.param.name); });

// When a stopped service makes the creations it was sent: as they come (the
// answer is lost), or only once it goes on again.
struct Landing {
    const char* name;
    bool atOnce;
    // The program is started again before the service goes on.
    bool restart;
};

class NotesLandingTest : public NotesOutageTest, public ::testing::WithParamInterface<Landing> {
protected:
    // Every notes request hangs, as a stopped service's do.
    void stopService() {
        service.on("POST", "/api/v1/notes", [this](const RecordedRequest& request) {
            if (GetParam().atOnce)
                store.add(std::nullopt, request.json()["content"]);
            return FakeResponse::json(201, {}).hang();
        });
        for (const char* method : {"GET", "PUT", "DELETE"})
            service.on(method, "/api/v1/notes/*", FakeResponse::json(200, {}).hang());
        service.on("GET", "/api/v1/notes", FakeResponse::json(200, {}).hang());
    }
    // Three minutes of tries that all go unanswered.
    void outage() {
        for (int ms = 0; ms < 60'000; ms += 1000)
            advance(int(ApiClient::kDefaultTimeout.count()) / 5);
        settle();
    }
    // The service goes on: it makes what it was sent and had not made yet.
    void goOn() {
        if (GetParam().restart) {
            advance(NotesController::kJournalMs);
            journal->waitForWrites();
            restart();
        }
        if (!GetParam().atOnce)
            for (const RecordedRequest& request : service.requests("POST", "/api/v1/notes"))
                store.add(std::nullopt, request.json()["content"]);
        while (service.releaseHeld()) {
        }
        store.install();
        if (GetParam().restart)
            startLoaded();
    }
};

// "+", words, then the trash while the service does not answer: whatever the
// service made of the creation is deleted there once it answers, and the
// note never shows again.
TEST_P(NotesLandingTest, ANoteDeletedWhileItsCreationHasNoAnswerIsDeletedWhereItArrives) {
    const QString older = store.add(QStringLiteral("Older"), textOps("Kept from before"));
    startLoaded();
    stopService();
    run(controller().createNote());
    const QString id = *state().activeNoteId;
    ASSERT_TRUE(waitUntil([&] { return creates() == 1; }));
    type(id, QStringLiteral("Typed then deleted"));
    advance(1000);
    run(controller().deleteNote(id));
    EXPECT_EQ(listIds(), QStringList{older});
    outage();
    EXPECT_EQ(listIds(), QStringList{older});
    goOn();
    ASSERT_TRUE(advanceUntil(
        [&] {
            return !service.requests("DELETE", "/api/v1/notes/*").isEmpty() &&
                   store.notes().size() == 1;
        },
        NotesController::kRetryLateMs * 2));
    EXPECT_EQ(fromStd(store.notes().front()["id"].get<std::string>()), older);
    EXPECT_EQ(listIds(), QStringList{older});
    // Nothing more comes of it, on the service or in the list.
    advanceUntil([] { return false; }, int(NotesController::kLostCreateWatchMs) + 30'000, 1000);
    run(controller().loadList());
    EXPECT_EQ(listIds(), QStringList{older});
    EXPECT_EQ(store.notes().size(), 1u);
    EXPECT_EQ(creates(), 1);
    advance(NotesController::kJournalMs);
    journal->waitForWrites();
    EXPECT_TRUE(journal->read(NotesJournal::accountKey(api->baseUrl(), "u1")).empty());
}

// An untitled empty note of before (another console's, or a leftover) is on
// the service; "+" and words while it does not answer: once it does, the
// words are in the note "+" made, and the older note is as it was.
TEST_P(NotesLandingTest, WordsGoIntoTheNoteThePlusMadeBesideAnOlderEmptyOne) {
    const QString older = store.add(std::nullopt, textOps(""));
    startLoaded();
    stopService();
    run(controller().createNote());
    const QString id = *state().activeNoteId;
    ASSERT_TRUE(waitUntil([&] { return creates() == 1; }));
    type(id, QStringLiteral("Words of the new note"));
    outage();
    goOn();
    ASSERT_TRUE(advanceUntil([&] { return !onService("Words of the new note").is_null(); },
                             NotesController::kRetryLateMs * 2));
    EXPECT_EQ(store.notes().size(), 2u);
    EXPECT_EQ(store.note(older)["content"], textOps(""));
    EXPECT_NE(onService("Words of the new note")["id"], toStd(older));
    EXPECT_EQ(creates(), 1);
    ASSERT_TRUE(waitUntil([&] { return listIds().size() == 2; }));
    if (!GetParam().restart)
        EXPECT_EQ(listIds(), (QStringList{id, older}));
    // The mark of the creation is off the note once its words are there.
    for (const Json& note : store.notes())
        EXPECT_EQ(note["content"].dump().find("quorvantis-made-here"), std::string::npos)
            << note.dump();
}

INSTANTIATE_TEST_SUITE_P(Cases, NotesLandingTest,
                         ::testing::Values(Landing{"MadeAtOnce", true, false},
                                           Landing{"MadeWhenItGoesOn", false, false},
                                           Landing{"MadeWhenItGoesOnAfterARestart", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A creation the service refused (it answered) was not made there: the next
// try creates the note, without asking the list first.
TEST_F(NotesOutageTest, ARefusedCreationIsSentAgain) {
    startLoaded();
    service.on("POST", "/api/v1/notes", FakeResponse::json(422, {{"message", "no"}}));
    run(controller().createNote());
    const QString id = *state().activeNoteId;
    ASSERT_TRUE(waitUntil([&] { return state().errorMessage.has_value(); }));
    type(id, QStringLiteral("Second try"));
    store.install();
    const auto lists = service.requests("GET", "/api/v1/notes").size();
    ASSERT_TRUE(advanceUntil([&] { return !onService("Second try").is_null(); },
                             NotesController::kRetryLateMs));
    EXPECT_EQ(store.notes().size(), 1u);
    EXPECT_EQ(service.requests("GET", "/api/v1/notes").size(), lists);
}

} // namespace
} // namespace qv::notes::test
