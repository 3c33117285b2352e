/*
 * Sets up and clears the scratch song database shared by the song tests, and builds the songs they
 * insert.
 */
#include "songs_fixture.h"

#include "features/songs/songs_db.h"
#include "platform/db/sqlite_factory.h"
#include "support/test_util.h"

namespace qv::songs::test {

void SongsDbTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    factory = db::createSqliteFactory();
    db::setDatabaseFactory(factory);
    // The repository gets a function and not an open database, so each open it asks for is
    // counted.
    repository = std::make_unique<SongsRepository>([this] {
        ++opens;
        return SongsDb::openAt(path());
    });
}

void SongsDbTest::TearDown() {
    // The repository goes while its factory is still registered; clearing the global pointer then
    // keeps this factory from reaching the next test.
    repository.reset();
    db::setDatabaseFactory(nullptr);
    factory.reset();
}

Song makeSong(const QString& title, SongSource source, const QString& sourcePath) {
    Song song;
    song.title = title;
    song.source = source;
    // An empty argument leaves the path unset, which differs from an empty path.
    if (!sourcePath.isEmpty())
        song.sourcePath = sourcePath;
    song.importedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123);
    return song;
}

qint64 SongsDbTest::insert(const QString& title, SongSource source, const QStringList& sectionTexts,
                           const QString& sourcePath) {
    std::vector<SongSection> sections;
    for (int i = 0; i < sectionTexts.size(); ++i)
        sections.push_back({QStringLiteral("Verse %1").arg(i + 1), i, sectionTexts.at(i)});
    return qv::test::run(repository->insertSong(makeSong(title, source, sourcePath), sections));
}

} // namespace qv::songs::test
