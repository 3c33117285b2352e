/*
 * Checks fingerprints, new ids and the sorting of paths by type, then the setup of the media
 * folder and its pin request. The folder tests steer MediaFolder from outside: a preference holds
 * the chosen path, and optional functions replace folder creation and the lookup of the documents
 * folder. Pin requests travel over a method channel whose handler is registered statically by
 * name, so each test installs the handler it needs and the fixture clears it afterwards.
 */
#include "core/services/persistence/preferences.h"
#include "features/media/media_folder.h"
#include "features/media/media_probe.h"
#include "media_fixture.h"
#include "platform/channels/method_channel.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>

namespace qv::media {
namespace {

using test::MediaDbTest;

// sha256sum over the bytes, as a check that does not share our hashing code.
QString sha256sum(const QByteArray& bytes) {
    QProcess process;
    // The dash makes the tool read standard input, so no file is needed.
    process.start("sha256sum", {"-"});
    process.write(bytes);
    // Closing the channel signals the end of input; without it the tool would go on waiting for
    // more bytes.
    process.closeWriteChannel();
    process.waitForFinished();
    // The tool prints the hash, then spaces and a file name, so the text before the first space is
    // the hash.
    return QString::fromLatin1(process.readAllStandardOutput()).section(' ', 0, 0);
}

QByteArray randomBytes(qsizetype n) {
    QByteArray bytes(n, Qt::Uninitialized);
    for (auto& b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

TEST_F(MediaDbTest, FingerprintHashesLengthHeadAndTail) {
    // The lengths surround the 65536 byte block: empty, short, exactly one block, one byte more,
    // and more than two blocks.
    for (const qsizetype length : {0, 10, 65536, 65537, 200000}) {
        const QByteArray bytes = randomBytes(length);
        const QString path = writeFile(QString("f%1.bin").arg(length), bytes);
        // Up to 65536 bytes the head is the whole file and is hashed once. Above that the tail is
        // added even where it overlaps: for 65537 bytes the head is bytes 0 to 65535 and the tail
        // bytes 1 to 65536, so 131072 bytes are hashed.
        QByteArray hashed = bytes.left(65536);
        if (length > 65536)
            hashed += bytes.right(65536);
        EXPECT_EQ(qv::test::run(MediaProbe::fingerprint(path)),
                  QString::number(length) + "-" + sha256sum(hashed))
            << length;
    }
    // A missing file throws; it does not give an empty fingerprint that could match another one.
    EXPECT_THROW(qv::test::run(MediaProbe::fingerprint(dir.filePath("none.mp4"))), FileSystemError);
}

TEST(MediaProbe, NewIdIsALowerCaseVersionFourUuid) {
    // The fixed 4 is the version digit, and the 8, 9, a or b that opens the next group carries the
    // variant bits.
    const QRegularExpression shape(
        "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = MediaProbe::newId();
        EXPECT_EQ(id.size(), 36);
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // The set drops duplicates, so a size of 200 proves that the ids are all different.
    EXPECT_EQ(seen.size(), 200);
}

TEST(MediaProbe, TypesPartFilesAndDisplayNames) {
    struct Case {
        const char* path;
        std::optional<MediaType> type;
    };
    // Case is ignored and the last extension decides, so clip.mp4.part has no type although it
    // contains .mp4. A name that is nothing but .mp4 counts as having no extension.
    for (const Case& c :
         {Case{"CLIP.MP4", MediaType::video}, Case{"/a/b/photo.JPEG", MediaType::image},
          Case{"x.webm", MediaType::video}, Case{"y.bmp", MediaType::image},
          Case{"notes.txt", std::nullopt}, Case{"clip.mp4.part", std::nullopt},
          Case{"noext", std::nullopt}, Case{".mp4", std::nullopt}})
        EXPECT_EQ(MediaProbe::typeForPath(c.path), c.type) << c.path;
    EXPECT_TRUE(MediaProbe::isPartFile("clip.mp4.PART"));
    EXPECT_FALSE(MediaProbe::isPartFile("clip.mp4"));
    EXPECT_EQ(MediaProbe::displayNameFromFileName(" Sunday Intro .mp4"), "Sunday Intro");
    // Just the last extension is cut off.
    EXPECT_EQ(MediaProbe::displayNameFromFileName("archive.tar.gz"), "archive.tar");
    // Without its extension this name is blank, so the whole file name is kept, spaces included.
    EXPECT_EQ(MediaProbe::displayNameFromFileName("   .mp4"), "   .mp4");
}

class MediaFolderTest : public MediaDbTest {
protected:
    // A handler left registered would answer calls from later tests and could outlive the locals
    // it captured by reference.
    void TearDown() override {
        channels::MethodChannel::setHandler("quorvantis.media", {});
        MediaDbTest::TearDown();
    }
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
};

TEST_F(MediaFolderTest, DefaultFolderIsCreatedUnderDocumentsWithoutAHandler) {
    prefs->setString(MediaFolder::kPreferenceKey, "");
    const QString docs = dir.filePath("docs");
    // The empty second argument leaves folder creation to the default, so a real directory appears
    // on disk; the third supplies the documents folder.
    MediaFolder folder(prefs, {}, [docs] { return docs; });
    const auto result = qv::test::run(folder.ensure());
    EXPECT_EQ(result.status, MediaFolderStatus::ready);
    EXPECT_EQ(result.path(), std::optional<QString>(docs + "/QuorVantis/Media"));
    EXPECT_FALSE(result.message);
    EXPECT_TRUE(QDir(docs + "/QuorVantis/Media").exists());
    // With no handler on the channel the pin reports notImplemented, yet ensure above was still
    // ready: pinning is not a condition for using the folder.
    EXPECT_EQ(qv::test::run(OneDrivePin::pinFolder(docs)), OneDrivePinStatus::notImplemented);
}

TEST_F(MediaFolderTest, ChosenFolderIsPinnedThroughTheChannel) {
    const QString chosen = dir.filePath("chosen/Media");
    prefs->setString(MediaFolder::kPreferenceKey, chosen);
    Json seen;
    // Captured by reference, so changing it later changes the reply without a new handler.
    bool answer = false;
    channels::MethodChannel::setHandler("quorvantis.media",
                                        [&](QString method, Json args) -> QCoro::Task<Json> {
                                            seen = Json::object();
                                            seen["method"] = method.toStdString();
                                            seen["args"] = args;
                                            co_return Json(answer);
                                        });
    MediaFolder folder(prefs);
    // The handler replies false here, and the folder is still returned.
    EXPECT_EQ(qv::test::run(folder.ensure()).path(), std::optional<QString>(chosen));
    EXPECT_EQ(seen["method"], "pinFolder");
    EXPECT_EQ(seen["args"]["path"], chosen.toStdString());
    EXPECT_EQ(qv::test::run(OneDrivePin::pinFolder(chosen)), OneDrivePinStatus::failed);
    answer = true;
    EXPECT_EQ(qv::test::run(OneDrivePin::pinFolder(chosen)), OneDrivePinStatus::pinned);
    // The co_return is never reached, but it makes the lambda a coroutine, so the exception
    // travels through the task and not straight out of the call.
    channels::MethodChannel::setHandler("quorvantis.media", [](QString, Json) -> QCoro::Task<Json> {
        throw Error("native failure");
        co_return Json();
    });
    EXPECT_EQ(qv::test::run(OneDrivePin::pinFolder(chosen)), OneDrivePinStatus::failed);
    EXPECT_EQ(qv::test::run(folder.ensure()).status, MediaFolderStatus::ready);
}

TEST_F(MediaFolderTest, CreationFailuresBecomeResults) {
    const QString chosen = dir.filePath("locked/Media");
    prefs->setString(MediaFolder::kPreferenceKey, chosen);
    struct Case {
        int code;
        MediaFolderStatus status;
    };
    for (const Case& c : {Case{EACCES, MediaFolderStatus::permissionDenied},
                          Case{EPERM, MediaFolderStatus::permissionDenied},
                          Case{ENOSPC, MediaFolderStatus::error}}) {
        // Throwing from the creation function gives the same error codes on any machine, whatever
        // rights the user running the tests has.
        MediaFolder folder(prefs, [code = c.code](const std::filesystem::path& p) {
            throw std::filesystem::filesystem_error("mkdir", p,
                                                    std::error_code(code, std::generic_category()));
        });
        const auto result = qv::test::run(folder.ensure());
        EXPECT_EQ(result.status, c.status);
        EXPECT_FALSE(result.path());
        // The message is the system's text for the code followed by the path in parentheses, so
        // the user can see which folder failed.
        EXPECT_EQ(
            result.message,
            std::optional<QString>(QString::fromStdString(std::generic_category().message(c.code)) +
                                   " (" + chosen + ")"));
    }
    // An exception without an error code falls back to the general error status, with its own text
    // after a fixed prefix.
    MediaFolder odd(prefs, [](const std::filesystem::path&) { throw std::runtime_error("odd"); });
    const auto other = qv::test::run(odd.ensure());
    EXPECT_EQ(other.status, MediaFolderStatus::error);
    EXPECT_EQ(other.message, std::optional<QString>("Could not create the media folder: odd"));

    // The stored path has to go first, since a chosen folder would be used without asking for the
    // documents folder.
    prefs->remove(MediaFolder::kPreferenceKey);
    MediaFolder unresolved(prefs, {}, []() -> QString { throw std::runtime_error("no home"); });
    EXPECT_EQ(qv::test::run(unresolved.ensure()).message,
              std::optional<QString>("Could not resolve the media folder: no home"));
}

} // namespace
} // namespace qv::media
