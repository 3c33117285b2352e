/*
 * Checks how a reconcile run brings the database rows into line with the files in the media
 * folder. A row is matched to a file by its path first and by content after that; files left over
 * get new rows, and rows left over are reported as missing but stay stored. Runs also carry out
 * pending renames and finish part files. The tests change files or rows between runs, so the rows
 * one run leaves are the input of the next, and a kept id shows that a row was matched and not
 * made anew.
 */
#include "features/media/media_probe.h"
#include "features/media/media_reconciler.h"
#include "media_fixture.h"

#include <QFileInfo>

namespace qv::media {
namespace {

class MediaReconcilerTest : public test::MediaDbTest {
protected:
    // Each call builds a new reconciler, so nothing but the repository and the folder carries over
    // between runs. Tests use repository directly only after a first call here.
    ReconcileResult reconcile() {
        MediaReconciler reconciler(repository ? repository : makeRepository());
        return qv::test::run(reconciler.reconcile(mediaDir()));
    }
    // Keeps the order of the items, so comparing these names checks the sorting as well.
    static QStringList names(const std::vector<MediaItem>& items) {
        QStringList out;
        for (const auto& item : items)
            out << item.displayName;
        return out;
    }
    // The pointer leads into the given vector, so the caller must keep that vector alive and
    // unchanged while using it. Null means that no item has the name.
    static const MediaItem* byName(const std::vector<MediaItem>& items, const QString& name) {
        for (const auto& item : items)
            if (item.displayName == name)
                return &item;
        return nullptr;
    }
    // Changes the file on disk and leaves its row alone, as if the user had renamed it in a file
    // manager. QFile::rename does not overwrite, so an existing target gives false.
    bool rename(const QString& from, const QString& to) {
        return QFile::rename(QDir(mediaDir()).filePath(from), QDir(mediaDir()).filePath(to));
    }
};

TEST_F(MediaReconcilerTest, EmptyFolderGivesNothingAndIgnoredFilesGetNoRows) {
    auto empty = reconcile();
    EXPECT_TRUE(empty.items.empty());
    EXPECT_TRUE(empty.missing.empty());

    writeFile(".hidden.mp4", "x");
    writeFile("clip.mp4.part", "x");
    writeFile("notes.txt", "x");
    writeFile("noext", "x");
    // A directory with a video extension is not a media file, and the valid clip inside it is not
    // picked up either, because the scan stays at the top level.
    QDir(mediaDir()).mkpath("sub.mp4");
    writeFile("sub.mp4/inner.mp4", "x");
    auto result = reconcile();
    EXPECT_TRUE(result.items.empty());
    EXPECT_TRUE(qv::test::run(repository->getAll()).empty());
}

TEST_F(MediaReconcilerTest, NewFilesGetUniqueNamesIgnoringCaseAndSortedRows) {
    // Written first and yet given the suffix below, so numbering does not follow the order of
    // creation. The two names differ only in case and still count as equal.
    writeFile("intro.mov", "second");
    writeFile("Intro.mp4", "first");
    writeFile("photo.JPG", "image");
    auto result = reconcile();
    EXPECT_EQ(names(result.items), QStringList({"Intro", "intro (2)", "photo"}));
    const MediaItem* first = byName(result.items, "Intro");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->fileName, "Intro.mp4");
    EXPECT_EQ(first->type, MediaType::video);
    EXPECT_EQ(first->usage, MediaUsage::foreground);
    // The content "first" is five bytes long.
    EXPECT_EQ(first->sizeBytes, 5);
    EXPECT_EQ(first->contentHash,
              MediaProbe::fingerprintNow(QDir(mediaDir()).filePath("Intro.mp4")));
    // From here on these are the defaults of a new row; the poster, collection and duration stay
    // empty until something else sets them.
    EXPECT_EQ(first->dimPct, 35);
    EXPECT_TRUE(first->loopOn);
    EXPECT_FALSE(first->posterPath || first->collectionId || first->durationMs);
    EXPECT_EQ(byName(result.items, "photo")->type, MediaType::image);
    EXPECT_EQ(qv::test::run(repository->getAll()).size(), 3u);

