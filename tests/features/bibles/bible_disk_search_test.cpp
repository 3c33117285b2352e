/*
 * Checks the search that walks the drives for folders with Bible files and reports each one with a
 * count. Drive roots, public folders and environment variables come from a fake environment, so
 * the walk stays inside temporary folders. A test creates files there, runs the search to its end,
 * and compares the candidates and the progress reports. The fake clock stands still unless
 * advanced, which makes the number of reports predictable. The last tests check the list of known
 * EasyWorship folders without a walk.
 */
#include "features/bibles/bible_archives.h"
#include "features/bibles/bible_disk_search.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"
#include "support/zip_writer.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace qv::bibles;

namespace {

class FakeSearchEnvironment final : public BibleSearchEnvironment {
public:
    QStringList roots;
    QStringList publicFolders;
    QHash<QString, QString> variables;

    QStringList driveRoots() const override { return roots; }
    QStringList publicEasyWorshipFolders() const override { return publicFolders; }
    // An unset variable gives nullopt, which keeps it apart from one that is set but empty.
    std::optional<QString> environmentVariable(const QString& name) const override {
        if (!variables.contains(name))
            return std::nullopt;
        return variables.value(name);
    }
};

class BibleDiskSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearZipPeekVerdicts();
        // The default root is the temporary folder; a test that needs others replaces the list
        // before it searches.
        env->roots = {root()};
    }
    QString root() const { return dir.path(); }
    QString at(const QString& rel) const { return QDir(root()).filePath(rel); }
    // Creates the parent folders first, since opening a file for writing does not create them.
    void touch(const QString& rel, const QByteArray& content = "x") {
        QDir().mkpath(QFileInfo(at(rel)).absolutePath());
        QFile f(at(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    void zipWithEwb(const QString& rel) {
        QDir().mkpath(QFileInfo(at(rel)).absolutePath());
        qv::test::writeZip(at(rel), {{QStringLiteral("Bibles/NIV.ewb"), "x"}});
    }
    // Runs the coroutine to its end before returning, so the local searcher and the captured
    // reports pointer stay valid throughout. Reports are collected only when a list is passed.
    std::vector<BibleSearchCandidate> search(std::vector<BibleSearchProgress>* reports = nullptr) {
        BibleSourceSearch searcher(env);
        return qv::test::run(searcher.findEwbCandidates([&](const BibleSearchProgress& p) {
            if (reports)
                reports->push_back(p);
        }));
    }
    // For tests where the order doesn't matter. A path that came twice would keep its last count
    // only, so the map can't show duplicates.
    static QHash<QString, int> asMap(const std::vector<BibleSearchCandidate>& candidates) {
        QHash<QString, int> map;
        for (const auto& c : candidates)
            map.insert(c.path, c.count);
        return map;
    }

    QTemporaryDir dir;
    qv::test::FakeTimeSource time;
    std::shared_ptr<FakeSearchEnvironment> env = std::make_shared<FakeSearchEnvironment>();
};

// ESV.EWB counts despite its capitals and notes.txt doesn't, so Bibles gets 2. The candidate is
// the folder, not the file.
TEST_F(BibleDiskSearchTest, TwoBibleFilesInOneFolderGiveOneCandidateWithCountTwo) {
    touch(QStringLiteral("Bibles/NIV.ewb"));
    touch(QStringLiteral("Bibles/ESV.EWB"));
    touch(QStringLiteral("Bibles/notes.txt"));
    touch(QStringLiteral("Other/KJV.ewb"));
    const auto candidates = search();
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].path, at(QStringLiteral("Bibles")));
    EXPECT_EQ(candidates[0].count, 2);
    EXPECT_EQ(candidates[1].path, at(QStringLiteral("Other")));
    EXPECT_EQ(candidates[1].count, 1);
}

