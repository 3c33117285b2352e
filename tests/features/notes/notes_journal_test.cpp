// Typing that keeps coming is saved anyway, and what the service does not have
// yet waits in the notes journal on disk until it does: a new run (the
// program started again after a crash) sends it.

#include "notes_fixture.h"

#include "features/notes_panel/note_column.h"
#include "platform/delta/json_equal.h"
#include "support/small_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qv::notes::test {
namespace {

using qv::test::run;

class NotesJournalTest : public NotesFixture {
protected:
    QString keyOf(const char* user = "u1") const {
        return NotesJournal::accountKey(service.baseUrl(), QString::fromLatin1(user));
    }
    QString fileOf(const char* user = "u1") const { return journal->fileOf(keyOf(user)); }
    // What the file of the account holds now (after the queued writes).
    std::vector<UnsentNote> kept(const char* user = "u1") {
        journal->waitForWrites();
        return journal->read(keyOf(user));
    }
    // The program ends without a word (a crash) and starts again: a new
    // container over the same journal folder.
    void type(const QString& id, const QString& text) {
        controller().updateLocalDelta(id, Json::array({Json{{"insert", toStd(text) + "\n"}}}));
    }
    static Json textOps(const QString& text) {
        return Json::array({Json{{"insert", toStd(text) + "\n"}}});
    }
};

TEST_F(NotesJournalTest, ChangesThatKeepComingAreSavedAtLeastEveryTenSeconds) {
    const QString id = store.add(std::nullopt, textOps("Start"));
    startLoaded();
    open(id);
    QString text = QStringLiteral("Start");
    // When each save began, in ms after the first change.
    const qint64 start = time.nowMs();
    std::vector<qint64> savesAt;
    QObject watch;
    container->listenWhile(&watch, notesControllerProvider,
                           [&](const NotesState& before, const NotesState& after) {
                               if (after.lifecycle == NoteLifecycle::saving &&
                                   before.lifecycle != NoteLifecycle::saving)
                                   savesAt.push_back(time.nowMs() - start);
                           });
    // A change every second for 25 s; the service answers each save at once.
    for (int second = 0; second < 25; ++second) {
        text += QStringLiteral(" word");
        type(id, text);
        advance(1000);
        ASSERT_TRUE(waitUntil([&] { return state().lifecycle != NoteLifecycle::saving; }));
    }
    EXPECT_EQ(savesAt, (std::vector<qint64>{10000, 20000}));
    EXPECT_EQ(puts().size(), 2);
    // The quiet wait still decides the end: the rest goes 5 s after the last change.
    advance(NotesController::kAutosaveMs);
    ASSERT_TRUE(waitUntil([&] { return !state().dirty; }));
    EXPECT_EQ(puts().size(), 3);
    EXPECT_EQ(store.note(id)["content"], textOps(text));
}

TEST_F(NotesJournalTest, AnEditIsKeptOnDiskAtOnceAndDroppedOnceTheServiceHasIt) {
    const QString id = store.add(std::nullopt, textOps("Hello"));
    startLoaded();
    open(id);
    type(id, QStringLiteral("Hello there"));
    EXPECT_FALSE(QFileInfo::exists(fileOf()));
    advance(NotesController::kJournalMs);
    const auto written = kept();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].noteId, id);
    ASSERT_TRUE(written[0].delta);
    EXPECT_EQ(*written[0].delta, textOps("Hello there"));
    // The operator's words only: readable by the owner, no token in it.
    QFile file(fileOf());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("tok-1"));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    file.close();

    advance(NotesController::kAutosaveMs);
    ASSERT_TRUE(waitUntil([&] { return !state().dirty; }));
    advance(NotesController::kJournalMs);
    EXPECT_TRUE(kept().empty());
    journal->waitForWrites();
    EXPECT_FALSE(QFileInfo::exists(fileOf()));
}