    // A second run finds every row by path and writes nothing new.
    auto again = reconcile();
    EXPECT_EQ(names(again.items), names(result.items));
    EXPECT_EQ(qv::test::run(repository->getAll()).size(), 3u);
}

TEST_F(MediaReconcilerTest, RenamedFileKeepsItsRowAndName) {
    writeFile("a.mp4", "content a");
    const auto before = reconcile().items.at(0);
    ASSERT_TRUE(rename("a.mp4", "renamed.mp4"));
    // The old path is gone, so the row can be found only through its content. Path and file name
    // follow the file, while the display name stays as it was.
    const auto after = reconcile();
    ASSERT_EQ(after.items.size(), 1u);
    EXPECT_EQ(after.items[0].id, before.id);
    EXPECT_EQ(after.items[0].displayName, "a");
    EXPECT_EQ(after.items[0].relPath, "renamed.mp4");
    EXPECT_EQ(after.items[0].fileName, "renamed.mp4");
    EXPECT_EQ(qv::test::run(repository->getById(before.id))->relPath, "renamed.mp4");
}

TEST_F(MediaReconcilerTest, DeletedFileGoesMissingAndComesBackWithItsId) {
    writeFile("keep.mp4", "keep");
    const QString path = writeFile("gone.mp4", "gone for a while");
    const auto first = reconcile();
    const QString id = byName(first.items, "gone")->id;
    // No such poster file is needed; the path is a marker that shows later whether the row came
    // back with its data.
    qv::test::run(repository->updatePoster(id, "/posters/gone.jpg"));
    ASSERT_TRUE(QFile::remove(path));

    const auto without = reconcile();
    EXPECT_EQ(names(without.items), QStringList({"keep"}));
    ASSERT_EQ(without.missing.size(), 1u);
    EXPECT_EQ(without.missing[0].id, id);
    // One item and one missing row make two: a row is not deleted when its file disappears.
    EXPECT_EQ(qv::test::run(repository->getAll()).size(), 2u);

    // A new file may take the missing row's name while it is gone.
    writeFile("elsewhere.mp4", "gone for a while");
    const auto back = reconcile();
    // The same bytes under another path match the missing row, so the file returns as "gone" and
    // gets no new row called "elsewhere".
    const MediaItem* returned = byName(back.items, "gone");
    ASSERT_TRUE(returned);
    EXPECT_EQ(returned->id, id);
    EXPECT_EQ(returned->relPath, "elsewhere.mp4");
    EXPECT_EQ(returned->posterPath, std::optional<QString>("/posters/gone.jpg"));
}

TEST_F(MediaReconcilerTest, MissingRowNameIsFreeForANewFile) {
    const QString path = writeFile("song.mp4", "old bytes");
    const QString oldId = reconcile().items.at(0).id;
    QFile::remove(path);
    // Both path and bytes differ, so nothing ties this file to the old row. That row is missing
    // and does not reserve its name, so the new one is "song" and not "song (2)".
    writeFile("song.mov", "other bytes");
    const auto result = reconcile();
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].displayName, "song");
    EXPECT_NE(result.items[0].id, oldId);
}

TEST_F(MediaReconcilerTest, LengthDecidesWhetherAFileIsRehashed) {
    const QString path = writeFile("loop.mp4", "aaaa");
    const auto first = reconcile().items.at(0);
    qv::test::run(repository->updatePoster(first.id, "/p.jpg"));
    // Still four bytes long, so the file is not read again and the row keeps the hash of the old
    // content.
    writeFile("loop.mp4", "bbbb");
    const auto same = reconcile().items.at(0);
    EXPECT_EQ(same.contentHash, first.contentHash);

    // Going from 4 to 14 bytes forces a new hash. The path still matches, so the row is updated in
    // place and keeps its id, name and poster.
    writeFile("loop.mp4", "longer content");
    const auto changed = reconcile().items.at(0);
    EXPECT_EQ(changed.id, first.id);
    EXPECT_EQ(changed.displayName, "loop");
    EXPECT_EQ(changed.sizeBytes, 14);
    EXPECT_EQ(changed.contentHash, MediaProbe::fingerprintNow(path));
    EXPECT_EQ(changed.posterPath, std::optional<QString>("/p.jpg"));
    // The returned item and the stored row must agree, so the update has been saved and not just
    // reported.
    EXPECT_EQ(*qv::test::run(repository->getById(first.id)), changed);
}

TEST_F(MediaReconcilerTest, IdenticalCopiesGiveTheSecondANumberedName) {
    writeFile("b.mp4", "same");
    const QString id = reconcile().items.at(0).id;
    writeFile("a copy.mp4", "same");
    // Own path wins over an earlier copy in listing order.
    const auto kept = reconcile();
    EXPECT_EQ(byName(kept.items, "b")->id, id);
    EXPECT_EQ(byName(kept.items, "b")->relPath, "b.mp4");
    EXPECT_TRUE(byName(kept.items, "a copy"));

    // Without its own path, the row takes the first copy; the other is new.
    writeFile("z.mp4", "zz");
    QFile::remove(QDir(mediaDir()).filePath("b.mp4"));
    writeFile("b.mov", "same");
    // With its row removed, "a copy.mp4" is free for row "b" to take. Otherwise the file would be
    // claimed by its own row through the path.
    qv::test::run(repository->remove(byName(kept.items, "a copy")->id));
    const auto moved = reconcile();
    EXPECT_EQ(byName(moved.items, "b")->id, id);
    EXPECT_EQ(byName(moved.items, "b")->relPath, "a copy.mp4");
    // The remaining copy becomes a new row. Its base name "b" is in use by the moved row, hence
    // the number.
    EXPECT_EQ(byName(moved.items, "b (2)")->relPath, "b.mov");
}

