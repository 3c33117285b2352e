/*
 * Checks the notifiers behind the tabs and the detection mode without any widget, on preferences
 * that count their writes. A provider's first read gives the default, and a stored value arrives
 * only once the event loop has run. The tests therefore write the preferences, call restart() for
 * a fresh container, read the default, call settle() and read again. The same preferences object
 * outlives each restart, so it plays the part of the disk.
 */
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/presenter/bottom_tabs.h"
#include "features/transcription/transcript_stream.h"
#include "platform/state/container.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace qv::presenter {
namespace {

// Counts the writes, so "nothing written" is observable.
class CountingPreferences final : public Preferences {
public:
    std::optional<QVariant> value(const QString& key) const override { return inner_.value(key); }
    // Counts each call, also one that stores the value already there, so a redundant write shows
    // up in the tests. Removals are not counted.
    bool setValue(const QString& key, const QVariant& value) override {
        ++writes;
        return inner_.setValue(key, value);
    }
    bool remove(const QString& key) override { return inner_.remove(key); }
    int writes = 0;

private:
    MemoryPreferences inner_;
};

// The constructor body may call restart() because the members declared further down are
// initialised before it runs. The container is declared last and so destroyed first, while the
// provider it was given still exists.
class BottomTabsTest : public testing::Test {
protected:
    BottomTabsTest() { restart(); }
    // Stands for a new start of the program: provider state is lost, the preferences stay. The
    // override goes in before anything is read from the new container.
    void restart() {
        container = std::make_unique<state::Container>();
        container->overrideWith(preferencesProvider, prefsProvider);
    }
    static void settle() { QCoreApplication::processEvents(); }
    BottomTab tab() { return container->read(bottomTabsProvider); }
    DetectionMode mode() { return container->read(detectionModeProvider); }
    bool scriptureDetection() {
        return container->read(transcription::scriptureDetectionEnabledProvider);
    }
    // Gives nullopt for a key that holds nothing, which keeps "never written" apart from a stored
    // name.
    std::optional<QString> stored(const char* key) {
        return prefs->getString(QString::fromLatin1(key));
    }