TEST_F(NotesJournalTest, AfterACrashTheNextRunSendsTheKeptEditsAndTitle) {
    const QString a = store.add(std::nullopt, textOps("A"));
    const QString b = store.add(std::nullopt, textOps("B"));
    startLoaded();
    open(a);
    // A save that fails keeps A's edits for later; B is typed into and dies.
    service.on("PUT", "/api/v1/notes/" + a, FakeResponse::json(503, {{"message", "busy"}}));
    type(a, QStringLiteral("A typed on"));
    controller().renameTitle(a, QStringLiteral("Sermon"));
    open(b);
    type(b, QStringLiteral("B typed without a pause"));
    advance(NotesController::kJournalMs);
    ASSERT_EQ(kept().size(), 2u);

    store.install();
    restart();
    startLoaded();
    ASSERT_TRUE(waitUntil([&] {
        return store.note(a)["content"] == textOps("A typed on") &&
               store.note(b)["content"] == textOps("B typed without a pause");
    }));
    EXPECT_EQ(store.note(a)["title"], "Sermon");
    // The list shows what the service now holds; nothing stays kept.
    ASSERT_TRUE(waitUntil([&] {
        const auto* items = state().items();
        return items && std::any_of(items->begin(), items->end(), [&](const NoteListItem& item) {
                   return item.id == b && item.preview == QStringLiteral("B typed without a pause");
               });
    }));
    advance(NotesController::kJournalMs);
    EXPECT_TRUE(kept().empty());
}

TEST_F(NotesJournalTest, KeptEditsWaitWhileTheServiceIsDownAndOpenWithTheNote) {
    const QString id = store.add(std::nullopt, textOps("Old"));
    journal->write(keyOf(), {{id, textOps("Kept words"), std::nullopt, false, false}});
    service.on("GET", "/api/v1/notes", FakeResponse::json(503, {{"message", "down"}}));
    startLoaded();
    EXPECT_TRUE(state().list.hasError());
    EXPECT_TRUE(puts().isEmpty());
    EXPECT_EQ(kept().size(), 1u);
    // Opening the note shows the kept words as unsaved, and they go out.
    store.install();
    open(id);
    ASSERT_TRUE(state().draftDelta);
    EXPECT_EQ(*state().draftDelta, textOps("Kept words"));
    EXPECT_TRUE(state().dirty);
    advance(NotesController::kAutosaveMs);
    ASSERT_TRUE(waitUntil([&] { return store.note(id)["content"] == textOps("Kept words"); }));
}

TEST_F(NotesJournalTest, OnlyTheSignedInAccountOnThisServiceSendsItsKeptEdits) {
    const QString id = store.add(std::nullopt, textOps("Mine"));
    journal->write(keyOf("u2"),
                   {{id, textOps("Another account's words"), std::nullopt, false, false}});
    journal->write(
        NotesJournal::accountKey(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("u1")),
        {{id, textOps("Another service's words"), std::nullopt, false, false}});
    startLoaded();
    run(controller().loadList());
    EXPECT_TRUE(puts().isEmpty());
    EXPECT_EQ(store.note(id)["content"], textOps("Mine"));
    EXPECT_EQ(kept("u2").size(), 1u);
}

TEST_F(NotesJournalTest, EditsForANoteDeletedElsewhereBecomeANewNote) {
    journal->write(keyOf(), {{QStringLiteral("note-gone"), textOps("Words to keep"),
                              QStringLiteral("Kept title"), true, false}});
    const std::size_t before = store.notes().size();
    startLoaded();
    ASSERT_TRUE(waitUntil([&] {
        return store.notes().size() == before + 1 && store.notes().back()["title"] == "Kept title";
    }));
    const Json made = store.notes().back();
    EXPECT_EQ(made["content"], textOps("Words to keep"));
    ASSERT_TRUE(waitUntil([&] { return listIds().contains(fromStd(made["id"])); }));
    advance(NotesController::kJournalMs);
    EXPECT_TRUE(kept().empty());
}

// "+" while the service is away, words typed into the new note, and the
// program dies: the next run creates the note on the service with them.
TEST_F(NotesJournalTest, ANoteMadeHereThatNeverReachedTheServiceIsCreatedAfterACrash) {
    startLoaded();
    service.on("POST", "/api/v1/notes", FakeResponse().drop());
    run(controller().createNote());
    ASSERT_TRUE(state().activeNoteId);
    const QString id = *state().activeNoteId;
    ASSERT_TRUE(waitUntil([&] { return state().errorMessage.has_value(); }));
    type(id, QStringLiteral("Written while the service was away"));
    controller().renameTitle(id, QStringLiteral("Outage"));
    advance(NotesController::kJournalMs);
    const auto before = kept();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_TRUE(before[0].madeHere);
    const std::size_t notesBefore = store.notes().size();

    store.install();
    restart();
    startLoaded();
    ASSERT_TRUE(waitUntil([&] {
        return store.notes().size() == notesBefore + 1 && store.notes().back()["title"] == "Outage";
    }));
    const Json made = store.notes().back();
    EXPECT_EQ(made["content"], textOps("Written while the service was away"));
    // Listed as the service keeps it.
    ASSERT_TRUE(waitUntil([&] {
        const auto* items = state().items();
        return items && std::any_of(items->begin(), items->end(), [&](const NoteListItem& item) {
                   return item.displayTitle() == QStringLiteral("Outage") &&
                          item.preview == QStringLiteral("Written while the service was away");
               });
    }));
    EXPECT_EQ(store.notes().size(), notesBefore + 1) << "created once";
    advance(NotesController::kJournalMs);
    EXPECT_TRUE(kept().empty());
}

