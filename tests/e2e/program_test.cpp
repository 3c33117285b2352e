#include "program_fixture.h"

#include "features/bibles/bible_versions_providers.h"
#include "features/bibles/bibles_db.h"
#include "features/bibles/selected_bible_version_notifier.h"
#include "features/verses/verses_controller.h"
#include "support/fake_service.h"
#include "support/test_util.h"

#include <QFileInfo>
#include <algorithm>

namespace qv::test {
namespace {

using ProgramTest = ProgramFixture;

// Signed in through the development service, a fresh profile gets the
// built-in King James text in its Bible database, and the verses of the
// selected version are read from it.
TEST_F(ProgramTest, SignsInSeedsTheBuiltInKjvAndReadsJohn316InTheSelectedVersion) {
    startProgram();
    signIn();

    // The program loads the versions by itself once an operator is signed in.
    const bibles::BibleVersionList versions =
        run(state::future(container(), bibles::mergedBibleVersionsProvider), 120000);
    const auto kjv = std::find_if(versions.begin(), versions.end(), [](const auto& v) {
        return v.abbreviation == QLatin1String("KJV");
    });
    ASSERT_NE(kjv, versions.end());
    EXPECT_EQ(kjv->source, bibles::BibleVersionSource::bundled);
    const QFileInfo database(bibles::BiblesDb::defaultPath());
    EXPECT_TRUE(database.exists());
    EXPECT_TRUE(database.absoluteFilePath().startsWith(homePath() + QLatin1Char('/')))
        << database.absoluteFilePath().toStdString();

    const std::optional<QString> selected = container().read(bibles::selectedBibleVersionProvider);
    ASSERT_EQ(selected, QStringLiteral("KJV"));
    auto& verses = container().notifier(verses::versesControllerProvider);
    run(verses.loadChapter(QStringLiteral("John"), 3));
    const verses::VersesState& state = container().read(verses::versesControllerProvider);
    EXPECT_EQ(state.error, std::nullopt);
    EXPECT_EQ(state.loadedBook, QStringLiteral("John"));
    EXPECT_EQ(state.loadedChapter, 3);
    EXPECT_EQ(state.loadedVersion, selected);
    EXPECT_EQ(state.verses.size(), 36);
    const auto john316 = std::find_if(state.verses.begin(), state.verses.end(),
                                      [](const verses::VerseEntry& e) { return e.verse == 16; });
    ASSERT_NE(john316, state.verses.end());
    EXPECT_TRUE(john316->text.startsWith(QLatin1String("For God so loved the world")))
        << john316->text.toStdString();
    // Read from the device, not fetched.
    EXPECT_TRUE(dev.service().requests("GET", "/api/v1/verses").isEmpty());
}

} // namespace
} // namespace qv::test