// Needs a file system that tells Temp from temp, since one is skipped and the other entered. The
// final filesSeen of 1 shows that files in skipped folders and names with a leading full stop are
// not even counted.
TEST_F(BibleDiskSearchTest, SkippedFoldersAreNeverEntered) {
    for (const char* folder : {"Temp", "node_modules", ".git", "Windows", "$Recycle.Bin",
                               "System Volume Information", "Caches", ".cache"})
        touch(QString::fromUtf8(folder) + QStringLiteral("/hidden.ewb"));
    touch(QStringLiteral("temp/seen.ewb")); // only the exact name is skipped
    touch(QStringLiteral(".hidden.ewb"));   // entries starting with a full stop are skipped too
    std::vector<BibleSearchProgress> reports;
    const auto map = asMap(search(&reports));
    EXPECT_EQ(map, (QHash<QString, int>{{at(QStringLiteral("temp")), 1}}));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().filesSeen, 1);
    EXPECT_EQ(reports.back().matches, 1);
}

TEST_F(BibleDiskSearchTest, SymbolicLinkLoopsEnd) {
    touch(QStringLiteral("Church/Bibles/NIV.ewb"));
    // The first two links lead back to a folder above themselves and would make a plain walk
    // endless; the third gives Bibles a second path, which would count NIV.ewb twice.
    ASSERT_TRUE(QFile::link(at(QStringLiteral("Church")), at(QStringLiteral("Church/Bibles/up"))));
    ASSERT_TRUE(QFile::link(root(), at(QStringLiteral("Church/root"))));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("Church/Bibles")), at(QStringLiteral("Alias"))));
    std::vector<BibleSearchProgress> reports;
    const auto candidates = search(&reports);
    // Each real folder is walked once, whichever path reaches it first.
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].count, 1);
    EXPECT_EQ(reports.back().filesSeen, 1);
}

// In the EasyWorship Bibles folder a zip counts by its place alone, so even one that isn't a real
// archive gives 1. In Downloads it has to list an .ewb, which leaves photos.zip out. The archives
// under Pictures and OneDrive add nothing, although they do list one.
TEST_F(BibleDiskSearchTest, ArchivesCountByFolder) {
    touch(QStringLiteral("Softouch/Easyworship/Plugins/Bibles/unopened.zip"), "not even a zip");
    zipWithEwb(QStringLiteral("Users/a/Downloads/bibles.zip"));
    qv::test::writeZip(at(QStringLiteral("Users/a/Downloads/photos.zip")),
                       {{QStringLiteral("a.jpg"), "x"}});
    zipWithEwb(QStringLiteral("Users/a/Pictures/bibles.zip"));
    zipWithEwb(QStringLiteral("Users/a/OneDrive/Desktop/bibles.zip"));
    const auto map = asMap(search());
    EXPECT_EQ(map, (QHash<QString, int>{
                       {at(QStringLiteral("Softouch/Easyworship/Plugins/Bibles")), 1},
                       {at(QStringLiteral("Users/a/Downloads")), 1},
                   }));
}

// With no time passing, only the first file and the end of the walk report. The last report
// carries the totals: 50 text files and one Bible make 51 seen and 1 match.
TEST_F(BibleDiskSearchTest, ProgressIsReportedAtMostEvery200ms) {
    for (int i = 0; i < 50; ++i)
        touch(QStringLiteral("Many/file%1.txt").arg(i));
    touch(QStringLiteral("Many/NIV.ewb"));
    std::vector<BibleSearchProgress> reports;
    search(&reports); // the fake clock stands still during the walk
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].filesSeen, 1); // the first file always reports
    EXPECT_EQ(reports[1].filesSeen, 51);
    EXPECT_EQ(reports[1].matches, 1);
}

