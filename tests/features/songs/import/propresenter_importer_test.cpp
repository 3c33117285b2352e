/*
 * Tests the reading of ProPresenter files in two layers: the walker that finds text in raw wire
 * bytes, then the importer that turns files into songs. The walker tests build their bytes field
 * by field and gather what the onText callback reports, so nesting, limits and damaged input can
 * be set exactly. The importer tests use the same builders to make whole files, which they judge
 * in memory or write to a temporary folder and scan.
 */
#include "features/songs/import/pp_wire_walker.h"
#include "features/songs/import/propresenter_importer.h"
#include "import_fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::songs {
namespace {

using namespace test;

// Keeps the order of the callbacks, by which the tests tell outer payloads from inner ones.
std::vector<std::pair<int, QString>> textsOf(const QByteArray& bytes) {
    std::vector<std::pair<int, QString>> texts;
    PpWireWalker walker;
    walker.onText = [&](int field, const QString& text) { texts.emplace_back(field, text); };
    walker.walk(bytes);
    return texts;
}

TEST(PpWireWalker, ReportsTextPayloadsOuterFirstAndSkipsOtherWireTypes) {
    // The tags of wire types 1 and 5 are followed by 8 and 4 bytes. Skipping either by a wrong
    // width would take some other byte as the next tag and could lose field 4. Field 6 is empty
    // and gives no report, hence two texts.
    const QByteArray bytes = varintField(1, 300) + varint((2 << 3) | 1) + QByteArray(8, '\0') +
                             varint((3 << 3) | 5) + QByteArray(4, '\1') +
                             bytesField(4, bytesField(5, "inner text")) + bytesField(6, "");
    const auto texts = textsOf(bytes);
    ASSERT_EQ(texts.size(), 2u);
    // Field 5's own tag (5 << 3 | 2 = 42, '*') and length (10, a newline) stand before its text,
    // so nearly all of field 4's payload is printable.
    EXPECT_EQ(texts[0].first, 4) << "the outer payload reads as text too";
    EXPECT_EQ(texts[1], (std::pair<int, QString>{5, "inner text"}));
}

TEST(PpWireWalker, MalformedInputEndsOnlyTheRangeBeingRead) {
    // A length past the end inside a nested message: the outer walk goes on.
    const QByteArray broken = varint((1 << 3) | 2) + varint(50) + "short";
    const QByteArray bytes = bytesField(7, broken) + bytesField(8, "after");
    const auto texts = textsOf(bytes);
    // The broken payload may itself read as text, so just the last entry is fixed; back() needs a
    // list that is not empty.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), (std::pair<int, QString>{8, "after"}));
    // Wire type 3 stops; an overlong varint stops.
    EXPECT_TRUE(textsOf(varint((1 << 3) | 3) + bytesField(2, "never")).empty());
    // Each 0xFF says that another byte follows, so this number never ends. 1 << 62 needs 63 bits,
    // nine groups of seven, and so fits the end of 9 exactly.
    EXPECT_FALSE(PpWireWalker::readVarint(QByteArray(11, char(0xFF)), 0, 11));
    EXPECT_EQ(PpWireWalker::readVarint(varint(1ull << 62), 0, 9)->value, 1ull << 62);
}

TEST(PpWireWalker, PrintableShareAndStrictUtf8DecideText) {
    QByteArray printable(17, 'a');
    EXPECT_TRUE(PpWireWalker::tryDecodeText(printable + QByteArray(3, '\x01'))) << "85%";
    EXPECT_FALSE(PpWireWalker::tryDecodeText(QByteArray(16, 'a') + QByteArray(4, '\x01'))) << "80%";
    EXPECT_FALSE(PpWireWalker::tryDecodeText("caf\xE9 au lait")) << "lone 0xE9";
    EXPECT_EQ(*PpWireWalker::tryDecodeText("caf\xC3\xA9"), QString::fromUtf8("caf\xC3\xA9"));
}

TEST(PpWireWalker, DepthTwentyIsTheLastLevelRead) {
    const auto nested = [](int levels) {
        QByteArray bytes = bytesField(9, "deep text");
        for (int i = 0; i < levels; ++i)
            bytes = bytesField(1, bytes);
        return bytes;
    };
    // The text payload sits at depth `levels`; depth 20 is walked, 21 is not.
    const auto found = [&](int levels) {
        // Payloads of the wrapping field 1 can read as text too, so the field number picks out the
        // innermost one.
        for (const auto& [field, text] : textsOf(nested(levels)))
            if (field == 9)
                return true;
        return false;
    };
    EXPECT_TRUE(found(20));
    EXPECT_FALSE(found(21));
}

TEST(ProPresenterSongTest, FieldsFifteenFourteenAndTwelveDecide) {
    const QByteArray lyrics = bytesField(13, rtf({"Hi"}).toUtf8());
    // The default group "Verse 1" would make this a song, so field 15 alone turns the answer.
    EXPECT_FALSE(ProPresenterImporter::isSongFile(proSong({rtf({"x"})}) + bytesField(15, "m")))
        << "field 15 means not a song";
    EXPECT_TRUE(ProPresenterImporter::isSongFile(lyrics + bytesField(14, bytesField(3, "ccli"))));
    EXPECT_FALSE(ProPresenterImporter::isSongFile(lyrics + bytesField(14, bytesField(2, "x"))));
    EXPECT_TRUE(ProPresenterImporter::isSongFile(proSong({}, "Chorus 2")));
    EXPECT_TRUE(ProPresenterImporter::isSongFile(proSong({}, "Vintage"))) << "holds \"tag\"";
    EXPECT_FALSE(ProPresenterImporter::isSongFile(proSong({}, "Welcome")));
    EXPECT_FALSE(ProPresenterImporter::isSongFile(lyrics)) << "no field 12";
}

class ProPresenterImporterTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return dir.filePath(relative); }
    QTemporaryDir dir;
    ProPresenterImporter importer;
};