TEST_F(NotesJournalTest, AnUnreadableJournalIsSetAsideAndNothingIsSent) {
    QDir().mkpath(QFileInfo(fileOf()).absolutePath());
    {
        QFile file(fileOf());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"version\": 1, \"notes\": [{\"id\": 5}]");
    }
    startLoaded();
    run(controller().loadList());
    EXPECT_TRUE(puts().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(fileOf()));
    EXPECT_TRUE(QFileInfo::exists(fileOf() + QStringLiteral(".unreadable")));
}

// A disk that cannot take the journal, and how it comes back.
struct DiskTrouble {
    const char* name;
    std::function<bool(qv::test::SmallDisk&)> breakIt;
    std::function<bool(qv::test::SmallDisk&)> mend;
    JournalTrouble trouble;
    const char* message;
};

class NotesJournalDiskTest : public NotesJournalTest,
                             public ::testing::WithParamInterface<DiskTrouble> {
protected:
    void SetUp() override {
        if (!disk.mounted())
            GTEST_SKIP() << disk.error().toStdString();
        // The profile's data folder on the small disk, before the program
        // starts.
        journal = std::make_shared<NotesJournal>(disk.filePath(QStringLiteral("profile/notes")));
    }
    void TearDown() override {
        // The program ends before its disk goes.
        disk.setReadOnly(false);
        container.reset();
        journal->waitForWrites();
    }
    // What the kept file holds, as bytes on the disk.
    std::optional<std::vector<UnsentNote>> onDisk() {
        journal->waitForWrites();
        QFile file(fileOf());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return NotesJournal::decode(file.readAll());
    }

    qv::test::SmallDisk disk{2048};
};

// A write the disk cannot take leaves the last whole file as it was and
// says why; once the disk takes writes again, the newest one is written.
TEST_P(NotesJournalDiskTest, AFailedWriteLeavesTheLastWholeFileAndSaysWhy) {
    std::vector<JournalTrouble> told;
    journal->addWrittenListener([&](const QString& account, JournalTrouble trouble) {
        if (account == keyOf())
            told.push_back(trouble);
    });
    const std::vector<UnsentNote> first{{QStringLiteral("n1"), textOps("The whole first copy")}};
    journal->write(keyOf(), first);
    ASSERT_TRUE(waitUntil([&] { return told.size() == 1; }));
    EXPECT_EQ(told.back(), JournalTrouble::none);
    ASSERT_TRUE(GetParam().breakIt(disk));
    // Larger than what is kept now, so a short file would show.
    const std::vector<UnsentNote> second{
        {QStringLiteral("n1"), textOps(QStringLiteral("More words ").repeated(400))}};
    journal->write(keyOf(), second);
    ASSERT_TRUE(waitUntil([&] { return told.size() == 2; }));
    EXPECT_EQ(told.back(), GetParam().trouble);
    EXPECT_EQ(onDisk(), first) << "the file is not the last whole one";
    ASSERT_TRUE(GetParam().mend(disk));
    journal->write(keyOf(), second);
    ASSERT_TRUE(waitUntil([&] { return told.size() == 3; }));
    EXPECT_EQ(told.back(), JournalTrouble::none);
    EXPECT_EQ(onDisk(), second);
}

