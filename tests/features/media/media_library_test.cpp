#include "core/services/persistence/preferences.h"
#include "features/media/media_library.h"
#include "media_fixture.h"
#include "support/task_probe.h"

#include "base/async/spawn.h"
#include "base/time/time_source.h"

#include <QFileInfo>

namespace qv::media {
namespace {

using state::Container;
using state::Provider;
using state::Ref;

// What the test providers below hand out; set by the fixture.
struct Seams {
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    bool folderFails = false;
    std::shared_ptr<MediaRepository> repository;
    QStringList generated;
    QStringList asked; // ids, by the poster maker that never makes one
    int running = 0;
    int mostAtOnce = 0;
};
Seams* seams = nullptr;

const Provider<std::shared_ptr<MediaFolder>> testFolder("testFolder", [](Ref&) {
    MediaFolder::Creator creator = [](const std::filesystem::path& p) {
        if (seams->folderFails)
            throw std::filesystem::filesystem_error(
                "mkdir", p, std::error_code(EACCES, std::generic_category()));
        std::filesystem::create_directories(p);
    };
    return std::make_shared<MediaFolder>(seams->prefs, creator);
});
const Provider<std::shared_ptr<MediaRepository>> testRepository("testRepository", [](Ref&) {
    return seams->repository;
});
// A poster maker that takes a little real time, so overlapping passes would show.
const Provider<PosterGenerator> testPosters("testPosters", [](Ref&) {
    return PosterGenerator([](QString video, QString id) -> QCoro::Task<std::optional<QString>> {
        seams->mostAtOnce = std::max(seams->mostAtOnce, ++seams->running);
        co_await qv::delay(30);
        --seams->running;
        seams->generated << QFileInfo(video).fileName();
        co_return QStringLiteral("/posters/") + id + ".jpg";
    });
});

// A poster maker that makes nothing and answers at once: a pass then ends
// right after asking for its last video.
const Provider<PosterGenerator> noPosters("noPosters", [](Ref&) {
    return PosterGenerator([](QString, QString id) -> QCoro::Task<std::optional<QString>> {
        seams->asked << id;
        co_return std::nullopt;
    });
});

class MediaLibraryTest : public test::MediaDbTest {
protected:
    void SetUp() override {
        MediaDbTest::SetUp();
        seams_.prefs->setString(MediaFolder::kPreferenceKey, mediaDir());
        seams_.repository = makeRepository();
        seams = &seams_;
        container.overrideWith(mediaFolderProvider, testFolder);
        container.overrideWith(mediaRepositoryProvider, testRepository);
        container.overrideWith(posterGeneratorProvider, testPosters);
    }
    void TearDown() override {
        seams = nullptr;
        MediaDbTest::TearDown();
    }
    MediaLibraryState load() {
        return qv::test::run(state::future(container, mediaLibraryProvider));
    }
    MediaLibrary& library() { return container.notifier(mediaLibraryProvider); }
    MediaLibraryState current() { return container.read(mediaLibraryProvider).value(); }
    QStringList names() {
        QStringList out;
        for (const auto& item : current().items)
            out << item.displayName;
        return out;
    }

