/*
 * Writes FreeShow show files into a temporary folder and checks how the importer turns them into
 * songs. A show is a JSON array of an id and an object, whose layout lists slide ids in order and
 * whose slides hold the lines. parseShow() handles one file: it returns nothing for a show without
 * usable slides and throws FormatError for broken ones. parseFromDirectory() runs over a whole
 * folder and turns unreadable files into a skipped list, so one bad file does not stop the rest.
 */
#include "base/json/json.h"
#include "features/songs/import/freeshow_importer.h"
#include "features/songs/import/import_files.h"
#include "features/songs/import/song_import_notifier.h"
#include "import_fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::songs {
namespace {

using namespace test;

class FreeShowImporterTest : public ::testing::Test {
protected:
    // Returns the full path, which tests pass to parseShow() or compare with the source path.
    // Folders within the name are created as needed.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }
    QTemporaryDir dir;
    FreeShowImporter importer;
};

// The song lies in a subfolder, so the search has to descend. Its category " Song " must count as
// a song despite the blanks and the capital. The slide without a group loses its label, the one
// without lines gives no section, and "&amp;" is decoded.
TEST_F(FreeShowImporterTest, ReadsTheActiveLayoutsSlides) {
    const QString path =
        write("Shows/Amazing Grace.show",
              freeShowShow(
                  "Amazing Grace", " Song ",
                  {{"Verse", {"Amazing grace", "how sweet"}}, {"", {"a&amp;b"}}, {"Empty", {}}}));
    write("Talk.show", freeShowShow("Talk", "Presentation", {{"Intro", {"Welcome"}}}));
    write("broken.show", "[\"id\", {\"category\": 7}]");
    write("notjson.show", "{{{");
    EXPECT_EQ(importer.countFilesAtPath(dir.path()), 4);

    const ScanResult result = importer.parseFromDirectory(dir.path());
    // All four files count as scanned, though one is a presentation and two are broken.
    EXPECT_EQ(result.scanned, 4);
    ASSERT_EQ(result.songs.size(), 1u);
    const ParsedSong& song = result.songs.front();
    EXPECT_EQ(song.song.title, "Amazing Grace") << "blank meta title: the show's name";
    EXPECT_EQ(song.song.author, "J. Newton");
    EXPECT_EQ(song.song.ccliNumber, "22025");
    EXPECT_EQ(song.song.sourcePath, path);
    EXPECT_EQ(song.sections,
              (std::vector<SongSection>{{QString("Verse"), 0, "Amazing grace\nhow sweet"},
                                        {std::nullopt, 1, "a&b"}}));
}

TEST_F(FreeShowImporterTest, LayoutFallbackMediaItemsAndRuns) {
    // The active layout does not exist, so the slides come from the layout "first". There the
    // unknown id "zz" and the bare number 5 are passed over. Lines of the media item are ignored,
    // the runs "Amazing" and " grace" are joined, and the blank line vanishes.
    const char* const show = R"(["id", {
        "settings": {"activeLayout": "missing"},
        "meta": {"ccli": 123},
        "layouts": {"first": {"slides": [{"id": "a"}, {"id": "a"}, {"id": "zz"}, 5]}},
        "slides": {"a": {"group": "Chorus", "items": [
            {"type": "media", "lines": [{"text": [{"value": "video.mp4"}]}]},
            {"lines": [{"text": [{"value": "Amazing"}, {"value": " grace"}, {"value": ""}]},
                       {"text": [{"value": "  "}]}]}]}}}])";
    const QString path = write("Gr8 Song.show.show", show);
    const auto song = FreeShowImporter::parseShow(path);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->song.title, "Gr8 Song") << "every \".show\" cut from the name";
    // Here the key is lower case and the value a number; both this form and the upper-case "CCLI"
    // must be read, and the number becomes text.
    EXPECT_EQ(song->song.ccliNumber, "123");
    ASSERT_EQ(song->sections.size(), 2u) << "a slide used twice gives two sections";
    EXPECT_EQ(song->sections[0].text, "Amazing grace");
    EXPECT_EQ(song->sections[1].orderIndex, 1);
    EXPECT_EQ(song->sections[0].label, QString("Chorus"));
}