// During an outage the journal cannot be written: the note's header says so
// in words, the earlier copy stays, the words stay in memory and are written
// once the disk takes them; when the service answers the note reaches it whole.
TEST_P(NotesJournalDiskTest, ANoteThatCannotBeKeptSaysSoAndReachesTheServiceWhole) {
    startLoaded();
    service.on("POST", "/api/v1/notes", FakeResponse().drop());
    service.on("GET", "/api/v1/notes", FakeResponse().drop());
    run(controller().createNote());
    const QString id = *state().activeNoteId;
    type(id, QStringLiteral("First words"));
    advance(NotesController::kJournalMs);
    ASSERT_TRUE(waitUntil([&] {
        const auto kept = onDisk();
        return kept && kept->size() == 1 && kept->front().delta == textOps("First words");
    }));
    const auto whole = onDisk();
    ASSERT_TRUE(GetParam().breakIt(disk));
    const QString text = QStringLiteral("First words, then a long passage ").repeated(50);
    type(id, text);
    advance(NotesController::kJournalMs);
    ASSERT_TRUE(waitUntil([&] { return state().notKeptMessage.has_value(); }));
    EXPECT_EQ(*state().notKeptMessage, QString::fromUtf8(GetParam().message));
    EXPECT_EQ(notes_panel::saveStateOf(state()).text, QString::fromUtf8(GetParam().message));
    EXPECT_EQ(onDisk(), whole) << "the earlier whole copy is gone";
    // Still not writable a while later: still said, still the earlier copy.
    advance(NotesController::kJournalRetryMs);
    journal->waitForWrites();
    settle();
    EXPECT_TRUE(state().notKeptMessage.has_value());
    EXPECT_EQ(onDisk(), whole);

    ASSERT_TRUE(GetParam().mend(disk));
    advance(NotesController::kJournalRetryMs);
    ASSERT_TRUE(waitUntil([&] {
        const auto kept = onDisk();
        return kept && kept->size() == 1 && kept->front().delta == textOps(text);
    }));
    ASSERT_TRUE(waitUntil([&] { return !state().notKeptMessage; }));

    store.install();
    const auto reachedWhole = [&] {
        return store.notes().size() == 1 && store.notes().front()["content"] == textOps(text);
    };
    for (int ms = 0; ms <= NotesController::kRetryLateMs && !reachedWhole(); ms += 500) {
        advance(500);
        // The clock waits for the answers: it must not pass their time-outs.
        waitUntil([&] { return !controller().saveInFlight() && !state().list.isLoading(); });
    }
    ASSERT_TRUE(waitUntil(reachedWhole));
    settle();
    EXPECT_EQ(store.notes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotesJournalDiskTest,
    ::testing::Values(DiskTrouble{"Full", [](qv::test::SmallDisk& d) { return d.fill(); },
                                  [](qv::test::SmallDisk& d) { return d.unfill(); },
                                  JournalTrouble::diskFull, NotesController::kDiskFullMessage},
                      DiskTrouble{
                          "ReadOnly", [](qv::test::SmallDisk& d) { return d.setReadOnly(true); },
                          [](qv::test::SmallDisk& d) { return d.setReadOnly(false); },
                          JournalTrouble::notWritable, NotesController::kNotWritableMessage}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotesJournalFormat, EntriesSurviveTheFileAndBadOnesRefuseIt) {
    const std::vector<UnsentNote> notes{
        {QStringLiteral("n1"), Json::parse(R"([{"insert": "Hi\n"}])"), std::nullopt, false, false},
        {QStringLiteral("n2"), std::nullopt, std::nullopt, true, false},
        {QStringLiteral("n3"), Json::parse(R"([{"insert": "\n"}])"), QStringLiteral("T"), true,
         true},
        {QStringLiteral("here-1"), std::nullopt, std::nullopt, false, false, true},
        {QStringLiteral("here-2"),
         Json::parse(R"([{"insert": "Typed\n"}])"),
         std::nullopt,
         false,
         false,
         true,
         1'765'000'000'000,
         {Json::parse(R"([{"insert": "\n"}])")}}};
    const auto back = NotesJournal::decode(NotesJournal::encode(QStringLiteral("k"), notes));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, notes);
    for (const char* bad :
         {"", "[]", R"({"version": 2, "notes": []})", R"({"version": 1, "notes": [{"id": ""}]})",
          R"({"version": 1, "notes": [{"id": "a", "content": "x"}]})",
          R"({"version": 1, "notes": [{"id": "a", "title": 3}]})",
          R"({"version": 1, "notes": [{"id": "a", "made_here": true, "made_at_ms": "x"}]})",
          R"({"version": 1, "notes": [{"id": "a", "made_here": true, "sent_creates": [3]}]})"})
        EXPECT_FALSE(NotesJournal::decode(QByteArray(bad))) << bad;
}

} // namespace
} // namespace qv::notes::test
