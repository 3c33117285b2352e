/*
 * Checks that an import ends either with a complete copy in the media folder and a matching row,
 * or with a status that gives the reason and nothing left behind. The tests write a source file
 * outside the media folder, run the importer, then compare its result with the folder's entries
 * and the repository. Two replaceable functions steer the failures: one answers how much space is
 * free, the other does the copying. The later tests add a journal of part copies, which the
 * importer fills and the reconciler reads to clear up after runs that were killed.
 */
#include "base/json/json.h"
#include "features/media/import_part_journal.h"
#include "features/media/media_folder.h"
#include "features/media/media_importer.h"
#include "features/media/media_probe.h"
#include "features/media/media_reconciler.h"
#include "media_fixture.h"

#include <QFileInfo>
#include <QLockFile>
#include <cerrno>

namespace qv::media {
namespace {

namespace fs = std::filesystem;

class MediaImporterTest : public test::MediaDbTest {
protected:
    void SetUp() override {
        MediaDbTest::SetUp();
        QDir(dir.path()).mkpath("source");
        // importer() passes this handle on, so the repository has to exist before a test asks for
        // an importer.
        makeRepository();
    }
    QString source(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath("source/" + name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    MediaImporter importer(MediaImporter::Copier copier = {}) {
        return MediaImporter(
            repository,
            [this](QString) -> QCoro::Task<std::optional<qint64>> {
                // A queued answer is used up when it is given, so two questions in one import can
                // get different answers.
                co_return freeAnswers.isEmpty() ? freeBytes : freeAnswers.takeFirst();
            },
            std::move(copier));
    }
    ImportResult importFile(const QString& path, MediaImporter::Copier copier = {},
                            std::optional<QString> collection = std::nullopt) {
        // The importer is a named local so that it outlives its task, which run() drives to the
        // end.
        auto imp = importer(std::move(copier));
        return qv::test::run(imp.import(path, mediaDir(), collection));
    }
    QStringList folderEntries() const {
        // Hidden files are listed too, so a leftover cannot escape the checks by its name.
        return QDir(mediaDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Empty means that the free space is unknown. Imports go ahead then, which is why most tests
    // leave it unset.
    std::optional<qint64> freeBytes;
    // Answers given before freeBytes, one per question.
    QList<std::optional<qint64>> freeAnswers;
};

TEST_F(MediaImporterTest, ImportsACopyWithItsRow) {
    const QString path = source("Sunday Intro.mp4", "video bytes");
    const ImportResult result = importFile(path, {}, QString("col-1"));
    ASSERT_EQ(result.status, ImportStatus::imported);
    const MediaItem& item = *result.item;
    EXPECT_EQ(item.displayName, "Sunday Intro");
    EXPECT_EQ(item.fileName, "Sunday Intro.mp4");
    EXPECT_EQ(item.relPath, "Sunday Intro.mp4");
    EXPECT_EQ(item.type, MediaType::video);
    EXPECT_EQ(item.sizeBytes, 11);
    EXPECT_EQ(item.collectionId, std::optional<QString>("col-1"));
    // The hash kept for the copy has to equal the one computed from the source.
    EXPECT_EQ(item.contentHash, MediaProbe::fingerprintNow(path));
    EXPECT_EQ(*qv::test::run(repository->getById(item.id)), item);
    EXPECT_EQ(folderEntries(), QStringList({"Sunday Intro.mp4"}));
    QFile copy(QDir(mediaDir()).filePath("Sunday Intro.mp4"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "video bytes");
}

TEST_F(MediaImporterTest, TakenFileAndDisplayNamesGetNumbers) {
    const QString path = source("clip.mp4", "one");
    EXPECT_EQ(importFile(path).item->fileName, "clip.mp4");
    const auto second = importFile(path);
    // The number goes before the extension and starts at 2. The display name takes it as well.
    EXPECT_EQ(second.item->fileName, "clip (2).mp4");
    EXPECT_EQ(second.item->displayName, "clip (2)");
    EXPECT_EQ(importFile(path).item->fileName, "clip (3).mp4");

    // The display name is taken by another item, case aside.
    const QString other = source("Intro.mov", "two");
    const auto first = importFile(other);
    qv::test::run(repository->updateDisplayName(first.item->id, "INTRO"));
    // With the file gone its name is free on disk, so it is the row named "INTRO" that turns the
    // new display name into "Intro (2)".
    QFile::remove(QDir(mediaDir()).filePath("Intro.mov"));
    EXPECT_EQ(importFile(other).item->displayName, "Intro (2)");
}

TEST_F(MediaImporterTest, UnsupportedAndUnreadableSourcesLeaveNothing) {
    EXPECT_EQ(importFile(source("notes.txt", "x")).status, ImportStatus::unsupportedFormat);
    // The missing file has a supported extension, so its refusal is about reading it and not about
    // its format.
    EXPECT_EQ(importFile(dir.filePath("source/missing.mp4")).status, ImportStatus::error);
    EXPECT_TRUE(folderEntries().isEmpty());
    EXPECT_TRUE(qv::test::run(repository->getAll()).empty());
}

TEST_F(MediaImporterTest, RoomNeedsFivePercentMargin) {
    const QString path = source("big.mp4", QByteArray(1000, 'x'));
    // 1000 bytes plus five percent make 1050. With 1049 free the import is one byte short, while
    // exactly 1050 is enough.
    freeBytes = 1049;
    const ImportResult full = importFile(path);
    EXPECT_EQ(full.status, ImportStatus::notEnoughSpace);
    // The result tells what the copy asked for and what was free.
    EXPECT_EQ(full.neededBytes, std::optional<qint64>(1050));
    EXPECT_EQ(full.freeBytes, std::optional<qint64>(1049));
    EXPECT_TRUE(folderEntries().isEmpty());
    freeBytes = 1050;
    EXPECT_EQ(importFile(path).status, ImportStatus::imported);
}

// The real volume is asked: a (sparse) file larger than the free space is
// refused before a byte is copied, and a folder still to be made is measured
// on the volume that will hold it.
TEST_F(MediaImporterTest, TheVolumesOwnFreeSpaceIsAskedBeforeCopying) {
    const auto free = qv::test::run(DiskSpace::freeBytes(mediaDir()));
    ASSERT_TRUE(free) << "the scratch folder's volume has an answer";
    EXPECT_GT(*free, 0);
    EXPECT_EQ(qv::test::run(DiskSpace::freeBytes(dir.filePath("not/yet/made"))).has_value(), true);

    const QString path = dir.filePath("source/huge.mp4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Setting the length writes no data. The extra 1 GiB keeps the file larger than the free space
    // even if some room is freed before the import asks.
    ASSERT_TRUE(file.resize(*free + (qint64(1) << 30)));
    file.close();
    MediaImporter real(repository, &DiskSpace::freeBytes);
    EXPECT_EQ(qv::test::run(real.import(path, mediaDir(), std::nullopt)).status,
              ImportStatus::notEnoughSpace);
    EXPECT_TRUE(folderEntries().isEmpty());
    EXPECT_TRUE(qv::test::run(repository->getAll()).empty());

    // The same importer takes a small file, so the refusal above came from the size.
    const QString small = source("small.mp4", "bytes");
    EXPECT_EQ(qv::test::run(real.import(small, mediaDir(), std::nullopt)).status,
              ImportStatus::imported);
}

TEST_F(MediaImporterTest, FailedCopiesLeaveNoPartFileNorTarget) {
    const QString path = source("clip.mp4", "complete content");
    // A part file left by a crashed import is replaced.
    writeFile("clip.mp4.part", "stale");
    // Copies the whole 16 bytes, cuts the result to 3 and reports no error, so only the importer's
    // own check after copying can notice.
    auto shortCopy = [](const fs::path& from, const fs::path& to, std::error_code& ec) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        fs::resize_file(to, 3, ec);
    };
    EXPECT_EQ(importFile(path, shortCopy).status, ImportStatus::verifyFailed);
    EXPECT_TRUE(folderEntries().isEmpty());

    struct Case {
        int code;
        ImportStatus status;
    };
    for (const Case& c :
         {Case{ENOSPC, ImportStatus::notEnoughSpace}, Case{EACCES, ImportStatus::error}}) {
        // Leaves a half-written part file and then reports the error, so the importer has
        // something to remove.
        auto failing = [code = c.code](const fs::path&, const fs::path& to, std::error_code& ec) {
            QFile part(QString::fromStdString(to.string()));
            part.open(QIODevice::WriteOnly);
            part.write("half");
            ec = std::error_code(code, std::generic_category());
        };
        // No answer to the question before the copy lets it start. The 2 answers the question
        // asked after the disk filled up.
        freeAnswers = {std::nullopt, 2};
        const ImportResult result = importFile(path, failing);
        EXPECT_EQ(result.status, c.status);
        // A disk that filled up while copying: the file's size, and what is free now.
        if (c.status == ImportStatus::notEnoughSpace) {
            // This is the plain file size of 16 bytes, without the five percent that the check
            // before copying adds.
            EXPECT_EQ(result.neededBytes, std::optional<qint64>(QFileInfo(path).size()));
            EXPECT_EQ(result.freeBytes, std::optional<qint64>(2));
        }
        // A 2 left in the queue would make the last import of this test fail for lack of space.
        freeAnswers.clear();
        EXPECT_TRUE(folderEntries().isEmpty());
    }
    EXPECT_TRUE(qv::test::run(repository->getAll()).empty());

    writeFile("clip.mp4.part", "stale");
    const auto good = importFile(path);
    EXPECT_EQ(good.status, ImportStatus::imported);
    EXPECT_EQ(folderEntries(), QStringList({"clip.mp4"}));
}

TEST_F(MediaImporterTest, ImportedFileIsNotDuplicatedByTheNextReconcile) {
    const auto result = importFile(source("a.mp4", "aaa"));
    MediaReconciler reconciler(repository);
    const auto reconciled = qv::test::run(reconciler.reconcile(mediaDir()));
    // The reconcile has to match the copy to the row the import wrote. A second item or a new id
    // would mean it took the file for an unknown one.
    ASSERT_EQ(reconciled.items.size(), 1u);
    EXPECT_EQ(reconciled.items[0].id, result.item->id);
}

TEST_F(MediaImporterTest, AnEmptyFileIsRefusedAndLeavesNothing) {
    EXPECT_EQ(importFile(source("Empty.mp4", "")).status, ImportStatus::emptyFile);
    EXPECT_TRUE(folderEntries().isEmpty());
    EXPECT_TRUE(qv::test::run(repository->getAll()).empty());
}

// The part copies of imports are noted while they are written: the refresh
// removes those of runs that were killed, and no other ".part" file.
class ImportPartTest : public MediaImporterTest {
protected:
    QString media(const QString& name) const { return QDir(mediaDir()).filePath(name); }
    ReconcileResult refresh() {
        // The reconciler is new each time but shares the fixture's journal, so it knows which
        // copies this run has under way.
        MediaReconciler reconciler(repository, journal);
        return qv::test::run(reconciler.reconcile(mediaDir()));
    }
    // The notes a run of the program left (when killed, its lock is free).
    void noteForRun(const QString& run, const QStringList& parts) {
        // The notes are written as <run>.json, next to the <run>.lock that tells whether the run
        // is alive.
        QDir().mkpath(journalFolder);
        QFile file(QDir(journalFolder).filePath(run + ".json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        Json list = Json::array();
        for (const QString& part : parts)
            list.push_back(toStd(part));
        file.write(dumpJson(Json{{"parts", list}}));
    }

    // Must stay declared before journal, which is built from it. The base fixture's dir already
    // exists at this point.
    QString journalFolder = dir.filePath("support/quorvantis/media-import-parts");
    std::shared_ptr<ImportPartJournal> journal = std::make_shared<ImportPartJournal>(journalFolder);
};

TEST_F(ImportPartTest, AKilledImportsCopyGoesAtTheRefreshAndNothingElseDoes) {
    const QByteArray video(1024 * 1024, 'v');
    writeFile("Sermon.mp4.part", video);   // the copy of a run that was killed
    writeFile("Download.mp4.part", video); // a browser's download into the folder
    writeFile("Keep.mp4", "a real video"); // a damaged note names it
    // Of the three noted paths only the first may be deleted: Keep.mp4 is not a part file, and
    // Gone.mp4.part does not exist, which must not stop the cleaning.
    noteForRun("killed-run", {media("Sermon.mp4.part"), media("Keep.mp4"), media("Gone.mp4.part")});
    writeFile("Other.mp4.part", video); // another instance, still running, is copying
    noteForRun("running-run", {media("Other.mp4.part")});
    // Holding this lock stands for an instance that is still alive, so its notes and its copy must
    // be left alone.
    QLockFile running(QDir(journalFolder).filePath("running-run.lock"));
    ASSERT_TRUE(running.tryLock(0));
    writeFile("Intro.mp4.part", "copying"); // an import of this run, under way
    journal->begin(media("Intro.mp4.part"));

    const auto result = refresh();
    EXPECT_EQ(folderEntries(),
              (QStringList{"Download.mp4.part", "Intro.mp4.part", "Keep.mp4", "Other.mp4.part"}));
    // Part files never become items, so Keep.mp4 is the single one.
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].fileName, "Keep.mp4");
    EXPECT_EQ(journal->noted(), QStringList{media("Intro.mp4.part")});
    EXPECT_FALSE(QFileInfo::exists(QDir(journalFolder).filePath("killed-run.json")));

    // The other instance is killed in its turn; this run's import ends.
    running.unlock();
    // end() only crosses the name off and leaves the file. With no note naming it, Intro.mp4.part
    // then stays like the browser's download, while Other.mp4.part goes because its run's lock is
    // free.
    journal->end(media("Intro.mp4.part"));
    EXPECT_TRUE(journal->noted().isEmpty());
    refresh();
    EXPECT_EQ(folderEntries(), (QStringList{"Download.mp4.part", "Intro.mp4.part", "Keep.mp4"}));
}

TEST_F(ImportPartTest, ImportsThatEndCrossTheirCopyOff) {
    const QString path = source("clip.mp4", "complete content");
    MediaImporter imp(
        repository, [](QString) -> QCoro::Task<std::optional<qint64>> { co_return std::nullopt; },
        {}, journal);
    QStringList notedWhileCopying;
    MediaImporter failing(
        repository, [](QString) -> QCoro::Task<std::optional<qint64>> { co_return std::nullopt; },
        [&](const fs::path&, const fs::path&, std::error_code& ec) {
            // Read from inside the copier, this shows that the part file is noted before the first
            // byte is written. A run killed at any point of the copy has therefore left its note.
            notedWhileCopying = journal->noted();
            ec = std::error_code(ENOSPC, std::generic_category());
        },
        journal);
    EXPECT_EQ(qv::test::run(failing.import(path, mediaDir())).status, ImportStatus::notEnoughSpace);
    EXPECT_EQ(notedWhileCopying, QStringList{media("clip.mp4.part")});
    // A failed import crosses its copy off just as a finished one does. Otherwise the name would
    // stay noted as under way.
    EXPECT_TRUE(journal->noted().isEmpty());
    EXPECT_EQ(qv::test::run(imp.import(path, mediaDir())).status, ImportStatus::imported);
    EXPECT_TRUE(journal->noted().isEmpty());
    EXPECT_EQ(folderEntries(), QStringList{"clip.mp4"});
}

} // namespace
} // namespace qv::media