    Seams seams_;
    Container container;
};

TEST_F(MediaLibraryTest, LoadsTheFolderAndAFolderThatFailsIsNoError) {
    writeFile("b.mp4", "b");
    writeFile("A.png", "a");
    const auto state = load();
    EXPECT_EQ(state.folderPath, std::optional<QString>(mediaDir()));
    EXPECT_EQ(names(), QStringList({"A", "b"}));

    seams_.prefs->setString(MediaFolder::kPreferenceKey, dir.filePath("locked/Media"));
    seams_.folderFails = true;
    qv::test::run(library().refresh());
    const auto& value = container.read(mediaLibraryProvider);
    EXPECT_FALSE(value.hasError());
    EXPECT_FALSE(value.value().folderPath);
    EXPECT_TRUE(value.value().items.empty());
}

TEST_F(MediaLibraryTest, ConcurrentRefreshesNeverAddASecondRowForOneFile) {
    load();
    writeFile("new.mp4", "fresh");
    auto first = qv::test::launch(library().refresh());
    auto second = qv::test::launch(library().refresh());
    auto third = qv::test::launch(library().refresh());
    ASSERT_TRUE(first->wait() && second->wait() && third->wait());
    EXPECT_EQ(qv::test::run(seams_.repository->getAll()).size(), 1u);
    EXPECT_EQ(names(), QStringList({"new"}));
}

TEST_F(MediaLibraryTest, ImportsInOrderRefreshesAndMakesPostersOnce) {
    load();
    QDir(dir.path()).mkpath("in");
    auto source = [&](const QString& name) {
        QFile file(dir.filePath("in/" + name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
        return file.fileName();
    };
    const QStringList files{source("one.mp4"), source("notes.txt"), source("two.mov")};
    int states = 0;
    auto subscription = container.listen(mediaLibraryProvider, [&](const auto&) { ++states; });
    const auto results = qv::test::run(library().importFiles(files, QString("col")));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].status, ImportStatus::imported);
    EXPECT_EQ(results[1].status, ImportStatus::unsupportedFormat);
    EXPECT_EQ(results[2].item->fileName, "two.mov");
    EXPECT_EQ(states, 2); // one refresh: loading, then the value
    EXPECT_EQ(names(), QStringList({"one", "two"}));

    // The pass started by the import, and a second call while it runs.
    qv::test::run(library().ensurePosters());
    ASSERT_TRUE(qv::test::waitUntil([&] { return seams_.generated.size() >= 2; }));
    ASSERT_TRUE(qv::test::waitUntil([&] {
        const auto items = current().items;
        return items.size() == 2 && items[0].posterPath && items[1].posterPath;
    }));
    EXPECT_EQ(seams_.generated, QStringList({"one.mp4", "two.mov"}));
    EXPECT_EQ(seams_.mostAtOnce, 1);
}

// The program closing while the library still reconciles its folder (a
// refresh waiting for the first load's reconcile) and its poster pass waits
// for that load: the work under way ends without touching the library that
// went, and lets go of its database.
TEST_F(MediaLibraryTest, WorkUnderWayWhenTheLibraryGoesEndsWithoutIt) {
    writeFile("a.mp4", "a");
    writeFile("b.mov", "b");
    std::shared_ptr<qv::test::TaskProbe<void>> refreshing;
    std::shared_ptr<qv::test::TaskProbe<void>> posters;
    {
        Container closing;
        closing.overrideWith(mediaFolderProvider, testFolder);
        closing.overrideWith(mediaRepositoryProvider, testRepository);
        closing.overrideWith(posterGeneratorProvider, testPosters);
        MediaLibrary& library = closing.notifier(mediaLibraryProvider);
        ASSERT_TRUE(closing.read(mediaLibraryProvider).isLoading());
        refreshing = qv::test::launch(library.refresh());
        posters = qv::test::launch(library.ensurePosters());
    }
    // Held by this test alone: the fixture's two handles.
    EXPECT_TRUE(qv::test::waitUntil([&] { return seams_.repository.use_count() == 2; }, 20000))
        << seams_.repository.use_count();
    EXPECT_TRUE(seams_.generated.isEmpty());
    // Both calls have ended (a call left waiting would stay suspended for good).
    EXPECT_TRUE(refreshing->done);
    EXPECT_TRUE(posters->done);
}

// A second drop of a file while the first import of that name is still under
// way (its refresh not yet run) must give the second copy a name and a row of
// its own, both shown: no row without a file, no copy written over another.
TEST_F(MediaLibraryTest, OverlappingImportsOfOneNameKeepEveryCopyWithAShownRow) {
    container.overrideWith(posterGeneratorProvider, noPosters);
    load();
    auto source = [&](const QString& folder, const QByteArray& bytes) {
        QDir(dir.path()).mkpath(folder);
        QFile file(dir.filePath(folder + "/intro.mp4"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString first = source("in", "first take");
    struct Case {
        const char* name;
        QString second;
    } cases[] = {{"the same file again", first},
                 {"another file of the same name", source("other", "second, longer take")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& row : qv::test::run(seams_.repository->getAll()))
            qv::test::run(library().deleteMedia(row.id));
        ASSERT_TRUE(current().items.empty());

        auto a = qv::test::launch(library().importFiles({first}));
        auto b = qv::test::launch(library().importFiles({c.second}));
        ASSERT_TRUE(a->wait() && b->wait());
        ASSERT_EQ(a->get().at(0).status, ImportStatus::imported);
        ASSERT_EQ(b->get().at(0).status, ImportStatus::imported);

        const auto rows = qv::test::run(seams_.repository->getAll());
        ASSERT_EQ(rows.size(), 2u);
        // Every row is in the list, and its file holds what was imported for it.
        QStringList shown;
        for (const auto& item : current().items)
            shown << item.id;
        for (const auto& [row, from] :
             {std::pair{a->get()[0].item->id, first}, std::pair{b->get()[0].item->id, c.second}}) {
            EXPECT_TRUE(shown.contains(row));
            const auto item = qv::test::run(seams_.repository->getById(row));
            ASSERT_TRUE(item);
            QFile stored(QDir(mediaDir()).filePath(item->relPath)), original(from);
            ASSERT_TRUE(stored.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
            EXPECT_EQ(stored.readAll(), original.readAll()) << item->relPath.toStdString();
        }
        EXPECT_EQ(names(), QStringList({"intro", "intro (2)"}));

        // The poster passes the imports started end before the next step: a
        // pass of the test's own runs only when none is running, and asks for
        // both videos in name order.
        const QStringList both{a->get()[0].item->id, b->get()[0].item->id};
        ASSERT_TRUE(qv::test::waitUntil([&] {
            seams_.asked.clear();
            qv::test::run(library().ensurePosters());
            return seams_.asked == both;
        }));
    }
}

TEST_F(MediaLibraryTest, RenameKeepsTheNameAsGivenAndDeleteToleratesAMissingFile) {
    writeFile("a.mp4", "a");
    writeFile("b.mp4", "b");
    load();
    const QString a = current().items.at(0).id;
    const QString b = current().items.at(1).id;
    qv::test::run(library().rename(a, "b"));
    EXPECT_EQ(names(), QStringList({"b", "b"}));

    QFile::remove(QDir(mediaDir()).filePath("a.mp4"));
    qv::test::run(library().deleteMedia(a));
    EXPECT_FALSE(qv::test::run(seams_.repository->getById(a)));
    qv::test::run(library().deleteMedia(b));
    EXPECT_FALSE(QFileInfo::exists(QDir(mediaDir()).filePath("b.mp4")));
    EXPECT_TRUE(current().items.empty());
}

} // namespace
} // namespace qv::media