TEST_F(MediaReconcilerTest, CopyWithSameBaseNameGetsSuffix) {
    writeFile("clip.mp4", "one");
    reconcile();
    // The row from the first run keeps "clip", and the newcomer takes the number.
    writeFile("clip.mov", "two");
    EXPECT_EQ(names(reconcile().items), QStringList({"clip", "clip (2)"}));
}

TEST_F(MediaReconcilerTest, PendingRenamesApplyOnlyWhenSafeAndFree) {
    writeFile("old.mp4", "old");
    writeFile("taken.mp4", "taken");
    writeFile("other.mp4", "other");
    auto items = reconcile().items;
    // Stores a pending rename on a copy of the item from the first run, leaving the file itself
    // untouched, and returns the id so that the row can be read back later.
    auto withPending = [&](const QString& name, const QString& pending) {
        MediaItem item = *byName(items, name);
        item.pendingFileRename = pending;
        qv::test::run(repository->upsert(item));
        return item.id;
    };
    // The three rows cover a free target, a target that another file already holds, and a path
    // that leads out of the media folder.
    const QString oldId = withPending("old", "new.mp4");
    const QString blockedId = withPending("other", "taken.mp4");
    const QString takenId = withPending("taken", "../escape.mp4");

    const auto result = reconcile();
    const auto renamed = *qv::test::run(repository->getById(oldId));
    EXPECT_EQ(renamed.relPath, "new.mp4");
    EXPECT_EQ(renamed.fileName, "new.mp4");
    // The request is cleared once it has been carried out, so the next run does not try it again.
    EXPECT_FALSE(renamed.pendingFileRename);
    EXPECT_TRUE(QFileInfo::exists(QDir(mediaDir()).filePath("new.mp4")));
    EXPECT_FALSE(QFileInfo::exists(QDir(mediaDir()).filePath("old.mp4")));

    const auto blocked = *qv::test::run(repository->getById(blockedId));
    EXPECT_EQ(blocked.relPath, "other.mp4");
    // A blocked request stays on the row, and the file keeps its old name.
    EXPECT_EQ(blocked.pendingFileRename, std::optional<QString>("taken.mp4"));
    const auto unsafe = *qv::test::run(repository->getById(takenId));
    EXPECT_EQ(unsafe.relPath, "taken.mp4");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escape.mp4")));
    // A rename that was refused does not cost a row its place: all three files are still listed.
    EXPECT_EQ(result.items.size(), 3u);
}

// An import writes its row before it renames its part file; a run finds the
// row's file under the part name and finishes the rename only when the part
// holds exactly what the row records.
TEST_F(MediaReconcilerTest, ARowsWholePartFileTakesItsNameAndOthersStayAsTheyAre) {
    struct Case {
        const char* name;
        QByteArray partBytes;
        bool named; // the part file becomes the row's file
    };
    const QByteArray content("the whole imported clip");
    const std::vector<Case> cases = {
        {"whole", content, true},
        {"half", content.left(10), false},
        {"same length, other bytes", QByteArray(content.size(), 'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile("clip.mp4", content);
        // The first run records the true size and hash of the whole clip. The edits that follow
        // give the row a name and an album that could not be derived from the file.
        MediaItem row = reconcile().items.at(0);
        row.displayName = "Imported clip";
        row.collectionId = "album-1";
        qv::test::run(repository->upsert(row));
        ASSERT_TRUE(QFile::remove(file));
        writeFile("clip.mp4.part", c.partBytes);

        const auto result = reconcile();
        if (c.named) {
            ASSERT_EQ(result.items.size(), 1u);
            // Compares the whole row, so the edited name and album must have survived and nothing
            // may have been rebuilt from the file.
            EXPECT_EQ(result.items[0], row);
            EXPECT_EQ(QDir(mediaDir()).entryList(QDir::Files), QStringList{"clip.mp4"});
        } else {
            EXPECT_TRUE(result.items.empty());
            ASSERT_EQ(result.missing.size(), 1u);
            EXPECT_EQ(result.missing[0].id, row.id);
            EXPECT_EQ(QDir(mediaDir()).entryList(QDir::Files), QStringList{"clip.mp4.part"});
        }
        // A part file that does not match gets no row of its own, so the count stays at one in
        // each case.
        EXPECT_EQ(qv::test::run(repository->getAll()).size(), 1u);
        // The cases share one repository and folder. A row left behind would claim the next
        // clip.mp4 by its path, and a stray file would upset the folder listing.
        qv::test::run(repository->remove(row.id));
        for (const QString& name : QDir(mediaDir()).entryList(QDir::Files))
            QFile::remove(QDir(mediaDir()).filePath(name));
    }
}

} // namespace
} // namespace qv::media