TEST_F(ProPresenterImporterTest, ReadsSongsFromTheFolderTree) {
    const QString chorus = rtf({"Praise God", "from whom"});
    writeFile(path("Hymns/Amazing Grace.pro7"),
              proSong({rtf({"Amazing grace", "how sweet"}), chorus, chorus, rtf({"  "})}));
    writeFile(path("Welcome.pro"), proSong({rtf({"Good morning"})}, "Announcement"));
    writeFile(path("Loud.PRO"), proSong({rtf({"Never read"})}));
    writeFile(path("notes.pro"), "just some plain text here\n");

    // The capital .PRO is not counted. Of the three files that are, Welcome.pro fails on its group
    // name and notes.pro is plain text, which leaves one song.
    EXPECT_EQ(importer.countFilesAtPath(dir.path()), 3);
    EXPECT_EQ(importer.countFilesAtPath(path("missing")), 0);
    const ScanResult result = importer.parseFromDirectory(dir.path());
    EXPECT_EQ(result.scanned, 3);
    EXPECT_FALSE(result.note);
    ASSERT_EQ(result.songs.size(), 1u);
    const ParsedSong& song = result.songs.front();
    EXPECT_EQ(song.song.title, "Amazing Grace");
    EXPECT_EQ(song.song.sourcePath, path("Hymns/Amazing Grace.pro7"));
    EXPECT_EQ(song.song.source, SongSource::propresenter);
    ASSERT_EQ(song.sections.size(), 2u) << "the repeated chorus appears once";
    EXPECT_EQ(song.sections[0].text, "Amazing grace\nhow sweet");
    EXPECT_EQ(song.sections[1].text, "Praise God\nfrom whom");
    EXPECT_EQ(song.sections[1].orderIndex, 1);
    EXPECT_FALSE(song.sections[0].label);
}

TEST_F(ProPresenterImporterTest, VerifyMatchWantsBinaryBytes) {
    writeFile(path("a.pro"), proSong({rtf({"x"})}));
    writeFile(path("b.pro"), "plain text saved as pro");
    writeFile(path("c.pro"), "");
    EXPECT_TRUE(importer.verifyMatch(path("a.pro")));
    EXPECT_FALSE(importer.verifyMatch(path("b.pro")));
    EXPECT_FALSE(importer.verifyMatch(path("c.pro")));
    EXPECT_FALSE(importer.verifyMatch(path("none.pro")));
}

TEST_F(ProPresenterImporterTest, AnEmptyOrMissingFolder) {
    // An empty folder is a normal result with a note; a missing one throws here, though
    // countFilesAtPath() gives 0 for it.
    EXPECT_EQ(importer.parseFromDirectory(dir.path()).note,
              QString("No songs found in this folder"));
    EXPECT_THROW(importer.parseFromDirectory(path("gone")), PathNotFoundError);
}

// A link inside the library is not followed out of it.
TEST_F(ProPresenterImporterTest, LinksAreNotFollowed) {
    QTemporaryDir outside;
    writeFile(outside.filePath("Secret.pro"), proSong({rtf({"Outside"})}));
    // The links are asserted, since without them the zero below would prove nothing.
    ASSERT_TRUE(QFile::link(outside.path(), path("linked")));
    ASSERT_TRUE(QFile::link(outside.filePath("Secret.pro"), path("Alias.pro")));
    EXPECT_EQ(importer.countFilesAtPath(dir.path()), 0);
    EXPECT_TRUE(importer.parseFromDirectory(dir.path()).songs.empty());
}

} // namespace
} // namespace qv::songs