TEST_F(BibleDiskSearchTest, UnreadableFolderIsPassedOver) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    touch(QStringLiteral("Locked/NIV.ewb"));
    touch(QStringLiteral("Open/ESV.ewb"));
    QFile::setPermissions(at(QStringLiteral("Locked")), QFileDevice::WriteOwner);
    const auto map = asMap(search());
    // Access is given back before the check, so that the temporary folder can be removed
    // afterwards.
    QFile::setPermissions(at(QStringLiteral("Locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(map, (QHash<QString, int>{{at(QStringLiteral("Open")), 1}}));
}

// A root that doesn't exist is left out without an error, and the others keep their given order.
TEST_F(BibleDiskSearchTest, RootsAreWalkedInOrderWhenTheyExist) {
    QTemporaryDir second;
    QFile f(QDir(second.path()).filePath(QStringLiteral("A.ewb")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    touch(QStringLiteral("B.ewb"));
    env->roots = {at(QStringLiteral("missing")), second.path(), root()};
    BibleSourceSearch searcher(env);
    EXPECT_EQ(searcher.searchRoots(), (QStringList{second.path(), root()}));
    const auto map = asMap(search());
    EXPECT_EQ(map, (QHash<QString, int>{{second.path(), 1}, {root(), 1}}));
}

// Turns the failure into its message, with an empty string for a search that succeeds. The
// searcher is passed as a pointer and must outlive the task.
QCoro::Task<QString> searchError(BibleSourceSearch* searcher) {
    try {
        co_await searcher->findEwbCandidates({});
    } catch (const FileSystemError& e) {
        co_return e.message();
    }
    co_return QString();
}

TEST_F(BibleDiskSearchTest, RootThatCannotBeTestedFailsTheSearch) {
    // A name of 5000 characters is longer than file systems accept, so the test for existence
    // itself fails. That ends the search with an error, unlike a root that is merely missing.
    env->roots = {root() + u'/' + QString(5000, u'a')};
    BibleSourceSearch searcher(env);
    const QString error = qv::test::run(searchError(&searcher));
    EXPECT_TRUE(error.startsWith("Exists failed")) << error.toStdString();
}

// The two public folders come first, then three under PROGRAMDATA, which makes 5. Setting
// USERPROFILE appends two more at indexes 5 and 6; until then they are left out, not built from an
// empty path.
TEST(EasyWorshipFoldersTest, CandidatesInOrderLeavingOutAbsentVariables) {
    FakeSearchEnvironment env;
    env.publicFolders = {QStringLiteral("/pub/one"), QStringLiteral("/pub/two")};
    env.variables.insert(QStringLiteral("PROGRAMDATA"), QStringLiteral("/pd"));
    EXPECT_EQ(easyWorshipBibleFolders(env),
              (QStringList{"/pub/one", "/pub/two", "/pd/Softouch/Easyworship/Plugins/Bibles",
                           "/pd/Softouch/EasyWorship 8/Plugins/Bibles",
                           "/pd/Softouch/Easyworship.v8/Plugins/Bibles"}));
    env.variables.insert(QStringLiteral("USERPROFILE"), QStringLiteral("/home/u"));
    const QStringList all = easyWorshipBibleFolders(env);
    ASSERT_EQ(all.size(), 7);
    EXPECT_EQ(all[5], "/home/u/AppData/Roaming/Softouch/Easyworship/Plugins/Bibles");
    EXPECT_EQ(all[6], "/home/u/AppData/Roaming/Softouch/EasyWorship 8/Plugins/Bibles");
}

TEST(EasyWorshipFoldersTest, SystemEnvironmentNamesTheFixedFolders) {
    SystemBibleSearchEnvironment env;
    // value(0) gives an empty string for an empty list, so the comparison fails cleanly where an
    // index would be out of range.
    EXPECT_EQ(env.publicEasyWorshipFolders().value(0),
              "C:\\Users\\Public\\Documents\\Softouch\\Easyworship\\Plugins\\Bibles");
    EXPECT_FALSE(env.driveRoots().isEmpty());
    EXPECT_FALSE(env.environmentVariable(QStringLiteral("QV_SURELY_UNSET_VARIABLE")).has_value());
}

} // namespace