    std::shared_ptr<CountingPreferences> prefs = std::make_shared<CountingPreferences>();
    state::Provider<std::shared_ptr<Preferences>> prefsProvider{
        "preferencesProvider", [this](state::Ref&) { return prefs; }};
    std::unique_ptr<state::Container> container;
};

TEST(BottomTabNames, LabelsNamesAndTheOldMediaName) {
    QStringList labels;
    for (BottomTab t : kBottomTabs) {
        labels << bottomTabLabel(t);
        // Each name must read back as its own tab, or a stored choice would be lost at the next
        // start.
        EXPECT_EQ(bottomTabFromName(bottomTabName(t)), t);
    }
    EXPECT_EQ(labels, QStringList({"Verse Context", "Songs", "Notes", "Dictionary", "Media"}));
    EXPECT_EQ(bottomTabFromName("library"), BottomTab::media);
    // "Media" is the label on the pill, not a stored name. The two are not interchangeable.
    EXPECT_EQ(bottomTabFromName("Media"), std::nullopt);
    EXPECT_EQ(detectionModeFromName("song"), DetectionMode::song);
    EXPECT_EQ(detectionModeFromName("songs"), std::nullopt);
}

TEST_F(BottomTabsTest, FirstStartIsVerseContextAndScriptureAndWritesNothing) {
    EXPECT_EQ(tab(), BottomTab::context);
    EXPECT_EQ(mode(), DetectionMode::scripture);
    settle();
    EXPECT_EQ(tab(), BottomTab::context);
    EXPECT_EQ(mode(), DetectionMode::scripture);
    EXPECT_TRUE(scriptureDetection());
    EXPECT_EQ(prefs->writes, 0);
}

// Covers the older name "library", two current names, and "timeline", which is no tab's name and
// leaves the default in place.
TEST_F(BottomTabsTest, StoredTabsAreRestoredAfterTheFirstFrame) {
    struct Case {
        const char* stored;
        BottomTab expected;
    };
    const std::vector<Case> cases{{"library", BottomTab::media},
                                  {"notes", BottomTab::notes},
                                  {"dictionary", BottomTab::dictionary},
                                  {"timeline", BottomTab::context}};
    for (const Case& c : cases) {
        prefs->setString(kBottomTabKey, c.stored);
        restart();
        // This first read comes before the event loop runs, so even a valid stored tab is not
        // visible yet.
        EXPECT_EQ(tab(), BottomTab::context) << c.stored;
        settle();
        EXPECT_EQ(tab(), c.expected) << c.stored;
    }
}

TEST_F(BottomTabsTest, SetActiveWritesOnlyAChange) {
    settle();
    // Context is already the active tab, so choosing it counts as no change and the preferences
    // stay untouched.
    container->notifier(bottomTabsProvider).setActive(BottomTab::context);
    EXPECT_EQ(prefs->writes, 0);
    container->notifier(bottomTabsProvider).setActive(BottomTab::dictionary);
    EXPECT_EQ(tab(), BottomTab::dictionary);
    EXPECT_EQ(stored(kBottomTabKey), QString("dictionary"));
    EXPECT_EQ(prefs->writes, 1);
    container->notifier(bottomTabsProvider).setActive(BottomTab::dictionary);
    EXPECT_EQ(prefs->writes, 1);
}

// One toggle moves three providers and two stored keys together: song mode turns scripture
// detection off and opens the songs tab, and scripture mode undoes all of it.
TEST_F(BottomTabsTest, ToggleCouplesModeDetectionAndTab) {
    settle();
    auto& modes = container->notifier(detectionModeProvider);
    modes.toggle();
    EXPECT_EQ(mode(), DetectionMode::song);
    EXPECT_FALSE(scriptureDetection());
    EXPECT_EQ(tab(), BottomTab::songs);
    EXPECT_EQ(stored(kDetectionModeKey), QString("song"));
    EXPECT_EQ(stored(kBottomTabKey), QString("songs"));

    modes.toggle();
    EXPECT_EQ(mode(), DetectionMode::scripture);
    EXPECT_TRUE(scriptureDetection());
    EXPECT_EQ(tab(), BottomTab::context);
    EXPECT_EQ(stored(kDetectionModeKey), QString("scripture"));
    EXPECT_EQ(stored(kBottomTabKey), QString("context"));
}

// A restore is weaker than a toggle: it applies the mode and the detection flag, but the stored
// "notes" tab is kept instead of jumping to songs.
TEST_F(BottomTabsTest, ARestoredSongModeTurnsDetectionOffButKeepsTheTab) {
    prefs->setString(kDetectionModeKey, "song");
    prefs->setString(kBottomTabKey, "notes");
    restart();
    // Counted after the test's own writes, so a difference at the end can only come from the
    // restore.
    const int writes = prefs->writes;
    EXPECT_EQ(mode(), DetectionMode::scripture);
    settle();
    EXPECT_EQ(mode(), DetectionMode::song);
    EXPECT_FALSE(scriptureDetection());
    EXPECT_EQ(tab(), BottomTab::notes);
    EXPECT_EQ(prefs->writes, writes);
}

TEST_F(BottomTabsTest, AnUnknownStoredModeLeavesTheDetectionFlagAlone) {
    prefs->setString(kDetectionModeKey, "hymns");
    restart();
    // Set to false before the mode is first read. If the restore took "hymns" for scripture and
    // applied it, the flag would flip to true and the last expectation would fail.
    container->notifier(transcription::scriptureDetectionEnabledProvider).set(false);
    EXPECT_EQ(mode(), DetectionMode::scripture);
    settle();
    EXPECT_EQ(mode(), DetectionMode::scripture);
    EXPECT_FALSE(scriptureDetection());
}

} // namespace
} // namespace qv::presenter