TEST_F(FreeShowImporterTest, ShapesThatAreNoSong) {
    // Valid JSON that holds no song gives an empty result, not an exception: no show object, no
    // layout, no slides, or slides without items.
    const char* const files[] = {
        R"(["id"])",
        R"({"a": 1})",
        R"(["id", {"layouts": {}}])",
        R"(["id", {"layouts": {"l": {"slides": []}}}])",
        R"(["id", {"layouts": {"l": {"slides": [{"id": "x"}]}}, "slides": {"x": {"items": []}}}])",
    };
    int n = 0;
    for (const char* text : files)
        EXPECT_FALSE(FreeShowImporter::parseShow(write(QString("s%1.show").arg(n++), text)))
            << text;
    // A category of the wrong type is an error, in contrast to the cases above.
    EXPECT_THROW(FreeShowImporter::parseShow(write("t.show", R"(["id", {"category": ["song"]}])")),
                 FormatError);
    // 0x110000 is one past 0x10FFFF, the last Unicode code point, so the reference names no
    // character.
    EXPECT_THROW(FreeShowImporter::parseShow(
                     write("u.show", freeShowShow("X", "song", {{"V", {"&#x110000;"}}}))),
                 FormatError);
}

TEST_F(FreeShowImporterTest, NestingBeyondTheJsonDepthLimitIsAFormatError) {
    // Deep values are copied and compared by recursion: the file is refused
    // before it is parsed, whether its brackets close or not.
    const QByteArray closed =
        "[\"id\", " + QByteArray(kMaxJsonDepth, '[') + QByteArray(kMaxJsonDepth, ']') + "]";
    // About a million brackets (1 << 20 = 1,048,576), none of them closed.
    const QByteArray open = QByteArray(1 << 20, '[');
    for (const QByteArray& bytes : {closed, open}) {
        // The message is checked too, since the unclosed text would be a FormatError for its
        // syntax alone. Only the wording shows that the depth was what stopped it.
        try {
            (void)FreeShowImporter::parseShow(write("deep.show", bytes));
            ADD_FAILURE() << "a file nested " << bytes.count('[') << " deep was read";
        } catch (const FormatError& e) {
            EXPECT_TRUE(e.message().contains("nested deeper")) << e.message().toStdString();
        }
    }
}

TEST_F(FreeShowImporterTest, FilesThatCannotBeReadAreSkippedWithTheirReason) {
    write("Grace.show", freeShowShow("Grace", "song", {{"Verse", {"Amazing grace"}}}));
    write("notjson.show", "{{{");
    {
        // Resizing stretches the file to one byte over the cap without writing that much. The
        // enclosing block closes it before the importer reads the folder.
        QFile big(dir.filePath("Big.show"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write("[");
        ASSERT_TRUE(big.resize(kMaxSongFileBytes + 1));
    }
    const ScanResult result = importer.parseFromDirectory(dir.path());
    EXPECT_EQ(result.songs.size(), 1u);
    EXPECT_EQ(result.skipped,
              (std::vector<SkippedFile>{
                  {dir.filePath("Big.show"), "larger than 32 MB"},
                  {dir.filePath("notjson.show"), "not a readable FreeShow show file"}}));
    EXPECT_EQ(skippedFilesText(result.skipped),
              "Big.show: larger than 32 MB\nnotjson.show: not a readable FreeShow show file");
    // Three of the five are spelled out and 5 - 3 = 2 are summed up. The folder is cut from each
    // name.
    std::vector<SkippedFile> many(5, {QStringLiteral("/x/a.show"), QStringLiteral("r")});
    EXPECT_EQ(skippedFilesText(many), "a.show: r\na.show: r\na.show: r\nand 2 more");
}

TEST_F(FreeShowImporterTest, VerifyMatchAndAMissingFolder) {
    // An array is enough here, even one that holds no song; an object or an empty file is refused.
    EXPECT_TRUE(importer.verifyMatch(write("a.show", "[1]")));
    EXPECT_FALSE(importer.verifyMatch(write("b.show", "{}")));
    EXPECT_FALSE(importer.verifyMatch(write("c.show", "")));
    EXPECT_THROW(importer.parseFromDirectory(dir.filePath("gone")), PathNotFoundError);
}

} // namespace
} // namespace qv::songs
