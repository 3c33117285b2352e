/*
 * Stores JSON snapshots with their time of writing and checks when a read returns or deletes them,
 * then checks the file-backed preferences on their own. The store tests run on in-memory
 * preferences and a fake clock, so a snapshot's age is set to the millisecond. The
 * SettingsPreferences tests use temporary folders and reopen the file with a second object, since
 * a value read from the object that set it says nothing about the disk.
 */
#include "core/services/persistence/persistent_store.h"
#include "core/services/persistence/preferences.h"
#include "support/fake_time_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using qv::Json;

namespace {

class PersistentStoreTest : public ::testing::Test {
protected:
    qv::test::FakeTimeSource time;
    qv::MemoryPreferences prefs;
    // Works on prefs, so it is declared after it and destroyed before it.
    qv::PersistentStore store{prefs};
};

TEST_F(PersistentStoreTest, WritesWrittenAtThenData) {
    ASSERT_TRUE(store.writeJson("last_passage_v1", Json{{"book", "John"}, {"chapter", 3}}));
    EXPECT_EQ(*prefs.getString("last_passage_v1"),
              QString(R"({"writtenAt":%1,"data":{"book":"John","chapter":3}})").arg(time.nowMs()));
}

TEST_F(PersistentStoreTest, ExactlyThreeHoursOldIsReturned) {
    store.writeJson("k", Json{{"a", 1}});
    // An age equal to the lifetime still counts as fresh; the next test adds one millisecond, and
    // the read then deletes the entry.
    time.advance(qv::PersistentStore::kLifetimeMs);
    auto data = store.readJson("k");
    ASSERT_TRUE(data);
    EXPECT_EQ((*data)["a"], 1);
}

TEST_F(PersistentStoreTest, OneMillisecondPastThreeHoursIsDeleted) {
    store.writeJson("k", Json{{"a", 1}});
    time.advance(qv::PersistentStore::kLifetimeMs + 1);
    EXPECT_FALSE(store.readJson("k"));
    EXPECT_FALSE(prefs.contains("k"));
}

TEST_F(PersistentStoreTest, FutureSnapshotCountsAsFresh) {
    store.writeJson("k", Json{{"a", 1}});
    // The clock goes back one minute, which gives the snapshot an age of -60000 ms; a negative age
    // must not count as expired.
    time.setNowMs(time.nowMs() - 60'000);
    EXPECT_TRUE(store.readJson("k"));
}

struct Damaged {
    const char* name;
    QVariant stored;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const Damaged& d, std::ostream* os) {
    *os << d.name;
}

class DamagedEntryTest : public ::testing::TestWithParam<Damaged> {};

TEST_P(DamagedEntryTest, IsDeletedOnRead) {
    qv::test::FakeTimeSource time;
    qv::MemoryPreferences prefs;
    qv::PersistentStore store{prefs};
    prefs.setValue("k", GetParam().stored);
    EXPECT_FALSE(store.readJson("k"));
    // A damaged entry must be gone as well as unreadable, or later reads would meet it again.
    EXPECT_FALSE(prefs.contains("k"));
}

// The case name becomes the end of the test's name, so it has to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedEntryTest,
    ::testing::Values(Damaged{"array", QString("[]")},
                      Damaged{"writtenAtText", QString(R"({"writtenAt":"x","data":{}})")},
                      Damaged{"writtenAtReal", QString(R"({"writtenAt":1.5,"data":{}})")},
                      Damaged{"noWrittenAt", QString(R"({"data":{}})")},
                      Damaged{"dataNotObject", QString(R"({"writtenAt":1,"data":[]})")},
                      Damaged{"notJson", QString("{oops")}, Damaged{"nullText", QString("null")},
                      Damaged{"notText", QVariant(qint64(5))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PersistentStoreTest, ReturnedMapIsACopy) {
    store.writeJson("k", Json{{"a", 1}});
    auto first = store.readJson("k");
    (*first)["a"] = 2;
    EXPECT_EQ((*store.readJson("k"))["a"], 1);
}

TEST_F(PersistentStoreTest, RemoveDeletesTheEntry) {
    store.writeJson("dictionary_search_v1", Json{{"q", "grace"}});
    store.remove("dictionary_search_v1");
    EXPECT_FALSE(store.readJson("dictionary_search_v1"));
}

TEST(SettingsPreferencesTest, ValuesKeepTheirTypeAcrossReopening) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.ini");
    {
        qv::SettingsPreferences prefs(path);
        prefs.setString("s", "12");
        prefs.setInt("i", 12);
        prefs.setDouble("d", 1.25);
        prefs.setBool("b", true);
    }
    qv::SettingsPreferences prefs(path);
    EXPECT_EQ(prefs.getString("s"), QString("12"));
    // The text "12" does not read as an integer, nor the integer 12 as text: the type survives the
    // reopening and nothing is converted.
    EXPECT_FALSE(prefs.getInt("s"));
    EXPECT_EQ(prefs.getInt("i"), 12);
    EXPECT_FALSE(prefs.getString("i"));
    EXPECT_EQ(prefs.getDouble("d"), 1.25);
    EXPECT_EQ(prefs.getBool("b"), true);
    prefs.remove("s");
    EXPECT_FALSE(prefs.contains("s"));
}

// Writing the file waits for its lock and for the disk, for long on a busy
// machine: a change returns at once, and the event loop that follows writes
// nothing. Here another writer holds the file's lock until the test has
// checked, or for ten seconds; then the change reaches the file.
TEST(SettingsPreferencesTest, AChangeWaitsNeitherForTheFileNorForTheDisk) {
    constexpr int kHeldMs = 10000;
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.ini");
    {
        auto otherWriter = std::make_unique<QLockFile>(path + ".lock");
        ASSERT_TRUE(otherWriter->tryLock(0));
        std::mutex mutex;
        std::condition_variable checkedChanged;
        bool checked = false;
        std::thread holder([&] {
            std::unique_lock lock(mutex);
            // The wait gives up after ten seconds, so a change that blocks on the lock fails the
            // time check below instead of hanging the test. The predicate also covers the flag
            // being set before this thread starts to wait.
            checkedChanged.wait_for(lock, std::chrono::milliseconds(kHeldMs),
                                    [&] { return checked; });
            otherWriter->unlock();
        });
        qv::SettingsPreferences prefs(path);
        QElapsedTimer clock;
        clock.start();
        prefs.setString("last_passage", "John 3");
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const qint64 waited = clock.elapsed();
        {
            // The inner block frees the mutex before the join; the holder needs it to wake up, and
            // keeping it would deadlock.
            const std::lock_guard lock(mutex);
            checked = true;
        }
        checkedChanged.notify_all();
        holder.join();
        EXPECT_LT(waited, kHeldMs) << "the change waited for the file's lock";
        EXPECT_EQ(prefs.getString("last_passage"), QStringLiteral("John 3"));
        // The holder has ended by now, so the file's lock is free for this write.
        prefs.flush();
        EXPECT_EQ(qv::SettingsPreferences(path).getString("last_passage"),
                  QStringLiteral("John 3"));
        // No flush follows, so the removal has to reach the file by the time prefs is destroyed at
        // the end of this block.
        prefs.remove("last_passage");
    }
    EXPECT_FALSE(qv::SettingsPreferences(path).contains("last_passage"));
}

// Each profile the process runs in has its own file: a second configuration
// folder set later in the run neither sees nor receives the first one's values.
TEST(SettingsPreferencesTest, TheDefaultFileFollowsTheConfigurationFolderOfTheMoment) {
    QTemporaryDir first;
    QTemporaryDir second;
    const bool testMode = QStandardPaths::isTestModeEnabled();
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Test mode would send Qt's standard folders to its own test location and ignore
    // XDG_CONFIG_HOME.
    QStandardPaths::setTestModeEnabled(false);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(first.path()));
    {
        qv::SettingsPreferences prefs;
        prefs.setString("last_passage", "John 3");
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(second.path()));
    std::optional<QString> seen;
    {
        qv::SettingsPreferences prefs;
        seen = prefs.getString("last_passage");
        prefs.setString("last_passage", "Romans 8");
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(first.path()));
    std::optional<QString> kept;
    {
        qv::SettingsPreferences prefs;
        kept = prefs.getString("last_passage");
    }
    // qgetenv returns a null array for an unset variable, which differs from one that is set but
    // empty.
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
    QStandardPaths::setTestModeEnabled(testMode);
    // The message is evaluated on failure only, when seen holds a value, so an empty optional is
    // not dereferenced.
    EXPECT_FALSE(seen) << seen->toStdString();
    EXPECT_EQ(kept, QStringLiteral("John 3"));
    EXPECT_TRUE(QFile::exists(QDir(first.path())
                                  .filePath(QCoreApplication::organizationName() + u'/' +
                                            QCoreApplication::applicationName() + ".conf")));
}

} // namespace
